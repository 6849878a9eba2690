// The editing modes' latency on a mesh of a million facets, beside a peer
// doing the same work: a click pick in an axis view and a facet click
// (Embree casting the same ray through its prepared BVH), a snap of a
// dragged point onto the nearest mesh point in space (a plain nearest-point
// scan), and dropping a small cube onto the mesh (Embree building its BVH
// and casting the same vertical rays). Each of ours should stay under a
// screen frame, 16 ms, so that a drag keeps up. Each row gives the wall
// time ("ms") and the processor time of the working thread ("cpu_ms"),
// which a loaded machine does not stretch; the ratio rows are ours over
// the peer's processor time.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/install.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/drop.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/object_pick.h"
#include "edit/snapping.h"
#include "persist/project_blocks.h"
#include "ui/alerts.h"
#include "viewport/display_options.h"
#include "grid_scene.h"
#include "processor_time.h"
#include "persist/view_combos.h"
#include "platform/system.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

constexpr int Side = 708;  // 2 x 707 x 707 = 999,698 facets
int Grid = 0;
int Cube = 0;
std::map<std::string, double> Seconds;  // processor time per run
RTCDevice Device = nullptr;

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  InstallAllHooks();
  bench::BuildGridScene(Side, Side);
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectName[o] == "Grid") Grid = o;
  for (int p = ObjectFirstPoint[Grid]; p <= ObjectLastPoint[Grid]; ++p) {
    PointDisplayX[p] = PointX[p];
    PointDisplayY[p] = PointY[p];
    PointDisplayZ[p] = PointZ[p];
  }
  ComputeObjectBounds(Grid);
  StoreObjectBoundingBox(Grid);
  StoreDerivedBoundingBox(Grid);
  // A 10-unit cube above the middle of the grid, selected and active.
  EnsureGeometryCapacity(8, 12);
  Cube = ObjectCount + 1;
  ObjectCount = Cube;
  ObjectKind[Cube] = KindMesh;
  ObjectPointCount[Cube] = 8;
  ObjectFirstPoint[Cube] = ObjectLastPoint[Cube - 1] + 1;
  ObjectLastPoint[Cube] = ObjectFirstPoint[Cube] + 7;
  ObjectFirstFacet[Cube] = ObjectLastFacet[Cube - 1] + 1;
  ObjectLastFacet[Cube] = ObjectFirstFacet[Cube] - 1;
  for (int i = 0; i < 8; ++i) {
    const int p = ObjectFirstPoint[Cube] + i;
    PointX[p] = PointDisplayX[p] = 440 + (i & 1 ? 10 : 0);
    PointY[p] = PointDisplayY[p] = 50 + (i & 2 ? 10 : 0);
    PointZ[p] = PointDisplayZ[p] = 260 + (i & 4 ? 10 : 0);
  }
  ComputeObjectBounds(Cube);
  StoreObjectBoundingBox(Cube);
  StoreDerivedBoundingBox(Cube);
  ObjectShownInGroup[Cube][1] = 1;
  AppendHierarchyRow();
  ViewportRecords[1].ViewKind = 2;  // from above
  ViewportRecords[1].DisplayMode = 2;
  DrawRegion[1] = DrawRegionRecord{0, 799, 0, 599, 400, 300};
  ViewCentre = {442, 0, 265};
  ViewScale = 1;
  Device = rtcNewDevice(nullptr);
}

RTCScene BuildEmbree() {
  RTCScene scene = rtcNewScene(Device);
  RTCGeometry geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
  const int p0 = ObjectFirstPoint[Grid], points = ObjectPointCount[Grid];
  const int f0 = ObjectFirstFacet[Grid], facets = ObjectFacetCount[Grid];
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                         3 * sizeof(float), std::size_t(points)));
  for (int i = 0; i < points; ++i) {
    v[3 * i] = float(PointDisplayX[p0 + i]);
    v[3 * i + 1] = float(PointDisplayY[p0 + i]);
    v[3 * i + 2] = float(PointDisplayZ[p0 + i]);
  }
  auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                              3 * sizeof(unsigned), std::size_t(facets)));
  for (int f = 0; f < facets; ++f) {
    idx[3 * f] = unsigned(FacetV1[f0 + f] - p0);
    idx[3 * f + 1] = unsigned(FacetV2[f0 + f] - p0);
    idx[3 * f + 2] = unsigned(FacetV3[f0 + f] - p0);
  }
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  return scene;
}

float EmbreeDown(RTCScene scene, float x, float y, float z) {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh{};
  rh.ray.org_x = x;
  rh.ray.org_y = y;
  rh.ray.org_z = z;
  rh.ray.dir_y = -1;
  rh.ray.tfar = 2e13f;
  rh.ray.mask = ~0u;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &rh);
  return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : rh.ray.tfar;
}

