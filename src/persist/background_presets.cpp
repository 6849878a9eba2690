// The background preset files (background_presets.h).
#include "persist/background_presets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/file_dialogs.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "scenetree/hierarchy.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// The cast matters: std::tolower is undefined for negative values, which bytes above 127 are
// wherever char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The tree position is looked up while the object still has its number, because a removal
// renumbers later objects. An object without a row skips straight to the second step, and a number
// outside 1 to ObjectCount does nothing.
void RemoveWithRow(int object) {
  if (object < 1 || object > ObjectCount) return;
  const int position = ListPositionOfObject(object);
  if (position > 0) RemoveHierarchyRow(position);
  RemoveObjectReferences(object);
}

}  // namespace

// The length test runs first, so the subtraction cannot wrap for short names, and a bare ".qzs"
// with no stem is refused.
bool IsBackgroundPresetName(const std::string& file) {
  return file.size() > 4 && Lower(file.substr(file.size() - 4)) == ".qzs";
}

std::vector<int> BackgroundPresetObjects() {
  std::vector<int> objects;
  for (int p = 1; p <= ObjectCount && p <= HierarchyPositionMax; ++p) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    if (object < 1 || object > ObjectCount) continue;
    // The kind is tested first, so the light arrays are consulted only for lights. The group test
    // applies to suns alone: a background hidden in the current group is still collected.
    const bool sun = ObjectKind[object] == KindLight && LightMode[object] == LightParallel &&
                     LightRecords[object].LightIsSun != 0 &&
                     ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1;
    if (ObjectKind[object] == KindBackground || sun) objects.push_back(object);
  }
  return objects;
}

bool WriteBackgroundPreset(const std::string& path, const std::vector<std::uint8_t>& preview, int width,
                           int height) {
  const std::vector<int> objects = BackgroundPresetObjects();
  int lights = 0;
  for (int object : objects) lights += ObjectKind[object] == KindLight;
  std::array<std::uint8_t, ThumbnailBytes> thumbnail{};
  bool haveThumbnail = false;
  // The buffer must match the size exactly, so 160 x 120 needs 57600 bytes. Any other length just
  // leaves the preset without a thumbnail and without a report.
  if (width > 0 && height > 0 && preview.size() == std::size_t(width) * std::size_t(height) * 3) {
    haveThumbnail = ResizeImageFiltered(preview.data(), width, height, thumbnail.data(), ThumbnailWidth,
                                        ThumbnailHeight, 3);
    if (!haveThumbnail) ReportImageLibraryError();
  }
  // WritePresetFile takes no argument for the keys; the choice travels through this global, which
  // gets its former value back after the call.
  const std::uint8_t keys = BackgroundPresetKeepKeys;
  BackgroundPresetKeepKeys = PresetWithKeys ? 1 : 0;
  const bool written = WritePresetFile(path, objects, lights, haveThumbnail ? thumbnail.data() : nullptr);
  BackgroundPresetKeepKeys = keys;
  return written;
}

bool LoadBackgroundPreset(const std::string& path) {
  const int lightsBefore = RenderLightCount;
  // The list counts from 1, hence the + 1. This copy of the scene's lights must be taken before
  // the read, which can add the preset's lights to the same list.
  const std::vector<std::int16_t> oldLights(RenderLightList.begin() + 1, RenderLightList.begin() + 1 + lightsBefore);
  const std::uint8_t replace = ReplaceScene, preset = ReadingBackgroundPreset;
  const std::string savedPath = CurrentFilePath;
  ReplaceScene = 0;
  ReadingBackgroundPreset = 1;
  CurrentFilePath = path;
  ReadProjectFile();
  // The globals are put back before the result is tested, so a refused file leaves them restored
  // too.
  ReadingBackgroundPreset = preset;
  ReplaceScene = replace;
  CurrentFilePath = savedPath;
  if (!LastProjectReadOk) return false;
  // A preset that brings no light leaves the scene's suns alone, even with PresetTakesSunLights
  // set.
  if (RenderLightCount > lightsBefore) {
    const std::size_t group = std::size_t(CurrentObjectGroup);
    if (PresetTakesSunLights) {
      // The preset's suns replace the scene's; other parallel lights are
      // kept, switched off in the group. Deleting moves later objects down,
      // so the old lights go from the last to the first.
      std::vector<int> old(oldLights.begin(), oldLights.end());
      std::sort(old.begin(), old.end());
      for (auto it = old.rbegin(); it != old.rend(); ++it) {
        const int light = *it;
        if (light < 1 || light > ObjectCount || ObjectKind[light] != KindLight || LightMode[light] != LightParallel)
          continue;
        // The flags are cleared before the removal, since afterwards this number may belong to
        // another object.
        ObjectShownInGroup[std::size_t(light)][group] = 0;
        ObjectSelectedInGroup[std::size_t(light)][group] = 0;
        if (LightRecords[light].LightIsSun) RemoveWithRow(light);
      }
    } else {
      // Entries past lightsBefore count as the preset's: with 2 lights before and 4 now, entries 3
      // and 4 go. Their numbers are copied out first, so the walk does not depend on the list
      // while lights are being removed.
      std::vector<int> added;
      for (int entry = lightsBefore + 1; entry <= RenderLightCount; ++entry)
        added.push_back(RenderLightList[std::size_t(entry)]);
      std::sort(added.begin(), added.end());
      for (auto it = added.rbegin(); it != added.rend(); ++it) RemoveWithRow(*it);
    }
  }
  TextureMapsStale = 1;
  // The current cloud layer may lie past the last one after the read; 3 with a last layer of 1
  // becomes 1.
  CloudLayerCurrent = std::min(CloudLayerCurrent, CloudLayerLast);
  if (BackgroundObject >= 1 && BackgroundObject <= ObjectCount)
    ObjectShownInGroup[std::size_t(BackgroundObject)][std::size_t(CurrentObjectGroup)] = 1;
  SceneModified = 255;
  return true;
}

}  // namespace hv
