// The viewports' and the profile editor's mouse events (viewport_events.h).
//
// Contents: helpers / press / move / release / click / wheel / event subs /
// profile control / install

#include "app/viewport_events.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/animation_modes.h"
#include "animation/keys.h"
#include "animation/mode_mouse.h"
#include "app/defaults.h"
#include "app/dispatcher.h"
#include "app/frame_paint.h"
#include "app/layouts.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "app/redraw.h"
#include "app/toolbars.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/bone_mode.h"
#include "edit/deform_mode.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/material_layer_choice.h"
#include "edit/mode_refresh.h"
#include "edit/viewport_mouse.h"
#include "editors/profile/profile_viewport.h"
#include "persist/camera_block.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "platform/controls.h"
#include "render/render_control.h"
#include "ui/alerts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/opengl.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Helpers -------------------------------------------------------------------

namespace {

// Turns the mouse events of the viewports and the profile control into gestures held in one set of
// shared words. A press takes the capture, chooses NavigateOp and raises ViewportPressActive or
// SubPickPressActive. Moves hand the position to the current mode's handler through MouseX and
// MouseY. The release tells a click from a drag by DragMoved, pushes an undo step when there is a
// title, and resets the words last. The wheel stands outside this cycle, and its camera zoom
// pushes its own step. The attach and install procedures at the end connect all this to the
// controls and hooks.
bool StateIn(std::initializer_list<int> states) {
  return std::find(states.begin(), states.end(), int(EditorMode)) != states.end();
}

// The view kind of the window's viewport, -1 for a window that is none.
int ViewKindOf(WindowId window) {
  // The search answers 0 for a window that is no viewport, so the viewport numbers start at 1.
  const int v = FindViewportByWindow(window);
  return v == 0 ? -1 : ViewportRecords[v].ViewKind;
}
bool IsCameraViewWindow(WindowId window) { return ViewKindOf(window) == 0; }
bool IsAxisViewWindow(WindowId window) { return IsAxisView(ViewKindOf(window)); }

// MouseCaptured records that the capture was taken here; ReleaseHeldCapture releases it only while
// that flag is up, so a release event without a press before it does nothing.
void Capture(WindowId window) {
  SetCapture(window);
  MouseCaptured = true;
}

void ReleaseHeldCapture() {
  if (!MouseCaptured) return;
  ReleaseCapture();
  MouseCaptured = false;
}

// The current mode's handler for a drag step or a click.
void CallModeHandler(WindowId window) {
  switch (EditorMode) {
    case ModeEditObjects:
    case ModeEditViews: HandleEditModeMouse(window); break;
    case ModeScaleTool: HandleScaleToolMouse(window); break;
    case ModeRotateTool: HandleRotateToolMouse(window); break;
    case ModeCamera: HandleCameraModeMouse(window); break;
    case ModeMeshEdit: HandleMeshEditMouse(window, -1); break;
    case ModeDeform: DragDeformParameter(window); break;
    case ModeBones: BoneModeMouseDrag(window); break;
    default: break;
  }
}

// The current mode's refresh after the wheel changed a selection.
void RefreshCurrentMode() {
  switch (EditorMode) {
    case ModeEditObjects:
    case ModeEditViews: RefreshEditMode(); break;
    case ModeScaleTool: RefreshScaleTool(); break;
    case ModeRotateTool: RefreshRotateTool(); break;
    case ModeCamera: RefreshCameraMode(); break;
    case ModeMeshEdit: RefreshMeshEditMode(); break;
    case ModeBones: RefreshBoneBinding(); break;
    default: break;
  }
}

void RedrawAllMarked() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// The window the gesture under way started in (0 when idle): losing the
// focus ends the gesture only there, since the focus events of the window
// left behind may reach the program after the press in another one.
WindowId g_pressWindow = 0;

// Returns a reference, so the answer for a number out of range must be a string that outlives the
// call, hence the static.
const std::string& GeneralText(int n) {
  static const std::string none;
  return n >= 0 && n <= GeneralTextMax ? GeneralTexts[std::size_t(n)] : none;
}

}  // namespace

