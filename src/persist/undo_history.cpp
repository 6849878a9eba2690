// Stepping through the undo history, its lists and controls
// (undo_history.h).
#include "persist/undo_history.h"

#include <algorithm>

#include "core/requests.h"
#include "persist/activity_log.h"
#include "persist/hooks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "persist/undo_files.h"
#include "platform/menus.h"
#include "raytrace/texture_maps.h"
#include "scenetree/hierarchy_box.h"
#include "ui/hooks.h"
#include "ui/language.h"

namespace hv {

namespace {

// Clamped because callers ask for neighbours such as UndoCurrent + 1. The result refers to the
// table entry itself, so a later change of that title shows through it.
const std::string& StepTitle(int n) { return UndoTitle[std::size_t(std::clamp(n, 0, UndoCapacity))]; }

// Equal, or equal once a "." is added to one of them.
bool SameNavigationTitle(const std::string& a, const std::string& b) {
  return a == b || a + "." == b || a == b + ".";
}

}  // namespace

// ---- Lists -------------------------------------------------------------------------

std::vector<UndoListEntry> UndoListEntries(int kind) {
  std::vector<UndoListEntry> entries;
  entries.push_back({0, GeneralTexts[0] + GeneralTexts[kind == 0 ? 1 : 2]});
  if (kind == 0) {
    // Stops at 2 because step 1 has no earlier state to return to. With step 4 of 6 current, the
    // undo list holds commands 304, 303 and 302, numbered 1 to 3, and the redo list 305 and 306.
    for (int i = UndoCurrent; i >= 2; --i)
      entries.push_back({300 + i, std::to_string(UndoCurrent - i + 1) + " - " + StepTitle(i)});
  } else {
    for (int i = UndoCurrent + 1; i <= UndoCount; ++i)
      entries.push_back({300 + i, std::to_string(i - UndoCurrent) + " - " + StepTitle(i)});
  }
  return entries;
}

namespace {

void ShowStepList(int kind) {
  UndoListKind = std::int16_t(kind);
  const MenuHandle menu = CreatePopupMenu();
  const std::vector<UndoListEntry> entries = UndoListEntries(kind);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0) {
      AppendMenu(menu, MenuGrayed, 0, entries[i].text);
      AppendMenu(menu, MenuSeparator, 0, "");
    } else {
      AppendMenu(menu, MenuString, Handle(entries[i].command), entries[i].text);
    }
  }
  // The hook receives the menu when one is set; without it the menu is destroyed here.
  if (PersistHookTable.showUndoList)
    PersistHookTable.showUndoList(kind, menu);
  else
    DestroyMenu(menu);
}

}  // namespace

void ShowUndoListMenu() { ShowStepList(0); }
void ShowRedoListMenu() { ShowStepList(1); }

// ---- Stepping ------------------------------------------------------------------------

void JumpToUndoStep(int step) {
  if (UndoCount <= 0) return;
  // Goes to the state before the named edit: step 4 makes step 3 current, and step 1 stays at 1.
  // Direction 0 then applies that step without moving further.
  UndoCurrent = std::clamp(step - 1, 1, UndoCount);
  StepUndo(0);
}

void FindUndoBaseSteps(int direction, UndoApplyMarks& marks) {
  if (direction < 0 && SameNavigationTitle(StepTitle(UndoCurrent), StepTitle(UndoCurrent + 1))) return;
  // Walking down, the nearest step of each kind wins, and the first whole-scene step ends the
  // search. For 1 scene, 2 view, 3 selection and 4 selection, with 4 current and already marked,
  // this adds view 2 and scene 1.
  for (int i = UndoCurrent - 1; i >= 0; --i) {
    const UndoStepKind kind = UndoStepKindOfTitle(StepTitle(i));
    if (kind == UndoStepKind::Selection) {
      if (marks.selection == 0) marks.selection = i;
    } else if (kind == UndoStepKind::View) {
      if (marks.view == 0) marks.view = i;
    } else {
      marks.scene = i;
      return;
    }
  }
}

