// Casting rays into the prepared scene (scene_cast.h).
//
// Contents: facet tests / tree walks / objects / casts
#include "raytrace/scene_cast.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raytrace/cast_walks.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/object_bounds.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/small_object_grid.h"

namespace hv {

// ---- Facet tests -----------------------------------------------------------

namespace {
constexpr double WeightLow = -1e-7;
constexpr double WeightHigh = 1.0000001;
}  // namespace

// Corner weights u (corner 3) and v (corner 2) of P on facet f with plane
// normal n; false when P lies outside. The axis order of v follows the
// dominant normal component for secondary rays.
bool FacetCornerWeights(int f, const Coords3& n, const Coords3& p, bool secondaryOrder, double& u,
                  double& v) {
  const int ia = FacetV1[f], ib = FacetV2[f], ic = FacetV3[f];
  const Coords3 a{PointDisplayX[ia], PointDisplayY[ia], PointDisplayZ[ia]};
  const Coords3 e{PointDisplayX[ib] - a[0], PointDisplayY[ib] - a[1], PointDisplayZ[ib] - a[2]};
  const Coords3 g{PointDisplayX[ic] - a[0], PointDisplayY[ic] - a[1], PointDisplayZ[ic] - a[2]};
  const Coords3 q{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  int order[3] = {0, 1, 2};
  if (std::fabs(n[2]) > 1e-5) {
    u = (q[0] * e[1] - q[1] * e[0]) / -n[2];
  } else if (std::fabs(n[0]) > 1e-5) {
    u = (q[2] * e[1] - q[1] * e[2]) / n[0];
    if (secondaryOrder) order[0] = 2, order[2] = 0;
  } else if (std::fabs(n[1]) > 1e-5) {
    u = (q[2] * e[0] - q[0] * e[2]) / -n[1];
    if (secondaryOrder) order[1] = 2, order[2] = 1;
  } else {
    return false;
  }
  if (!(u >= WeightLow && u <= WeightHigh)) return false;
  v = -1;
  for (int k : order) {
    if (std::fabs(e[k]) > 1e-5) {
      v = (q[k] - u * g[k]) / e[k];
      break;
    }
  }
  return v >= WeightLow && v <= WeightHigh - u;
}

namespace {

// The smooth normal at weights (u, v), or n when the corners sum to zero.
Coords3 SmoothedNormal(int object, int f, const Coords3& n, double u, double v) {
  if (ParticleRayMode || !(ObjectRecords[object].SmoothShading & Trace.SmoothShadingOn) ||
      FacetSmoothOff[f] != 0)
    return n;
  Coords3 s{};
  for (int k = 0; k < 3; ++k) {
    const double c1 = FacetCornerNormals[k][f], c2 = FacetCornerNormals[3 + k][f];
    const double c3 = FacetCornerNormals[6 + k][f];
    s[k] = c1 + v * (c2 - c1) + u * (c3 - c1);
  }
  if (s[0] == 0 && s[1] == 0 && s[2] == 0) return n;
  return s;
}

// Takes the hit as the nearest with the plane's normal n; false where a
// fully transparent spot of the facet lets the ray through.
bool AcceptFacetPlane(int thread, int object, int f, double t, const Coords3& p, const Coords3& n, double s) {
  if (!ParticleRayMode && ObjectRecords[object].RenderTransparent && IsHitFullyTransparent != nullptr &&
      IsHitFullyTransparent(thread, object, f, t, p, n, s))
    return false;
  RayContext& c = RayContexts[thread];
  c.HitFlag = 1;
  c.HitObject = object;
  c.HitPoint = p;
  c.Normal = n;
  c.FacingValue = s;
  c.HitFace = f;
  c.NearestDistance = t;
  return true;
}

void AcceptFacet(int thread, int object, int f, double t, const Coords3& p, const Coords3& n, double s,
                 double u, double v) {
  if (AcceptFacetPlane(thread, object, f, t, p, n, s))
    RayContexts[thread].Normal = SmoothedNormal(object, f, n, u, v);
}

// The corner weights of the last facet a primary walk took, whose smooth
// normal is made once, when the walk is done, instead of for every nearer
// facet the walk meets on the way: the corner normals are nine scattered
// reads.
struct PendingNormal {
  int Facet = -1;
  double U = 0, V = 0;
};

}  // namespace

namespace {

// Whether the point p at distance t along a primary ray lies so far outside
// facet f's bounding ball (FacetBalls) that the corner weights could not
// take it in: a test of four numbers in place of the facet's nine corner
// coordinates. A pixel's screen rectangle test passes many facets around
// the one it sees, and their planes, met near the hit, pass the distance
// test too, so without it most facets reach the corners. The margin holds
// the corner weights' own tolerance and their rounding: the ball is widened
// by a hundredth of its radius and by a ten-millionth of the distance, and
// facets whose weights are ill conditioned (seen nearly edge-on from the
// camera, slivers, or too far away for the margin to cover) are left to
// the corners.
bool PrimaryHitOutsideFacetBall(int f, const Coords3& n, const Coords3& p, double t) {
  const FacetBall& ball = FacetBalls[f];
  const double r2 = static_cast<double>(ball.Radius) * ball.Radius;
  const double across = std::fabs(n[0]) + std::fabs(n[1]);
  const bool conditioned = std::fabs(n[2]) > 1e-5 && across <= 16 * std::fabs(n[2]) &&
                           n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 1e-4 * r2 * r2 && t <= 1e6;
  const double wx = p[0] - ball.X, wy = p[1] - ball.Y, wz = p[2] - ball.Z;
  return conditioned && wx * wx + wy * wy + wz * wz > 1.02 * r2 + 1e-14 * t * t;
}

// The facet test of a primary ray; the owner is looked up (object < 0)
// only for a hit. With `balls` (the facets of the screen tree, whose balls
// the render set-up makes) a hit far outside the facet's ball is dropped
// before the corners are read.
template <bool Balls>
void TestFacePrimary(int thread, int object, int f, const Coords3& d, PendingNormal* pending = nullptr) {
  const FacetPlane& plane = FacetPlanes[f];
  const Coords3 n{plane.NormalX, plane.NormalY, plane.NormalZ};
  const double s = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  if (std::fabs(s) <= 1e-9) return;
  if (PlaneLiesBehind(plane.Offset, s)) return;
  const double t = plane.Offset / s;
  if (!(t > 0 && t < RayContexts[thread].NearestDistance)) return;
  const Coords3 p{t * d[0], t * d[1], t * d[2]};
  if (Balls && PrimaryHitOutsideFacetBall(f, n, p, t)) return;
  double u = 0, v = 0;
  if (!FacetCornerWeights(f, n, p, false, u, v)) return;
  const int owner = object < 0 ? FaceObject[f] : object;
  if (pending == nullptr) AcceptFacet(thread, owner, f, t, p, n, s, u, v);
  else if (AcceptFacetPlane(thread, owner, f, t, p, n, s)) *pending = {f, u, v};
}

}  // namespace

void IntersectFacePrimary(int thread, int object, int f, const Coords3& d) {
  TestFacePrimary<false>(thread, object, f, d);
}

namespace {

// The facet test of a secondary ray once the facet's ball is known to lie
// on the ray.
void TestFaceSecondary(int thread, int object, int f, const Coords3& o, const Coords3& d) {
  const FacetPlane& plane = FacetPlanes[f];
  const Coords3 n{plane.NormalX, plane.NormalY, plane.NormalZ};
  const double s = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  if (std::fabs(s) <= 1e-9) return;
  const double ahead = plane.Offset - (o[0] * n[0] + o[1] * n[1] + o[2] * n[2]);
  if (PlaneLiesBehind(ahead, s)) return;
  const double t = ahead / s;
  if (!(t > 1e-5) || !(t < RayContexts[thread].NearestDistance)) return;
  const Coords3 p{o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
  double u = 0, v = 0;
  if (!FacetCornerWeights(f, n, p, true, u, v)) return;
  AcceptFacet(thread, object, f, t, p, n, s, u, v);
}

}  // namespace

void IntersectFaceSecondary(int thread, int object, int f, const Coords3& o, const Coords3& d) {
  if (ObjectFacetCount[object] >= SpaceTreeFacetCount && RayMissesFacetBall(f, o, d)) return;
  TestFaceSecondary(thread, object, f, o, d);
}

// ---- Tree walks ------------------------------------------------------------

bool IntersectRayTreeNodeBox(const double* box, const Coords3& o, const Coords3& inverseD,
                             double limit) {
  double entry = 0;
  return RayEntersTreeNodeBox(box, o, inverseD, limit, entry);
}

void WalkSpaceFaceTree(int thread, std::int32_t index, const Coords3& o, const Coords3& d,
                       const Coords3& inverseD) {
  const RayContext& c = RayContexts[thread];
  // The walk's visits have met each facet's ball already.
  WalkSpaceTreeNodes(
      index, o, inverseD, [&c] { return c.NearestDistance; },
      [&](const SpaceTreeNode& node) {
        ForEachSpaceNodeFacet(node, thread, o, d, [&](int f) {
          TestFaceSecondary(thread, FaceObject[f], f, o, d);
          return false;
        });
        return false;
      });
}

namespace {

// The facets a primary walk gathers before it tests them: a pixel's path
// passes some tens of candidates, whose planes lie scattered over the facet
// array. Asked for all at once, their reads overlap instead of each test
// waiting for its own miss. A walk that gathers more tests what it holds
// whenever fewer than a block's worth of room is left.
constexpr int ScreenWalkBlock = 64;
constexpr int ScreenWalkGathered = 512;

struct GatheredFacets {
  std::int32_t Facets[ScreenWalkGathered];
  int Count = 0;
  PendingNormal Hit;
};

// Tests the gathered facets in the order they were gathered.
void TestGatheredFacets(int thread, GatheredFacets& gathered, const Coords3& d) {
  const FacetPlane* planes = FacetPlanes.data();
  for (int k = 0; k < gathered.Count; ++k) __builtin_prefetch(planes + gathered.Facets[k]);
  for (int k = 0; k < gathered.Count; ++k)
    TestFacePrimary<true>(thread, -1, gathered.Facets[k], d, &gathered.Hit);
  gathered.Count = 0;
}

// Tests what is left and gives the nearest hit, if the walk took one, its
// smooth normal.
void FinishScreenWalk(int thread, GatheredFacets& gathered, const Coords3& d) {
  TestGatheredFacets(thread, gathered, d);
  if (gathered.Hit.Facet < 0) return;
  RayContext& c = RayContexts[thread];
  c.Normal = SmoothedNormal(c.HitObject, gathered.Hit.Facet, c.Normal, gathered.Hit.U, gathered.Hit.V);
}

void MakeRoomForBlock(int thread, GatheredFacets& gathered, const Coords3& d) {
  if (gathered.Count > ScreenWalkGathered - ScreenWalkBlock) TestGatheredFacets(thread, gathered, d);
}

// Bit k (k < 8) set where column x lies within minX[k]..maxX[k]: eight
// kept entries compared at once (most of a row's entries miss the pixel,
// and which ones do is as unforeseeable as a coin).
inline unsigned ColumnsHoldingMask(const std::int16_t* minX, const std::int16_t* maxX, std::int16_t x) {
#if defined(__SSE2__)
  const __m128i column = _mm_set1_epi16(x);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(minX));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(maxX));
  const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(lo, column), _mm_cmpgt_epi16(column, hi));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(outside, outside))) & 0xffu;
