// The edit mode (edit_mode_loop.h).
#include "edit/edit_mode_loop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/evaluation.h"
#include "core/numbers.h"
#include "core/selection.h"
#include "edit/camera_mode.h"
#include "edit/drop.h"
#include "edit/edit_mode.h"
#include "edit/edit_mouse.h"
#include "edit/material_layer_choice.h"
#include "edit/toolbar_column.h"
#include "edit/view_mapping.h"
#include "edit/viewport_mouse.h"
#include "edit/texture_projection_panel.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/static_gadgets.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Builds the edit mode's toolbar column and carries out its commands. RunEditMode prepares the
// shared state, hands its hooks to the mode loop and tears the column down afterwards; in between,
// EditModeCommand sends each command number to its handler. Numeric moves collect in
// PendingOffset, and flags such as EditFieldUndoPending wait until EditButtonUpActions finds the
// mouse buttons released and records one undo step. The control ids in EditToolbar, LayerCombo,
// CoordinateFieldIds and g_gadgets hold until the next BuildEditToolbar, with 0 meaning that the
// control does not exist.
std::vector<int> g_gadgets;

// Objects count from 1, so 0 serves as "no active object" and callers test for it before indexing.
// The group number is clamped first, which keeps the lookup inside the table.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

// The numbers refer to the language section loaded last, so each page builder loads its own
// section before its first call. A number outside 1..200 gives an empty string.
std::string Text(int n) { return n >= 1 && n <= 200 ? LanguageTexts[std::size_t(n)] : std::string(); }

void RedrawEverything() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// Turns a level button into three settings at once: command 4 gives SelectionMode 2, 8 gives 1,
// and 7, 13, 14 and 18 give 0. Command 7 leaves kinematics and axis editing at 0 as well, which is
// plain whole-object editing.
void SetSelectionKind(int command) {
  const int wanted = command == 4 ? 2 : (command == 8 ? 1 : 0);
  const int axis = command == 18 ? 1 : 0;
  // 13 and 14 drag the active object's joint by forward or inverse
  // kinematics, with whole objects as the selection.
  const int kinematics = command == 13 ? 1 : (command == 14 ? 2 : 0);
  if (KinematicsMode == kinematics && SelectionMode == wanted && AxisEditing == axis) return;
  // Kinematics and axis editing exist only where the commands move the selection (EditModeVariant
  // 2); the view-centre variant forces both to 0.
  KinematicsMode = std::int16_t(EditModeVariant == 2 ? kinematics : 0);
  // The old picks are cleared while SelectionMode still names the level they were made at; the new
  // level is stored afterwards.
  if (SelectionMode != 0) ClearSubSelection(true);
  SelectionMode = std::int16_t(wanted);
  AxisEditing = std::int16_t(EditModeVariant == 2 ? axis : 0);
  EditRefreshPending = 1;
  RefreshHierarchyBox();
  SetAllViewportRedrawFlags(true);
  RefreshEditModeNow();
  UpdateEditToolbarState();
  RedrawAllViewports();
}

// An id of 0 marks a button that was not created and is skipped.
void HideAll(const int* ids, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k)
    if (ids[k]) HideGadget(ids[k]);
}

// The axes group of either page: world or own axes, the move-lock text,
// and in one place the world lock row (50..52) or the two rows of the
// object's (or layer's) own axes (40..42, 44..46). `first` is the section
// entry of the world-axes tooltip; the rows' tooltips follow it.
void AxisGroup(ToolColumn& c, int label, int first, std::int16_t worldLock, std::int16_t ownLock, bool ownRows) {
  c.Group(Text(label), UiLineHeight + 80);
  const int axes = GetFreeRadioGroupNumber(c.Window());
  const std::vector<PictureChoice> systems = {{20, "waxis.bmp", Text(first), AxisSystem == 0},
                                              {21, "obaxis.bmp", Text(first + 1), AxisSystem == 1}};
  // The button ids go into EditToolbar so that UpdateEditToolbarState can later select, enable or
  // hide single buttons without a rebuild.
  c.PictureRow(systems, 28, 28, axes, EditToolbar.axisButtons.data());
  c.Text(Text(first + 2));
  const int rowTop = c.NextTop();
  const int locks = GetFreeRadioGroupNumber(c.Window());
  const std::vector<PictureChoice> world = {{50, "MOVE1.BMP", Text(first + 3), worldLock == 0},
                                            {51, "MOVE2.BMP", Text(first + 4), worldLock == 1},
                                            {52, "MOVE3.BMP", Text(first + 5), worldLock == 2}};
  c.PictureRow(world, 28, 28, locks, EditToolbar.lockButtons.data());
  // The own-axes rows take the world row's place.
  c.Skip(rowTop - c.NextTop());
  // Both own-axes rows share this radio group, so the six locks exclude one another. Their
  // commands 40..42 and 44..46 stand for the lock values 0..2 and 3..5, as EditModeCommand decodes
  // them.
  const int own = GetFreeRadioGroupNumber(c.Window());
  const std::vector<PictureChoice> singles = {{40, "as1.BMP", Text(first + 6), ownLock == 0},
                                              {41, "as2.BMP", Text(first + 7), ownLock == 1},
                                              {42, "as3.BMP", Text(first + 8), ownLock == 2}};
  const std::vector<PictureChoice> planes = {{44, "as4.BMP", Text(first + 9), ownLock == 3},
                                             {45, "as5.BMP", Text(first + 10), ownLock == 4},
                                             {46, "as6.BMP", Text(first + 11), ownLock == 5}};
  c.PictureRow(singles, 28, 17, own, EditToolbar.ownLockButtons.data());
  // The second row fills entries 3..5 of the same array, behind the three single-axis buttons.
  c.PictureRow(planes, 28, 17, own, EditToolbar.ownLockButtons.data() + 3);
  // All the lock buttons are created and one set is hidden, so ShowLockRows can swap them in place
  // when the axis system changes. ObjectLockRowShown must match what is visible, because
  // UpdateEditToolbarState compares it with AxisSystem to decide on a swap.
  ObjectLockRowShown = ownRows ? 1 : 0;
  if (ownRows) HideAll(EditToolbar.lockButtons.data(), 3);
  else HideAll(EditToolbar.ownLockButtons.data(), 6);
}

