// Shadow rays (shadow_rays.h).
#include "raytrace/shadow_rays.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "raytrace/cast_walks.h"
#include "raytrace/face_trees.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/scene_cast.h"
#include "raytrace/wide_tests.h"

namespace hv {

namespace {

bool IsPlainMesh(int o) {
  const int kind = ObjectKind[o];
  return (kind == KindMesh || kind == KindNurbsPatch) && ObjectRecords[o].PointSpheresOn != 1;
}

bool Blocked(int thread) { return RayContexts[thread].ShadowBlocked != 0; }

bool InCache(const RayContext& c) {
  return c.RayLevel >= 0 && c.RayLevel <= ShadowCacheLevels && c.ShadowLight >= 0 &&
         c.ShadowLight < ObjectSlotCount;
}

// A light's own area-light mesh, fire objects and objects without shadow
// never block.
bool CastsNoShadow(int o, int light) {
  const ObjectRecord& r = ObjectRecords[o];
  return (o == light && r.AreaLightOn) || r.FireObject || r.ShadowOff;
}

}  // namespace

namespace {

// The facet test of a shadow ray once the facet's ball is known to lie on
// the ray; an owner o < 0 is looked up once the ray meets the facet.
void TestFaceShadow(int thread, int o, int f, double limit, const Coords3& origin,
                    const Coords3& d) {
  RayContext& c = RayContexts[thread];
  // The corners' numbers are asked for beside the plane: a facet that gets
  // this far mostly lies on the ray's line, and its weights would otherwise
  // wait for them after the plane's own reads.
  __builtin_prefetch(&FacetV1[f]);
  __builtin_prefetch(&FacetV2[f]);
  __builtin_prefetch(&FacetV3[f]);
  const Coords3 n = FacetNormal(f);
  const double s = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  if (std::fabs(s) <= 1e-9) return;
  const double ahead = FacetPlanes[f].Offset - (origin[0] * n[0] + origin[1] * n[1] + origin[2] * n[2]);
  if (PlaneLiesBehind(ahead, s)) return;
  const double t = ahead / s;
  if (!(t > 1e-9) || !(t < limit)) return;
  const Coords3 x{origin[0] + t * d[0], origin[1] + t * d[1], origin[2] + t * d[2]};
  double u = 0, v = 0;
  if (!FacetCornerWeights(f, n, x, true, u, v)) return;
  if (o < 0) o = FaceObject[f];
  const ObjectRecord& r = ObjectRecords[o];
  if ((r.CausticFocus & c.CausticShadowMask) == 0 && r.RenderTransparent == 1 &&
      c.ShadowFilterCount < MaxShadowFilters && IsShadowHitTransparent != nullptr) {
    const double camera =
        t + std::sqrt(origin[0] * origin[0] + origin[1] * origin[1] + origin[2] * origin[2]);
    if (IsShadowHitTransparent(thread, o, f, camera, x, n, s)) return;
  }
  c.ShadowBlocked = 1;
  c.ShadowFilterRecorded = 0;
  c.BlockerDistance = t;
  if (InCache(c)) {
    ShadowBlockerEntry& entry = ShadowBlockerCache[thread][c.RayLevel][c.ShadowLight];
    entry.Object = static_cast<std::int16_t>(o);
    entry.Face = f;
  }
}

}  // namespace

void IntersectFaceShadow(int thread, int o, int f, double limit, const Coords3& origin,
                         const Coords3& d) {
  if (ObjectFacetCount[o] >= SpaceTreeFacetCount && RayMissesFacetBall(f, origin, d)) return;
  TestFaceShadow(thread, o, f, limit, origin, d);
}

void IntersectPrimitiveShadow(int thread, int o, double limit, const Coords3& origin,
                              const Coords3& d) {
  const int skip = RayContexts[thread].SkipObject;
  switch (ObjectKind[o]) {
    case KindSphere:
      if (o != skip) IntersectSphereShadow(thread, o, limit, origin, d);
      break;
    case KindDisc:
      if (o != skip) IntersectDiscShadow(thread, o, limit, origin, d);
      break;
    case KindClosedCylinder:
      if (o != skip) IntersectCylinderShadow(thread, o, limit, origin, d);
      break;
    case KindOpenCylinder:
    case KindTube: IntersectCylinderShadow(thread, o, limit, origin, d); break;
    case KindGridPlane:
      if (o != skip) IntersectPlaneShadow(thread, o, limit, origin, d);
      break;
    default: break;
  }
}

void IntersectObjectShadow(int thread, int o, int light, double limit, const Coords3& origin,
                           const Coords3& d) {
  if (ObjectShownInGroup[o][CurrentObjectGroup] != 1 || CastsNoShadow(o, light)) return;
  if (!IsPlainMesh(o)) {
    if (ObjectKind[o] == KindMesh || ObjectKind[o] == KindNurbsPatch)
      IntersectPointSpheresShadow(thread, o, limit, origin, d);
    else
      IntersectPrimitiveShadow(thread, o, limit, origin, d);
    return;
  }
  const bool gridded = ObjectFacetCount[o] >= CellGridFacetCount;
  if (o != RayContexts[thread].SkipObject) {
    std::uint8_t inside = 0;
    if (!IntersectRayBoundingSphere(o, inside, limit, origin, d)) return;
    if (!IntersectRayObjectBox(thread, o, inside != 0, limit, origin, d)) return;
  } else if (gridded && !IntersectRayObjectBox(thread, o, true, limit, origin, d)) {
    return;
  }
  if (!gridded) {
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      IntersectFaceShadow(thread, o, f, limit, origin, d);
      if (Blocked(thread)) return;
    }
    return;
  }
  ForEachCellFacet(thread, o, [&](int f) {
    IntersectFaceShadow(thread, o, f, limit, origin, d);
    return Blocked(thread);
  });
}

