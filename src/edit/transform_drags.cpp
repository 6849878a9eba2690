// Viewport drags of the scale and rotate tools and the magnet brush of the
// point and facet mode (the handlers of viewport_mouse.h).
//
// A tool drag works at the objects level (a press at the point or facet
// level is the frame's band selection): the first call of a press records
// the view and the mouse, every later call scales or turns by the mouse
// movement and shows the running totals in the tool's fields. The release
// records the step (the frame's drag titles).
#include <algorithm>
#include <cmath>

#include "animation/time_bar.h"
#include "core/maths.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/edit_mouse.h"
#include "edit/extrude_drag.h"
#include "edit/facet_tools.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_mode.h"
#include "edit/mesh_edit_state.h"
#include "edit/rotate_tool.h"
#include "edit/selection_bounds.h"
#include "edit/snapping.h"
#include "edit/tool_options.h"
#include "edit/transform_engine.h"
#include "edit/transform_tools.h"
#include "edit/view_mapping.h"
#include "edit/viewport_mouse.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/gesture_state.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

bool ToolDragUnderWay() {
  return ViewportPressActive != 0 && HasEditTarget == 1 && LayerEditing == 0 && NavigateOp == 0 &&
         CrosshairGrabbed == 0 && !SubPickClickCall;
}

// A press on the material-layer page drags the current layer.
bool LayerDragUnderWay() {
  return ViewportPressActive != 0 && HasEditTarget == 1 && LayerEditing == 1 && NavigateOp == 0 && !SubPickClickCall;
}

bool PivotDragUnderWay() {
  return ViewportPressActive != 0 && HasEditTarget == 1 && LayerEditing == 0 && NavigateOp == 0 &&
         CrosshairGrabbed != 0 && !SubPickClickCall;
}

// The pivot crosshair drag of both tools.
void DragToolPivot(WindowId window, int part) {
  if (FollowMouseInView(window, part, ToolPivot)) {
    ToolPivotHeld = 1;
    ShowToolPivotFields();
    SetAllViewportRedrawFlags(true);
    RedrawAllViewports();
  }
  DragMoved = 255;
  FirstDragStep = 0;
}

// The first call of a press: the view and the mouse; false then.
bool StepReady(WindowId window) {
  if (FirstDragStep != 0) {
    const int v = FindViewportByWindow(window);
    DragViewKind = v == 0 ? 0 : ViewportRecords[std::size_t(v)].ViewKind;
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    return false;
  }
  return true;
}

void EndStep() {
  PrevMouseX = MouseX;
  PrevMouseY = MouseY;
  DragMoved = 255;
  FirstDragStep = 0;
}

void RedrawDrag() {
  InteractiveRedraw = 1;
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
  InteractiveRedraw = 0;
}

// The larger movement; a tie takes the vertical one.
double Larger(double mx, double my) { return std::fabs(my) >= std::fabs(mx) ? my : mx; }

// The ratio of one extent growing by m.
double Ratio(double extent, double m) { return (extent + m) / extent; }

// One uniform ratio from several: the smallest when growing, else the
// largest, so no axis passes the clamp first.
double Uniform(std::initializer_list<double> r, double m) { return m > 0 ? std::min(r) : std::max(r); }

}  // namespace

std::array<double, 3> ScaleDragRatios(int viewKind, bool ownAxes, int lock, const std::array<double, 3>& extents,
                                      double mx, double my) {
  std::array<double, 3> r{1, 1, 1};
  if (ownAxes) {
    const double m = Larger(mx, my);
    const double rx = Ratio(extents[0], m), ry = Ratio(extents[1], m), rz = Ratio(extents[2], m);
    switch (lock) {
      case 0: r = {rx, 1, 1}; break;
      case 1: r = {1, ry, 1}; break;
      case 2: r = {1, 1, rz}; break;
      case 3: r.fill(Uniform({rx, ry, rz}, m)); break;
      case 4: r = {1, Uniform({ry, rz}, m), Uniform({ry, rz}, m)}; break;
      case 5: r = {Uniform({rx, rz}, m), 1, Uniform({rx, rz}, m)}; break;
      case 6: r = {Uniform({rx, ry}, m), Uniform({rx, ry}, m), 1}; break;
      default: break;
    }
    return r;
  }
  // A camera view has no screen axes: only the uniform choices scale, on
  // all three axes.
  const bool camera = !IsAxisViewKind(viewKind);
  if (camera && lock <= 2) return r;
  const ViewAxes a = AxesOfViewKind(viewKind);
  if (lock <= 2) {
    if (lock != 2) r[std::size_t(a.horizontal)] = Ratio(extents[std::size_t(a.horizontal)], mx);
    if (lock != 1) r[std::size_t(a.vertical)] = Ratio(extents[std::size_t(a.vertical)], my);
    return r;
  }
  const double m = Larger(mx, my);
  r.fill(Uniform({Ratio(extents[0], m), Ratio(extents[1], m), Ratio(extents[2], m)}, m));
  if (lock == 4 && !camera) r[std::size_t(a.depth)] = 1;
  return r;
}