#else
  unsigned mask = 0;
  for (int k = 0; k < 8; ++k) mask |= static_cast<unsigned>((minX[k] <= x) & (x <= maxX[k])) << k;
  return mask;
#endif
}

// Gathers the kept entries First..First + Count of a path level whose
// columns hold x.
void GatherKeptLevel(const ScreenRowCache& cache, const ScreenRowCache::Level& level, int x, int thread,
                     GatheredFacets& gathered, const Coords3& d) {
  const std::int32_t* facets = cache.Facets + level.First;
  const std::int16_t* minX = cache.MinX + level.First;
  const std::int16_t* maxX = cache.MaxX + level.First;
  const std::int32_t total = level.Count;
  // Columns beyond the 16-bit range lie outside every kept rectangle.
  if (x < INT16_MIN || x > INT16_MAX) return;
  const auto column = static_cast<std::int16_t>(x);
  for (std::int32_t first = 0; first < total; first += ScreenWalkBlock) {
    MakeRoomForBlock(thread, gathered, d);
    const std::int32_t end = std::min(total, first + ScreenWalkBlock);
    // The arrays hold 8 entries beyond the last, so the last group of
    // eight may read past `end`; those bits are dropped.
    for (std::int32_t k = first; k < end; k += 8) {
      unsigned mask = ColumnsHoldingMask(minX + k, maxX + k, column);
      if (end - k < 8) mask &= (1u << (end - k)) - 1;
      for (; mask != 0; mask &= mask - 1)
        gathered.Facets[gathered.Count++] = facets[k + std::countr_zero(mask)];
    }
  }
}

}  // namespace

