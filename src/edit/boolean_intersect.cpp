// Mesh intersection (boolean_intersect.h).
//
// Every facet of one operand is tested against the work facets of the
// other that existed when its turn came (boolean_cut_pass.h). The points
// the cuts leave inside an edge then split the facets that hold it; those
// facets are found in a uniform grid of the work facets.
#include "edit/boolean_intersect.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/boolean_classify.h"
#include "edit/boolean_cut_pass.h"
#include "edit/boolean_progress.h"
#include "edit/move_selection.h"
#include "ui/reports.h"

namespace hv {

namespace {

using Box = BooleanBox;

Box FacetBox(const std::array<Vector3, 3>& corners) {
  Box b;
  for (const Vector3& p : corners) b.Add(p);
  return b;
}

// The search box of a point that may lie inside an edge.
Box AroundPoint(const Vector3& p) {
  Box around;
  around.Add({p[0] - 1e-6, p[1] - 1e-6, p[2] - 1e-6});
  around.Add({p[0] + 1e-6, p[1] + 1e-6, p[2] + 1e-6});
  return around;
}

// The work facets of one copy binned by their boxes over a region, in the
// cells that the search boxes of the given points reach: no search asks
// for any other cell, so a facet is binned only where it can be found.
class WorkFacetGrid {
 public:
  WorkFacetGrid(const BooleanWorkCopy& copy, const Box& region, std::int32_t expected,
                const std::vector<Vector3>& points)
      : copy_(copy), region_(region) {
    UniformGridCells(region.lo, region.hi, double(expected), dims_, size_);
    // The facets there now go to flat cell lists (a count, a running sum
    // and a fill); facets added later go to a chain per cell.
    const std::size_t cellCount = std::size_t(dims_[0]) * std::size_t(dims_[1]) * std::size_t(dims_[2]);
    searched_.assign(cellCount, 0);
    for (const Vector3& p : points) {
      int lo[3], hi[3];
      if (!Range(AroundPoint(p), lo, hi)) continue;
      for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
          for (int m = lo[2]; m <= hi[2]; ++m) searched_[Index(i, j, m)] = 1;
    }
    start_.assign(cellCount + 1, 0);
    added_.assign(cellCount, -1);
    VisitCells(copy.FacetSlots(), [this](int, std::size_t cell) { ++start_[cell + 1]; });
    for (std::size_t c = 0; c < cellCount; ++c) start_[c + 1] += start_[c];
    items_.resize(std::size_t(start_[cellCount]));
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    VisitCells(copy.FacetSlots(), [this, &fill](int k, std::size_t cell) { items_[std::size_t(fill[cell]++)] = k; });
  }

  // Bins work facet k when its box meets the region.
  void Add(int k) {
    int lo[3], hi[3];
    if (!FacetRange(k, lo, hi)) return;
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int m = lo[2]; m <= hi[2]; ++m) {
          const std::size_t cell = Index(i, j, m);
          if (searched_[cell] == 0) continue;
          chain_.push_back({k, added_[cell]});
          added_[cell] = std::int32_t(chain_.size()) - 1;
        }
  }

  // The alive work facets below `end` whose cells meet the search box of
  // one of the points, ascending.
  void Candidates(const Box& b, int end, std::vector<std::int32_t>& out) {
    out.clear();
    int lo[3], hi[3];
    if (!Range(b, lo, hi)) return;
    ++stamp_;
    // The marks grow with the copy's facets by half again, not by a few
    // facets at each of the splits that add them.
    if (seen_.size() < copy_.facets.size()) seen_.resize(copy_.facets.size() + copy_.facets.size() / 2 + 64, 0);
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int m = lo[2]; m <= hi[2]; ++m) {
          const std::size_t cell = Index(i, j, m);
          auto take = [&](std::int32_t k) {
            if (k >= end || seen_[std::size_t(k)] == stamp_ || copy_.facets[std::size_t(k)].removed) return;
            seen_[std::size_t(k)] = stamp_;
            out.push_back(k);
          };
          for (std::int32_t at = start_[cell]; at < start_[cell + 1]; ++at) take(items_[std::size_t(at)]);
          for (std::int32_t at = added_[cell]; at >= 0; at = chain_[std::size_t(at)].next)
            take(chain_[std::size_t(at)].facet);
        }
    std::sort(out.begin(), out.end());
  }

