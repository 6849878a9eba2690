// Least forms of the project file's blocks whose own files have not landed
// yet (project_blocks.h). The build compiles each group only while its
// block's file is missing, so a block's real functions replace these as
// soon as its file exists. They keep a project readable and writable: the
// object frames (name, tree, groups) of cameras, lights and backgrounds,
// the light mode, the editing states of the settings block and the
// placement of material layers survive; the other values of these blocks
// are skipped on reading and not written.
#include <cstring>
#include <string>

#include "app/modes.h"
#include "animation/evaluation.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"

namespace hv {

namespace {

// Typed blocks met on the way are skipped whole, so an end tag inside one is not taken for this
// block's. At >EOF the position goes back to before the tag, so the caller meets it again;
// endsAtEof decides whether a missing end tag counts as a failed read.
[[maybe_unused]] void SkipTagsUntil(const std::string& endTag, bool endsAtEof) {
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == endTag) return;
    if (tag == ">EOF") {
      if (!endsAtEof) FailFileRead();
      DataFileSeek(at);
      return;
    }
    const BlockType type = BlockTypeOfLine(tag);
    if (type != BlockType::None) SkipTypedBlock(type);
  }
}

// The frame of an object block up to its end tag; everything else in it is
// passed over.
[[maybe_unused]] void ReadFrameOnly(int object, const std::string& endTag) {
  // The loop has no exit of its own at >EOF and relies on FailFileRead not returning.
  // FinishObjectBlock runs only once the end tag has been met.
  for (;;) {
    const std::string tag = ReadNextTag();
    if (tag == endTag) break;
    if (tag == ">EOF") FailFileRead();
    if (ReadObjectFrameTag(object, tag)) continue;
    if (tag == ">LIGHT_MODE") {
      const std::int32_t mode = ReadIntLine();
      // A mode outside 0 to 3 becomes 2, so a 7 in the file is stored as 2. The check is made on
      // the full 32-bit value, before it is narrowed.
      LightMode[object] = std::int16_t(mode >= 0 && mode <= 3 ? mode : 2);
      if (LightMode[object] == LightAmbient) AmbientLightLoaded = 255;
      continue;
    }
    const BlockType type = BlockTypeOfLine(tag);
    if (type != BlockType::None) SkipTypedBlock(type);
  }
  FinishObjectBlock(object);
}

}  // namespace

#ifdef HV_STANDIN_SETTINGS_BLOCK
void WriteSettingsBlock(int /*mode*/) {
  WriteTextLine(">SETTING");
  // The selection mode goes only into undo snapshots; an ordinary save leaves it out.
  if (UndoMode) {
    WriteTextLine(">UOSELM");
    WriteIntLine(SelectionMode);
  }
  WriteTextLine(">OBJECT_GROUP");
  WriteIntLine(CurrentObjectGroup);
  WriteTextLine(">WINDOW_POSITION");
  WriteReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
  WriteTextLine(">ANM_FRAME_NO");
  WriteIntLine(LastFrame);
  WriteTextLine(">ANM_FRAME_POINTER");
  WriteIntLine(CurrentFrame);
  // ReturnFrame is written only while the current frame is 0. Reading a block without this tag
  // leaves ReturnFrame as it was.
  if (CurrentFrame == 0) {
    WriteTextLine(">ANM_FRAME_ANMP");
    WriteIntLine(ReturnFrame);
  }
  WriteTextLine(">END_SETTING");
}

void ReadSettingsBlock() {
  // A merge keeps the scene's own settings, so the whole block is passed over.
  if (!ReplaceScene) {
    SkipTagsUntil(">END_SETTING", true);
    return;
  }
  // These starting values hold when the file lacks the frame tags, instead of values left from the
  // scene before.
  FileCurrentFrame = 0;
  LastFrame = 1;
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_SETTING") return;
    // A block without its end tag ends at the next object or at the end of the file. Seeking back
    // lets the caller read that tag itself.
    if (tag == ">EOF" || tag == ">BEGIN_OBJECT") {
      DataFileSeek(at);
      return;
    }
    if (tag == ">UOSELM") {
      FileSelectionMode = ReadWordLine();
    } else if (tag == ">OBJECT_GROUP") {
      const std::int32_t group = ReadIntLine();
      // The group is used as an array index elsewhere, so a number out of range is ignored and the
      // current group stays.
      if (group >= 1 && group <= ObjectGroupCount) CurrentObjectGroup = std::int16_t(group);
    } else if (tag == ">WINDOW_POSITION") {
      ReadReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
    } else if (tag == ">ANM_FRAME_NO") {
      // The last frame is kept at 1 or more: a 0 in the file becomes 1.
      LastFrame = std::int16_t(std::max<std::int32_t>(ReadWordLine(), 1));
    } else if (tag == ">ANM_FRAME_POINTER") {
      FileCurrentFrame = ReadWordLine();
    } else if (tag == ">ANM_FRAME_ANMP") {
      ReturnFrame = ReadWordLine();
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      SkipTypedBlock(type);
    }
  }
}
#endif

