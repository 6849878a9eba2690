// The ray tracer's structures on a 1,000,000-facet mesh against Embree 3 on
// the same triangles and the same rays: build time, memory, and primary and
// shadow rays per second at 1, 2, 4 and 8 threads. The last benchmark
// reports the ratios (ours / Embree) of what ran before it.
//
// Our shadow rays go through the renderer's own shadow caster, which stops
// at the first blocker; Embree's are occlusion queries.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bumpy_sphere_mesh.h"
#include "core/capacity.h"
#include "core/maths.h"
#include "core/scene.h"
#include "platform/system.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/object_bounds.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_scene.h"
#include "raytrace/render_setup.h"
#include "raytrace/scene_cast.h"
#include "raytrace/shadow_rays.h"

namespace hv {
namespace {

// Passed to BuildBumpySphereMesh as rings and segments. With two triangles to each ring and
// segment cell, 2 * 500 * 1000 gives the 1,000,000 facets.
constexpr int Rings = 500, Segments = 1000;  // 1,000,000 facets
constexpr int ImageWidth = 640, ImageHeight = 480;
// Must be in the frame of RayContext::HitPoint, because BM_OurBuild subtracts one from the other
// to aim the shadow rays.
const Coords3 LightPosition{3000, 4000, -2000};

// Shared by the whole run: the two build benchmarks store their megabytes here, RateReporter adds
// rates and ratios under the benchmark names, and BM_Ratios copies everything into its counters.
std::map<std::string, double> Results;

// A bumpy sphere in front of the camera.
void BuildMillionFacetScene() {
  // Both build benchmarks call this, so whichever runs first makes the mesh and the other finds it
  // ready. The flag also keeps a second mesh from being added to the scene when a benchmark
  // function is entered again.
  static bool built = false;
  if (built) return;
  built = true;
  // The shift is done in 64 bits because 1 << 40 does not fit a 32-bit int.
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  // Matches the "threads=8" given to the Embree device, so that both builds may use the same
  // number of workers.
  RenderWorkerCount = 8;
  BuildBumpySphereMesh(Rings, Segments);
  CurrentMatrix = LoadedMatrix{};
  SetViewForImage(ImageWidth, ImageHeight, 700);
}

// One full frame set-up, and the unit that BM_OurBuild times. The old trees are freed first, so an
// iteration does not start from those of the one before. The ray benchmarks cast into what the
// last call left behind, so nothing may free the trees between them.
void PrepareOurFrame() {
  FreeRenderTrees();
  GroupSmallObjectsForRender();
  TransformSceneToCamera();
  PrepareSceneForRender();
  RenderScene();
}

// One counter per thread, each on its own cache line.
struct alignas(64) ThreadCount {
  // A plain long is enough: one thread writes each slot, and Sum reads them after RunParallel has
  // joined its threads. Without the alignment, neighbouring counters would share a cache line and
  // slow the threads down.
  long value = 0;
};
// Nine slots because thread numbers run from 1 to 8 and index the array directly; slot 0 stays
// zero. A run with more than 8 threads would need a larger array here and in the callers.
long Sum(const std::array<ThreadCount, 9>& counts) {
  long total = 0;
  for (const ThreadCount& c : counts) total += c.value;
  return total;
}

// Runs body(thread, item) over items 0..count-1 on `threads` threads.
template <class Body>
void RunParallel(int threads, int count, Body body) {
  // The threads claim blocks of 64 items from one counter, so a thread with cheap rays simply
  // takes more blocks. With count 100, the claims 0 and 64 give items 0..63 and 64..99, and a
  // claim of 128 ends the loop. The 307,200 pixels of the image make 4,800 blocks.
  std::atomic<int> next{0};
  auto work = [&](int thread) {
    for (int k = next.fetch_add(64); k < count; k = next.fetch_add(64))
      for (int i = k; i < std::min(count, k + 64); ++i) body(thread, i);
  };
  std::vector<std::thread> pool;
  // The calling thread is number 1 and does its share below, so helpers start at 2 and a run with
  // one thread creates none. The numbers also select the RayContexts entry, so two threads must
  // never get the same one.
  for (int t = 2; t <= threads; ++t) pool.emplace_back(work, t);
  work(1);
  for (auto& t : pool) t.join();
}

// ---- Ours ------------------------------------------------------------------

struct ShadowRay {
  // The direction has unit length and the distance reaches exactly to the light, so a blocker
  // beyond the light does not count. The object is the one the primary ray hit.
  Coords3 origin, direction;
  double distance;
  int object;
};
// Filled by BM_OurBuild and read by both shadow benchmarks, which is what gives them identical
// rays. It must not change while they run, since the threads read it without a lock.
std::vector<ShadowRay> ShadowRays;

// Casts one ray on the context of thread t, and callers then read the answer from ShadowBlocked
// there. The context is reused from ray to ray, so the blocked flag, the filter records and the
// level are cleared first; otherwise the previous ray's answer could be taken for this one's.
// SkipObject stays set afterwards.
void CastBenchShadowRay(int t, const ShadowRay& r) {
  RayContext& c = RayContexts[t];
  c.SkipObject = r.object;
  c.ShadowBlocked = 0;
  c.ShadowFilterRecorded = 0;
  c.ShadowFilterCount = 0;
  c.RayLevel = 0;
  c.CausticShadowMask = 0;
  c.ShadowLight = 0;
  CastShadowRay(t, 0, r.distance, r.origin, r.direction);
}

// Digests of every primary hit (facet and distance bits), every shadow
// ray's answer and every nearest hit along the shadow rays, so that a change
// to the walks can be seen to keep each hit as it was.
void PrintHitDigests() {
  // Each step depends on the value so far, so the digest reflects the order of the hits as well as
  // the hits themselves. That is why the rays are cast here on one thread in a fixed order.
  auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ull; };
  std::uint64_t primary = 0xcbf29ce484222325ull, shadow = primary, nearest = primary;
  RayContext& c = RayContexts[1];
  for (int i = 0; i < ImageWidth * ImageHeight; ++i) {
    CastPrimaryRay(1, i % ImageWidth, i / ImageWidth);
    // A miss is folded in as -1, which keeps it apart from a hit on any facet, and its distance is
    // left out because there is no hit to measure.
    primary = mix(primary, static_cast<std::uint64_t>(c.HitFlag ? c.HitFace : -1));
    // The raw bits are used, not a rounded number, so even a change in the last place of a
    // distance shows.
    if (c.HitFlag) primary = mix(primary, std::bit_cast<std::uint64_t>(c.NearestDistance));
  }
  for (const ShadowRay& r : ShadowRays) {
    CastBenchShadowRay(1, r);
    shadow = mix(shadow, static_cast<std::uint64_t>(c.ShadowBlocked));
    // The shadow cast above left the ray's object in SkipObject; the nearest-hit cast must start
    // without it.
    c.SkipObject = 0;
    CastSecondaryRay(1, r.origin, r.direction);
    nearest = mix(nearest, static_cast<std::uint64_t>(c.HitFlag ? c.HitFace : -1));
    if (c.HitFlag) nearest = mix(nearest, std::bit_cast<std::uint64_t>(c.NearestDistance));
  }
  std::fprintf(stderr, "hit digests: primary %016llx shadow %016llx nearest %016llx\n",
               static_cast<unsigned long long>(primary), static_cast<unsigned long long>(shadow),
               static_cast<unsigned long long>(nearest));
}

void PrintTreeDigest();

// Times the frame set-up alone. What follows the loop is untimed: memory figures, the shadow rays
// and the digests. It has to run before the other benchmarks of this file that trace rays, because
// they use its trees, its shadow rays or, through BuildEmbreeScene, its display points.
void BM_OurBuild(benchmark::State& state) {
  BuildMillionFacetScene();
  for (auto _ : state) PrepareOurFrame();
  const double facets = ObjectFacetCount[1];
  // What the render adds per facet beside the scene's own points and
  // corners: plane, centroid and radius, corner normals, owner, straddle
  // flag, screen rectangle and list entry, cell-sorted entry; the facet
  // mailboxes the frame keeps (none for an opaque scene); and the primary
  // walks' per-thread row caches.
  const double perFacet = 32 + 16 + 36 + 2 + 4 + 8 + 4 + 4 + 1 + 8;
  // Capacity is counted, not size, since the reserved room is what occupies memory.
  std::size_t mailboxBytes = 0;
  for (const auto& stamps : ThreadFacetStamps) mailboxBytes += stamps.capacity() * sizeof(stamps[0]);
  // The parts of perFacet add up to 115 bytes, so a mesh of 1,000,000 facets adds 115 MB to the
  // measured trees, row caches and mailboxes. A per-facet array added to or dropped from the
  // renderer has to be changed in that sum by hand.
  const double bytes = static_cast<double>(RenderTreeBytes() + sizeof(ScreenRowCaches) + mailboxBytes) +
                       perFacet * facets;
  // Three 4-byte corner numbers per facet and three doubles per point; the facets alone come to 12
  // MB.
  const double geometry = facets * 12 + ObjectPointCount[1] * 24.0;
  state.counters["render_MB"] = bytes / 1e6;
  state.counters["with_geometry_MB"] = (bytes + geometry) / 1e6;
  // The count is the index of the last node, as the loop in PrintTreeDigest shows, so the number
  // of nodes is one more.
  state.counters["space_nodes"] = SpaceTreeNodeCount + 1;
  state.counters["space_refs"] = static_cast<double>(SpaceTreeFaceRefs);
  Results["our_MB"] = bytes / 1e6;
  Results["our_with_geometry_MB"] = (bytes + geometry) / 1e6;
  // The shadow rays: from each primary hit towards the light.
  ShadowRays.clear();
  for (int y = 0; y < ImageHeight; ++y)
    for (int x = 0; x < ImageWidth; ++x) {
      // The cast overwrites the context of thread 1, so the hit is copied out before the next
      // pixel. Pixels that miss give no shadow ray, and the list is therefore shorter than the
      // image.
      CastPrimaryRay(1, x, y);
      const RayContext& c = RayContexts[1];
      if (!c.HitFlag) continue;
      const Coords3 o = c.HitPoint;
      Coords3 d{LightPosition[0] - o[0], LightPosition[1] - o[1], LightPosition[2] - o[2]};
      // The length serves twice: it normalises the direction and is kept as the ray's distance. A
      // hit at (0, 0, 1000) gives d = (3000, 4000, -3000), a length of about 5831 and the
      // direction (0.514, 0.686, -0.514).
      const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      ShadowRays.push_back({o, {d[0] / l, d[1] / l, d[2] / l}, l, c.HitObject});
    }
  // Comes after the loop because the digests also walk ShadowRays.
  PrintHitDigests();
  PrintTreeDigest();
}

// A digest of both trees as the walks read them (boxes, lists in order, the
// runs' balls and the links), so that a change to the builds can be seen to
// make the same trees.
void PrintTreeDigest() {
  // Only contents go into the digest, never the addresses of the lists, so equal trees give equal
  // digests from one run to the next.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
    const SpaceTreeNode& n = SpaceTreeNodes[i];
    for (double v : {n.MinX, n.MinY, n.MinZ, n.MaxX, n.MaxY, n.MaxZ}) mix(std::bit_cast<std::uint64_t>(v));
    // The face count goes in ahead of the list, so moving a facet from one node's list to the next
    // changes the digest.
    for (std::int64_t v : {std::int64_t{n.FaceCount}, std::int64_t{n.LowerChild}, std::int64_t{n.UpperChild}}) mix(static_cast<std::uint64_t>(v));
    for (int k = 0; k < n.FaceCount; ++k) {
      mix(static_cast<std::uint64_t>(n.FaceList[k].Facet));
      mix(n.FaceList[k].Copies);
    }
    // Nodes without balls have a null pointer. The others hold four floats per run of
    // SpaceChunkFacets facets, the last run possibly short, hence the division rounded up: if a
    // run were 4 facets, a list of 9 would have 3 runs and 12 floats.
    if (n.ChunkSpheres != nullptr)
      for (int k = 0; k < 4 * ((n.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets); ++k)
        mix(std::bit_cast<std::uint32_t>(n.ChunkSpheres[k]));
  }
  for (int i = 0; i <= ScreenTreeNodeCount; ++i) {
    const ScreenTreeNode& n = ScreenTreeNodes[i];
    for (std::int64_t v : {std::int64_t{n.X0}, std::int64_t{n.X1}, std::int64_t{n.Y0}, std::int64_t{n.Y1},
                           std::int64_t{n.FaceCount}, std::int64_t{n.FirstChild}, std::int64_t{n.SecondChild}})
      mix(static_cast<std::uint64_t>(v));
    for (int k = 0; k < n.FaceCount; ++k) mix(static_cast<std::uint64_t>(n.FaceList[k]));
  }
  std::fprintf(stderr, "tree digest %016llx\n", static_cast<unsigned long long>(h));
}

void BM_OurPrimaryRays(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::array<ThreadCount, 9> hits{};
  for (auto _ : state)
    RunParallel(threads, ImageWidth * ImageHeight, [&](int t, int i) {
      // The item number is the pixel in row order: with a width of 640, item 641 is x = 1, y = 1.
      CastPrimaryRay(t, i % ImageWidth, i / ImageWidth);
      if (RayContexts[t].HitFlag) ++hits[static_cast<std::size_t>(t)].value;
    });
  // Converted to double before multiplying, so many iterations of 307,200 rays cannot overflow an
  // int. The hit counters also run over all iterations, which makes the share below a true
  // fraction.
  const double rays = static_cast<double>(state.iterations()) * ImageWidth * ImageHeight;
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  state.counters["hit_share"] = Sum(hits) / rays;
}

void BM_OurShadowRays(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::array<ThreadCount, 9> blocked{};
  for (auto _ : state)
    RunParallel(threads, static_cast<int>(ShadowRays.size()), [&](int t, int i) {
      // The answer is read straight after the cast, before this thread's next ray clears it.
      CastBenchShadowRay(t, ShadowRays[static_cast<std::size_t>(i)]);
      if (RayContexts[t].ShadowBlocked != 0) ++blocked[static_cast<std::size_t>(t)].value;
    });
  const double rays = static_cast<double>(state.iterations()) * ShadowRays.size();
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  state.counters["blocked_share"] = Sum(blocked) / rays;
}

// ---- Embree ----------------------------------------------------------------

RTCDevice Device = nullptr;
RTCScene EmbreeScene = nullptr;
// Atomic because Embree may report memory from several of its build threads at once.
std::atomic<std::int64_t> EmbreeBytes{0};

// Embree reports allocations as positive and releases as negative, so the sum is what it holds at
// the moment. Returning true lets the allocation go ahead.
bool CountEmbreeMemory(void*, ssize_t bytes, bool) {
  EmbreeBytes += bytes;
  return true;
}

// Makes the scene from object 1 of our tables. The points are the display ones, because
// PrimaryRayHit starts its rays at the origin and so needs the mesh in camera space;
// PrepareOurFrame must have run first. The old scene is released at the start, so that two are
// never held at once and the byte count covers one.
void BuildEmbreeScene() {
  if (EmbreeScene != nullptr) rtcReleaseScene(EmbreeScene);
  EmbreeScene = rtcNewScene(Device);
  RTCGeometry geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
  const int points = ObjectPointCount[1], facets = ObjectFacetCount[1];
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), points));
  for (int p = 0; p < points; ++p) {
    vertices[3 * p] = static_cast<float>(PointDisplayX[p + 1]);
    vertices[3 * p + 1] = static_cast<float>(PointDisplayY[p + 1]);
    vertices[3 * p + 2] = static_cast<float>(PointDisplayZ[p + 1]);
  }
  auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), facets));
  for (int f = 0; f < facets; ++f) {
    // Our point and facet numbers start at 1 and Embree's at 0, so facet entry f + 1 goes to
    // triangle f and each corner loses one.
    indices[3 * f] = static_cast<unsigned>(FacetV1[f + 1] - 1);
    indices[3 * f + 1] = static_cast<unsigned>(FacetV2[f + 1] - 1);
    indices[3 * f + 2] = static_cast<unsigned>(FacetV3[f + 1] - 1);
  }
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(EmbreeScene, geometry);
  // The attached scene holds its own reference, so dropping this one does not destroy the
  // geometry.
  rtcReleaseGeometry(geometry);
  // The hierarchy is built in this call; the copying above is part of the timed build too.
  rtcCommitScene(EmbreeScene);
}

