// Boolean result drivers (boolean_drivers.h).
//
// The cut leaves the two operands touching along their intersection curve
// with a copy of every curve point in each; after the deletion the join
// makes one object of them, and a second tight weld then stitches the two
// copies so that the result is one closed surface rather than two pieces
// whose seam the hole filling would take for holes.
//
// A cancel after the cut restores the operands from a private copy taken
// before the cut, so the scene comes back exactly whether or not an undo
// step is at hand.
#include "edit/boolean_drivers.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/boolean_classify.h"
#include "edit/boolean_commands.h"
#include "edit/boolean_intersect.h"
#include "edit/boolean_progress.h"
#include "edit/facet_removal.h"
#include "edit/weld.h"
#include "edit/move_selection.h"
#include "environment/lights.h"
#include "persist/scene_reset.h"
#include "scenetree/hierarchy.h"
#include "scenetree/object_join.h"
#include "ui/pointer.h"

namespace hv {

namespace {

// The geometry and ranges of the scene before the cut.
struct GeometrySnapshot {
  std::int32_t points = 0, facets = 0;
  std::vector<double> x, y, z, x0, y0, z0, dx, dy, dz;
  std::vector<std::uint32_t> pointFlags, facetFlags;
  std::vector<std::int32_t> v1, v2, v3;
  std::vector<std::uint8_t> edges, smooth;
  std::array<std::vector<float>, 12> uv;
  std::vector<std::int32_t> ranges;  // six per object
  std::vector<Bounds6> boxes;
  int objects = 0;
};

template <class Array, class T>
void Save(std::vector<T>& out, const Array& a, std::int32_t n) {
  out.assign(a.data(), a.data() + n + 1);
}
template <class Array, class T>
void Restore(Array& a, const std::vector<T>& in) {
  std::copy(in.begin(), in.end(), a.data());
}

GeometrySnapshot TakeSnapshot() {
  GeometrySnapshot s;
  s.objects = ObjectCount;
  s.points = ObjectLastPoint[ObjectCount];
  s.facets = ObjectLastFacet[ObjectCount];
  Save(s.x, PointX, s.points), Save(s.y, PointY, s.points), Save(s.z, PointZ, s.points);
  Save(s.x0, PointFrame0X, s.points), Save(s.y0, PointFrame0Y, s.points), Save(s.z0, PointFrame0Z, s.points);
  Save(s.dx, PointDisplayX, s.points), Save(s.dy, PointDisplayY, s.points), Save(s.dz, PointDisplayZ, s.points);
  Save(s.pointFlags, PointFlags, s.points);
  Save(s.v1, FacetV1, s.facets), Save(s.v2, FacetV2, s.facets), Save(s.v3, FacetV3, s.facets);
  Save(s.edges, FacetEdgeLines, s.facets), Save(s.smooth, FacetSmoothOff, s.facets);
  Save(s.facetFlags, FacetFlags, s.facets);
  for (std::size_t k = 0; k < 6; ++k) {
    Save(s.uv[k], FacetUvA[k], s.facets);
    Save(s.uv[k + 6], FacetUvB[k], s.facets);
  }
  for (int o = 0; o <= ObjectCount; ++o) {
    s.ranges.insert(s.ranges.end(), {ObjectPointCount[o], ObjectFirstPoint[o], ObjectLastPoint[o],
                                     ObjectFacetCount[o], ObjectFirstFacet[o], ObjectLastFacet[o]});
    s.boxes.push_back(ObjectBox[o]);
  }
  return s;
}

void RestoreSnapshot(const GeometrySnapshot& s) {
  if (ObjectCount != s.objects) return;  // objects were deleted: nothing the copy can mend
  const std::int32_t growP = s.points - ObjectLastPoint[ObjectCount];
  const std::int32_t growF = s.facets - ObjectLastFacet[ObjectCount];
  if ((growP > 0 || growF > 0) && !EnsureGeometryCapacity(std::max(growP, 0), std::max(growF, 0))) return;
  Restore(PointX, s.x), Restore(PointY, s.y), Restore(PointZ, s.z);
  Restore(PointFrame0X, s.x0), Restore(PointFrame0Y, s.y0), Restore(PointFrame0Z, s.z0);
  Restore(PointDisplayX, s.dx), Restore(PointDisplayY, s.dy), Restore(PointDisplayZ, s.dz);
  Restore(PointFlags, s.pointFlags);
  Restore(FacetV1, s.v1), Restore(FacetV2, s.v2), Restore(FacetV3, s.v3);
  Restore(FacetEdgeLines, s.edges), Restore(FacetSmoothOff, s.smooth);
  Restore(FacetFlags, s.facetFlags);
  for (std::size_t k = 0; k < 6; ++k) {
    Restore(FacetUvA[k], s.uv[k]);
    Restore(FacetUvB[k], s.uv[k + 6]);
  }
  for (int o = 0; o <= ObjectCount; ++o) {
    const std::int32_t* r = &s.ranges[std::size_t(o) * 6];
    ObjectPointCount[o] = r[0], ObjectFirstPoint[o] = r[1], ObjectLastPoint[o] = r[2];
    ObjectFacetCount[o] = r[3], ObjectFirstFacet[o] = r[4], ObjectLastFacet[o] = r[5];
    ObjectBox[o] = s.boxes[std::size_t(o)];
  }
}

bool Cancelled() { return BooleanCancelRequested != 0; }

// The skeleton of union, difference and intersection.
void RunClassifiedBoolean(int a, int b, void (*deletion)(int, int)) {
  const int objects = ObjectCount;
  SetMousePointer(PointerArrowBusy);
  const GeometrySnapshot before = TakeSnapshot();
  IntersectMeshes(a, b);
  if (BooleanCutMade != 0 || BooleanNestedOperands != 0) {
    if (!Cancelled()) WeldBooleanOperands();
    if (!Cancelled()) ClassifyFacetsInside(a, b);
    if (!Cancelled()) deletion(a, b);
    CloseBooleanProgress();
    if (!Cancelled() && ObjectCount == objects) {
      JoinObjects(a, b);
      WeldBooleanOperands();
    }
    if (Cancelled() && BooleanCutMade != 0) RestoreSnapshot(before);
  }
  SetMousePointer(PointerNormal);
}

void LimitAreaLightFeelers(int object) {
  if (object < 1 || object > ObjectCount || ObjectRecords[object].AreaLightOn == 0) return;
  LightRecords[object].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[object], 500));
}