// The material-layer page: the layer list, the axes of the move with their
// locks, the position fields and Apply.
void BuildLayerPage(ToolColumn& c) {
  LoadLanguageSection(5, 1, 17);
  c.Group(Text(1), UiLineHeight + 10);
  LayerCombo = c.Combo("d2h10Combo", 3);
  if (LayerCombo != 0) {
    ControlEvents events;
    events.click = [] { LayerComboClick(); };
    SetControlEvents(LayerCombo, events);
  }
  // AxisLock holds the lock of the axis system in use; the other system's lock comes from its
  // saved copy. With AxisSystem 0 the world row shows AxisLock and the own row shows
  // LayerObjectLockSaved.
  const std::int16_t world = AxisSystem == 0 ? AxisLock : LayerWorldLockSaved;
  const std::int16_t own = AxisSystem == 1 ? AxisLock : LayerObjectLockSaved;
  AxisGroup(c, 2, 3, world, own, AxisSystem == 1 && ActiveObject() != 0);
  c.Group(Text(15), UiLineHeightFor(3) + 4);
  // The calls in a braced list run from left to right, which fixes the layout as X, Y, Z and makes
  // the array index the coordinate number that CoordinateFieldCommand uses.
  CoordinateFieldIds = {c.NumberField(23, "&X", 0, 1, 1.0), c.NumberField(25, "&Y", 0, 1, 1.0),
                        c.NumberField(31, "&Z", 0, 1, 1.0)};
  c.Group(Text(16), UiLineHeight + 8);
  EditToolbar.applyButton = c.PushButton(27, Text(17));
  FillMaterialLayerCombo(LayerCombo);
  // The texture projection panel sits at the foot of the layer page.
  BuildUVPanel(1, c.NextTop());
}

// The header of state 1: the mode's title with the page tabs at its left.
void BuildTabStrip(ToolColumn& c) {
  LoadLanguageSection(3, 1, 6);
  const int top = c.Heading(Text(1), AlignRight);
  const int tabs = GetFreeRadioGroupNumber(c.Window());
  const int w = 6 * UiCharWidth, h = UiLineHeight + 4;
  // Centres the tabs in the heading's height. With a line height of 16 the heading counts as 30
  // and a tab is 20 high, so the tabs start 5 below the top.
  const int y = top + (UiLineHeight * 3 / 2 + 6 - h) / 2;
  // The commands are 1 + k: 1 leaves layer editing and 2 enters it, so LayerEditing == k marks the
  // current page. The step of w - 1 lets the two tabs share a one-pixel border.
  for (int k = 0; k < 2; ++k)
    EditToolbar.tabs[std::size_t(k)] =
        c.Keep(CreateButtonGadget(c.Window(), 1 + k, 2 + k * (w - 1), y, w, h, Text(2 + k),
                                  ButtonStyleTab | ButtonStyleRadio | (LayerEditing == k ? ButtonStyleChecked : 0),
                                  tabs, "", ""));
  if (EditToolbar.tabs[0]) GadgetTooltip[std::size_t(EditToolbar.tabs[0])] = Text(CurrentFrame == 0 ? 4 : 6);
  if (EditToolbar.tabs[1]) GadgetTooltip[std::size_t(EditToolbar.tabs[1])] = Text(5);
  // EnterLayerEditing refuses to work away from frame 0, so its tab is hidden there.
  if (CurrentFrame != 0 && EditToolbar.tabs[1]) HideGadget(EditToolbar.tabs[1]);
}

// The position group's box picture with the nine box-point buttons on it,
// placed by their offsets from the picture's corner, then the fields.
void PositionGroup(ToolColumn& c, int label) {
  c.Group(Text(label), 64 + UiLineHeightFor(3) + 12);
  const int left = c.RowLeft() + 6, top = c.NextTop() + 4;
  c.Keep(CreatePictureGadget(c.Window(), left, top, 51, 52, "boxkoord.bmp", "dboxkoord.bmp"));
  // A button's command and its offset from the picture's top left corner; the offset may be
  // negative, so a button can stick out over the edge.
  struct BoxPoint {
    int command, x, y;
  };
  // Commands 32..39 and 43 become MovePivotPoint 0..7 and 8 in EditModeCommand, so the two places
  // must change together. The last entry lies near the middle of the 51 by 52 picture.
  static constexpr BoxPoint points[9] = {{32, -2, 12}, {33, 29, 12}, {34, -2, 44}, {35, 29, 44}, {36, 12, -2},
                                         {37, 43, -2}, {38, 12, 30}, {39, 43, 30}, {43, 21, 22}};
  for (std::size_t k = 0; k < 9; ++k) {
    const BoxPoint& b = points[k];
    const int id = c.Keep(CreateButtonGadget(c.Window(), b.command, left + b.x, top + b.y, 9, 9, "",
                                             ButtonStyleImage | ButtonStylePush, 0, "boxkoordbutt.bmp",
                                             "dboxkoordbutt.bmp"));
    EditToolbar.boxPointButtons[k] = id;
    // While the axes are edited, the fields show and set the origin of the object's axis frame and
    // not a box pivot, so a choice of box point would have no effect on them.
    if (id != 0 && AxisEditing == 1) SetGadgetEnabled(id, 0);
  }
  // The picture and its buttons were placed by coordinates, so the column has to be moved past
  // them by hand before the fields follow.
  c.Skip(64);
  CoordinateFieldIds = {c.NumberField(23, "&X", 0, 1, 1.0), c.NumberField(25, "&Y", 0, 1, 1.0),
                        c.NumberField(31, "&Z", 0, 1, 1.0)};
}

