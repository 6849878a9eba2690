// The hierarchy boxes' mouse input (hierarchy_input.h).
//
// Contents: helpers / hit test / selection operations / row clicks /
// rename / event subs / row drag and drop / rubber band
#include "scenetree/hierarchy_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "platform/window.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

// ---- Helpers --------------------------------------------------------------------

namespace {

// The three Undo constants are text numbers handed to CallGeneralText for the title of an undo
// step. RenameFieldId is only the number passed to CreateTextFieldGadget; the id it returns is the
// one used afterwards.
constexpr int UndoSelectionText = 77;
constexpr int UndoLinkText = 44;
constexpr int UndoInsertText = 53;
constexpr int RenameFieldId = 99;

// This and SelectedRef index the column of CurrentObjectGroup at the moment of the call, so a
// reference must not be kept across a change of the current group. Shown and Selected accept the
// value 1 alone.
std::uint8_t& ShownRef(int o) { return ObjectShownInGroup[std::size_t(o)][std::size_t(CurrentObjectGroup)]; }
std::uint8_t& SelectedRef(int o) {
  return ObjectSelectedInGroup[std::size_t(o)][std::size_t(CurrentObjectGroup)];
}
bool Shown(int o) { return ShownRef(o) == 1; }
bool Selected(int o) { return SelectedRef(o) == 1; }
std::int32_t& Active() { return GroupActiveObject[std::size_t(CurrentObjectGroup)]; }

bool IsBackground(int o) { return ObjectKind[std::size_t(o)] == KindBackground; }
bool IsAmbientOrParallel(int o) {
  return ObjectKind[std::size_t(o)] == KindLight &&
         (LightMode[std::size_t(o)] == LightAmbient || LightMode[std::size_t(o)] == LightParallel);
}
// Ambient and parallel lights and the background are never active.
bool MayBeActive(int o) { return !IsAmbientOrParallel(o) && !IsBackground(o); }
bool IsBone(int o) { return ObjectRecords[std::size_t(o)].BoneKind != 0; }
bool IsSkin(int o) { return ObjectRecords[std::size_t(o)].IsSkin != 0; }
bool BoneMode() { return RunningEditorMode() == 10; }

// The texture maps are marked stale only when the object was hidden before, so showing a shown
// object again costs nothing.
void Show(int o) {
  if (!Shown(o)) TextureMapsStale = 255;
  ShownRef(o) = 1;
}

// An object that loses its selection also gives up the active role, which leaves the group without
// an active object. Callers therefore run EnsureActiveObject with the earlier active object once
// all deselecting is done.
void Deselect(int o, bool clearSub) {
  SelectedRef(o) = 0;
  if (clearSub) ClearObjectSubSelection(o);
  if (Active() == o) Active() = 0;
}

// A summary compared before and after an operation to decide whether it is worth an undo step.
// SelectedOrShown counts an object that is both only once, so hiding an unselected object still
// lowers it by one while Selected stays the same.
struct SelectionCounts {
  int Selected = 0, SelectedOrShown = 0, Active = 0;
  bool operator!=(const SelectionCounts& o) const {
    return Selected != o.Selected || SelectedOrShown != o.SelectedOrShown || Active != o.Active;
  }
};

SelectionCounts CountSelection() {
  SelectionCounts c;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (Selected(o)) ++c.Selected;
    if (Selected(o) || Shown(o)) ++c.SelectedOrShown;
  }
  c.Active = Active();
  return c;
}

// A fire object's generated light follows its shown and selected states.
void SyncFirePairs() {
  // A pair is recognised by place: the child must stand directly after its fire object and exactly
  // one level deeper. The loop stops before the last position because it reads p + 1.
  for (int p = 1; p < ObjectCount; ++p) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    const int child = ObjectTreeOrder[std::size_t(p + 1)];
    if (ObjectRecords[std::size_t(o)].FireObject == 0) continue;
    if (ObjectTreeDepth[0][std::size_t(p + 1)] != ObjectTreeDepth[0][std::size_t(p)] + 1) continue;
    if (ObjectRecords[std::size_t(child)].IsFireChild == 0) continue;
    ShownRef(child) = ShownRef(o);
    SelectedRef(child) = SelectedRef(o);
  }
}

void RecordSelectionStep() {
  SceneModified = 0xFF;
  RefreshAfterEdit();
  CallPushUndoStep(CallGeneralText(UndoSelectionText));
}

int Pitch() { return HierarchyRowPitch(); }

// A missing frame gives width 0, and FrameHeight does the same, so the bounds tests of the click
// and drop code then refuse every point.
int FrameWidth(int box) {
  const WindowId frame = HierarchyFrame(box);
  return frame != 0 && WindowExists(frame) ? ControlRect(frame).Width() : 0;
}
int FrameHeight(int box) {
  const WindowId frame = HierarchyFrame(box);
  return frame != 0 && WindowExists(frame) ? ControlRect(frame).Height() : 0;
}

bool Busy() { return PreviewRenderFlag != 0; }

// The rows are counted first, because that may move the vertical scroll, and drawing comes last
// because it records the rows that the hit tests read. Box 3 has no horizontal scroll bar, so its
// width is not measured.
void Rebuild(int box) {
  BuildVisibleRows(box, HierarchyPageRows[std::size_t(box)], 0);
  if (box != 3) UpdateHierarchyHScroll(box);
  DrawHierarchyBox(box);
}

}  // namespace

// ---- Hit test ----------------------------------------------------------------------

HierarchyHit HitHierarchyRow(int box, int x, int y) {
  // Searches the rows recorded by the last drawing, so a change to the tree must be followed by a
  // redraw before the next hit test. On a miss the record goes back as constructed, which callers
  // recognise by a negative ScreenRow.
  HierarchyHit hit;
  if (box < 1 || box > HierarchyBoxCount) return hit;
  const auto b = std::size_t(box);
  for (int s = 0; s <= HierarchyLastRow[b]; ++s) {
    const DrawnRow& row = ObjectTreeRows[b][std::size_t(s)];
    // The sensitive band is one text line high, not a full pitch. With UiLineHeight 13 and a pitch
    // of 16, a row at RowTop 20 answers for y from 20 to 32, and 33 to 35 belong to no row.
    if (y < row.RowTop || y > row.RowTop + UiLineHeight - 1) continue;
    // A marker hit leaves Row false. A release over a marker therefore never counts as a row
    // click, while a press there toggles the marker.
    if (row.MarkerLeft < x && x < row.IconLeft) {
      hit.Marker = true;
    } else if (box == 1 && row.RowGroup == 0 && row.IconLeft < x && x < row.NameLeft) {
      hit.KindIcon = true;
      hit.Row = true;
    } else if (row.IconLeft <= x && x < row.NameEnd - 1) {
      hit.Row = true;
      hit.KindIcon = x < row.NameLeft;
    } else {
      continue;
    }
    hit.ScreenRow = s;
    hit.Object = row.RowObject;
    hit.Position = row.RowListPosition;
    hit.Group = row.RowGroup;
    return hit;
  }
  return hit;
}