void DeleteObject(int object) {
  RemoveHierarchyRow(ListPositionOfObject(object));
  RemoveObjectReferences(object);
}

}  // namespace

void RunBooleanJoin(int a, int b) {
  SetMousePointer(PointerBusy);
  JoinObjects(a, b);
  WeldBooleanOperands();
  SetMousePointer(PointerNormal);
}

void RunBooleanUnion(int a, int b) { RunClassifiedBoolean(a, b, DeleteFacetsForUnion); }
void RunBooleanDifference(int a, int b) { RunClassifiedBoolean(a, b, DeleteFacetsForDifference); }
void RunBooleanIntersection(int a, int b) { RunClassifiedBoolean(a, b, DeleteFacetsForIntersection); }

void RunBooleanSplit(int a, int b) {
  SetMousePointer(PointerArrowBusy);
  const GeometrySnapshot before = TakeSnapshot();
  IntersectMeshes(a, b);
  if (BooleanNestedOperands != 0) {
    // Nothing to divide: the operands do not meet.
    CloseBooleanProgress();
  } else if (BooleanCutMade != 0) {
    if (!Cancelled()) WeldBooleanOperands();
    CloseBooleanProgress();
    if (!Cancelled()) {
      LimitAreaLightFeelers(a);
      LimitAreaLightFeelers(b);
    } else {
      RestoreSnapshot(before);
    }
  }
  SetMousePointer(PointerNormal);
}

void WeldBooleanOperands() {
  WeldSelectedObjectsTight();
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectSelectedInGroup[o][CurrentObjectGroup] != 1 || ObjectKind[o] != KindMesh) continue;
    ComputeObjectBounds(o);
    StoreObjectBoundingBox(o);
  }
}

void DeleteSelectedBooleanFacets() {
  RemoveFacetsAndUnusedPoints(false);
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectSelectedInGroup[o][CurrentObjectGroup] != 1 || ObjectKind[o] != KindMesh) continue;
    ComputeObjectBounds(o);
    StoreObjectBoundingBox(o);
  }
}

void FillBooleanHoles(int object) {
  if (object < 1 || object > ObjectCount || ObjectKind[object] != KindMesh) return;
  for (int pass = 0; pass < 8; ++pass) {
    // Directed edges used once: a hole's rim runs opposite to them. The
    // edges are sorted by (start, end); where two rim edges leave the same
    // point, the one of the larger end point wins.
    std::vector<std::uint64_t> directed;
    directed.reserve(std::size_t(ObjectFacetCount[object]) * 3);
    auto key = [](std::int32_t from, std::int32_t to) {
      return (std::uint64_t(std::uint32_t(from)) << 32) | std::uint32_t(to);
    };
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      const std::int32_t c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int e = 0; e < 3; ++e) directed.push_back(key(c[e], c[(e + 1) % 3]));
    }
    std::sort(directed.begin(), directed.end());
    std::map<std::int32_t, std::int32_t> next;  // rim: from -> to, opposite the facets' edges
    for (std::size_t i = 0; i < directed.size();) {
      std::size_t end = i + 1;
      while (end < directed.size() && directed[end] == directed[i]) ++end;
      const auto from = std::int32_t(directed[i] >> 32), to = std::int32_t(directed[i] & 0xffffffffu);
      if (end == i + 1 && !std::binary_search(directed.begin(), directed.end(), key(to, from))) next[to] = from;
      i = end;
    }
    std::vector<std::vector<std::int32_t>> loops;
    while (!next.empty()) {
      std::vector<std::int32_t> loop;
      std::int32_t p = next.begin()->first;
      while (next.count(p) != 0 && loop.size() <= next.size() + loops.size() + 4) {
        loop.push_back(p);
        const std::int32_t q = next[p];
        next.erase(p);
        p = q;
      }
      if (loop.size() >= 3 && p == loop.front()) loops.push_back(loop);
    }
    if (loops.empty()) return;
    std::int32_t added = 0;
    for (const auto& loop : loops) added += std::int32_t(loop.size()) - 2;
    if (!EnsureGeometryCapacity(0, added)) return;
    std::int32_t f = ObjectLastFacet[object];
    ResizeObjectGeometry(object, 0, added);
    for (const auto& loop : loops)
      for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
        ++f;
        FacetV1[f] = loop[0];
        FacetV2[f] = loop[i];
        FacetV3[f] = loop[i + 1];
        FacetEdgeLines[f] = 0;
        FacetSmoothOff[f] = 0;
        FacetFlags[f] = 0;
        for (std::size_t k = 0; k < 6; ++k) FacetUvA[k][f] = FacetUvB[k][f] = 0;
      }
    ObjectChanged[object] = 1;
  }
}

}  // namespace hv
