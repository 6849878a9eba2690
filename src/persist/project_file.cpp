// The project file writer and reader (project_file.h).
//
// Contents: thumbnail / writing / the tag loop / pre-scan / snapshots /
// reading: header, capacity, merge, body, fix-ups / entry points
#include "persist/project_file.h"

#include "persist/hooks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "animation/bones.h"
#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/key_conversion.h"
#include "animation/keys.h"
#include "viewport/viewport_redraw.h"
#include "core/capacity.h"
#include "core/numbers.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/file_checks.h"
#include "persist/merge_options_dialog.h"
#include "persist/object_block.h"
#include "persist/persist_local.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "raytrace/texture_maps.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/hooks.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// The hook may be unset, and that counts as no, so AnnounceLoad can ask without knowing whether a
// handler is installed.
bool ToolsOnMaterialLayer() {
  return PersistHookTable.toolsOnMaterialLayer && PersistHookTable.toolsOnMaterialLayer();
}

}  // namespace

namespace {

// Points and facets of a light's marker mesh.
std::int64_t MarkerPoints() { return (std::int64_t(SpotMarkerSegments) + 1) * 4; }
// Twice the marker's points less four: with 9 segments there would be 40 points and 76 facets.
// ReadProjectSource multiplies both figures by the file's light count, which is why they are
// 64-bit.
std::int64_t MarkerFacets() { return ((std::int64_t(SpotMarkerSegments) + 1) * 4 - 2) * 2; }

}  // namespace

// ---- Thumbnail -------------------------------------------------------------------

bool MakeRenderThumbnail(std::array<std::uint8_t, ThumbnailBytes>& picture) {
  // Black first, because an image that is not 4:3 leaves bands at the sides or above and below
  // that the row copy never touches.
  picture.fill(0);
  const int width = RenderImageWidth;
  const int height = RenderImageHeight;
  // The smaller ratio lets the whole image fit. For 1920 x 1080 the ratios are 0.0556 and 0.0417,
  // so the second is taken and the result is 80 x 45. An image smaller than the thumbnail is
  // scaled up by the same rule.
  const double scale = std::min(60.0 / height, 80.0 / width);
  // A very long image could round to nothing: 8000 x 20 gives a scale of 0.01 and a height of 0.2.
  // The lower bound keeps at least one row and one column for the resize.
  const int w = std::clamp(RoundToInt32(scale * width), 1, ThumbnailWidth);
  const int h = std::clamp(RoundToInt32(scale * height), 1, ThumbnailHeight);
  std::vector<std::uint8_t> small(std::size_t(w) * std::size_t(h) * 3, 0);
  if (!ResizeImageFiltered(RenderImagePixels, width, height, small.data(), w, h, 3)) {
    ReportImageLibraryError();
    return false;
  }
  // An odd remainder puts the smaller band first: 80 x 45 leaves 15 rows, 7 above and 8 below.
  const int left = (ThumbnailWidth - w) / 2;
  const int top = (ThumbnailHeight - h) / 2;
  // The resized rows are packed at w pixels while the picture's rows are 80 pixels apart, so each
  // row is copied on its own.
  for (int y = 0; y < h; ++y)
    std::memcpy(picture.data() + (std::size_t(top + y) * ThumbnailWidth + std::size_t(left)) * 3,
                small.data() + std::size_t(y) * std::size_t(w) * 3, std::size_t(w) * 3);
  return true;
}

// A finished render takes precedence over the thumbnail kept from the opened project. If the
// render cannot be resized, no block is written at all, not even the kept one. A file without the
// block still reads, since the tag loop handles the thumbnail only when its tag turns up.
void WriteProjectThumbnail() {
  std::array<std::uint8_t, ThumbnailBytes> picture{};
  const std::uint8_t* source = nullptr;
  if (SceneRenderDone && RenderImagePixels && RenderImageWidth > 0 && RenderImageHeight > 0) {
    if (!MakeRenderThumbnail(picture)) return;
    source = picture.data();
  } else if (KeptThumbnailValid) {
    source = KeptThumbnail.data();
  }
  if (source == nullptr) return;
  WriteTextLine(">THUMBNAIL_RGB");
  WriteIntPairLine(ThumbnailWidth, ThumbnailHeight);
  WriteBlockBytes(source, ThumbnailBytes);
}

// ---- Writing -----------------------------------------------------------------------

void WriteProjectHeader(int objects, std::int64_t points, int lights) {
  // ReadHeader checks these lines by name and in this order, so neither may change alone. It stops
  // after the POINTS value; the light count on the last line is not taken from here when reading,
  // as PrescanProjectFile counts the light blocks itself.
  WriteTextLine(ProjectMagic);
  WriteTextLine("VERSION");
  WriteTextLine(ProjectVersionText);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  WriteTextLine("OBJECTS");
  WriteIntLine(objects);
  WriteTextLine("POINTS");
  WriteIntLine(points);
  WriteTextLine("LIGHTOBJECTS");
  WriteIntLine(lights);
}

namespace {

// The objects a write takes, in hierarchy order.
std::vector<int> ObjectsToWrite(int mode) {
  std::vector<int> objects;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int object = ObjectTreeOrder[p];
    // An order entry outside 1..ObjectCount names no object and is passed over before it can index
    // the tables below.
    if (object < 1 || object > ObjectCount) continue;
    if (mode == 2 && ObjectShownInGroup[object][std::size_t(CurrentObjectGroup)] != 1) continue;
    objects.push_back(object);
  }
  return objects;
}

