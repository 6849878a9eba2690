// Point and facet hit tests (hit_tests.h).
#include "edit/hit_tests.h"

#include <algorithm>
#include <cmath>

#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/view_mapping.h"
#include "mesh/nurbs.h"
#include "ui/alerts.h"
#include "ui/hooks.h"
#include "ui/reports.h"
#include "viewport/camera_projection.h"

namespace hv {

namespace {

// Finds the points and facets under a click or inside a band and keeps the selection in bit 0 of
// PointFlags and FacetFlags. SelectSubElementsByBand clears the summary flags (AnySubSelection,
// ObjectHasSubSelection) and calls one test, which sets them again for objects that keep a
// selection. Click tests feed candidates to PointSearch or FacetSearch, and band tests compare
// each projected position with the rectangle. Click tests also store the last pick, from which
// StepLastPickInDepth runs them again with WheelStepping set. SelectionUndoWanted tells the caller
// that something changed.
constexpr double PixelLimit = 40;

bool IsMeshOrPatch(int o) { return ObjectKind[o] == KindMesh || ObjectKind[o] == KindNurbsPatch; }
bool Hidden(int o) { return ObjectRecords[o].HiddenInViewportRender != 0; }
bool Sel(std::uint32_t flags) { return (flags & 1u) != 0; }
void SetSel(std::uint32_t& flags, bool on) { flags = on ? (flags | 1u) : (flags & ~1u); }

int ActiveObject() {
  // The group number is clamped before it is used as an index, and an entry outside 1 to
  // ObjectCount counts as no active object (0).
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

// Which objects a test visits. pickOrAdd: the pick and add tests (every
// kind up to 110); otherwise only meshes and patches.
bool TakesPart(int o, bool pickOrAdd, bool skipAnalytic) {
  if (ObjectSelectedInGroup[o][CurrentObjectGroup] != 1) return false;
  // With no valid active object ActiveObject gives 0, which equals no object number, so nothing
  // takes part.
  if (RunningEditorMode() == StateMeshEdit && MeshEditActiveOnly == 1 && o != ActiveObject()) return false;
  if (ObjectRecords[o].IsNullObject != 0 || ObjectRecords[o].BoneKind != 0) return false;
  if (!pickOrAdd) return IsMeshOrPatch(o);
  if (ObjectKind[o] > 110) return false;
  // Analytic objects stay in the pick and add tests until the first refusal, so that hitting one
  // can raise the message. A wheel step on points leaves them out.
  if (!IsMeshOrPatch(o) && (SubSelectionRefused || skipAnalytic)) return false;
  return true;
}

bool Camera() { return PickViewType == 0; }
double Limit() { return Camera() ? PixelLimit : PixelLimit / ViewScale; }
double Tie() { return Camera() ? 1.0 : 0.5 / ViewScale; }

// This only ever sets the summary flags. Clearing them is up to the dispatcher and to the tests
// that empty an object.
void KeepSelection(int o, bool keep) {
  if (!keep) return;
  AnySubSelection = 1;
  ObjectHasSubSelection[o] = 1;
}

bool AnyPointSelected(int o) {
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p)
    if (Sel(PointFlags[p])) return true;
  return false;
}

int ObjectOfPoint(int p) {
  for (int o = 1; o <= ObjectCount; ++o)
    if (p >= ObjectFirstPoint[o] && p <= ObjectLastPoint[o]) return o;
  return 0;
}

// Deselecting also clears corners shared with facets that stay selected, so callers follow it with
// ReselectFacetCorners or restore the flags themselves.
void SetFacetAndCorners(int f, bool on) {
  SetSel(FacetFlags[f], on);
  SetSel(PointFlags[FacetV1[f]], on);
  SetSel(PointFlags[FacetV2[f]], on);
  SetSel(PointFlags[FacetV3[f]], on);
}

// The corners of the object's selected facets are selected again (after a
// facet was deselected that shared some of them).
void ReselectFacetCorners(int o) {
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
    if (Sel(FacetFlags[f])) SetFacetAndCorners(f, true);
}

// The refusal for an analytic object, queued once per run.
void Refuse() {
  if (!SubSelectionRefused) ReportSubSelectionNotAllowed();
  SubSelectionRefused = 1;
}

// Bones and null objects were already dropped by TakesPart, so for a pick result the object kind
// decides.
bool Refusable(int o) {
  return !IsMeshOrPatch(o) || ObjectRecords[o].BoneKind != 0 || ObjectRecords[o].IsNullObject != 0;
}

// The facet's projected corners and the mean depth key.
struct Tri {
  Coords3 a, b, c;
};
// One corner that cannot be projected fails the whole facet, which can happen only in the camera
// view.
bool ProjectFacet(int f, Tri& t) {
  return ProjectPointForPick(FacetV1[f], t.a) && ProjectPointForPick(FacetV2[f], t.b) &&
         ProjectPointForPick(FacetV3[f], t.c);
}
// The point is inside when it lies on the same side of all three edges, whichever way the facet
// winds. A point exactly on an edge line gives 0 and misses.
bool Inside(const Tri& t, double h, double v) {
  const int s1 = EdgeSideSign(t.a[0], t.a[1], t.b[0], t.b[1], h, v);
  const int s2 = EdgeSideSign(t.b[0], t.b[1], t.c[0], t.c[1], h, v);
  const int s3 = EdgeSideSign(t.c[0], t.c[1], t.a[0], t.a[1], h, v);
  return s1 != 0 && s1 == s2 && s2 == s3;
}

bool InBand(const Coords3& p, double a, double b, double c, double d) {
  // Pixel rows grow downward, so b (top) is the smaller bound here. In axis views b is the
  // vertical maximum and the comparison is reversed. Points on the border count as inside.
  if (Camera()) return a <= p[0] && p[0] <= c && b <= p[1] && p[1] <= d;
  return a <= p[0] && p[0] <= c && d <= p[1] && p[1] <= b;
}

bool InWheelDirection(double key, double k0) {
  // Larger keys are nearer the viewer. With s = -1 and the last pick at depth 5, k0 is -5, and
  // direction +1 accepts keys below -5, that is depths beyond 5. An equal key is never accepted.
  return (key > k0 && WheelStepDirection == -1) || (key < k0 && WheelStepDirection == +1);
}

// The band tests judge a facet by this one position, so a facet that the band merely crosses is
// not taken.
bool FacetCentroidForPick(int f, Coords3& out) {
  constexpr double third = 0.33333333333;
  const double x = (PointDisplayX[FacetV1[f]] + PointDisplayX[FacetV2[f]] + PointDisplayX[FacetV3[f]]) * third;
  const double y = (PointDisplayY[FacetV1[f]] + PointDisplayY[FacetV2[f]] + PointDisplayY[FacetV3[f]]) * third;
  const double z = (PointDisplayZ[FacetV1[f]] + PointDisplayZ[FacetV2[f]] + PointDisplayZ[FacetV3[f]]) * third;
  return ProjectPositionForPick(x, y, z, out);
}

// The nearest point of a point click: the smallest squared distance, of
// two equally near ones the one nearer the viewer; during a wheel step the
// nearest in the wheel's direction.
struct PointSearch {
  bool wheel;
  int s;
  double k0, limit, tie;
  double distance = 1e8, key = -1e8;
  int best = 0, object = 0;
  void Consider(int p, int o, const Coords3& q, double h, double v) {
    const double d = (q[0] - h) * (q[0] - h) + (q[1] - v) * (q[1] - v);
    if (d >= limit) return;
    const double k = s * q[2];
    if (wheel) {
      // The depth step is added to the screen distance, both squared, so of two points equally far
      // off in the view the smaller step in depth wins.
      const double f = d + (k - k0) * (k - k0);
      if (f < distance && InWheelDirection(k, k0)) Take(p, o, f, key);
    } else if (std::abs(d - distance) >= tie) {
      if (d < distance) Take(p, o, d, k);
    } else if (k > key) {
      // The old distance is kept so that a chain of ties cannot creep outward. With a tie of 1 and
      // a distance of 9, a point at 9.5 can win by depth, but one at 10.2 is still compared with 9
      // and loses.
      Take(p, o, distance, k);
    }
  }
  void Take(int p, int o, double d, double k) {
    best = p;
    object = o;
    distance = d;
    key = k;
  }
};

void RecordPick(int s) {
  if (Camera()) {
    // A camera pick is stored as one in view kind 1, so a later wheel step works in the x-y plane
    // with z as the depth.
    LastPickDepthSign = -1;
    LastPickViewType = 1;
  } else {
    LastPickDepthSign = s;
    LastPickViewType = PickViewType;
  }
}

// The in-plane coordinates of the axis view, found once per search: the
// box test before the projection runs for every facet of a large mesh.
struct PlaneCoordinates {
  const double* horizontal = nullptr;
  const double* vertical = nullptr;
};

// The result holds bare pointers into the display arrays and serves a single search.
PlaneCoordinates PlaneCoordinatesOfPickView() {
  const GeometryArray<double>* coords[3] = {&PointDisplayX, &PointDisplayY, &PointDisplayZ};
  const ViewAxes a = AxesOfViewKind(PickViewType);
  return {coords[a.horizontal]->data(), coords[a.vertical]->data()};
}

// The in-plane point lies outside the facet's in-plane box (axis views):
// the cheap test before the projection.
bool OutsideFacetBox(const PlaneCoordinates& plane, int f, double h, double v) {
  const double* ph = plane.horizontal;
  const double* pv = plane.vertical;
  const int i1 = FacetV1[f], i2 = FacetV2[f], i3 = FacetV3[f];
  // The comparisons are strict, so a point on the border of the box goes on to the exact test.
  return (h < ph[i1] && h < ph[i2] && h < ph[i3]) || (h > ph[i1] && h > ph[i2] && h > ph[i3]) ||
         (v < pv[i1] && v < pv[i2] && v < pv[i3]) || (v > pv[i1] && v > pv[i2] && v > pv[i3]);
}

// The nearest candidate of a facet test in the current view: axis views by
// the triangle under (h, v), the camera view by the pick ray.
struct FacetSearch {
  bool wheel = false;
  bool camera = false;
  // The meaning of best depends on the search: the largest depth key of a plain axis pick, the
  // smallest key difference of a wheel step, or the ray distance in the camera view. Init sets the
  // matching start value, so wheel must be set before it is called.
  double best = -1e8, k0 = 0;
  Coords3 ray{};
  PlaneCoordinates plane;
  int found = 0;
  int s = -1;
  void Init(int sign, double h, double v) {
    s = sign;
    camera = Camera();
    if (wheel) best = 1e8;
    if (camera) {
      best = 1e8;
      ray = PickRayThroughPixel(h, v);
    } else {
      plane = PlaneCoordinatesOfPickView();
    }
  }
  void Test(int f, double h, double v) {
    if (camera) {
      // RayHitFacet lowers best on a hit, so later facets must be nearer to replace this one.
      if (RayHitFacet(f, ray[0], ray[1], ray[2], best)) found = f;
      return;
    }
    if (OutsideFacetBox(plane, f, h, v)) return;
    Tri t;
    if (!ProjectFacet(f, t) || !Inside(t, h, v)) return;
    // Facets are ordered by the mean depth of their corners, not by the depth under the cursor.
    // With s = -1, corner depths 3, 6 and 9 give -6, and a facet with mean depth 4 beats it with
    // -4.
    const double key = s * (t.a[2] + t.b[2] + t.c[2]) / 3;
    if (wheel) {
      const double m = std::abs(key - k0);
      if (m < best && InWheelDirection(key, k0)) {
        best = m;
        found = f;
      }
    } else if (key > best) {
      best = key;
      found = f;
    }
  }
};

double FacetKey(int f, int s, bool& ok) {
  Tri t;
  ok = ProjectFacet(f, t);
  // A facet that cannot be projected yields key 0 and ok = false.
  return ok ? s * (t.a[2] + t.b[2] + t.c[2]) / 3 : 0;
}

}  // namespace

// ---- Projection helpers ------------------------------------------------------------

bool ProjectPositionForPick(double x, double y, double z, Coords3& out) {
  if (PickViewType != 0) {
    // The depth is returned unsigned by the viewing side. Kinds 2 and 5 share one mapping, as do 3
    // and 6, and the caller's factor s tells which end is nearer.
    switch (PickViewType) {
      case 2: case 5: out = {x, z, y}; break;
      case 3: case 6: out = {z, y, x}; break;
      default: out = {x, y, z}; break;
    }
    return true;
  }
  const Coords3 c = WorldToCamera({x, y, z});
  // Written as a negated comparison, the test also rejects a NaN depth, and it keeps the division
  // below away from zero.
  if (!(c[2] > 1) || ViewConeOutcode(ViewportView, c[0], c[1], c[2]) != 0) return false;
  const double f = ViewportView.FocalFactor / c[2];
  // The row is subtracted because rows grow downward. With centre (400, 300) and focal factor 800,
  // the camera position (1, 2, 10) gives f = 80 and lands at column 480, row 140.
  out = {ViewportView.ProjectionCentreX + c[0] * f, ViewportView.ProjectionCentreY - c[1] * f, c[2]};
  return true;
}

bool ProjectPointForPick(int point, Coords3& out) {
  return ProjectPositionForPick(PointDisplayX[point], PointDisplayY[point], PointDisplayZ[point], out);
}

int EdgeSideSign(double a, double b, double c, double d, double e, double f) {
  // This is the cross product of the line's direction and the step from its end to the point. For
  // (0, 0)-(4, 0) and the point (1, 1) it is 4 x 1 - (-3) x 0 = 4, so +1. Swapping the line's ends
  // flips the sign.
  const double g = (c - a) * (f - d) - (e - c) * (d - b);
  return g == 0 ? 0 : (g > 0 ? 1 : -1);
}

Coords3 PickRayThroughPixel(double column, double row) {
  Coords3 r = PixelRayDirection(ViewportView, column, row);
  // With a unit direction the t found by RayHitFacet is a true distance from the eye. A zero
  // vector is left as it is.
  const double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  if (l > 0)
    for (double& c : r) c /= l;
  return r;
}

bool RayHitFacet(int facet, double dx, double dy, double dz, double& best) {
  // In camera space the eye is the origin, which removes the ray's start from the equations below.
  // The view must be loaded beforehand.
  auto corner = [](int p) {
    return WorldToCamera({PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
  };
  const Coords3 p1 = corner(FacetV1[facet]), p2 = corner(FacetV2[facet]), p3 = corner(FacetV3[facet]);
  const Coords3 e1{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const Coords3 e2{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  const Coords3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double den = dx * n[0] + dy * n[1] + dz * n[2];
  // A ray parallel to the facet and a facet without area both end here. The sign of den is
  // ignored, so facets are hit from either side.
  if (std::abs(den) <= 1e-9) return false;
  const double t = (n[0] * p1[0] + n[1] * p1[1] + n[2] * p1[2]) / den;
  // Hits behind the eye, or not nearer than the best so far, are dropped before the costlier
  // inside test.
  if (t <= 0 || t >= best) return false;
  const Coords3 h{t * dx, t * dy, t * dz};
  // The hit is written as p1 + v e1 + u e2. Crossing it with e1 leaves u times the normal, so u
  // can be read from any component of the normal that is not close to zero. If none is usable, u
  // stays -1 and the facet is missed.
  double u = -1;
  if (std::abs(n[2]) > 0.00001) u = (e1[1] * (h[0] - p1[0]) - e1[0] * (h[1] - p1[1])) / -n[2];
  else if (std::abs(n[0]) > 0.00001) u = (e1[1] * (h[2] - p1[2]) - e1[2] * (h[1] - p1[1])) / n[0];
  else if (std::abs(n[1]) > 0.00001) u = (e1[0] * (h[2] - p1[2]) - e1[2] * (h[0] - p1[0])) / -n[1];
  // The small tolerance lets a ray on an edge shared by two facets hit instead of slipping between
  // them.
  if (u < -1e-7 || u > 1.0000001) return false;
  double v = -1;
  if (std::abs(e1[0]) > 0.00001) v = (h[0] - p1[0] - e2[0] * u) / e1[0];
  else if (std::abs(e1[1]) > 0.00001) v = (h[1] - p1[1] - e2[1] * u) / e1[1];
  else if (std::abs(e1[2]) > 0.00001) v = (h[2] - p1[2] - e2[2] * u) / e1[2];
  // The upper bound is 1 - u because the third edge is the line u + v = 1.
  if (v < -1e-7 || v > 1.0000001 - u) return false;
  best = t;
  return true;
}

// ---- Dispatcher ---------------------------------------------------------------------

void SelectSubElementsByBand(int mode, int s, double a, double b, double c, double d) {
  // Remembered because a replacing click on empty space reports nothing itself. It only leaves
  // AnySubSelection at 0, which the comparison at the end turns into an undo request.
  const std::int16_t before = AnySubSelection;
  if (AnySubSelection == 1) {
    AnySubSelection = 0;
    for (int o = 1; o <= ObjectCount; ++o) ObjectHasSubSelection[o] = 0;
  }
  // A new request ends the wheel's stepping from the old pick. Wheel steps call the click tests
  // directly and so do not pass here.
  LastPickedFacet = LastPickedPoint = LastPickedObject = 0;
  const bool points = mode == 1;
  switch (NavigateOp) {
    case 0:
      if (ClickSelect) points ? PickPointAtClick(false, s, a, b) : PickFacetAtClick(false, s, a, b);
      break;
    case 4:
      if (ClickSelect) points ? PickPointAtClick(true, s, a, b) : PickFacetAtClick(true, s, a, b);
      else points ? AddPointsInBand(a, b, c, d) : AddFacetsInBand(a, b, c, d);
      break;
    case 1:
      if (ClickSelect) points ? UnpickPointAtClick(s, a, b) : UnpickFacetAtClick(s, a, b);
      else points ? RemovePointsInBand(a, b, c, d) : RemoveFacetsInBand(a, b, c, d);
      break;
    default: break;
  }
  if (AnySubSelection != before) SelectionUndoWanted = 1;
}

// ---- Points ----------------------------------------------------------------------------

void PickPointAtClick(bool add, int s, double h, double v) {
  Coords3 last{};
  const bool wheel = WheelStepping && LastPickedPoint > 0 && ProjectPointForPick(LastPickedPoint, last);
  double k0 = 0;
  // A wheel step searches around the last point's projected position and ignores the caller's h
  // and v.
  if (wheel) {
    h = last[0];
    v = last[1];
    k0 = s * last[2];
  }
  PointSearch search{wheel, s, k0, Limit(), Tie()};
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, true, wheel)) continue;
    bool keep = false;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      // A replacing click deselects during the scan, before the next test, so points selected
      // earlier can be found too.
      if (!add) SetSel(PointFlags[p], false);
      // Points still selected are no candidates. This also keeps a wheel step from finding the
      // point it starts from.
      if (Sel(PointFlags[p])) {
        keep = true;
        continue;
      }
      Coords3 q;
      // Points of hidden objects cannot be picked, but they were still deselected or counted
      // above.
      if (Hidden(o) || !ProjectPointForPick(p, q)) continue;
      search.Consider(p, o, q, h, v);
    }
    KeepSelection(o, keep);
  }
  const int best = search.best, bestObject = search.object;
  if (best == 0) return;
  if (Refusable(bestObject)) {
    Refuse();
    return;
  }
  SetSel(PointFlags[best], true);
  AnySubSelection = 1;
  ObjectHasSubSelection[bestObject] = 1;
  // The wheel exchanges points: the new one is already selected, so the old one goes, and its
  // object loses the summary flag if it has no other selected point.
  if (wheel) {
    SetSel(PointFlags[LastPickedPoint], false);
    const int lastObject = ObjectOfPoint(LastPickedPoint);
    if (lastObject != bestObject && lastObject != 0 && !AnyPointSelected(lastObject))
      ObjectHasSubSelection[lastObject] = 0;
  }
  LastPickedPoint = best;
  LastPickedObject = bestObject;
  // A wheel step keeps the stored view and depth sign, so the following steps go along the same
  // axis.
  if (!wheel) {
    LastPickWasSelect = 1;
    RecordPick(s);
  }
  SelectionUndoWanted = 1;
}

void UnpickPointAtClick(int s, double h, double v) {
  Coords3 last{};
  const bool wheel = WheelStepping && LastPickedPoint > 0;
  double k0 = 0;
  if (wheel) {
    // The step first takes back the previous unpick and then removes another point. With A
    // unpicked and B still selected, A is selected again and B removed, so the number of selected
    // points stays the same.
    SetSel(PointFlags[LastPickedPoint], true);
    if (ProjectPointForPick(LastPickedPoint, last)) {
      h = last[0];
      v = last[1];
      k0 = s * last[2];
    }
  }
  int total = 0;
  PointSearch search{wheel, s, k0, Limit(), Tie()};
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, false, false)) continue;
    ObjectWorkMark[o] = 0;
    int counted = 0;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      if (!Sel(PointFlags[p])) continue;
      ++counted;
      ++total;
      Coords3 q;
      // The restored point counts towards the totals but must not be chosen again.
      if ((wheel && p == LastPickedPoint) || !ProjectPointForPick(p, q)) continue;
      search.Consider(p, o, q, h, v);
    }
    KeepSelection(o, counted > 0);
    // The mark records that the object has a single selected point, so that removing it empties
    // the object.
    if (counted == 1) ObjectWorkMark[o] = 1;
  }
  const int best = search.best, bestObject = search.object;
  if (best != 0) {
    SetSel(PointFlags[best], false);
    --total;
    if (ObjectWorkMark[bestObject] == 1) {
      ObjectHasSubSelection[bestObject] = 0;
      // With its object emptied there is nothing to step back to, so the wheel's stepping ends.
      LastPickedPoint = 0;
    } else {
      LastPickedPoint = best;
      LastPickedObject = bestObject;
      if (!wheel) {
        LastPickWasSelect = 0;
        RecordPick(s);
      }
    }
    SelectionUndoWanted = 1;
  } else if (wheel) {
    // No further point lies in that direction, so the restored point is deselected again and the
    // selection is as before the step.
    SetSel(PointFlags[LastPickedPoint], false);
  }
  // KeepSelection may have set the flag during the scan, before the last point was removed.
  if (total == 0) AnySubSelection = 0;
}

