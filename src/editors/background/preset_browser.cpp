// The background preset library's browser (preset_browser.h).
#include "editors/background/preset_browser.h"

#include <algorithm>
#include <utility>

#include "persist/background_presets.h"
#include "persist/project_file.h"
#include "platform/files.h"
#include "ui/pointer.h"

namespace hv {

// Lists a folder of background presets for the thumbnail browser and turns a browser item back
// into a path on disk. A scan fills two parallel lists, shown names and file names, and then reads
// each thumbnail through BackgroundPresetPath, so the lists must be complete before the first
// picture is read.
std::string BackgroundLibraryFolder() {
  std::string folder = LibraryBrowsers[LibraryBackgrounds].Folder;
  if (folder.empty()) folder = UserFolder() + "BACKGROUND/";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string BackgroundPresetFolder() { return BackgroundLibraryFolder() + BackgroundSubFolder; }

void ScanBackgroundPresets() {
  SetMousePointer(PointerBusy);
  ThumbnailBrowserRecord& browser = BackgroundBrowser;
  std::vector<std::pair<std::string, std::string>> items;
  for (std::string& file : ListFolder(BackgroundPresetFolder(), "*"))
    if (IsBackgroundPresetName(file)) items.emplace_back(LowerCaseOf(file.substr(0, file.size() - 4)), std::move(file));
  // The pairs sort by lower-case name and then by name on disk, so files that differ only in case
  // get a fixed order.
  std::sort(items.begin(), items.end());
  BackgroundPresetNames.clear();
  BackgroundPresetFiles.clear();
  for (auto& [name, file] : items) {
    BackgroundPresetNames.push_back(name);
    BackgroundPresetFiles.push_back(file);
  }
  browser.CellWidth = ThumbnailWidth;
  browser.CellHeight = ThumbnailHeight;
  browser.Count = std::int32_t(items.size());
  ResetBrowserSheet(browser);
  for (int item = 1; item <= browser.Count; ++item)
    ReadBrowserThumbnail(browser, BackgroundPresetPath(item), nullptr, item);
  // An empty folder also ends with selection 1, for which BackgroundPresetPath returns "".
  if (browser.Selected > browser.Count || browser.Selected < 1) browser.Selected = 1;
  SetMousePointer(PointerNormal);
}

std::string BackgroundPresetPath(int item) {
  if (item < 1 || std::size_t(item) > BackgroundPresetFiles.size()) return "";
  return BackgroundPresetFolder() + BackgroundPresetFiles[std::size_t(item - 1)];
}

}  // namespace hv