// Group rows and expand markers give 0, the same as empty space.
int HierarchyRowAt(int box, int x, int y) {
  const HierarchyHit hit = HitHierarchyRow(box, x, y);
  return hit.Row && hit.Group == 0 ? hit.Object : 0;
}

// Clicks on the 16 pixel hide icons switch off the flag they stand for. The viewport flag takes
// the first place and the final render flag the second; when only one is set, its icon moves to
// the first place. With UiCharWidth 8 the second icon starts 20 pixels after the first.
bool HitRowHideIcon(int box, int x, int y) {
  if (box < 1 || box > HierarchyBoxCount) return false;
  const auto b = std::size_t(box);
  const int pitch = Pitch();
  for (int s = 0; s <= HierarchyLastRow[b]; ++s) {
    const DrawnRow& row = ObjectTreeRows[b][std::size_t(s)];
    if (row.RowGroup != 0) continue;
    ObjectRecord& r = ObjectRecords[std::size_t(row.RowObject)];
    if (r.HiddenInViewportRender == 0 && r.HiddenInFinalRender == 0) continue;
    // The icon is centred in a pitch larger than 16: with a pitch of 20 it starts 2 pixels below
    // RowTop.
    const int top = row.RowTop + (pitch > 16 ? (pitch - 16) / 2 : 0);
    if (y < top || y > top + 15) continue;
    const int first = HideIconsLeft(box, row);
    const int second = first + UiCharWidth / 2 + 16;
    bool hit = false;
    if (x >= first && x <= first + 15) {
      if (r.HiddenInViewportRender != 0) r.HiddenInViewportRender = 0;
      else r.HiddenInFinalRender = 0;
      hit = true;
    } else if (r.HiddenInViewportRender != 0 && r.HiddenInFinalRender != 0 && x >= second && x <= second + 15) {
      r.HiddenInFinalRender = 0;
      hit = true;
    }
    if (!hit) continue;
    SceneModified = 0xFF;
    // Only the side panel redraws the viewports and records an undo step at once. Box 2 reports
    // the change through a hook instead, so that the dialog can follow it.
    if (box == 1) {
      CallSetAllViewportRedrawFlags(true);
      CallRedrawAllViewports();
      CallPushUndoStep(CallGeneralText(UndoSelectionText));
    }
    DrawHierarchyBox(box);
    // The properties dialog's flags page shows the object's two boxes.
    if (box == 2 && SceneTreeHookTable.propertiesObjectFlagsChanged)
      SceneTreeHookTable.propertiesObjectFlagsChanged(row.RowObject);
    return true;
  }
  return false;
}

// Tests the 14 pixel material icons of one drawn row. Apart from its result it has side effects on
// a hit: it fills MaterialIconHit, which ApplyHierarchyRowClick reads later, and drops the picked
// group. A miss changes neither.
bool HitRowMaterialIcon(int box, int screenRow, int x, int y) {
  if (box < 1 || box > HierarchyBoxCount || screenRow < 0 || screenRow > HierarchyLastRow[std::size_t(box)])
    return false;
  const DrawnRow& row = ObjectTreeRows[std::size_t(box)][std::size_t(screenRow)];
  const int top = MaterialIconTop(row);
  if (y < top || y > top + 13) return false;
  const int object = row.RowObject, group = row.RowGroup;
  MaterialIconHitRecord hit;
  // An object with a texture reference has a single marker in the place of icon 1, and its layers
  // are not tested. Reference receives the object of the row itself, not the object it refers to.
  if (group == 0 && ObjectRecords[std::size_t(object)].TextureReferenceObject != 0) {
    const int left = MaterialIconLeft(row, 1);
    if (x < left || x > left + 13) return false;
    hit.Reference = object;
  } else {
    const bool facetGroup = group > 0 && ((ObjectGroupBits[std::size_t(object)] >> group) & 1u) != 0;
    // Layers of a group row can be hit only when the group is a facet group, and in box 1 only
    // while SelectionMode is 2. The object's own row is always open. The slot test then keeps the
    // group inside the layer table.
    const bool clickable = group == 0 || (box == 1 ? SelectionMode == 2 && facetGroup : facetGroup);
    if (!clickable || group >= MaterialSlotCount) return false;
    const void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(group)];
    // Icons count from 1 and layer entries from 0, hence k - 1. The loop ends with the first icon
    // hit, as Index is then no longer 0.
    for (int k = 1; k <= MaterialLayerCount(block) && hit.Index == 0; ++k) {
      const int left = MaterialIconLeft(row, k);
      if (x >= left && x <= left + 13) hit = {object, group, k, GetMaterialLayerEntry(block, k - 1).Material, 0};
    }
    if (hit.Index == 0) return false;
  }
  MaterialIconHit = hit;
  PickedGroupObject = PickedGroup = 0;
  return true;
}

// ---- Selection operations ---------------------------------------------------------

namespace {

// The walk of ops 0 and 4 over the subtree: hidden objects are shown while
// the clicked object was hidden, up to the first one that is shown; every
// shown object is selected.
void SelectSubtreeWalk(int position) {
  const int clicked = ObjectTreeOrder[std::size_t(position)];
  // Example: the clicked object and its first child are hidden, the second child is shown and the
  // third is hidden. The first two are shown and selected, the second child ends the showing and
  // is selected, and the third stays hidden and unselected.
  bool showing = !Shown(clicked);
  const int end = SubtreeEndPosition(position);
  for (int p = position; p <= end; ++p) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    if (showing) {
      if (Shown(o)) showing = false;
      else Show(o);
    }
    if (Shown(o)) SelectedRef(o) = 1;
  }
}

}  // namespace

// Replaces the whole selection by the subtree at the position. In bone mode a row that is neither
// bone nor skin is only shown, and the selection stays. keepSubSelection is set when the caller
// has already cleared the sub-selection, which saves clearing it object by object.
void SelectRowSubtree(int position, bool keepSubSelection) {
  const int object = ObjectTreeOrder[std::size_t(position)];
  if (BoneMode() && !IsBone(object) && !IsSkin(object)) {
    if (!Shown(object)) Show(object);
    return;
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    SelectedRef(o) = 0;
    if (!keepSubSelection) ClearObjectSubSelection(o);
  }
  // A light or background that may not be active leaves 0 here; the caller's EnsureActiveObject
  // deals with that after the walk.
  Active() = MayBeActive(object) ? object : 0;
  SelectSubtreeWalk(position);
}

// Extends the selection without clearing anything. An existing active object keeps its role, and
// the clicked one takes it only when there is none.
void AddRowSubtreeToSelection(int position) {
  const int object = ObjectTreeOrder[std::size_t(position)];
  if (BoneMode() && !IsBone(object) && !IsSkin(object)) {
    if (!Shown(object)) Show(object);
    return;
  }
  if (Active() == 0 && MayBeActive(object)) Active() = object;
  SelectSubtreeWalk(position);
}