// Both lists are 1-based with a filler 0 in slot 0, so three used materials give a vector of four
// and a count of 3. Object numbers are narrowed to 16 bits.
void CollectSavedLists(const std::vector<int>& objects) {
  SavedObjects.assign(1, 0);
  for (int object : objects) SavedObjects.push_back(std::int16_t(object));
  SavedObjectCount = std::int32_t(objects.size());
  SavedMaterials.assign(1, 0);
  for (int material = 1; material <= MaterialCount; ++material)
    if (ObjectUsesMaterial(material, 0, true)) SavedMaterials.push_back(material);
  SavedMaterialCount = std::int32_t(SavedMaterials.size()) - 1;
}

// Everything after the file is open: header to ">EOF".
void WriteProjectContent(int mode, const std::vector<int>& objects) {
  // Only kinds below KindLight add to the point total; lights are counted apart and their marker
  // points are left out, so the reader has to add room for markers itself.
  std::int64_t points = 0;
  int lights = 0;
  for (int object : objects) {
    if (ObjectKind[object] == KindLight) ++lights;
    if (ObjectKind[object] < KindLight) points += ObjectPointCount[object];
  }
  // The reader refuses a file that brings more objects than this number, never one that brings
  // fewer. ObjectCount therefore still holds for a whole scene when ObjectsToWrite passed over an
  // entry.
  WriteProjectHeader(mode == 1 ? ObjectCount : int(objects.size()), points, lights);
  if (!UndoMode) WriteProjectThumbnail();
  // The number maps have to stand before the first block is written and are released after the
  // last. TakeSceneSnapshot builds them a second time for its separate settings block for that
  // reason.
  PrepareObjectNumberMaps(mode);
  WriteSettingsBlock(mode);
  ResetSavedTreeNumbering();
  for (int object : objects) {
    WriteObjectBlock(mode, object);
    // After a write error the remaining object blocks are pointless. The closing lines are still
    // issued, and for a file on disk the commit then decides whether the old one is replaced.
    if (WriteErrorFlag) break;
  }
  WriteMaterialListBlock(mode);
  if (mode == 1)
    for (int system = 1; system <= ParticleSystemCount; ++system) WriteParticleSystemBlock(mode, system);
  // The suffixes do not follow the box numbers: no suffix is box 1, _A is box 3 and _D is box 2.
  // ReadProjectBody uses the same mapping, so the two must change together.
  WriteTextLine(">OBTREESL");
  WriteIntPairLine(HierarchyBoxScroll[1][0], HierarchyBoxScroll[1][1]);
  WriteTextLine(">OBTREESL_A");
  WriteIntPairLine(HierarchyBoxScroll[3][0], HierarchyBoxScroll[3][1]);
  WriteTextLine(">OBTREESL_D");
  WriteIntPairLine(HierarchyBoxScroll[2][0], HierarchyBoxScroll[2][1]);
  WriteTextLine(">EOF");
  ReleaseObjectNumberMaps();
}

}  // namespace

void WriteProjectFile(int mode) {
  // Reset ahead of every early return, so a size left from the previous write cannot pass for this
  // one's.
  LastUndoFileSize = 0;
  WriteErrorFlag = 0;
  if (CurrentFrame == 0) StoreAllObjectsBaseState();
  const std::vector<int> objects = ObjectsToWrite(mode);
  // An undo snapshot of an empty scene is still a state to return to.
  if (objects.empty() && !(UndoMode && mode == 1)) return;
  CollectSavedLists(objects);
  if (ValidateFilePath(CurrentFilePath, true, false) != 1) {
    UndoStepFailed = 255;
    return;
  }
  SetMousePointer(PointerBusy);
  if (!UndoMode) LastDialogPath = CurrentFilePath;
  WriteBudget = GetWriteBudget(CurrentFilePath);
  if (!OpenDataFileForWriting(CurrentFilePath)) {
    UndoStepFailed = 255;
    CloseDataFile(1);
    return;
  }
  WriteProjectContent(mode, objects);
  if (CommitDataFileOrReport(UndoMode == 0)) {
    // The size is kept in 32 bits; a file of 3 GB is recorded as 2147483647 rather than wrapping
    // to a negative number.
    LastUndoFileSize = std::int32_t(std::min<std::int64_t>(DataBytesWritten(), 2147483647));
    // Saving a selection (mode 2) stores only part of the scene, and a snapshot is not the user's
    // file, so neither clears the modified flag.
    if (mode == 1 && !UndoMode) {
      SceneModified = 0;
      SaveNeedsFileName = 0;
    }
  } else {
    // The old file is as it was; the scene still has changes to save.
    SceneModified = 255;
    SaveNeedsFileName = 255;
    UndoStepFailed = 255;
  }
  SavedMaterials.assign(1, 0);
  SavedMaterialCount = 0;
  CloseDataFile(1);
}

