// The candidate walks that nearest-hit rays and shadow rays share: the
// facets of a world-tree node and the facets of a gridded mesh in the cells
// a ray crossed (the objects of the small-object group are walked in
// small_object_grid.h). Each calls `visit` for every candidate and stops as
// soon as it returns true.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raytrace/face_trees.h"
#include "raytrace/object_bounds.h"
#include "raytrace/ray_context.h"
#include "raytrace/small_object_grid.h"
#include "raytrace/wide_tests.h"

namespace hv {

// Needs RayCellMask(object, thread) of the ray (IntersectRayObjectBox).
template <class Visit>
bool ForEachCellFacet(int thread, int o, Visit visit) {
  const CellMask ray = RayCellMask(o, thread);
  if ((ray & ObjectCellMasks[o]) == 0) return false;
  const auto& start = CellFaceStart[o];
  for (CellMask cells = ray & ObjectSingleCellMask[o]; cells != 0; cells &= cells - 1) {
    const int cell = std::countr_zero(cells);
    for (std::int32_t k = start[cell]; k < start[cell + 1]; ++k)
      if (visit(static_cast<int>(CellSortedFaces[k]))) return true;
  }
  for (std::int32_t k = start[64]; k < start[65]; ++k) {
    const int f = CellSortedFaces[k];
    if ((CellMasks[f] & ray) != 0 && visit(f)) return true;
  }
  return false;
}

// Whether the ray from o along d passes outside facet f's bounding ball
// (FacetBalls), ahead of o, while o lies outside it: the first test of
// every facet of a big mesh.
inline bool RayMissesFacetBall(int f, const Coords3& o, const Coords3& d) {
  const FacetBall& ball = FacetBalls[f];
  const double wx = o[0] - ball.X, wy = o[1] - ball.Y, wz = o[2] - ball.Z;
  const double ww = wx * wx + wy * wy + wz * wz;
  const double r2 = static_cast<double>(ball.Radius) * ball.Radius;
  if (!(r2 < ww)) return false;
  const double b = wx * d[0] + wy * d[1] + wz * d[2];
  return !(b < 0 && ww - b * b <= r2);
}

// Bit k set where the ray meets the ball of run[k] (k < count <= 32), four
// balls at a time and without a branch per facet: whether a ray meets a
// facet's ball is as unforeseeable as a coin.
inline std::uint32_t RunFacetsMetMask(const SpaceFaceRecord* run, int count, const BallRay& ray) {
  const FacetBall* balls = FacetBalls.data();
  return RayMeetsBallsMask(count, ray, [balls, run](int k) { return &balls[run[k].Facet].X; });
}

// Where the ray from o (inverse direction inverseD) enters an axis-aligned
// node box, {MinX, MinY, MinZ, MaxX, MaxY, MaxZ}: false when it misses the
// box or meets it only beyond limit. A ray lying in a slab's plane gives NaN
// for one end of that slab and stays inside it. The slabs are taken without
// a branch (near only grows and far only shrinks, so one test at the end
// decides as a test after each slab would).
inline bool RayEntersTreeNodeBox(const double* box, const Coords3& o, const Coords3& inverseD,
                                 double limit, double& entry) {
  double near = 0, far = limit;
  for (int a = 0; a < 3; ++a) {
    const double t0 = (box[a] - o[a]) * inverseD[a];
    const double t1 = (box[a + 3] - o[a]) * inverseD[a];
    const bool swapped = t0 > t1;
    const double lo = swapped ? t1 : t0, hi = swapped ? t0 : t1;
    near = lo > near ? lo : near;  // a NaN end leaves the slab open
    far = hi < far ? hi : far;
  }
  entry = near;
  return !(near > far);
}

// Where the ray enters the boxes of a node's two children, as
// RayEntersTreeNodeBox decides for each: bit 0 for `lower`, bit 1 for
// `upper` (a child 0 is none and never entered). With SSE2 both boxes are
// taken at once, each lane with the same operations in the same order, so
// the answers and entries are the same to the last bit.
inline unsigned RayEntersChildBoxes(std::int32_t lower, std::int32_t upper, const Coords3& o,
                                    const Coords3& inverseD, double limit, double& lowerEntry,
                                    double& upperEntry) {
#if defined(__SSE2__)
  if (lower != 0 && upper != 0) {
    const double* a = &SpaceTreeNodes[static_cast<std::size_t>(lower)].MinX;
    const double* b = &SpaceTreeNodes[static_cast<std::size_t>(upper)].MinX;
    __m128d near = _mm_setzero_pd(), far = _mm_set1_pd(limit);
    for (int k = 0; k < 3; ++k) {
      const __m128d origin = _mm_set1_pd(o[k]), inverse = _mm_set1_pd(inverseD[k]);
      const __m128d t0 = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(b[k], a[k]), origin), inverse);
      const __m128d t1 = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(b[k + 3], a[k + 3]), origin), inverse);
      // lo = t0 > t1 ? t1 : t0 and hi = t0 > t1 ? t0 : t1; then near = lo >
      // near ? lo : near and far = hi < far ? hi : far, as minpd and maxpd
      // take them (the second operand where either is NaN).
      const __m128d lo = _mm_min_pd(t1, t0), hi = _mm_max_pd(t0, t1);
      near = _mm_max_pd(lo, near);
      far = _mm_min_pd(hi, far);
    }
    _mm_storel_pd(&lowerEntry, near);
    _mm_storeh_pd(&upperEntry, near);
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpngt_pd(near, far)));
  }