std::array<double, 3> RotateDragDeltas(int viewKind, int lock, double dx, double dy) {
  std::array<double, 3> d{0, 0, 0};
  // Nothing turns in a camera view.
  if (!IsAxisViewKind(viewKind)) return d;
  const int pair = viewKind >= 4 ? viewKind - 3 : viewKind;
  const double sign = viewKind >= 4 ? -1 : 1;
  const double s = Larger(dx, dy);
  const bool horizontal = lock == 0 || lock == 1, vertical = lock == 0 || lock == 2;
  if (pair == 1) {
    if (horizontal) d[1] = -dx;
    if (vertical) d[0] = sign * dy;
    if (lock == 3) d[2] = -sign * s;
  } else if (pair == 2) {
    if (horizontal) d[2] = dx;
    if (vertical) d[0] = sign * dy;
    if (lock == 3) d[1] = -sign * s;
  } else {
    if (horizontal) d[1] = -dx;
    if (vertical) d[2] = -sign * dy;
    if (lock == 3) d[0] = -sign * s;
  }
  return d;
}

std::pair<double, double> LayerScaleDragRatios(bool bitmap, int mode, double w, double h, double m) {
  const double rw = Ratio(w, m), rh = Ratio(h, m);
  if (!bitmap) return {Uniform({rw, rh}, m), 1};
  switch (mode) {
    case 0: return {rw, 1};
    case 1: return {1, rh};
    case 3: return {Uniform({rw, rh}, m), Uniform({rw, rh}, m)};
    default: return {rw, rh};
  }
}

namespace {

// The current material layer's scale follows a drag step (the scale tool's
// layer page); the tool's factors stay.
void DragScaleMaterialLayer(WindowId window) {
  if (!StepReady(window)) return EndStep();
  MaterialLayerEntry e;
  if (CurrentLayerChoice >= 1 && GetCurrentLayerPlacement(e)) {
    const double zoom = ViewScale > 0 ? ViewScale : 1;
    const double m = Larger((MouseX - PrevMouseX) / zoom, (PrevMouseY - MouseY) / zoom);
    const int material = CurrentLayerObject[2];
    const bool bitmap = material >= 1 && std::size_t(material) < MaterialRecords.size() &&
                        MaterialRecords[std::size_t(material)].Kind != 0;
    const auto [ra, rb] = LayerScaleDragRatios(bitmap, LayerScaleMode, LayerImageWidth > 0 ? LayerImageWidth : 100,
                                               LayerImageHeight > 0 ? LayerImageHeight : 100, m);
    if (bitmap) {
      e.BitmapScale1 = float(ClampLayerScale(e.BitmapScale1 * ra));
      e.BitmapScale2 = float(ClampLayerScale(e.BitmapScale2 * rb));
    } else {
      e.Scale = float(ClampLayerScale(e.Scale * ra));
    }
    if (m != 0 && SetCurrentLayerPlacement(e)) SceneModified = 1;
    ShowLayerScaleFields();
    RedrawDrag();
  }
  EndStep();
}

Matrix3x3 g_dragTurn;  // the total turn of the drag so far (world axes)

// The inverse of a turn (its transpose).
Matrix3x3 Inverse(const Matrix3x3& m) {
  Matrix3x3 t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
  return t;
}

// The current material layer's placement axes turn by a drag step (the
// rotate tool's layer page): about the world axes by the change of the
// drag's total, or about the layer's own axes by the step.
void DragRotateMaterialLayer(WindowId window) {
  if (!StepReady(window)) {
    RotateToolAngles = {0, 0, 0};
    SetIdentity3x3(g_dragTurn);
    return EndStep();
  }
  const double dx = MouseX - PrevMouseX, dy = PrevMouseY - MouseY;
  const bool own = AxisSystem == 1 && GroupActiveObject[std::size_t(CurrentObjectGroup)] != 0;
  std::array<double, 3> delta{0, 0, 0};
  if (own) {
    if (AxisLock >= 0 && AxisLock <= 2) delta[std::size_t(AxisLock)] = Larger(dx, dy);
  } else {
    delta = RotateDragDeltas(DragViewKind, AxisLock, dx, dy);
  }
  if (delta != std::array<double, 3>{0, 0, 0}) {
    std::array<double, 3> next{};
    for (std::size_t k = 0; k < 3; ++k) next[k] = WrapAngle180(RotateToolAngles[k] + delta[k]);
    bool done = false;
    if (own) {
      done = TurnCurrentLayerByAngles(delta, true);
    } else {
      const Matrix3x3 t = TypedAnglesTurn(next);
      done = TurnCurrentLayerBy(Product(t, Inverse(g_dragTurn)));
      if (done) g_dragTurn = t;
    }
    if (done) {
      RotateToolAngles = next;
      SceneModified = 1;
    }
    ShowRotateAngleFields();
    RedrawDrag();
  }
  EndStep();
}

}  // namespace