WindowId ViewportWindowOf(int index) {
  if (index < 1 || index > ViewportRecordMax) return 0;
  return ViewportRecords[std::size_t(index)].Window;
}

void ReadMouse(WindowId window) {
  int x = 0, y = 0;
  GetMousePositionInWindow(window, &x, &y);
  // Clamped before narrowing: 40000 becomes 32767, where the bare cast would wrap it to -25536 and
  // throw the pointer to the other side.
  MouseX = std::int16_t(std::clamp(x, -32768, 32767));
  MouseY = std::int16_t(std::clamp(y, -32768, 32767));
}

void TakeEventMouse(float x, float y) {
  // Rounds halves away from zero, so 12.5 becomes 13, then clamps to 16 bits as ReadMouse does. It
  // uses the event's own position, while ReadMouse asks where the cursor is now.
  MouseX = std::int16_t(std::clamp(int(std::lround(x)), -32768, 32767));
  MouseY = std::int16_t(std::clamp(int(std::lround(y)), -32768, 32767));
}

// BothButtonsPressed is left alone on purpose of order: it has to outlast the first release of a
// both-button press (see ViewportMenuBlocked). BothButtonDrag is cleared by EndViewportDrag
// itself, and the capture by ReleaseHeldCapture.
void ResetViewportDragState() {
  g_pressWindow = 0;
  DragMoved = 0;
  ViewportPressActive = 0;
  SubPickPressActive = 0;
  SuppressUndoOnRelease = 0;
  CrosshairGrabbed = 0;
  FirstDragStep = 255;
  NavigateOp = 0;
}

// ---- Press -------------------------------------------------------------------------

namespace {

// The selection level a left press works at: SelectionMode, or the object
// level where points and facets do not apply.
int PressSelectionLevel() {
  // Each test here drops to the object level; SelectionMode counts only when all of them pass.
  // With SelectionMode 1 but SelectionPresent 0, for example, the press still picks objects.
  if (EditorMode == ModeBones && BoneSkinPointMode != 0 && BoneSkinTool == 0) return 0;
  if (!StateIn({1, 2, 3, 4, 6, 7, 10})) return 0;
  if (StateIn({1, 3, 4}) && LayerEditing == 1) return 0;
  if (SelectionPresent == 0) return 0;
  return SelectionMode;
}

// NavigateOp and the press flag of a left press by the modifiers.
void ChooseNavigateOp(WindowId window, int shift) {
  const bool objectLevel = PressSelectionLevel() == 0;
  // Raises one of the two press flags. ViewportPressActive leads to drags and object picks,
  // SubPickPressActive to a point or facet click at the release.
  auto take = [](int op, bool objectFlag) {
    NavigateOp = std::int16_t(op);
    if (objectFlag) ViewportPressActive = 255;
    else SubPickPressActive = 255;
  };
  NavigateOp = 0;
  switch (shift & (ShiftKey | CtrlKey | AltKey)) {
    case 0: take(NavigateReplace, objectLevel); break;
    case ShiftKey: take(NavigateRemove, objectLevel); break;
    case CtrlKey: take(NavigateAdd, objectLevel); break;
    case ShiftKey | CtrlKey:
      // Below the object level this combination raises no flag, so the moves call no handler and
      // the release picks nothing.
      if (objectLevel) take(NavigateWithDescendants, true);
      break;
    case AltKey:
      // At object level only the camera view navigates along its depth.
      if (!objectLevel || IsCameraViewWindow(window)) take(NavigateDepth, true);
      break;
    case CtrlKey | AltKey:
      // Picks an object even at point or facet level, so it raises the object flag;
      // EndViewportDrag tests for this operation to let the pick through. At object level Shift
      // with Ctrl does the same job.
      if (!objectLevel) take(NavigateWithDescendants, true);
      break;
    default: break;
  }
}

}  // namespace