#endif
  unsigned entered = 0;
  if (lower != 0 && RayEntersTreeNodeBox(&SpaceTreeNodes[static_cast<std::size_t>(lower)].MinX, o, inverseD,
                                         limit, lowerEntry))
    entered |= 1;
  if (upper != 0 && RayEntersTreeNodeBox(&SpaceTreeNodes[static_cast<std::size_t>(upper)].MinX, o, inverseD,
                                         limit, upperEntry))
    entered |= 2;
  return entered;
}

// Asks for the first `runs` (at most 64) runs' balls of a node's list
// (ChunkSpheres), sixteen balls a line.
inline void PrefetchRunBalls(const SpaceTreeNode& node, std::int32_t runs) {
  const char* balls = reinterpret_cast<const char*>(node.ChunkSpheres);
  const std::int32_t bytes = 16 * std::min(runs, std::int32_t{64});
  for (std::int32_t k = 0; k < bytes; k += 64) __builtin_prefetch(balls + k);
  __builtin_prefetch(balls + bytes - 1);
}

// The deepest world tree: splits stop at depth SpaceTreeMaxDepth (20), so a
// path holds at most 22 nodes and the walk keeps at most one deferred child
// per level.
constexpr int SpaceWalkStackSize = 64;

// Walks the world tree below `start` along the ray: visit(node) for every
// node that lists facets and whose box the ray enters before limit(), which
// the visits may lower. Of two children the one the ray enters first comes
// first, so that a near hit lowers the limit the farther one is held to,
// and a blocker near the origin ends a shadow ray early. With FarFirst the
// one it enters last comes first: for a shadow ray that any blocker ends,
// whose limit stays, since a ray leaving a surface of a closed mesh passes
// the facets around its origin, which seldom block it, before those that do
// (the mesh's far side). Stops as soon as visit returns true, and then
// returns true.
template <bool FarFirst = false, class Limit, class Visit>
bool WalkSpaceTreeNodes(std::int32_t start, const Coords3& o, const Coords3& inverseD,
                        Limit limit, Visit visit) {
  struct Deferred {
    std::int32_t node;
    double entry;
  };
  Deferred stack[SpaceWalkStackSize];
  int depth = 0;
  double entry = 0;
  if (!RayEntersTreeNodeBox(&SpaceTreeNodes[static_cast<std::size_t>(start)].MinX, o, inverseD,
                            limit(), entry))
    return false;
  std::int32_t index = start;
  for (;;) {
    const SpaceTreeNode& node = SpaceTreeNodes[static_cast<std::size_t>(index)];
    if (node.FaceCount > 0 && visit(node)) return true;
    const double l = limit();
    double lowerEntry = 0, upperEntry = 0;
    const std::int32_t lower = node.LowerChild, upper = node.UpperChild;
    const unsigned entered = RayEntersChildBoxes(lower, upper, o, inverseD, l, lowerEntry, upperEntry);
    const bool inLower = (entered & 1) != 0, inUpper = (entered & 2) != 0;
    if (inLower && inUpper && depth < SpaceWalkStackSize) {
      if ((upperEntry < lowerEntry) != FarFirst) {
        stack[depth++] = {lower, lowerEntry};
        index = upper;
      } else {
        stack[depth++] = {upper, upperEntry};
        index = lower;
      }
      // The first runs' balls of a deferred list are asked for now: the
      // other child's walk leaves their reads time to arrive.
      const SpaceTreeNode& deferred = SpaceTreeNodes[static_cast<std::size_t>(stack[depth - 1].node)];
      if (deferred.ChunkSpheres != nullptr) PrefetchRunBalls(deferred, 8);
      continue;
    }
    if (inLower && inUpper) {
      // Deeper than any tree the build makes: the rest by recursion.
      if (WalkSpaceTreeNodes<FarFirst>(upper, o, inverseD, limit, visit)) return true;
      index = lower;
      continue;
    }
    if (inLower || inUpper) {
      index = inLower ? lower : upper;
      continue;
    }
    // A deferred child whose entry now lies beyond the limit is dropped.
    for (;;) {
      if (depth == 0) return false;
      const Deferred next = stack[--depth];
      if (next.entry <= limit()) {
        index = next.node;
        break;
      }
    }
  }
}