void AddPointsInBand(double a, double b, double c, double d) {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, true, false)) continue;
    bool keep = false;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      Coords3 q;
      const bool inside = !Hidden(o) && ProjectPointForPick(p, q) && InBand(q, a, b, c, d);
      if (inside) {
        if (!IsMeshOrPatch(o)) {
          // One hit is enough to refuse an analytic object, so its remaining points are skipped.
          Refuse();
          break;
        }
        SetSel(PointFlags[p], true);
      }
      if (Sel(PointFlags[p])) keep = true;
    }
    KeepSelection(o, keep);
    if (keep) SelectionUndoWanted = 1;
  }
}

void RemovePointsInBand(double a, double b, double c, double d) {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, false, false)) continue;
    bool keep = false;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      if (!Sel(PointFlags[p])) continue;
      Coords3 q;
      // A point that cannot be projected is never inside the band and stays selected.
      if (ProjectPointForPick(p, q) && InBand(q, a, b, c, d)) {
        SetSel(PointFlags[p], false);
        SelectionUndoWanted = 1;
      } else {
        keep = true;
      }
    }
    KeepSelection(o, keep);
  }
}

// ---- Facets ---------------------------------------------------------------------------

void PickFacetAtClick(bool add, int s, double h, double v) {
  FacetSearch search;
  search.wheel = WheelStepping && LastPickedFacet > 0;
  if (search.wheel) {
    bool ok = false;
    // The key of the last facet must be known before the scan, as each candidate is compared with
    // it.
    search.k0 = FacetKey(LastPickedFacet, s, ok);
  }
  search.Init(s, h, v);
  int bestObject = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, true, false)) continue;
    bool keep = false;
    // Picking a facet also selects its corners, so a replacing click has to clear the point flags
    // as well.
    if (!add)
      for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) SetSel(PointFlags[p], false);
    const bool hidden = Hidden(o);
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      if (!add) SetSel(FacetFlags[f], false);
      if (Sel(FacetFlags[f])) {
        keep = true;
        continue;
      }
      if (hidden) continue;
      // FacetSearch knows no objects. A changed result after the test shows that the current
      // object owns the new best facet.
      const int before = search.found;
      search.Test(f, h, v);
      if (search.found != before) bestObject = o;
    }
    KeepSelection(o, keep);
  }
  const int best = search.found;
  if (best == 0) return;
  if (Refusable(bestObject)) {
    Refuse();
    return;
  }
  SetFacetAndCorners(best, true);
  AnySubSelection = 1;
  ObjectHasSubSelection[bestObject] = 1;
  if (ObjectKind[bestObject] == KindNurbsPatch) {
    GrowNurbsCellSelection(bestObject);
    // Patches are selected by cells, so no single facet is kept for the wheel.
    LastPickedFacet = LastPickedPoint = LastPickedObject = 0;
  } else {
    if (search.wheel) {
      SetFacetAndCorners(LastPickedFacet, false);
      const int lastObject = LastPickedObject;
      if (lastObject >= 1 && lastObject <= ObjectCount) {
        // Deselecting the old facet also cleared corners it shares with others. Going from facet
        // (1, 2, 3) to (2, 3, 4) clears 2 and 3, and the new facet, selected above, brings them
        // back here.
        ReselectFacetCorners(lastObject);
        if (lastObject != bestObject && !AnyPointSelected(lastObject)) ObjectHasSubSelection[lastObject] = 0;
      }
    }
    // A facet picked in the camera view is not stored, so the wheel does not step from it.
    if (!Camera()) {
      LastPickedFacet = best;
      LastPickedObject = bestObject;
      if (!search.wheel) {
        LastPickWasSelect = 1;
        LastPickDepthSign = s;
        LastPickViewType = PickViewType;
        // The click position is kept because facet steps search again under the same spot, whereas
        // point steps start from the point itself.
        LastFacetPickVertical = v;
        LastFacetPickHorizontal = h;
      }
    }
  }
  SelectionUndoWanted = 1;
}

