// Parallel object preparation (object_prep.h).
#include "raytrace/object_prep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "core/bounds.h"
#include "core/parallel.h"
#include "core/scene.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "ui/reports.h"

namespace hv {

namespace {

bool NeedsPreparation(int o) {
  if (!ObjectRecords[o].AreaLightOn && !IsTracedMesh(o)) return false;
  return ObjectRenderFlag[o] > 0 || (IsShownInCurrentGroup(o) && SecondaryRaysNeeded());
}

bool SplitsForRender(int o);

void TakeObjects() {
  while (WorkCounter.load() <= WorkCounterEnd) {
    const std::int32_t k = WorkCounter.fetch_add(1);
    if (k > WorkCounterEnd) continue;
    if (NeedsPreparation(k) && !SplitsForRender(k)) PrepareObjectForRender(k);
  }
}

// (corner point, facet) pairs of one object, grouped by point. Each thread
// keeps its own lists between objects.
thread_local std::vector<std::pair<std::int32_t, std::int32_t>> CornerList;
thread_local std::vector<std::pair<std::int32_t, std::int32_t>> SortedCorners;
thread_local std::vector<std::int32_t> PointStarts;

// A counting sort by point: the object's points are one contiguous range,
// so the pairs are bucketed in linear time instead of compared.
void SortCornersByPoint(int object) {
  const int first = ObjectFirstPoint[object];
  const std::size_t points = static_cast<std::size_t>(std::max(ObjectPointCount[object], 0));
  PointStarts.assign(points + 1, 0);
  for (const auto& c : CornerList) ++PointStarts[static_cast<std::size_t>(c.first - first) + 1];
  for (std::size_t p = 1; p <= points; ++p) PointStarts[p] += PointStarts[p - 1];
  SortedCorners.resize(CornerList.size());
  for (const auto& c : CornerList)
    SortedCorners[static_cast<std::size_t>(PointStarts[static_cast<std::size_t>(c.first - first)]++)] = c;
  CornerList.swap(SortedCorners);
}

// Whether a facet takes part in a viewport's smoothing: it faces the
// viewer of the view kind (every facet of an open object, and every one
// for the render and the world-space views).
bool FacesViewer(int o, int viewKind, double nx, double ny, double nz, double d) {
  if (viewKind < 0 || ObjectOpen[o] != 0) return true;
  switch (viewKind) {
    case 1: return nz < 0;
    case 2: return -ny < 0;
    case 3: return -nx < 0;
    case 4: return -nz < 0;
    case 5: return ny < 0;
    case 6: return nx < 0;
    default: return d < 0;  // the camera view: points in camera space, the eye at the origin
  }
}

void AddToCorner(int f, int point, double x, double y, double z) {
  const int corner = FacetV1[f] == point ? 0 : FacetV2[f] == point ? 1 : 2;
  FacetCornerNormals[3 * corner][f] += static_cast<float>(x);
  FacetCornerNormals[3 * corner + 1][f] += static_cast<float>(y);
  FacetCornerNormals[3 * corner + 2][f] += static_cast<float>(z);
}

// The plane of facet f and, with `smooths`, its start as a smooth facet:
// the unit normal in WorkReal and in all three corner normals. True when
// the facet takes part in the smoothing.
bool PrepareFacet(int o, int f, bool smooths, int viewKind) {
  double nx = 0, ny = 0, nz = 0, d = 0;
  ComputeFacePlane(f, nx, ny, nz, d);
  FacetNormalX[f] = nx;
  FacetNormalY[f] = ny;
  FacetNormalZ[f] = nz;
  FacetPlaneOffset[f] = d;
  if (!smooths || !FacesViewer(o, viewKind, nx, ny, nz, d)) return false;
  FacetSmoothOff[f] &= static_cast<std::uint8_t>(~2u);
  if (FacetSmoothOff[f] != 0) return false;
  FacetSmoothOff[f] = 2;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 1e-9) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  WorkRealX[f] = nx;
  WorkRealY[f] = ny;
  WorkRealZ[f] = nz;
  for (int k = 0; k < 3; ++k) {
    FacetCornerNormals[3 * k][f] = static_cast<float>(nx);
    FacetCornerNormals[3 * k + 1][f] = static_cast<float>(ny);
    FacetCornerNormals[3 * k + 2][f] = static_cast<float>(nz);
  }
  return true;
}

void JoinCorners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners, double c, bool joinAll);