bool WritePresetFile(const std::string& path, const std::vector<int>& objects, int lights,
                     const std::uint8_t* thumbnail) {
  WriteErrorFlag = 0;
  if (objects.empty()) return false;
  if (CurrentFrame == 0) StoreAllObjectsBaseState();
  if (ValidateFilePath(path, true, false) != 1) return false;
  SetMousePointer(PointerBusy);
  WriteBudget = GetWriteBudget(path);
  if (!OpenDataFileForWriting(path)) {
    CloseDataFile(1);
    SetMousePointer(PointerNormal);
    return false;
  }
  CollectSavedLists(objects);
  // The point count is given as 0 for a preset, which ReadHeader accepts since it refuses only
  // negative counts.
  WriteProjectHeader(int(objects.size()), 0, lights);
  if (thumbnail != nullptr) {
    WriteTextLine(">THUMBNAIL_RGB");
    WriteIntPairLine(ThumbnailWidth, ThumbnailHeight);
    WriteBlockBytes(thumbnail, ThumbnailBytes);
  }
  // The flag is raised only around the object blocks and its previous value is put back, so a
  // later project write does not inherit it.
  const std::uint8_t writing = WritingBackgroundPreset;
  WritingBackgroundPreset = 1;
  // The blocks are written as for a saved selection, without settings, material list, particle
  // systems or scroll lines. The tag loop requires none of these; it needs only the closing >EOF.
  PrepareObjectNumberMaps(2);
  ResetSavedTreeNumbering();
  for (int object : objects) {
    WriteObjectBlock(2, object);
    if (WriteErrorFlag) break;
  }
  ReleaseObjectNumberMaps();
  WritingBackgroundPreset = writing;
  WriteTextLine(">EOF");
  const bool written = CommitDataFileOrReport();
  if (!written) UndoStepFailed = 255;
  SavedMaterials.assign(1, 0);
  SavedMaterialCount = 0;
  CloseDataFile(1);
  SetMousePointer(PointerNormal);
  return written;
}

// ---- The tag loop ---------------------------------------------------------------------

namespace {

// The picture waits here until the whole read has succeeded and only then becomes KeptThumbnail,
// so a file that fails halfway does not hand over its picture.
std::array<std::uint8_t, ThumbnailBytes> g_readThumbnail{};
bool g_readThumbnailFound = false;

// The picture is taken only when a project is opened and has exactly the expected size. Any other
// is jumped over by its stated size, 30000 bytes for 100 x 100, because the tag loop must go on
// right behind it. Negative sizes fail the read, and the product is formed in 64 bits.
void ReadThumbnailBlock() {
  std::int32_t width = 0, height = 0;
  ReadIntPairLine(width, height);
  if (width < 0 || height < 0) FailFileRead();
  if (ReplaceScene && !UndoMode && width == ThumbnailWidth && height == ThumbnailHeight) {
    ReadBlockBytes(g_readThumbnail.data(), ThumbnailBytes);
    g_readThumbnailFound = true;
    return;
  }
  SkipFileBytes(std::int64_t(width) * height * 3);
}

// The objects a file brings may not outnumber its header's count: the
// room for them was reserved from it.
void CheckObjectsRead() {
  // With 12 objects before the body and a header count of 5, the sixth new object makes 18 - 12 =
  // 6 and fails the read. MergeOldObjectCount must therefore be set after the scene was cleared or
  // the replaced objects were removed.
  if (ObjectCount - MergeOldObjectCount > FileObjectCount) FailFileRead();
}

}  // namespace

// Each pass reads one tag and hands it to the reader of its block, which consumes the data behind
// it. The loop ends only at >EOF or through a read failure. It relies on the capacity, the merge
// choices and MergeOldObjectCount having been set by ReadProjectSource.
void ReadProjectBody() {
  BeginMeshReading();
  // Declared outside the loop so that its value lasts from one ReadMaterialTag call to the next.
  std::int16_t landscapeLayer = -1;
  for (;;) {
    const std::string tag = ReadNextTag();
    bool handled = true;
    // A mesh stays open across many tags, so it is finished when another kind of block or the end
    // of the file arrives, before that block can add objects. The underscore matters: a plain
    // >BEGIN_OBJECT does not match and goes to ReadMeshObjectTag.
    const bool beginsBlock = tag.rfind(">BEGIN_OBJECT_", 0) == 0 || tag == ">MATLST" || tag == ">SETTING";
    if (beginsBlock || tag == ">EOF") FinishOpenMeshObject();
    if (tag == ">THUMBNAIL_RGB") {
      ReadThumbnailBlock();
    } else if (tag == ">SETTING") {
      ReadSettingsBlock();
    } else if (tag == ">OBTREESL" || tag == ">OBTREESL_A" || tag == ">OBTREESL_D") {
      const int box = tag == ">OBTREESL" ? 1 : tag == ">OBTREESL_A" ? 3 : 2;
      std::int32_t horizontal = 0, vertical = 0;
      ReadIntPairLine(horizontal, vertical);
      // Negative scroll positions from the file are raised to 0.
      HierarchyBoxScroll[std::size_t(box)] = {std::max(horizontal, 0), std::max(vertical, 0)};
    } else if (tag == ">BEGIN_OBJECT_PARTICLESYSTEM") {
      ReadParticleSystemBlock();
    } else if (tag == ">BEGIN_OBJECT_LIGHT") {
      ReadLightBlock();
    } else if (tag == ">BEGIN_OBJECT_CAMERA") {
      ReadCameraBlock();
    } else if (tag == ">BEGIN_OBJECT_BACKGROUND") {
      ReadBackgroundBlock();
    } else if (tag == ">BEGIN_OBJECT_STARFIELD") {
      ReadStarfieldBlock();
    } else if (ReadMeshObjectTag(tag)) {
    } else if (tag == ">EOF") {
      break;
    } else if (tag == ">MATLST") {
      ReadMaterialListBlock();
    } else if (FileVersion < 11.01) {
      // Files before 11.01 have material tags outside the material list, so a tag nobody else
      // claimed is offered to the material reader, with -1 standing for no open mesh. This branch
      // has to stay behind the others or it would see their tags first.
      const int object = OpenMeshObject();
      handled = ReadMaterialTag(object == 0 ? -1 : object, MaterialCount, tag, landscapeLayer);
    } else {
      handled = false;
    }
    CheckObjectsRead();
    if (!handled) {
      // An unknown tag is tolerated. If it announces a typed block its data is skipped by length;
      // otherwise those bytes would be searched for tags.
      const BlockType type = BlockTypeOfLine(tag);
      if (type != BlockType::None) SkipTypedBlock(type);
    }
  }
}

