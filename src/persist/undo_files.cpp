// The undo history's files: the private folder, the own-file test that
// guards every deletion, and the selection and view step files
// (undo_files.h).
//
// Contents: folder and names / writing frame / selection file / view file
#include "persist/undo_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "animation/evaluation.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "persist/file_checks.h"
#include "persist/hooks.h"
#include "persist/persist_local.h"
#include "persist/project_file.h"
#include "persist/settings_file.h"
#include "persist/tagged_text.h"
#include "persist/view_combos.h"
#include "platform/files.h"
#include "ui/alerts.h"
#include "ui/hooks.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Folder and names ----------------------------------------------------------

std::string OwnTempFolder() {
  // The setting has to be exactly 1 and a folder has to be named; "" otherwise makes UndoFolder
  // fall back to the private state folder.
  if (OwnTempFolderOn != 1 || TempFolder.empty()) return "";
  std::string folder = ResolvePath(TempFolder);
  if (folder.empty() || folder.front() != '/') return "";
  // The slash is added only when missing, so "/a/b" and "/a/b/" both come out as "/a/b/".
  if (folder.back() != '/') folder += '/';
  return IsPrivateFolder(folder) ? folder : "";
}

std::string UndoFolder() {
  const std::string own = OwnTempFolder();
  return own.empty() ? PrivateStateFolder() : own;
}

std::string CreateUndoStepFile() { return CreateTempFile(UndoFolder(), UndoFilePrefix); }

bool IsOwnTempFileName(std::string_view name, std::string_view prefix) { return IsTempFileName(name, prefix); }

bool IsOwnTempFile(const std::string& path, std::string_view prefix) {
  // Steps made before the temporary folder setting changed stay ours.
  if (IsTempFileIn(path, PrivateStateFolder(), prefix)) return true;
  // Worked out afresh on each call, so once the setting or the folder's permissions change, files
  // in that folder stop counting as ours. An empty result skips the second test.
  const std::string own = OwnTempFolder();
  return !own.empty() && IsTempFileIn(path, own, prefix);
}

bool DeleteOwnTempFile(const std::string& path, std::string_view prefix) {
  if (!IsOwnTempFile(path, prefix)) return false;
  // False covers both a path that is not ours and a deletion that failed. The step table code
  // ignores the result and clears its slot either way.
  return DeleteFile(path) == FileOk;
}

// ---- Writing frame -----------------------------------------------------------------

namespace {

// Writes CurrentFilePath through the content writer; a refused path, an
// open or write failure, or a file of no bytes sets UndoStepFailed.
template <typename Content>
void WriteUndoSideFile(const char* magic, Content content) {
  // Zeroed before the first early return: WriteUndoStep accepts a step only when this is above 0
  // and UndoStepFailed is clear, so the size of the previous step must not linger.
  LastUndoFileSize = 0;
  WriteErrorFlag = 0;
  if (ValidateFilePath(CurrentFilePath, true, false) != 1) {
    UndoStepFailed = 255;
    return;
  }
  SetMousePointer(PointerBusy);
  // Set for this path before anything is written; WriteSelectionUndoBlock charges its raw flag
  // data against it.
  WriteBudget = GetWriteBudget(CurrentFilePath);
  if (!OpenDataFileForWriting(CurrentFilePath)) {
    UndoStepFailed = 255;
    CloseDataFile(1);
    return;
  }
  WriteTextLine(magic);
  content();
  WriteTextLine(">EOF");
  // Taken before the commit, but it counts only if the commit succeeds.
  const std::int64_t written = DataBytesWritten();
  if (!CommitDataFileOrReport(false)) {
    UndoStepFailed = 255;
  } else if (written > 0) {
    // The size field has 32 bits. A file of 3000000000 bytes is recorded as 2147483647; a plain
    // cast would give a negative size, which WriteUndoStep would take for a failed write.
    LastUndoFileSize = std::int32_t(std::min<std::int64_t>(written, 2147483647));
  } else {
    // Nothing reached the step's file: it is no state to return to.
    ReportRefusedWrite();
    UndoStepFailed = 255;
  }
  CloseDataFile(1);
}

// Opens CurrentFilePath for reading and checks its magic and CR; false (and
// UndoStepFailed) when it is missing, refused or of another kind.
bool OpenUndoSideFile(const char* magic) {
  if (ValidateFilePath(CurrentFilePath, false, false) != 1 || !FileExists(CurrentFilePath)) {
    UndoStepFailed = 255;
    return false;
  }
  int error = 0;
  if (!LoadDataFileForReading(CurrentFilePath, &error)) {
    UndoStepFailed = 255;
    CloseDataFile(1);
    return false;
  }
  const std::size_t length = std::strlen(magic);
  const bool matches = CatchFileReadFailure([&] {
    std::string head(length + 1, '\0');
    ReadBlockBytes(head.data(), head.size());
    if (head.compare(0, length, magic) != 0 || head[length] != '\r') FailFileRead();
  });
  if (!matches) {
    UndoStepFailed = 255;
    CloseDataFile(1);
  }
  // On true the file stays open and the caller must close it; on false there is nothing left to
  // close.
  return matches;
}

}  // namespace