#ifdef HV_STANDIN_KEY_BLOCK
void WriteAnimationBlock(int /*object*/) {}
// Unlike the settings block, this one must have its end tag; reaching >EOF first fails the read.
void ReadAnimationBlock(int /*object*/) { SkipTagsUntil(">END_ANIMATION_DATA", false); }
#endif

#ifdef HV_STANDIN_PARTICLE_BLOCK
void WriteParticleSystemBlock(int /*mode*/, int /*system*/) {}
void ReadParticleSystemBlock() { SkipTagsUntil(">END_OBJECT_PARTICLESYSTEM", false); }
#endif

#ifdef HV_STANDIN_MATERIAL_BLOCK
void WriteMaterialListBlock(int mode) {
  // Modes 1 and 2 get an empty list with a count of 0; other modes write nothing.
  if (mode != 1 && mode != 2) return;
  WriteTextLine(">MATLST");
  WriteIntLine(0);
  WriteTextLine(">ENDMATLST");
}

void ReadMaterialListBlock() { SkipTagsUntil(">ENDMATLST", true); }

bool ReadMaterialTag(int /*object*/, int /*material*/, const std::string& /*tag*/,
                     std::int16_t& /*landscapeLayer*/) {
  return false;
}

// Layer entries: i32 material, f32 alpha, f32 effective alpha, f32 scale,
// two f32, then the placement origin and its three axes (f64).
void WriteObjectMaterialLayers(int object, int mode) {
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    const auto* block = static_cast<const unsigned char*>(ObjectMaterialLayers[object][slot]);
    const int layers = MaterialLayerCount(block);
    if (layers == 0) continue;
    WriteTextLine(">OMDEF");
    WriteIntLine(slot);
    for (int layer = 0; layer < layers; ++layer) {
      // A layer block is a 4-byte count followed by entries of equal size, so layer 2 starts at 4
      // + 2 * MaterialLayerEntryBytes. The fields are copied with memcpy because an entry need not
      // be aligned for them.
      const unsigned char* entry = block + 4 + std::size_t(layer) * MaterialLayerEntryBytes;
      std::int32_t material = 0;
      float values[5];
      double placement[12];
      std::memcpy(&material, entry, 4);
      std::memcpy(values, entry + 4, sizeof values);
      std::memcpy(placement, entry + MaterialLayerPlacementOffset, sizeof placement);
      // In mode 2 the file holds the material's place in SavedMaterials instead of its scene
      // number. With materials 5 and 9 saved in that order, 9 is written as 2; a material not in
      // the list is written as 0.
      if (mode == 2) {
        int index = 0;
        for (int i = 1; i <= SavedMaterialCount; ++i)
          if (SavedMaterials[std::size_t(i)] == material) index = i;
        material = index;
      }
      WriteTextLine(">OMREF");
      WriteIntLine(material);
      WriteTextLine(">OMALPHA");
      // The effective alpha, values[1], is not written; ReadMaterialLayerEntry fills it from the
      // plain alpha.
      WriteRealLine(values[0]);
      WriteTextLine(">OMSC");
      WriteRealLine(values[2]);
      WriteTextLine(">OMBSC");
      WriteRealPairLine(values[3], values[4]);
      WriteTextLine(">OMAXIS");
      for (int k = 0; k < 4; ++k) WriteReal3Line(placement[3 * k], placement[3 * k + 1], placement[3 * k + 2]);
    }
  }
}

