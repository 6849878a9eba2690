// Bounding spheres and boxes, cell grids and the ray tests (object_bounds.h).
//
// Contents: cell tables / box set-up / facet and point masks / ray tests
#include "raytrace/object_bounds.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace hv {

// ---- Cell tables -----------------------------------------------------------

namespace {

// Numbers the 4 x 4 x 4 cells 0..63: a counts along box edge 1, b along edge 2 and c along edge 3.
// (1, 2, 3) gives 48 + 4 + 2 = 54.
constexpr int CellNumber(int a, int b, int c) { return 16 * c + 4 * a + b; }

// [side][i][j][plane 1..15], from the rule of which edges span each plane.
struct PlaneCellTableType {
  // Planes 1 to 6 are the box faces in opposite pairs, 7 to 15 the inner quarter planes, three for
  // each pair. Plane 0 is not filled and stays 0.
  std::uint8_t cell[2][4][4][16] = {};
  constexpr PlaneCellTableType() {
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          // i and j count along the two edges that span the plane, in the order
          // IntersectRayObjectBox pairs them; changing one order without the other would mark the
          // wrong cells.
          cell[s][i][j][1] = CellNumber(i, j, 0);
          cell[s][i][j][2] = CellNumber(i, j, 3);
          cell[s][i][j][3] = CellNumber(0, i, j);
          cell[s][i][j][4] = CellNumber(3, i, j);
          cell[s][i][j][5] = CellNumber(j, 0, i);
          cell[s][i][j][6] = CellNumber(j, 3, i);
          for (int q = 0; q < 3; ++q) {
            // Quarter plane q separates layers q and q + 1, and the side picks between them: for q
            // = 1, side 0 gives layer 1 and side 1 layer 2. The outer faces have the same cell on
            // both sides.
            cell[s][i][j][7 + q] = CellNumber(i, j, q + s);
            cell[s][i][j][10 + q] = CellNumber(q + s, i, j);
            cell[s][i][j][13 + q] = CellNumber(j, q + s, i);
          }
        }
  }
};
constexpr PlaneCellTableType PlaneCellTable;

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Coords3 Cross(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Coords3 Add(const Coords3& a, const Coords3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

Coords3 Scaled(const Coords3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

Coords3 DisplayPoint(int p) { return {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; }

}  // namespace

int PlaneCellNumber(int side, int i, int j, int plane) {
  // The masks keep each index within the table, so an argument out of range wraps round instead of
  // reading past the end.
  return PlaneCellTable.cell[side & 1][i & 3][j & 3][plane & 15];
}

// ---- Box set-up ------------------------------------------------------------

void ComputeObjectBoxFromPoints(int o) {
  // The limits start inside out, so the first point replaces both ends; an object without points
  // keeps them inside out.
  Bounds6 limits{1.0 * WorldLimit, -1.0 * WorldLimit, 1.0 * WorldLimit,
                 -1.0 * WorldLimit, 1.0 * WorldLimit, -1.0 * WorldLimit};
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    limits[0] = std::min(limits[0], PointDisplayX[p]);
    limits[1] = std::max(limits[1], PointDisplayX[p]);
    limits[2] = std::min(limits[2], PointDisplayY[p]);
    limits[3] = std::max(limits[3], PointDisplayY[p]);
    limits[4] = std::min(limits[4], PointDisplayZ[p]);
    limits[5] = std::max(limits[5], PointDisplayZ[p]);
  }
  // The tight limits are stored before the margin is added. The cell mask builders widen them
  // again through WidenedLimits and must use the same margin, or their cells no longer match those
  // of the box frame.
  ObjectBoxDisplay[o] = limits;
  // The margin gives a flat object a box 2 units thick instead of a degenerate one. Point spheres
  // reach beyond their centres, so a radius of 3 makes the margin 4.
  const double grow =
      ObjectRecords[o].PointSpheresOn ? ObjectRecords[o].PointSphereRadius + 1.0 : 1.0;
  const double x0 = limits[0] - grow, x1 = limits[1] + grow;
  const double y0 = limits[2] - grow, y1 = limits[3] + grow;
  const double z0 = limits[4] - grow, z1 = limits[5] + grow;
  // The corner is at least x, greatest y and least z, and the first edge runs down in y. The cell
  // grid counts in the same directions.
  ObjectBoxFrameDisplay[o] = {Coords3{x0, y1, z0}, Coords3{0, y0 - y1, 0}, Coords3{x1 - x0, 0, 0},
                              Coords3{0, 0, z1 - z0}};
  ObjectCentreDisplay[o] = {(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
}

void SetupObjectBoundingBox(int o, double cx, double cy, double cz) {
  const BoxFrame& box = ObjectBoxFrameRender[o];
  const Coords3& p = box[0];
  const Coords3 &u = box[1], &v = box[2], &w = box[3];
  if (ObjectKind[o] != KindGridPlane) {
    // The sphere reaches from the given centre to one corner plus 1, which covers the whole box
    // when that point is its centre. A corner 5 away gives r = 6 and a stored 36. Grid planes keep
    // the radius they have.
    const double dx = cx - p[0], dy = cy - p[1], dz = cz - p[2];
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz) + 1.0;
    ObjectBoundingRadiusSq[o] = std::nearbyint(r * r);
  }
  // The normals are not unit length. The plane constants below carry the same factor, so it
  // cancels in CrossPlane's division.
  auto& n = ObjectBoxNormal[o];
  n[0] = Cross(u, v);
  n[1] = Cross(v, w);
  n[2] = Cross(w, u);
  auto& d = ObjectBoxPlaneD[o];
  // Entries 0 to 2 are the planes through the corner p; 3 to 5 are the opposite faces, each
  // shifted by the edge that does not span it.
  d[0] = Dot(n[0], p);
  d[1] = Dot(n[1], p);
  d[2] = Dot(n[2], p);
  d[3] = Dot(n[0], Add(p, w));
  d[4] = Dot(n[1], Add(p, u));
  d[5] = Dot(n[2], Add(p, v));
  const int kind = ObjectKind[o];
  if ((kind != KindMesh && kind != KindNurbsPatch) || ObjectFacetCount[o] < CellGridFacetCount)
    return;
  for (int k = 0; k < 3; ++k) {
    // Cuts at 0.25, 0.5 and 0.75 along the third edge of each pair. A point of the plane and its
    // constant are kept, as CrossPlane needs both; the order 3 * pair + cut is what
    // IntersectRayObjectBox reads.
    const double t = 0.25 * (k + 1);
    const Coords3 qw = Add(p, Scaled(w, t)), qu = Add(p, Scaled(u, t)), qv = Add(p, Scaled(v, t));
    ObjectQuarterPlanes[o][k] = {qw[0], qw[1], qw[2], Dot(n[0], qw)};
    ObjectQuarterPlanes[o][3 + k] = {qu[0], qu[1], qu[2], Dot(n[1], qu)};
    ObjectQuarterPlanes[o][6 + k] = {qv[0], qv[1], qv[2], Dot(n[2], qv)};
  }
}

// ---- Facet and point masks -------------------------------------------------

int GridCell(double value, double start, double end) {
  // start may be the larger end, as for y, which is counted downwards: from 10 to -10, the value 4
  // gives -24 / -20 = 1.2, cell 1. Values outside the range go to the border cells.
  const double g = (value - start) * 4.0 / (end - start);
  if (!(g >= 0)) return 0;  // also NaN
  if (g >= 3) return 3;
  return static_cast<int>(g);
}

namespace {

// Separating-axis test of a triangle against an axis-aligned box given by
// its centre and half sizes.
bool TriangleOverlapsBox(const Coords3& centre, const Coords3& half, const Coords3& a,
                         const Coords3& b, const Coords3& c) {
  const Coords3 v0{a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]};
  const Coords3 v1{b[0] - centre[0], b[1] - centre[1], b[2] - centre[2]};
  const Coords3 v2{c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]};
  // The box's own axes come first as the cheapest test. Comparisons here are strict, so a triangle
  // that just touches the box counts as overlapping.
  for (int k = 0; k < 3; ++k) {
    const double lo = std::min({v0[k], v1[k], v2[k]}), hi = std::max({v0[k], v1[k], v2[k]});
    if (lo > half[k] || hi < -half[k]) return false;
  }
  const Coords3 e[3] = {{v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]},
                        {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]},
                        {v0[0] - v2[0], v0[1] - v2[1], v0[2] - v2[2]}};
  for (const Coords3& edge : e)
    for (int k = 0; k < 3; ++k) {
      Coords3 axis{0, 0, 0};
      axis[k] = 1;
      // The nine products of box axis and triangle edge. An edge parallel to the axis gives a zero
      // vector, for which both sides are 0 and nothing is separated.
      const Coords3 sep = Cross(axis, edge);
      const double p0 = Dot(sep, v0), p1 = Dot(sep, v1), p2 = Dot(sep, v2);
      const double r = half[0] * std::fabs(sep[0]) + half[1] * std::fabs(sep[1]) +
                       half[2] * std::fabs(sep[2]);
      if (std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r) return false;
    }
  // The last axis is the triangle's normal; its three corners project to the same value there, so
  // v0 is enough.
  const Coords3 normal = Cross(e[0], e[1]);
  const double r = half[0] * std::fabs(normal[0]) + half[1] * std::fabs(normal[1]) +
                   half[2] * std::fabs(normal[2]);
  return std::fabs(Dot(normal, v0)) <= r;
}

}  // namespace