// The children split the node's rectangle, so at most one of them holds
// the pixel: the walk is one path down from the root.
bool WalkScreenFaceTree(int thread, std::int32_t index, int x, int y, const Coords3& d) {
  auto holds = [x, y](const ScreenTreeNode& n) {
    return !(x < n.X0 || x > n.X1 || y < n.Y0 || y > n.Y1);
  };
  auto holdsIndex = [&holds](std::int32_t node) {
    return node != 0 && holds(ScreenTreeNodes[static_cast<std::size_t>(node)]);
  };
  if (!holds(ScreenTreeNodes[static_cast<std::size_t>(index)])) return false;
  const ScreenRect* rects = FacetScreenRects.data();
  ScreenRowCache& cache = ScreenRowCaches[static_cast<std::size_t>(thread)];
  if (cache.Generation != ScreenTreeGeneration) {
    cache.Generation = ScreenTreeGeneration;
    cache.Levels = 0;
    cache.WholePath = false;
  }
  GatheredFacets gathered;
  // A pixel of the row whose path is the last walk's, all of it kept (its
  // last node holds the pixel and no child of that node does: the children
  // lie within their parent and apart, so every node above holds it too and
  // leads to the same child), reads the whole path from the cache without
  // visiting the nodes.
  if (cache.WholePath && cache.Levels > 0 && cache.Path[0].Node == index && cache.Path[0].Row == y) {
    const ScreenTreeNode& last = ScreenTreeNodes[static_cast<std::size_t>(cache.Path[cache.Levels - 1].Node)];
    if (holds(last) && !holdsIndex(last.FirstChild) && !holdsIndex(last.SecondChild)) {
      for (int level = 0; level < cache.Levels; ++level)
        GatherKeptLevel(cache, cache.Path[level], x, thread, gathered, d);
      FinishScreenWalk(thread, gathered, d);
      return true;
    }
  }
  // The facets of a list whose rectangle holds the pixel are gathered a
  // block at a time without a branch a facet (which facets hold it is as
  // unforeseeable as a coin), and tested in path and list order once the
  // path is walked. A list met on the last walk in the same row is read
  // from the cache; another one is read from the facet array, and its
  // entries that span the row are kept while the cache has room.
  int level = 0;
  bool keeping = true;
  while (index >= 0) {
    const ScreenTreeNode& node = ScreenTreeNodes[static_cast<std::size_t>(index)];
    const bool cached = level < cache.Levels && cache.Path[level].Node == index && cache.Path[level].Row == y;
    if (cached) {
      GatherKeptLevel(cache, cache.Path[level], x, thread, gathered, d);
    } else {
      // This level and the ones below it no longer match the path.
      if (level < cache.Levels) cache.Levels = level;
      const std::int32_t start = level == 0 ? 0 : cache.Path[level - 1].First + cache.Path[level - 1].Count;
      keeping = keeping && level == cache.Levels && level < ScreenRowCacheLevels &&
                node.FaceCount <= ScreenRowCacheEntries - start;
      std::int32_t* keepFacets = keeping ? cache.Facets + start : nullptr;
      std::int16_t* keepMinX = cache.MinX + start;
      std::int16_t* keepMaxX = cache.MaxX + start;
      std::int32_t keptCount = 0;
      const std::int32_t* list = node.FaceList;
      // The rectangles of the list's facets are scattered too: those of the
      // next block are asked for while this one is classified.
      for (std::int32_t k = 0; k < std::min(node.FaceCount, std::int32_t{ScreenWalkBlock}); ++k)
        __builtin_prefetch(rects + list[k]);
      for (std::int32_t first = 0; first < node.FaceCount; first += ScreenWalkBlock) {
        const std::int32_t end = std::min(node.FaceCount, first + ScreenWalkBlock);
        for (std::int32_t k = end; k < std::min(node.FaceCount, end + ScreenWalkBlock); ++k)
          __builtin_prefetch(rects + list[k]);
        MakeRoomForBlock(thread, gathered, d);
        std::int32_t* under = gathered.Facets;
        int count = gathered.Count;
        for (std::int32_t k = first; k < end; ++k) {
          const std::int32_t f = list[k];
          const ScreenRect r = rects[f];
          const int inRow = (r.MinY <= y) & (y <= r.MaxY);
          if (keepFacets != nullptr) {
            keepFacets[keptCount] = f;
            keepMinX[keptCount] = r.MinX;
            keepMaxX[keptCount] = r.MaxX;
            keptCount += inRow;
          }
          under[count] = f;
          count += inRow & (r.MinX <= x) & (x <= r.MaxX);
        }
        gathered.Count = count;
      }
      if (keepFacets != nullptr) {
        cache.Path[level] = {index, y, start, keptCount};
        cache.Levels = level + 1;
      }
    }
    ++level;
    const std::int32_t first = node.FirstChild, second = node.SecondChild;
    if (holdsIndex(first)) index = first;
    else if (holdsIndex(second)) index = second;
    else
      index = -1;
  }
  cache.WholePath = cache.Levels == level;
  FinishScreenWalk(thread, gathered, d);
  return true;
}