// ---- Pre-scan ----------------------------------------------------------------------------

std::int64_t PrescanProjectFile() {
  // The scan changes no scene data, only the File* results and the skipped tree entries, so it can
  // run before the snapshot. The position is put back at the end because ReadProjectBody reads the
  // same stretch again.
  const std::int64_t start = DataFileTell();
  FileLightCount = 0;
  FileMaxKey = 0;
  FileHasAmbientLight = FileHasParallelLight = FileHasCamera = 0;
  FileHasBackground = FileHasGridPlane = 0;
  FileAmbientPosition = FileCameraPosition = FileBackgroundPosition = 0;
  if (!ReplaceScene) {
    // A first element of -1 means nothing was skipped. ReadProjectSource makes a placeholder for
    // each entry that is not negative, so values from an earlier merge must not survive.
    SkippedAmbientTree = SkippedCameraTree = SkippedBackgroundTree = {-1, -1};
  }
  // Counts the object blocks, so the recorded positions are 1-based places in the file: ambient
  // light, camera and background in that order give 1, 2 and 3. Particle systems do not count.
  int counter = 0;
  int lights = 0;
  std::int32_t maxKey = 0;
  std::int64_t facets = 0;
  for (;;) {
    const std::string_view line = ReadLineView();
    if (!IsTagLine(line)) continue;
    const std::string tag(line);
    if (tag == ">EOF") break;
    if (tag == ">LIGHT_MODE") {
      const std::int32_t mode = ReadIntLine();
      if (mode == 0) {
        FileHasAmbientLight = 255;
        FileAmbientPosition = std::int16_t(std::min(counter, 32767));
        // The light was counted at its begin tag and an ambient one is taken out again: three
        // lights, one of them ambient, leave 2. A stray mode line can push the count below zero,
        // which the reader raises to 0 before reserving marker room.
        --lights;
      } else if (mode == 1) {
        FileHasParallelLight = 255;
      }
    } else if (tag == ">BEGIN_OBJECT_LIGHT") {
      ++counter;
      ++lights;
    } else if (tag == ">BEGIN_OBJECT") {
      ++counter;
    } else if (tag == ">ANALYTICAL_OBJECT" || tag == ">AOB") {
      if (ReadIntLine() == KindGridPlane) FileHasGridPlane = 255;
    } else if (tag == ">BEGIN_OBJECT_CAMERA") {
      ++counter;
      FileCameraPosition = std::int16_t(std::min(counter, 32767));
      FileHasCamera = 255;
    } else if (tag == ">BEGIN_OBJECT_BACKGROUND") {
      ++counter;
      FileBackgroundPosition = std::int16_t(std::min(counter, 32767));
      FileHasBackground = 255;
    } else if (tag == ">FACETS") {
      // A negative count adds nothing, so it cannot lower the total that the other meshes need.
      facets += std::max(ReadIntLine(), 0);
    } else if (tag == ">KEY_NO") {
      maxKey = std::max(maxKey, ReadIntLine());
    } else if (tag == ">THUMBNAIL_RGB") {
      std::int32_t width = 0, height = 0;
      ReadIntPairLine(width, height);
      if (width < 0 || height < 0) FailFileRead();
      SkipFileBytes(std::int64_t(width) * height * 3);
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      // Block data has to be jumped over by length, because bytes within it could look like a tag
      // line.
      SkipTypedBlock(type);
    }
  }
  // The count is stored in 16 bits; a file's own number can be as large as
  // an int, so the old files' extra key is added only below the cap.
  if (FileVersion < 10.05 && maxKey < 32767) ++maxKey;
  FileMaxKey = std::int16_t(std::clamp(maxKey, 0, 32767));
  FileLightCount = std::int16_t(std::clamp(lights, -32768, 32767));
  DataFileSeek(start);
  return facets;
}

// ---- Snapshots -------------------------------------------------------------------------------

