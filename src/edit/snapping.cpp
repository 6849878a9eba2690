// Snapping (snapping.h).
#include "edit/snapping.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_mode.h"
#include "edit/material_layer_choice.h"
#include "edit/view_mapping.h"
#include "environment/lights.h"
#include "persist/view_combos.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Turns a dragged position into the offset that puts the dragged thing on a grid line, an object
// point, a mesh point or a facet edge. StoreSnapAnchor keeps where the reference point stood;
// SnapPoint adds SnapDragTotal to that anchor, lets the handler of SnapMode change the sum in
// place and takes the current reference point off again. The object, mesh and edge handlers filter
// their candidates, keep the nearest within a reach divided by ViewScale, and write back all three
// coordinates or the two of the view plane. The anchor has to be stored before the first SnapPoint
// of a drag.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

bool ReferencePoint(Coords3& r) {
  switch (SnapKind) {
    case 0: {
      r = ComputeMovePivot();
      // ComputeMovePivot already contains PendingOffset; taking it off gives the pivot at rest,
      // from which the whole drag is measured.
      for (int k = 0; k < 3; ++k) r[std::size_t(k)] -= PendingOffset[std::size_t(k)];
      return true;
    }
    case 1: r = SelectionReference; return true;
    case 2: {
      MaterialLayerEntry e;
      if (!GetCurrentLayerPlacement(e)) return false;
      r = e.Origin;
      return true;
    }
    case 4: {
      const int a = ActiveObject();
      if (a == 0) return false;
      r = ObjectAxisFrame[a][6];
      return true;
    }
    default: return false;
  }
}

// A coordinate near a grid line: the line, else false.
bool NearGridLine(double a, double& line) {
  // The catch range is a quarter of a cell on each side of a line. With GridWidth 10, 12 goes to
  // 10 and 18 to 20, while 15 is caught by neither line. The floor serves negative values too: -1
  // has its lower line at -10, lies 9 above it and goes to 0.
  const double g = GridWidth, t = g / 4;
  if (g <= 0) return false;
  const double f = std::floor(a / g) * g;
  const double d = std::abs(f - a);
  if (d < t) {
    line = f;
    return true;
  }
  if (d > g - t) {
    line = f + g;
    return true;
  }
  return false;
}

double Square(double v) { return v * v; }

// The object-number pass shared by the object modes: shown in the group,
// not the background or an ambient or parallel light, not the active
// object while the objects themselves move.
bool SnapCandidateObject(int o) {
  if (ObjectShownInGroup[o][CurrentObjectGroup] != 1) return false;
  if (ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o)) return false;
  return !(SnapKind == 0 && o == ActiveObject());
}

bool MeshCandidateObject(int o) {
  if (ObjectShownInGroup[o][CurrentObjectGroup] != 1) return false;
  // The comparison relies on the numeric order of the kinds: everything from KindLight upwards is
  // passed over.
  if (ObjectKind[o] >= KindLight || ObjectKind[o] == KindGridPlane) return false;
  return !(SnapKind == 0 && o == ActiveObject());
}

const ViewportRecord& SnapRecord() {
  const int v = SnapViewport != 0 ? SnapViewport : CurrentViewport;
  // The clamp keeps the index within the records whatever viewport number is set.
  return ViewportRecords[std::size_t(std::clamp(v, 0, ViewportRecordMax))];
}

// The facing test's screen coordinates of a point (whole world units).
std::pair<double, double> FacingCoordinates(int kind, int p) {
  const double x = std::round(PointX[p]), y = std::round(PointY[p]), z = std::round(PointZ[p]);
  switch (kind) {
    case 1: return {x, -y};
    case 4: return {-x, -y};
    case 2: return {x, -z};
    case 5: return {-x, -z};
    case 3: return {z, -y};
    case 6: return {-z, -y};
    default: return {0, 0};
  }
}

bool FacetFaces(int kind, int f) {
  if (kind == 0) return true;
  const auto [ha, va] = FacingCoordinates(kind, FacetV1[f]);
  const auto [hb, vb] = FacingCoordinates(kind, FacetV2[f]);
  const auto [hc, vc] = FacingCoordinates(kind, FacetV3[f]);
  // The sign of the cross product of two successive edges gives the winding on screen. In kind 1
  // the points (0, 0, 0), (10, 0, 0), (0, -10, 0) give 10 * 10 - (-10) * 0 = 100, so the facet
  // faces the viewer. A facet seen edge-on, or flattened by the rounding, gives 0 and counts as
  // turned away.
  return (hb - ha) * (vc - vb) - (hc - hb) * (vb - va) > 0;
}

// Quick rejection before points or edges are looked at: p must lie inside the object's box grown
// by r. In the view plane the depth axis is not tested.
bool InsideBox(int o, const Coords3& p, double r, bool inSpace, const ViewAxes& axes) {
  const Bounds6& b = ObjectBox[o];
  for (int k = 0; k < 3; ++k) {
    if (!inSpace && k != axes.horizontal && k != axes.vertical) continue;
    if (!(p[std::size_t(k)] > b[std::size_t(2 * k)] - r && p[std::size_t(k)] < b[std::size_t(2 * k + 1)] + r)) return false;
  }
  return true;
}