// Works in two stages: a selected object is deselected, and an object that is already unselected
// is hidden. Two such clicks on one selected row therefore first deselect and then hide it. Hiding
// touches this object alone, not its subtree.
void DeselectOrHideRow(int position) {
  const int object = ObjectTreeOrder[std::size_t(position)];
  if (!Selected(object)) {
    if (Shown(object)) TextureMapsStale = 255;
    ShownRef(object) = 0;
    if (Active() == object) Active() = 0;
    return;
  }
  // In bone mode the selection is given up as a whole, whichever selected row was clicked.
  if (BoneMode()) {
    for (int o = 1; o <= ObjectCount; ++o)
      if (Selected(o)) Deselect(o, true);
    Active() = 0;
    return;
  }
  Deselect(object, true);
  // No ancestor may stay selected above a deselected object, while siblings are left alone. With a
  // parent and its children A and B all selected, a click on A deselects A, A's subtree and the
  // parent, and B stays selected.
  for (int parent = ParentOfObject(object); parent != 0; parent = ParentOfObject(parent)) Deselect(parent, true);
  const int end = SubtreeEndPosition(position);
  for (int p = position + 1; p <= end; ++p) Deselect(ObjectTreeOrder[std::size_t(p)], true);
}

void MakeRowActive(int position) {
  const int object = ObjectTreeOrder[std::size_t(position)];
  if (!MayBeActive(object)) return;
  // The active object has to be selected, so an unselected row first joins the selection together
  // with its subtree.
  if (!Selected(object)) AddRowSubtreeToSelection(position);
  if (BoneMode()) {
    Active() = object;
    return;
  }
  // Outside bone mode the role goes to the object that TopSelectedAncestor returns, and to the
  // clicked one only when it returns 0. In bone mode the clicked object itself becomes active.
  const int top = TopSelectedAncestor(object);
  Active() = top != 0 ? top : object;
}

// Expand state 2 is collapsed, 1 is open and 0 has no marker to toggle, so only 2 is changed. The
// rows on screen stay as they were until the caller rebuilds the box.
void ExpandHierarchySubtree(int box, int position) {
  const int end = SubtreeEndPosition(position);
  for (int p = position; p <= end; ++p) {
    std::uint8_t& state = ObjectTreeExpand[std::size_t(p)][std::size_t(box)];
    if (state == 2) state = 1;
  }
}

// ---- Row clicks ---------------------------------------------------------------------

namespace {

// Decides whether a click may pick a named group. The group's bit in ObjectGroupBits tells facet
// groups from the others. Nothing can be picked away from frame 0 or with SelectionMode 0; layer
// editing in modes 1, 3 and 4 takes facet groups alone; otherwise SelectionMode 1 takes the
// non-facet groups and other modes the facet groups.
bool GroupPickable(int object, int group) {
  const bool facetGroup = ((ObjectGroupBits[std::size_t(object)] >> group) & 1) != 0;
  const int mode = RunningEditorMode();
  if (TreeCurrentFrame() != 0 || SelectionMode == 0) return false;
  if (TreeLayerEditing() && (mode == 1 || mode == 3 || mode == 4)) return facetGroup;
  if (mode == 10) return false;
  return SelectionMode == 1 ? !facetGroup : facetGroup;
}

}  // namespace

// Carries out one row operation: 0 selects, 1 deselects or hides, 2 makes active, 4 adds, and 8
// and 32 only mark rows for a drop. The row is named by depth and key and looked up anew; a row no
// longer found ends the call. Selection comes first, then fire pairs and the active object, then
// the group and layer picks, which rely on the new selection.
void ApplyHierarchyRowClick(int box, int operation, int depth, int key, int group, bool layerIcon) {
  if (operation == 8 || operation == 32) {
    MarkRowBlock(operation, depth, key);
    return;
  }
  const int activeBefore = Active();
  const int p = FindHierarchyRow(depth, key);
  if (p == 0) return;
  const int object = ObjectTreeOrder[std::size_t(p)];
  // Taken before anything is altered, since the comparison at the end decides about the undo step.
  const SelectionCounts before = CountSelection();
  const int mode = RunningEditorMode();
  if (group > 0) {
    if (operation == 2) return;
    // A click on a group that cannot be picked leaves the selection alone, but still drops that
    // group if it was the picked one.
    if (!GroupPickable(object, group)) {
      if (PickedGroupObject == object && PickedGroup == group) PickedGroupObject = PickedGroup = 0;
      return;
    }
    if (TreeLayerEditing() && (mode == 1 || mode == 3 || mode == 4) && operation != 0) return;
  }
  PickedGroupObject = 0;
  PickedGroup = 0;
  PickedLayerWords = {};
  bool clearedSub = false;
  // Selecting or activating an object row ends a point or facet selection. Adding and deselecting
  // keep it, as do clicks on group rows and everything in mode 10.
  if (AnySubSelection != 0 && group == 0 && mode != 10 && operation != 1 && operation != 4) {
    ClearSubSelection(false);
    clearedSub = true;
  }
  switch (operation) {
    case 0: SelectRowSubtree(p, clearedSub); break;
    case 1:
      // Operation 1 on a group row must not deselect or hide the object that owns the group; only
      // SelectGroupMembers acts on it further down.
      if (group == 0) {
        DeselectOrHideRow(p);
        if (AnySubSelection != 0) {
          AnySubSelection = 0;
          UpdateSubSelectionFlag();
        }
      }
      break;
    case 4: AddRowSubtreeToSelection(p); break;
    case 2: MakeRowActive(p); break;
    default: break;
  }
  // Hiding acts on a single object, so the light of a fire object is brought in line here.
  // EnsureActiveObject comes afterwards, when the selected and shown states are final.
  SyncFirePairs();
  EnsureActiveObject(activeBefore);
  bool groupSelected = false;
  if (group > 0) {
    groupSelected = SelectGroupMembers(object, group, operation);
    PickedGroupObject = object;
    PickedGroup = group;
  }
  if (layerIcon) {
    // MaterialIconHit holds either a reference marker or a layer, never both, and was filled by
    // the hit test of this same click. DropStaleLayerPick then removes a pick that does not fit
    // the selection just made.
    if (MaterialIconHit.Reference != 0) {
      PickedReferenceMarker = MaterialIconHit.Reference;
    } else {
      PickedLayerObject = MaterialIconHit.Object;
      PickedLayerSlot = MaterialIconHit.Slot;
      PickedLayerIndex = MaterialIconHit.Index;
      PickedLayerMaterial = MaterialIconHit.Material;
    }
    DropStaleLayerPick();
  }
  if (mode != 10) DrawHierarchyBox(box);
  // A material icon's pick is a step of its own even when the selection
  // stays; the step's refresh shows the picked layer on the layer pages of
  // the edit mode and the tools.
  if (groupSelected || clearedSub || layerIcon || CountSelection() != before) RecordSelectionStep();
}

// ---- Rename ---------------------------------------------------------------------------

