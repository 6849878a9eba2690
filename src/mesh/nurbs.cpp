// NURBS patches (nurbs.h).
#include "mesh/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/curves.h"
#include "core/geometry_shift.h"
#include "core/scene.h"

namespace hv {

namespace {

NurbsCounts CountsOf(int object) {
  const ObjectNurbsRecord& r = ObjectNurbs[object];
  return ComputeNurbsCounts(r.Columns, r.Rows, r.Resolution, r.Type);
}

struct CatmullRomSpan {
  double p0, p1, p2, p3;
  double At(double t) const { return CatmullRomValue(t, t * t, t * t * t, p0, p1, p2, p3); }
};

// Fills the s points between two control points along one coordinate set:
// index(i) gives the point of step i (0 = P1, s + 1 = P2).
template <class IndexOf>
void FillSpan(int s, std::int32_t q0, std::int32_t q1, std::int32_t q2, std::int32_t q3, const IndexOf& index) {
  const CatmullRomSpan x{PointX[q0], PointX[q1], PointX[q2], PointX[q3]};
  const CatmullRomSpan y{PointY[q0], PointY[q1], PointY[q2], PointY[q3]};
  const CatmullRomSpan z{PointZ[q0], PointZ[q1], PointZ[q2], PointZ[q3]};
  const double dt = 1.0 / (s + 1);
  double t = 0;
  for (int i = 1; i <= s; ++i) {
    t += dt;
    const std::int32_t p = index(i);
    PointX[p] = x.At(t);
    PointY[p] = y.At(t);
    PointZ[p] = z.At(t);
    PointFlags[p] = 0;
  }
}

}  // namespace

bool NurbsLayoutValid(int object) {
  if (object < 1 || object > ObjectCount) return false;
  const ObjectNurbsRecord& r = ObjectNurbs[object];
  if (r.Columns < 3 || r.Rows < 3 || r.Resolution > NurbsMaxResolution || r.Type > 1) return false;
  return CountsOf(object).Points == ObjectPointCount[object];
}

int WritePatchFacets(int firstFacet, std::int32_t firstPoint, int lines, int lineLength, bool closed) {
  const int L = lineLength;
  const int cells = closed ? lines : lines - 1;
  auto P = [&](int a, int b) { return firstPoint + (a - 1) * L + (b - 1); };
  int f = firstFacet;
  for (int a = 1; a <= cells; ++a) {
    const int a2 = closed && a == cells ? 1 : a + 1;
    const bool lastColumn = a == cells;
    for (int b = 1; b <= L - 1; ++b) {
      const bool lastPosition = b + 1 == L;
      std::uint8_t second = 7;
      if (lastPosition && lastColumn) second = 4;
      else if (lastPosition) second = 6;
      else if (lastColumn) second = 5;
      WriteNewFacet(f++, P(a, b + 1), P(a2, b), P(a, b), 1);
      WriteNewFacet(f++, P(a, b + 1), P(a2, b + 1), P(a2, b), second);
    }
  }
  return f - firstFacet;
}

void BuildNurbsPolygons(int object) {
  const NurbsCounts counts = CountsOf(object);
  const bool closed = ObjectNurbs[object].Type == 1;
  ObjectRowLength[object] = closed ? counts.Lines : counts.Lines - 1;
  WritePatchFacets(ObjectFirstFacet[object], ObjectFirstPoint[object], counts.Lines, counts.LineLength, closed);
}

namespace {

// What a corner's texture coordinates take from the patch: its lines
// (G across, L along) and first point and facet.
struct PatchGrid {
  int G = 0, L = 0;
  std::int32_t FirstPoint = 0, FirstFacet = 0;
};

PatchGrid PatchGridOf(int object) {
  const ObjectNurbsRecord& r = ObjectNurbs[object];
  const int s = r.Resolution;
  return {r.Type == 0 ? (r.Columns - 1) * (s + 1) + 1 : r.Columns * (s + 1), CountsOf(object).LineLength,
          ObjectFirstPoint[object], ObjectFirstFacet[object]};
}

void CornerUV(const PatchGrid& grid, std::int32_t facet, std::int32_t point, float* u, float* v) {
  const int G = grid.G, L = grid.L;
  const std::int32_t o = point - grid.FirstPoint;
  int a = o / L + 1;
  const int b = o % L + 1;
  if (a == 1 && facet - grid.FirstFacet > 2 * (L - 1)) a = G;
  *u = float(G > 1 ? double(a - 1) / (G - 1) : 0);
  *v = float(L > 1 ? 1 - double(b - 1) / (L - 1) : 0);
}

}  // namespace

void ComputeNurbsCornerUV(int object, std::int32_t facet, std::int32_t point, float* u, float* v) {
  CornerUV(PatchGridOf(object), facet, point, u, v);
}

void ComputeNurbsUV(int object) {
  // The grid is the same for every corner: found once, not for each of
  // the patch's hundreds of thousands of corners. A corner's line and
  // position come from tables of the patch's points, and its u and v
  // from tables of the lines and positions, both with the values
  // CornerUV gives: two divisions per corner were most of the patch's
  // making. A corner outside the patch's points takes CornerUV itself.
  const PatchGrid grid = PatchGridOf(object);
  const int G = grid.G, L = grid.L;
  const std::int32_t points = ObjectPointCount[object];
  if (L < 1 || points < 1) return;
  std::vector<std::int32_t> lineOf(static_cast<std::size_t>(points)), positionOf(static_cast<std::size_t>(points));
  for (std::int32_t o = 0, a = 1, b = 1; o < points; ++o) {
    lineOf[std::size_t(o)] = a;
    positionOf[std::size_t(o)] = b;
    if (++b > L) b = 1, ++a;
  }
  const std::int32_t lines = lineOf[std::size_t(points - 1)];
  std::vector<float> uOfLine(std::size_t(std::max(lines, G)) + 1), vOfPosition(std::size_t(L) + 1);
  for (std::size_t a = 1; a < uOfLine.size(); ++a) uOfLine[a] = float(G > 1 ? double(a - 1) / (G - 1) : 0);
  for (int b = 1; b <= L; ++b) vOfPosition[std::size_t(b)] = float(L > 1 ? 1 - double(b - 1) / (L - 1) : 0);
  const std::int32_t wrapAfter = grid.FirstFacet + 2 * (L - 1);
  const std::int32_t firstFacet = ObjectFirstFacet[object], lastFacet = ObjectLastFacet[object];
  const std::int32_t* lineTable = lineOf.data();
  const std::int32_t* positions = positionOf.data();
  const float* us = uOfLine.data();
  const float* vs = vOfPosition.data();
  // One corner of every facet at a time: four arrays written in a pass
  // rather than twelve.
  for (std::size_t c = 0; c < 3; ++c) {
    const std::int32_t* corner = (c == 0 ? FacetV1 : c == 1 ? FacetV2 : FacetV3).data();
    float* const ua = FacetUvA[2 * c].data();
    float* const ub = FacetUvB[2 * c].data();
    float* const va = FacetUvA[2 * c + 1].data();
    float* const vb = FacetUvB[2 * c + 1].data();
    for (std::int32_t f = firstFacet; f <= lastFacet; ++f) {
      float u = 0, v = 0;
      const std::int32_t o = corner[f] - grid.FirstPoint;
      if (o < 0 || o >= points) {
        CornerUV(grid, f, corner[f], &u, &v);
      } else {
        int a = lineTable[o];
        if (a == 1 && f > wrapAfter) a = G;
        u = us[a];
        v = vs[positions[o]];
      }
      ua[f] = ub[f] = u;
      va[f] = vb[f] = v;
    }
  }
}

void TessellateNurbsObject(int object) {
  const ObjectNurbsRecord& rec = ObjectNurbs[object];
  const int s = rec.Resolution;
  if (s == 0 || rec.Type > 1 || !NurbsLayoutValid(object)) return;
  const int c = rec.Columns, r = rec.Rows;
  const NurbsCounts counts = CountsOf(object);
  const std::int32_t L = counts.LineLength;
  const std::int32_t first = ObjectFirstPoint[object];
  // Along each control column line.
  for (int k = 1; k <= c; ++k) {
    for (int j = 1; j <= r - 1; ++j) {
      const std::int32_t p1 = GetNurbsGridPointIndex(object, k, j);
      const std::int32_t p2 = GetNurbsGridPointIndex(object, k, j + 1);
      const std::int32_t p0 = j == 1 ? p1 : GetNurbsGridPointIndex(object, k, j - 1);
      const std::int32_t p3 = j + 1 == r ? p2 : GetNurbsGridPointIndex(object, k, j + 2);
      FillSpan(s, p0, p1, p2, p3, [&](int i) { return p1 + i; });
    }
  }
  // Across the lines, at every position: a span's points of one step
  // across lie side by side, so the step's whole row is written at once
  // (each point from the four control lines' points at its position, as
  // the span along its position gives it).
  const bool closed = rec.Type == 1;
  auto lineOf = [&](int k) { return std::int32_t((k - 1) * (s + 1)); };  // 0-based line of column k
  auto wrap = [&](int k) { return ((k - 1) % c + c) % c + 1; };
  std::vector<double> ts(std::size_t(s) + 1);
  const double dt = 1.0 / (s + 1);
  for (int i = 1; i <= s; ++i) ts[std::size_t(i)] = ts[std::size_t(i - 1)] + dt;
  const int spans = closed ? c : c - 1;
  for (int k = 1; k <= spans; ++k) {
    auto Q = [&](int column) { return first + lineOf(column) * L; };
    std::int32_t q0, q1, q2, q3;
    if (closed) {
      q0 = Q(wrap(k - 1)), q1 = Q(k), q2 = Q(wrap(k + 1)), q3 = Q(wrap(k + 2));
    } else {
      q1 = Q(k), q2 = Q(k + 1);
      q0 = k == 1 ? q1 : Q(k - 1);
      q3 = k + 1 == c ? q2 : Q(k + 2);
    }
    for (int i = 1; i <= s; ++i) {
      const double t = ts[std::size_t(i)], t2 = t * t, t3 = t * t * t;
      const std::int32_t row = q1 + i * L;
      for (std::int32_t b = 0; b < L; ++b) {
        const std::int32_t p = row + b;
        PointX[p] = CatmullRomValue(t, t2, t3, PointX[q0 + b], PointX[q1 + b], PointX[q2 + b], PointX[q3 + b]);
        PointY[p] = CatmullRomValue(t, t2, t3, PointY[q0 + b], PointY[q1 + b], PointY[q2 + b], PointY[q3 + b]);
        PointZ[p] = CatmullRomValue(t, t2, t3, PointZ[q0 + b], PointZ[q1 + b], PointZ[q2 + b], PointZ[q3 + b]);
        PointFlags[p] = 0;
      }
    }
  }
}

int NurbsControlCellOf(int n, std::int32_t facet) {
  const ObjectNurbsRecord& r = ObjectNurbs[n];
  const NurbsCounts counts = ComputeNurbsCounts(r.Columns, r.Rows, r.Resolution, r.Type);
  const std::int32_t offset = facet - ObjectFirstFacet[n];
  const std::int32_t strip = 2 * (counts.LineLength - 1);
  const int column = int(offset / strip) / (r.Resolution + 1);
  const int row = int(offset % strip / 2) / (r.Resolution + 1);
  return column * (r.Rows - 1) + row;
}

namespace {

// The control cells of the patch that hold a facet whose bit 0 is (or is
// not) set.
std::vector<std::uint8_t> MarkCells(int n, bool selected, bool* any) {
  const int cells = ObjectNurbs[n].Columns * (ObjectNurbs[n].Rows - 1);
  std::vector<std::uint8_t> marked(std::size_t(std::max(cells, 0)), 0);
  *any = false;
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const int cell = NurbsControlCellOf(n, f);
    if (((FacetFlags[f] & 1u) != 0) != selected || cell < 0 || cell >= cells) continue;
    marked[std::size_t(cell)] = 1;
    *any = true;
  }
  return marked;
}

void SetCornerBits(std::int32_t f, bool on) {
  for (std::int32_t p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
    if (on) PointFlags[p] |= 1u;
    else PointFlags[p] &= ~1u;
  }
}

}  // namespace