 private:
  struct Link {
    std::int32_t facet, next;
  };

  bool FacetRange(int k, int lo[3], int hi[3]) const {
    const BooleanWorkFacet& w = copy_.facets[std::size_t(k)];
    const Box b = FacetBox({copy_.points[std::size_t(w.corners[0])], copy_.points[std::size_t(w.corners[1])],
                            copy_.points[std::size_t(w.corners[2])]});
    return Range(b, lo, hi);
  }
  // visit(k, cell) for every searched cell of every facet 1..last.
  template <class Visit>
  void VisitCells(int last, Visit visit) const {
    for (int k = 1; k <= last; ++k) {
      int lo[3], hi[3];
      if (!FacetRange(k, lo, hi)) continue;
      for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
          for (int m = lo[2]; m <= hi[2]; ++m)
            if (const std::size_t cell = Index(i, j, m); searched_[cell] != 0) visit(k, cell);
    }
  }

  bool Range(const Box& b, int lo[3], int hi[3]) const {
    const double pad = 1e-7;
    for (std::size_t k = 0; k < 3; ++k) {
      if (b.hi[k] < region_.lo[k] - pad || b.lo[k] > region_.hi[k] + pad) return false;
      lo[k] = std::clamp(int(std::floor((b.lo[k] - region_.lo[k]) / size_[k])), 0, dims_[k] - 1);
      hi[k] = std::clamp(int(std::floor((b.hi[k] - region_.lo[k]) / size_[k])), 0, dims_[k] - 1);
    }
    return true;
  }
  std::size_t Index(int i, int j, int m) const {
    return (std::size_t(i) * std::size_t(dims_[1]) + std::size_t(j)) * std::size_t(dims_[2]) + std::size_t(m);
  }

  const BooleanWorkCopy& copy_;
  Box region_;
  int dims_[3]{1, 1, 1};
  double size_[3]{1, 1, 1};
  std::vector<std::uint8_t> searched_;
  std::vector<std::int32_t> start_, items_, added_;
  std::vector<Link> chain_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
};

Box ObjectPointBox(int object) {
  Box b;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) b.Add({PointX[p], PointY[p], PointZ[p]});
  return b;
}

// Whether p lies inside the edge q .. r (off both ends by more than the
// weld distance, off the line by at most 1e-6); its edge parameter.
bool PointInsideEdge(const Vector3& p, const Vector3& q, const Vector3& r, double& t) {
  const Vector3 e{r[0] - q[0], r[1] - q[1], r[2] - q[2]};
  const double length2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  if (length2 <= 0) return false;
  t = ((p[0] - q[0]) * e[0] + (p[1] - q[1]) * e[1] + (p[2] - q[2]) * e[2]) / length2;
  const double length = std::sqrt(length2);
  if (t * length <= 0.00001 || (1 - t) * length <= 0.00001) return false;
  double off = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double d = p[k] - (q[k] + t * e[k]);
    off += d * d;
  }
  return off <= 1e-12;
}