namespace {

// Whether every mesh of the world tree may block a ray of this light (none
// is the light's own area-light mesh or without shadow).
bool EveryTreeMeshBlocks(int light) {
  if (SpaceTreeMeshCount < 0) return false;
  for (int k = 0; k < SpaceTreeMeshCount; ++k) {
    const int o = SpaceTreeMeshList[static_cast<std::size_t>(k)];
    if ((o == light && ObjectRecords[o].AreaLightOn) || ObjectRecords[o].ShadowOff) return false;
  }
  return true;
}

// Whether facet f of the world tree blocks the ray. `everyMesh`:
// EveryTreeMeshBlocks; otherwise the facet's owner is asked first.
bool TreeFacetBlocks(int thread, int f, int light, double limit, const Coords3& origin, const Coords3& d,
                     bool everyMesh) {
  // The walks have met the facet's ball already.
  if (everyMesh) {
    TestFaceShadow(thread, -1, f, limit, origin, d);
  } else {
    const int o = FaceObject[f];
    if ((o == light && ObjectRecords[o].AreaLightOn) || ObjectRecords[o].ShadowOff) return false;
    TestFaceShadow(thread, o, f, limit, origin, d);
  }
  return RayContexts[thread].ShadowBlocked != 0;
}

// The facets listed at one world-tree node; true when one blocks the ray,
// with the entry of the blocking facet in `blocking`.
bool ShadowNodePass(int thread, const SpaceTreeNode& node, int light, double limit, const Coords3& origin,
                    const Coords3& d, bool everyMesh, std::int32_t& blocking) {
  return ForEachSpaceNodeFacet(node, thread, origin, d, [&](int f, std::int32_t entry) {
    if (!TreeFacetBlocks(thread, f, light, limit, origin, d, everyMesh)) return false;
    blocking = entry;
    return true;
  });
}

// The facets listed at the node where the thread's last shadow ray of the
// level and light was blocked, for a ray that any blocker ends in an opaque
// frame: the run that held the last blocker first, before any run's ball,
// then the runs whose balls the ray meets, nearest that run in the list
// first. The runs of a list are grouped in space (each half of the list
// lies on one side of a split), so the blocker of a ray beside the last one
// mostly lies in the same run or one close by. No facet is stamped: an
// opaque facet met again gives the same answer.
bool ShadowNodePassAround(int thread, const SpaceTreeNode& node, std::int32_t centre, int light, double limit,
                          const Coords3& origin, const Coords3& d, bool everyMesh, std::int32_t& blocking) {
  const std::int32_t runs = (node.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
  if (centre >= runs) centre = 0;
  const BallRay ray(origin.data(), d.data());
  auto visit = [&](const SpaceFaceRecord& record, std::int32_t entry) {
    if (!TreeFacetBlocks(thread, record.Facet, light, limit, origin, d, everyMesh)) return false;
    blocking = entry;
    return true;
  };
  // The runs' balls are asked for while the last blocker's run is tested.
  if (node.ChunkSpheres != nullptr) PrefetchRunBalls(node, runs);
  if (ForEachSpaceRunEntry(node, centre * SpaceChunkFacets, origin, d, ray, visit)) return true;
  // A longer list than the mask holds is walked in its own order.
  if (runs > 64) return ShadowNodePass(thread, node, light, limit, origin, d, everyMesh, blocking);
  std::uint64_t met = runs == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << runs) - 1;
  if (node.ChunkSpheres != nullptr) {
    met = 0;
    for (std::int32_t group = 0; group < runs; group += 32) {
      const int count = static_cast<int>(std::min(runs - group, std::int32_t{32}));
      const float* balls = node.ChunkSpheres + 4 * group;
      met |= std::uint64_t{WideBallTestsOn ? RayMeetsBallsInRowWide(balls, count, ray)
                                           : RunsMetMask(balls, count, ray)}
             << group;
    }
  }
  const std::uint64_t below = (std::uint64_t{1} << centre) - 1;
  std::uint64_t lower = met & below, upper = met & ~below & ~(std::uint64_t{1} << centre);
  for (std::uint64_t ahead = lower | upper; ahead != 0; ahead &= ahead - 1)
    PrefetchSpaceRun(node, std::countr_zero(ahead) * SpaceChunkFacets);
  while ((lower | upper) != 0) {
    const int up = upper != 0 ? std::countr_zero(upper) : 1 << 20;
    const int down = lower != 0 ? 63 - std::countl_zero(lower) : -(1 << 20);
    int run = 0;
    if (up - centre <= centre - down) {
      run = up;
      upper &= upper - 1;
    } else {
      run = down;
      lower &= ~(std::uint64_t{1} << down);
    }
    if (ForEachSpaceRunEntry(node, run * SpaceChunkFacets, origin, d, ray, visit)) return true;
  }
  return false;
}

// Keeps where a shadow ray was blocked in the world tree for the thread's
// next ray of the level and light.
void KeepBlockingNode(ShadowBlockerEntry& entry, const SpaceTreeNode& node, std::int32_t blocking) {
  entry.Node = static_cast<std::int32_t>(&node - SpaceTreeNodes.data());
  const std::int32_t run = blocking / SpaceChunkFacets;
  entry.Run = static_cast<std::uint16_t>(run <= 65535 ? run : 0);
}

}  // namespace