// Planes of every facet of the object; with `smooths`, the corner normals
// of the facets that take part (all of them for a negative view kind,
// else those facing the viewer of that view kind).
void PrepareFacets(int o, bool smooths, int viewKind) {
  CornerList.clear();
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
    if (!PrepareFacet(o, f, smooths, viewKind)) continue;
    CornerList.emplace_back(FacetV1[f], f);
    CornerList.emplace_back(FacetV2[f], f);
    CornerList.emplace_back(FacetV3[f], f);
  }
  if (!smooths || CornerList.empty()) return;
  SortCornersByPoint(o);
  const ObjectRecord& record = ObjectRecords[o];
  JoinCorners(CornerList, std::cos(record.SmoothAngle * 0.017453292519943295), record.SmoothAngle > 179.9);
}

// ---- Large objects ----------------------------------------------------------------

// A render object with at least this many facets is prepared by all the
// render threads together, each on its own range of facets and points.
constexpr int SplitFacetCount = 1 << 15;

bool SplitsForRender(int o) {
  return ObjectFacetCount[o] >= SplitFacetCount && Trace.MultiThreadOn && RenderWorkerCount > 1;
}

// The corner angle of facet f at its corner `point` (radians).
double CornerAngle(int f, int point) {
  int a = FacetV2[f], b = FacetV3[f];
  if (FacetV2[f] == point) a = FacetV3[f], b = FacetV1[f];
  else if (FacetV3[f] == point) a = FacetV1[f], b = FacetV2[f];
  const double ux = PointDisplayX[a] - PointDisplayX[point], uy = PointDisplayY[a] - PointDisplayY[point],
               uz = PointDisplayZ[a] - PointDisplayZ[point];
  const double vx = PointDisplayX[b] - PointDisplayX[point], vy = PointDisplayY[b] - PointDisplayY[point],
               vz = PointDisplayZ[b] - PointDisplayZ[point];
  const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ux * vx + uy * vy + uz * vz);
}

// False when the corner of facet f at `point` is certainly not wider than
// a right angle (its edges' dot product is positive), so that CornerAngle,
// an atan2 of a non-negative sine and that positive cosine, is at most a
// quarter turn.
bool CornerMayBeWide(int f, int point) {
  int a = FacetV2[f], b = FacetV3[f];
  if (FacetV2[f] == point) a = FacetV3[f], b = FacetV1[f];
  else if (FacetV3[f] == point) a = FacetV1[f], b = FacetV2[f];
  const double ux = PointDisplayX[a] - PointDisplayX[point], uy = PointDisplayY[a] - PointDisplayY[point],
               uz = PointDisplayZ[a] - PointDisplayZ[point];
  const double vx = PointDisplayX[b] - PointDisplayX[point], vy = PointDisplayY[b] - PointDisplayY[point],
               vz = PointDisplayZ[b] - PointDisplayZ[point];
  return !(ux * vx + uy * vy + uz * vz > 0);
}

bool Coplanar(int f, int g) {
  return WorkRealX[f] * WorkRealX[g] + WorkRealY[f] * WorkRealY[g] + WorkRealZ[f] * WorkRealZ[g] > 0.99999999;
}