// The objects page: selection level, children or key moves, key path,
// axes and locks, position, Apply and drop.
void BuildObjectsPage(ToolColumn& c) {
  LoadLanguageSection(4, 1, 36);
  const bool animating = CurrentFrame != 0;
  c.Group(Text(1), UiLineHeight * 3 / 2 + 60 - (UiLineHeight + 9));
  // One radio group spans the level row and the kinematics row below it, so choosing a kinematics
  // button releases the level button and the other way round. SetSelectionKind handles all six
  // commands for the same reason.
  const int selection = GetFreeRadioGroupNumber(c.Window());
  const bool objectLevel = SelectionMode == 0 && AxisEditing == 0 && KinematicsMode == 0;
  const std::vector<PictureChoice> levels = {{7, "SelOb.bmp", Text(2), objectLevel},
                                             {4, "SelFac.bmp", Text(3), SelectionMode == 2},
                                             {8, "SelPnt.bmp", Text(4), SelectionMode == 1},
                                             {18, "obaxis.bmp", Text(5),
                                              AxisEditing == 1 && KinematicsMode == 0 && SelectionMode == 0}};
  c.PictureRow(levels, 28, 28, selection, EditToolbar.selectionButtons.data());
  const std::vector<PictureChoice> kinematics = {{13, "fk.bmp", Text(6), KinematicsMode == 1},
                                                 {14, "ik.bmp", Text(7), KinematicsMode == 2}};
  c.PictureRow(kinematics, 28, 28, selection, EditToolbar.kinematicsButtons.data());
  // Entry 0, whole objects, stays visible; facets, points and object axes are hidden at an
  // animation frame. The kinematics buttons remain.
  if (animating) HideAll(EditToolbar.selectionButtons.data() + 1, 3);
  if (!animating) {
    // Whether a moved parent carries its children.
    c.Group(Text(8), UiLineHeight * 3 / 2 + 30 - (UiLineHeight + 9));
    const std::vector<PictureChoice> children = {{54, "parchild.bmp", Text(9), MoveChildrenOff == 0},
                                                 {55, "parnochild.bmp", Text(10), MoveChildrenOff == 1}};
    c.PictureRow(children, 28, 28, GetFreeRadioGroupNumber(c.Window()), EditToolbar.childrenButtons.data());
  } else {
    // At an animation frame: keys set where the object now is, or shifted
    // with the later keys; and the path's smoothness at this frame's key.
    c.Group(Text(11), UiLineHeight * 3 / 2 + 30 - (UiLineHeight + 9));
    const std::vector<PictureChoice> moves = {{57, "moveabs.bmp", Text(12), KeyMoveRelative == 0},
                                              {58, "moverel.bmp", Text(13), KeyMoveRelative == 1}};
    c.PictureRow(moves, 28, 28, GetFreeRadioGroupNumber(c.Window()), EditToolbar.keyMoveButtons.data());
    c.Group(Text(14), UiLineHeight * 5 / 2 + 8 - (UiLineHeight + 9));
    // The slider starts at 1 as a placeholder; UpdateKeyPathSlider sets its real value and enables
    // it if the active object has a key at this frame.
    EditToolbar.keyPathSlider = c.Slider(26, 1, 100, 1);
  }
  // As on the layer page, the system in use shows the live lock and the other one its saved lock,
  // here from the copies kept for object editing.
  const std::int16_t world = AxisSystem == 0 ? AxisLock : EditWorldLockSaved;
  const std::int16_t own = AxisSystem == 1 ? AxisLock : EditObjectLockSaved;
  AxisGroup(c, 15, 16, world, own, AxisSystem == 1);
  PositionGroup(c, AxisEditing == 1 ? 29 : 28);
  c.Group(Text(AxisEditing == 1 ? 31 : 30), UiLineHeight * 5 / 2 + 7 - (UiLineHeight + 9));
  EditToolbar.applyButton = c.PushButton(27, Text(32));
  c.Group(Text(33), UiLineHeight * 9 / 2 + 7 - (UiLineHeight + 9));
  EditToolbar.dropCombo = c.Combo("DropSelectionCombo", 3);
  if (EditToolbar.dropCombo != 0) {
    AddItem(EditToolbar.dropCombo, Text(34));
    AddItem(EditToolbar.dropCombo, Text(35));
    SetSelectedIndex(EditToolbar.dropCombo, std::clamp(DropChoice, 0, 1));
    ControlEvents events;
    // The list's index is the drop choice itself: 0 for one block, 1 for each hierarchy. With
    // nothing selected the index is negative and becomes 0. The id is read at the time of the
    // click, so nothing has to be captured.
    events.click = [] { DropChoice = std::max(0, SelectedIndex(EditToolbar.dropCombo)); };
    SetControlEvents(EditToolbar.dropCombo, events);
  }
  EditToolbar.dropButton = c.PushButton(16, Text(36));
}