namespace {

// Applies the marked steps in their order; false when one could not be
// read.
bool ApplyMarkedSteps(const UndoApplyMarks& marks, bool searchedBase) {
  UndoMode = 255;
  UndoStepFailed = 0;
  // A partial step whose search ended on the empty slot 0 has no base: the
  // history was not made by this program.
  if (searchedBase && marks.scene == 0) UndoStepFailed = 255;
  // The snapshot comes first because it replaces the scene, and with it what the selection and
  // view files set. Each stage runs only if the ones before it succeeded.
  if (!UndoStepFailed && marks.scene > 0) {
    CurrentFilePath = UndoFile[std::size_t(marks.scene)];
    ReplaceScene = 255;
    ReadProjectFile();
  }
  if (!UndoStepFailed && marks.selection > 0) {
    CurrentFilePath = UndoFile[std::size_t(marks.selection)];
    ReadSelectionUndoFile();
    DropStaleLayerPick();
    RefreshHierarchyBox();
  }
  if (!UndoStepFailed && marks.view > 0) {
    CurrentFilePath = UndoFile[std::size_t(marks.view)];
    ReadViewUndoFile();
  }
  if (!UndoStepFailed && marks.scene > 0) LoadSceneTextureMaps();
  UndoMode = 0;
  return UndoStepFailed == 0;
}

}  // namespace

void StepUndo(int direction) {
  direction = std::clamp(direction, -1, 1);
  if (UndoCount <= 0 || UndoCurrent < 1) return;
  if (direction < 0 && UndoCurrent <= 1) return;
  if (direction > 0 && UndoCurrent >= UndoCount) return;
  UndoCurrent = std::min(UndoCurrent + direction, UndoCount);
  // A copy, because the next line may add a "." to the stored title. The stored one then no longer
  // equals the plain text, so landing here again adds no second ".".
  const std::string title = StepTitle(UndoCurrent);
  if (title == GeneralTexts[20] || title == GeneralTexts[8]) UndoTitle[std::size_t(UndoCurrent)] += ".";

  UndoApplyMarks marks;
  bool searched = false;
  const UndoStepKind kind = UndoStepKindOfTitle(title);
  if (kind == UndoStepKind::Scene) {
    marks.scene = UndoCurrent;
  } else {
    (kind == UndoStepKind::Selection ? marks.selection : marks.view) = UndoCurrent;
    // A redo needs only the step's own file, since the scene already shows the step below. An undo
    // or a jump has to rebuild from a base.
    if (direction <= 0) {
      // The search is skipped for an undo between two like partial steps:
      // the lower file alone brings the state back.
      searched = !(direction < 0 && SameNavigationTitle(StepTitle(UndoCurrent), StepTitle(UndoCurrent + 1)));
      FindUndoBaseSteps(direction, marks);
    }
  }
  if (!ApplyMarkedSteps(marks, searched)) {
    // The files go first, as their paths are held only in the tables. Clearing sets UndoCurrent to
    // 0, so stepping does nothing until a new step is pushed.
    DeleteUndoStepFiles(1, UndoCount);
    ClearUndoTables();
    UndoStepFailed = 0;
  }
  UpdateUndoControls();
  WriteActivityLog();
}

// ---- Controls ------------------------------------------------------------------------

void UpdateUndoControls() {
  if (ProfileEditorShown()) return;
  const bool canUndo = UndoCurrent > 1;
  const bool canRedo = UndoCurrent >= 1 && UndoCurrent < UndoCount;
  if (canUndo) SceneModified = 255;
  // Undo names the current step, the edit it would take back, and redo the next one: at step 4 of
  // 6 the tips name steps 4 and 5.
  const std::string undoTip = canUndo ? GeneralTexts[1] + " - " + StepTitle(UndoCurrent) : GeneralTexts[1];
  const std::string redoTip = canRedo ? GeneralTexts[2] + " - " + StepTitle(UndoCurrent + 1) : GeneralTexts[2];
  if (PersistHookTable.showUndoControls) PersistHookTable.showUndoControls(canUndo, canRedo, undoTip, redoTip);
}

void ClearUndoHistory() {
  DeleteUndoStepFiles(1, UndoCount);
  ClearUndoTables();
  UpdateUndoControls();
}

}  // namespace hv