void BM_EmbreeBuild(benchmark::State& state) {
  BuildMillionFacetScene();
  if (Device == nullptr) {
    Device = rtcNewDevice("threads=8");
    // Set before the first scene is made, so that the scene's memory is counted from its first
    // allocation.
    rtcSetDeviceMemoryMonitorFunction(Device, CountEmbreeMemory, nullptr);
  }
  for (auto _ : state) BuildEmbreeScene();
  state.counters["scene_MB"] = EmbreeBytes.load() / 1e6;
  Results["embree_MB"] = EmbreeBytes.load() / 1e6;
}

// The camera ray for pixel i, through the same projection centre and focal factor as our view.
// Image rows count downwards while y points up, hence the reversed subtraction for dy. The origin
// and tnear stay zero from the initialisation.
RTCRayHit PrimaryRayHit(int i) {
  RTCRayHit rh{};
  const double x = i % ImageWidth, y = i / ImageWidth;
  double dx = x - View.ProjectionCentreX, dy = View.ProjectionCentreY - y, dz = View.FocalFactor;
  const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
  rh.ray.dir_x = static_cast<float>(dx / l);
  rh.ray.dir_y = static_cast<float>(dy / l);
  rh.ray.dir_z = static_cast<float>(dz / l);
  rh.ray.tfar = 2e13f;
  // The initialisation leaves the mask at zero, which would match no geometry in an Embree built
  // with ray masks.
  rh.ray.mask = ~0u;
  // Embree writes this field when it finds a hit, so it must start as invalid for the caller to
  // recognise a miss.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  return rh;
}