// State 2: the view centre's own bar.
void BuildViewEditToolbar(ToolColumn& c) {
  LoadLanguageSection(6, 1, 12);
  c.Heading(Text(1));
  c.Group(Text(2), UiLineHeight + 32);
  const std::vector<PictureChoice> levels = {{7, "SelOb.bmp", Text(3), SelectionMode == 0},
                                             {4, "SelFac.bmp", Text(4), SelectionMode == 2},
                                             {8, "SelPnt.bmp", Text(5), SelectionMode == 1}};
  c.PictureRow(levels, 28, 28, GetFreeRadioGroupNumber(c.Window()), EditToolbar.selectionButtons.data());
  // This bar has three level buttons, so two are hidden here, against three on the objects page.
  if (CurrentFrame != 0) HideAll(EditToolbar.selectionButtons.data() + 1, 2);
  c.Group(Text(6), UiLineHeightFor(3) + 4 + UiLineHeight + 34);
  CoordinateFieldIds = {c.NumberField(23, "&X", 0, 1, 1.0), c.NumberField(25, "&Y", 0, 1, 1.0),
                        c.NumberField(31, "&Z", 0, 1, 1.0)};
  c.Text(Text(7));
  const std::vector<PictureChoice> locks = {{50, "MOVE1.BMP", Text(8), AxisLock == 0},
                                            {51, "MOVE2.BMP", Text(9), AxisLock == 1},
                                            {52, "MOVE3.BMP", Text(10), AxisLock == 2}};
  c.PictureRow(locks, 28, 28, GetFreeRadioGroupNumber(c.Window()), EditToolbar.lockButtons.data());
  c.Group(Text(11), UiLineHeight + 8);
  EditToolbar.applyButton = c.PushButton(27, Text(12));
}

}  // namespace

// Material layers are chosen per named facet group: their page works with
// facets as the selection, and leaving it brings the old selection back.
void SaveRestoreSelectionMode(bool enter) {
  if (enter) {
    // The old level is saved even if it is already facets, because the way back reads it in every
    // case.
    SavedSelectionMode = SelectionMode;
    // A facet selection made before entering is kept; picks from another level are cleared, since
    // they do not belong to the facet level.
    if (SelectionMode != 2) {
      if (AnySubSelection) ClearSubSelection(false);
      SelectionMode = 2;
    }
  } else {
    // Facets picked on the layer page survive if the saved level is facets too; otherwise they are
    // cleared before the old level returns.
    if (SavedSelectionMode != 2 && AnySubSelection) ClearSubSelection(false);
    SelectionMode = SavedSelectionMode;
  }
  SetAllViewportRedrawFlags(true);
}


// Refuses when the page is already open, in the view-centre variant and away from frame 0.
// LayerEditing must be set before RestoreAxisLockForMode and BuildEditToolbar, because both choose
// the layer's settings or page by it.
void EnterLayerEditing() {
  if (LayerEditing == 1 || EditModeVariant != 2 || CurrentFrame != 0) return;
  KinematicsMode = 0;
  AxisEditing = 0;
  LayerEditing = 1;
  PendingOffset = {0, 0, 0};
  RestoreAxisLockForMode();
  SaveRestoreSelectionMode(true);
  BuildEditToolbar(true);
  ResolveCurrentMaterialLayer();
  UpdateGizmoExtents();
  ShowSelectionCoordinates(3);
  UpdateEditToolbarState();
  RefreshHierarchyBox();
  RedrawEverything();
}

// With full set, the selection level from before EnterLayerEditing returns. Without it the level
// becomes whole objects, which is what RefreshEditToolbarForFrame needs when an animation frame is
// reached.
void LeaveLayerEditing(bool full) {
  if (LayerEditing == 0) return;
  // A move still pending has to be applied while LayerEditing is 1 and before the offset is
  // zeroed, or it would be lost.
  if (PendingOffset[0] != 0 || PendingOffset[1] != 0 || PendingOffset[2] != 0) ApplyPendingOffsets();
  LayerEditing = 0;
  PendingOffset = {0, 0, 0};
  RestoreAxisLockForMode();
  if (full) {
    SaveRestoreSelectionMode(false);
  } else {
    if (SelectionMode != 0) ClearSubSelection(true);
    SelectionMode = 0;
  }
  BuildEditToolbar(true);
  UpdateSelectionBounds();
  UpdateGizmoExtents();
  ShowSelectionCoordinates(3);
  UpdateEditToolbarState();
  RefreshHierarchyBox();
  RedrawEverything();
}

void LayerComboClick() {
  if (LayerCombo == 0) return;
  const int index = SelectedIndex(LayerCombo);
  // The list counts from 0 and the layer choice from 1, so index 2 means layer 3. A click on the
  // current layer ends here and leaves its pending offset alone.
  if (index < 0 || index + 1 == CurrentLayerChoice) return;
  CurrentLayerChoice = std::int16_t(index + 1);
  // The side panel's picked row follows the list.
  PickedLayerWords[2] = CurrentLayerChoice;
  // The pending offset belonged to the layer chosen before and must not carry over to the new one.
  PendingOffset = {0, 0, 0};
  ResolveCurrentMaterialLayer();
  ShowSelectionCoordinates(3);
  UpdateEditToolbarState();
  RedrawEverything();
}