void ViewportMouseDown(WindowId window, int button, int shift, float x, float y) {
  if (ViewportPlaybackActive) return;
  SuppressUndoOnRelease = 0;
  // Accepts the left button, the right button or both reported together; for another mask the
  // gesture words of an earlier press stay as they are.
  if (button != ButtonLeft && button != ButtonRight && button != (ButtonLeft | ButtonRight)) return;

  g_pressWindow = window;
  PressPointX = x;
  PressPointY = y;
  FirstDragStep = 255;
  IgnoreFirstMove = 255;
  BothButtonDrag = 0;
  BothButtonsPressed = 0;

  if (button == (ButtonLeft | ButtonRight)) {
    // An axis view needs no press flag here, since ViewportMouseMove tests BothButtonDrag before
    // it looks at the flags.
    ViewportPressActive = IsCameraViewWindow(window) ? 255 : 0;
    SubPickPressActive = 0;
    NavigateOp = 0;
    BothButtonDrag = 255;
    BothButtonsPressed = 255;
    Capture(window);
    DragMoved = 0;
    return;
  }

  if (InProfileEditor()) {
    DragMoved = 0;
    // The profile editor takes a plain left press. The point is picked or added now and not at the
    // release, so the moves that follow can drag it at once.
    if (button != ButtonLeft || (shift & (ShiftKey | CtrlKey | AltKey)) != 0) return;
    ViewportPressActive = 255;
    Capture(window);
    ReadMouse(window);
    PickOrAddProfilePoint();
    return;
  }

  // Presses while a render, the UV template or an AVI export is made are
  // dropped.
  if (RenderBusy) return;

  if (button == ButtonLeft) {
    Capture(window);
    DragMoved = 0;
    // Both flags go down first because ChooseNavigateOp raises at most one and, for some key
    // combinations, none; a flag left from before would start the wrong gesture.
    ViewportPressActive = 0;
    SubPickPressActive = 0;
    ChooseNavigateOp(window, shift);
    // Must follow ChooseNavigateOp, which decides whether the press flag is up.
    if (ViewportPressActive) ForwardMeshEditPress(window);
    if ((shift & (ShiftKey | CtrlKey | AltKey)) == 0 && StateIn({3, 4, 7, 10}))
      GrabCrosshairAtMouse(window);
    return;
  }

  // The right button alone: a drag in a camera view moves along its depth.
  Capture(window);
  // In an axis view a right press does no more than hold the capture until the release opens the
  // menu.
  DragMoved = 0;
  if (IsCameraViewWindow(window)) {
    NavigateOp = NavigateDepth;
    ViewportPressActive = 255;
  }
}

// The second argument 0 marks the press call. Drag steps and clicks reach the same handler through
// CallModeHandler with -1.
void ForwardMeshEditPress(WindowId window) {
  if (EditorMode != ModeMeshEdit || MeshEditAltDragArmed == 0 || !IsAxisViewWindow(window)) return;
  ReadMouse(window);
  HandleMeshEditMouse(window, 0);
}

// ---- Move ------------------------------------------------------------------------------