// A split follows its line through the whole facet, so it leaves a new
// point inside the edge it shares with a neighbour the line did not cut,
// and a point of the curve of one operand may lie inside an edge of the
// other. Each such point splits the facets whose edge holds it (the two
// facets of the split through the opposite corner), so that the weld can
// stitch one closed surface along every edge.
void SplitEdgesAtPoints(BooleanWorkCopy& copy, const std::vector<Vector3>& points) {
  if (points.empty() || copy.aliveFacets == 0) return;
  // Only facets whose boxes come near a point can hold it, so the grid
  // spans the points' box, padded by far more than a point's search box.
  Box near;
  for (const Vector3& p : points) near.Add(p);
  near.Pad(1e-5);
  WorkFacetGrid grid(copy, near, copy.aliveFacets, points);
  std::vector<std::int32_t> candidates;
  for (const Vector3& p : points) {
    grid.Candidates(AroundPoint(p), copy.FacetSlots() + 1, candidates);
    for (std::int32_t k : candidates) {
      const BooleanWorkFacet& w = copy.facets[std::size_t(k)];
      if (w.removed) continue;
      for (int e = 0; e < 3; ++e) {
        double t = 0;
        if (!PointInsideEdge(p, copy.points[std::size_t(w.corners[std::size_t(e)])],
                             copy.points[std::size_t(w.corners[std::size_t((e + 1) % 3)])], t))
          continue;
        bool crossing[3] = {false, false, false};
        Vector3 at[3]{};
        double param[3] = {0, 0, 0};
        crossing[e] = true;
        at[e] = p;
        param[e] = t;
        const int before = copy.FacetSlots();
        ReplaceWorkFacet(copy, k, crossing, at, param);
        for (int added = before + 1; added <= copy.FacetSlots(); ++added) grid.Add(added);
        break;
      }
    }
  }
}

std::vector<Vector3> NewPoints(const BooleanWorkCopy& a, const BooleanWorkCopy& b) {
  std::vector<Vector3> out;
  for (const BooleanWorkCopy* copy : {&a, &b})
    for (std::int32_t i = ObjectPointCount[copy->owner] + 1; i <= copy->PointCount(); ++i)
      out.push_back(copy->points[std::size_t(i)]);
  return out;
}

// Whether one operand holds the other: the centre of the first facet of
// each, tested against the other by the inside rays.
bool OperandsNested(int a, int b) {
  auto centreInside = [](int x, int o) {
    if (ObjectFacetCount[x] < 1 || ObjectFacetCount[o] < 1) return false;
    const auto corners = SceneFacetCorners(ObjectFirstFacet[x]);
    Vector3 c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = (corners[0][k] + corners[1][k] + corners[2][k]) / 3;
    return PointInsideObject(c, o);
  };
  return centreInside(a, b) || centreInside(b, a);
}

}  // namespace

bool CutWorkFacetB(int facetOfA, int k) { return CutWorkFacet(SceneFacetCorners(facetOfA), BooleanWorkB, k); }
bool CutWorkFacetA(int k, int facetOfB) { return CutWorkFacet(SceneFacetCorners(facetOfB), BooleanWorkA, k); }
bool RetriangulateWorkFacetA(const Vector3& l, const Vector3& c, int k) {
  return RetriangulateWorkFacet(BooleanWorkA, l, c, k);
}
bool RetriangulateWorkFacetB(const Vector3& l, const Vector3& c, int k) {
  return RetriangulateWorkFacet(BooleanWorkB, l, c, k);
}

void WriteBackWorkCopy(const BooleanWorkCopy& copy) {
  const int x = copy.owner;
  const std::int32_t dp = copy.PointCount() - ObjectPointCount[x];
  const std::int32_t df = copy.aliveFacets - ObjectFacetCount[x];
  const std::int32_t oldPoints = ObjectPointCount[x];
  ResizeObjectGeometry(x, dp, df);
  const std::int32_t firstPoint = ObjectFirstPoint[x];
  for (std::int32_t i = 1; i <= copy.PointCount(); ++i) {
    const std::int32_t p = firstPoint + i - 1;
    const Vector3& v = copy.points[std::size_t(i)];
    PointX[p] = v[0];
    PointY[p] = v[1];
    PointZ[p] = v[2];
    PointFlags[p] = copy.pointFlags[std::size_t(i)];
    if (i <= oldPoints) continue;
    PointFrame0X[p] = PointDisplayX[p] = v[0];
    PointFrame0Y[p] = PointDisplayY[p] = v[1];
    PointFrame0Z[p] = PointDisplayZ[p] = v[2];
  }
  std::int32_t f = ObjectFirstFacet[x];
  for (int k = 1; k <= copy.FacetSlots(); ++k) {
    const BooleanWorkFacet& w = copy.facets[std::size_t(k)];
    if (w.removed) continue;
    FacetV1[f] = w.corners[0] + firstPoint - 1;
    FacetV2[f] = w.corners[1] + firstPoint - 1;
    FacetV3[f] = w.corners[2] + firstPoint - 1;
    FacetEdgeLines[f] = w.edgeLines;
    FacetSmoothOff[f] = w.smoothOff;
    FacetFlags[f] = w.flags;
    for (std::size_t u = 0; u < 6; ++u) {
      FacetUvA[u][f] = w.uv[u];
      FacetUvB[u][f] = w.uv[u + 6];
    }
    ++f;
  }
  ComputeObjectBounds(x);
  StoreObjectBoundingBox(x);
}