CellMask TriangleCellMask(const Bounds6& box, const Coords3& a, const Coords3& b,
                          const Coords3& c) {
  // Grid order of the box: x from box[0], y down from box[3], z from box[4].
  const double x0 = box[0], x1 = box[1], yTop = box[3], yBottom = box[2];
  const double z0 = box[4], z1 = box[5];
  int lo[3], hi[3];
  const Coords3* corners[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    // Inside-out start values, so that the first corner sets both ends.
    lo[k] = 3;
    hi[k] = 0;
  }
  for (const Coords3* p : corners) {
    const int cell[3] = {GridCell((*p)[0], x0, x1), GridCell((*p)[1], yTop, yBottom),
                         GridCell((*p)[2], z0, z1)};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], cell[k]);
      hi[k] = std::max(hi[k], cell[k]);
    }
  }
  // All corners in one cell means the whole triangle is in it, because a cell is convex; the
  // overlap tests can be skipped.
  if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2])
    return CellMask{1} << CellIndex(lo[0], lo[1], lo[2]);
  const double sx = (x1 - x0) / 4, sy = (yTop - yBottom) / 4, sz = (z1 - z0) / 4;
  // A sliver of slack so that rounding at a shared cell face never drops a
  // cell the triangle touches.
  const Coords3 half{sx / 2 * (1 + 1e-9) + 1e-9, sy / 2 * (1 + 1e-9) + 1e-9,
                     sz / 2 * (1 + 1e-9) + 1e-9};
  CellMask mask = 0;
  // The corners' cell range encloses the triangle but may hold cells it misses, such as those
  // beside a long diagonal, so each one is tested.
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int x = lo[0]; x <= hi[0]; ++x) {
        // Centre of the cell, with y counted down from the top: for x from 0 to 8, sx is 2 and
        // cell 1 has its centre at 3.
        const Coords3 centre{x0 + (x + 0.5) * sx, yTop - (y + 0.5) * sy, z0 + (z + 0.5) * sz};
        if (TriangleOverlapsBox(centre, half, a, b, c)) mask |= CellMask{1} << CellIndex(x, y, z);
      }
  return mask;
}