// Open objects are never culled, so their facets count from both sides.
bool Culls(int o) { return SnapRecord().DisplayMode > 0 && ObjectOpen[o] == 0; }
// While selected points are dragged they must not become targets of their own move.
bool FiltersSelection(int o) { return SnapKind == 1 && ObjectHasSubSelection[o] == 1; }

// The result is a squared distance, so callers compare it with squared radii.
double Distance(const Coords3& a, const Coords3& b, bool inSpace, const ViewAxes& axes) {
  if (inSpace) return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
  return Square(a[std::size_t(axes.horizontal)] - b[std::size_t(axes.horizontal)]) +
         Square(a[std::size_t(axes.vertical)] - b[std::size_t(axes.vertical)]);
}

// In the view plane the depth coordinate of p stays as it was, so a snap there cannot shift the
// drag in depth.
void TakeResult(Coords3& p, const Coords3& q, bool inSpace, const ViewAxes& axes) {
  if (inSpace) {
    p = q;
  } else {
    p[std::size_t(axes.horizontal)] = q[std::size_t(axes.horizontal)];
    p[std::size_t(axes.vertical)] = q[std::size_t(axes.vertical)];
  }
}

}  // namespace

void StoreSnapAnchor() {
  if (!SnapOn) return;
  Coords3 r;
  // Without a reference point the former anchor stays.
  if (ReferencePoint(r)) SnapAnchor = r;
}

Coords3 SnapPoint(int viewKind) {
  Coords3 p{SnapAnchor[0] + SnapDragTotal[0], SnapAnchor[1] + SnapDragTotal[1], SnapAnchor[2] + SnapDragTotal[2]};
  switch (SnapMode) {
    case 0: SnapToGridCrossing(viewKind, p); break;
    case 1: SnapToGridLines(viewKind, p); break;
    case 2: SnapToObjectPoint(viewKind, p, false, false); break;
    case 3: SnapToObjectPoint(viewKind, p, false, true); break;
    case 4: SnapToObjectPoint(viewKind, p, true, false); break;
    case 5: SnapToObjectPoint(viewKind, p, true, true); break;
    case 6: SnapToMeshPoint(viewKind, p, false); break;
    case 7: SnapToMeshPoint(viewKind, p, true); break;
    case 8: SnapToEdge(viewKind, p, false); break;
    case 9: SnapToEdge(viewKind, p, true); break;
    default: break;
  }
  // With anchor 12, drag total 7 and GridWidth 10 the sum 19 snaps to 20 and the result is the
  // offset 8; kind 3 returns the 20 itself.
  if (SnapKind != 3) {
    Coords3 r;
    if (ReferencePoint(r))
      for (int k = 0; k < 3; ++k) p[std::size_t(k)] -= r[std::size_t(k)];
  }
  return p;
}

void SnapToGridCrossing(int kind, Coords3& p) {
  if (!IsAxisViewKind(kind)) return;
  const ViewAxes a = AxesOfViewKind(kind);
  double h = 0, v = 0;
  // Both coordinates must be near a line, otherwise neither moves. With GridWidth 10 the point
  // (12, 15) stays here, whereas SnapToGridLines makes it (10, 15).
  if (!NearGridLine(p[std::size_t(a.horizontal)], h) || !NearGridLine(p[std::size_t(a.vertical)], v)) return;
  p[std::size_t(a.horizontal)] = h;
  p[std::size_t(a.vertical)] = v;
}

void SnapToGridLines(int kind, Coords3& p) {
  if (!IsAxisViewKind(kind)) return;
  const ViewAxes a = AxesOfViewKind(kind);
  double line = 0;
  if (NearGridLine(p[std::size_t(a.horizontal)], line)) p[std::size_t(a.horizontal)] = line;
  if (NearGridLine(p[std::size_t(a.vertical)], line)) p[std::size_t(a.vertical)] = line;
}

void SnapToObjectPoint(int kind, Coords3& p, bool centres, bool inSpace) {
  if (!inSpace && !IsAxisViewKind(kind)) return;
  const ViewAxes axes = AxesOfViewKind(kind);
  // The reach is 20 divided by the view scale, squared to match Distance: at ViewScale 2 it is 10
  // units and best starts at 100.
  double best = Square(20 / ViewScale);
  int found = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!SnapCandidateObject(o)) continue;
    const Coords3& q = centres ? ObjectCentre[o] : ObjectAxisFrame[o][6];
    const double d = Distance(p, q, inSpace, axes);
    // The strict comparison lets the lower-numbered object win a tie.
    if (d < best) {
      best = d;
      found = o;
    }
  }
  if (found) TakeResult(p, centres ? ObjectCentre[found] : ObjectAxisFrame[found][6], inSpace, axes);
}

