// The geometric kernel of the boolean operations: one facet of an operand
// cuts a facet of the other operand's work copy along the line where their
// planes meet. Facet normals here are never normalised, so the fixed limits
// below scale with the facets' size.
//
// Main thread only; the kernel changes only the work copies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hv {

using Vector3 = std::array<double, 3>;

// One facet of a work copy: corners are 1-based point numbers of the same
// copy; uv holds u, v of corners 1..3 of FacetUvA, then of FacetUvB.
struct BooleanWorkFacet {
  std::array<std::int32_t, 3> corners{};
  std::uint8_t smoothOff = 0;
  std::uint8_t edgeLines = 0;
  std::uint32_t flags = 0;
  std::array<float, 12> uv{};
  bool removed = false;
};

// The temporary copy of one operand's mesh that the cut grows. Points and
// facets are numbered from 1 (element 0 unused). A split empties the slot
// of the facet it replaces (removed) and appends the new facets, so the
// alive facets in slot order are exactly the order in which removing and
// appending would leave them; the copy is written back in that order.
struct BooleanWorkCopy {
  int owner = 0;
  int namedGroups = 0;  // bits 0..namedGroups a new point may inherit
  std::vector<Vector3> points{Vector3{}};
  std::vector<std::uint32_t> pointFlags{0};
  std::vector<BooleanWorkFacet> facets{BooleanWorkFacet{}};
  std::int32_t aliveFacets = 0;

  std::int32_t PointCount() const { return std::int32_t(points.size()) - 1; }
  std::int32_t FacetSlots() const { return std::int32_t(facets.size()) - 1; }
};

// Copies object's points (current coordinates and flags) and facets.
void BuildBooleanWorkCopy(BooleanWorkCopy& copy, int object);

// n = (P2 - P1) x (P3 - P2), d = n . P1.
void FacetPlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3, Vector3& n, double& d);
// Whether the segment S .. S + D crosses the plane (n, d) strictly inside
// the triangle v1 v2 v3 (corners, edges and a border of 0.00001 excluded).
bool SegmentCrossesFacet(const Vector3& s, const Vector3& d, const Vector3& n, double planeD, const Vector3& v1,
                         const Vector3& v2, const Vector3& v3);
// The line where two planes meet: L (nearest the origin) + s c. False when
// |n_T x n_S|^2 <= 1e-6.
bool IntersectFacetPlanes(const Vector3& nT, double dT, const Vector3& nS, double dS, Vector3& l, Vector3& c);
// Where the line L + s c crosses the edge Q .. Q + R: kind 0 a new point
// (returned in point) at edge parameter p, kind 1 the start corner, kind 2
// the end corner.
bool CutLineCrossesEdge(const Vector3& l, const Vector3& c, const Vector3& q, const Vector3& r, double& p, int& kind,
                        Vector3& point);
// Splits work facet `facet` of the copy along the line into two or three
// facets; true when it was replaced.
bool RetriangulateWorkFacet(BooleanWorkCopy& copy, const Vector3& l, const Vector3& c, int facet);
// Replaces work facet `facet` by the two facets of a single crossing (its
// line through the opposite corner) or the three of two crossings of the
// edges e (0: V1-V2, 1: V2-V3, 2: V3-V1) at crossPoint[e], edge parameter
// crossP[e]; new points are appended in edge order.
void ReplaceWorkFacet(BooleanWorkCopy& copy, int facet, const bool crossing[3], const Vector3 crossPoint[3],
                      const double crossP[3]);
// The facet with corners t1 t2 t3 (of the other operand, as it stands in
// the scene) cuts work facet `facet` of the copy; true when it replaced it.
bool CutWorkFacet(const std::array<Vector3, 3>& cutter, BooleanWorkCopy& copy, int facet);
// The same with the cutter's plane nT, dT (FacetPlaneFromPoints of its
// corners) computed once by the caller.
bool CutWorkFacetWithPlane(const std::array<Vector3, 3>& cutter, const Vector3& nT, double dT, BooleanWorkCopy& copy,
                           int facet);

// An axis-aligned box, empty until a point is added.
struct BooleanBox {
  Vector3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};

  void Add(const Vector3& p) {
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = p[k] < lo[k] ? p[k] : lo[k];
      hi[k] = p[k] > hi[k] ? p[k] : hi[k];
    }
  }
  void Pad(double pad) {
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] -= pad;
      hi[k] += pad;
    }
  }
  bool Overlaps(const BooleanBox& o) const {
    return !(hi[0] < o.lo[0] || o.hi[0] < lo[0] || hi[1] < o.lo[1] || o.hi[1] < lo[1] || hi[2] < o.lo[2] ||
             o.hi[2] < lo[2]);
  }
};

// The cells of a uniform grid over the box lo .. hi holding about `items`
// items: dims cells along each axis (1 .. 256), each size long (1 along a
// flat axis).
void UniformGridCells(const Vector3& lo, const Vector3& hi, double items, int dims[3], double size[3]);

// The corners of a scene facet at the current coordinates.
std::array<Vector3, 3> SceneFacetCorners(int facet);

}  // namespace hv