void GrowNurbsCellSelection(int n) {
  if (n < 1 || n > ObjectCount || ObjectKind[n] != KindNurbsPatch || !NurbsLayoutValid(n)) return;
  bool any = false;
  const std::vector<std::uint8_t> marked = MarkCells(n, true, &any);
  if (!any) return;
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const int cell = NurbsControlCellOf(n, f);
    if (cell < 0 || std::size_t(cell) >= marked.size() || !marked[std::size_t(cell)]) continue;
    FacetFlags[f] |= 1u;
    SetCornerBits(f, true);
  }
}

void ShrinkNurbsCellSelection(int n, std::int32_t* count) {
  if (n < 1 || n > ObjectCount || ObjectKind[n] != KindNurbsPatch || !NurbsLayoutValid(n)) return;
  bool any = false;
  const std::vector<std::uint8_t> marked = MarkCells(n, false, &any);
  if (!any) return;
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const int cell = NurbsControlCellOf(n, f);
    if (cell < 0 || std::size_t(cell) >= marked.size() || !marked[std::size_t(cell)] || (FacetFlags[f] & 1u) == 0)
      continue;
    if (count) --*count;
    FacetFlags[f] &= ~1u;
    SetCornerBits(f, false);
  }
  bool selected = false;
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f)
    if (FacetFlags[f] & 1u) {
      SetCornerBits(f, true);
      selected = true;
    }
  if (!selected) ObjectHasSubSelection[n] = 0;
}

}  // namespace hv
