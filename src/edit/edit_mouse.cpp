// The editing modes' mouse handlers (viewport_mouse.h) and the edit mode's
// drags (edit_mouse.h).
#include "edit/edit_mouse.h"

#include <algorithm>
#include <cmath>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/kinematics.h"
#include "core/camera_angles.h"
#include "ui/alerts.h"
#include "core/numbers.h"
#include "core/selection.h"
#include "edit/camera_navigation.h"
#include "edit/edit_mode.h"
#include "edit/edit_overlays.h"
#include "edit/hit_tests.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_state.h"
#include "edit/selection_bounds.h"
#include "edit/transform_engine.h"
#include "edit/view_mapping.h"
#include "edit/snapping.h"
#include "edit/viewport_mouse.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "platform/system.h"
#include "ui/gadget_input.h"
#include "render/render_control.h"
#include "ui/gesture_state.h"
#include "ui/hooks.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "viewport/camera_projection.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Returns 0 when the current group has no active object or its stored index lies outside
// 1..ObjectCount. Callers test for 0 before they index the per-object arrays. The group number is
// clamped first, so a stale group cannot index past the group table.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

// Clearing FirstDragStep ends the press phase of a gesture. DragMoveSelection and DragKinematics
// read that flag to tell the press from later moves, so this has to run after them, not before.
void MarkDragStep() {
  DragMoved = 255;
  FirstDragStep = 0;
}

// Gives -1 for a window that is no viewport, because 0 is itself a valid kind, the camera view.
int ViewKindOfWindow(WindowId window) {
  const int v = FindViewportByWindow(window);
  return v == 0 ? -1 : ViewportRecords[std::size_t(v)].ViewKind;
}

void RedrawEverything() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// InteractiveRedraw is raised just for the span of the redraw and dropped again, so later redraws
// are not treated as part of a drag. With ShowAsBox set the flag stays untouched.
void RedrawInteractive() {
  if (ShowAsBox == 0) {
    InteractiveRedraw = 1;
    RedrawEverything();
    InteractiveRedraw = 0;
  } else {
    RedrawEverything();
  }
}

// The world bound on a drag's offset against the stored selection bounds.
void ClampAgainstSelection(Coords3& t) {
  constexpr double H = WorldHalfLimit;
  for (int k = 0; k < 3; ++k) {
    double& v = t[std::size_t(k)];
    const double lo = SelectionBounds[std::size_t(2 * k)], hi = SelectionBounds[std::size_t(2 * k + 1)];
    // Shortens the offset so that the moved bounds stop at the limit. With H = 100, hi = 90 and v
    // = 20, the sum 110 is too large and v becomes 10. The lower side is tested second, so it wins
    // for a selection wider than the world.
    if (hi + v > H) v = H - hi;
    if (lo + v < -H) v = -H - lo;
  }
}

// Limits the layer origin's distance from the object's centre, not its world position. With H =
// 100, origin 50, centre 10 and v = 80, the distance would be 120, so v becomes 10 + 100 - 50 = 60
// and the distance ends at 100.
void ClampAgainstLayer(Coords3& t, const Coords3& origin, const Coords3& centre) {
  constexpr double H = WorldHalfLimit;
  for (int k = 0; k < 3; ++k) {
    double& v = t[std::size_t(k)];
    const double g = origin[std::size_t(k)], c = centre[std::size_t(k)];
    if (g - c + v > H) v = c + H - g;
    if (g - c + v < -H) v = c - H - g;
  }
}

Coords3 Pending() { return {PendingOffset[0], PendingOffset[1], PendingOffset[2]}; }
void SetPending(const Coords3& p) { PendingOffset = {p[0], p[1], p[2]}; }

// Whether a left press at point or facet level started this gesture: a
// band or a click of the point and facet tests rather than a drag.
bool SubLevel() { return SelectionMode != 0 && SelectionPresent != 0; }

}  // namespace

std::string CameraModeNumberText(double value) { return FormatReal(value, 1); }

