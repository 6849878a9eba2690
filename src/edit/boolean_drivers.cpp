// Boolean result drivers (boolean_drivers.h).
//
// The cut leaves the two operands touching along their intersection curve
// with a copy of every curve point in each; after the deletion the join
// makes one object of them, and a second tight weld then stitches the two
// copies so that the result is one closed surface rather than two pieces
// whose seam the hole filling would take for holes.
//
// A cancel after the cut restores the operands from a private copy taken
// while the cut runs, so the scene comes back exactly whether or not an
// undo step is at hand.
#include "edit/boolean_drivers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/parallel.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/boolean_commands.h"
#include "edit/boolean_progress.h"
#include "edit/move_selection.h"
#include "environment/lights.h"
#include "mesh/boolean_classify.h"
#include "mesh/boolean_intersect.h"
#include "mesh/boolean_pieces.h"
#include "mesh/facet_removal.h"
#include "mesh/weld.h"
#include "persist/scene_reset.h"
#include "scenetree/hierarchy.h"
#include "scenetree/object_join.h"
#include "ui/pointer.h"

namespace hv {

namespace {

// What a cancel after the cut must put back: the operands' own points and
// facets, every object's ranges and box, and the point and facet flags of
// the whole scene (the cut clears every sub-selection). The other objects'
// geometry only moves along the operands' ranges, so resizing the operands
// back to their old counts brings it home. The copy is made on a worker of
// the pool (a BackgroundTask) while the cut runs, which only reads the
// scene; Finish waits for it and must come before the scene changes. Two
// more tasks find which operands are closed surfaces before the cut.
class OperandBackup {
 public:
  void Start(int a, int b) {
    objects_ = ObjectCount;
    for (int o = 0; o <= ObjectCount; ++o) {
      ranges_.insert(ranges_.end(), {ObjectPointCount[o], ObjectFirstPoint[o], ObjectLastPoint[o],
                                     ObjectFacetCount[o], ObjectFirstFacet[o], ObjectLastFacet[o]});
      boxes_.push_back(ObjectBox[o]);
    }
    operands_[0].object = std::min(a, b);
    operands_[1].object = std::max(a, b);
    copier_.Start([this] {
      for (Operand& op : operands_) Save(op);
      SaveRange(pointFlags_, PointFlags, 0, ObjectLastPoint[objects_]);
      SaveRange(facetFlags_, FacetFlags, 0, ObjectLastFacet[objects_]);
    });
    // The closedness of each operand beside it.
    for (std::size_t k = 0; k < 2; ++k)
      closers_[k].Start([this, k] { operands_[k].closed = SurfaceIsClosed(operands_[k].object); });
  }

  // A copy that ran out of memory leaves nothing to restore from; an
  // operand whose closedness could not be found counts as open.
  void Finish() {
    try {
      copier_.Wait();
    } catch (const std::bad_alloc&) {
      copyFailed_ = true;
    }
    for (std::size_t k = 0; k < 2; ++k) {
      try {
        closers_[k].Wait();
      } catch (const std::bad_alloc&) {
        operands_[k].closed = false;
      }
    }
  }

  // The operands that were closed before the cut, for the classification.
  void MarkClosedOperands() const {
    for (std::size_t k = 0; k < 2; ++k) BooleanClosedBeforeCut[k] = operands_[k].closed ? operands_[k].object : 0;
  }

  ~OperandBackup() { Finish(); }

  void Restore() {
    Finish();
    if (copyFailed_) return;
    if (ObjectCount != objects_) return;  // objects were deleted: nothing the copy can mend
    std::int32_t growP = 0, growF = 0;
    for (const Operand& op : operands_) {
      growP += std::max(0, Range(op.object)[0] - ObjectPointCount[op.object]);
      growF += std::max(0, Range(op.object)[3] - ObjectFacetCount[op.object]);
    }
    if ((growP > 0 || growF > 0) && !EnsureGeometryCapacity(growP, growF)) return;
    for (const Operand& op : operands_) {
      const std::int32_t* r = Range(op.object);
      ResizeObjectGeometry(op.object, r[0] - ObjectPointCount[op.object], r[3] - ObjectFacetCount[op.object]);
    }
    for (int o = 0; o <= ObjectCount; ++o) {
      const std::int32_t* r = Range(o);
      ObjectPointCount[o] = r[0], ObjectFirstPoint[o] = r[1], ObjectLastPoint[o] = r[2];
      ObjectFacetCount[o] = r[3], ObjectFirstFacet[o] = r[4], ObjectLastFacet[o] = r[5];
      ObjectBox[o] = boxes_[std::size_t(o)];
    }
    for (const Operand& op : operands_) Put(op);
    std::copy(pointFlags_.begin(), pointFlags_.end(), PointFlags.data());
    std::copy(facetFlags_.begin(), facetFlags_.end(), FacetFlags.data());
  }

 private:
  struct Operand {
    int object = 0;
    bool closed = false;  // the surface as it was before the cut
    std::vector<double> x, y, z, x0, y0, z0, dx, dy, dz;
    std::vector<std::uint32_t> pointFlags, facetFlags;
    std::vector<std::int32_t> v1, v2, v3;
    std::vector<std::uint8_t> edges, smooth;
    std::array<std::vector<float>, 12> uv;
  };

  template <class Array, class T>
  static void SaveRange(std::vector<T>& out, const Array& a, std::int32_t first, std::int32_t last) {
    if (last >= first) out.assign(a.data() + first, a.data() + last + 1);
  }
  template <class Array, class T>
  static void PutRange(Array& a, const std::vector<T>& in, std::int32_t first) {
    std::copy(in.begin(), in.end(), a.data() + first);
  }