namespace {

void RenameHierarchyRow(int box, int screenRow) {
  // The row is copied, because a redraw while the field is open records the rows of the box anew.
  const DrawnRow row = ObjectTreeRows[std::size_t(box)][std::size_t(screenRow)];
  const int object = row.RowObject;
  const int kind = ObjectKind[std::size_t(object)];
  if ((kind == KindLight && LightMode[std::size_t(object)] == LightAmbient) || kind == KindCamera ||
      kind == KindBackground) {
    ReportObjectCannotBeRenamed();
    return;
  }
  const WindowId frame = HierarchyFrame(box);
  if (frame == 0 || !WindowExists(frame)) return;
  // A reference to the stored name, so the edited text goes straight into the scene. Groups count
  // from 1 and their names from 0.
  std::string& name = row.RowGroup == 0 ? ObjectName[std::size_t(object)]
                                        : ObjectGroupNames[std::size_t(object)][std::size_t(row.RowGroup - 1)];
  const int frameWidth = FrameWidth(box);
  // The field is at least 10 characters wide and shrinks to fit the frame. A 5 letter name in a
  // frame of 160 pixels with UiCharWidth 8 gives max(7, 10) = 10, within the limit of 20 - 4 = 16.
  const int n = std::min<int>(std::max<int>(int(ObjectName[std::size_t(object)].size()) + 2, 10),
                              std::max(1, frameWidth / std::max(1, UiCharWidth) - 4));
  int left = row.NameLeft;
  // Moves a field that would stick out back to the left: with n = 10, UiCharWidth 8 and a frame of
  // 160, a start at 90 would end at 186, so it becomes 160 - 96 = 64.
  if (left + (n + 2) * UiCharWidth > frameWidth) left = frameWidth - (n + 2) * UiCharWidth;
  const int top = row.RowTop + std::max(0, (Pitch() - UiLineHeight + 1) / 2);
  const int id = CreateTextFieldGadget(frame, RenameFieldId, 0, 0, n, n, std::max(0, left), 0, top, "", name,
                                       GadgetKindTextField, 0);
  if (id == 0) return;
  // An object cannot be left without a name: the field opens again until there is one, or until
  // the frame is gone. The test looks at the object's name even when a group is being renamed, so
  // an empty group name is accepted.
  do {
    name = EditFieldGadgetText(frame, id);
  } while (ObjectName[std::size_t(object)].empty() && WindowExists(frame));
  DeleteGadget(id);
  SceneModified = 0xFF;
}

// The material icons of the drawn rows, tested when a press or release hit
// no row: a hit counts as a row hit on the icon's row.
bool HitMaterialIcons(int box, int x, int y, HierarchyHit& hit) {
  for (int s = 0; s <= HierarchyLastRow[std::size_t(box)]; ++s) {
    if (!HitRowMaterialIcon(box, s, x, y)) continue;
    const DrawnRow& row = ObjectTreeRows[std::size_t(box)][std::size_t(s)];
    hit.ScreenRow = s;
    hit.Object = row.RowObject;
    hit.Position = row.RowListPosition;
    hit.Group = row.RowGroup;
    hit.Row = true;
    return true;
  }
  return false;
}

// The click of a release (or the press of a double-click replay) at the
// point: the hit row's action for the box. shift: the held keys.
void HandleHierarchyClick(int box, bool release, int x, int y, int shift) {
  HierarchyDragStateRecord& d = HierarchyDragState;
  // Points on the border or outside the frame do nothing, so a dragged row released outside the
  // box is not dropped anywhere.
  if (x <= 0 || y <= 0 || x >= FrameWidth(box) || y >= FrameHeight(box)) return;
  HierarchyHit hit = HitHierarchyRow(box, x, y);
  // Material icons lie outside the strip that the row test covers and are tried only after it
  // fails, without a drag and without held keys. A hit fills in the record, so the code below
  // treats it as a press or click on that row.
  const bool iconHit = hit.ScreenRow < 0 && !d.DragMoved && (box == 1 || InMaterialEditorBox(box)) &&
                       (shift & 7) == 0 && HitMaterialIcons(box, x, y, hit);
  if (!release) {
    if (hit.ScreenRow < 0) {
      const bool propertiesBox = box == 2 && SceneTreeHookTable.selectObjectInPropertiesDialog != nullptr;
      if (!d.DragMoved && (box == 1 || propertiesBox) && HitRowHideIcon(box, x, y)) return;
      if (box == 1 || box == 3) {
        d.RubberBandAllowed = true;
        // The start is kept in content coordinates so that it stays with its row when the box
        // scrolls. A press at y 40 with first row 5 and a pitch of 16 is stored as 120; after
        // scrolling to row 7 it is drawn at 120 - 112 = 8.
        d.RubberBandStart = PointI{x + HierarchyHScroll[std::size_t(box)],
                                   y + HierarchyVScroll[std::size_t(box)] * Pitch()};
      }
      return;
    }
    const int p = hit.Position;
    if (hit.Marker) {
      if (hit.Group > 0) {
        // Only the first group row can toggle the group list, as it is the one that stays visible
        // when the list is collapsed. The bit flipped is the one GroupRowsCollapsed reads for this
        // box.
        if (hit.Group == 1 && (box == 1 || InMaterialEditorBox(box))) {
          ObjectFlagBits[std::size_t(hit.Object)] ^= std::uint8_t(1u << box);
          Rebuild(box);
        }
        return;
      }
      std::uint8_t& state = ObjectTreeExpand[std::size_t(p)][std::size_t(box)];
      if (state == 0) return;
      // The replay of a double click follows the press that already
      // toggled the marker: an expanded row opens its whole subtree.
      if (d.DoubleClickReplay) {
        // State 1 means that the first press has just opened the row, so the second opens
        // everything below it. If the first press closed the row, the state is 2 and the replay
        // changes nothing.
        if (state == 1) {
          ExpandHierarchySubtree(box, p);
          Rebuild(box);
        }
        return;
      }
      // The toggle happens on the press; this flag keeps the release that follows from selecting a
      // row as well.
      d.MarkerToggled = true;
      state = state == 1 ? 2 : 1;
      Rebuild(box);
      return;
    }
    if (d.DoubleClickReplay) {
      if (iconHit && SceneTreeHookTable.openMaterialEditor) SceneTreeHookTable.openMaterialEditor();
      else if (hit.KindIcon && SceneTreeHookTable.openObjectEditor) SceneTreeHookTable.openObjectEditor(hit.Object);
      return;
    }
    const bool fireChild = ObjectRecords[std::size_t(hit.Object)].IsFireChild != 0;
    // Rows can be dragged only in the side panel. Group rows have no place of their own in the
    // list, and a fire object's light must stay directly behind it.
    d.RowDragAllowed = box == 1 && hit.Group == 0 && !fireChild;
    if (box == 3) {
      d.EditorRowPressed = true;
      d.RubberBandStart = PointI{x + HierarchyHScroll[std::size_t(box)], y + HierarchyVScroll[std::size_t(box)] * Pitch()};
    }
    d.DraggedScreenRow = hit.ScreenRow;
    d.DraggedPosition = p;
    // Depth and key identify the row again at the drop, when its list position may be a different
    // one.
    d.DraggedDepth = ObjectTreeDepth[0][std::size_t(p)];
    d.DraggedKey = ObjectTreeDepth[1][std::size_t(p)];
    d.IconPressed = hit.KindIcon || iconHit;
    return;
  }
  // A release after a movement ends a drag and must not count as a click on the row beneath the
  // pointer.
  if (d.DragMoved) {
    if (box == 1 && d.RowDragAllowed) DropDraggedRow(x, y);
    else DrawHierarchyBox(box);
    return;
  }
  if (!hit.Row) return;
  // The light of a fire object takes its selection from its parent, so boxes other than the
  // animation editor do not let it be clicked.
  if (ObjectRecords[std::size_t(hit.Object)].IsFireChild != 0 && box != 3) return;
  const int p = hit.Position;
  if (box == 1) {
    ApplyHierarchyRowClick(1, HierarchyClickOp, ObjectTreeDepth[0][std::size_t(p)],
                           ObjectTreeDepth[1][std::size_t(p)], hit.Group, iconHit);
    UpdateSubSelectionFlag();
  } else if (InMaterialEditorBox(box)) {
    if (SceneTreeHookTable.selectObjectInMaterialEditor)
      SceneTreeHookTable.selectObjectInMaterialEditor(p, hit.Group, iconHit);
  } else if (box == 3) {
    if (SceneTreeHookTable.animEditorRowClicked) SceneTreeHookTable.animEditorRowClicked(p, HierarchyClickOp);
  } else if (box == 2 && SceneTreeHookTable.selectObjectInPropertiesDialog) {
    SceneTreeHookTable.selectObjectInPropertiesDialog(p);
  } else if (box == 4) {
    // A row the picker's caller refuses leaves the earlier choice in place.
    if (PickerRowEnabled == nullptr || PickerRowEnabled(hit.Object)) {
      PickerChoice = hit.Object;
      DrawHierarchyBox(4);
    }
  }
}

// Leaves MarkerToggled and IconPressed standing on purpose of order: a double click arrives after
// the release of its first click, and AusBoxFrame_DblClick still needs both to decide on the
// replay.
void EndPress() {
  HierarchyDragStateRecord& d = HierarchyDragState;
  d.RubberBandAllowed = false;
  d.EditorRowPressed = false;
  d.DragMoved = false;
  d.RowDragAllowed = false;
  d.LinkTarget = false;
  d.InsertTarget = false;
}

}  // namespace