// Entries 1, 3 and 5 of the frame are the axis end points and entry 6 is the origin; each axis is
// the normalised difference. An axis of zero length keeps the matching world axis, which avoids a
// division by zero, and with no active object all three are world axes.
std::array<Coords3, 3> ActiveObjectUnitAxes() {
  const int a = ActiveObject();
  std::array<Coords3, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (a == 0) return axes;
  const AxisFrame& f = ObjectAxisFrame[a];
  for (int k = 0; k < 3; ++k) {
    Coords3 d{f[std::size_t(2 * k + 1)][0] - f[6][0], f[std::size_t(2 * k + 1)][1] - f[6][1],
              f[std::size_t(2 * k + 1)][2] - f[6][2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l > 0) axes[std::size_t(k)] = {d[0] / l, d[1] / l, d[2] / l};
  }
  return axes;
}

// Turns a mouse step in pixels into a world offset by dividing by ViewScale. The vertical part is
// negated because window y grows downwards. The own-axes branch does not look at the view kind, so
// it also gives an offset in the camera view.
Coords3 DragStepOffset(int kind, double dx, double dy, bool ownAxes, const std::array<Coords3, 3>& axes) {
  const double h = dx / ViewScale, v = -dy / ViewScale;
  Coords3 o{0, 0, 0};
  auto add = [&](const Coords3& axis, double s) {
    for (int k = 0; k < 3; ++k) o[std::size_t(k)] += s * axis[std::size_t(k)];
  };
  if (ownAxes) {
    // A single-axis lock has one degree of freedom, so the larger mouse component drives it and a
    // tie goes to the vertical one. With ViewScale 2, dx = 30 and dy = -10, h is 15 and v is 5, so
    // the object moves 15 along the axis.
    const double s = std::abs(v) < std::abs(h) ? h : v;
    switch (AxisLock) {
      case 0: add(axes[0], s); break;
      case 1: add(axes[1], s); break;
      case 2: add(axes[2], s); break;
      // Locks 3 to 5 move in the plane of two own axes. For lock 3 a material layer pairs the axes
      // with the mouse directions the other way round from an object.
      case 3:
        if (LayerEditing == 1) {
          add(axes[1], h);
          add(axes[2], v);
        } else {
          add(axes[2], h);
          add(axes[1], v);
        }
        break;
      case 4: add(axes[0], h); add(axes[2], v); break;
      case 5: add(axes[0], h); add(axes[1], v); break;
      default: break;
    }
    return o;
  }
  // World-axis moves need a view that looks along an axis; any other kind yields a zero offset.
  // Lock 1 leaves the horizontal screen direction free, lock 2 the vertical one, and other values
  // leave both.
  if (!IsAxisViewKind(kind)) return o;
  const ViewAxes a = AxesOfViewKind(kind);
  if (AxisLock != 2) o[std::size_t(a.horizontal)] += a.horizontalSign * h;
  if (AxisLock != 1) o[std::size_t(a.vertical)] += v;
  return o;
}

// The press only records the view kind, the mouse position and the snap anchor. Each later call
// turns the mouse step since the previous call into an offset. The view kind stays the one noted
// at the press for the whole drag.
void DragMoveSelection(WindowId window) {
  const int v = FindViewportByWindow(window);
  if (v == 0) return;
  CurrentViewport = std::int16_t(v);
  const int a = ActiveObject();
  if (FirstDragStep != 0) {
    DragViewKind = ViewportRecords[std::size_t(v)].ViewKind;
    if (a != 0 && SnapOn) {
      SnapKind = LayerEditing != 0 ? 2 : (AnySubSelection ? 1 : 0);
      SnapViewport = v;
      StoreSnapAnchor();
      SnapDragTotal = {0, 0, 0};
    }
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    return;
  }
  MaterialLayerEntry layer;
  const bool hasLayer = LayerEditing == 1 && GetCurrentLayerPlacement(layer);
  const bool own = AxisSystem != 0 && a != 0;
  std::array<Coords3, 3> axes = ActiveObjectUnitAxes();
  // A layer moves along its own placement axes, which replace those of the object. If the layer
  // has no placement to read, the step is zeroed below so that nothing accumulates.
  if (LayerEditing == 1 && hasLayer) axes = {layer.Axis1, layer.Axis2, layer.Axis3};
  Coords3 o = DragStepOffset(DragViewKind, MouseX - PrevMouseX, MouseY - PrevMouseY, own, axes);
  if (LayerEditing == 1 && !hasLayer) o = {0, 0, 0};
  // The raw step goes into both sums. With snapping on, PendingOffset is then overwritten by the
  // snapped result, while SnapDragTotal keeps the unsnapped mouse travel for the next SnapPoint
  // call.
  Coords3 pending = Pending();
  for (int k = 0; k < 3; ++k) {
    pending[std::size_t(k)] += o[std::size_t(k)];
    SnapDragTotal[std::size_t(k)] += o[std::size_t(k)];
  }
  SetPending(pending);
  const bool snap = a != 0 && SnapOn;
  if (LayerEditing == 0) {
    if (snap) {
      ClampAgainstSelection(SnapDragTotal);
      SnapKind = AnySubSelection ? 1 : 0;
      SetPending(SnapPoint(DragViewKind));
    } else {
      ClampAgainstSelection(pending);
      SetPending(pending);
    }
    MoveSelectionByDelta();
    RedrawInteractive();
  } else if (hasLayer) {
    // Index a must be a real object here; HandleEditModeMouse ensures it by not starting a layer
    // drag without an active object. The layer's stored origin is left alone during the drag, and
    // ApplyPendingOffsets adds the pending offset to it.
    const Coords3 c = ObjectCentre0[std::size_t(a)];
    if (snap) {
      ClampAgainstLayer(SnapDragTotal, layer.Origin, c);
      SnapKind = 2;
      SetPending(SnapPoint(DragViewKind));
    } else {
      ClampAgainstLayer(pending, layer.Origin, c);
      SetPending(pending);
    }
    RedrawEverything();
    ShowSelectionCoordinates(3);
  }
  PrevMouseX = MouseX;
  PrevMouseY = MouseY;
}

// Warns once about position-like changes to an object that has keys on track 0, 1, 2 or 4. The
// first call reports, clears the pending flag and returns true, which makes the caller refuse; a
// repeated attempt then goes through. KeyCount is indexed from 0, hence o - 1.
bool KeyedAxisFrameWarned(int o) {
  bool keyed = false;
  if (o >= 1 && o - 1 <= KeyObjectIndexMax)
    for (int track : {0, 1, 2, 4}) keyed = keyed || KeyCount[std::size_t(track)][std::size_t(o - 1)] > 0;
  if (!keyed || !KeyedAxisWarningPending) return false;
  ReportObjectHasKeys();
  KeyedAxisWarningPending = 0;
  return true;
}

// With a command, x, y and z give the new origin of the axis frame. With command 0 the function
// runs its own mouse loop until the button is released, and x, y and z are ignored. A refusal sets
// AxisMoveRefused and shows the coordinates again.
bool MoveObjectAxisFrame(WindowId window, int command, double x, double y, double z) {
  const int o = ActiveObject();
  if (o == 0) return false;
  const ObjectRecord& r = ObjectRecords[o];
  if (ObjectKind[o] == KindCamera || ObjectKind[o] == KindLight || r.BoneKind != 0 || r.FireObject != 0 ||
      r.IsNullObject != 0) {
    ReportObjectKindRefused(1);
    AxisMoveRefused = 1;
    ShowSelectionCoordinates(3);
    return false;
  }
  if (KeyedAxisFrameWarned(o)) {
    AxisMoveRefused = 1;
    ShowSelectionCoordinates(3);
    return false;
  }
  AxisFrame& frame = ObjectAxisFrame[o];
  // All points of the frame move by the same vector, so the axis directions and lengths are kept.
  // The display copy follows at every frame, but the rest copy in ObjectAxisFrame0 changes only
  // when frame 0 is current.
  auto shift = [&](const Coords3& d) {
    for (Coords3& c : frame)
      for (int k = 0; k < 3; ++k) c[std::size_t(k)] += d[std::size_t(k)];
    if (CurrentFrame == 0) ObjectAxisFrame0[o] = frame;
    ObjectAxisFrameDisplay[o] = frame;
  };
  if (command != 0) {
    Coords3 d{x - frame[6][0], y - frame[6][1], z - frame[6][2]};
    // A single field edited with own axes means a distance along one own axis, not a world
    // coordinate. For command 25, a difference of 3 and a second axis of (0, 0.6, 0.8), the shift
    // is (0, 1.8, 2.4). Command 27 keeps the full world difference.
    if (command != 27 && AxisSystem != 0 && (GadgetPressPart == 0 || GadgetPressPart == 2)) {
      const auto axes = ActiveObjectUnitAxes();
      const int k = command == 23 ? 0 : (command == 25 ? 1 : 2);
      const double s = d[std::size_t(k)];
      d = {s * axes[std::size_t(k)][0], s * axes[std::size_t(k)][1], s * axes[std::size_t(k)][2]};
    }
    shift(d);
    ShowSelectionCoordinates(3);
    RedrawEverything();
  } else {
    const int v = FindViewportByWindow(window);
    if (v == 0) return false;
    CurrentViewport = std::int16_t(v);
    const int kind = ViewportRecords[std::size_t(v)].ViewKind;
    const bool snap = SnapOn != 0;
    if (snap) {
      SnapKind = 4;
      SnapViewport = v;
      StoreSnapAnchor();
      SnapDragTotal = {0, 0, 0};
    }
    int px = MouseX, py = MouseY;
    // PumpEvents below can dispatch mouse events while this loop still runs. This flag makes
    // HandleEditModeMouse and HandleCameraModeMouse return at once, so a drag cannot start inside
    // another one.
    BandLoopActive = 1;
    DragMoved = 255;
    for (;;) {
      if (MouseX != px || MouseY != py) {
        Coords3 d = DragStepOffset(kind, MouseX - px, MouseY - py, AxisSystem != 0, ActiveObjectUnitAxes());
        if (snap) {
          for (int k = 0; k < 3; ++k) SnapDragTotal[std::size_t(k)] += d[std::size_t(k)];
          SnapKind = 4;
          // The snapped value is applied as a further step from the current frame, whereas the
          // running total keeps the raw mouse travel.
          d = SnapPoint(kind);
        }
        shift(d);
        ShowSelectionCoordinates(3);
        RedrawEverything();
      }
      px = MouseX;
      py = MouseY;
      if (DispatchedMouseButtons() == 0 || !WindowExists(window)) break;
      const bool delivered = PumpEvents();  // its moves leave the pointer in MouseX, MouseY
      // Without a desktop nothing arrives that was not queued already.
      if (!delivered && !WindowBackendRunning()) break;
      if (DispatchedMouseButtons() != 0) SleepMs(5);
    }
    BandLoopActive = 0;
  }
  // Both the typed and the dragged move end by setting keys for the object. The forced track mask
  // is put aside so that it does not influence this call, and is restored for later users.
  const std::uint32_t kept = ForcedTrackMask;
  ForcedTrackMask = 0;
  SetKeysAtCurrentFrame(o, 1, true);
  ForcedTrackMask = kept;
  return true;
}

// ---- Kinematics drags -----------------------------------------------------------

bool KinematicsTarget(WindowId window, Coords3& target) {
  const int v = FindViewportByWindow(window);
  if (v == 0) return false;
  target = KinEffector;
  if (ViewportRecords[std::size_t(v)].ViewKind != 0) {
    // The effector keeps its depth, and with an axis lock one screen axis.
    const int part = AxisLock == 1 ? 1 : (AxisLock == 2 ? 2 : 0);
    ProjectMouseToWorld(window, part, target[0], target[1], target[2]);
    return true;
  }
  // The ray is built from the current viewport's matrices, so the viewport, its view matrices and
  // its projection must be set before anything is converted.
  CurrentViewport = std::int16_t(v);
  ComputeViewMatrices();
  SetupViewportProjection(v);
  // The camera view: the point of the mouse ray at the effector's depth.
  const Coords3 c = WorldToCamera(KinEffector);
  const Coords3 r = PickRayThroughPixel(MouseX, MouseY);
  // Both the effector and the ray must point in front of the camera; otherwise the division would
  // fail or give a point behind it. With an effector depth of 50 and a ray of (0.1, 0, 0.5), t is
  // 100 and the camera-space point is (10, 0, 50).
  if (!(c[2] > 0) || !(r[2] > 0)) return false;
  const double t = c[2] / r[2];
  const LoadedMatrix& m = CurrentMatrix;
  const Coords3 d{m.m11 * r[0] + m.m12 * r[1] + m.m13 * r[2], m.m21 * r[0] + m.m22 * r[1] + m.m23 * r[2],
                  m.m31 * r[0] + m.m32 * r[1] + m.m33 * r[2]};
  for (int k = 0; k < 3; ++k) target[std::size_t(k)] = ViewPosition[std::size_t(k)] + d[std::size_t(k)] * t;
  return true;
}

namespace {

// One move event of a kinematics drag of the active object; a joint outside
// a hierarchy (or, forward, a locked one) cancels the drag.
void DragKinematics(WindowId window, bool inverse) {
  const int a = ActiveObject();
  if (a == 0 || !ObjectInHierarchy(a) || (!inverse && ObjectKinLock[a] != 0)) {
    // HandleEditModeMouse starts its drags only while NavigateOp is 0, so this value keeps the
    // remaining moves of the gesture from coming back here.
    NavigateOp = -1;
    return;
  }
  Coords3 target{};
  if (FirstDragStep != 0) {
    // The press: the dragged point lies at the joint's depth under the mouse.
    KinEffector = ObjectAxisFrame[a][6];
    // KinematicsTarget takes its depth from KinEffector, so the joint's origin has to be stored
    // there first. If the projection fails, the joint's origin remains the dragged point.
    if (KinematicsTarget(window, target)) KinEffector = target;
    return;
  }
  if (!KinematicsTarget(window, target)) return;
  // A result of zero or less means that no joint turned, so the bounds, fields and views are left
  // as they are.
  const int turned = inverse ? RunInverseKinematics(a, target) : RunForwardKinematics(a, target);
  if (turned <= 0) return;
  UpdateSelectionBounds();
  UpdateGizmoExtents();
  ShowSelectionCoordinates(3);
  RedrawInteractive();
}

}  // namespace

void DragForwardKinematics(WindowId window) { DragKinematics(window, false); }
void DragInverseKinematics(WindowId window) { DragKinematics(window, true); }

// ---- The handlers ---------------------------------------------------------------------

namespace {

// Called by RunToolBandSelection after a selection change, once the undo step is recorded. The
// toolbar state is only flagged for a later update, and the bounds come first because the displays
// that follow describe the new selection.
void AfterEditModeBand() {
  UpdateSelectionBounds();
  if (EditModeVariant == 2) {
    UpdateGizmoExtents();
    ShowSelectionCoordinates(3);
  } else {
    ShowViewCentreFields(3);
  }
  EditToolbarStateDeferred = 1;
}

}  // namespace

void HandleEditModeMouse(WindowId window) {
  // While a render runs the scene is in camera space: no edits then.
  if (BandLoopActive || RenderBusy) return;
  // True for a plain press on the viewport that is neither navigation nor a point or facet click.
  // Such a press drags only when there is something to edit; everything else is offered to the
  // band selection.
  const bool target = ViewportPressActive && NavigateOp == 0 && !SubPickClickCall;
  if (target && HasEditTarget != 0) {
    if (EditModeVariant == 2) {
      // The order sets the priority: kinematics first, then the axis frame, then moving the
      // selection. The first three cases need layer editing off, so a layer drag falls through to
      // DragMoveSelection.
      if (LayerEditing == 0 && KinematicsMode == 1) {
        DragForwardKinematics(window);
      } else if (LayerEditing == 0 && KinematicsMode == 2) {
        DragInverseKinematics(window);
      } else if (LayerEditing == 0 && AxisEditing == 1) {
        if (ActiveObject() != 0) MoveObjectAxisFrame(window, 0, 0, 0, 0);
      } else if (!(LayerEditing == 1 && ActiveObject() == 0)) {
        DragMoveSelection(window);
      }
    } else {
      DragViewCentre(window);
    }
    MarkDragStep();
    return;
  }
  if (!RunToolBandSelection(window, AfterEditModeBand)) MarkDragStep();
}

// Returns false without changing anything when the gesture is no band or click, so the caller can
// go on with its own handling. After a band it has already called MarkDragStep. The callback may
// be null and runs only if the selection change wants an undo step.
bool RunToolBandSelection(WindowId window, void (*afterChange)()) {
  const bool band = SubPickPressActive || (ViewportPressActive && SubLevel() && !SubPickClickCall);
  // The point and facet mode keeps whatever layout a tool left.
  const bool layer = LayerEditing != 0 && RunningEditorMode() != 7;
  if ((!band && !SubPickClickCall) || layer || SelectionMode == 0) return false;
  ClickSelect = SubPickClickCall ? 1 : 0;
  // The band is drawn over the views by the loop below, without the
  // tools' overlays under it.
  const std::uint8_t overlaysOff = ToolOverlaysOff;
  ToolOverlaysOff = 1;
  RedrawEverything();
  ToolOverlaysOff = overlaysOff;
  SelectByRubberBand(window, SelectionMode);
  // Any offset still waiting belongs to the earlier selection and must not move the new one.
  PendingOffset = {0, 0, 0};
  if (SelectionUndoWanted) {
    PushUndoStep(GeneralTexts[77]);
    if (afterChange != nullptr) afterChange();
  }
  SetMousePointer(2);
  // The views were last drawn with the tools' overlays off, so a full redraw follows even when
  // none is pending.
  if (AnyViewportRedrawPending()) RedrawAllViewports();
  else RedrawEverything();
  ClickSelect = 0;
  MarkDragStep();
  // The band's own release has been taken: the viewport's release must not
  // record a move step.
  SuppressUndoOnRelease = 255;
  return true;
}

void HandleCameraModeMouse(WindowId window) {
  // While a render runs the scene is in camera space: no edits then.
  if (BandLoopActive || RenderBusy) return;
  const int kind = ViewKindOfWindow(window);
  const bool depth = NavigateOp == 6;
  // Only the camera view navigates. Dragging with both buttons does so at any selection level,
  // while a plain press at point or facet level is left for the band unless NavigateOp asks for
  // depth.
  const bool navigate = kind == 0 && (BothButtonDrag || (ViewportPressActive && (NavigateOp == 0 || depth) &&
                                                         !(SubLevel() && NavigateOp == 0 && !BothButtonDrag) &&
                                                         !SubPickClickCall));
  if (navigate) {
    if (FirstDragStep == 0) {
      const Coords3 d = NavigationDelta(CameraNavigationKind, depth, MouseX - PrevMouseX, PrevMouseY - MouseY, CameraZoom);
      // Room for the keys is ensured before the camera moves; without it the step is dropped,
      // though the mouse position below still advances, so the next step does not jump.
      EnsureKeyRoomForHierarchy(CurrentCamera, 3);
      if (KeyRoomAvailable) {
        PendingUndo = 255;
        PendingUndoTitle = GeneralTexts[19];
        // Both tracks are keyed only for navigation kind 2 without depth. The value returns to 1
        // after the redraw, so later camera changes start from the default.
        CameraKeyTracks = (CameraNavigationKind != 2 || depth) ? 1 : 3;
        NavigateCamera(d[0], d[1], d[2]);
        InteractiveRedraw = 1;
        RedrawAfterCameraMove();
        InteractiveRedraw = 0;
        CameraKeyTracks = 1;
      }
    }
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    MarkDragStep();
    return;
  }
  // A kind of -1 means the window is no viewport, so no band is started there. Unlike
  // RunToolBandSelection, this path redraws only if the selection left a redraw pending.
  const bool band = kind >= 0 && SelectionMode != 0 && (SubPickPressActive || SubPickClickCall || SubLevel());
  if (!band) {
    MarkDragStep();
    return;
  }
  ClickSelect = SubPickClickCall ? 1 : 0;
  SelectByRubberBand(window, SelectionMode);
  if (SelectionUndoWanted) PushUndoStep(GeneralTexts[77]);
  if (AnyViewportRedrawPending()) RedrawAllViewports();
  ClickSelect = 0;
  MarkDragStep();
  SuppressUndoOnRelease = 255;
}

// For objects the pending offset is carried out by MoveSelectionByDelta. For a layer it is added
// to the stored origin and then cleared, even if there was no placement to change, so it cannot
// reach another layer later.
void ApplyPendingOffsets() {
  const bool any = PendingOffset[0] != 0 || PendingOffset[1] != 0 || PendingOffset[2] != 0;
  if (LayerEditing == 0) {
    if (EditModeVariant == 2) {
      if (!any) return;
      MoveSelectionByDelta();
      RedrawEverything();
    } else {
      RedrawAxisViewports();
    }
    return;
  }
  if (any && ActiveObject() != 0) {
    MaterialLayerEntry e;
    if (GetCurrentLayerPlacement(e)) {
      for (int k = 0; k < 3; ++k) e.Origin[std::size_t(k)] += PendingOffset[std::size_t(k)];
      SetCurrentLayerPlacement(e);
    }
  }
  PendingOffset = {0, 0, 0};
}

// Works on a copy, so the caller's point is unchanged when the window shows no axis view and false
// is returned. Values of part from 3 upwards are projected as 0.
bool FollowMouseInView(WindowId window, int part, Coords3& point) {
  Coords3 p = point;
  const int kind = ProjectMouseToWorld(window, part >= 3 ? 0 : part, p[0], p[1], p[2]);
  if (!IsAxisViewKind(kind)) return false;
  for (double& c : p) c = std::clamp(c, -double(WorldHalfLimit), double(WorldHalfLimit));
  if (SnapOn) {
    const int v = FindViewportByWindow(window);
    CurrentViewport = std::int16_t(v);
    SnapViewport = v;
    // The total is measured afresh from SnapAnchor on each call, not summed from steps: an anchor
    // at 10 and a mouse at 17 give 7. With SnapKind 3 the result is used as a position, not as an
    // offset.
    for (std::size_t k = 0; k < 3; ++k) SnapDragTotal[k] = p[k] - SnapAnchor[k];
    SnapKind = 3;
    p = SnapPoint(kind);
  }
  point = p;
  return true;
}

// Picks the point that can be grabbed in the running mode and returns without grabbing if there is
// none. The test uses the place of the press, not the current mouse position, so moving before the
// call does not lose the grab.
void GrabCrosshairAtMouse(WindowId window) {
  const int mode = RunningEditorMode();
  Coords3 point{};
  if (mode == 3 || mode == 4) {
    // Only the one pivot of world axes can be moved by hand.
    if (HasEditTarget != 1 || LayerEditing != 0 || AxisSystem != 0) return;
    if (mode == 3 && ScalePivotPerObject == 1) return;
    if (mode == 4 && (AxisEditing == 1 || RotatePivotPerObject == 1)) return;
    point = ToolPivot;
  } else if (mode == 7) {
    if (CursorActive == 0) return;
    point = {CursorPoint[0], CursorPoint[1], CursorPoint[2]};
  } else if (mode == 10) {
    // The bone tool's cursor, on its bones page only (the points page picks
    // and bands the skin's points).
    if (BoneModePage != 0) return;
    point = {CursorPoint[0], CursorPoint[1], CursorPoint[2]};
  } else {
    return;
  }
  if (!PixelNearPoint(window, PressPointX, PressPointY, point, 16)) return;
  CrosshairGrabbed = 1;
  if (SnapOn) {
    SnapKind = 3;
    // FollowMouseInView measures its snapped travel from this anchor, so it must hold the point as
    // it was before the drag.
    SnapAnchor = point;
    SnapDragTotal = {0, 0, 0};
  }
}

}  // namespace hv