void ReadMaterialLayerEntry(int object, int slot, int material, double alpha, double scale,
                            double bumpScale1, double bumpScale2) {
  double placement[12];
  // The four placement lines are read before any early return, so the file position is past them
  // even when the layer is dropped.
  for (int k = 0; k < 4; ++k) ReadReal3Line(placement[3 * k], placement[3 * k + 1], placement[3 * k + 2]);
  void*& block = ObjectMaterialLayers[object][slot];
  // The first layer of a slot creates its block, and the reference stores the pointer in the
  // object's table. If the allocation fails, the layer is dropped and the read goes on.
  if (block == nullptr) block = AllocateMaterialLayerBlock(0);
  if (block == nullptr) return;
  std::int32_t count = 0;
  std::memcpy(&count, block, 4);
  // A full slot ignores further layers, which keeps the new entry inside the block's limit.
  if (count >= MaterialLayerMax) return;
  unsigned char* entry = static_cast<unsigned char*>(block) + 4 + std::size_t(count) * MaterialLayerEntryBytes;
  const float values[5] = {float(alpha), float(alpha), float(scale), float(bumpScale1), float(bumpScale2)};
  std::memcpy(entry, &material, 4);
  std::memcpy(entry + 4, values, sizeof values);
  std::memcpy(entry + MaterialLayerPlacementOffset, placement, sizeof placement);
  // The count goes up only after the entry is filled, so it covers finished entries alone.
  ++count;
  std::memcpy(block, &count, 4);
}
#endif

#ifdef HV_STANDIN_CAMERA_BLOCK
void WriteCameraBlock(int /*mode*/, int /*object*/) {}

void ReadCameraBlock() {
  // A merge that does not take the camera creates no object; the skip is handed SkippedCameraTree
  // for the tree place of the camera left out.
  if (!ReplaceScene && !MergeTakeCamera) {
    SkipObjectBlock(">END_OBJECT_CAMERA", SkippedCameraTree);
    return;
  }
  // The flag is raised only around the creation, so objects made later are not treated as coming
  // from a file.
  CreateForFileRead = 255;
  const int camera = NewDefaultCamera();
  CreateForFileRead = 0;
  if (camera == 0) FailFileRead();
  CameraLoaded = 255;
  ReadFrameOnly(camera, ">END_OBJECT_CAMERA");
}
#endif

#ifdef HV_STANDIN_LIGHT_BLOCK
void WriteLightBlock(int /*mode*/, int object) {
  WriteTextLine(">LIGHT_MODE");
  WriteIntLine(LightMode[object]);
}

// The block is read twice: a first pass finds the mode and tree position, then the file goes back
// to the start and ReadFrameOnly fills the new light. The object cannot be made earlier, since its
// mode may stand anywhere in the block.
void ReadLightBlock() {
  // The mode decides whether the light is taken and how it is made.
  const std::int64_t start = DataFileTell();
  int mode = 2;
  std::array<std::int16_t, 2> tree{-1, -1};
  for (;;) {
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_LIGHT") break;
    if (tag == ">EOF") FailFileRead();
    if (tag == ">LIGHT_MODE") {
      const std::int32_t value = ReadIntLine();
      mode = value >= 0 && value <= 3 ? value : 2;
    } else if (tag == ">OTP" || tag == ">OBTREE_POSITION") {
      ReadWordPairLine(tree[0], tree[1]);
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      SkipTypedBlock(type);
    }
  }
  // Only an ambient light can be left out of a merge; lights of other modes are always created.
  // The tree position kept here stays -1, -1 when the block has no tree tag.
  if (!ReplaceScene && mode == LightAmbient && !MergeTakeAmbientLight) {
    SkippedAmbientTree = tree;
    return;
  }
  CreateForFileRead = 255;
  const int light = NewLightObject(mode);
  CreateForFileRead = 0;
  if (light == 0) FailFileRead();
  DataFileSeek(start);
  ReadFrameOnly(light, ">END_OBJECT_LIGHT");
}
#endif

#ifdef HV_STANDIN_BACKGROUND_BLOCK
void WriteBackgroundBlock(int /*mode*/, int /*object*/) {}

void ReadBackgroundBlock() {
  // With ReplaceScene at 0, as LoadBackgroundPreset sets it, MergeTakeBackground decides whether
  // the file's background is read or skipped.
  if (!ReplaceScene && !MergeTakeBackground) {
    SkipObjectBlock(">END_OBJECT_BACKGROUND", SkippedBackgroundTree);
    return;
  }
  CreateForFileRead = 255;
  const int background = NewBackgroundObject();
  CreateForFileRead = 0;
  if (background == 0) FailFileRead();
  BackgroundLoaded = 255;
  ReadFrameOnly(background, ">END_OBJECT_BACKGROUND");
}

// Star data is passed over, and a missing end tag is accepted: the skip then stops in front of
// >EOF.
void ReadStarfieldBlock() { SkipTagsUntil(">END_OBJECT_STARFIELD", true); }
#endif

}  // namespace hv