void HandleScaleToolMouse(WindowId window) {
  if (LayerDragUnderWay()) return DragScaleMaterialLayer(window);
  if (PivotDragUnderWay()) return DragToolPivot(window, 3);
  if (!ToolDragUnderWay() && RunToolBandSelection(window, AfterScaleToolBand)) return;
  if (!ToolDragUnderWay() || !StepReady(window)) {
    if (FirstDragStep != 0) ScaleToolFactors = {1, 1, 1};
    DragMoved = 255;
    FirstDragStep = 0;
    return;
  }
  const double zoom = ViewScale > 0 ? ViewScale : 1;
  const double mx = (MouseX - PrevMouseX) / zoom, my = (PrevMouseY - MouseY) / zoom;
  const bool own = AxisSystem == 1 && GroupActiveObject[std::size_t(CurrentObjectGroup)] != 0;
  const std::array<double, 6> b = own ? ObjectAxesBounds : SelectionBounds;
  std::array<double, 3> extents{};
  for (std::size_t k = 0; k < 3; ++k) {
    extents[k] = b[2 * k + 1] - b[2 * k];
    if (extents[k] < 0.1) extents[k] = ScaleToolFactors[k] * 10 / zoom;
  }
  std::array<double, 3> r = ScaleDragRatios(DragViewKind, own, AxisLock, extents, mx, my);
  const std::array<double, 3> previous = ScaleToolFactors;
  std::array<double, 3> totals = previous;
  for (std::size_t k = 0; k < 3; ++k) {
    if (totals[k] * r[k] < 0.01) r[k] = 0.01 / totals[k];
    if (totals[k] * r[k] > 99.99) r[k] = 99.99 / totals[k];
    totals[k] *= r[k];
  }
  if (r != std::array<double, 3>{1, 1, 1}) {
    ScaleToolFactors = r;
    InteractiveRedraw = 1;
    const bool done = ScaleSelectionWithBoundCheck();
    InteractiveRedraw = 0;
    ScaleToolFactors = done ? totals : previous;
    UpdateSelectionBounds();
    ShowScaleFactorFields();
    RedrawDrag();
  }
  EndStep();
}

