// The selection's bounds, box corners and move pivot (selection_bounds.h).
#include "edit/selection_bounds.h"

#include <algorithm>
#include <cmath>

#include "core/bounds.h"
#include "core/numbers.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/material_layer_choice.h"
#include "edit/viewport_mouse.h"
#include "environment/lights.h"
#include "persist/view_combos.h"
#include "ui/fields.h"
#include "ui/hooks.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Measures what is selected and derives the boxes, centre and pivots that the edit tools and
// coordinate fields read from shared state. ComputeSelectionBounds does the measuring and sets
// HasEditTarget, on which most later steps depend. UpdateSelectionBounds keeps the result as the
// reference, UpdateGizmoExtents shifts it by PendingOffset for display, and ComputeMovePivot picks
// the point that the fields show. They need to run in that order, since each reads what the one
// before it stored.
bool Chosen(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup] == 1; }

int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

bool HasNoPlace(int object) {
  return ObjectKind[object] == KindBackground || IsAmbientOrParallelLight(object);
}

// A growing box in the order min x, max x, min y, max y, min z, max z. It starts inside out, so
// the first point within the world limit sets both ends; any tells an empty box from a real one.
struct Running {
  Bounds6 b{WorldLimit, -WorldLimit, WorldLimit, -WorldLimit, WorldLimit, -WorldLimit};
  bool any = false;
  void Add(double x, double y, double z) {
    b[0] = std::min(b[0], x);
    b[1] = std::max(b[1], x);
    b[2] = std::min(b[2], y);
    b[3] = std::max(b[3], y);
    b[4] = std::min(b[4], z);
    b[5] = std::max(b[5], z);
    any = true;
  }
  // Two opposite corners are enough for a box along the axes.
  void AddBox(const Bounds6& box) {
    Add(box[0], box[2], box[4]);
    Add(box[1], box[3], box[5]);
  }
};

void StoreRunning(const Bounds6& b) {
  ObjectBoundsMinX = b[0];
  ObjectBoundsMaxX = b[1];
  ObjectBoundsMinY = b[2];
  ObjectBoundsMaxY = b[3];
  ObjectBoundsMinZ = b[4];
  ObjectBoundsMaxZ = b[5];
}

Bounds6 RunningBounds() {
  return {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY, ObjectBoundsMaxY, ObjectBoundsMinZ,
          ObjectBoundsMaxZ};
}

// The object's own axes as unit columns: q = p M gives p in those axes.
struct Axes3 {
  Coords3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};