void SetCellBit(std::int32_t index, std::int32_t n) {
  // Only the low six bits of n count, so 64 sets bit 0 and -1 sets bit 63; bits already set stay.
  CellMasks[index] |= CellMask{1} << (static_cast<std::uint32_t>(n) & 63u);
}

namespace {

Bounds6 WidenedLimits(int o, double grow) {
  const Bounds6& l = ObjectBoxDisplay[o];
  return {l[0] - grow, l[1] + grow, l[2] - grow, l[3] + grow, l[4] - grow, l[5] + grow};
}

}  // namespace

void BuildFaceCellMasks(int o) {
  // The margin of 1.0 is the one ComputeObjectBoxFromPoints uses for an object without point
  // spheres.
  const Bounds6 box = WidenedLimits(o, 1.0);
  ObjectCellMasks[o] = 0;
  ObjectSingleCellMask[o] = 0;
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
    const CellMask mask =
        TriangleCellMask(box, DisplayPoint(FacetV1[f]), DisplayPoint(FacetV2[f]),
                         DisplayPoint(FacetV3[f]));
    CellMasks[f] = mask;
    // mask & (mask - 1) clears the lowest set bit, so it leaves 0 for a single cell: 0100 & 0011
    // is 0, while 0110 & 0101 leaves 0100.
    const bool single = mask != 0 && (mask & (mask - 1)) == 0;
    // PointMark is indexed by facet here and holds the number of its single cell; 64 stands for
    // several cells or none.
    PointMark[f] = single ? static_cast<std::uint8_t>(std::countr_zero(mask)) : 64;
    ObjectCellMasks[o] |= mask;
    if (single) ObjectSingleCellMask[o] |= mask;
  }
  // Bucket the facets by their single cell, the multi-cell ones last.
  std::array<std::int32_t, 66> counts{};
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) ++counts[PointMark[f]];
  std::int32_t pos = ObjectFirstFacet[o];
  // Running sums make the facets of a cell the range from its start up to the next start. With
  // first facet 10, two facets in cell 0, one in cell 1 and two marked 64, the starts are 10, 12
  // and then 13, and entry 65 is 15. An empty cell has equal starts.
  for (int cell = 0; cell <= 64; ++cell) {
    CellFaceStart[o][cell] = pos;
    pos += counts[cell];
  }
  CellFaceStart[o][65] = pos;
  // The write positions are a copy because filling advances them, while CellFaceStart must keep
  // the starts. Facets of one cell stay in ascending order.
  std::array<std::int32_t, 65> next{};
  for (int cell = 0; cell <= 64; ++cell) next[cell] = CellFaceStart[o][cell];
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
    CellSortedFaces[next[PointMark[f]]++] = f;
}

