// The camera mode (camera_mode.h) and the view and render keys that every
// mode loop shares.
#include "edit/camera_mode.h"

#include <algorithm>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/numbers.h"
#include "core/selection.h"
#include "edit/camera_navigation.h"
#include "edit/edit_mode.h"
#include "edit/hooks.h"
#include "edit/material_layer_choice.h"
#include "edit/toolbar_column.h"
#include "ui/buttons.h"
#include "edit/viewport_mouse.h"
#include "persist/undo.h"
#include "render/render_control.h"
#include "scenetree/hierarchy_box.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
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

// What BuildCameraToolbar made last; its next call deletes these gadgets before anything else.
std::vector<int> g_gadgets;
bool InCameraMode() { return RunningEditorMode() == StateCamera; }

std::string Text(int n) { return n >= 1 && n <= 200 ? LanguageTexts[std::size_t(n)] : std::string(); }

// Gives a reference, so that ChangeAngle can write the angle through it; k is 0, 1 or 2 in the
// order of the toolbar's dials and angle fields.
double& AngleOf(int k) { return k == 0 ? CameraAngle1 : (k == 1 ? CameraAngle2 : CameraAngle3); }

// InteractiveRedraw is set for the length of this one redraw. With ShowAsBox on, a change that was
// not typed into a field also leaves a second redraw to CameraButtonUpActions, which makes it
// without that flag once the mouse buttons are up.
void RedrawAfterChange() {
  InteractiveRedraw = 1;
  if (ShowAsBox && GadgetPressPart != PressFieldEdited) DeferredCameraRedraw = 1;
  RedrawAfterCameraMove();
  InteractiveRedraw = 0;
}

// An id of 0 means that the toolbar is not built, and is skipped.
void SetField(int id, double value, int decimals) {
  if (id != 0) SetFieldGadgetText(id, FormatReal(value, decimals));
}

void PostMenuCommand(int id) {
  MenuCommandPending = 255;
  MenuCommandFromMenuBar = 0;
  PendingMenuCommandId = id;
}

void ShowCameraDial(int k) {
  const int id = CameraToolbar.dials[std::size_t(k)];
  if (id != 0) SetDialGadgetValue(id, FormatReal(AngleOf(k), 1));
}

// A dial and its field share this path. Key room is checked before anything is altered, so a
// refusal leaves angle, keys and undo as they were. In the track masks 2 stands for the angles, 1
// for the position and 8 for the zoom.
void ChangeAngle(int k, int title) {
  const double a = WrapAngle180(GadgetResultNumber);
  if (a != AngleOf(k)) {
    EnsureKeyRoomForHierarchy(CurrentCamera, 2);
    if (KeyRoomAvailable) {
      FieldChangeUndoPending = 1;
      if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) ObjectChanged[CurrentCamera] = 1;
      RequestDeferredUndoStep(GeneralTexts[std::size_t(title)]);
      AngleOf(k) = a;
      // The matrices and axes must follow the new angle before the keys are set and the views
      // drawn.
      SyncCameraFromAngles();
      KeyRecordRelative = 0;
      SetCameraKeys(2);
      RedrawAfterChange();
    }
  }
  // Runs in every case, so a refused entry is replaced by the angle in force, and field and dial
  // agree again.
  SetField(CameraToolbar.angleFields[std::size_t(k)], AngleOf(k), 1);
  ShowCameraDial(k);
}