// ---- Event subs -------------------------------------------------------------------------

void AusBoxFrame_Paint(int box) {
  // The rows go first, because an open rename field lies on top of them and would otherwise be
  // painted over.
  DrawHierarchyBox(box);
  const WindowId frame = HierarchyFrame(box);
  if (frame != 0) DrawWindowGadgets(frame);
}

void AusBoxFrame_MouseDown(int box, int button, int shift, float x, float y) {
  if (Busy()) return;
  HierarchyDragStateRecord& d = HierarchyDragState;
  // Every press starts with clean flags, whatever its button, so nothing from an earlier or
  // interrupted drag can leak into it.
  d.PressPending = true;
  d.DragMoved = d.RowDragAllowed = d.LinkTarget = d.InsertTarget = false;
  d.MarkerToggled = d.IconPressed = d.RubberBandAllowed = d.EditorRowPressed = false;
  const WindowId frame = HierarchyFrame(box);
  if (frame != 0 && WindowExists(frame)) SetFocus(frame);
  if (button != ButtonLeft) return;
  d.Button = 1;
  d.PressPoint = PointI{int(x), int(y)};
  HandleHierarchyClick(box, false, int(x), int(y), shift);
  // AusBoxFrame_DblClick repeats the press at this point, not at its own coordinates.
  d.ReplayPoint = d.PressPoint;
  d.Button = 0;
}

void AusBoxFrame_MouseUp(int box, int button, int shift, float x, float y) {
  if (Busy()) return;
  HierarchyDragStateRecord& d = HierarchyDragState;
  // A release counts only when its press was made in a box and has not been used up; a finished
  // rubber band clears PressPending for this reason.
  if (button == ButtonLeft && d.PressPending) {
    d.PressPending = false;
    if (!d.MarkerToggled && !d.RubberBandAllowed) {
      // In box 1 no key gives 0 (select), key bit 1 gives 1 (deselect or hide), bit 2 gives 4
      // (add) and both give 2 (make active). Boxes 2 and 4 pass 0 whatever the keys. The operation
      // is valid only during the call below and is reset afterwards.
      const int keys = shift & 3;
      // Box 3 (the key editor) takes both keys together as no change.
      HierarchyClickOp = box == 3   ? (keys == 1 ? 1 : keys == 2 ? 4 : keys == 3 ? 5 : 0)
                         : box != 1 ? 0
                                    : keys == 1 ? 1 : keys == 2 ? 4 : keys == 3 ? 2 : 0;
      d.Button = 1;
      HandleHierarchyClick(box, true, int(x), int(y), shift);
      HierarchyClickOp = 0;
      d.Button = 0;
    }
  } else if (button == ButtonRight && box == 1) {
    d.PressPending = false;
    if (SceneTreeHookTable.openContextMenu) SceneTreeHookTable.openContextMenu();
  }
  EndPress();
}

void AusBoxFrame_MenuEvent(int box, int item) {
  if (box == 1 && SceneTreeHookTable.runContextMenuCommand) SceneTreeHookTable.runContextMenuCommand(item);
}

// A double click on a name renames it, for object and group rows alike. Elsewhere the first press
// is replayed if it hit a marker or an icon, which opens the whole subtree or the matching editor.
void AusBoxFrame_DblClick(int box, float x, float y) {
  if (Busy() || (MouseButtonsDown() & ButtonRight) != 0) return;
  HierarchyDragStateRecord& d = HierarchyDragState;
  const auto b = std::size_t(box);
  int onName = -1;
  for (int s = 0; s <= HierarchyLastRow[b]; ++s) {
    const DrawnRow& row = ObjectTreeRows[b][std::size_t(s)];
    if (y >= row.RowTop && y <= row.RowTop + UiLineHeight - 1 && x >= row.NameLeft && x < row.NameEnd - 1) {
      onName = s;
      break;
    }
  }
  if (onName >= 0) {
    RenameHierarchyRow(box, onName);
    Rebuild(box);
    // Box 1 shows the same names, so it is refreshed after a rename made in another box.
    if (box != 1) RefreshHierarchyBox();
  } else if (d.MarkerToggled || d.IconPressed) {
    d.DoubleClickReplay = true;
    d.Button = 1;
    HandleHierarchyClick(box, false, d.ReplayPoint.x, d.ReplayPoint.y, 0);
    d.Button = 0;
    d.DoubleClickReplay = false;
  }
  d.MarkerToggled = d.IconPressed = false;
  EndPress();
}

