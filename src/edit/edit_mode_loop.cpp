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
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

std::vector<int> g_gadgets;

int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

std::string Text(int n) { return n >= 1 && n <= 200 ? LanguageTexts[std::size_t(n)] : std::string(); }

void RedrawEverything() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

void SetSelectionKind(int command) {
  const int wanted = command == 4 ? 2 : (command == 8 ? 1 : 0);
  const int axis = command == 18 ? 1 : 0;
  // 13 and 14 drag the active object's joint by forward or inverse
  // kinematics, with whole objects as the selection.
  const int kinematics = command == 13 ? 1 : (command == 14 ? 2 : 0);
  if (KinematicsMode == kinematics && SelectionMode == wanted && AxisEditing == axis) return;
  KinematicsMode = std::int16_t(EditModeVariant == 2 ? kinematics : 0);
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

// The material-layer page: the layer list, the axes of the move, the lock,
// the position fields and Apply.
void BuildLayerPage(ToolColumn& c) {
  LoadLanguageSection(5, 1, 10);
  c.Group(Text(1), UiLineHeight + 10);
  LayerCombo = c.Combo("d2h10Combo", 3);
  if (LayerCombo != 0) {
    ControlEvents events;
    events.click = [] { LayerComboClick(); };
    SetControlEvents(LayerCombo, events);
  }
  const int axes = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(2), UiLineHeightFor(2));
  EditToolbar.axisButtons = {c.RadioButton(20, Text(3), axes, AxisSystem == 0),
                             c.RadioButton(21, Text(4), axes, AxisSystem == 1)};
  const int locks = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(5), UiLineHeightFor(3));
  for (int k = 0; k < 3; ++k)
    EditToolbar.lockButtons[std::size_t(k)] = c.RadioButton(50 + k, Text(6 + k), locks, AxisLock == k);
  c.Group(Text(9), UiLineHeightFor(4) + 4);
  CoordinateFieldIds = {c.NumberField(23, "&X", 0, 1, 1.0), c.NumberField(25, "&Y", 0, 1, 1.0),
                        c.NumberField(31, "&Z", 0, 1, 1.0)};
  EditToolbar.applyButton = c.PushButton(27, Text(10));
  FillMaterialLayerCombo(LayerCombo);
  // The texture projection panel sits at the foot of the layer page.
  BuildUVPanel(1, c.NextTop());
}

}  // namespace

// Material layers are chosen per named facet group: their page works with
// facets as the selection, and leaving it brings the old selection back.
void SaveRestoreSelectionMode(bool enter) {
  if (enter) {
    SavedSelectionMode = SelectionMode;
    if (SelectionMode != 2) {
      if (AnySubSelection) ClearSubSelection(false);
      SelectionMode = 2;
    }
  } else {
    if (SavedSelectionMode != 2 && AnySubSelection) ClearSubSelection(false);
    SelectionMode = SavedSelectionMode;
  }
  SetAllViewportRedrawFlags(true);
}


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

void LeaveLayerEditing(bool full) {
  if (LayerEditing == 0) return;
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
  if (index < 0 || index + 1 == CurrentLayerChoice) return;
  CurrentLayerChoice = std::int16_t(index + 1);
  // The side panel's picked row follows the list.
  PickedLayerWords[2] = CurrentLayerChoice;
  PendingOffset = {0, 0, 0};
  ResolveCurrentMaterialLayer();
  ShowSelectionCoordinates(3);
  UpdateEditToolbarState();
  RedrawEverything();
}