// A flat face meets the point when the facets there that lie in one plane
// with a facet fill at least a third of a turn round it (the point is
// inside the face, or on its edge where the edge runs on nearly straight,
// as on the rim of a cut). The corner keeps the face's own normal there:
// summed with the curved side's normals it would tilt, and across the long
// triangles that cuts leave in a flat face the tilt would shade as dark
// wedges. The quads of a curved mesh, split in two, fill only their own
// corner and stay smooth.
constexpr double FlatFaceCornerAngle = 2.0943951023931953;  // 120 degrees

thread_local std::vector<std::uint8_t> FlatAtPoint;

void MarkFlatFacesAtPoint(int point, const std::int32_t* facets, std::size_t count) {
  FlatAtPoint.assign(count, 0);
  if (count < 3) return;
  thread_local std::vector<double> angles;
  angles.resize(count);
  for (std::size_t j = 0; j < count; ++j) angles[j] = CornerAngle(facets[j], point);
  for (std::size_t j = 0; j < count; ++j) {
    double spread = angles[j];
    for (std::size_t i = 0; i < count; ++i)
      if (i != j && Coplanar(facets[j], facets[i])) spread += angles[i];
    FlatAtPoint[j] = spread >= FlatFaceCornerAngle ? 1 : 0;
  }
}

// Joins the facets listed at one point, in the order listed: every pair
// within the smoothing angle adds its normals into the other's corner at
// that point (a corner on a flat face takes only the face's). A corner is
// only written while its own point is joined, so points may be joined at
// once on several threads; the flat marks they clear are only ever set to
// 0. This is the plain form, for points of very many facets; the joins of
// JoinPointFacets below come to the same bits.
void JoinPointFacetsDirect(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll) {
  if (joinAll) FlatAtPoint.assign(count, 0);
  else MarkFlatFacesAtPoint(point, facets, count);
  for (std::size_t j = 0; j + 1 < count; ++j) {
    const int first = facets[j];
    for (std::size_t i = j + 1; i < count; ++i) {
      const int second = facets[i];
      bool coplanar = false;
      if (!joinAll) {
        const double dot = WorkRealX[first] * WorkRealX[second] +
                           WorkRealY[first] * WorkRealY[second] +
                           WorkRealZ[first] * WorkRealZ[second];
        if (!(dot >= c)) continue;
        coplanar = dot > 0.99999999;
      }
      if (!coplanar) {
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[first]).store(0, std::memory_order_relaxed);
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[second]).store(0, std::memory_order_relaxed);
      }
      if (coplanar || !FlatAtPoint[j]) AddToCorner(first, point, WorkRealX[second], WorkRealY[second], WorkRealZ[second]);
      if (coplanar || !FlatAtPoint[i]) AddToCorner(second, point, WorkRealX[first], WorkRealY[first], WorkRealZ[first]);
    }
  }
}

// The join of the few facets at an ordinary point, its inputs gathered
// once: the unit normals copied out, each pair's dot product taken once
// (the flat-face test and the join read the same figure), a corner's
// angle only taken where it can decide the flat mark (an acute or right
// corner with no coplanar facet beside it cannot reach a third of a turn),
// and each corner summed in a float of its own and stored at the end.
// The same products, sums and float additions in the same order as
// JoinPointFacetsDirect, so the corners come out the same to the bit.
constexpr std::size_t JoinGatherLimit = 32;

