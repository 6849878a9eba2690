// Object bounds and the facet edge flip.
#include "core/bounds.h"

#include <utility>
#include <vector>

#include "core/scene.h"

namespace hv {

namespace {

// Measures the box around an object's points, turns facets to agree with a neighbour and computes
// facet planes. One scan serves three sets of coordinates: the points, their display positions and
// their frame 0 positions. The Compute procedures leave the result in the shared ObjectBounds
// words, and the Store procedures build the object's box, box frame and centre from them. A Store
// call must therefore follow its own Compute call directly, before another object or coordinate
// set overwrites the words.
ObjectBounds ScanBounds(int object, const GeometryArray<double>& x, const GeometryArray<double>& y,
                        const GeometryArray<double>& z) {
  ObjectBounds b;
  if (object < 0 || object >= ObjectSlotCount) return b;
  const int first = ObjectFirstPoint[object];
  const int last = ObjectLastPoint[object];
  if (first < 1 || last < first || static_cast<std::size_t>(last) >= x.size()) return b;
  b.Empty = false;
  b.MinX = b.MaxX = x[first];
  b.MinY = b.MaxY = y[first];
  b.MinZ = b.MaxZ = z[first];
  // Selects, not branches: a value below the least cannot lie above the
  // greatest (the two start equal), and one that is no number moves
  // neither, so both tests of each point give what a test and its else
  // would.
  for (int p = first + 1; p <= last; ++p) {
    const double px = x[p], py = y[p], pz = z[p];
    b.MinX = px < b.MinX ? px : b.MinX;
    b.MaxX = px > b.MaxX ? px : b.MaxX;
    b.MinY = py < b.MinY ? py : b.MinY;
    b.MaxY = py > b.MaxY ? py : b.MaxY;
    b.MinZ = pz < b.MinZ ? pz : b.MinZ;
    b.MaxZ = pz > b.MaxZ ? pz : b.MaxZ;
  }
  return b;
}

void StoreBounds(const ObjectBounds& b) {
  // An object without points leaves the words of the previous object standing; only the returned
  // ObjectBounds shows that it was empty.
  if (b.Empty) return;
  ObjectBoundsMinX = b.MinX;
  ObjectBoundsMaxX = b.MaxX;
  ObjectBoundsMinY = b.MinY;
  ObjectBoundsMaxY = b.MaxY;
  ObjectBoundsMinZ = b.MinZ;
  ObjectBoundsMaxZ = b.MaxZ;
}

// Everything that belongs to one facet position and travels with the facet.
struct FacetRecord {
  std::int32_t v1, v2, v3;
  std::uint8_t edges, smooth;
  std::uint32_t flags;
  std::array<float, 6> uvA, uvB;
};

FacetRecord ReadFacet(int f) {
  FacetRecord r{FacetV1[f], FacetV2[f], FacetV3[f], FacetEdgeLines[f], FacetSmoothOff[f],
                FacetFlags[f], {}, {}};
  for (int k = 0; k < 6; ++k) {
    r.uvA[k] = FacetUvA[k][f];
    r.uvB[k] = FacetUvB[k][f];
  }
  return r;
}

void WriteFacet(int f, const FacetRecord& r) {
  FacetV1[f] = r.v1;
  FacetV2[f] = r.v2;
  FacetV3[f] = r.v3;
  FacetEdgeLines[f] = r.edges;
  FacetSmoothOff[f] = r.smooth;
  FacetFlags[f] = r.flags;
  for (int k = 0; k < 6; ++k) {
    FacetUvA[k][f] = r.uvA[k];
    FacetUvB[k][f] = r.uvB[k];
  }
}

// Corner 1 and corner 3 change places: u, v pairs 0-1 and 4-5.
void SwapEndCorners(std::array<float, 6>& uv) {
  std::swap(uv[0], uv[4]);
  std::swap(uv[1], uv[5]);
}

}  // namespace

ObjectBounds ObjectPointBounds(int object) { return ScanBounds(object, PointX, PointY, PointZ); }
ObjectBounds ObjectDisplayBounds(int object) {
  return ScanBounds(object, PointDisplayX, PointDisplayY, PointDisplayZ);
}
ObjectBounds ObjectRestBounds(int object) {
  return ScanBounds(object, PointFrame0X, PointFrame0Y, PointFrame0Z);
}

void ComputeObjectBounds(int object) { StoreBounds(ObjectPointBounds(object)); }
void ComputeDerivedObjectBounds(int object) { StoreBounds(ObjectDisplayBounds(object)); }
void ComputeRestObjectBounds(int object) { StoreBounds(ObjectRestBounds(object)); }

// Exchanging corners 1 and 3 turns edge 1-2 into edge 2-3 and the reverse, while edge 3-1 stays,
// so bits 1 and 2 change places and bit 4 is kept. For example 5 becomes 6. Higher bits are
// dropped.
std::uint8_t ReversedEdgeBits(std::uint8_t bits) {
  return static_cast<std::uint8_t>((bits & 4) | ((bits & 1) << 1) | ((bits & 2) >> 1));
}

void ReverseEdgeBits(int target, int source) {
  FacetEdgeLines[target] = ReversedEdgeBits(FacetEdgeLines[source]);
}

void ExchangeWithNeighbourFacet(int neighbour, int newFacet, bool reverse) {
  // Both records are read before either is written, since each facet goes into the other's
  // position.
  const FacetRecord saved = ReadFacet(neighbour);
  FacetRecord moved = ReadFacet(newFacet);
  if (reverse) {
    // Exchanging the end corners reverses the direction in which the facet runs, with corner 2
    // kept. The facet moved to the other position is the one reversed; the neighbour is copied
    // unchanged.
    std::swap(moved.v1, moved.v3);
    moved.edges = ReversedEdgeBits(moved.edges);
    // The texture coordinates stay with their corners.
    SwapEndCorners(moved.uvA);
    SwapEndCorners(moved.uvB);
  }
  WriteFacet(neighbour, moved);
  WriteFacet(newFacet, saved);
}

// Looks through the object's facets for the first that shares two corners with newFacet and
// exchanges the two positions, reversing newFacet when both run the same way along the edge.
// Without such a neighbour nothing changes, SharedEdge included.
void FlipFacetEdge(int object, int newFacet) {
  if (object < 1 || object > ObjectCount) return;
  if (newFacet < ObjectFirstFacet[object] || newFacet > ObjectLastFacet[object]) return;
  const std::int32_t a1 = FacetV1[newFacet], a2 = FacetV2[newFacet], a3 = FacetV3[newFacet];
  auto shared = [&](std::int32_t v) { return v == a1 || v == a2 || v == a3; };
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    if (f == newFacet) continue;
    const std::int32_t b1 = FacetV1[f], b2 = FacetV2[f], b3 = FacetV3[f];
    const bool s1 = shared(b1), s2 = shared(b2), s3 = shared(b3);
    std::int32_t q1, q2;
    if (s1 && s2) {
      q1 = b1;
      q2 = b2;
    } else if (s2 && s3) {
      q1 = b2;
      q2 = b3;
    } else if (s1 && s3) {
      // Corner 3 comes first because the facet runs 1, 2, 3 and back to 1; the direction test
      // below depends on this order.
      q1 = b3;
      q2 = b1;
    } else {
      continue;
    }
    SharedEdge[1] = q1;
    SharedEdge[2] = q2;
    // Neighbours are consistent when they run through the edge in opposite
    // directions.
    const bool sameDirection = (q1 == a1 && q2 == a2) || (q1 == a2 && q2 == a3) || (q1 == a3 && q2 == a1);
    ExchangeWithNeighbourFacet(f, newFacet, sameDirection);
    return;
  }
}