void ChangePosition(int axis) {
  // The X and Y steppers may orbit, which turns the camera as well as moving it, so they ask for
  // room in tracks 1 and 2 (mask 3); Z only moves it.
  EnsureKeyRoomForHierarchy(CurrentCamera, axis == 2 ? 1 : 3);
  if (KeyRoomAvailable) {
    FieldChangeUndoPending = 1;
    RequestDeferredUndoStep(GeneralTexts[19]);
    const int source = GadgetPressPart;
    // The steppers follow the chosen navigation kind, not simply the field's axis. With kind 1 the
    // X stepper goes along the camera's own right axis and can change all three coordinates; with
    // kind 2 and a step of 5 it orbits by 5 degrees.
    if (source == PressStepperDown || source == PressStepperUp) {
      const double s = source == PressStepperUp ? NavigationStep : -NavigationStep;
      Coords3 d{0, 0, 0};
      d[std::size_t(axis)] = s;
      CameraKeyTracks = (CameraNavigationKind == 2 && axis != 2) ? 3 : 1;
      NavigateCamera(d[0], d[1], d[2]);
    } else {
      Coords3 p = CameraPosition();
      p[std::size_t(axis)] = std::clamp(GadgetResultNumber, -double(WorldHalfLimit), double(WorldHalfLimit));
      CameraKeyTracks = 1;
      PlaceCamera(p);
    }
    // PlaceCamera takes its track mask from this global, so the 3 of an orbit must not last into
    // later moves.
    CameraKeyTracks = 1;
    RedrawAfterChange();
  }
  ShowCameraPosition();
}

}  // namespace

// Requests repeated during a drag collapse into one step with the last title.
// CameraButtonUpActions pushes it only when FieldChangeUndoPending is set too, which is why the
// callers here set both.
void RequestDeferredUndoStep(const std::string& title) {
  DeferredUndoPending = 1;
  DeferredUndoTitle = title;
}

void ShowCameraPosition() {
  if (!InCameraMode()) return;
  const Coords3 p = CameraPosition();
  for (int k = 0; k < 3; ++k) SetField(CameraToolbar.positionFields[std::size_t(k)], p[std::size_t(k)], 1);
}

void ShowCameraValues() {
  if (!InCameraMode()) return;
  for (int k = 0; k < 3; ++k) {
    SetField(CameraToolbar.angleFields[std::size_t(k)], AngleOf(k), 1);
    ShowCameraDial(k);
  }
  ShowCameraPosition();
  SetField(CameraToolbar.zoomField, CameraZoom, 0);
}

void RefreshCameraModeNow() {
  UpdateSelectionBounds();
  for (int id : {CameraToolbar.aimButton, CameraToolbar.moveButton})
    if (id != 0) SetGadgetEnabled(id, HasEditTarget != 0);
  // At animation frames the facet and point buttons are hidden; the object button at index 0
  // stays.
  for (int k = 1; k <= 2; ++k) {
    const int id = CameraToolbar.selectionButtons[std::size_t(k)];
    if (id == 0) continue;
    if (CurrentFrame != 0) HideGadget(id);
    else ShowGadget(id);
  }
  ShowCameraValues();
}

void UpdateSelectionBoundsForTools() { UpdateSelectionBounds(); }