// ---- Objects ---------------------------------------------------------------

void IntersectObjectSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  const int skip = RayContexts[thread].SkipObject;
  switch (ObjectKind[o]) {
    case KindSphere: IntersectSphereSecondary(thread, o, origin, d); break;
    case KindDisc:
      if (o != skip) IntersectDiscSecondary(thread, o, origin, d);
      break;
    case KindClosedCylinder:
      if (!ObjectRecords[o].FireObject) IntersectCylinderSecondary(thread, o, origin, d);
      break;
    case KindOpenCylinder:
    case KindTube: IntersectCylinderSecondary(thread, o, origin, d); break;
    case KindGridPlane:
      if (o != skip) IntersectPlaneSecondary(thread, o, origin, d);
      break;
    default: break;
  }
}

void IntersectCandidateObject(int thread, int o, const Coords3& origin, const Coords3& d) {
  const int kind = ObjectKind[o];
  if (kind != KindMesh && kind != KindNurbsPatch) {
    IntersectObjectSecondary(thread, o, origin, d);
    return;
  }
  if (ObjectRecords[o].PointSpheresOn == 1) {
    IntersectPointSpheresSecondary(thread, o, origin, d);
    return;
  }
  RayContext& c = RayContexts[thread];
  const bool gridded = ObjectFacetCount[o] >= CellGridFacetCount;
  if (o != c.SkipObject) {
    std::uint8_t inside = 0;
    if (!IntersectRayBoundingSphere(o, inside, c.NearestDistance, origin, d)) return;
    if (!IntersectRayObjectBox(thread, o, inside != 0, c.NearestDistance, origin, d)) return;
  } else if (gridded && !IntersectRayObjectBox(thread, o, true, c.NearestDistance, origin, d)) {
    return;
  }
  if (!gridded) {
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
      IntersectFaceSecondary(thread, o, f, origin, d);
    return;
  }
  ForEachCellFacet(thread, o, [&](int f) {
    IntersectFaceSecondary(thread, o, f, origin, d);
    return false;
  });
}