void ViewportMouseMove(WindowId window, int, float x, float y) {
  // The flag drops at the first move wherever it is. Only a move reporting exactly the press point
  // is swallowed, so a real first step is not lost.
  if (IgnoreFirstMove) {
    IgnoreFirstMove = 0;
    if (x == PressPointX && y == PressPointY) return;
  }
  if (InProfileEditor()) {
    // The profile point follows the mouse only during a press and while no alert is queued.
    if (AlertQueueCount == 0 && ViewportPressActive) {
      TakeEventMouse(x, y);
      MoveProfilePointToMouse();
    }
    return;
  }
  if (ViewportPlaybackActive || RenderBusy || AlertQueueCount > 0) return;
  // A band or an axis-frame drag runs its own loop: it follows the moves
  // through the mouse words only.
  if (BandLoopActive) {
    TakeEventMouse(x, y);
    return;
  }
  const int kind = ViewKindOf(window);
  if (kind < 0) return;
  const bool camera = kind == 0;

  if (BothButtonDrag) {
    TakeEventMouse(x, y);
    if (camera) {
      // The handler takes the kind of navigation from this global, so it is borrowed for the one
      // call and given back; the user's chosen kind survives the both-button drag.
      const std::int16_t kept = CameraNavigationKind;
      CameraNavigationKind = 2;  // orbit
      HandleCameraModeMouse(window);
      CameraNavigationKind = kept;
    } else {
      const std::int16_t kept = AxisLock;
      AxisLock = 3;  // neither axis locked
      DragViewCentre(window);
      AxisLock = kept;
      // Tells the release that the view moved: EndViewportDrag pushes its step for a both-button
      // drag only when this is set.
      DragMoved = 255;
    }
    return;
  }

  // A plain point or facet press that moves becomes the mode's drag (its
  // rubber band).
  if (NavigateOp == NavigateReplace && SubPickPressActive) {
    SubPickPressActive = 0;
    ViewportPressActive = 255;
  }

  // A plain sub-pick press was turned into a drag just above, so the second case serves the Shift
  // and Ctrl presses at point or facet level, until DragMoved is set. Depth navigation counts in
  // camera views, and in other views in mesh editing.
  const bool callHandler = (ViewportPressActive && NavigateOp == NavigateReplace) ||
                           (SubPickPressActive && !DragMoved) ||
                           (ViewportPressActive && NavigateOp == NavigateDepth &&
                            EditorMode == ModeMeshEdit && !camera) ||
                           (ViewportPressActive && NavigateOp == NavigateDepth && camera);
  if (callHandler) {
    // In a camera view plain and depth drags go to the camera handler whatever the current mode
    // is.
    if (camera && (NavigateOp == NavigateReplace || NavigateOp == NavigateDepth)) {
      // A depth navigation ends as a drag and opens no menu at its release.
      if (NavigateOp == NavigateDepth) BothButtonDrag = 255;
      TakeEventMouse(x, y);
      HandleCameraModeMouse(window);
      return;
    }
    // At point or facet level with nothing selected anywhere the tools
    // have nothing to drag.
    if (StateIn({1, 3, 4}) && ViewportPressActive && SelectionMode != 0 && AnySubSelection == 0 &&
        LayerEditing == 0)
      return;
    TakeEventMouse(x, y);
    // Camera mode has no drag in an axis view. Marking the press as moved keeps the release from
    // treating it as a click and picking an object.
    if (EditorMode == ModeCamera && !camera && ViewportPressActive) DragMoved = 255;
    else CallModeHandler(window);
    return;
  }

  // A Shift or Ctrl press that moves picks once, at its first move.
  if (ViewportPressActive && !DragMoved &&
      (NavigateOp == NavigateRemove || NavigateOp == NavigateAdd) &&
      StateIn({1, 2, 3, 4, 6, 7, 9, 10})) {
    // Set before the pick, so later moves skip this block and the release, which picks for unmoved
    // presses, does not pick a second time.
    DragMoved = 255;
    TakeEventMouse(x, y);
    PickObjectAtMouse(window);
  }
}

// ---- Release -------------------------------------------------------------------------------

namespace {

// A moved drag of NavigateOp 0 finishes its drawing: drags that showed the
// selection as boxes redraw fully now. The first rule that matches applies.
void FinishDragDrawing() {
  const bool boxes = ShowAsBox == 1;
  const int state = EditorMode;
  if (boxes && ((state == ModeEditObjects && KinematicsMode == 0 && AxisEditing == 0) ||
                state == ModeEditViews)) {
    // With boxes shown, object edits outside layer editing redraw every viewport; layer edits and
    // view moves apply their pending offsets instead.
    if (state == ModeEditObjects && LayerEditing == 0) RedrawAllMarked();
    else ApplyPendingOffsets();
  } else if (boxes && state == ModeEditObjects && KinematicsMode != 0) {
    RedrawAllMarked();
    ShowSelectionCoordinates(3);
  } else if (state == ModeEditObjects && LayerEditing == 1) {
    // Reached with boxes off, or with boxes on while an axis is edited; the two rules above take
    // the other box cases.
    ApplyPendingOffsets();
  } else if (boxes && state == ModeScaleTool && LayerEditing == 0) {
    if (!CrosshairGrabbed) RedrawAllMarked();
  } else if (boxes && state == ModeRotateTool && LayerEditing == 0) {
    // In axis editing the selection is redrawn only when deformers are displayed; otherwise a
    // grabbed crosshair suppresses the redraw, as it does for the scale tool.
    if ((AxisEditing == 0 && !CrosshairGrabbed) || (AxisEditing == 1 && DeformerDisplayOn))
      RedrawAllMarked();
  }
}

bool GroupHasActiveObject() {
  // The group number is held within 0 to ObjectGroupCount, so a number outside reads the nearest
  // slot and not past the array.
  const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  return GroupActiveObject[std::size_t(group)] != 0;
}

}  // namespace