void BuildCameraToolbar(bool build) {
  // The old gadgets go and all ids return to 0 first. A call with build off, or a column that is
  // not ready, thus leaves ids that SetField and the refresh skip.
  DeleteGadgets(g_gadgets);
  CameraToolbar = CameraToolbarIds{};
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  LoadLanguageSection(19, 1, 21);
  c.Heading(Text(1));
  const int selection = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(2), UiLineHeight + 32);
  // The leading number of each entry, as of the dials, fields and buttons below, is the command id
  // that HandleCameraModeCommand switches on.
  c.PictureRow({{25, "SelOb.bmp", Text(3), SelectionMode == 0},
                {22, "SelFac.bmp", Text(4), SelectionMode == 2},
                {23, "SelPnt.bmp", Text(5), SelectionMode == 1}},
               28, 28, selection, CameraToolbar.selectionButtons.data());
  // Pitch, heading and bank dials side by side, each a third of the row,
  // over a frame of their fields and the step.
  const int third = c.Width() / 3 - UiCharWidth / 2;
  c.Skip(2);
  CameraToolbar.dials = {c.Dial(1, Text(6) + " ", CameraAngle1, 0, DialArrow, third),
                         c.Dial(2, Text(7) + " ", CameraAngle2, 90, DialArrow, third),
                         c.Dial(4, Text(8) + " ", CameraAngle3, 0, DialLine, 0)};
  c.Group(std::string(), UiLineHeightFor(4));
  CameraToolbar.angleFields = {c.NumberField(5, Text(9), CameraAngle1, 1, NavigationStep),
                               c.NumberField(8, Text(10), CameraAngle2, 1, NavigationStep),
                               c.NumberField(11, Text(11), CameraAngle3, 1, NavigationStep)};
  CameraToolbar.stepField = c.NumberField(14, Text(12), NavigationStep, 1, 1.0);
  c.Group(Text(13), UiLineHeightFor(3));
  const Coords3 p = CameraPosition();
  CameraToolbar.positionFields = {c.NumberField(18, "&X ", p[0], 1, NavigationStep),
                                  c.NumberField(21, "&Y ", p[1], 1, NavigationStep),
                                  c.NumberField(24, "&Z ", p[2], 1, NavigationStep)};
  const int navigation = GetFreeRadioGroupNumber(c.Window());
  c.Group(Text(14), UiLineHeightFor(3));
  CameraToolbar.navigationButtons = {c.RadioButton(27, Text(15), navigation, CameraNavigationKind == 0),
                                     c.RadioButton(28, Text(16), navigation, CameraNavigationKind == 1),
                                     c.RadioButton(29, Text(17), navigation, CameraNavigationKind == 2)};
  c.Group(std::string(), UiLineHeightFor(1));
  CameraToolbar.zoomField = c.NumberField(35, Text(18), CameraZoom, 0, NavigationStep);
  CameraZoomField = CameraToolbar.zoomField;
  // Aim at and move to the selection centre, side by side.
  c.Group(Text(19), UiLineHeight + 8);
  // Both buttons use the top read here, and the row is skipped only after the second. Each is
  // seven and a half characters wide: 60 for a UiCharWidth of 8.
  const int w = UiCharWidth * 15 / 2, top = c.NextTop();
  CameraToolbar.aimButton = c.Keep(CreateButtonGadget(c.Window(), 38, c.RowLeft(), top, w, UiLineHeight + 4, Text(20),
                                                      ButtonStylePush, 0, "", ""));
  CameraToolbar.moveButton = c.Keep(CreateButtonGadget(c.Window(), 39, c.RowLeft() + w + 2, top, w, UiLineHeight + 4,
                                                       Text(21), ButtonStylePush, 0, "", ""));
  c.Skip(UiLineHeight + 8);
  g_gadgets = c.Made();
}

void HandleCameraModeCommand(int command) {
  ClearRenderStop();
  if (ModeLoopMessage != CommandMessage) return;
  if (command >= 1100 && command <= 1150) return;  // the time bar's own
  switch (command) {
    case 1: case 5: ChangeAngle(0, 16); break;
    case 2: case 8: ChangeAngle(1, 17); break;
    case 4: case 11: ChangeAngle(2, 18); break;
    case 14: {
      double s = WrapAngle180(GadgetResultNumber);
      // A step of 0 would make the steppers do nothing, so zero is jumped over: down from 1 gives
      // -1, up from -1 gives 1, and a typed 0 becomes 1.
      if (s == 0) s = GadgetPressPart == PressStepperDown ? -1 : 1;
      NavigationStep = s;
      SetField(CameraToolbar.stepField, s, 1);
      break;
    }
    case 18: ChangePosition(0); break;
    case 21: ChangePosition(1); break;
    case 24: ChangePosition(2); break;
    case 25: case 22: case 23: {
      // The command ids do not run with the mode numbers: 25 is mode 0, 22 is mode 2 and 23 is
      // mode 1. Leaving mode 1 or 2 clears the sub-selection, which belongs to that mode.
      const int mode = command == 25 ? 0 : (command == 22 ? 2 : 1);
      if (mode == SelectionMode) break;
      if (SelectionMode != 0) ClearSubSelection(true);
      SelectionMode = std::int16_t(mode);
      EditRefreshPending = 1;
      RefreshHierarchyBox();
      SetAllViewportRedrawFlags(true);
      RefreshCameraModeNow();
      RedrawAllViewports();
      break;
    }
    case 27: case 28: case 29: CameraNavigationKind = std::int16_t(command - 27); break;
    case 35:
      EnsureKeyRoomForHierarchy(CurrentCamera, 8);
      if (KeyRoomAvailable) {
        FieldChangeUndoPending = 1;
        RequestDeferredUndoStep(GeneralTexts[20]);
        // A typed 0 becomes 1 and 9000 becomes 5000; the field is rewritten below, so it shows the
        // value really in use.
        CameraZoom = std::clamp(GadgetResultNumber, 1.0, 5000.0);
        SetCameraKeys(8);
        RedrawAfterChange();
      }
      SetField(CameraToolbar.zoomField, CameraZoom, 0);
      break;
    case 38: case 39: {
      double x = 0, y = 0, z = 0;
      // Without a selection centre nothing changes. Aiming alters only the angles and needs room
      // in track 2; moving alters only the position and needs track 1.
      if (!ComputeSelectionCentre(x, y, z)) break;
      EnsureKeyRoomForHierarchy(CurrentCamera, command == 38 ? 2 : 1);
      if (!KeyRoomAvailable) break;
      FieldChangeUndoPending = 1;
      RequestDeferredUndoStep(GeneralTexts[command == 38 ? 21 : 22]);
      if (command == 38) {
        if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) ObjectChanged[CurrentCamera] = 1;
        // AimCameraAt only computes the angles; the sync after it turns the camera.
        AimCameraAt(x, y, z);
        SyncCameraFromAngles();
        KeyRecordRelative = 0;
        SetCameraKeys(2);
      } else {
        CameraKeyTracks = 1;
        PlaceCamera({x, y, z});
      }
      RedrawAfterCameraMove();
      ShowCameraValues();
      break;
    }
    case ModeChangeCommand: ModeLoopMessage = 0; break;
    default: break;
  }
}