void AusBoxFrame_MouseWheel(int box, int delta) {
  if (Busy() || box < 1 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  // One row per event, whatever the size of delta; a positive delta scrolls up. With 30 rows and
  // 12 on a page the first row ends at 18; with 5 rows the limit of -7 is raised to 0.
  int first = HierarchyVScroll[b] + (delta > 0 ? -1 : 1);
  first = std::max(0, std::min(first, HierarchyTotalRows[b] - HierarchyPageRows[b]));
  if (first == HierarchyVScroll[b]) return;
  // Stored before the scroll bar is set, so that a scroll event carrying the same value finds
  // nothing to do and does not draw a second time.
  HierarchyVScroll[b] = std::int16_t(first);
  if (AusBoxVScroll[b] != 0 && WindowExists(AusBoxVScroll[b])) SetScrollValue(AusBoxVScroll[b], first);
  DrawHierarchyBox(box);
}

void AusBoxHScroll_HScroll(int box, int value) {
  if (PreviewRenderFlag != 0 || box < 1 || box > HierarchyBoxCount || box == 3) return;
  const auto b = std::size_t(box);
  if (value == HierarchyHScroll[b]) return;
  HierarchyHScroll[b] = std::int16_t(value);
  DrawHierarchyBox(box);
}

void AusBoxVScroll_VScroll(int box, int value) {
  if (PreviewRenderFlag != 0 || box < 1 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  if (value == HierarchyVScroll[b]) return;
  HierarchyVScroll[b] = std::int16_t(value);
  DrawHierarchyBox(box);
}

// ---- Row drag and drop ---------------------------------------------------------------------

namespace {

// Paints the outline of the dragged row at the pointer, straight onto the frame. It does not erase
// its previous picture, so the box has to be redrawn before each call.
void DrawRowDragLabel(int box, int x, int y) {
  const WindowId frame = HierarchyFrame(box);
  const HierarchyDragStateRecord& d = HierarchyDragState;
  if (frame == 0 || !WindowExists(frame) || d.DraggedScreenRow < 0) return;
  const Handle dc = WindowDc(frame);
  const DrawnRow row = ObjectTreeRows[std::size_t(box)][std::size_t(d.DraggedScreenRow)];
  const Colour text = GetSystemColour(ColourWindowText);
  const Colour frameColour = Rgb(std::min(255, RedOf(text) + 75), std::min(255, GreenOf(text) + 75),
                                 std::min(255, BlueOf(text) + 75));
  RectI box1{x, y, x + (row.NameEnd - row.IconLeft), y + UiLineHeight};
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  SetBackgroundMode(dc, Transparent);
  DrawOutline(dc, box1.left, box1.top, box1.right, box1.bottom, frameColour, PenDot);
  SetTextColour(dc, frameColour);
  RectI shifted{box1.left + 1, box1.top + 1, box1.right + 1, box1.bottom + 1};
  DrawText(dc, ObjectName[std::size_t(row.RowObject)], &shifted, TextCentre | TextSingleLine | TextNoPrefix);
  std::string label;
  // Over the middle of a row, the name or icon means link. Beside the name it means unlink, which
  // is offered only when the dragged row has a parent, that is a depth other than 0. Between rows
  // it means insert.
  if (d.LinkTarget && d.OnName) label = "Link";
  else if (d.LinkTarget && d.DraggedDepth != 0) label = "Unlink";
  else if (d.InsertTarget) label = "Insert";
  if (label.empty()) return;
  RectI tag{box1.left + 12, box1.top + 20, 0, box1.top + 20 + UiLineHeight + 1};
  tag.right = tag.left + int(label.size() + 1) * UiCharWidth;
  const Handle fill = CreateSolidBrush(Rgb(255, 255, 192));
  FillRect(dc, tag, fill);
  DeleteObject(fill);
  DrawOutline(dc, tag.left, tag.top, tag.right, tag.bottom, frameColour);
  SetTextColour(dc, Rgb(0, 0, 0));
  DrawText(dc, label, &tag, TextCentre | TextVCentre | TextSingleLine | TextNoPrefix);
}

// One auto-scroll step while the pointer is above or below the frame.
bool AutoScroll(int box, int y) {
  // Moves by at most one row and reports whether it did, so callers can stop hurrying at either
  // end of the list, where the clamped value equals the old one.
  const auto b = std::size_t(box);
  const int height = FrameHeight(box);
  int first = HierarchyVScroll[b];
  if (y < 0) --first;
  else if (y >= height) ++first;
  first = std::max(0, std::min(first, HierarchyTotalRows[b] - HierarchyPageRows[b]));
  if (first == HierarchyVScroll[b]) return false;
  HierarchyVScroll[b] = std::int16_t(first);
  if (AusBoxVScroll[b] != 0 && WindowExists(AusBoxVScroll[b])) SetScrollValue(AusBoxVScroll[b], first);
  return true;
}

// Runs its own loop until the button is up. Event handlers run inside PumpEvents meanwhile, so the
// shared drag record can change between two passes.
void DragInObjectList(int box) {
  const WindowId frame = HierarchyFrame(box);
  if (frame == 0 || !WindowExists(frame)) return;
  HierarchyDragStateRecord& d = HierarchyDragState;
  SetCapture(frame);
  // A point the pointer cannot have, so the first pass always finds a target and draws.
  PointI last{-100000, -100000};
  while ((MouseButtonsDown() & ButtonLeft) != 0 && WindowExists(frame)) {
    const PointI at = ScreenToClient(frame, CursorPosition());
    const bool scrolled = AutoScroll(box, at.y);
    if (scrolled || at.x != last.x || at.y != last.y) {
      FindRowDropTarget(at.x, at.y);
      DrawHierarchyBox(box);
      DrawRowDragLabel(box, at.x, at.y);
      last = at;
    }
    // Set before the events are pumped: the release may be delivered from there, and has to be
    // recognised as a drop and not as a click.
    d.DragMoved = true;
    PumpEvents();
    // The distance from the frame sets the speed. At 15 pixels above it, each scrolled row is
    // followed by 100 ms; at 60 pixels the wait is 10 ms and the list runs quickly.
    SleepMs(scrolled && (at.y < 0 ? -at.y : at.y - FrameHeight(box)) < 40 ? 100 : 10);
  }
  ReleaseCapture();
  DrawHierarchyBox(box);
}

}  // namespace

// Works out what a drop at the point would do and leaves the answer in LinkTarget, OnName,
// InsertTarget and InsertAfter, which the drag label and DropDraggedRow read. At most one of the
// two targets remains set.
void FindRowDropTarget(int x, int y) {
  HierarchyDragStateRecord& d = HierarchyDragState;
  d.LinkTarget = d.InsertTarget = d.OnName = false;
  const int drawn = HierarchyLastRow[1];
  // The default place is before the first drawn row: if that row has list position 6, the
  // insertion goes after 5.
  d.InsertAfter = drawn >= 0 ? ObjectTreeRows[1][0].RowListPosition - 1 : 0;
  int target = -1;
  if (x > 0 && y > 0 && x < FrameWidth(1) && y < FrameHeight(1)) {
    for (int s = 0; s <= drawn; ++s) {
      const DrawnRow& row = ObjectTreeRows[1][std::size_t(s)];
      if (row.RowGroup != 0) continue;
      const int t = row.RowTop, h = UiLineHeight;
      // The middle of a row links and its edges insert. With a line height of 16 and RowTop 32, y
      // from 35 to 44 links, and from 45 on the place is after this row.
      if (t + 2 < y && y < t + h - 3) {
        d.LinkTarget = true;
        d.InsertTarget = false;
        d.OnName = row.IconLeft <= x && x < row.NameEnd - 1;
        target = s;
        break;
      }
      // Only whole top-level trees can be inserted. The loop goes on past each row that lies above
      // the pointer, so the last of them decides the place; a later link hit cancels the
      // insertion.
      if (d.DraggedDepth == 0) {
        d.InsertTarget = true;
        if (y >= t + h - 3) {
          int p = row.RowListPosition;
          // The place after a collapsed row is behind its hidden subtree, not between the row and
          // its first child.
          if (ObjectTreeExpand[std::size_t(p)][1] == 2 && p < ObjectCount) p = SubtreeEndPosition(p);
          d.InsertAfter = p;
        }
      }
    }
  }
  if (d.LinkTarget && target >= 0) {
    const DrawnRow& row = ObjectTreeRows[1][std::size_t(target)];
    if (ObjectRecords[std::size_t(row.RowObject)].IsFireChild != 0) d.LinkTarget = false;
    if (row.RowListPosition == d.DraggedPosition && d.OnName) d.LinkTarget = false;
  }
  const int P = d.InsertAfter;
  // The place must be at the end of the list or directly before a top-level row, or the insertion
  // would split another tree. Testing for the end first keeps P + 1 within the list.
  if (d.InsertTarget && !(P == ObjectCount || ObjectTreeDepth[0][std::size_t(P + 1)] == 0)) d.InsertTarget = false;
  if (d.InsertTarget) {
    const int dragged = d.DraggedPosition;
    // Places where the tree already stands are refused. For a tree at positions 4 to 6 these are P
    // = 3, directly before it, and P = 6, its own end.
    if (P + 1 == dragged || (dragged == ObjectCount && P == ObjectCount) || P == TopLevelTreeEnd(dragged))
      d.InsertTarget = false;
  }
}

bool DropDraggedRow(int x, int y) {
  HierarchyDragStateRecord& d = HierarchyDragState;
  // The position is looked up again instead of taken from DraggedPosition, since events ran during
  // the drag.
  const int row = FindHierarchyRow(d.DraggedDepth, d.DraggedKey);
  if (row == 0 || ObjectRecords[std::size_t(ObjectTreeOrder[std::size_t(row)])].IsFireChild != 0) {
    DrawHierarchyBox(1);
    return false;
  }
  bool changed = false;
  int title = 0;
  if (d.LinkTarget) {
    const HierarchyHit hit = HitHierarchyRow(1, x, y);
    int depth = 0, key = 0;
    if (hit.ScreenRow >= 0) {
      depth = ObjectTreeDepth[0][std::size_t(hit.Position)];
      key = ObjectTreeDepth[1][std::size_t(hit.Position)];
    }
    ApplyHierarchyRowClick(1, 8, d.DraggedDepth, d.DraggedKey);
    // Without a name under the pointer the first argument is false, and the marked rows are
    // unlinked instead of getting a parent. The marking call just before has to come first, as it
    // selects the rows to be moved.
    changed = LinkRowsToParent(d.OnName && hit.ScreenRow >= 0, depth, key);
    NavigateOp = 0;
    title = UndoLinkText;
  } else if (d.InsertTarget) {
    ApplyHierarchyRowClick(1, 32, d.DraggedDepth, d.DraggedKey);
    changed = ReinsertMarkedTrees(d.InsertAfter);
    title = UndoInsertText;
  }
  Rebuild(1);
  // A refused or empty drop leaves the scene as it was: no step to undo.
  if (!changed) return false;
  RefreshAfterEdit();
  SceneModified = 0xFF;
  CallPushUndoStep(CallGeneralText(title));
  return true;
}

// ---- Rubber band ------------------------------------------------------------------------------

bool ApplyHierarchyRubberBand(int shift, const unsigned char* marked, int m, int s, int v) {
  const int activeBefore = Active();
  bool changed = false;
  auto isMarked = [&](int p) { return marked[p] != 0; };
  auto selectStep = [&]() {
    // The counts describe the band before this call. Example with 5 marked rows: 3 shown and 1
    // selected selects the shown ones; 3 shown and all 3 selected shows and selects the hidden
    // ones too; all 5 shown and selected selects them again, which matters after the clearing for
    // shift 0.
    enum { None, ShownOnly, All } markMode = None;
    if (v > s) markMode = ShownOnly;
    else if (m > v) markMode = All;
    else if (m == s) markMode = ShownOnly;
    if (markMode == None) return;
    for (int p = 1; p <= ObjectCount; ++p) {
      if (!isMarked(p)) continue;
      const int o = ObjectTreeOrder[std::size_t(p)];
      if (markMode == All && !Shown(o)) Show(o), changed = true;
      if (!Shown(o)) continue;
      const int end = SubtreeEndPosition(p);
      // Selection reaches down the subtree even beyond the band, but hidden descendants are passed
      // over and stay hidden.
      for (int q = p; q <= end; ++q) {
        const int c = ObjectTreeOrder[std::size_t(q)];
        if (Shown(c) && !Selected(c)) SelectedRef(c) = 1, changed = true;
      }
    }
  };
  const SelectionCounts before = CountSelection();
  if (shift == 0) {
    for (int o = 1; o <= ObjectCount; ++o) {
      SelectedRef(o) = 0;
      ClearObjectSubSelection(o);
    }
    Active() = 0;
    selectStep();
  } else if (shift == 2) {
    selectStep();
  } else if (shift == 1) {
    // Mirrors the two stages of DeselectOrHideRow: while any marked row is selected the band only
    // deselects, and a band without selected rows hides the shown ones.
    if (s > 0) {
      for (int p = 1; p <= ObjectCount; ++p) {
        const int o = ObjectTreeOrder[std::size_t(p)];
        if (!isMarked(p) || !Selected(o)) continue;
        if (IsAncestorSelected(o))
          for (int a = ParentOfObject(o); a != 0; a = ParentOfObject(a)) Deselect(a, true);
        Deselect(o, true);
      }
    } else if (v > 0) {
      for (int p = 1; p <= ObjectCount; ++p) {
        const int o = ObjectTreeOrder[std::size_t(p)];
        if (!isMarked(p) || !Shown(o)) continue;
        ShownRef(o) = 0;
        TextureMapsStale = 255;
        Deselect(o, true);
      }
    }
  } else {
    DrawHierarchyBox(1);
    return false;
  }
  // The flag covers single objects shown or selected, and the counts cover what it does not
  // record, such as a cleared or reduced selection.
  changed = changed || CountSelection() != before;
  if (!changed) {
    DrawHierarchyBox(1);
    return false;
  }
  SyncFirePairs();
  EnsureActiveObject(activeBefore);
  UpdateSubSelectionFlag();
  DrawHierarchyBox(1);
  RecordSelectionStep();
  return true;
}

bool ApplyRubberBandRect(int shift, const RectI& rect) {
  // Indexed by list position from 1. A mark also stops count from entering a position twice, which
  // would falsify the three totals.
  std::vector<unsigned char> marks(std::size_t(ObjectCount) + 2, 0);
  int m = 0, s = 0, v = 0;
  auto count = [&](int p) {
    if (marks[std::size_t(p)] != 0) return;
    marks[std::size_t(p)] = 1;
    const int o = ObjectTreeOrder[std::size_t(p)];
    ++m;
    if (Selected(o)) ++s;
    if (Shown(o)) ++v;
  };
  const int pitch = Pitch();
  const int half = UiCharWidth / 2;
  const Handle dc = WindowDc(HierarchyFrame(1));
  // Walks the whole shown tree instead of the recorded rows, because a band drawn while scrolling
  // can reach rows that are off the page. With first row 5 and a pitch of 16, position 1 starts at
  // 2 - 80 = -78.
  int top = 2 - HierarchyVScroll[1] * pitch;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(1, p)) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    const int left = 2 + (ObjectTreeDepth[0][std::size_t(p)] + 1) * pitch - HierarchyHScroll[1] + 16;
    const int w = dc != 0 ? GetTextExtent(dc, "  " + ObjectName[std::size_t(o)]).width
                          : int(ObjectName[std::size_t(o)].size() + 2) * UiCharWidth;
    const int right = left + w + half;
    // A row has to be covered noticeably, not just touched. With a text width of 76 and half a
    // character of 4, the band must reach 20 pixels into the name from the side, and a third of
    // the line height from above or below.
    const int q = (half + w) / 4;
    const int h = UiLineHeight;
    const int offset = std::max(0, (pitch - h + 1) / 2);
    const bool inside = left + q <= rect.right && right - q >= rect.left && top + offset + h / 3 <= rect.bottom &&
                        top + offset + h - h / 3 >= rect.top;
    if (inside) {
      count(p);
      // A collapsed row stands for its hidden subtree, so its descendants are marked and counted
      // with it.
      if (ObjectTreeExpand[std::size_t(p)][1] == 2)
        for (int c = p + 1; c <= SubtreeEndPosition(p); ++c) count(c);
    }
    top += RowsOfPosition(1, p) * pitch;
  }
  if (m == 0) {
    DrawHierarchyBox(1);
    return false;
  }
  return ApplyHierarchyRubberBand(shift, marks.data(), m, s, v);
}