void UnpickFacetAtClick(int s, double h, double v) {
  FacetSearch search;
  search.wheel = WheelStepping && LastPickedFacet > 0;
  std::array<std::uint32_t, 3> kept{};
  if (search.wheel) {
    const int f = LastPickedFacet;
    // The corner flags are saved before the facet is selected again, since some corners may belong
    // to other selected facets. If no further facet is found they are put back exactly.
    kept = {PointFlags[FacetV1[f]], PointFlags[FacetV2[f]], PointFlags[FacetV3[f]]};
    SetFacetAndCorners(f, true);
    bool ok = false;
    search.k0 = FacetKey(f, s, ok);
  }
  search.Init(s, h, v);
  int total = 0, bestObject = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, false, false)) continue;
    ObjectWorkMark[o] = 0;
    int counted = 0;
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      if (!Sel(FacetFlags[f])) continue;
      ++counted;
      ++total;
      if (search.wheel && f == LastPickedFacet) continue;
      const int before = search.found;
      search.Test(f, h, v);
      if (search.found != before) bestObject = o;
    }
    KeepSelection(o, counted > 0);
    if (counted == 1) ObjectWorkMark[o] = 1;
  }
  const int best = search.found;
  if (best != 0) {
    SetFacetAndCorners(best, false);
    --total;
    if (ObjectKind[bestObject] == KindNurbsPatch) {
      ShrinkNurbsCellSelection(bestObject, &total);
      LastPickedFacet = LastPickedPoint = LastPickedObject = 0;
    } else {
      // Corners shared with facets that remain selected were cleared along with the removed one.
      ReselectFacetCorners(bestObject);
      if (ObjectWorkMark[bestObject] == 1) {
        ObjectHasSubSelection[bestObject] = 0;
        LastPickedFacet = 0;
      } else if (!Camera()) {
        LastPickedFacet = best;
        LastPickedObject = bestObject;
        if (!search.wheel) {
          LastPickWasSelect = 0;
          LastPickDepthSign = s;
          LastPickViewType = PickViewType;
        }
      }
    }
    SelectionUndoWanted = 1;
  } else if (search.wheel) {
    const int f = LastPickedFacet;
    PointFlags[FacetV1[f]] = kept[0];
    PointFlags[FacetV2[f]] = kept[1];
    PointFlags[FacetV3[f]] = kept[2];
    SetSel(FacetFlags[f], false);
  }
  if (total == 0) AnySubSelection = 0;
}