// Rebuilds only when the frame crosses between 0 and the animation frames, because the page's
// contents differ just there. Going from frame 5 to 9 returns at once; going from 0 to 5 rebuilds.
void RefreshEditToolbarForFrame() {
  if (EditModeVariant != 2 || BuiltAtFrameZero == (CurrentFrame == 0 ? 1 : 0)) return;
  // At an animation frame only whole objects are edited.
  if (CurrentFrame != 0 && LayerEditing == 1) {
    // LeaveLayerEditing rebuilds the toolbar itself, so nothing is left to do here.
    LeaveLayerEditing(false);
    return;
  }
  if (CurrentFrame != 0 && (SelectionMode != 0 || AxisEditing == 1)) {
    if (SelectionMode != 0) ClearSubSelection(true);
    SelectionMode = 0;
    AxisEditing = 0;
    EditRefreshPending = 1;
  }
  BuildEditToolbar(true);
  UpdateEditToolbarState();
}

// Loads the live AxisSystem and AxisLock from the saved copies of the current mode. Code that
// changes the mode or the system must first store LayerEditing or the saved system, since this
// function overwrites the live values. The view-centre case has a single lock and leaves
// AxisSystem as it is.
void RestoreAxisLockForMode() {
  if (RunningEditorMode() == StateEditViews || EditModeVariant == 1) {
    AxisLock = ViewEditLockSaved;
    return;
  }
  if (LayerEditing == 1) {
    AxisSystem = LayerAxisSystemSaved;
    AxisLock = AxisSystem == 1 ? LayerObjectLockSaved : LayerWorldLockSaved;
    return;
  }
  AxisSystem = EditAxisSystemSaved;
  AxisLock = AxisSystem == 1 ? EditObjectLockSaved : EditWorldLockSaved;
}

// Removes the old toolbar first in every case; with build false that is all, which is how
// RunEditMode cleans up.
void BuildEditToolbar(bool build) {
  BuildUVPanel(0, 0);
  DeleteGadgets(g_gadgets);
  if (LayerCombo != 0) DestroyControl(LayerCombo);
  LayerCombo = 0;
  // The combos are controls of their own and are destroyed apart from the gadget list. This must
  // come before EditToolbar is reset, since the reset drops the id.
  if (EditToolbar.dropCombo != 0) DestroyControl(EditToolbar.dropCombo);
  EditToolbar = EditToolbarIds{};
  CoordinateFieldIds = {0, 0, 0};
  // Records the kind of frame this toolbar belongs to, for the comparison in
  // RefreshEditToolbarForFrame.
  BuiltAtFrameZero = CurrentFrame == 0 ? 1 : 0;
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  if (EditModeVariant != 2) {
    BuildViewEditToolbar(c);
    g_gadgets = c.Made();
    ShowViewCentreFields(3);
    return;
  }
  BuildTabStrip(c);
  if (LayerEditing == 1) BuildLayerPage(c);
  else BuildObjectsPage(c);
  g_gadgets = c.Made();
  // The fields have just been created, so the coordinates are written into them again.
  ShowSelectionCoordinates(3);
}

// Finds the active object's key at exactly the current frame and leaves its number in
// CurrentPathKey for KeyPathCommand; -1 means there is none.
void UpdateKeyPathSlider() {
  CurrentPathKey = -1;
  const int id = EditToolbar.keyPathSlider;
  if (id == 0 || CurrentFrame == 0) return;
  const int a = ActiveObject();
  if (a != 0) {
    // Objects count from 1 but the key tables from 0, while the keys within a track count from 1.
    const int index = a - 1;
    for (int k = 1; k <= KeyCount[0][std::size_t(index)]; ++k) {
      const int frame = KeyFrame(0, index, k);
      // The keys are in ascending frame order, so the search can stop at the first later one. With
      // keys at 0, 10 and 20, frame 10 finds key 2, and frame 15 stops at 20 with -1.
      if (frame > CurrentFrame) break;
      if (frame == CurrentFrame) {
        CurrentPathKey = k;
        break;
      }
    }
  }
  SetGadgetEnabled(id, CurrentPathKey != -1);
  // A stored smoothness of 0 is shown as 1, the low end of the slider. The -1 test also guards the
  // lookup, since a key is found only with an active object.
  SetSliderGadgetValue(id, CurrentPathKey != -1 ? std::max(1, int(KeyPathSpline(a - 1, CurrentPathKey))) : 1);
}

void KeyPathCommand() {
  const int a = ActiveObject();
  if (CurrentPathKey == -1 || a == 0) return;
  // Rounds down and limits the value to 0..100, which fits the stored byte: 37.8 becomes 37.
  const int value = std::clamp(int(std::floor(GadgetResultNumber)), 0, 100);
  std::uint8_t& stored = KeyPathSpline(a - 1, CurrentPathKey);
  if (stored == value) return;
  stored = std::uint8_t(value);
  if (EditToolbar.keyPathSlider) SetSliderGadgetValue(EditToolbar.keyPathSlider, value);
  // The undo step waits for EditButtonUpActions, so dragging the slider through many values gives
  // one step.
  EditUndoDeferred = 1;
}

namespace {

void SetEnabledIfChanged(int id, bool enabled) {
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != enabled) SetGadgetEnabled(id, enabled ? 1 : 0);
}

// Facets, points (and the object axes) are levels of frame 0 only: the
// selection buttons 1..last are hidden at an animation frame.
void ShowOnlyAtFrameZero(int last) {
  // Entry 0, whole objects, is left alone. The view-centre bar passes 2 and the objects page 3,
  // matching the number of buttons each creates.
  for (int k = 1; k <= last; ++k) {
    const int id = EditToolbar.selectionButtons[std::size_t(k)];
    if (id == 0) continue;
    const bool hidden = GadgetRecords[std::size_t(id)].hidden != 0;
    if (CurrentFrame != 0 && !hidden) HideGadget(id);
    else if (CurrentFrame == 0 && hidden) ShowGadget(id);
  }
}