  const std::int32_t* Range(int o) const { return &ranges_[std::size_t(o) * 6]; }

  void Save(Operand& op) const {
    const std::int32_t* r = Range(op.object);
    const std::int32_t p0 = r[1], p1 = r[2], f0 = r[4], f1 = r[5];
    SaveRange(op.x, PointX, p0, p1), SaveRange(op.y, PointY, p0, p1), SaveRange(op.z, PointZ, p0, p1);
    SaveRange(op.x0, PointFrame0X, p0, p1), SaveRange(op.y0, PointFrame0Y, p0, p1);
    SaveRange(op.z0, PointFrame0Z, p0, p1);
    SaveRange(op.dx, PointDisplayX, p0, p1), SaveRange(op.dy, PointDisplayY, p0, p1);
    SaveRange(op.dz, PointDisplayZ, p0, p1);
    SaveRange(op.v1, FacetV1, f0, f1), SaveRange(op.v2, FacetV2, f0, f1), SaveRange(op.v3, FacetV3, f0, f1);
    SaveRange(op.edges, FacetEdgeLines, f0, f1), SaveRange(op.smooth, FacetSmoothOff, f0, f1);
    for (std::size_t k = 0; k < 6; ++k) {
      SaveRange(op.uv[k], FacetUvA[k], f0, f1);
      SaveRange(op.uv[k + 6], FacetUvB[k], f0, f1);
    }
  }

  void Put(const Operand& op) const {
    const std::int32_t* r = Range(op.object);
    const std::int32_t p0 = r[1], f0 = r[4];
    PutRange(PointX, op.x, p0), PutRange(PointY, op.y, p0), PutRange(PointZ, op.z, p0);
    PutRange(PointFrame0X, op.x0, p0), PutRange(PointFrame0Y, op.y0, p0), PutRange(PointFrame0Z, op.z0, p0);
    PutRange(PointDisplayX, op.dx, p0), PutRange(PointDisplayY, op.dy, p0), PutRange(PointDisplayZ, op.dz, p0);
    PutRange(FacetV1, op.v1, f0), PutRange(FacetV2, op.v2, f0), PutRange(FacetV3, op.v3, f0);
    PutRange(FacetEdgeLines, op.edges, f0), PutRange(FacetSmoothOff, op.smooth, f0);
    for (std::size_t k = 0; k < 6; ++k) {
      PutRange(FacetUvA[k], op.uv[k], f0);
      PutRange(FacetUvB[k], op.uv[k + 6], f0);
    }
  }

  int objects_ = 0;
  std::vector<std::int32_t> ranges_;  // six per object
  std::vector<Bounds6> boxes_;
  std::array<Operand, 2> operands_;
  std::vector<std::uint32_t> pointFlags_, facetFlags_;
  BackgroundTask copier_;
  bool copyFailed_ = false;
  std::array<BackgroundTask, 2> closers_;
};

bool Cancelled() { return BooleanCancelRequested != 0; }

// The skeleton of union, difference and intersection.
void RunClassifiedBoolean(int a, int b, void (*deletion)(int, int)) {
  const int objects = ObjectCount;
  SetMousePointer(PointerArrowBusy);
  // The write-back asks for the result's room once; the welds, the
  // deletion and the join then work within it.
  const GeometryReservation room;
  OperandBackup before;
  before.Start(a, b);
  IntersectMeshes(a, b, [&before] { before.Finish(); });
  before.Finish();
  before.MarkClosedOperands();
  if (BooleanCutMade != 0 || BooleanNestedOperands != 0) {
    if (!Cancelled()) WeldBooleanOperands();
    if (!Cancelled()) ClassifyFacetsInside(a, b);
    if (!Cancelled()) deletion(a, b);
    CloseBooleanProgress();
    if (!Cancelled() && ObjectCount == objects) {
      JoinObjects(a, b);
      WeldBooleanOperands();
    }
    if (Cancelled() && BooleanCutMade != 0) before.Restore();
  }
  SetMousePointer(PointerNormal);
}

void LimitAreaLightFeelers(int object) {
  if (object < 1 || object > ObjectCount || ObjectRecords[object].AreaLightOn == 0) return;
  LightRecords[object].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[object], 500));
}

// The rim map of FillBooleanHoles by sorting the directed edges, for a
// mesh whose corners leave its own point range.
void FindRimBySorting(int object, std::map<std::int32_t, std::int32_t>& next) {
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
  for (std::size_t i = 0; i < directed.size();) {
    std::size_t end = i + 1;
    while (end < directed.size() && directed[end] == directed[i]) ++end;
    const auto from = std::int32_t(directed[i] >> 32), to = std::int32_t(directed[i] & 0xffffffffu);
    if (end == i + 1 && !std::binary_search(directed.begin(), directed.end(), key(to, from))) next[to] = from;
    i = end;
  }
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
  // The write-back asks for the result's room once; the welds, the
  // deletion and the join then work within it.
  const GeometryReservation room;
  OperandBackup before;
  before.Start(a, b);
  IntersectMeshes(a, b, [&before] { before.Finish(); });
  before.Finish();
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
      before.Restore();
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
    // Directed edges used once: a hole's rim runs opposite to them. In the
    // order of (start, end), where two rim edges leave the same point, the
    // one of the larger end point wins.
    std::map<std::int32_t, std::int32_t> next;  // rim: from -> to, opposite the facets' edges
    std::vector<std::pair<std::int32_t, std::int32_t>> unshared;
    if (FindUnsharedEdges(object, unshared)) {
      for (const auto& [from, to] : unshared) next[to] = from;
    } else {
      FindRimBySorting(object, next);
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