void HandleRotateToolMouse(WindowId window) {
  if (LayerDragUnderWay()) return DragRotateMaterialLayer(window);
  if (PivotDragUnderWay()) return DragToolPivot(window, AxisLock);
  if (!ToolDragUnderWay() && RunToolBandSelection(window, AfterRotateToolBand)) return;
  if (!ToolDragUnderWay() || !StepReady(window)) {
    if (FirstDragStep != 0) {
      RotateToolAngles = {0, 0, 0};
      SetIdentity3x3(g_dragTurn);
    }
    DragMoved = 255;
    FirstDragStep = 0;
    return;
  }
  const double dx = MouseX - PrevMouseX, dy = PrevMouseY - MouseY;
  const bool own = AxisSystem == 1 && GroupActiveObject[std::size_t(CurrentObjectGroup)] != 0;
  std::array<double, 3> delta{0, 0, 0};
  if (own) {
    const double s = Larger(dx, dy);
    if (AxisLock >= 0 && AxisLock <= 2) delta[std::size_t(AxisLock)] = s;
  } else {
    delta = RotateDragDeltas(DragViewKind, AxisLock, dx, dy);
  }
  if (AxisEditing == 1) {
    // The axis-frame level turns the active object's own frame, by the
    // step's angles in its own axes; nothing in world axes.
    const int a = GroupActiveObject[std::size_t(CurrentObjectGroup)];
    const bool turnable = own && a >= 1 && a <= ObjectCount && ObjectKind[a] != KindCamera && ObjectKind[a] != KindLight;
    if (turnable && delta != std::array<double, 3>{0, 0, 0}) {
      const std::array<double, 3> totals = RotateToolAngles;
      RotateToolAngles = delta;
      AxisFrameOnly = 255;
      const bool done = ApplyToolRotation();
      AxisFrameOnly = 0;
      for (std::size_t k = 0; k < 3; ++k) RotateToolAngles[k] = totals[k] + (done ? delta[k] : 0);
      ShowRotateAngleFields();
      RedrawDrag();
    }
    EndStep();
    return;
  }
  if (delta != std::array<double, 3>{0, 0, 0}) {
    const std::array<double, 3> totals = RotateToolAngles;
    std::array<double, 3> next{};
    for (std::size_t k = 0; k < 3; ++k) next[k] = WrapAngle180(totals[k] + delta[k]);
    Matrix3x3 step;
    if (own) {
      // The step's own turn, built in the object's frame.
      RotateToolAngles = delta;
      step = BuildToolRotationMatrix();
    } else {
      // From the last total to the new one: T_new T_old^-1 (a rotation's
      // inverse is its transpose).
      const Matrix3x3 t = TypedAnglesTurn(next);
      step = Product(t, Inverse(g_dragTurn));
      RotationPivot = ToolPivot;
      g_dragTurn = t;
    }
    InteractiveRedraw = 1;
    const bool done = RotateSelectionWithBoundCheck(step);
    InteractiveRedraw = 0;
    RotateToolAngles = done ? next : totals;
    if (!done && !own) g_dragTurn = TypedAnglesTurn(totals);
    UpdateSelectionBounds();
    ShowRotateAngleFields();
    RedrawDrag();
  }
  EndStep();
}

void HandleMeshEditMouse(WindowId window, int flag) {
  const bool drag = SelectionMode != 0 && ViewportPressActive != 0 && !SubPickClickCall &&
                    (HasEditTarget == 1 || CursorActive != 0);
  if (drag && (NavigateOp != 0 || flag == 0)) {
    // The magnet: a press or drag with Alt at the point or facet level on
    // the magnet page pulls the selected points around the mouse.
    if (NavigateOp == 6 && MagnetActive != 0 && AnySubSelection == 1) {
      double x = MagnetPoint[0], y = MagnetPoint[1], z = MagnetPoint[2];
      if (ProjectMouseToWorld(window, 0, x, y, z) > 0) {
        MagnetPoint = {x, y, z};
        if (ApplyMagnetBrush()) MeshDragChanged = 1;
        SceneModified = 1;
      }
      DragMoved = 255;
      FirstDragStep = 0;
    }
    return;
  }
  if (drag) {
    if (MagnetActive != 0) {
      // The magnet's centre follows a plain drag.
      if (FirstDragStep != 0 && SnapOn) {
        SnapKind = 3;
        SnapAnchor = {MagnetPoint[0], MagnetPoint[1], MagnetPoint[2]};
        SnapDragTotal = {0, 0, 0};
      }
      Coords3 p{MagnetPoint[0], MagnetPoint[1], MagnetPoint[2]};
      if (FollowMouseInView(window, AxisLock, p)) {
        MagnetPoint = {p[0], p[1], p[2]};
        RedrawDrag();
      }
    } else if (CursorActive != 0 && CrosshairGrabbed != 0) {
      Coords3 p{CursorPoint[0], CursorPoint[1], CursorPoint[2]};
      if (FollowMouseInView(window, AxisLock, p)) {
        CursorPoint = {p[0], p[1], p[2]};
        ShowMeshEditCursorFields();
        RedrawDrag();
      }
    } else if (MeshEditPanelPage == 0 && SelectionMode == 2 && AnySubSelection == 1) {
      // The extrusion on the mouse: the press extrudes, the moves push the
      // caps; the release records the step.
      const bool first = FirstDragStep != 0;
      const double zoom = ViewScale > 0 ? ViewScale : 1;
      DragExtrudeDepth(first, (MouseX - PrevMouseX) / zoom, (PrevMouseY - MouseY) / zoom);
      ShowExtrusionDepthField();
      PrevMouseX = MouseX;
      PrevMouseY = MouseY;
      if (first) DrawHierarchyBox(1);
    }
    DragMoved = 255;
    FirstDragStep = 0;
    return;
  }
  if (flag != 0 && RunToolBandSelection(window, AfterMeshEditBand)) return;
  if (flag != 0 && !SubPickClickCall) {
    DragMoved = 255;
    FirstDragStep = 0;
  }
}

}  // namespace hv