void WalkSpaceTreeShadow(int thread, int index, int light, double limit, const Coords3& origin,
                         const Coords3& d, const Coords3& inverseD, std::int32_t passed) {
  RayContext& c = RayContexts[thread];
  const SpaceTreeNode* skipped =
      passed > 0 ? &SpaceTreeNodes[static_cast<std::size_t>(passed)] : nullptr;
  const SpaceTreeNode* blockedAt = nullptr;
  std::int32_t blocking = 0;
  const bool everyMesh = EveryTreeMeshBlocks(light);
  auto pass = [&](const SpaceTreeNode& node) {
    if (&node == skipped || !ShadowNodePass(thread, node, light, limit, origin, d, everyMesh, blocking))
      return false;
    blockedAt = &node;
    return true;
  };
  // Any blocker gives the same answer unless the first one counts (its
  // distance weighed, or transparent facets' filters met on the way).
  if (c.BlockerDistanceWeighed || !SpaceTreeOpaque)
    WalkSpaceTreeNodes(index, origin, inverseD, [limit] { return limit; }, pass);
  else
    WalkSpaceTreeNodes<true>(index, origin, inverseD, [limit] { return limit; }, pass);
  if (blockedAt != nullptr && InCache(c))
    KeepBlockingNode(ShadowBlockerCache[thread][c.RayLevel][light], *blockedAt, blocking);
}