void JoinPointFacets(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll) {
  if (count > JoinGatherLimit) {
    JoinPointFacetsDirect(point, facets, count, c, joinAll);
    return;
  }
  double nx[JoinGatherLimit], ny[JoinGatherLimit], nz[JoinGatherLimit];
  // The corner of each listed facet at the point, and the listing whose
  // sum it adds into: a facet listed twice (two of its corners on the
  // point) sums both listings into its first corner there, as AddToCorner
  // does.
  int corner[JoinGatherLimit];
  std::size_t slot[JoinGatherLimit];
  float sum[JoinGatherLimit][3];
  for (std::size_t j = 0; j < count; ++j) {
    const int f = facets[j];
    nx[j] = WorkRealX[f];
    ny[j] = WorkRealY[f];
    nz[j] = WorkRealZ[f];
    corner[j] = FacetV1[f] == point ? 0 : FacetV2[f] == point ? 1 : 2;
    slot[j] = j;
    for (std::size_t i = 0; i < j; ++i)
      if (facets[i] == f) {
        slot[j] = slot[i];
        break;
      }
    if (slot[j] == j)
      for (int k = 0; k < 3; ++k) sum[j][k] = FacetCornerNormals[3 * corner[j] + k][f];
  }
  double dot[JoinGatherLimit][JoinGatherLimit];
  bool flat[JoinGatherLimit] = {};
  if (!joinAll) {
    for (std::size_t j = 0; j < count; ++j)
      for (std::size_t i = j + 1; i < count; ++i) dot[j][i] = dot[i][j] = nx[j] * nx[i] + ny[j] * ny[i] + nz[j] * nz[i];
    if (count >= 3) {
      double angle[JoinGatherLimit];
      bool known[JoinGatherLimit] = {};
      auto angleOf = [&](std::size_t j) {
        if (!known[j]) angle[j] = CornerAngle(facets[j], point), known[j] = true;
        return angle[j];
      };
      for (std::size_t j = 0; j < count; ++j) {
        bool beside = false;
        for (std::size_t i = 0; i < count && !beside; ++i) beside = i != j && dot[j][i] > 0.99999999;
        if (!beside && !CornerMayBeWide(facets[j], point)) continue;
        double spread = angleOf(j);
        for (std::size_t i = 0; i < count; ++i)
          if (i != j && dot[j][i] > 0.99999999) spread += angleOf(i);
        flat[j] = spread >= FlatFaceCornerAngle;
      }
    }
  }
  for (std::size_t j = 0; j + 1 < count; ++j) {
    const int first = facets[j];
    for (std::size_t i = j + 1; i < count; ++i) {
      const int second = facets[i];
      bool coplanar = false;
      if (!joinAll) {
        if (!(dot[j][i] >= c)) continue;
        coplanar = dot[j][i] > 0.99999999;
      }
      if (!coplanar) {
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[first]).store(0, std::memory_order_relaxed);
        std::atomic_ref<std::uint8_t>(FacetSmoothOff[second]).store(0, std::memory_order_relaxed);
      }
      if (coplanar || !flat[j]) {
        float* s = sum[slot[j]];
        s[0] += static_cast<float>(nx[i]), s[1] += static_cast<float>(ny[i]), s[2] += static_cast<float>(nz[i]);
      }
      if (coplanar || !flat[i]) {
        float* s = sum[slot[i]];
        s[0] += static_cast<float>(nx[j]), s[1] += static_cast<float>(ny[j]), s[2] += static_cast<float>(nz[j]);
      }
    }
  }
  for (std::size_t j = 0; j < count; ++j)
    if (slot[j] == j)
      for (int k = 0; k < 3; ++k) FacetCornerNormals[3 * corner[j] + k][facets[j]] = sum[j][k];
}

// Joins the facets of the sorted corner entries, point by point.
void JoinCorners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners, double c, bool joinAll) {
  thread_local std::vector<std::int32_t> facets;
  for (std::size_t j = 0; j < corners.size();) {
    const std::int32_t point = corners[j].first;
    facets.clear();
    for (; j < corners.size() && corners[j].first == point; ++j) facets.push_back(corners[j].second);
    if (facets.size() > 1) JoinPointFacets(point, facets.data(), facets.size(), c, joinAll);
  }
}

// The smooth facets at each point of a range of an object's points,
// bucketed by point in facet order (the order of the sorted corner list of
// PrepareFacets): counted first, then placed.
struct PointRange {
  int First = 0, End = 0;
  std::vector<std::int32_t> Starts, Facets;
};