void StoreObjectBoundingBox(int object) {
  const double x0 = ObjectBoundsMinX, x1 = ObjectBoundsMaxX, y0 = ObjectBoundsMinY, y1 = ObjectBoundsMaxY,
               z0 = ObjectBoundsMinZ, z1 = ObjectBoundsMaxZ;
  // The frame is the corner at least x, greatest y and least z, followed by three edge vectors,
  // the first pointing down in y. A box from 0 to 2, 0 to 4 and 0 to 6 gives the corner 0, 4, 0
  // and the edges 0, -4, 0 then 2, 0, 0 then 0, 0, 6.
  ObjectBoxFrame[object] = {{{x0, y1, z0}, {0, y0 - y1, 0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}}};
  ObjectBox[object] = {x0, x1, y0, y1, z0, z1};
  ObjectCentre[object] = {(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
}

// Reads the same shared words as StoreObjectBoundingBox, so ComputeDerivedObjectBounds has to run
// just before it.
void StoreDerivedBoundingBox(int object) {
  const double x0 = ObjectBoundsMinX, x1 = ObjectBoundsMaxX, y0 = ObjectBoundsMinY, y1 = ObjectBoundsMaxY,
               z0 = ObjectBoundsMinZ, z1 = ObjectBoundsMaxZ;
  ObjectBoxFrameDisplay[object] = {{{x0, y1, z0}, {0, y0 - y1, 0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}}};
  ObjectBoxDisplay[object] = {x0, x1, y0, y1, z0, z1};
  ObjectCentreDisplay[object] = {(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
}

// ---- Facet planes ----------------------------------------------------------

namespace {

// The normal is the cross product of the edges from corner 1 to corners 2 and 3, and d its dot
// product with corner 1. It is not scaled to length 1: its length is twice the facet's area, and 0
// for corners in one line. Corners 0, 0, 5 and 1, 0, 5 and 0, 1, 5 give the normal 0, 0, 1 and d
// 5.
template <class Array>
void PlaneOf(int facet, const Array& px, const Array& py, const Array& pz, double& nx,
             double& ny, double& nz, double& d) {
  const int a = FacetV1[facet], b = FacetV2[facet], c = FacetV3[facet];
  const double ex = px[b] - px[a], ey = py[b] - py[a], ez = pz[b] - pz[a];
  const double fx = px[c] - px[a], fy = py[c] - py[a], fz = pz[c] - pz[a];
  nx = ey * fz - ez * fy;
  ny = ez * fx - ex * fz;
  nz = ex * fy - ey * fx;
  d = nx * px[a] + ny * py[a] + nz * pz[a];
}

}  // namespace

// Works on the display positions; ComputeFacePlaneAlt gives the same plane from PointX, PointY and
// PointZ.
void ComputeFacePlane(int facet, double& nx, double& ny, double& nz, double& d) {
  PlaneOf(facet, PointDisplayX, PointDisplayY, PointDisplayZ, nx, ny, nz, d);
}

void ComputeFacePlaneAlt(int facet, double& nx, double& ny, double& nz, double& d) {
  PlaneOf(facet, PointX, PointY, PointZ, nx, ny, nz, d);
}

}  // namespace hv