// The entries of one run of a world-tree node's list, the SpaceChunkFacets
// from entry `first` on (fewer at the list's end), whose facet's ball and
// coarse corners the ray meets, in list order: visit(record, entry) for
// each, until it returns true. The run's balls are tested all at once, read
// from the list's own copy (FacetSpheres) where it was made, and then the
// coarse corners (FacetCorners) of the met ones.
template <class Visit>
bool ForEachSpaceRunEntry(const SpaceTreeNode& node, std::int32_t first, const Coords3& origin,
                          const Coords3& d, const BallRay& ray, Visit visit) {
  const SpaceFaceRecord* run = node.FaceList + first;
  const int count = static_cast<int>(std::min(node.FaceCount - first, std::int32_t{SpaceChunkFacets}));
  std::uint32_t met = node.FacetSpheres == nullptr ? RunFacetsMetMask(run, count, ray)
                      : WideBallTestsOn
                          ? RayMeetsSideBySideBallsWide(node.FacetSpheres + 4 * first, count, ray)
                          : RunSpheresMetMask(node.FacetSpheres + 4 * first, count, ray);
  // The coarse corners come with the list's own balls.
  const bool coarse = node.FacetSpheres != nullptr && node.FacetCorners != nullptr;
  const float* balls = coarse ? node.FacetSpheres + 4 * first : nullptr;
  const std::int8_t* corners = coarse ? node.FacetCorners + std::int64_t{FacetCornerBytes} * first : nullptr;
  for (; met != 0; met &= met - 1) {
    const int entry = std::countr_zero(met);
    if (coarse && LineMissesFacetCorners(corners + FacetCornerBytes * entry, balls[entry],
                                         balls[SpaceChunkFacets + entry], balls[2 * SpaceChunkFacets + entry],
                                         balls[3 * SpaceChunkFacets + entry], origin.data(), d.data()))
      continue;
    if (visit(run[entry], first + entry)) return true;
  }
  return false;
}

// Asks for the balls, corners and entries of the run from entry `first` of
// a node's list, so that the reads of several runs overlap instead of
// waiting one by one.
inline void PrefetchSpaceRun(const SpaceTreeNode& node, std::int32_t first) {
  if (node.FacetSpheres == nullptr || node.FacetCorners == nullptr) return;
  const char* balls = reinterpret_cast<const char*>(node.FacetSpheres + 4 * first);
  const char* corners =
      reinterpret_cast<const char*>(node.FacetCorners + std::int64_t{FacetCornerBytes} * first);
  __builtin_prefetch(balls);
  __builtin_prefetch(balls + 64);
  __builtin_prefetch(balls + 127);
  __builtin_prefetch(corners);
  __builtin_prefetch(corners + FacetCornerBytes * SpaceChunkFacets - 1);
  __builtin_prefetch(node.FaceList + first);
}

// The facets listed at a world-tree node that the ray has not met at another
// node and whose ball it meets (every world-tree facet belongs to a big
// mesh), skipping the runs whose ball it misses: visit(facet, entry) or
// visit(facet) for each, until it returns true. A facet listed once (never
// copied to both sides of a split) needs no mailbox, and none is kept in a
// frame without transparent facets (SpaceTreeMailboxes). A copied facet
// that the ball or corners of its run turn away would be rejected by its
// facet test at every node, so only the others are stamped.
template <class Visit>
bool ForEachSpaceNodeFacet(const SpaceTreeNode& node, int thread, const Coords3& origin,
                           const Coords3& d, Visit visit) {
  static_assert(SpaceChunkFacets <= 32);
  const bool mailboxes = SpaceTreeMailboxes != 0;
  const std::uint16_t rayStamp = RayContexts[static_cast<std::size_t>(thread)].RayStamp;
  std::uint16_t* stamps = ThreadFacetStamps[static_cast<std::size_t>(thread)].data();
  const BallRay ray(origin.data(), d.data());
  auto visitEntry = [&](const SpaceFaceRecord& record, std::int32_t entry) {
    const int f = record.Facet;
    if (mailboxes && record.Copies != 0) {
      if (stamps[f] == rayStamp) return false;
      stamps[f] = rayStamp;
    }
    if constexpr (std::is_invocable_v<Visit, int, std::int32_t>) {
      return visit(f, entry);
    } else {
      return visit(f);
    }
  };
  const std::int32_t runs = (node.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
  // The runs in groups of 32, the balls of a group tested all at once.
  for (std::int32_t group = 0; group < runs; group += 32) {
    const int groupRuns = static_cast<int>(std::min(runs - group, std::int32_t{32}));
    std::uint32_t metRuns = groupRuns == 32 ? ~0u : (1u << groupRuns) - 1;
    if (node.ChunkSpheres != nullptr)
      metRuns = WideBallTestsOn ? RayMeetsBallsInRowWide(node.ChunkSpheres + 4 * group, groupRuns, ray)
                                : RunsMetMask(node.ChunkSpheres + 4 * group, groupRuns, ray);
    for (std::uint32_t ahead = metRuns; ahead != 0; ahead &= ahead - 1)
      PrefetchSpaceRun(node, (group + std::countr_zero(ahead)) * SpaceChunkFacets);
    for (; metRuns != 0; metRuns &= metRuns - 1)
      if (ForEachSpaceRunEntry(node, (group + std::countr_zero(metRuns)) * SpaceChunkFacets, origin, d, ray,
                               visitEntry))
        return true;
  }
  return false;
}

}  // namespace hv