void IntersectAllObjectsSecondary(int thread, const Coords3& origin, const Coords3& d) {
  if (SmallObjectGroupOn) {
    ForEachSmallGroupObject(RayContexts[thread].NearestDistance, origin, d, [&](int o) {
      IntersectCandidateObject(thread, o, origin, d);
      return false;
    });
  } else {
    for (int o = 1; o <= ObjectCount; ++o) {
      if (!IsShownInCurrentGroup(o)) continue;
      if (IsTracedMesh(o) && ObjectFacetCount[o] >= SpaceTreeFacetCount) continue;
      IntersectCandidateObject(thread, o, origin, d);
    }
  }
  RayContext& c = RayContexts[thread];
  if (c.HitFlag) {
    if (c.FacingValue > 0) c.Normal = {-c.Normal[0], -c.Normal[1], -c.Normal[2]};
    c.SkipObject = c.HitObject;
  }
}

// ---- Casts -----------------------------------------------------------------

void CastSecondaryRay(int thread, const Coords3& o, const Coords3& d) {
  RayContext& c = RayContexts[thread];
  c.HitFlag = 0;
  if (ParticleRayMode) {
    // The reflectors one by one, within the distance the caller set.
    for (int k = 1; k <= ObjectCount; ++k)
      if (ObjectRecords[k].ParticleReflector && IsShownInCurrentGroup(k))
        IntersectCandidateObject(thread, k, o, d);
    if (c.HitFlag && c.FacingValue > 0) c.Normal = {-c.Normal[0], -c.Normal[1], -c.Normal[2]};
    return;
  }
  c.NearestDistance = NoHitDistance;
  if (SpaceTreeOn) {
    NextRayStamp(thread);
    const Coords3 inverse{1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
    WalkSpaceFaceTree(thread, 0, o, d, inverse);
  }
  IntersectAllObjectsSecondary(thread, o, d);
}

Coords3 PrimaryRayDirection(double column, double row) {
  auto [dx, dy, dz] = PixelRayDirection(View, column, row);
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length > 1e-9) {
    dx /= length;
    dy /= length;
    dz /= length;
  }
  return {dx, dy, dz};
}