void RefreshEditToolbarForFrame() {
  if (EditModeVariant != 2 || BuiltAtFrameZero == (CurrentFrame == 0 ? 1 : 0)) return;
  // At an animation frame only whole objects are edited.
  if (CurrentFrame != 0 && LayerEditing == 1) {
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

void BuildEditToolbar(bool build) {
  BuildUVPanel(0, 0);
  DeleteGadgets(g_gadgets);
  if (LayerCombo != 0) DestroyControl(LayerCombo);
  LayerCombo = 0;
  EditToolbar = EditToolbarIds{};
  CoordinateFieldIds = {0, 0, 0};
  BuiltAtFrameZero = CurrentFrame == 0 ? 1 : 0;
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  const bool objects = EditModeVariant == 2;
  if (objects) {
    // The page tabs: the objects and the material-layer page (not at an
    // animation frame, where only whole objects are edited).
    LoadLanguageSection(4, 1, 1);
    c.Heading(Text(1));
    LoadLanguageSection(3, 1, 6);
    const int tabs = GetFreeRadioGroupNumber(c.Window());
    c.Group(Text(1), UiLineHeightFor(2));
    EditToolbar.tabs = {c.RadioButton(1, Text(2), tabs, LayerEditing == 0),
                        c.RadioButton(2, Text(3), tabs, LayerEditing == 1)};
    if (EditToolbar.tabs[0]) GadgetTooltip[std::size_t(EditToolbar.tabs[0])] = Text(CurrentFrame == 0 ? 4 : 6);
    if (EditToolbar.tabs[1]) GadgetTooltip[std::size_t(EditToolbar.tabs[1])] = Text(5);
    if (CurrentFrame != 0 && EditToolbar.tabs[1]) HideGadget(EditToolbar.tabs[1]);
    if (LayerEditing == 1) {
      BuildLayerPage(c);
      g_gadgets = c.Made();
      ShowSelectionCoordinates(3);
      return;
    }
  }
  // The line numbers of the two bars' sections: 4 the objects page, 6 the
  // view-centre bar (which has no axis choice, object axes or drop).
  struct Lines {
    int heading, selection, objects, facets, points, lockGroup, lock, position, apply;
  };
  const Lines n = objects ? Lines{1, 2, 3, 4, 5, 10, 11, 14, 15} : Lines{1, 2, 3, 4, 5, 6, 7, 10, 11};
  LoadLanguageSection(objects ? 4 : 6, 1, objects ? 28 : 11);
  if (!objects) c.Heading(Text(n.heading));
  const int selection = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(n.selection), UiLineHeightFor(objects ? 6 : 3));
  EditToolbar.selectionButtons[0] =
      c.RadioButton(7, Text(n.objects), selection, SelectionMode == 0 && AxisEditing == 0 && KinematicsMode == 0);
  EditToolbar.selectionButtons[1] = c.RadioButton(4, Text(n.facets), selection, SelectionMode == 2);
  EditToolbar.selectionButtons[2] = c.RadioButton(8, Text(n.points), selection, SelectionMode == 1);
  if (objects) EditToolbar.selectionButtons[3] = c.RadioButton(18, Text(6), selection, AxisEditing == 1);
  if (objects)
    EditToolbar.kinematicsButtons = {c.RadioButton(13, Text(20), selection, KinematicsMode == 1),
                                     c.RadioButton(14, Text(21), selection, KinematicsMode == 2)};
  if (objects && CurrentFrame == 0) {
    // Whether a moved parent carries its children.
    const int children = GetFreeRadioGroupNumber(c.Window());
    c.Group(Text(22), UiLineHeightFor(2));
    EditToolbar.childrenButtons = {c.RadioButton(54, Text(23), children, MoveChildrenOff == 0),
                                   c.RadioButton(55, Text(24), children, MoveChildrenOff == 1)};
  } else if (objects) {
    // At an animation frame: keys set where the object now is, or shifted
    // with the later keys; and the path's smoothness at this frame's key.
    const int moves = GetFreeRadioGroupNumber(c.Window());
    c.Group(Text(25), UiLineHeightFor(2));
    EditToolbar.keyMoveButtons = {c.RadioButton(57, Text(26), moves, KeyMoveRelative == 0),
                                  c.RadioButton(58, Text(27), moves, KeyMoveRelative == 1)};
    c.Group(Text(28), UiLineHeight + 6);
    EditToolbar.keyPathSlider = c.Slider(26, 1, 100, 1);
  }
  if (objects) {
    const int axes = GetFreeRadioGroupNumber(c.Window());
    c.Group(Text(7), UiLineHeightFor(2));
    EditToolbar.axisButtons = {c.RadioButton(20, Text(8), axes, AxisSystem == 0),
                               c.RadioButton(21, Text(9), axes, AxisSystem == 1)};
  }
  const int locks = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(n.lockGroup), UiLineHeightFor(3));
  for (int k = 0; k < 3; ++k)
    EditToolbar.lockButtons[std::size_t(k)] = c.RadioButton(50 + k, Text(n.lock + k), locks, AxisLock == k);
  c.Group(Text(n.position), UiLineHeightFor(4) + 4);
  CoordinateFieldIds = {c.NumberField(23, "&X", 0, 1, 1.0), c.NumberField(25, "&Y", 0, 1, 1.0),
                        c.NumberField(31, "&Z", 0, 1, 1.0)};
  EditToolbar.applyButton = c.PushButton(27, Text(n.apply));
  if (objects) {
    c.Group(Text(16), UiLineHeightFor(3) + 4);
    EditToolbar.dropButton = c.PushButton(16, Text(17));
    const int drops = GetFreeRadioGroupNumber(c.Window());
    EditToolbar.dropCombo = c.RadioButton(60, Text(18), drops, DropChoice == 0);
    c.RadioButton(61, Text(19), drops, DropChoice == 1);
  }
  g_gadgets = c.Made();
  if (objects) ShowSelectionCoordinates(3);
  else ShowViewCentreFields(3);
}

