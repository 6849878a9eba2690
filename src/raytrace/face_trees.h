// The two face trees of a ray-traced frame.
//
// The world-space tree holds the facets of the big meshes (800 or more
// facets) for secondary and shadow rays: axis-aligned boxes, two children
// per node, each split halving the node's box on its longest side; facets
// that cross a split go to both halves, at most SpaceTreeMaxCopies times
// along any path. The screen-space tree holds the projected facets for the
// primary rays: pixel rectangles split at the middle of the longer side.
//
// Node lists are one heap block each (facet numbers read sequentially by the
// walks); a list that cannot be had stops the render with the out-of-memory
// message, and the partly built trees are freed at once. Built before the
// workers start; a big tree's subtrees (and the world tree's runs' balls)
// are made on the render threads, the same tree as on one thread. The
// workers only read them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry_array.h"
#include "raytrace/ball_tests.h"
#include "raytrace/ray_context.h"

namespace hv {

// ---- World-space tree ------------------------------------------------------

#pragma pack(push, 1)
// A facet at a node and how often it was copied into both children on its
// way down.
struct SpaceFaceRecord {
  std::int32_t Facet;
  std::uint8_t Copies;
};
#pragma pack(pop)
static_assert(sizeof(SpaceFaceRecord) == 5);

struct SpaceTreeNode {
  double MinX = 0, MinY = 0, MinZ = 0, MaxX = 0, MaxY = 0, MaxZ = 0;
  std::int32_t FaceCount = 0;
  SpaceFaceRecord* FaceList = nullptr;
  std::int32_t LowerChild = 0;  // 0 = none
  std::int32_t UpperChild = 0;
  // For a long list: one ball per run of SpaceChunkFacets entries, centre
  // x, y, z and radius, holding the bounding balls of the run's facets
  // (ChunkSpheres[4 k .. 4 k + 3] for entries SpaceChunkFacets k ...).
  float* ChunkSpheres = nullptr;
  // The balls of the listed facets in list order, run by run: for run k,
  // the x of its SpaceChunkFacets balls at FacetSpheres[4 S k ..], then
  // their y, z and radii (S = SpaceChunkFacets; the last run padded). The
  // walks read a run's balls from here in one piece instead of gathering
  // them from FacetBalls, where they lie scattered by facet number.
  float* FacetSpheres = nullptr;
  // The corners of the listed facets in list order, nine bytes an entry
  // (FacetCornerBytes), beside FacetSpheres: made only with it.
  std::int8_t* FacetCorners = nullptr;
};

// A ray that misses a run's ball misses the ball of every facet in it, which
// the facet tests of the walks would reject one by one; the walks skip the
// run instead. Bit k of the mask is set where the ray meets run k of
// `balls` (k < count <= 32).
constexpr int SpaceChunkFacets = 8;
inline std::uint32_t RunsMetMask(const float* balls, int count, const BallRay& ray) {
  return RayMeetsBallsMask(count, ray, [balls](int k) { return balls + 4 * k; });
}
// Bit k set where the ray meets the ball of entry k of the run at `balls`
// (k < count <= SpaceChunkFacets; a run of FacetSpheres).
inline std::uint32_t RunSpheresMetMask(const float* balls, int count, const BallRay& ray) {
  static_assert(SpaceChunkFacets == 8);
  const unsigned misses = RayMissesSideBySideBalls4(balls, SpaceChunkFacets, ray) |
                          RayMissesSideBySideBalls4(balls + 4, SpaceChunkFacets, ray) << 4;
  return ~misses & ((1u << count) - 1);
}
// The corners of a listed facet, coarse and cheap to read: each corner's
// offset from the facet's ball centre (FacetSpheres) in units of the ball's
// radius over FacetCornerScale, rounded to a whole number of at most 127
// (corner 1's x, y, z, then corner 2's and corner 3's). A facet whose
// corners do not fit, or whose exact corner weights (FacetCornerWeights)
// would be ill conditioned, keeps FacetCornerNone in its first byte and is
// never rejected by them.
constexpr int FacetCornerBytes = 9;
constexpr float FacetCornerScale = 126.0f;
constexpr std::int8_t FacetCornerNone = -128;

// Whether the line of the ray from o along the unit direction d surely
// passes outside the facet whose coarse corners are q and whose ball has
// centre (x, y, z) and radius r: then the exact facet test would reject it
// too, whatever the distance. The test takes the sign of the ray's volume
// with each edge PQ, d . ((P - o) x (Q - o)) = (Q - P) . (d x (P - o)), in
// double precision and in the ball's units (FacetCornerScale). Each coarse
// corner lies within 0.51 of the true one on every axis, 0.9 in length,
// which moves an edge's volume by at most 0.9 times the sum of its corners'
// distances from the line, plus 1 for both corners moving at once; the
// rounding of the test adds far less than that slack while the origin lies
// within 1e7 units. An answer the corners' rounding could change, or that
// lies within a hundred-thousandth of the facet's edge (the exact test
// takes a ten-millionth), reports a meeting, as do NaN and overflow.
inline bool LineMissesFacetCorners(const std::int8_t* q, float x, float y, float z, float r,
                                   const double* o, const double* d) {
  if (q[0] == FacetCornerNone) return false;
  const double s = FacetCornerScale / r;  // the scale of the build, in single precision
  const double ox = (o[0] - x) * s, oy = (o[1] - y) * s, oz = (o[2] - z) * s;
  if (!(std::fabs(ox) + std::fabs(oy) + std::fabs(oz) <= 1e7)) return false;
  const double dx = d[0], dy = d[1], dz = d[2];
  double e[3], m[3];
  for (int k = 0; k < 3; ++k) {
    const std::int8_t* p = q + 3 * k;
    const std::int8_t* n = q + 3 * ((k + 1) % 3);
    const double px = p[0] - ox, py = p[1] - oy, pz = p[2] - oz;
    const double wx = dy * pz - dz * py, wy = dz * px - dx * pz, wz = dx * py - dy * px;
    e[k] = (n[0] - p[0]) * wx + (n[1] - p[1]) * wy + (n[2] - p[2]) * wz;
    m[k] = std::fabs(wx) + std::fabs(wy) + std::fabs(wz);  // the corner's distance from the line
  }
  const double mab = 0.91 * (m[0] + m[1]) + 1, mbc = 0.91 * (m[1] + m[2]) + 1,
               mca = 0.91 * (m[2] + m[0]) + 1;
  const double slack =
      1e-5 * (std::fabs(e[0]) + std::fabs(e[1]) + std::fabs(e[2]) + mab + mbc + mca);
  const bool positive = (e[0] - mab - slack > 0) | (e[1] - mbc - slack > 0) | (e[2] - mca - slack > 0);
  const bool negative = (e[0] + mab + slack < 0) | (e[1] + mbc + slack < 0) | (e[2] + mca + slack < 0);
  return positive & negative;
}

// Makes the runs' balls of every long list of the finished world tree and
// every list's FacetSpheres, once the facets' centroids and radii are
// known. A list whose balls cannot be had is walked without them.
void BuildSpaceTreeChunks();

constexpr int TreePoolNodes = 10001;  // nodes 0..10000 at start-up
constexpr int TreePoolStep = 1000;

inline std::vector<SpaceTreeNode> SpaceTreeNodes(TreePoolNodes);
inline std::int32_t SpaceTreeNodeCount = 0;
inline std::uint8_t SpaceTreeOn = 0;
// 1 when no mesh of the frame can be transparent: a shadow ray may then
// start at the node where the last one was blocked (shadow_rays.cpp). The
// filters of transparent facets met in another order would multiply to
// other last bits on each thread.
inline std::uint8_t SpaceTreeOpaque = 0;
// 1 when a facet listed at several nodes is tested once per ray, with the
// render threads' mailboxes (ThreadFacetStamps): needed only where a facet
// may be transparent, whose filter must count once. An opaque facet tested
// again gives the same answer, which changes nothing the ray has found, and
// the mailboxes' two bytes a facet a thread are not made at all.
inline std::uint8_t SpaceTreeMailboxes = 1;
// The meshes of the tree (SpaceTreeMeshCount of them, or -1 for more than
// the list holds), so that a shadow ray can tell at once whether all of
// them may block it: its facet tests then need a facet's owner only once
// the facet blocks the ray.
constexpr int SpaceTreeMeshListSize = 64;
inline std::array<std::int32_t, SpaceTreeMeshListSize> SpaceTreeMeshList{};
inline int SpaceTreeMeshCount = 0;
inline std::uint8_t TreeBuildFailed = 0;
inline int SpaceTreeMaxDepth = 20;
inline int SpaceTreeLeafSize = 35;
inline int SpaceTreeMaxCopies = 4;
inline std::int64_t SpaceTreeFaceRefs = 0;
// A node list this long (of either tree) is classified, distributed and
// fitted by all its builder's threads at once, each on its own range of the
// list.
inline std::int64_t SpaceTreeParallelSplit = 1 << 16;
inline int TreeDepthReached = 0;

// Per facet: 0 until the facet is first sent to both sides of a split
// (shared by both trees); 1 after.
inline GeometryArray<std::uint8_t> FaceStraddles;

// Leaf size of the world tree by the root's facet count.
int SpaceTreeLeafSizeFor(std::int64_t faceCount);
// Builds the tree when secondary rays are needed and a shown mesh has 800
// or more facets; SpaceTreeOn is 255 on success.
void BuildSpaceFaceTree();
void SplitSpaceTreeNode(std::int32_t node, int depth);
void FreeSpaceTreeNode(std::int32_t node);

// ---- Screen-space tree -----------------------------------------------------

struct ScreenTreeNode {
  std::int16_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;  // both ends included
  std::int32_t FaceCount = 0;
  std::int32_t* FaceList = nullptr;
  std::int32_t FirstChild = 0;   // lower half of the split side
  std::int32_t SecondChild = 0;  // upper half
};

inline std::vector<ScreenTreeNode> ScreenTreeNodes(TreePoolNodes);
inline std::int32_t ScreenTreeNodeCount = 0;
inline std::uint8_t ScreenTreeOn = 0;
inline std::int64_t ScreenTreeFaceRefs = 0;
// Raised whenever the screen tree is built or freed, so that what a walk
// kept of an older tree (ScreenRowCaches) is never read again.
inline std::uint32_t ScreenTreeGeneration = 0;

// What a thread's last primary walk kept of the lists on its pixel's path:
// the entries whose rectangle spans the pixel's row, with their columns.
// The next pixel of the row (the usual order of the casts) shares most of
// the path, and tests those entries from this block of its own, in list
// order, instead of gathering every entry's rectangle again from the facet
// array. A path longer than ScreenRowCacheLevels, or lists longer than the
// room left, are walked as without it. The entries' facets and columns lie
// in arrays of their own, so that the columns of eight entries are compared
// at once; each array holds eight entries beyond the room, which the
// comparison of a last, shorter group reads and drops.
constexpr int ScreenRowCacheLevels = 20;
constexpr int ScreenRowCacheEntries = 2048;
struct alignas(64) ScreenRowCache {
  std::uint32_t Generation = 0;
  int Levels = 0;  // path nodes kept, from the root
  // The last walk's whole path is kept: its last node is Path[Levels - 1].
  bool WholePath = false;
  struct Level {
    std::int32_t Node, Row, First, Count;
  } Path[ScreenRowCacheLevels]{};
  std::int32_t Facets[ScreenRowCacheEntries + 8]{};
  std::int16_t MinX[ScreenRowCacheEntries + 8]{};
  std::int16_t MaxX[ScreenRowCacheEntries + 8]{};
};
// One per thread (1..MaxRenderThreads), written only by its own thread.
inline std::array<ScreenRowCache, MaxRenderThreads + 1> ScreenRowCaches;

// The projected facets and their screen rectangles (one pixel wider than
// the projection on every side), written by the render set-up. The four
// sides of a facet lie together, so the primary walk's test of a facet
// reads one line. A side beyond the 16-bit range is held at its end, which
// lies outside every traced pixel all the same.
struct ScreenRect {
  std::int16_t MinX, MaxX, MinY, MaxY;  // both ends included
};
inline GeometryArray<ScreenRect> FacetScreenRects;
inline GeometryArray<std::int32_t> ScreenFaceList;
inline std::int32_t ScreenFaceCount = 0;
// The traced pixel rectangle: x0, x1, y0, y1.
inline std::int16_t RenderRegion[4] = {0, 0, 0, 0};

void BuildScreenFaceTree(std::int32_t count);
void SplitScreenTreeNode(std::int32_t node, int depth);
void FreeScreenTreeNode(std::int32_t node);

// ---- Both ------------------------------------------------------------------

// Frees both trees after a frame and shrinks grown node pools back.
void FreeRenderTrees();
// The heap the node lists come from; tests replace it to see a failure.
inline void* (*AllocateTreeList)(std::size_t bytes) = nullptr;
// Bytes the trees hold now (nodes and lists).
std::size_t RenderTreeBytes();

}  // namespace hv