void AddFacetsInBand(double a, double b, double c, double d) {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, true, false)) continue;
    bool keep = false;
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      if (Sel(FacetFlags[f])) {
        keep = true;
        continue;
      }
      Coords3 q;
      if (Hidden(o) || !FacetCentroidForPick(f, q) || !InBand(q, a, b, c, d)) continue;
      // Tested only after a hit, so an analytic object outside the band raises no message.
      if (!IsMeshOrPatch(o)) {
        Refuse();
        break;
      }
      SetFacetAndCorners(f, true);
      keep = true;
      SelectionUndoWanted = 1;
    }
    if (keep && ObjectKind[o] == KindNurbsPatch) GrowNurbsCellSelection(o);
    KeepSelection(o, keep);
  }
}

void RemoveFacetsInBand(double a, double b, double c, double d) {
  int total = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!TakesPart(o, false, false)) continue;
    int stays = 0;
    bool removed = false;
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      if (!Sel(FacetFlags[f])) continue;
      Coords3 q;
      if (FacetCentroidForPick(f, q) && InBand(q, a, b, c, d)) {
        SetFacetAndCorners(f, false);
        SelectionUndoWanted = 1;
        removed = true;
      } else {
        ++stays;
      }
    }
    if (removed && ObjectKind[o] == KindNurbsPatch) ShrinkNurbsCellSelection(o, &stays);
    total += stays;
    if (stays > 0) {
      ObjectHasSubSelection[o] = 1;
      // Done once after the object's last removal, since a later removal would clear shared
      // corners again.
      if (removed) ReselectFacetCorners(o);
    }
  }
  // With nothing left, the flag stays 0 as the dispatcher set it.
  if (total > 0) AnySubSelection = 1;
}