namespace {

// The scene as it stood before a load, to go back to when the file is bad:
// an undo snapshot (everything an undo step restores) plus the render
// settings block, which snapshots leave out, and the file state.
struct SceneSnapshot {
  // Stays false when the read fails before the snapshot, while the scene is still untouched; only
  // the frame numbers then need putting back.
  bool taken = false;
  std::string project;
  std::string settings;
  // These flags live outside the written text, and a read changes several of them, so they are
  // carried separately and put back last.
  std::uint8_t sceneModified = 0;
  std::uint8_t saveNeedsFileName = 0;
  std::uint8_t sceneRenderDone = 0;
  std::uint8_t keptThumbnailValid = 0;
  std::array<std::uint8_t, ThumbnailBytes> keptThumbnail{};
  std::int16_t selectionMode = 0;
  std::int16_t objectGroup = 1;
};

// Set while a snapshot is read back through ReadProjectSource. It keeps that inner read from
// taking a snapshot of the half-loaded scene, adding default objects, replacing the kept thumbnail
// or pushing an undo step.
bool g_restoring = false;

SceneSnapshot TakeSceneSnapshot(std::int32_t frame) {
  SceneSnapshot snapshot;
  const std::uint8_t undoMode = UndoMode;
  const std::int64_t budget = WriteBudget;
  const std::uint8_t errorFlag = WriteErrorFlag;
  const std::int32_t readFrame = CurrentFrame;
  // ReadProjectSource has already set the frame to 0 by now, so the frame the user was on comes in
  // as a parameter and is in force only while the snapshot is written.
  CurrentFrame = frame;
  // A write to memory is not bound by free disk space, so the budget is made practically endless.
  // The caller's value comes back below.
  WriteBudget = std::numeric_limits<std::int64_t>::max() / 2;
  WriteErrorFlag = 0;
  UndoMode = 255;
  OpenDataMemoryForWriting();
  if (CurrentFrame == 0) StoreAllObjectsBaseState();
  std::vector<int> objects = ObjectsToWrite(1);
  WriteProjectContent(1, objects);
  snapshot.project = TakeWrittenData();
  // The second pass runs with undo mode off so that the settings block is written in full. It gets
  // a buffer of its own and does not disturb the project text already taken.
  UndoMode = 0;
  OpenDataMemoryForWriting();
  PrepareObjectNumberMaps(1);
  WriteSettingsBlock(1);
  ReleaseObjectNumberMaps();
  snapshot.settings = TakeWrittenData();
  CurrentFrame = readFrame;
  UndoMode = undoMode;
  WriteBudget = budget;
  WriteErrorFlag = errorFlag;
  snapshot.sceneModified = SceneModified;
  snapshot.saveNeedsFileName = SaveNeedsFileName;
  snapshot.sceneRenderDone = SceneRenderDone;
  snapshot.keptThumbnailValid = KeptThumbnailValid;
  snapshot.keptThumbnail = KeptThumbnail;
  snapshot.selectionMode = SelectionMode;
  snapshot.objectGroup = CurrentObjectGroup;
  snapshot.taken = true;
  return snapshot;
}

// Declared ahead because the two functions call each other: a failed read restores the snapshot,
// and restoring is itself a read. Exactly one of the pointers is set, and the bytes are moved out
// of their string.
void ReadProjectSource(const std::string* path, std::string* bytes);

void RestoreSceneSnapshot(SceneSnapshot& snapshot, std::int32_t frame, std::int32_t returnFrame) {
  const std::uint8_t replace = ReplaceScene;
  const std::uint8_t undoMode = UndoMode;
  const std::uint8_t preset = ReadingBackgroundPreset;
  // The inner read may touch this flag; the outer read decides afterwards whether the undo step
  // failed.
  const std::uint8_t stepFailed = UndoStepFailed;
  ReplaceScene = 255;
  UndoMode = 255;
  ReadingBackgroundPreset = 0;
  g_restoring = true;
  ReadProjectSource(nullptr, &snapshot.project);
  UndoMode = 0;
  // Undo mode is off here to match how this block was written. A failure in it is caught, so the
  // rest of the restoring still runs.
  CatchFileReadFailure([&] {
    OpenDataMemoryForReading(std::move(snapshot.settings));
    if (ReadNextTag() == ">SETTING") ReadSettingsBlock();
  });
  CloseDataFile(1);
  g_restoring = false;
  ReplaceScene = replace;
  UndoMode = undoMode;
  ReadingBackgroundPreset = preset;
  UndoStepFailed = stepFailed;
  // These must follow both reads, which would otherwise overwrite them.
  SceneModified = snapshot.sceneModified;
  SaveNeedsFileName = snapshot.saveNeedsFileName;
  SceneRenderDone = snapshot.sceneRenderDone;
  KeptThumbnailValid = snapshot.keptThumbnailValid;
  KeptThumbnail = snapshot.keptThumbnail;
  SelectionMode = snapshot.selectionMode;
  CurrentObjectGroup = snapshot.objectGroup;
  CurrentFrame = frame;
  ReturnFrame = returnFrame;
  StepCurrentFrame(0);
}

// ---- Reading ------------------------------------------------------------------------------------

enum class ReadFailure { None, WrongFile, Damaged, NoRoom, NotOpened };

// The magic (16 bytes and the line end, not through the line reader) and
// the header lines; false when the file is not a project. `isProject` is
// set once the magic is one of ours: what fails after it is damage.
bool ReadHeader(std::int32_t& objects, std::int32_t& points, bool& isProject) {
  // Snapshots end a line with one byte and files with two, so at least 17 or 18 bytes must be left
  // before the magic is read.
  const std::int64_t end = UndoMode ? 1 : 2;
  if (DataBytesLeft() < 16 + end) return false;
  char magic[16];
  ReadBlockBytes(magic, 16);
  SkipFileBytes(end);
  const bool known = std::any_of(ProjectMagics.begin(), ProjectMagics.end(), [&](const char* m) {
    return std::memcmp(magic, m, 16) == 0;
  });
  if (!known) return false;
  isProject = true;
  if (ReadLineView() != "VERSION") return false;
  FileVersion = ReadRealLine();
  if (ReadLineView() != "DATE") return false;
  ReadLineView();
  if (ReadLineView() != "OBJECTS") return false;
  objects = ReadIntLine();
  if (ReadLineView() != "POINTS") return false;
  points = ReadIntLine();
  return objects >= 0 && points >= 0;
}

// The row is looked up by object number, so it goes before the object does. Numbers out of range
// are ignored, which lets callers pass the 0 that FirstAmbientLight returns when there is none.
void RemoveObjectWithRow(int object) {
  if (object < 1 || object > ObjectCount) return;
  const int position = ListPositionOfObject(object);
  if (position > 0) RemoveHierarchyRow(position);
  RemoveObjectReferences(object);
}

int FirstAmbientLight() {
  for (int object = 1; object <= ObjectCount; ++object)
    if (ObjectKind[object] == KindLight && LightMode[object] == LightAmbient) return object;
  return 0;
}

// The version conversions of older files, over the objects this read added.
void ConvertOlderFile(int firstNew) {
  // The tests add up: a 10.00 file meets all of them, an 11.02 file only the bitmap scales.
  for (int object = firstNew; object <= ObjectCount; ++object) {
    ObjectRecord& record = ObjectRecords[object];
    if (FileVersion < 11.01) {
      if (record.FireObject) FreeObjectMaterialLayers(object);
      if (record.AreaLightOn)
        LightRecords[object].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[object], 500));
    }
    if (FileVersion < 11.03) SyncBitmapLayerScales(object);
    if (FileVersion < 10.05 && record.FireObject)
      ConvertLegacyFireObject(ListPositionOfObject(object), object);
  }
}