std::vector<int> RowPositionsInBand(int box, int top, int bottom) {
  std::vector<int> positions;
  if (box < 1 || box > HierarchyBoxCount) return positions;
  const int pitch = Pitch();
  // Each position is one block with its group rows, and a single shared pixel row is enough to
  // include it. At scroll 0 and a pitch of 16, a first position of one row covers y 2 to 17 and
  // the next starts at 18.
  int rowTop = 2 - HierarchyVScroll[std::size_t(box)] * pitch;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(box, p)) {
    const int rowBottom = rowTop + RowsOfPosition(box, p) * pitch - 1;
    if (rowTop <= bottom && rowBottom >= top) positions.push_back(p);
    rowTop = rowBottom + 1;
  }
  return positions;
}

// Accepts the two ends in either order and gives the rows to the animation editor's hook. The box
// is redrawn in any case, which removes the band; the result is false when no row was met or no
// hook is set.
bool ApplyEditorRowDrag(int shift, int top, int bottom) {
  const std::vector<int> positions = RowPositionsInBand(3, std::min(top, bottom), std::max(top, bottom));
  const bool handed = !positions.empty() && SceneTreeHookTable.animEditorRowsDragged != nullptr;
  if (handed) SceneTreeHookTable.animEditorRowsDragged(shift, positions.data(), int(positions.size()));
  DrawHierarchyBox(3);
  return handed;
}