void CastPrimaryRay(int thread, double column, double row) {
  CastPrimaryRay(thread, column, row, PrimaryRayDirection(column, row));
}

void CastPrimaryRay(int thread, double column, double row, const Coords3& d) {
  const int x = static_cast<int>(std::floor(column)), y = static_cast<int>(std::floor(row));
  RayContext& c = RayContexts[thread];
  c.HitFlag = 0;
  c.NearestDistance = NoHitDistance;
  if (ScreenTreeOn) WalkScreenFaceTree(thread, 0, x, y, d);
  // The list of the pixel's screen cell where the table holds the pixel
  // (the same objects in the same order as the whole list's test gives).
  const bool listed = y >= 0 && y < ScreenCellRows && x >= 0 && x < ScreenCellWidth;
  const std::size_t cell =
      listed ? static_cast<std::size_t>(y) * static_cast<std::size_t>(ScreenCellBands) + static_cast<std::size_t>(x / ScreenCellColumns)
             : 0;
  const std::int16_t* entries = listed ? ScreenCellEntries.data() : nullptr;
  const int begin = listed ? ScreenCellStart[cell] : 1;
  const int end = listed ? ScreenCellStart[cell + 1] : RenderObjectCount + 1;
  for (int e = begin; e < end; ++e) {
    const int o = RenderObjectList[static_cast<std::size_t>(listed ? entries[e] : e)];
    const auto& r = ObjectScreenRect[o];
    if (ObjectRenderFlag[o] <= 0 || ObjectRecords[o].InvisibleToCamera) continue;
    if (!(r[0] < y && y < r[1] && r[2] < x && x < r[3])) continue;
    switch (ObjectKind[o]) {
      case KindMesh:
      case KindNurbsPatch: IntersectPointSpheresPrimary(thread, o, d); break;
      case KindSphere: IntersectSpherePrimary(thread, o, d); break;
      case KindDisc: IntersectDiscPrimary(thread, o, d); break;
      case KindClosedCylinder:
        if (!ObjectRecords[o].FireObject) IntersectCylinderPrimary(thread, o, d);
        break;
      case KindOpenCylinder:
      case KindTube: IntersectCylinderPrimary(thread, o, d); break;
      case KindGridPlane: IntersectPlanePrimary(thread, o, d); break;
      default: break;
    }
  }
  if (c.HitFlag) {
    if (c.FacingValue > 0) c.Normal = {-c.Normal[0], -c.Normal[1], -c.Normal[2]};
    c.SkipObject = c.HitObject;
  }
}

}  // namespace hv