// The order of the tests decides when several states hold at once: editing objects with
// LayerEditing 1 and KinematicsMode 2 gives text 7, not 70. No title means that EndViewportDrag
// records no step, as for a scale or rotate drag that held the crosshair.
std::string DragUndoTitle() {
  switch (EditorMode) {
    case ModeEditViews: return GeneralText(8);
    case ModeEditObjects:
      if (LayerEditing == 1) return GeneralText(7);
      if (KinematicsMode == 1) return GeneralText(69);
      if (KinematicsMode == 2) return GeneralText(70);
      return GeneralText(AxisEditing == 1 ? 11 : 6);
    case ModeScaleTool:
      if (CrosshairGrabbed) return "";
      return GeneralText(LayerEditing == 1 ? 10 : 9);
    case ModeRotateTool:
      if (CrosshairGrabbed) return "";
      if (LayerEditing == 1) return GeneralText(14);
      if (AxisEditing == 1 && GroupHasActiveObject()) return GeneralText(15);
      return GeneralText(13);
    case ModeDeform:
      if (!DeformDragDone) return "";
      if (DeformPage == 0) return GeneralText(26);
      if (DeformPage == 1) return GeneralText(28);
      if (DeformPage == 2) return GeneralText(30);
      return "";
    case ModeMeshEdit:
      if (MeshEditTool == 0 && HasEditTarget == 1 && SelectionMode != 0) return GeneralText(39);
      return "";
    default: return "";
  }
}

void EndViewportDrag(WindowId window) {
  if (ViewportPlaybackActive) return;

  // Depth navigation in a camera view ends here too, because its moves raise BothButtonDrag. A
  // pending undo skips this branch so that its own title can be used below.
  if (BothButtonDrag && !PendingUndo) {
    BothButtonDrag = 0;
    // Without movement no step is pushed, but the words are still reset.
    if (DragMoved) {
      if (ShowAsBox == 1) RedrawAxisViewports();
      PushUndoStep(GeneralText(8));
    }
    ResetViewportDragState();
    return;
  }
  BothButtonDrag = 0;

  std::string title;
  if (ViewportPressActive && !InProfileEditor()) {
    if (!DragMoved) {
      // A click picks the object under the pointer.
      if (SelectionMode == 0 || NavigateOp == NavigateWithDescendants || EditorMode == ModeBones ||
          (StateIn({1, 3, 4}) && LayerEditing == 1) || (SelectionMode != 0 && SelectionPresent == 0)) {
        // The position is read afresh, since a plain press need not have stored one and no move
        // may have followed.
        ReadMouse(window);
        PickObjectAtMouse(window);
      }
    } else if (PendingUndo) {
      // A title left by a handler outranks the one chosen by mode. Both pending flags are taken
      // down here, or the next gesture would record and redraw them again.
      title = PendingUndoTitle;
      PendingUndo = 0;
      if (CameraRedrawPending) {
        RedrawAfterCameraMove();
        CameraRedrawPending = 0;
      }
    } else if (NavigateOp == NavigateReplace) {
      FinishDragDrawing();
      // Taken before the reset at the end, because the title depends on CrosshairGrabbed.
      title = DragUndoTitle();
    }
  } else if (!ViewportPressActive && SubPickPressActive) {
    // A moved sub-pick press also arrives here; ViewportSubPickClick returns at once for it
    // because DragMoved is set.
    ViewportSubPickClick(window);
  }

  // Stands outside the branches above, so it holds for clicks as well as drags and replaces a
  // title chosen there: text 41 wins over text 39.
  if (EditorMode == ModeMeshEdit && MeshDragChanged) {
    MeshDragChanged = 0;
    title = GeneralText(41);
  }
  if (!title.empty() && !SuppressUndoOnRelease) PushUndoStep(title);
  // Comes last, since the steps above still read the press flags, NavigateOp, DragMoved and
  // SuppressUndoOnRelease.
  ResetViewportDragState();
}