// ---- The wheel ---------------------------------------------------------------------------

bool StepLastPickInDepth(int delta) {
  if (delta == 0 || (LastPickedPoint == 0 && LastPickedFacet == 0)) return false;
  const std::int32_t view = PickViewType;
  // The step runs in the view of the original pick, whichever viewport is current now. The
  // caller's view kind is put back at the end.
  PickViewType = LastPickViewType;
  WheelStepDirection = delta > 0 ? 1 : -1;
  WheelStepping = 1;
  // Cleared first so that the return value reports this step alone.
  SelectionUndoWanted = 0;
  const int s = LastPickDepthSign;
  if (LastPickWasSelect) {
    // The step adds rather than replaces, so the rest of the selection survives. The zeros are
    // placeholders, as the point tests use the last point's own position.
    if (LastPickedPoint) PickPointAtClick(true, s, 0, 0);
    else PickFacetAtClick(true, s, LastFacetPickHorizontal, LastFacetPickVertical);
  } else {
    if (LastPickedPoint) UnpickPointAtClick(s, 0, 0);
    else UnpickFacetAtClick(s, LastFacetPickHorizontal, LastFacetPickVertical);
  }
  WheelStepping = 0;
  PickViewType = view;
  return SelectionUndoWanted != 0;
}

}  // namespace hv