void ShowLockRows(bool own) {
  ObjectLockRowShown = own ? 1 : 0;
  for (int id : EditToolbar.lockButtons)
    if (id) own ? HideGadget(id) : ShowGadget(id);
  for (int id : EditToolbar.ownLockButtons)
    if (id) own ? ShowGadget(id) : HideGadget(id);
}

}  // namespace

// Brings the toolbar into line with the current selection, modes and frame without rebuilding it.
// It can also change state: choices that no longer apply, such as MoveChildrenOff or the own axes,
// go back to 0 together with their buttons.
void UpdateEditToolbarState() {
  UpdateUVPanelState();
  const bool anyTarget = HasEditTarget == 1 || SubSelectionTarget == 1;
  if (EditModeVariant == 1) {
    // The view centre's bar.
    SetEnabledIfChanged(EditToolbar.applyButton, anyTarget);
    ShowOnlyAtFrameZero(2);
    return;
  }
  const bool layerPage = LayerEditing == 1;
  const bool active = ActiveObject() != 0;
  if (!layerPage) {
    ShowOnlyAtFrameZero(3);
    if (CurrentFrame == 0) {
      // The children choice belongs to whole objects moved without the
      // kinematics.
      const bool free = KinematicsMode == 0 && SelectionMode == 0 && AxisEditing == 0;
      if (!free && MoveChildrenOff == 1) {
        MoveChildrenOff = 0;
        if (EditToolbar.childrenButtons[0]) SelectRadioGadget(EditToolbar.childrenButtons[0], 1);
      }
      for (int id : EditToolbar.childrenButtons) SetEnabledIfChanged(id, free);
    }
    UpdateKeyPathSlider();
  }
  // Without an active object there are no own axes to move along.
  if (AxisSystem == 1 && !active &&
      ((!layerPage && KinematicsMode != 0) || (!layerPage && AxisEditing != 1 && anyTarget))) {
    // The saved copy has to be reset too, because RestoreAxisLockForMode copies it back into
    // AxisSystem; it then also loads the world lock.
    AxisSystem = 0;
    EditAxisSystemSaved = 0;
    RestoreAxisLockForMode();
    if (EditToolbar.axisButtons[0]) SelectRadioGadget(EditToolbar.axisButtons[0], 1);
  }
  // Kinematics switches the own-axes button off even with an active object. With neither an active
  // object nor a target the button stays enabled.
  const bool ownOff = KinematicsMode != 0 || (!active && anyTarget && !layerPage && AxisEditing != 1);
  SetEnabledIfChanged(EditToolbar.axisButtons[1], !ownOff);
  if (AxisSystem == 1 && ObjectLockRowShown == 0) ShowLockRows(true);
  else if (AxisSystem == 0 && ObjectLockRowShown != 0) ShowLockRows(false);
  if (layerPage) {
    // The three fields are switched together, so the state of the first stands for all of them.
    if (CoordinateFieldIds[0] && (GadgetEnabled[std::size_t(CoordinateFieldIds[0])] != 0) != (HasEditTarget != 0))
      for (int id : CoordinateFieldIds) SetEnabledIfChanged(id, HasEditTarget != 0);
    SetEnabledIfChanged(EditToolbar.applyButton, HasEditTarget != 0);
    return;
  }
  // Axis editing works on the active object, so a target alone is not enough to enable the fields
  // there.
  const bool fields = HasEditTarget == 1 && (AxisEditing != 1 || active);
  if (CoordinateFieldIds[0] && (GadgetEnabled[std::size_t(CoordinateFieldIds[0])] != 0) != fields)
    for (int id : CoordinateFieldIds) SetEnabledIfChanged(id, fields);
  SetEnabledIfChanged(EditToolbar.applyButton, fields);
  SetEnabledIfChanged(EditToolbar.dropButton, fields && AxisEditing == 0);
}

// ---- Numeric entry -----------------------------------------------------------------