void AusBoxFrame_MouseMove(int box, int button, int shift, float x, float y) {
  const WindowId frame = HierarchyFrame(box);
  if (frame != 0) UpdatePointerOverGadgets(frame);
  if (Busy() || (button & ButtonLeft) == 0) return;
  HierarchyDragStateRecord& d = HierarchyDragState;
  if (!d.PressPending) return;
  // Movements of up to 2 pixels still count as a click: a press at x 100 begins a drag only from
  // 97 or 103 on.
  if (std::abs(int(x) - d.PressPoint.x) <= 2 && std::abs(int(y) - d.PressPoint.y) <= 2) return;
  if (d.RowDragAllowed && !d.DragMoved) {
    DragInObjectList(box);
    return;
  }
  // Worked out before the loop, because the release handled inside PumpEvents calls EndPress and
  // clears both flags it is made from.
  const bool editorDrag = box == 3 && (d.RubberBandAllowed || d.EditorRowPressed);
  if (!editorDrag && (!d.RubberBandAllowed || box != 1)) return;
  // The rubber band: drawn while the button is held, applied at its end.
  SetCapture(frame);
  d.RubberBandShown = true;
  d.RubberBandBox = box;
  while ((MouseButtonsDown() & ButtonLeft) != 0 && WindowExists(frame)) {
    const PointI at = ScreenToClient(frame, CursorPosition());
    if (AutoScroll(box, at.y)) SleepMs(100);
    // Turns the stored content point back into client pixels with the present scroll, so the fixed
    // corner moves with the rows. It is done after AutoScroll, which may just have changed that
    // scroll.
    const int sx = d.RubberBandStart.x - HierarchyHScroll[std::size_t(box)];
    const int sy = d.RubberBandStart.y - HierarchyVScroll[std::size_t(box)] * Pitch();
    d.RubberBandRect = RectI{std::min(sx, at.x), std::min(sy, at.y), std::max(sx, at.x), std::max(sy, at.y)};
    DrawHierarchyBox(box);
    d.DragMoved = true;
    PumpEvents();
    SleepMs(10);
  }
  ReleaseCapture();
  d.RubberBandShown = false;
  d.RubberBandAllowed = false;
  d.EditorRowPressed = false;
  // The press is used up by the band, so a release delivered only now cannot act as a click as
  // well.
  d.PressPending = false;
  // The keys are those of the move event that began the drag; pressing or releasing one later does
  // not alter the operation.
  if (editorDrag) ApplyEditorRowDrag(shift & 3, d.RubberBandRect.top, d.RubberBandRect.bottom);
  else ApplyRubberBandRect(shift & 3, d.RubberBandRect);
}

}  // namespace hv