void IntersectMeshes(int a, int b, const std::function<void()>& sceneAboutToChange) {
  BooleanCutMade = 0;
  BooleanNestedOperands = 0;
  const Box boxA = ObjectPointBox(a), boxB = ObjectPointBox(b);
  Box region;
  for (std::size_t k = 0; k < 3; ++k) {
    region.lo[k] = std::max(boxA.lo[k], boxB.lo[k]);
    region.hi[k] = std::min(boxA.hi[k], boxB.hi[k]);
  }
  const bool overlap = boxA.Overlaps(boxB);
  // Each copy and each edge split writes only its own copy. The cutters of
  // both passes, which read only the scene, are found beside the copies.
  BooleanCuttersPtr byA, byB;
  std::thread helper;
  auto prepare = [&] {
    const int threads = std::max(1, RenderWorkerCount / 2 - 1);
    byA = PrepareBooleanCutters(a, region.lo, region.hi, threads);
    byB = PrepareBooleanCutters(b, region.lo, region.hi, threads);
  };
  if (overlap && RenderWorkerCount > 2) {
    try {
      helper = std::thread(prepare);
    } catch (const std::system_error&) {
    }
  }
  RunSideBySide([a] { BuildBooleanWorkCopy(BooleanWorkA, a); }, [b] { BuildBooleanWorkCopy(BooleanWorkB, b); });
  if (helper.joinable()) helper.join();
  else if (overlap) prepare();
  bool cancelled = false;
  if (overlap) {
    cancelled = !CutWorkCopyByCutters(*byA, BooleanWorkB);
    cancelled = cancelled || !CutWorkCopyByCutters(*byB, BooleanWorkA);
  }
  if (!cancelled) {
    const std::vector<Vector3> added = NewPoints(BooleanWorkA, BooleanWorkB);
    RunSideBySide([&added] { SplitEdgesAtPoints(BooleanWorkA, added); },
                  [&added] { SplitEdgesAtPoints(BooleanWorkB, added); });
  }
  if (sceneAboutToChange) sceneAboutToChange();
  auto release = [] {
    BooleanWorkA = BooleanWorkCopy{};
    BooleanWorkB = BooleanWorkCopy{};
  };
  if (cancelled) {
    CloseBooleanProgress();
    release();
    return;
  }
  const std::int32_t newPoints = (BooleanWorkA.PointCount() - ObjectPointCount[a]) +
                                 (BooleanWorkB.PointCount() - ObjectPointCount[b]);
  const std::int32_t newFacets = (BooleanWorkA.aliveFacets - ObjectFacetCount[a]) +
                                 (BooleanWorkB.aliveFacets - ObjectFacetCount[b]);
  if (newPoints < 1 || newFacets < 1) {
    release();
    if (boxA.Overlaps(boxB) && OperandsNested(a, b)) {
      BooleanNestedOperands = 255;
    } else {
      CloseBooleanProgress();
      ReportBooleanNoIntersection();
    }
    ClearSubSelection(false);
    return;
  }
  if (!EnsureGeometryCapacity(newPoints, newFacets)) {
    CloseBooleanProgress();
    ReportOutOfMemory();
    release();
    ClearSubSelection(false);
    return;
  }
  BooleanCutMade = 255;
  for (const BooleanWorkCopy* copy : {&BooleanWorkA, &BooleanWorkB}) {
    if (copy->PointCount() > ObjectPointCount[copy->owner] && copy->aliveFacets > ObjectFacetCount[copy->owner])
      WriteBackWorkCopy(*copy);
  }
  SceneModified = 1;
  release();
  ClearSubSelection(false);
}

}  // namespace hv