// Mode loop and view requests after a load; sub-selections that do not
// fit the editor's state are dropped.
void AnnounceLoad() {
  const bool keep = FileSelectionMode == SelectionMode && CurrentFrame == 0 && !ToolsOnMaterialLayer() &&
                    RunningEditorMode() != 10;
  if (SubSelectionRead && !keep) ClearSubSelection(false);
  UpdateSubSelectionFlag();
  ModeRefreshRequest = 1;
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// The order is open, header, pre-scan, limits, snapshot, clear or merge, body. Nothing in the
// scene's objects changes before the snapshot, so an earlier refusal needs no restoring. Every
// failure is noted in `failure` and handled in one branch after the lambda; success goes on to the
// defaults, conversions, frame and display.
void ReadProjectSource(const std::string* path, std::string* bytes) {
  LastProjectReadOk = false;
  // Lights listed beyond this length are taken to come from the file, which is how parallel lights
  // the user declined are found after a merge.
  const int lightListLength = RenderLightCount;
  FolderStatesRead = 0;
  SubSelectionRead = 0;
  KeysShiftedOnLoad = 0;
  StarfieldFixPending = 0;
  // Only a star-field block of this file keeps its stars from the
  // background defaults.
  StarfieldBlockRead = 0;
  FileCurrentFrame = 0;
  FileSelectionMode = 0;
  ProjectLoading = 255;
  const std::int32_t savedFrame = CurrentFrame;
  const std::int32_t savedReturn = ReturnFrame;
  CurrentFrame = 0;
  ReturnFrame = 1;
  g_readThumbnailFound = false;

  ReadFailure failure = ReadFailure::None;
  SceneSnapshot snapshot;
  bool cleared = false;
  bool bodyRead = false;
  // Held from the clearing to the end of the body (see below).
  std::optional<GeometryReservation> tables;

  bool opened = false;
  if (path != nullptr) {
    if (ValidateFilePath(*path, false, false) == 1) {
      SetMousePointer(PointerBusy);
      if (!FileExists(*path)) {
        ReportFileError();
      } else {
        if (!UndoMode) LastDialogPath = *path;
        opened = OpenFileForReading(1, *path);
      }
    }
  } else {
    SetMousePointer(PointerBusy);
    OpenDataMemoryForReading(std::move(*bytes));
    opened = true;
  }
  if (!opened) failure = ReadFailure::NotOpened;

  int firstNew = ObjectCount + 1;
  bool isProject = false;
  const bool read = failure == ReadFailure::None && CatchFileReadFailure([&] {
    std::int32_t objects = 0, points = 0;
    if (!ReadHeader(objects, points, isProject)) {
      failure = ReadFailure::WrongFile;
      return;
    }
    FileObjectCount = objects;
    const std::int64_t facetTotal = PrescanProjectFile();

    // Room for the file, in 64 bits: every figure here is file data. Each
    // point and facet an object declares must follow in the file (a byte
    // each at the least), so counts beyond the bytes left ask for room that
    // no read can fill: a few bytes claiming millions of points would
    // otherwise have the tables allocated and cleared for them.
    const std::int64_t bytesLeft = DataBytesLeft();
    std::int64_t objectNeed = objects;
    std::int64_t pointNeed = std::min<std::int64_t>(points, bytesLeft);
    std::int64_t facetNeed = std::min(facetTotal, bytesLeft);
    if (ReplaceScene) {
      // Room for the objects created after the read when the file lacks them: a file without
      // camera and background needs two more than its header says.
      objectNeed += (FileHasAmbientLight ? 0 : 1) + (FileHasCamera ? 0 : 1) + (FileHasBackground ? 0 : 1);
      pointNeed += 24;
      facetNeed += 36;
    }
    const std::int64_t lights = std::max<std::int64_t>(FileLightCount, 0);
    pointNeed += lights * MarkerPoints();
    facetNeed += lights * MarkerFacets();
    const std::int64_t objectTotal = ReplaceScene ? objectNeed : ObjectCount + objectNeed;
    // The bound of two billion also keeps the later casts to 32 bits in range.
    if (objectTotal > MaxObjectCount || pointNeed > 2000000000 || facetNeed > 2000000000) {
      ReportOutOfMemory();
      failure = ReadFailure::NoRoom;
      return;
    }

    // Taken only after the limits have passed, so a refused file costs no snapshot, and before
    // anything is cleared or removed.
    if (!g_restoring) snapshot = TakeSceneSnapshot(savedFrame);
    // The point and facet tables keep their size through the clearing: a
    // file of a similar scene (an undo step above all) then needs no new
    // tables, where shrinking and growing them again would rewrite hundreds
    // of megabytes for a large scene.
    tables.emplace();
    if (ReplaceScene) {
      ClearScene();
      cleared = true;
    }
    if (!EnsureKeyCapacity(std::int32_t(objectTotal), FileMaxKey, -1, false) ||
        !EnsureGeometryCapacity(std::int32_t(pointNeed), std::int32_t(facetNeed))) {
      ReportOutOfMemory();
      failure = ReadFailure::NoRoom;
      return;
    }
    // Reset so that after the body they tell what this file brought; those still 0 get a default
    // object.
    CameraLoaded = BackgroundLoaded = AmbientLightLoaded = 0;

    if (!ReplaceScene) {
      MergeTreeOffset = TreeBlockCount;
      // A preset brings its background and parallel lights without asking, and leaves the scene's
      // camera, ambient light and grid planes alone.
      if (ReadingBackgroundPreset) {
        MergeTakeCamera = 0;
        MergeTakeAmbientLight = 0;
        MergeTakeGridPlanes = 0;
        MergeTakeParallelLights = 1;
        MergeTakeBackground = FileHasBackground ? 1 : 0;
      } else {
        ShowMergeOptionsDialog();
      }
      // What the file does not hold cannot be taken.
      if (!FileHasCamera) MergeTakeCamera = 0;
      if (!FileHasBackground) MergeTakeBackground = 0;
      if (!FileHasAmbientLight) MergeTakeAmbientLight = 0;
      if (!FileHasParallelLight) MergeTakeParallelLights = 0;
      if (!FileHasGridPlane) MergeTakeGridPlanes = 0;
      if (MergeTakeCamera) RemoveObjectWithRow(CurrentCamera);
      if (MergeTakeAmbientLight) RemoveObjectWithRow(FirstAmbientLight());
      if (MergeTakeBackground) RemoveObjectWithRow(BackgroundObject);
    }

    // Taken after the replaced camera, light and background are gone, so everything numbered above
    // it came from the file.
    MergeOldObjectCount = ObjectCount;
    MergeOldMaterialCount = MaterialCount;
    firstNew = ObjectCount + 1;
    BulkLoadActive = 1;
    ReadProjectBody();
    tables.reset();
    BulkLoadActive = 0;
    CheckLoadedObjects(firstNew);
    bodyRead = true;
  });
  tables.reset();
  // Repeated here because a read failure leaves the lambda before its own reset runs.
  BulkLoadActive = 0;
  // The world frames of old keys were needed only while their objects were
  // read.
  ReleaseLoadedKeyFrames();
  // A read that fails past our magic met a project cut short or spoilt,
  // not a file of another kind.
  if (!read && failure == ReadFailure::None) failure = isProject ? ReadFailure::Damaged : ReadFailure::WrongFile;

  if (failure != ReadFailure::None) {
    StarfieldBlockRead = 0;
    CloseDataFile(1);
    if (failure == ReadFailure::WrongFile) ReportWrongFileType(0);
    if (failure == ReadFailure::Damaged) ReportDamagedProject();
    if (snapshot.taken) {
      RestoreSceneSnapshot(snapshot, savedFrame, savedReturn);
      // The inner read that restored the scene has set this to true, but the file asked for was
      // not read.
      LastProjectReadOk = false;
    } else {
      CurrentFrame = savedFrame;
      ReturnFrame = savedReturn;
      // Cleared without a snapshot happens only when the snapshot itself could not be read back;
      // the scene then gets its default objects instead of staying empty.
      if (cleared) CreateDefaultSceneObjects();
    }
    if (UndoMode && failure != ReadFailure::NotOpened) UndoStepFailed = 255;
    ProjectLoading = 0;
    DropStaleLayerPick();
    RefreshHierarchyBox();
    SetMousePointer(PointerNormal);
    return;
  }

  // Merging: placeholders keep the hierarchy of the file intact where it
  // held a camera, background or ambient light that was not taken.
  int placeholders = 0;
  if (!ReplaceScene) {
    for (const auto* tree : {&SkippedCameraTree, &SkippedBackgroundTree, &SkippedAmbientTree}) {
      if ((*tree)[0] < 0) continue;
      const int object = AppendSceneObject(KindMesh, "");
      if (object == 0) break;
      StoreObjectTreeEntry(object, (*tree)[0], (*tree)[1]);
      ++placeholders;
    }
  }
  // The placeholders must exist for the sort and are removed only after it.
  SortObjectsByTreePosition();
  if (ReplaceScene && !g_restoring) {
    if (!AmbientLightLoaded) NewLightObject(LightAmbient);
    if (!CameraLoaded) NewDefaultCamera();
    if (!BackgroundLoaded) NewBackgroundObject();
    if (!UndoMode) {
      SaveNeedsFileName = 0;
      SceneModified = 0;
    }
  }
  // The background the file lacked has its stars; a later New or read must
  // not find the flag.
  StarfieldBlockRead = 0;
  if (!ReplaceScene) {
    // The placeholders were appended last, so the highest numbers are theirs: with 22 objects and
    // two placeholders, 22 goes first and then 21.
    for (int i = 0; i < placeholders; ++i) RemoveObjectWithRow(ObjectCount);
    if (!ReadingBackgroundPreset && !MergeTakeParallelLights)
      for (int entry = RenderLightCount; entry > lightListLength; --entry) {
        // The list is walked from its end, so removing a light does not shift the entries still to
        // be checked.
        const int light = RenderLightList[std::size_t(entry)];
        if (light > 0 && LightMode[light] == LightParallel) RemoveObjectWithRow(light);
      }
    if (!MergeTakeGridPlanes)
      for (int object = ObjectCount; object > MergeOldObjectCount; --object)
        if (ObjectKind[object] == KindGridPlane) RemoveObjectWithRow(object);
    if (RenderEndFrame < LastFrame) RenderEndFrame = LastFrame;
    SceneModified = 255;
  }
  // An old star field asks for a black sky shown in the group.
  if (StarfieldFixPending && BackgroundMode == 1 && BackgroundObject > 0 &&
      ObjectShownInGroup[BackgroundObject][std::size_t(CurrentObjectGroup)] == 0) {
    ObjectShownInGroup[BackgroundObject][std::size_t(CurrentObjectGroup)] = 1;
    ResetSkyMode();
  }
  LastErrorCode = 0;
  CloseDataFile(1);

  if (bodyRead && !UndoMode && !ReadingBackgroundPreset) ConvertOlderFile(firstNew);
  if (!ReadingBackgroundPreset)
    for (int object = 1; object <= ObjectCount; ++object)
      if (ObjectKind[object] == KindNurbsPatch) ObjectUvFlags[object] = 0xFFFFFFFFu;
  UpdateBoneSkinFlags();
  ResetGroupActiveObjects();
  if (ReplaceScene)
    StoreAllObjectsBaseState();
  else
    for (int object = firstNew; object <= ObjectCount; ++object) StoreObjectBaseState(object);

  if (ReplaceScene) {
    // The frame is file data and is held to 0..9999; 12000 opens at 9999. ReturnFrame is raised if
    // it would lie before it.
    CurrentFrame = std::clamp(FileCurrentFrame, 0, 9999);
    ReturnFrame = std::max(ReturnFrame, CurrentFrame);
    // When the keys moved up by one on loading, the frame numbers follow: a project saved at frame
    // 0 opens at 1.
    if (KeysShiftedOnLoad) {
      ++CurrentFrame;
      ++ReturnFrame;
      ++RenderEndFrame;
    }
  } else {
    CurrentFrame = savedFrame;
    ReturnFrame = savedReturn;
  }
  UpdateFrameSlider();
  StepCurrentFrame(0);
  if (!ReadingBackgroundPreset) AnnounceLoad();

  if (ReplaceScene && !UndoMode && g_readThumbnailFound && !g_restoring) {
    KeptThumbnail = g_readThumbnail;
    KeptThumbnailValid = 255;
  }
  if (!ReadingBackgroundPreset && !UndoMode && !g_restoring) {
    const int title = ReplaceScene ? 78 : 43;
    PushUndoStep(GeneralTexts[std::size_t(title)]);
    // Cleared after the undo step is pushed, so a freshly opened project counts as unchanged
    // whatever the push did to the flag. A merge leaves it set.
    if (ReplaceScene) SceneModified = 0;
  }
  ProjectLoading = 0;
  if (MaterialCount == 0) AddMaterial(0);
  if (!UndoMode && !ReadingBackgroundPreset) LoadSceneTextureMaps();
  DropStaleLayerPick();
  if (!ReadingBackgroundPreset) RefreshHierarchyBox();
  SetMousePointer(PointerNormal);
  // The snapshot of the replaced scene is not needed any more; its block
  // serves the next one.
  if (snapshot.taken) RecycleWrittenData(std::move(snapshot.project));
  // Set at the very end, so every path that returns early leaves it false.
  LastProjectReadOk = true;
}

}  // namespace

// ---- Entry points ----------------------------------------------------------------------------------

void ReadProjectFile() { ReadProjectSource(&CurrentFilePath, nullptr); }

void ReadProjectData(std::string bytes) { ReadProjectSource(nullptr, &bytes); }

}  // namespace hv