// ---- Selection file ------------------------------------------------------------------

namespace {

// The objects in hierarchy order: the per-object values of the file belong
// to list positions.
int ObjectAtPosition(int position) { return ObjectTreeOrder[std::size_t(position)]; }

// The pick words in their declared order, w1..w7.
std::array<std::int32_t*, 7> PickWords() {
  // The writer and the reader both index this array, so its order is part of the file format. It
  // holds pointers so that the reader can store through it.
  return {&PickedGroupObject, &PickedGroup,         &PickedLayerWords[0], &PickedLayerWords[1],
          &PickedLayerWords[2], &PickedLayerWords[3], &PickedLayerWords[4]};
}

}  // namespace

// ReadSelectionUndoBlock takes these lines back strictly by their order, so the two functions must
// change together.
void WriteSelectionUndoBlock() {
  WriteTextLine(">UNDO_OBSEL");
  WriteIntLine(CurrentObjectGroup);
  // Groups are the outer loop and positions the inner one. The two hidden flags belong to the
  // object, not to the group, so they are repeated for each group: 3 objects in 8 groups give 24
  // records, or 96 lines.
  for (int g = 1; g <= ObjectGroupCount; ++g)
    for (int j = 1; j <= ObjectCount; ++j) {
      const int o = ObjectAtPosition(j);
      WriteIntLine(ObjectShownInGroup[o][std::size_t(g)]);
      WriteIntLine(ObjectSelectedInGroup[o][std::size_t(g)]);
      WriteIntLine(ObjectRecords[o].HiddenInViewportRender);
      WriteIntLine(ObjectRecords[o].HiddenInFinalRender);
    }
  WriteTextLine(">ex_merk");
  // The object's list position is stored, not its index; the reader turns it back through
  // ObjectTreeOrder.
  for (int g = 1; g <= ObjectGroupCount; ++g) WriteIntLine(ListPositionOfObject(GroupActiveObject[std::size_t(g)]));
  WriteTextLine(">UOSELS");
  const auto w = PickWords();
  WriteIntPairLine(*w[1], *w[0]);
  WriteIntPairLine(*w[3], *w[2]);
  WriteIntPairLine(*w[5], *w[4]);
  WriteIntLine(*w[6]);
  if (AnySubSelection != 1) {
    WriteTextLine(">P_NOSELECT");
    return;
  }
  WriteTextLine(">P_SELECT");
  WriteIntLine(SelectionMode);
  for (int j = 1; j <= ObjectCount; ++j) {
    const int o = ObjectAtPosition(j);
    WriteIntLine(ObjectHasSubSelection[o]);
    if (ObjectHasSubSelection[o] != 1) continue;
    // A negative count is written as 0, so the sizes worked out below cannot go negative.
    const std::int64_t points = std::max(ObjectPointCount[o], 0);
    const std::int64_t facets = std::max(ObjectFacetCount[o], 0);
    WriteIntLine(points);
    WriteIntLine(facets);
    // Charged before the block header goes out, at four bytes a flag word: 100 points and 50
    // facets cost 600 bytes. A refusal ends the block here, without the remaining objects.
    if (!ChargeWriteBudget(4 * (points + facets))) return;
    // Points and facets share one block, whose header holds their sum; the reader checks that sum
    // against the two counts above.
    WriteBlockHeader(BlockType::Integer, points + facets);
    if (points > 0) WriteBlockBytes(PointFlags.data() + ObjectFirstPoint[o], std::size_t(points) * 4);
    if (facets > 0) WriteBlockBytes(FacetFlags.data() + ObjectFirstFacet[o], std::size_t(facets) * 4);
  }
}