void BuildPointCellMasks(int o) {
  const double rho = ObjectRecords[o].PointSphereRadius;
  // Same margin as ComputeObjectBoxFromPoints with point spheres on, so the grid lines up with the
  // box frame.
  const Bounds6 box = WidenedLimits(o, rho + 1.0);
  ObjectCellMasks[o] = 0;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    int xa = GridCell(PointDisplayX[p] - rho, box[0], box[1]);
    int xb = GridCell(PointDisplayX[p] + rho, box[0], box[1]);
    // y is counted downwards, so the upper end of the sphere, +rho, gives the first row.
    int ya = GridCell(PointDisplayY[p] + rho, box[3], box[2]);
    int yb = GridCell(PointDisplayY[p] - rho, box[3], box[2]);
    int za = GridCell(PointDisplayZ[p] - rho, box[4], box[5]);
    int zb = GridCell(PointDisplayZ[p] + rho, box[4], box[5]);
    if (xa > xb) std::swap(xa, xb);
    if (ya > yb) std::swap(ya, yb);
    if (za > zb) std::swap(za, zb);
    // Marks the cells spanned by the cube around the sphere, which may include corner cells the
    // sphere itself does not reach.
    CellMask mask = 0;
    for (int x = xa; x <= xb; ++x)
      for (int y = ya; y <= yb; ++y)
        for (int z = za; z <= zb; ++z) mask |= CellMask{1} << CellIndex(x, y, z);
    CellMasks[p] = mask;
    ObjectCellMasks[o] |= mask;
  }
}

void BuildObjectCellGrids() {
  if (Trace.RenderIntoViewportFlag) return;
  // One array serves all objects, indexed by facet number. It must be large enough before
  // BuildFaceCellMasks writes to it, and it is only ever enlarged here.
  if (CellSortedFaces.size() < FacetV1.size()) CellSortedFaces.resize(FacetV1.size());
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsShownInCurrentGroup(o) || ObjectFacetCount[o] < CellGridFacetCount) continue;
    const int kind = ObjectKind[o];
    if ((kind == KindMesh || kind == KindNurbsPatch) && !ObjectRecords[o].PointSpheresOn) {
      // Facet masks are built only when secondary rays are needed and the mesh stays below
      // SpaceTreeFacetCount; point sphere masks below depend on neither.
      if (SecondaryRaysNeeded() && ObjectFacetCount[o] < SpaceTreeFacetCount)
        BuildFaceCellMasks(o);
    } else if (ObjectRecords[o].PointSpheresOn) {
      BuildPointCellMasks(o);
    }
  }
}