void UpdateKeyPathSlider() {
  CurrentPathKey = -1;
  const int id = EditToolbar.keyPathSlider;
  if (id == 0 || CurrentFrame == 0) return;
  const int a = ActiveObject();
  if (a != 0) {
    const int index = a - 1;
    for (int k = 1; k <= KeyCount[0][std::size_t(index)]; ++k) {
      const int frame = KeyFrame(0, index, k);
      if (frame > CurrentFrame) break;
      if (frame == CurrentFrame) {
        CurrentPathKey = k;
        break;
      }
    }
  }
  SetGadgetEnabled(id, CurrentPathKey != -1);
  SetSliderGadgetValue(id, CurrentPathKey != -1 ? std::max(1, int(KeyPathSpline(a - 1, CurrentPathKey))) : 1);
}

void KeyPathCommand() {
  const int a = ActiveObject();
  if (CurrentPathKey == -1 || a == 0) return;
  const int value = std::clamp(int(std::floor(GadgetResultNumber)), 0, 100);
  std::uint8_t& stored = KeyPathSpline(a - 1, CurrentPathKey);
  if (stored == value) return;
  stored = std::uint8_t(value);
  if (EditToolbar.keyPathSlider) SetSliderGadgetValue(EditToolbar.keyPathSlider, value);
  EditUndoDeferred = 1;
}

void UpdateEditToolbarState() {
  UpdateUVPanelState();
  const bool target = HasEditTarget == 1 || (EditModeVariant == 1 && SubSelectionTarget == 1);
  const bool fields = EditModeVariant == 1 ? true : (HasEditTarget == 1 && (AxisEditing != 1 || ActiveObject() != 0));
  if (EditModeVariant == 2 && AxisSystem == 1 && ActiveObject() == 0) {
    AxisSystem = 0;
    EditAxisSystemSaved = 0;
    RestoreAxisLockForMode();
    if (EditToolbar.axisButtons[0]) SelectRadioGadget(EditToolbar.axisButtons[0], 1);
  }
  if (EditToolbar.axisButtons[1]) SetGadgetEnabled(EditToolbar.axisButtons[1], KinematicsMode == 0 && ActiveObject() != 0);
  for (int id : CoordinateFieldIds)
    if (id) SetGadgetEnabled(id, fields);
  if (EditToolbar.applyButton) SetGadgetEnabled(EditToolbar.applyButton, target);
  if (EditToolbar.dropButton) SetGadgetEnabled(EditToolbar.dropButton, fields && AxisEditing == 0);
  for (int k = 1; k <= 3; ++k) {
    const int id = EditToolbar.selectionButtons[std::size_t(k)];
    if (!id) continue;
    if (CurrentFrame != 0) HideGadget(id);
    else ShowGadget(id);
  }
  UpdateKeyPathSlider();
}

// ---- Numeric entry -----------------------------------------------------------------