void SnapToMeshPoint(int kind, Coords3& p, bool inSpace) {
  if (!inSpace && !IsAxisViewKind(kind)) return;
  const ViewAxes axes = AxesOfViewKind(kind);
  const double r = (inSpace ? 15 : 10) / ViewScale;
  double best = r * r;
  bool found = false;
  Coords3 result{};
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!MeshCandidateObject(o) || !InsideBox(o, p, r, inSpace, axes)) continue;
    const bool cull = Culls(o) && kind != 0;
    if (cull) {
      // Marks for this object's points: 0 in no facet, 1 only in facets turned away, 2 in at least
      // one facing facet. They are cleared first because the array outlives the call.
      for (int q = ObjectFirstPoint[o]; q <= ObjectLastPoint[o]; ++q) PointVisibleMark[q] = 0;
      for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
        const bool faces = FacetFaces(kind, f);
        // The maximum keeps a 2 that an earlier facing facet has set.
        for (int c : {FacetV1[f], FacetV2[f], FacetV3[f]})
          PointVisibleMark[c] = faces ? 2 : std::max<std::uint8_t>(PointVisibleMark[c], 1);
      }
    }
    const bool filter = FiltersSelection(o);
    for (int q = ObjectFirstPoint[o]; q <= ObjectLastPoint[o]; ++q) {
      if (filter && (PointFlags[q] & 1u)) continue;
      // Only mark 1 is hidden; loose points with mark 0 remain candidates.
      if (!inSpace && cull && PointVisibleMark[q] == 1) continue;
      const Coords3 point{PointX[q], PointY[q], PointZ[q]};
      const double d = Distance(p, point, inSpace, axes);
      if (d >= best) continue;
      // In space a back-facing point narrows the radius before it is
      // passed over.
      best = d;
      if (inSpace && cull && PointVisibleMark[q] == 1) continue;
      result = point;
      found = true;
    }
  }
  if (found) TakeResult(p, result, inSpace, axes);
}

void SnapToEdge(int kind, Coords3& p, bool inSpace) {
  if (!inSpace && !IsAxisViewKind(kind)) return;
  const ViewportRecord& rec = SnapRecord();
  const int lines = rec.DisplayMode <= 1 ? rec.Lines : rec.ShadedLines;
  // Edges are candidates only with line option 2 or 3, read from the field that belongs to the
  // display mode.
  if (lines != 2 && lines != 3) return;
  const ViewAxes axes = AxesOfViewKind(kind);
  const double r = 15 / ViewScale;
  double best = r * r;
  bool found = false;
  Coords3 result{};
  auto testEdge = [&](int ia, int ib) {
    const Coords3 a{PointX[ia], PointY[ia], PointZ[ia]}, b{PointX[ib], PointY[ib], PointZ[ib]};
    Coords3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    Coords3 w{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    if (!inSpace) {
      // With the depth removed, t is measured along the edge as it appears in the view.
      d[std::size_t(axes.depth)] = 0;
      w[std::size_t(axes.depth)] = 0;
    }
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // An edge seen end-on has no direction in the view plane.
    if (!inSpace && dd <= 1e-9) return;
    if (dd == 0) return;
    const double t = (d[0] * w[0] + d[1] * w[1] + d[2] * w[2]) / dd;
    // A foot beyond the ends is dropped, not moved to the nearer end. For an edge from (0, 0) to
    // (10, 0) and p at (4, 3), t is 40 / 100 = 0.4, the foot (4, 0) and the squared distance 9.
    if (!(t >= 0 && t <= 1)) return;
    const Coords3 foot{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
    const double dist = Distance(p, foot, inSpace, axes);
    if (dist < best) {
      best = dist;
      result = foot;
      found = true;
    }
  };
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!MeshCandidateObject(o) || !InsideBox(o, p, r, inSpace, axes)) continue;
    const bool cull = Culls(o) && kind != 0;
    const bool filter = FiltersSelection(o);
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      if (cull && !FacetFaces(kind, f)) continue;
      // One selected corner is enough to drop the facet, since its edges change with the drag.
      if (filter && ((PointFlags[FacetV1[f]] | PointFlags[FacetV2[f]] | PointFlags[FacetV3[f]]) & 1u)) continue;
      // Bits 1, 2 and 4 hide the edges V1-V2, V2-V3 and V3-V1. They count only for line option 2;
      // option 3 tests all three edges.
      const int hidden = lines == 2 ? FacetEdgeLines[f] : 0;
      if (hidden == 7) continue;
      if (!(hidden & 1)) testEdge(FacetV1[f], FacetV2[f]);
      if (!(hidden & 2)) testEdge(FacetV2[f], FacetV3[f]);
      if (!(hidden & 4)) testEdge(FacetV3[f], FacetV1[f]);
    }
  }
  if (found) TakeResult(p, result, inSpace, axes);
}

}  // namespace hv