namespace {

// What a selection file holds, read whole before any of it is applied, so
// that a file cut short changes nothing.
struct SelectionStep {
  int group = 1;
  std::vector<std::array<std::uint8_t, 4>> states;  // [g - 1][j - 1] flattened
  std::array<int, ObjectGroupCount + 1> activePositions{};
  std::array<std::int32_t, 7> pickWords{};
  // Other stands for a last tag that is neither of the two known ones; the sub-selection is then
  // left as it is.
  enum { NoSelect, Select, Other } tail = Other;
  int selectionMode = 0;
  struct ObjectEntry {
    std::uint32_t mark = 0;
    // False when the object's point or facet count is no longer the one in the file. Its words are
    // then not loaded, and applying the step resets the object's sub-selection.
    bool countsMatch = false;
    std::vector<std::uint32_t> words;  // points then facets
  };
  std::vector<ObjectEntry> objects;  // by list position
  bool subSelectionKept = false;
};

// Limits instead of wrapping: 300 becomes 255, where a bare cast would give 44, and -1 becomes 0.
std::uint8_t ByteValue(std::int32_t value) { return std::uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

// Objects are known here only by list position, so the scene must already have the objects and
// order it had when the file was written. That is why ApplyMarkedSteps loads the scene snapshot
// before the selection file.
void ReadSelectionUndoBlock(int frame) {
  SelectionStep step;
  step.group = ReadIntLine();
  step.states.resize(std::size_t(ObjectGroupCount) * std::size_t(std::max(ObjectCount, 0)));
  for (auto& state : step.states)
    for (auto& value : state) value = ByteValue(ReadIntLine());
  // The tag lines up to the pick words are read only to get past them; their text is not compared.
  ReadTextLine();  // ">ex_merk"
  for (int g = 1; g <= ObjectGroupCount; ++g) {
    const int p = ReadIntLine();
    // A position outside the list becomes 0, no active object, because it is used later as an
    // index into ObjectTreeOrder.
    step.activePositions[std::size_t(g)] = (p >= 1 && p <= ObjectCount) ? p : 0;
  }
  ReadTextLine();  // ">UOSELS"
  ReadIntPairLine(step.pickWords[1], step.pickWords[0]);
  ReadIntPairLine(step.pickWords[3], step.pickWords[2]);
  ReadIntPairLine(step.pickWords[5], step.pickWords[4]);
  step.pickWords[6] = ReadIntLine();
  const std::string tail = ReadTextLine();
  if (tail == ">P_NOSELECT") step.tail = SelectionStep::NoSelect;
  if (tail == ">P_SELECT") {
    step.tail = SelectionStep::Select;
    step.selectionMode = ReadWordLine();
    const bool bonesMode = RunningEditorMode() == 10;
    const bool layerEditing = PersistHookTable.toolsOnMaterialLayer && PersistHookTable.toolsOnMaterialLayer();
    // Flags are taken over only in the same selection mode, at frame 0 or below, with no material
    // layer being edited and outside editor mode 10. Otherwise the object entries stay unread,
    // which does no harm as the caller reads nothing after this block, and the sub-selection is
    // cleared below.
    step.subSelectionKept = step.selectionMode == SelectionMode && frame <= 0 && !layerEditing && !bonesMode;
    if (step.subSelectionKept) {
      step.objects.resize(std::size_t(std::max(ObjectCount, 0)));
      for (int j = 1; j <= ObjectCount; ++j) {
        auto& entry = step.objects[std::size_t(j - 1)];
        const int o = ObjectAtPosition(j);
        entry.mark = std::uint32_t(ReadIntLine());
        if (entry.mark == 0) continue;
        const std::int32_t points = ReadIntLine();
        const std::int32_t facets = ReadIntLine();
        BlockType type = BlockType::None;
        const std::int64_t count = ReadBlockHeader(&type);
        // Checked before the count sizes a buffer or a skip. The sum is made in 64 bits, so two
        // large 32-bit counts cannot overflow into a matching value.
        if (type != BlockType::Integer || points < 0 || facets < 0 ||
            count != std::int64_t(points) + facets)
          FailFileRead();
        entry.countsMatch = points == ObjectPointCount[o] && facets == ObjectFacetCount[o];
        if (entry.countsMatch) {
          entry.words.resize(std::size_t(count));
          if (count > 0) ReadBlockBytes(entry.words.data(), std::size_t(count) * 4);
        } else {
          // Moves past the unused words so that the next read finds the following object's mark.
          SkipFileBytes(count * 4);
        }
      }
    }
  }

  // Apply.
  const int group = std::clamp(step.group, 1, ObjectGroupCount);
  // Groups count from 1 and the combo box from 0, so group 3 requests entry 2. Nothing is
  // requested when the group stays the same.
  if (group != CurrentObjectGroup) {
    CurrentObjectGroup = std::int16_t(group);
    SetComboSelection = group - 1;
  }
  // Runs through the states in the order they were read, at (g - 1) * ObjectCount + (j - 1): with
  // 5 objects, group 2 and position 3 give 7.
  std::size_t at = 0;
  for (int g = 1; g <= ObjectGroupCount; ++g)
    for (int j = 1; j <= ObjectCount; ++j, ++at) {
      const int o = ObjectAtPosition(j);
      const auto& state = step.states[at];
      ObjectShownInGroup[o][std::size_t(g)] = state[0];
      ObjectSelectedInGroup[o][std::size_t(g)] = state[1];
      ObjectRecords[o].HiddenInViewportRender = state[2];
      ObjectRecords[o].HiddenInFinalRender = state[3];
    }
  TextureMapsStale = 255;
  for (int g = 1; g <= ObjectGroupCount; ++g) {
    const int p = step.activePositions[std::size_t(g)];
    GroupActiveObject[std::size_t(g)] = p == 0 ? 0 : ObjectAtPosition(p);
  }
  const auto w = PickWords();
  for (std::size_t i = 0; i < w.size(); ++i) *w[i] = step.pickWords[i];
  // The groups, hidden flags and pick words are already applied at this point; only the
  // sub-selection is skipped.
  if (step.tail == SelectionStep::Other) return;
  if (step.tail == SelectionStep::NoSelect || !step.subSelectionKept) {
    ClearSubSelection(false);
  } else {
    for (int j = 1; j <= ObjectCount; ++j) {
      const auto& entry = step.objects[std::size_t(j - 1)];
      const int o = ObjectAtPosition(j);
      if (entry.mark != 0) {
        if (entry.countsMatch) {
          ObjectHasSubSelection[o] = entry.mark;
          // The first words, one per point, go to PointFlags and the rest to FacetFlags. The
          // counts were found equal to the object's own, so both copies fit its ranges.
          const std::size_t points = std::size_t(ObjectPointCount[o]);
          if (points > 0) std::memcpy(PointFlags.data() + ObjectFirstPoint[o], entry.words.data(), points * 4);
          if (entry.words.size() > points)
            std::memcpy(FacetFlags.data() + ObjectFirstFacet[o], entry.words.data() + points,
                        (entry.words.size() - points) * 4);
        } else {
          ResetObjectSubSelection(o);
        }
      } else if (ObjectHasSubSelection[o] == 1) {
        // The file has no sub-selection for this object but the scene does, so it has to be
        // removed.
        ClearObjectSubSelection(o);
      }
    }
    AnySubSelection = 0;
  }
  UpdateSubSelectionFlag();
}

void WriteSelectionUndoFile() {
  WriteUndoSideFile(SelectionUndoMagic, [] { WriteSelectionUndoBlock(); });
}

void ReadSelectionUndoFile() {
  if (!OpenUndoSideFile(SelectionUndoMagic)) return;
  const bool read = CatchFileReadFailure([] {
    for (;;) {
      const std::string tag = ReadNextTag();
      // Reaching the end tag first counts as a read failure, so the step is reported through
      // UndoStepFailed.
      if (tag == ">EOF") FailFileRead();  // a selection file without its block
      if (tag == ">UNDO_OBSEL") {
        ReadSelectionUndoBlock(CurrentFrame);
        EnsureActiveObject(0);
        return;
      }
    }
  });
  // Closed before the result is looked at, so success and failure both release the file.
  CloseDataFile(1);
  if (!read) {
    UndoStepFailed = 255;
    return;
  }
  ModeRefreshRequest = 255;
  SetAllViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
}

// ---- View file -----------------------------------------------------------------------

void WriteViewUndoFile() {
  WriteUndoSideFile(ViewUndoMagic, [] {
    WriteTextLine(">WP");
    WriteReal3Line(ViewCentre[0], ViewCentre[1], ViewCentre[2]);
  });
}

void ReadViewUndoFile() {
  if (!OpenUndoSideFile(ViewUndoMagic)) return;
  // Read into a copy, and ViewCentre is set only after ">EOF" was reached: a failure after ">WP"
  // leaves the view alone. A file without ">WP" is no failure and keeps the present centre.
  std::array<double, 3> centre = ViewCentre;
  bool found = false;
  const bool read = CatchFileReadFailure([&] {
    for (;;) {
      const std::string tag = ReadNextTag();
      if (tag == ">EOF") return;
      if (tag == ">WP") {
        ReadReal3Line(centre[0], centre[1], centre[2]);
        found = true;
      }
    }
  });
  CloseDataFile(1);
  if (!read) {
    UndoStepFailed = 255;
    return;
  }
  if (found) {
    ViewCentre = centre;
    PendingOffset = {0, 0, 0};
    if (RunningEditorMode() == 2) ViewCentreFieldsRequest = 3;
  }
  SetAxisViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
}

}  // namespace hv