void CoordinateFieldCommand(int command) {
  const int k = command == 23 ? 0 : (command == 25 ? 1 : 2);
  constexpr double H = WorldHalfLimit;
  const double value = std::clamp(GadgetResultNumber, -H, H);
  // The stepper arrows can move along the object's or layer's own axes, while a typed number is
  // taken as a world coordinate.
  const bool stepper = GadgetPressPart == PressStepperDown || GadgetPressPart == PressStepperUp;
  if (EditModeVariant == 1) {
    // The field holds an absolute position, so the difference from the centre including its
    // pending part is what gets added. With the centre at 10, nothing pending and 30 entered, that
    // is 20.
    OffsetViewCentre(k, value - (ViewCentre[std::size_t(k)] + PendingOffset[std::size_t(k)]));
    EditFieldUndoPending = 1;
    InteractiveRedraw = 1;
    for (int a = 0; a < 3; ++a) ViewCentre[std::size_t(a)] += PendingOffset[std::size_t(a)];
    PendingOffset = {0, 0, 0};
    RedrawAxisViewports();
    InteractiveRedraw = 0;
    ShowViewCentreFields(3);
    return;
  }
  if (HasEditTarget != 1) {
    // With nothing to move, the entered number is replaced by the stored coordinates.
    ShowSelectionCoordinates(3);
    return;
  }
  const int a = ActiveObject();
  if (LayerEditing == 1) {
    MaterialLayerEntry e;
    if (a != 0 && GetCurrentLayerPlacement(e)) {
      if (!stepper || AxisSystem == 0) {
        // This replaces the pending offset of this coordinate instead of adding to it, because the
        // entered value is measured from the layer's stored origin.
        PendingOffset[std::size_t(k)] = GadgetResultNumber - e.Origin[std::size_t(k)];
      } else {
        const double d = std::clamp(GadgetResultNumber - e.Origin[std::size_t(k)], -H, H);
        const Coords3& axis = k == 0 ? e.Axis1 : (k == 1 ? e.Axis2 : e.Axis3);
        const double s = d > 0 ? 1 : (d < 0 ? -1 : 0);
        // Only the direction of the step counts: the offset changes by the layer's axis vector,
        // forwards or backwards, whatever the size of d. All three world coordinates may change.
        for (int j = 0; j < 3; ++j) PendingOffset[std::size_t(j)] += s * axis[std::size_t(j)];
      }
      const Coords3& c0 = ObjectCentre0[std::size_t(a)];
      for (int j = 0; j < 3; ++j) {
        double& o = PendingOffset[std::size_t(j)];
        const double g = e.Origin[std::size_t(j)], c = c0[std::size_t(j)];
        // Keeps the layer's origin within H of the object's centre on each axis. If H were 100,
        // with centre 10, origin 50 and offset 90, the distance would be 130; the offset becomes
        // 60 and the origin ends at 110.
        if (g - c + o > H) o = c + H - g;
        if (g - c + o < -H) o = c - H - g;
      }
      EditFieldUndoPending = 1;
      RedrawEverything();
    }
    ShowSelectionCoordinates(3);
    return;
  }
  if (AxisEditing == 1) {
    if (a == 0) return;
    Coords3 p = ObjectAxisFrame[a][6];
    p[std::size_t(k)] = value;
    // The undo flag is set only if the axes moved; after a refusal AxisMoveRefused is cleared so
    // that it does not linger.
    if (MoveObjectAxisFrame(0, command, p[0], p[1], p[2])) EditFieldUndoPending = 1;
    else AxisMoveRefused = 0;
    return;
  }
  const Coords3 pivot = ComputeMovePivot();
  const double d = value - pivot[std::size_t(k)];
  if (a != 0 && AxisSystem == 1 && stepper) {
    const auto axes = ActiveObjectUnitAxes();
    // A step along one own axis spreads over all three world coordinates, which is why the limit
    // below checks each of them.
    for (int j = 0; j < 3; ++j) PendingOffset[std::size_t(j)] += d * axes[std::size_t(k)][std::size_t(j)];
  } else {
    PendingOffset[std::size_t(k)] += d;
  }
  for (int j = 0; j < 3; ++j) {
    double& o = PendingOffset[std::size_t(j)];
    const double lo = SelectionBounds[std::size_t(2 * j)], hi = SelectionBounds[std::size_t(2 * j + 1)];
    // SelectionBounds leaves out the pending offset, so it is added here to find where the box
    // would end. If H were 100, with an upper bound of 80 and an offset of 30, the offset is cut
    // to 20. This must happen before MoveSelectionByDelta uses it.
    if (hi + o > H) o = H - hi;
    if (lo + o < -H) o = -H - lo;
  }
  EditFieldUndoPending = 1;
  MoveSelectionByDelta();
  // The flag covers this one redraw and is cleared right after it. When objects are shown as
  // boxes, EditButtonUpActions redraws once more after the button is released.
  InteractiveRedraw = ShowAsBox ? 0 : 1;
  RedrawEverything();
  InteractiveRedraw = 0;
  ShowSelectionCoordinates(3);
}

// What is applied depends on the mode: the view centre goes to the selection, the layer's origin
// or the object's axes go to the object's centre, or the selection goes to the view centre. Each
// case pushes its undo step at once, because a button press has no drag to wait for.
void ApplyCommand() {
  if (HasEditTarget != 1 && !(EditModeVariant == 1 && SubSelectionTarget == 1)) return;
  if (EditModeVariant == 1) {
    AlignSelectionWithViewCentre();
    ShowViewCentreFields(3);
    RedrawAxisViewports();
    PushUndoStep(GeneralTexts[3]);
    return;
  }
  const int a = ActiveObject();
  if (LayerEditing == 1) {
    MaterialLayerEntry e;
    if (a == 0 || !GetCurrentLayerPlacement(e)) return;
    // The layer uses the centre at frame 0, in line with layer editing being limited to that
    // frame.
    e.Origin = ObjectCentre0[std::size_t(a)];
    SetCurrentLayerPlacement(e);
    ShowSelectionCoordinates(3);
    RedrawEverything();
    PushUndoStep(GeneralTexts[5]);
    return;
  }
  if (AxisEditing == 1) {
    if (a == 0) return;
    const Coords3 c = ObjectCentre[std::size_t(a)];
    if (!MoveObjectAxisFrame(0, 27, c[0], c[1], c[2])) {
      AxisMoveRefused = 0;
      return;
    }
    PushUndoStep(GeneralTexts[12]);
    // Redraws everything only if the axis move has not already flagged a viewport.
    if (!AnyViewportRedrawPending()) RedrawEverything();
    return;
  }
  AlignSelectionWithViewCentre();
  UpdateGizmoExtents();
  ShowSelectionCoordinates(3);
  RedrawEverything();
  PushUndoStep(GeneralTexts[4]);
}

// ---- Commands ----------------------------------------------------------------------