void ListPointRange(PointRange& r, int firstFacet, int facetCount) {
  const int p0 = r.First, p1 = r.End;
  if (p1 <= p0) return;
  r.Starts.assign(static_cast<std::size_t>(p1 - p0) + 1, 0);
  auto corners = [&](auto&& visit) {
    for (int f = firstFacet; f < firstFacet + facetCount; ++f) {
      if (FacetSmoothOff[f] != 2) continue;
      const int corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int p : corner)
        if (p >= p0 && p < p1) visit(p, f);
    }
  };
  corners([&](int p, int) { ++r.Starts[static_cast<std::size_t>(p - p0) + 1]; });
  for (std::size_t k = 1; k < r.Starts.size(); ++k) r.Starts[k] += r.Starts[k - 1];
  r.Facets.resize(static_cast<std::size_t>(r.Starts.back()));
  std::vector<std::int32_t> next(r.Starts.begin(), r.Starts.end() - 1);
  corners([&](int p, int f) { r.Facets[static_cast<std::size_t>(next[static_cast<std::size_t>(p - p0)]++)] = f; });
}

// The render's preparation of object o on every render thread: planes by
// facet ranges, then each thread lists the smooth facets at the points of
// its own range of points, and once every range is listed (the joins clear
// flat marks that the lists read) joins them. The same sums in the same
// order as PrepareFacets, so the result is the same to the bit; a corner is
// only written by the thread of its point.
void PrepareLargeObjectForRender(int o) {
  const ObjectRecord& record = ObjectRecords[o];
  const bool smooths = ObjectKind[o] < KindLight && record.SmoothShading && Trace.SmoothShadingOn;
  const int first = ObjectFirstFacet[o], count = ObjectLastFacet[o] - first + 1;
  RunFacetRanges(count, [&](int lo, int hi) {
    for (int f = first + lo; f < first + hi; ++f) PrepareFacet(o, f, smooths, -1);
  });
  if (!smooths) return;
  const double c = std::cos(record.SmoothAngle * 0.017453292519943295);
  const bool joinAll = record.SmoothAngle > 179.9;
  const int firstPoint = ObjectFirstPoint[o];
  const int points = std::max(ObjectPointCount[o], 0);
  const int parts = Trace.MultiThreadOn && points >= 8192 ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  // Lists that cannot be had stop the render with the out-of-memory
  // message.
  std::vector<PointRange> ranges;
  std::atomic<bool> failed{false};
  try {
    ranges.resize(static_cast<std::size_t>(parts));
  } catch (const std::bad_alloc&) {
    failed.store(true);
  }
  if (!failed.load())
    RunOnRenderThreads(parts, [&](int part) {
      PointRange& r = ranges[static_cast<std::size_t>(part)];
      r.First = firstPoint + static_cast<int>(std::int64_t{points} * part / parts);
      r.End = firstPoint + static_cast<int>(std::int64_t{points} * (part + 1) / parts);
      try {
        ListPointRange(r, first, count);
      } catch (const std::bad_alloc&) {
        failed.store(true);
      }
    });
  if (failed.load()) {
    ReportOutOfMemory();
    TraceStopRequested.store(true);
    return;
  }
  RunOnRenderThreads(parts, [&](int part) {
    const PointRange& r = ranges[static_cast<std::size_t>(part)];
    for (int p = r.First; p < r.End; ++p) {
      const std::size_t at = static_cast<std::size_t>(r.Starts[static_cast<std::size_t>(p - r.First)]);
      const std::size_t n = static_cast<std::size_t>(r.Starts[static_cast<std::size_t>(p - r.First) + 1]) - at;
      if (n > 1) JoinPointFacets(p, r.Facets.data() + at, n, c, joinAll);
    }
  });
}

// ---- The viewport loop ------------------------------------------------------------------

ViewportPrepView PreparedView;
std::atomic<bool> ViewportTooComplex{false};