void ShadowRayObjectPass(int thread, int skip, int light, double limit, const Coords3& origin,
                         const Coords3& d) {
  if (SmallObjectGroupOn) {
    ForEachSmallGroupObject(limit, origin, d, [&](int o) {
      if (o != skip) IntersectObjectShadow(thread, o, light, limit, origin, d);
      return Blocked(thread);
    });
    return;
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    if (o == skip) continue;
    if (IsPlainMesh(o) && ObjectFacetCount[o] >= SpaceTreeFacetCount) continue;
    IntersectObjectShadow(thread, o, light, limit, origin, d);
    if (Blocked(thread)) return;
  }
}

void CastShadowRay(int thread, int light, double limit, const Coords3& origin, const Coords3& d) {
  RayContext& c = RayContexts[thread];
  int skip = 0;
  // Where any blocker will do in an opaque frame, the last blocker's node in
  // the world tree is walked first, from the run that held it.
  const bool nodeFirst = SpaceTreeOn && InCache(c) && !c.BlockerDistanceWeighed && SpaceTreeOpaque;
  if (InCache(c)) {
    ShadowBlockerEntry& entry = ShadowBlockerCache[thread][c.RayLevel][light];
    std::int16_t& cached = entry.Object;
    const int b = cached;
    // An entry that could not block this ray is dropped untested, so a
    // stale entry never changes the answer.
    if (b > 0 && (b > ObjectCount || ObjectShownInGroup[b][CurrentObjectGroup] != 1 ||
                  CastsNoShadow(b, light))) {
      cached = 0;
    } else if (b > 0) {
      if (!IsPlainMesh(b)) {
        if (ObjectKind[b] == KindMesh || ObjectKind[b] == KindNurbsPatch)
          IntersectPointSpheresShadow(thread, b, limit, origin, d);
        else
          IntersectPrimitiveShadow(thread, b, limit, origin, d);
        if (c.ShadowBlocked) return;
        cached = 0;
        skip = b;
      } else {
        std::int32_t& face = entry.Face;
        // A facet found in the tree is tested first all the same, with its
        // run, when its node is walked first.
        const bool withItsRun = nodeFirst && entry.Node > 0 && ObjectFacetCount[b] >= SpaceTreeFacetCount;
        if (!withItsRun && face >= ObjectFirstFacet[b] && face <= ObjectLastFacet[b])
          IntersectFaceShadow(thread, b, face, limit, origin, d);
        if (c.ShadowBlocked) return;
        cached = 0;
        face = 0;
      }
    }
  }
  if (SpaceTreeOn) {
    NextRayStamp(thread);
    // The facets listed with the last blocker found in the tree come first:
    // a ray next to the last one is likely blocked by the same part of the
    // scene. The walk then passes that node over. Not where a facet may be
    // transparent (SpaceTreeOpaque).
    std::int32_t passed = 0;
    if (nodeFirst) {
      ShadowBlockerEntry& entry = ShadowBlockerCache[thread][c.RayLevel][light];
      std::int32_t& node = entry.Node;
      if (node > 0 && node <= SpaceTreeNodeCount) {
        const SpaceTreeNode& last = SpaceTreeNodes[static_cast<std::size_t>(node)];
        if (last.FaceCount > 0) {
          std::int32_t blocking = 0;
          if (ShadowNodePassAround(thread, last, entry.Run, light, limit, origin, d,
                                   EveryTreeMeshBlocks(light), blocking)) {
            KeepBlockingNode(entry, last, blocking);
            return;
          }
          passed = node;
        }
      }
      node = 0;
    }
    const Coords3 inverse{1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
    WalkSpaceTreeShadow(thread, 0, light, limit, origin, d, inverse, passed);
    if (c.ShadowBlocked) return;
  }
  ShadowRayObjectPass(thread, skip, light, limit, origin, d);
}

}  // namespace hv
