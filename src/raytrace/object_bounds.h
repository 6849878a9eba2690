// Object bounding spheres and boxes, their 4 x 4 x 4 cell grids, and the
// ray tests against them.
//
// A box is a corner P and three edges U, V, W. The render box of an object
// (ObjectBoxFrameRender, camera space) is made from its world limits
// (ObjectBoxDisplay) widened by 1: P = (X0, Y1, Z0), U = (0, Y0 - Y1, 0),
// V = (X1 - X0, 0, 0), W = (0, 0, Z1 - Z0), moved like the points. The cell
// with quarter indices a along U, b along V, c along W is bit 16c + 4a + b
// of a 64-bit mask; in world terms b counts along +x, a along -y, c along +z.
//
// Secondary rays test a mesh of 40..799 facets only at the facets whose
// cell mask shares a bit with the cells the ray crosses. The ray masks are
// per thread; the face masks are built once per frame on the main thread.
#pragma once

#include <array>
#include <cstdint>

#include "core/geometry_array.h"
#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv {

// Meshes with at least this many facets get a cell grid; from
// SpaceTreeFacetCount on they go into the world-space face tree instead.
constexpr int CellGridFacetCount = 40;
constexpr int SpaceTreeFacetCount = 800;

using CellMask = std::uint64_t;

// ---- Per-object box data (camera space during a render) --------------------

inline PerObject<double> ObjectBoundingRadiusSq{};
// Face normals N0 = U x V, N1 = V x W, N2 = W x U (not normalised).
inline PerObject<std::array<Coords3, 3>> ObjectBoxNormal{};
// d0..d2 through P, d3 = N0.(P + W), d4 = N1.(P + U), d5 = N2.(P + V).
inline PerObject<std::array<double, 6>> ObjectBoxPlaneD{};
// Nine inner planes: 0..2 at W/4, W/2, 3W/4 (normal N0), 3..5 along U (N1),
// 6..8 along V (N2); each a point and its constant.
inline PerObject<std::array<std::array<double, 4>, 9>> ObjectQuarterPlanes{};

// ---- Cell grids ------------------------------------------------------------

inline PerObject<CellMask> ObjectCellMasks{};
// Cells holding at least one facet that lies in that cell alone.
inline PerObject<CellMask> ObjectSingleCellMask{};
// Positions in CellSortedFaces: 0..63 the single-cell facets of each cell,
// 64 the multi-cell facets, 65 the end.
inline PerObject<std::array<std::int32_t, 66>> CellFaceStart{};
// The object's facets reordered by cell, within its own facet range.
inline GeometryArray<std::int32_t> CellSortedFaces;
// The cell masks of facets and points are CellMasks of scene.h; PointMark
// holds a facet's single cell 0..63, or 64 when it touches several.

// x + 4y + 16z for world cell (x, y, z), where x counts along +x, y along
// -y and z along +z.
constexpr int CellIndex(int x, int y, int z) { return x + 4 * y + 16 * z; }

// ---- Ray cell masks --------------------------------------------------------

// The cells the thread's latest ray crossed in each object's grid. Every
// box crossing writes its thread's entry, so each thread's masks are a block
// of their own, starting on a cache line of its own: threads tracing the
// same object never write the same line.
struct alignas(64) ThreadRayCellMasks {
  PerObject<CellMask> Masks{};
};
inline std::array<ThreadRayCellMasks, MaxRenderThreads + 1> RayCellMasks{};
inline CellMask& RayCellMask(int object, int thread) {
  return RayCellMasks[static_cast<std::size_t>(thread)].Masks[static_cast<std::size_t>(object)];
}
// 255 normally; cleared around box tests that want no mask.
inline std::uint8_t RayCellMasksOn = 255;
// The distance of the last accepted box crossing, per thread.
// Each entry has a cache line of its own: every box crossing writes it.
struct alignas(64) BoxHitDistance {
  double Value = 0;
};
inline std::array<BoxHitDistance, MaxRenderThreads + 1> LastBoxHitDistance{};

// The cell on side s (0, or 1 for the inner planes 7..15) of plane p (1..15)
// at quarter indices i along its first edge and j along its second.
int PlaneCellNumber(int side, int i, int j, int plane);

// ---- Set-up ----------------------------------------------------------------

// The world box of an object from its display points widened by 1 (by
// PointSphereRadius + 1 with point spheres): ObjectBoxDisplay limits and
// ObjectBoxFrameDisplay corner and edges. The camera-view set-up makes these.
void ComputeObjectBoxFromPoints(int object);
// The bounding sphere around the camera-space centre, the box face planes
// and, for meshes of 40 or more facets, the quarter planes.
void SetupObjectBoundingBox(int object, double cx, double cy, double cz);
// The face or point masks of every shown object of 40 or more facets, from
// the world-space points (before the move into camera space).
void BuildObjectCellGrids();
void BuildFaceCellMasks(int object);
void BuildPointCellMasks(int object);
// Sets bit n (mod 64) of the element's cell mask.
void SetCellBit(std::int32_t index, std::int32_t n);

// The cells of a grid box (world limits x0..x1, y1 down to y0, z0..z1)
// that the triangle a, b, c overlaps. Exact overlap, so that a large facet
// is found from every cell it crosses.
CellMask TriangleCellMask(const Bounds6& box, const Coords3& a, const Coords3& b,
                          const Coords3& c);
// The grid cell index (0..3) of a coordinate on one axis of a grid box.
int GridCell(double value, double start, double end);

// ---- Ray tests -------------------------------------------------------------

// True when the ray meets the object's bounding sphere before the limit, or
// starts inside it; then inside is set to 255 (never cleared here).
bool IntersectRayBoundingSphere(int object, std::uint8_t& inside, double limit,
                                const Coords3& origin, const Coords3& direction);
// True when the ray meets the object's box; for objects of 40 or more
// facets (and RayCellMasksOn) RayCellMask(object, thread) receives every
// cell it passes before the limit.
bool IntersectRayObjectBox(int thread, int object, bool inside, double limit,
                           const Coords3& origin, const Coords3& direction);

}  // namespace hv