// ---- Click -----------------------------------------------------------------------------------

void ViewportSubPickClick(WindowId window) {
  if (InProfileEditor() || DragMoved) return;
  CurrentViewport = FindViewportByWindow(window);
  // Up only around the handler call. Drag steps reach the same handler with it at 0, which is how
  // the two can be told apart.
  SubPickClickCall = 255;
  ReadMouse(window);
  CallModeHandler(window);
  SubPickClickCall = 0;
}

// ---- Wheel -----------------------------------------------------------------------------------

namespace {

// The middle button with the wheel: the last point or facet click again,
// the next candidate in depth in the wheel's direction.
void RepeatSubPickInDepth(int delta) {
  // Without another candidate in that direction nothing is marked as changed and nothing is
  // redrawn.
  if (!StepLastPickInDepth(delta)) return;
  ChangeMade = 255;
  EditRefreshPending = 1;
  // The request words are set before RefreshCurrentMode so that the mode's refresh finds them.
  ModeRefreshRequest = 255;
  RefreshCurrentMode();
  RedrawAllMarked();
}

// One entry of the zoom list per wheel message: forward towards its start
// (1 %), back towards its end (4000 %).
void StepAxisZoom(int delta) {
  if (ZoomCombo == 0 || !WindowExists(ZoomCombo)) return;
  const int count = ItemCount(ZoomCombo);
  if (count <= 0) return;
  const int current = SelectedIndex(ZoomCombo);
  // At either end the clamp gives the current index back, and the next line returns without a
  // redraw: at entry 0 a forward turn gives -1, clamped to 0.
  const int index = std::clamp(current + (delta > 0 ? -1 : 1), 0, count - 1);
  if (index == current) return;
  const double percent = NumberOfText(ItemText(ZoomCombo, index));
  // Tested before the combo changes, so an entry without a positive number leaves both list and
  // zoom alone. An entry read as 150 gives a zoom of 1.5.
  if (percent <= 0) return;
  SetSelectedIndex(ZoomCombo, index);
  ZoomComboSelection = index;
  AxisViewZoom = percent / 100.0;
  ViewScale = AxisViewZoom;
  RedrawAxisViewports();
}

// The camera zoom by 5 % of itself per notch, forward zooming out.
void StepCameraZoom(int delta) {
  // Room for the keys is secured before CameraZoom changes; a refusal leaves the zoom as it was.
  // The same code, 8, is passed to SetCameraKeys below.
  EnsureKeyRoomForHierarchy(CurrentCamera, 8);
  if (!KeyRoomAvailable) return;
  // The step is proportional to the zoom and linear in delta: from 100, one notch forward (120)
  // gives 95, one back gives 105, and a single message of 240 gives 90. The clamp then keeps it
  // within 1 to 5000.
  const double zoom = CameraZoom + (-delta / double(WheelNotch)) * CameraZoom * CameraZoomStepPerNotch;
  CameraZoom = std::clamp(zoom, CameraZoomMin, CameraZoomMax);
  SetCameraKeys(8);
  // Raised for this one redraw and lowered again, so that later redraws are not taken as
  // interactive.
  InteractiveRedraw = 255;
  RedrawAfterCameraMove();
  InteractiveRedraw = 0;
  PushUndoStep(GeneralText(20));
}

}  // namespace