void BM_EmbreePrimaryRays(benchmark::State& state) {
  if (EmbreeScene == nullptr) {
    state.SkipWithError("the Embree scene is made by BM_EmbreeBuild: take it into the filter");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  std::array<ThreadCount, 9> hits{};
  for (auto _ : state)
    RunParallel(threads, ImageWidth * ImageHeight, [&](int t, int i) {
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      RTCRayHit rh = PrimaryRayHit(i);
      rtcIntersect1(EmbreeScene, &context, &rh);
      if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) ++hits[static_cast<std::size_t>(t)].value;
    });
  const double rays = static_cast<double>(state.iterations()) * ImageWidth * ImageHeight;
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  state.counters["hit_share"] = Sum(hits) / rays;
}

void BM_EmbreeShadowRays(benchmark::State& state) {
  if (EmbreeScene == nullptr) {
    state.SkipWithError("the Embree scene is made by BM_EmbreeBuild: take it into the filter");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  std::array<ThreadCount, 9> blocked{};
  for (auto _ : state)
    RunParallel(threads, static_cast<int>(ShadowRays.size()), [&](int t, int i) {
      const ShadowRay& r = ShadowRays[static_cast<std::size_t>(i)];
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      RTCRay ray{};
      ray.org_x = static_cast<float>(r.origin[0]);
      ray.org_y = static_cast<float>(r.origin[1]);
      ray.org_z = static_cast<float>(r.origin[2]);
      ray.dir_x = static_cast<float>(r.direction[0]);
      ray.dir_y = static_cast<float>(r.direction[1]);
      ray.dir_z = static_cast<float>(r.direction[2]);
      // Starts a little way along the ray, so that rounding to float does not make the facet under
      // the origin block its own ray.
      ray.tnear = 1e-2f;
      ray.tfar = static_cast<float>(r.distance);
      ray.mask = ~0u;
      rtcOccluded1(EmbreeScene, &context, &ray);
      // rtcOccluded1 reports a blocker by setting tfar to minus infinity and otherwise leaves it
      // as it was.
      if (ray.tfar < 0) ++blocked[static_cast<std::size_t>(t)].value;
    });
  const double rays = static_cast<double>(state.iterations()) * ShadowRays.size();
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  state.counters["blocked_share"] = Sum(blocked) / rays;
}

// ---- Ratios ----------------------------------------------------------------

void BM_Ratios(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Results.size());
  for (const auto& [name, value] : Results) state.counters[name] = value;
  // Without BM_EmbreeBuild in the filter there is no size to divide by, and the ratios are left
  // out.
  if (Results.count("embree_MB") && Results["embree_MB"] > 0) {
    state.counters["memory_ratio"] = Results["our_MB"] / Results["embree_MB"];
    state.counters["memory_ratio_with_geometry"] =
        Results["our_with_geometry_MB"] / Results["embree_MB"];
  }
}