bool ViewportSkips(int o) {
  const ObjectRecord& r = ObjectRecords[o];
  if (ObjectRenderFlag[o] == 0 || r.HiddenInViewportRender != 0) return true;
  if (r.IsSkin != 0 && PreparedView.SkinsHidden) return true;
  if (r.BoneKind != 0 && PreparedView.BonesHidden) return true;
  return PreparedView.ViewKind == 0 && r.InvisibleToCamera != 0;
}

bool SmoothsInViewport(int o) {
  const ObjectRecord& r = ObjectRecords[o];
  return ObjectKind[o] < KindLight && r.SmoothShading && Trace.SmoothShadingOn && r.CmpMatOn == 0 &&
         r.SubdivisionOn == 0;
}

void TakeViewportObjects() {
  std::int64_t smoothFacets = 0;  // this thread's own total
  const bool budget = PreparedView.Interactive && PreparedView.DisplayMode == 4;
  while (WorkCounter.load() <= WorkCounterEnd && !ViewportTooComplex.load(std::memory_order_relaxed)) {
    const std::int32_t k = WorkCounter.fetch_add(1);
    if (k > WorkCounterEnd || ViewportSkips(k)) continue;
    if (budget && ObjectRecords[k].SmoothShading && Trace.SmoothShadingOn) {
      smoothFacets += ObjectFacetCount[k];
      if (smoothFacets > ViewportSmoothFacetBudget) ViewportTooComplex.store(true);
    }
    if (ViewportTooComplex.load(std::memory_order_relaxed)) break;
    PrepareObjectForViewport(k, PreparedView.ViewKind);
  }
}

// Runs `take` on the main thread and on up to RenderWorkerCount - 1
// workers of the pool over objects 1..ObjectCount. With `pool`, its
// threads take the objects instead.
void RunObjectLoop(void (*take)(), ThreadPoolRunner pool = nullptr) {
  WorkCounter.store(1);
  WorkCounterEnd = ObjectCount;
  if (pool != nullptr) {
    if (Trace.MultiThreadOn && RenderWorkerCount > 1 && ObjectCount > 1) pool(take);
    else take();
    return;
  }
  const int threads = Trace.MultiThreadOn ? std::min({RenderWorkerCount, ObjectCount, MaxRenderThreads}) : 1;
  ParallelRun(threads, [take](int) { take(); });
}

}  // namespace

void PrepareObjectForRender(int o) {
  const ObjectRecord& record = ObjectRecords[o];
  PrepareFacets(o, ObjectKind[o] < KindLight && record.SmoothShading && Trace.SmoothShadingOn, -1);
}

void PrepareObjectForViewport(int o, int viewKind) { PrepareFacets(o, SmoothsInViewport(o), viewKind); }

bool PrepareObjectsForViewport(const ViewportPrepView& view, ThreadPoolRunner pool) {
  PreparedView = view;
  ViewportTooComplex.store(false);
  RunObjectLoop(TakeViewportObjects, pool);
  return ViewportTooComplex.load();
}

void PrepareObjectsParallel() {
  for (int o = 1; o <= ObjectCount; ++o)
    if (NeedsPreparation(o) && SplitsForRender(o)) PrepareLargeObjectForRender(o);
  RunObjectLoop(TakeObjects);
}

void RunOnRenderThreads(int parts, const std::function<void(int)>& body) {
  parts = std::clamp(parts, 1, MaxRenderThreads);
  ParallelFor(parts, 1, [&body](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t part = first; part < last; ++part) body(int(part));
  }, parts);
}

void RunFacetRanges(int count, const std::function<void(int, int)>& body) {
  const int parts = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  if (parts == 1 || count < 8192) {
    body(0, count);
    return;
  }
  RunOnRenderThreads(parts, [&](int part) {
    body(static_cast<int>(std::int64_t{count} * part / parts),
         static_cast<int>(std::int64_t{count} * (part + 1) / parts));
  });
}

}  // namespace hv