void CoordinateFieldCommand(int command) {
  const int k = command == 23 ? 0 : (command == 25 ? 1 : 2);
  constexpr double H = WorldHalfLimit;
  const double value = std::clamp(GadgetResultNumber, -H, H);
  const bool stepper = GadgetPressPart == PressStepperDown || GadgetPressPart == PressStepperUp;
  if (EditModeVariant == 1) {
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
    ShowSelectionCoordinates(3);
    return;
  }
  const int a = ActiveObject();
  if (LayerEditing == 1) {
    MaterialLayerEntry e;
    if (a != 0 && GetCurrentLayerPlacement(e)) {
      if (!stepper || AxisSystem == 0) {
        PendingOffset[std::size_t(k)] = GadgetResultNumber - e.Origin[std::size_t(k)];
      } else {
        const double d = std::clamp(GadgetResultNumber - e.Origin[std::size_t(k)], -H, H);
        const Coords3& axis = k == 0 ? e.Axis1 : (k == 1 ? e.Axis2 : e.Axis3);
        const double s = d > 0 ? 1 : (d < 0 ? -1 : 0);
        for (int j = 0; j < 3; ++j) PendingOffset[std::size_t(j)] += s * axis[std::size_t(j)];
      }
      const Coords3& c0 = ObjectCentre0[std::size_t(a)];
      for (int j = 0; j < 3; ++j) {
        double& o = PendingOffset[std::size_t(j)];
        const double g = e.Origin[std::size_t(j)], c = c0[std::size_t(j)];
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
    if (MoveObjectAxisFrame(0, command, p[0], p[1], p[2])) EditFieldUndoPending = 1;
    else AxisMoveRefused = 0;
    return;
  }
  const Coords3 pivot = ComputeMovePivot();
  const double d = value - pivot[std::size_t(k)];
  if (a != 0 && AxisSystem == 1 && stepper) {
    const auto axes = ActiveObjectUnitAxes();
    for (int j = 0; j < 3; ++j) PendingOffset[std::size_t(j)] += d * axes[std::size_t(k)][std::size_t(j)];
  } else {
    PendingOffset[std::size_t(k)] += d;
  }
  for (int j = 0; j < 3; ++j) {
    double& o = PendingOffset[std::size_t(j)];
    const double lo = SelectionBounds[std::size_t(2 * j)], hi = SelectionBounds[std::size_t(2 * j + 1)];
    if (hi + o > H) o = H - hi;
    if (lo + o < -H) o = -H - lo;
  }
  EditFieldUndoPending = 1;
  MoveSelectionByDelta();
  InteractiveRedraw = ShowAsBox ? 0 : 1;
  RedrawEverything();
  InteractiveRedraw = 0;
  ShowSelectionCoordinates(3);
}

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
      AxisLock = std::int16_t(command <= 42 ? command - 40 : command - 41);
      if (LayerEditing == 1) LayerObjectLockSaved = AxisLock;
      else EditObjectLockSaved = AxisLock;
      break;
    case 50: case 51: case 52:
      AxisLock = std::int16_t(command - 50);
      if (EditModeVariant == 2 && LayerEditing == 1) LayerWorldLockSaved = AxisLock;
      else if (EditModeVariant == 2) EditWorldLockSaved = AxisLock;
      else ViewEditLockSaved = AxisLock;
      break;
    case 26: KeyPathCommand(); break;
    case 54: case 55: MoveChildrenOff = std::int16_t(command - 54); break;
    case 57: case 58: KeyMoveRelative = std::int16_t(command - 57); break;
    case 60: case 61: DropChoice = command - 60; break;
    case ModeChangeCommand: ModeLoopMessage = 0; break;
    default: break;
  }
}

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
    if (LayerEditing) ApplyPendingOffsets();
    else if (AxisEditing == 0 && ShowAsBox == 1) RedrawEverything();
    int title = 6;
    if (EditModeVariant == 1) title = 8;
    else if (LayerEditing) title = 7;
    else if (AxisEditing) title = 11;
    PushUndoStep(GeneralTexts[std::size_t(title)]);
  }
}

void RunEditMode() {
  GadgetLastEdited = 0;
  if (SelectionMode != 0 && KinematicsMode != 0) KinematicsMode = 0;
  RestoreAxisLockForMode();
  if (EditModeVariant == 1) {
    LayerEditing = 0;
    AxisEditing = 0;
  }
  PendingOffset = {0, 0, 0};
  if (LayerEditing == 0) UpdateSelectionBounds();
  else ResolveCurrentMaterialLayer();
  UpdateGizmoExtents();
  BuildEditToolbar(true);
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
  hooks.refresh = [] {
    RefreshEditToolbarForFrame();
    EditRefreshPending = 1;
    RefreshEditModeNow();
    UpdateEditToolbarState();
  };
  hooks.pass = [] {
    if (KeyMessage == MessageChar && HandleModeCharacter(KeyCode)) KeyMessage = 0;
    EditButtonUpActions();
  };
  RunModeLoop(hooks);
  BuildEditToolbar(false);
  PendingOffset = {0, 0, 0};
}

}  // namespace hv