void ViewportMouseWheel(WindowId window, int keys, int delta) {
  if (ViewportPlaybackActive) {
    // A key release ends the playback in the viewport.
    KeyMessage = MessageKeyUp;
    return;
  }
  if (RenderBusy) return;
  ChangeMade = 0;
  if (delta == 0) return;

  // Any held key, and the profile editor, rule out zooming. This comes before the window is looked
  // up, which lets the mode loops pass window 0 with keys 16.
  if (keys != 0 || InProfileEditor()) {
    const bool subPickState = StateIn({1, 2, 3, 4, 6, 7}) ||
                              (EditorMode == ModeBones && BoneSkinPointMode != 0 && BoneSkinTool != 0);
    if (keys == WheelMiddleAlone && subPickState) RepeatSubPickInDepth(delta);
    return;
  }

  const int kind = ViewKindOf(window);
  if (IsAxisView(kind)) {
    StepAxisZoom(delta);
  } else if (kind == 0) {
    StepCameraZoom(delta);
    // The zoom field is updated here because the wheel changed the number without going through
    // the field.
    if (EditorMode == ModeCamera && CameraZoomField != 0)
      SetFieldGadgetText(CameraZoomField, CameraModeNumberText(CameraZoom));
  }
}

// ---- Event subs --------------------------------------------------------------------------------

void viewport_Paint(int index) {
  const WindowId window = ViewportWindowOf(index);
  if (window == 0 || !WindowExists(window) || PaintSuspended) return;
  RedrawViewportWindow(window);
  // The window is painted now all the same; the flag asks for another painting once the render is
  // over.
  if (RenderBusy) RepaintAfterRender = 255;
}

void viewport_GotFocus(int index) {
  FocusedViewportWindow = ViewportWindowOf(index);
  ViewportFocused = 255;
  DrawActiveViewportFrame(true);
}

void viewport_LostFocus(int index) {
  const WindowId window = ViewportWindowOf(index);
  if ((ViewportPressActive || SubPickPressActive) && window == g_pressWindow) EndViewportDrag(window);
  ViewportFocused = 0;
  DrawActiveViewportFrame(true);
}

void viewport_MouseWheel(int index, int keys, int delta, float, float) {
  const WindowId window = ViewportWindowOf(index);
  // The wheel can arrive at a viewport without the keyboard focus. The active frame moves to it,
  // but the focus itself stays where it is.
  if (window != FocusedViewportWindow) {
    FocusedViewportWindow = window;
    DrawActiveViewportFrame(true);
  }
  ViewportMouseWheel(window, keys, delta);
}

void viewport_MouseDown(int index, int button, int shift, float x, float y) {
  const WindowId window = ViewportWindowOf(index);
  // The focus moves before the new press is recorded, so that a gesture still open in the viewport
  // left behind can be ended first.
  if (window != 0) SetFocus(window);
  // Cleared at each press, so a suppression lasts no longer than the right-button release it was
  // set for.
  ContextMenuSuppressed = 0;
  // The right button pressed during a moved left operation: its release
  // must not open the menu over the drag.
  if ((button & ButtonRight) && ViewportPressActive && DragMoved) {
    // Returning here keeps the left drag's words untouched; starting a new press would reset
    // DragMoved and lose the drag's undo step.
    ContextMenuSuppressed = 255;
    return;
  }
  ViewportMouseDown(window, button, shift, x, y);
}

void viewport_MouseUp(int index, int button, int, float, float) {
  const WindowId window = ViewportWindowOf(index);
  // Released before either path, so the context menu opens with no capture held.
  ReleaseHeldCapture();
  // A right release also ends a both-button or depth drag. A right press that never moved has
  // BothButtonDrag at 0 and goes on to the menu.
  if (button == ButtonLeft || (button == ButtonRight && BothButtonDrag && !ContextMenuSuppressed)) {
    EndViewportDrag(window);
  } else if (button == ButtonRight && !ContextMenuSuppressed) {
    ShowViewportContextMenu(window);
  }
}

void viewport_MouseMove(int index, int, int shift, float x, float y) {
  if (PointerShape != PointerNormal) SetMousePointer(PointerNormal);
  ViewportMouseMove(ViewportWindowOf(index), shift, x, y);
}

void viewport_MenuEvent(int, int itemId) { HandleMenuCommand(itemId); }

// ---- Profile control -------------------------------------------------------------------------

void ExViewport_Paint() {
  if (ProfileViewportWindow == 0 || !WindowExists(ProfileViewportWindow) || PaintSuspended) return;
  RedrawProfileEditor();
}

