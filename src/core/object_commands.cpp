// Object commands: selection and visibility, duplicate and delete, the hide
// flags, the view-centre commands and grouping.
//
// Contents: helpers / selection and visibility / duplicate and delete / hide
// flags / view and grouping
#include "core/object_commands.h"

#include <string>

#include "core/hooks.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"

namespace hv {

namespace {

// ---- Helpers -----------------------------------------------------------------

std::uint8_t& Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup]; }
// These helpers return references into the current group's tables, so an assignment changes the
// scene directly. The object number is not checked here.
std::uint8_t& Selected(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup]; }
std::int32_t& Active() { return GroupActiveObject[CurrentObjectGroup]; }

// Callers come here only after something has changed, so a selection command without effect
// records no undo step.
void FinishSelectionCommand() {
  RefreshAfterEdit();
  CallDrawHierarchyBox(1);
  CallPushUndoStep(CallGeneralText(77));
}

}  // namespace

// ---- Selection and visibility -------------------------------------------------

void DeselectAllObjects() {
  bool changed = false;
  for (int object = 1; object <= ObjectCount; ++object)
    if (Selected(object) == 1) {
      Selected(object) = 0;
      changed = true;
    }
  if (Active() != 0) {
    Active() = 0;
    changed = true;
  }
  // Runs whether or not an object was selected, and does not itself count as a change for the test
  // below.
  ClearSubSelection(false);
  if (changed) FinishSelectionCommand();
}

void ShowAllObjects() {
  bool changed = false;
  // In list order, so that a parent is settled before its children ask
  // about their ancestors.
  for (int position = 1; position <= ObjectCount; ++position) {
    const int object = ObjectTreeOrder[position];
    // The number comes from the row table, so it is checked before it indexes the group tables. An
    // object already shown is passed over and keeps its selection state, even under a selected
    // ancestor.
    if (object < 1 || object > ObjectCount || Shown(object) == 1) continue;
    Shown(object) = 1;
    TextureMapsStale = 1;
    if (Selected(object) != 1 && IsAncestorSelected(object)) Selected(object) = 1;
    changed = true;
  }
  if (changed) FinishSelectionCommand();
}

void SelectAllVisibleObjects() {
  bool changed = false;
  for (int object = 1; object <= ObjectCount; ++object)
    if (Shown(object) == 1 && Selected(object) != 1) {
      Selected(object) = 1;
      changed = true;
    }
  if (!changed) return;
  // An active object that is already set stays active; only a group without one gets a new one.
  if (Active() == 0) EnsureActiveObject(0);
  FinishSelectionCommand();
}

void HideSelectedObjects() {
  bool changed = false;
  auto hide = [&](int object) {
    Shown(object) = 0;
    Selected(object) = 0;
    TextureMapsStale = 1;
    changed = true;
  };
  if (ContextMenuObjectOnly) {
    const int active = Active();
    if (active >= 1 && active <= ObjectCount) hide(active);
  } else {
    for (int object = 1; object <= ObjectCount; ++object)
      if (Selected(object) == 1) hide(object);
  }
  if (!changed) return;
  // The object hidden may have been the active one, so the group's entry is cleared. Under
  // ContextMenuObjectOnly other objects can still be selected, and EnsureActiveObject is asked for
  // a new active one; in the other branch every selected object has just been hidden and
  // deselected.
  Active() = 0;
  if (ContextMenuObjectOnly) EnsureActiveObject(0);
  UpdateSubSelectionFlag();
  FinishSelectionCommand();
}

void HideAllObjects() {
  bool changed = false;
  for (int object = 1; object <= ObjectCount; ++object)
    if (Shown(object) == 1) {
      Shown(object) = 0;
      Selected(object) = 0;
      TextureMapsStale = 1;
      changed = true;
    }
  if (!changed) return;
  Active() = 0;
  UpdateSubSelectionFlag();
  FinishSelectionCommand();
}

// ---- Duplicate and delete ----------------------------------------------------