// Ours work on the calling thread; Embree builds on threads of its own, so
// its rows count the whole process.
template <class Work>
void Timed(benchmark::State& state, const std::string& name, Work work) {
  const bool peer = name.rfind("peer", 0) == 0;
  auto processorSeconds = [peer] { return peer ? bench::ProcessSeconds() : bench::ThreadSeconds(); };
  double wall = 0, processor = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = processorSeconds();
    work();
    processor += processorSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Seconds[name] = processor / double(state.iterations());
  state.counters["ms"] = wall / double(state.iterations()) * 1000;
  state.counters["cpu_ms"] = Seconds[name] * 1000;
}

void BM_OurAxisViewPick(benchmark::State& state) {
  Prepare();
  PickViewType = 2;
  NavigateOp = 0;
  Timed(state, "pick", [] { benchmark::DoNotOptimize(CollectPickHits(1, false, 400, 300).size()); });
}

void BM_OurFacetClick(benchmark::State& state) {
  Prepare();
  ObjectSelectedInGroup[Grid][1] = 1;
  PickViewType = 2;
  NavigateOp = 0;
  ClickSelect = 1;
  Timed(state, "facet", [] { PickFacetAtClick(false, 1, 442, 265); });
  ObjectSelectedInGroup[Grid][1] = 0;
  ClearObjectSubSelection(Grid);
  AnySubSelection = 0;
}

void BM_EmbreePick(benchmark::State& state) {
  Prepare();
  RTCScene scene = BuildEmbree();
  Timed(state, "peer_pick", [&] { benchmark::DoNotOptimize(EmbreeDown(scene, 442, 1e6f, 265)); });
  rtcReleaseScene(scene);
}

void BM_OurSnapToPoint(benchmark::State& state) {
  Prepare();
  SnapOn = 1;
  SnapMode = 7;
  SnapKind = 3;
  SnapViewport = 1;
  SnapAnchor = {442.3, 0.4, 265.2};
  SnapDragTotal = {0, 0, 0};
  Timed(state, "snap", [] { benchmark::DoNotOptimize(SnapPoint(2)); });
  SnapOn = 0;
}

void BM_NearestPointPeer(benchmark::State& state) {
  Prepare();
  const double x = 442.3, y = 0.4, z = 265.2;
  Timed(state, "peer_snap", [&] {
    double best = 1e300;
    int found = 0;
    for (int p = ObjectFirstPoint[Grid]; p <= ObjectLastPoint[Grid]; ++p) {
      const double d = (PointX[p] - x) * (PointX[p] - x) + (PointY[p] - y) * (PointY[p] - y) +
                       (PointZ[p] - z) * (PointZ[p] - z);
      if (d < best) {
        best = d;
        found = p;
      }
    }
    benchmark::DoNotOptimize(found);
  });
}

void BM_OurDrop(benchmark::State& state) {
  Prepare();
  for (int o = 1; o <= ObjectCount; ++o) ObjectSelectedInGroup[o][1] = o == Cube;
  GroupActiveObject[1] = Cube;
  double top = 0;
  Timed(state, "drop", [&] {
    // Lift the cube back first: each drop starts from the same height.
    PendingOffset = {0, 50 - ObjectBox[Cube][2], 0};
    MoveSelectionByDelta();
    PendingOffset = {0, 0, 0};
    DropSelectionOntoObjects();
    top = ObjectBox[Cube][2];
  });
  state.counters["landed_y"] = top;
}

void BM_EmbreeDrop(benchmark::State& state) {
  Prepare();
  Timed(state, "peer_drop", [&] {
    RTCScene scene = BuildEmbree();
    float best = 1e30f;
    for (int p = ObjectFirstPoint[Cube]; p <= ObjectLastPoint[Cube]; ++p) {
      const float t = EmbreeDown(scene, float(PointX[p]), float(PointY[p]), float(PointZ[p]));
      if (t >= 0 && t < best) best = t;
    }
    benchmark::DoNotOptimize(best);
    rtcReleaseScene(scene);
  });
}

BENCHMARK(BM_OurAxisViewPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurFacetClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreePick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSnapToPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPointPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurDrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeDrop)->Unit(benchmark::kMillisecond);

void BM_Ratios(benchmark::State& state) {
  for (auto _ : state) {
  }
  auto ratio = [](const char* ours, const char* peer) {
    return Seconds.count(ours) && Seconds.count(peer) && Seconds[peer] > 0 ? Seconds[ours] / Seconds[peer] : 0.0;
  };
  state.counters["pick_over_embree_ray"] = ratio("pick", "peer_pick");
  state.counters["facet_click_over_embree_ray"] = ratio("facet", "peer_pick");
  state.counters["snap_over_scan"] = ratio("snap", "peer_snap");
  state.counters["drop_over_embree_build_and_rays"] = ratio("drop", "peer_drop");
  std::printf("ratios (ours / peer): pick %.2f, facet click %.2f, snap %.2f, drop %.2f\n",
              ratio("pick", "peer_pick"), ratio("facet", "peer_pick"), ratio("snap", "peer_snap"),
              ratio("drop", "peer_drop"));
}
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
}  // namespace hv