// Records the rate of a finished rays benchmark for the ratio report.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Called as benchmarks finish, so the rates are in Results by the time BM_Ratios runs. The
  // ratios are worked out again on each call, and one appears as soon as both its sides are known.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("rays_per_s");
      if (rate != run.counters.end()) Results[run.benchmark_name()] = rate->second.value;
    }
    for (const char* kind : {"Primary", "Shadow"})
      for (int t : {1, 2, 4, 8}) {
        // These keys must equal the library's run names, for example
        // BM_OurPrimaryRays/4/real_time. Renaming a benchmark, changing its arguments or dropping
        // UseRealTime makes the lookup fail, and the ratio silently disappears.
        const std::string ours = std::string("BM_Our") + kind + "Rays/" + std::to_string(t) +
                                 "/real_time";
        const std::string peer = std::string("BM_Embree") + kind + "Rays/" +
                                 std::to_string(t) + "/real_time";
        // Ours over Embree's: 20 million rays per second against 40 million gives 0.5.
        if (Results.count(ours) && Results.count(peer))
          Results[std::string("ratio_") + kind + "_" + std::to_string(t)] =
              Results[ours] / Results[peer];
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The order of registration is the order of running, and later entries depend on earlier ones: our
// build, then Embree's, then the rays.
BENCHMARK(BM_OurBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmbreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time is needed for the rate, since the processor time of the main thread would leave out
// the helpers' work.
BENCHMARK(BM_OurPrimaryRays)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreePrimaryRays)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurShadowRays)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeShadowRays)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
// Registered last so that Results is complete when it is copied.
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
}  // namespace hv

// Written out instead of BENCHMARK_MAIN so that RateReporter can be handed to the run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  hv::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