void DuplicateObjects(int type) {
  if (type >= 0 && type <= 3) DuplicateMirrorMode = static_cast<std::int16_t>(type);
  CallSetBusyPointer(true);
  const int before = ObjectCount;
  DuplicateOrDeleteSelected(1);
  CallSetBusyPointer(false);
  // Copying clears the point and facet selection of each source, so the scene-wide flag is worked
  // out again.
  UpdateSubSelectionFlag();
  RefreshAfterEdit();
  CallRefreshHierarchyBox();
  CallPushUndoStep(CallGeneralText(ObjectCount != before ? 45 : 77));
}

void HandleDeleteMenuItem() { CallRunDeleteCommand(); }
void HandleDeleteKey() { CallRunDeleteCommand(); }

// ---- Hide flags ----------------------------------------------------------------

namespace {

enum class HideFlag { Viewports, Render };

// Returning a reference lets Store compare and write either flag through the same code.
std::uint8_t& FlagOf(int object, HideFlag flag) {
  return flag == HideFlag::Viewports ? ObjectRecords[object].HiddenInViewportRender
                                     : ObjectRecords[object].HiddenInFinalRender;
}

bool TakesFlag(int object, HideFlag flag) {
  if (flag == HideFlag::Viewports) return ObjectKind[object] != KindBackground;
  return ObjectKind[object] < KindCamera && !ObjectRecords[object].IsNullObject;
}

// Stores the flag; true when it changed.
bool Store(int object, HideFlag flag, std::uint8_t value) {
  std::uint8_t& stored = FlagOf(object, flag);
  if (stored == value) return false;
  stored = value;
  return true;
}

// An explicit object number goes before ContextMenuObjectOnly, which goes before the selection. A
// number outside the list gives no targets, so the call ends without touching the scene.
void SetHideFlag(HideFlag flag, std::uint8_t value, int object, bool withUndo) {
  std::vector<int> targets;
  if (object != 0) {
    if (object >= 1 && object <= ObjectCount) targets.push_back(object);
  } else if (ContextMenuObjectOnly) {
    if (Active() >= 1 && Active() <= ObjectCount) targets.push_back(Active());
  } else {
    for (int candidate = 1; candidate <= ObjectCount; ++candidate)
      if (Selected(candidate) == 1) targets.push_back(candidate);
  }
  bool changed = false;
  for (int target : targets) {
    if (!TakesFlag(target, flag)) continue;
    // Store stands to the left of || so that it runs for each target; with `changed` first, the
    // writing would stop after the first object that changed.
    changed = Store(target, flag, value) || changed;
    // A fire object and its fire light hide together.
    if (ObjectRecords[target].IsFireChild) {
      // When both halves of the pair are targets, the second finds the value already stored and
      // Store simply reports no change.
      const int parent = ParentOfObject(target);
      if (parent != 0) changed = Store(parent, flag, value) || changed;
    } else if (ObjectRecords[target].FireObject) {
      // The fire light is looked for only in the row right after the fire object, one level
      // deeper. The position test keeps position + 1 within the list.
      const int position = ListPositionOfObject(target);
      if (position >= 1 && position < ObjectCount &&
          ObjectTreeDepth[0][position + 1] == ObjectTreeDepth[0][position] + 1) {
        const int child = ObjectTreeOrder[position + 1];
        if (ObjectRecords[child].IsFireChild) changed = Store(child, flag, value) || changed;
      }
    }
  }
  if (!changed) return;
  SceneModified = 0xff;
  CallDrawHierarchyBox(1);
  // Without undo the scene is still marked as modified and the hierarchy box redrawn, but the
  // viewports are left to the caller.
  if (!withUndo) return;
  // The render flag does not alter what the viewports show, so only the other flag redraws them.
  if (flag == HideFlag::Viewports) {
    CallSetAllViewportRedrawFlags(true);
    CallRedrawAllViewports();
  }
  CallPushUndoStep(CallGeneralText(77));
}

}  // namespace

void SetHideInViewportsOfSelected(std::uint8_t value, int object, bool withUndo) {
  SetHideFlag(HideFlag::Viewports, value, object, withUndo);
}

void SetHideInRenderOfSelected(std::uint8_t value, int object, bool withUndo) {
  SetHideFlag(HideFlag::Render, value, object, withUndo);
}

}  // namespace hv