// Shares the viewports' press procedure, which recognises this control's presses by
// InProfileEditor and not by the window.
void ExViewport_MouseDown(int button, int shift, float x, float y) {
  ViewportMouseDown(ProfileViewportWindow, button, shift, x, y);
}

void ExViewport_MouseUp(int button) {
  ReleaseHeldCapture();
  // Only the left button starts work in the profile editor, so a right release ends nothing and
  // opens no menu.
  if (button == ButtonLeft) EndViewportDrag(ProfileViewportWindow);
}

void ExViewport_MouseMove(int, int shift, float x, float y) {
  ViewportMouseMove(ProfileViewportWindow, shift, x, y);
}

void ResizeProfileViewport() {
  const WindowId control = ProfileViewportWindow;
  if (control == 0 || !WindowExists(control)) return;
  int left = 0, top = 0, width = 0, height = 0;
  GetViewportArea(&left, &top, &width, &height);
  MoveControl(control, left, top, width + SidePanelWidth, height);
  // ProfileBackBuffer owns its bitmap: the old one is deleted before the handle is overwritten, or
  // it would leak at each resize.
  if (ProfileBackBuffer != 0) DeleteObject(ProfileBackBuffer);
  // Measured after MoveControl, so that the new bitmap has the size the control has now.
  const SizeI client = ClientSize(control);
  ProfileBackBuffer = CreateCompatibleBitmap(WindowDc(control), client.width, client.height);
}

// ---- Install ---------------------------------------------------------------------------------

void AttachViewportEventSubs(WindowId control, int index) {
  ControlEvents events;
  // The handlers run long after this procedure has returned, so each keeps its own copy of index.
  events.paint = [index](const RectI&) { viewport_Paint(index); };
  events.gotFocus = [index] { viewport_GotFocus(index); };
  events.lostFocus = [index] { viewport_LostFocus(index); };
  events.mouseWheel = [index](int keys, int delta, float x, float y) {
    viewport_MouseWheel(index, keys, delta, x, y);
  };
  events.mouseDown = [index](int button, int shift, float x, float y) {
    viewport_MouseDown(index, button, shift, x, y);
  };
  events.mouseUp = [index](int button, int shift, float x, float y) {
    viewport_MouseUp(index, button, shift, x, y);
  };
  events.mouseMove = [index](int button, int shift, float x, float y) {
    viewport_MouseMove(index, button, shift, x, y);
  };
  events.menu = [index](int itemId) { viewport_MenuEvent(index, itemId); };
  SetControlEvents(control, std::move(events));
}

void AttachProfileViewportEvents(WindowId control) {
  // No focus, wheel or menu handlers are set for this control; it takes painting and the three
  // mouse events.
  ControlEvents events;
  events.paint = [](const RectI&) { ExViewport_Paint(); };
  events.mouseDown = [](int button, int shift, float x, float y) {
    ExViewport_MouseDown(button, shift, x, y);
  };
  events.mouseUp = [](int button, int, float, float) { ExViewport_MouseUp(button); };
  events.mouseMove = [](int button, int shift, float x, float y) {
    ExViewport_MouseMove(button, shift, x, y);
  };
  SetControlEvents(control, std::move(events));
}

void InstallViewportEvents() {
  // The hooks are plain assignments, so they must be filled before the first viewport control is
  // given its events. The lambdas read the flags when called, not now.
  AttachViewportEvents = AttachViewportEventSubs;
  ViewportPlaybackRunning = [] { return ViewportPlaybackActive != 0; };
  // After a both-button press the second release comes when BothButtonDrag is already 0 and would
  // look like a plain right click. BothButtonsPressed is still set then and blocks the menu.
  ViewportMenuBlocked = [] { return BothButtonsPressed != 0 || RenderBusy != 0; };
  HeaderMenuBlocked = [] { return RenderBusy != 0; };
  // A right release that goes to the menu does not pass through EndViewportDrag, so the words
  // raised by its press need this other way back to idle.
  EndViewportGesture = [] {
    ResetViewportDragState();
    BothButtonsPressed = 0;
  };
}

}  // namespace hv