// Characters of the second key table: the wheel's "+" and "-", the view
// and aim commands and the render keys.
bool HandleModeCharacter(int character) {
  switch (character) {
    case '+': case '-':
      // While a mouse button is held the key is taken but ignored, so a running drag is not
      // disturbed. Otherwise it acts as one wheel notch, 120 in the Windows convention.
      if (MouseButtonsDown() != 0) return true;
      if (EditHookTable.viewportWheel) EditHookTable.viewportWheel(16, character == '+' ? 120 : -120);
      return true;
    case 3: PostMenuCommand(220); return true;
    case 'v': PostMenuCommand(198); return true;
    case 'c': PostMenuCommand(299); return true;
    case 's': case 'S': case 'f': case 'F':
      // Case matters: the small letters request a single picture, the capitals the animation.
      RenderRequest = character == 's' ? RenderDrawCameraView
                    : character == 'S' ? RenderDrawAnimation
                    : character == 'f' ? RenderRayTraceImage : RenderRayTraceAnimation;
      DispatchRenderRequest();
      return true;
    default: return false;
  }
}

// The button-up actions of a camera-mode pass.
static void CameraButtonUpActions() {
  // Called by the mode loop on its passes, this waits until all buttons are up, so a whole drag
  // ends in one undo step and at most one final redraw.
  if (MouseButtonsDown() != 0 || !FieldChangeUndoPending) return;
  FieldChangeUndoPending = 0;
  if (DeferredUndoPending) {
    DeferredUndoPending = 0;
    PushUndoStep(DeferredUndoTitle);
  }
  if (DeferredCameraRedraw) {
    DeferredCameraRedraw = 0;
    RedrawAfterCameraMove();
  }
}

void RunCameraMode() {
  GadgetLastEdited = 0;
  LayerEditing = 0;
  AxisEditing = 0;
  // Makes up for redraws that were held back before the mode was entered.
  if (ViewportRedrawSuppressed) {
    ViewportRedrawSuppressed = 0;
    SetAllViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  }
  BuildCameraToolbar(true);
  // Has to follow the build, because it fills and enables gadgets through the ids stored there.
  RefreshCameraModeNow();
  ModeLoopHooks hooks;
  hooks.command = HandleCameraModeCommand;
  hooks.refresh = [] {
    EditRefreshPending = 1;
    RefreshCameraModeNow();
  };
  hooks.helpContext = 46;
  hooks.pass = CameraButtonUpActions;
  RunModeLoop(hooks);
  BuildCameraToolbar(false);
  // BuildCameraToolbar(false) resets CameraToolbar but not this separate copy of the zoom field's
  // id.
  CameraZoomField = 0;
}

}  // namespace hv