void EditModeCommand(int command) {
  if (ModeLoopMessage != CommandMessage) return;
  // The projection panel exists on the layer page alone, so its command range is taken out before
  // the switch.
  if (LayerEditing == 1 && command >= UvApplyCommand && command <= UvAllEdgesCommand) {
    HandleUVPanelCommand(command, GadgetResultNumber, GadgetResultNumber != 0);
    return;
  }
  switch (command) {
    case 4: case 7: case 8: case 13: case 14: case 18: SetSelectionKind(command); break;
    case 16: DropSelectionOntoObjects(); break;
    case 1: LeaveLayerEditing(true); break;
    case 2: EnterLayerEditing(); break;
    case 20: case 21:
      AxisSystem = command - 20;
      // The choice is saved under the current page first, because RestoreAxisLockForMode reads
      // AxisSystem back from that copy and would otherwise undo it.
      if (LayerEditing == 1) LayerAxisSystemSaved = AxisSystem;
      else EditAxisSystemSaved = AxisSystem;
      RestoreAxisLockForMode();
      UpdateEditToolbarState();
      if (LayerEditing == 0) {
        UpdateSelectionBounds();
        UpdateGizmoExtents();
      }
      ShowSelectionCoordinates(3);
      RedrawEverything();
      break;
    case 23: case 25: case 31: CoordinateFieldCommand(command); break;
    case 27: ApplyCommand(); break;
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 43:
      MovePivotPoint = command == 43 ? 8 : command - 32;
      UpdateGizmoExtents();
      RedrawEverything();
      ShowSelectionCoordinates(3);
      break;
    case 40: case 41: case 42: case 44: case 45: case 46:
      // Command 43 is a box point, so the own-axes locks skip it: 42 gives 2 and 44 gives 3.
      AxisLock = std::int16_t(command <= 42 ? command - 40 : command - 41);
      if (LayerEditing == 1) LayerObjectLockSaved = AxisLock;
      else EditObjectLockSaved = AxisLock;
      break;
    case 50: case 51: case 52:
      AxisLock = std::int16_t(command - 50);
      // The lock is also kept under the mode it was chosen in, so that RestoreAxisLockForMode can
      // bring it back after a change of mode.
      if (EditModeVariant == 2 && LayerEditing == 1) LayerWorldLockSaved = AxisLock;
      else if (EditModeVariant == 2) EditWorldLockSaved = AxisLock;
      else ViewEditLockSaved = AxisLock;
      break;
    case 26: KeyPathCommand(); break;
    case 54: case 55: MoveChildrenOff = std::int16_t(command - 54); break;
    case 57: case 58: KeyMoveRelative = std::int16_t(command - 57); break;
    case ModeChangeCommand: ModeLoopMessage = 0; break;
    default: break;
  }
}

// Runs on the loop's passes and does nothing while a mouse button is down, so the work put off
// during a drag is done once at its end. Each flag is cleared before its work starts.
void EditButtonUpActions() {
  if (MouseButtonsDown() != 0) return;
  if (EditUndoDeferred) {
    EditUndoDeferred = 0;
    RedrawEverything();
    PushUndoStep(GeneralTexts[85]);
  }
  if (EditToolbarStateDeferred) {
    EditToolbarStateDeferred = 0;
    UpdateEditToolbarState();
  }
  if (EditFieldUndoPending) {
    EditFieldUndoPending = 0;
    // A layer's move has so far been held in PendingOffset; it is applied before the undo step is
    // pushed, so that the step includes it.
    if (LayerEditing) ApplyPendingOffsets();
    else if (AxisEditing == 0 && ShowAsBox == 1) RedrawEverything();
    // The view-centre variant is tested first, then the layer page, then axis editing; a plain
    // move of the selection keeps title 6.
    int title = 6;
    if (EditModeVariant == 1) title = 8;
    else if (LayerEditing) title = 7;
    else if (AxisEditing) title = 11;
    PushUndoStep(GeneralTexts[std::size_t(title)]);
  }
}

void RunEditMode() {
  GadgetLastEdited = 0;
  // Kinematics drags whole objects, so a facet or point level left from earlier takes precedence
  // and switches it off.
  if (SelectionMode != 0 && KinematicsMode != 0) KinematicsMode = 0;
  RestoreAxisLockForMode();
  if (EditModeVariant == 1) {
    LayerEditing = 0;
    AxisEditing = 0;
  }
  PendingOffset = {0, 0, 0};
  // Either the selection's bounds or the layer's placement must be current before the gizmo and
  // the fields are worked out from them.
  if (LayerEditing == 0) UpdateSelectionBounds();
  else ResolveCurrentMaterialLayer();
  UpdateGizmoExtents();
  BuildEditToolbar(true);
  // Catches up on painting that was held back before the mode began.
  if (ViewportRedrawSuppressed) {
    ViewportRedrawSuppressed = 0;
    SetAllViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  }
  ModeLoopHooks hooks;
  hooks.command = EditModeCommand;
  hooks.firstPass = [] {
    if (EditModeVariant == 1) ShowViewCentreFields(3);
    else ShowSelectionCoordinates(3);
    UpdateEditToolbarState();
  };
  // The toolbar is checked against the frame first, since that may change the selection level that
  // the refresh then works with.
  hooks.refresh = [] {
    RefreshEditToolbarForFrame();
    EditRefreshPending = 1;
    RefreshEditModeNow();
    UpdateEditToolbarState();
  };
  hooks.helpContext = EditModeVariant == 2 ? 18 : 15;
  hooks.pass = EditButtonUpActions;
  RunModeLoop(hooks);
  // The loop has ended, so the column is removed without building a new one, and any offset left
  // over is dropped so that it cannot reach the next mode.
  BuildEditToolbar(false);
  PendingOffset = {0, 0, 0};
}

}  // namespace hv