// ---- Ray tests -------------------------------------------------------------

bool IntersectRayBoundingSphere(int o, std::uint8_t& inside, double limit, const Coords3& origin,
                                const Coords3& d) {
  const Coords3& c = ObjectCentreDisplay[o];
  const Coords3 q{origin[0] - c[0], origin[1] - c[1], origin[2] - c[2]};
  const double s = Dot(q, q);
  const double r2 = ObjectBoundingRadiusSq[o];
  // An origin inside counts as a hit whatever the limit. inside is only set here and not cleared,
  // so the caller has to initialise it.
  if (s <= r2) {
    inside = 255;
    return true;
  }
  // The formula needs a unit direction. With q = (0, 0, -10), d = (0, 0, 1) and r2 = 9, s is 100
  // and b is -10, so t = 10 - 3 = 7. From outside, b >= 0 means the ray does not approach the
  // centre.
  const double b = Dot(q, d);
  if (b >= 0) return false;
  if (s - b * b > r2) return false;
  const double t = -b - std::sqrt(b * b - s + r2);
  return t < limit;
}

namespace {

// State of one ray passed through the plane and face tests, which report back through hit. The
// pointers refer to the caller's vectors and hold only for the duration of the call.
struct BoxRay {
  int thread;
  int object;
  bool inside;
  bool wantMask;
  double limit;
  const Coords3* origin;
  const Coords3* direction;
  int hit = 0;
};

void MarkRayCells(const BoxRay& ray, int plane, int i, int j) {
  CellMask& mask = RayCellMask(ray.object, ray.thread);
  mask |= CellMask{1} << PlaneCellNumber(0, i, j, plane);
  // A ray through an inner quarter plane leaves one cell and enters its neighbour, so both are
  // marked; an outer face has one cell.
  if (plane > 6) mask |= CellMask{1} << PlaneCellNumber(1, i, j, plane);
}

// Whether X = Q0 + r E1 + s E2 lies on the face (0 <= r, s < 1).
void IntersectRayBoxFace(BoxRay& ray, int plane, double t, const Coords3& q0, const Coords3& x,
                         const Coords3& n, const Coords3& e1, const Coords3& e2) {
  const Coords3 q{x[0] - q0[0], x[1] - q0[1], x[2] - q0[2]};
  // Solves x - q0 = r e1 + s e2 for s by a cross product with e1, using a component in which the
  // normal is not close to 0 so that the division is sound.
  double s = 0;
  if (std::fabs(n[2]) > 0.00001)
    s = (q[0] * e1[1] - q[1] * e1[0]) / -n[2];
  else if (std::fabs(n[0]) > 0.00001)
    s = (q[2] * e1[1] - q[1] * e1[2]) / n[0];
  else if (std::fabs(n[1]) > 0.00001)
    s = (q[2] * e1[0] - q[0] * e1[2]) / -n[1];
  // The half-open range also keeps the cell index 4 * s at 3 or less, and the negated form rejects
  // NaN.
  if (!(s >= 0 && s < 1)) return;
  // The start value -1 makes the range test fail when no component of e1 is large enough to divide
  // by.
  double r = -1;
  if (std::fabs(e1[0]) > 0.00001)
    r = (q[0] - s * e2[0]) / e1[0];
  else if (std::fabs(e1[1]) > 0.00001)
    r = (q[1] - s * e2[1]) / e1[1];
  else if (std::fabs(e1[2]) > 0.00001)
    r = (q[2] - s * e2[2]) / e1[2];
  if (!(r >= 0 && r < 1)) return;
  // r = 0.6 and s = 0.3 give i = 2 and j = 1, on plane 1 cell 4 * 2 + 1 = 9.
  if (ray.wantMask) MarkRayCells(ray, plane, static_cast<int>(4 * r), static_cast<int>(4 * s));
  // Each accepted crossing overwrites the distance, so it is that of the last plane accepted, not
  // necessarily the nearest.
  LastBoxHitDistance[ray.thread].Value = t;
  ray.hit = 1;
}

void CrossPlane(BoxRay& ray, int plane, double d, double nd, double no, const Coords3& q0,
                const Coords3& n, const Coords3& e1, const Coords3& e2) {
  // The ray runs parallel to the plane, or nearly so; dividing by nd would give a useless
  // distance.
  if (std::fabs(nd) <= 1e-9) return;
  const double t = (d - no) / nd;
  // Crossings at or just after the origin do not count. The limit applies only to a ray that
  // starts outside.
  if (!(t > 0.00001 && (t < ray.limit || ray.inside))) return;
  const Coords3& o = *ray.origin;
  const Coords3& dir = *ray.direction;
  const Coords3 x{o[0] + t * dir[0], o[1] + t * dir[1], o[2] + t * dir[2]};
  IntersectRayBoxFace(ray, plane, t, q0, x, n, e1, e2);
}

}  // namespace