Coords3 Sub(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Coords3 Cross(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
bool Normalise(Coords3& v) {
  const double l = std::sqrt(Dot(v, v));
  // A vector too short to have a direction is left unchanged, and the caller falls back.
  if (l < 1e-12) return false;
  for (double& c : v) c /= l;
  return true;
}

Axes3 ObjectAxes(int object) {
  Axes3 a;
  const AxisFrame& f = ObjectAxisFrame[object];
  // Entries 1 and 5 are taken relative to the origin in entry 6. The x direction is kept and z
  // only helps to find y; z is then rebuilt, so the axes are perpendicular even if the frame is
  // skewed. For x (1, 0, 0) and z (1, 0, 1) the result is the world axes. A missing x, or a z
  // parallel to it, also gives the world axes.
  Coords3 x = Sub(f[1], f[6]), z = Sub(f[5], f[6]);
  if (!Normalise(x)) return a;
  Coords3 y = Cross(z, x);
  if (!Normalise(y)) return a;
  a.x = x;
  a.y = y;
  a.z = Cross(x, y);
  return a;
}

// Measures p along the object's axes but keeps ToolPivot as the fixed point, so ToolPivot must be
// settled first. With the pivot at (10, 0, 0), x axis (0, 1, 0) and y axis (-1, 0, 0), the point
// (10, 5, 0) becomes (15, 0, 0).
Coords3 IntoAxes(const Axes3& a, const Coords3& p) {
  const Coords3 d = Sub(p, ToolPivot);
  return {ToolPivot[0] + Dot(d, a.x), ToolPivot[1] + Dot(d, a.y), ToolPivot[2] + Dot(d, a.z)};
}
// Undoes IntoAxes. This holds only for perpendicular unit axes and while ToolPivot is the same for
// both calls.
Coords3 OutOfAxes(const Axes3& a, const Coords3& q) {
  const Coords3 d = Sub(q, ToolPivot);
  Coords3 r = ToolPivot;
  for (int k = 0; k < 3; ++k) r[k] += d[0] * a.x[k] + d[1] * a.y[k] + d[2] * a.z[k];
  return r;
}

void BuildObjectAxesCorners(const Axes3& axes, bool turnBack) {
  const Bounds6& b = ObjectAxesBounds;
  PivotBoxCorners = BoxCorners(b);
  // The margin of one unit is added before turning back, so it lies along the object's own axes.
  RotatedBoxCorners = BoxCorners({b[0] - 1, b[1] + 1, b[2] - 1, b[3] + 1, b[4] - 1, b[5] + 1});
  if (!turnBack) return;
  for (Coords3& c : PivotBoxCorners) c = OutOfAxes(axes, c);
  for (Coords3& c : RotatedBoxCorners) c = OutOfAxes(axes, c);
}

}  // namespace

Bounds6 ObjectEditBox(int object) {
  const Bounds6& b = ObjectBox[object];
  const Coords3& c = ObjectCentre[object];
  // A box counts as unset when the object has no points and the box has shrunk to a single spot
  // away from the centre. It is then replaced by one around the centre: a camera at (100, 0, 50)
  // gets x 85 to 115, y -15 to 15 and z 35 to 65, other kinds a box of no size.
  const bool unset = ObjectPointCount[object] == 0 && b[0] == b[1] && b[2] == b[3] && b[4] == b[5] &&
                     (b[0] != c[0] || b[2] != c[1] || b[4] != c[2]);
  if (!unset) return b;
  const double h = ObjectKind[object] == KindCamera ? 15 : 0;
  return {c[0] - h, c[0] + h, c[1] - h, c[1] + h, c[2] - h, c[2] + h};
}

int CornerOfBoxPoint(int boxPoint) {
  // Box points count row by row, while BoxCorners goes round the face, so 2 and 3 change places,
  // as do 6 and 7. In a box point number, bit 0 means max x, bit 1 min y and bit 2 max z.
  static constexpr int corners[8] = {0, 1, 3, 2, 4, 5, 7, 6};
  return boxPoint >= 0 && boxPoint < 8 ? corners[boxPoint] : 0;
}

std::array<Coords3, 8> BoxCorners(const Bounds6& b) {
  // Goes round the min z face from (min x, max y), then round the max z face in the same order.
  return {{{b[0], b[3], b[4]}, {b[1], b[3], b[4]}, {b[1], b[2], b[4]}, {b[0], b[2], b[4]},
           {b[0], b[3], b[5]}, {b[1], b[3], b[5]}, {b[1], b[2], b[5]}, {b[0], b[2], b[5]}}};
}

Coords3 BoxPointOf(const Bounds6& b, int boxPoint) {
  // Any number outside 0..7 means the middle of the box; callers pass 8 for it.
  if (boxPoint < 0 || boxPoint > 7) return {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
  return BoxCorners(b)[std::size_t(CornerOfBoxPoint(boxPoint))];
}

bool SelectedObjectsBounds(Bounds6& box) {
  Running r;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    if (object < 1 || object > ObjectCount || !Chosen(object)) continue;
    const int depth = ObjectTreeDepth[0][std::size_t(p)];
    if (!HasNoPlace(object)) {
      r.AddBox(ObjectEditBox(object));
      // Set only by a selected object that has a place itself; a child's box widens the bounds
      // without setting it.
      HasEditTarget = 1;
    }
    int q = p + 1;
    // Descendants count whether selected or not, because their depth is greater than that of the
    // selected object above them.
    for (; q <= ObjectCount && ObjectTreeDepth[0][std::size_t(q)] > depth; ++q) {
      const int child = ObjectTreeOrder[std::size_t(q)];
      if (child >= 1 && child <= ObjectCount && !HasNoPlace(child)) r.AddBox(ObjectEditBox(child));
    }
    // The loop's own increment then lands on the first entry after the branch.
    p = q - 1;
  }
  box = r.b;
  return r.any;
}

void ComputeSelectionBounds() {
  HasEditTarget = 0;
  SubSelectionTarget = 0;
  SelectionPresent = 0;
  for (int i = 1; i <= ObjectCount && SelectionPresent == 0; ++i)
    if (Chosen(i)) SelectionPresent = 1;
  const int a = ActiveObject();
  const int mode = RunningEditorMode();
  // The box along the object's axes needs an active object. Rotating and deforming use it under
  // any axis system, object editing and scaling only when AxisSystem is 1.
  const bool wanted =
      a != 0 && (((mode == StateEditObjects || mode == StateScaleTool) && AxisSystem == 1) ||
                 mode == StateRotateTool || mode == StateDeform);
  Running running;
  // The view and camera modes treat the selection as whole objects even in point or facet mode, as
  // long as no point or facet is selected.
  const bool objectCase =
      SelectionMode == 0 || ((mode == StateEditViews || mode == StateCamera) && AnySubSelection == 0);
  if (objectCase) {
    if (mode == StateEditObjects || mode == StateEditViews || mode == StateCamera) {
      Bounds6 b{};
      if (SelectedObjectsBounds(b)) running.AddBox(b);
    } else if (a != 0) {
      // The other modes work on the active object alone, whatever else is selected.
      HasEditTarget = 1;
      running.AddBox(ObjectEditBox(a));
    }
    if (HasEditTarget && SelectionMode != 0) SubSelectionTarget = 1;
  } else {
    for (int i = 1; i <= ObjectCount; ++i) {
      // Cleared for each object, then set where a selected point is found; the axes box below uses
      // the mark to skip the rest.
      ObjectWorkMark[i] = 0;
      if (!Chosen(i)) continue;
      SubSelectionTarget = 1;
      if ((ObjectKind[i] != KindMesh && ObjectKind[i] != KindNurbsPatch) || !ObjectHasSubSelection[i]) continue;
      for (int p = ObjectFirstPoint[i]; p <= ObjectLastPoint[i]; ++p) {
        if ((PointFlags[p] & 1u) == 0) continue;
        ObjectWorkMark[i] = 1;
        running.Add(PointX[p], PointY[p], PointZ[p]);
        HasEditTarget = 1;
      }
    }
  }
  // Stored even when nothing was found: the box is then inside out and its centre comes out as 0.
  StoreRunning(running.b);
  // A fallback that lasts when nothing can be edited or when ComputeToolPivot has no rule for the
  // axis system. A held pivot is not touched.
  if ((mode == StateScaleTool || mode == StateRotateTool) && !ToolPivotHeld) ToolPivot = ViewCentre;
  for (int k = 0; k < 3; ++k)
    SelectionCentre[std::size_t(k)] = (running.b[std::size_t(2 * k)] + running.b[std::size_t(2 * k + 1)]) / 2;
  if (HasEditTarget != 1) return;
  // Must come after SelectionCentre, which it reads, and before the axes box, which is measured
  // about ToolPivot.
  if ((mode == StateScaleTool || mode == StateRotateTool || mode == StateDeform) && !ToolPivotHeld)
    ComputeToolPivot();
  if (wanted) {
    const Axes3 axes = ObjectAxes(a);
    Running q;
    if (AnySubSelection == 0 || SelectionMode == 0) {
      // Each point is measured, because turning the corners of the world box would give a box that
      // is too large.
      if (ObjectKind[a] < KindLight && ObjectPointCount[a] > 0) {
        for (int p = ObjectFirstPoint[a]; p <= ObjectLastPoint[a]; ++p)
          q.Add(IntoAxes(axes, {PointX[p], PointY[p], PointZ[p]})[0],
                IntoAxes(axes, {PointX[p], PointY[p], PointZ[p]})[1],
                IntoAxes(axes, {PointX[p], PointY[p], PointZ[p]})[2]);
      } else {
        // Without points to measure, the box keeps its size and moves with its centre: a range of
        // 5 to 15 around 10 becomes 25 to 35 when the centre goes to 30.
        const Coords3& c = ObjectCentre[a];
        const Coords3 t = IntoAxes(axes, c);
        Bounds6 b = ObjectBox[a];
        for (int k = 0; k < 3; ++k) {
          b[std::size_t(2 * k)] += t[k] - c[k];
          b[std::size_t(2 * k + 1)] += t[k] - c[k];
        }
        q.AddBox(b);
      }
    } else {
      for (int i = 1; i <= ObjectCount; ++i) {
        if (!ObjectWorkMark[i]) continue;
        for (int p = ObjectFirstPoint[i]; p <= ObjectLastPoint[i]; ++p)
          if (PointFlags[p] & 1u) {
            const Coords3 t = IntoAxes(axes, {PointX[p], PointY[p], PointZ[p]});
            q.Add(t[0], t[1], t[2]);
          }
      }
    }
    ObjectAxesBounds = q.b;
    BuildObjectAxesCorners(axes, true);
  } else if (mode == StateRotateTool && a == 0) {
    // With no active object there are no axes to follow, so the world box serves and its corners
    // need no turning back.
    ObjectAxesBounds = running.b;
    BuildObjectAxesCorners(Axes3{}, false);
  }
}

void ComputeToolPivot() {
  const int a = ActiveObject();
  const Coords3 centre{SelectionCentre[0], SelectionCentre[1], SelectionCentre[2]};
  const bool points = SelectionMode != 0;
  // Point and facet modes pivot on the selection's centre here, object mode on the active
  // object's. Axis systems other than 0 and 1 leave ToolPivot as it was.
  if (AxisSystem == 0) ToolPivot = a != 0 && !points ? ObjectCentre[a] : centre;
  else if (AxisSystem == 1) ToolPivot = a != 0 ? ObjectAxisFrame[a][6] : centre;
}

bool FindSelectedPlane() {
  // Cleared first, so 0 remains when no plane is selected; of several, the lowest number wins.
  SelectedPlaneObject = 0;
  for (int i = 1; i <= ObjectCount; ++i)
    if (ObjectKind[i] == KindGridPlane && Chosen(i)) {
      SelectedPlaneObject = std::int16_t(i);
      return true;
    }
  return false;
}

void UpdateSelectionBounds() {
  ComputeSelectionBounds();
  SelectionBounds = RunningBounds();
  SelectionReference = {SelectionCentre[0], SelectionCentre[1], SelectionCentre[2]};
}

void UpdateGizmoExtents() {
  // With nothing to edit, the last displayed box stays.
  if (HasEditTarget != 1) return;
  const Bounds6& b = SelectionBounds;
  const Coords3& o = {PendingOffset[0], PendingOffset[1], PendingOffset[2]};
  // The two entries are opposite corners with y reversed: the first holds min x, max y, min z. A y
  // range of 0 to 40 with an offset of 5 puts 45 in the first and 5 in the second.
  DisplayedSelectionBox[0] = {b[0] + o[0], b[3] + o[1], b[4] + o[2]};
  DisplayedSelectionBox[1] = {b[1] + o[0], b[2] + o[1], b[5] + o[2]};
  for (int k = 0; k < 3; ++k) DisplayedSelectionReference[std::size_t(k)] = SelectionReference[std::size_t(k)] + o[std::size_t(k)];
}

Coords3 ComputeMovePivot() {
  const int a = ActiveObject();
  if (HasEditTarget != 1 || a == 0) return {0, 0, 0};
  Coords3 p{};
  bool addOffset = true;
  if (AxisSystem == 1) {
    // These corners were already turned back to world space by ComputeSelectionBounds, so they
    // follow the object's axes.
    if (MovePivotPoint >= 0 && MovePivotPoint <= 7) {
      p = PivotBoxCorners[std::size_t(CornerOfBoxPoint(MovePivotPoint))];
    } else if (SelectionMode != 0) {
      p = SelectionReference;
    } else {
      p = BoxPointOf(ObjectEditBox(a), 8);
    }
  } else if (SelectionMode != 0) {
    // The displayed box already carries the pending offset.
    const Coords3& lo = DisplayedSelectionBox[0];  // min x, max y, min z
    const Coords3& hi = DisplayedSelectionBox[1];  // max x, min y, max z
    // Puts the two stored corners back into min, max order, undoing the reversed y.
    const Bounds6 box{lo[0], hi[0], hi[1], lo[1], lo[2], hi[2]};
    p = MovePivotPoint >= 0 && MovePivotPoint <= 7 ? BoxPointOf(box, MovePivotPoint) : DisplayedSelectionReference;
    addOffset = false;
  } else {
    p = BoxPointOf(ObjectEditBox(a), MovePivotPoint);
  }
  if (addOffset)
    for (int k = 0; k < 3; ++k) p[std::size_t(k)] += PendingOffset[std::size_t(k)];
  return p;
}

// ---- The coordinate fields ------------------------------------------------------

std::string CoordinateText(double value) { return FormatReal(value, 1); }

namespace {

void ShowField(int k, double value) {
  // The value is kept even when the field has no gadget.
  ShownCoordinates[std::size_t(k)] = value;
  if (CoordinateFieldIds[std::size_t(k)] != 0) SetFieldGadgetText(CoordinateFieldIds[std::size_t(k)], CoordinateText(value));
}

}  // namespace

void ShowSelectionCoordinates(int which) {
  // Layer editing comes before axis editing, and both ignore which and fill all three fields, with
  // 0 when there is nothing to show. Otherwise 0 to 2 selects one field and 3 all of them.
  const int a = ActiveObject();
  if (LayerEditing == 1) {
    MaterialLayerEntry entry;
    // The placement is fetched last, and entry is read only if that succeeded.
    const bool layer = HasEditTarget == 1 && a != 0 && GetCurrentLayerPlacement(entry);
    for (int k = 0; k < 3; ++k) ShowField(k, layer ? entry.Origin[std::size_t(k)] + PendingOffset[std::size_t(k)] : 0);
    return;
  }
  if (LayerEditing != 0) return;
  if (AxisEditing == 1) {
    const bool frame = HasEditTarget == 1 && a != 0;
    for (int k = 0; k < 3; ++k) ShowField(k, frame ? ObjectAxisFrame[a][6][std::size_t(k)] : 0);
    return;
  }
  if (which < 0 || which > 3) return;
  const Coords3 p = ComputeMovePivot();
  for (int k = 0; k < 3; ++k)
    if (which == 3 || which == k) ShowField(k, p[std::size_t(k)]);
}

void ShowViewCentreFields(int which) {
  if (which < 0 || which > 3) return;
  for (int k = 0; k < 3; ++k)
    if (which == 3 || which == k) ShowField(k, ViewCentre[std::size_t(k)] + PendingOffset[std::size_t(k)]);
}

}  // namespace hv