bool IntersectRayObjectBox(int thread, int o, bool inside, double limit, const Coords3& origin,
                           const Coords3& direction) {
  BoxRay ray{thread, o, inside,
             ObjectFacetCount[o] >= CellGridFacetCount && RayCellMasksOn != 0,
             limit, &origin, &direction};
  // MarkRayCells only adds bits, so the cells of the previous ray have to be cleared first.
  if (ray.wantMask) RayCellMask(o, thread) = 0;
  const BoxFrame& box = ObjectBoxFrameRender[o];
  const Coords3& p = box[0];
  // Pair k is in the order whose cross product gave ObjectBoxNormal[k] in SetupObjectBoundingBox;
  // IntersectRayBoxFace relies on that for the sign of s.
  const Coords3* edges[3][2] = {{&box[1], &box[2]}, {&box[2], &box[3]}, {&box[3], &box[1]}};
  // The far face of pair k passes through P plus the edge not in the pair.
  const Coords3 farCorner[3] = {Add(p, box[3]), Add(p, box[1]), Add(p, box[2])};
  double nd[3], no[3];
  for (int k = 0; k < 3; ++k) {
    const Coords3& n = ObjectBoxNormal[o][k];
    nd[k] = Dot(n, direction);
    no[k] = Dot(n, origin);
    const Coords3 po{p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    // From outside, only one plane of a pair can be the way in: the one through p if the origin
    // lies before it, otherwise the opposite one. From inside both are possible exits.
    const bool front = inside || Dot(n, po) > 0;
    if (front)
      CrossPlane(ray, 2 * k + 1, ObjectBoxPlaneD[o][k], nd[k], no[k], p, n, *edges[k][0],
                 *edges[k][1]);
    if ((ray.hit == 0 || ray.wantMask) && (inside || !front))
      CrossPlane(ray, 2 * k + 2, ObjectBoxPlaneD[o][k + 3], nd[k], no[k], farCorner[k], n,
                 *edges[k][0], *edges[k][1]);
    // Without a mask one crossing answers the question, so the remaining pairs are skipped.
    if (ray.hit != 0 && !ray.wantMask) break;
  }
  // A ray going from cell to cell crosses a quarter plane each time, so the face cells and both
  // sides of each crossing give the cells on its way. The quarter planes are parallel to the
  // faces, which is why nd and no can be used again.
  if (ray.wantMask && ray.hit == 1) {
    for (int k = 0; k < 3; ++k) {
      const Coords3& n = ObjectBoxNormal[o][k];
      for (int q = 0; q < 3; ++q) {
        const auto& plane = ObjectQuarterPlanes[o][3 * k + q];
        const Coords3 q0{plane[0], plane[1], plane[2]};
        CrossPlane(ray, 7 + 3 * k + q, plane[3], nd[k], no[k], q0, n, *edges[k][0],
                   *edges[k][1]);
      }
    }
  }
  return ray.hit != 0;
}

}  // namespace hv
