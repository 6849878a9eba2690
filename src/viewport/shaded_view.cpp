#include "viewport/shaded_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <system_error>
#include <vector>

#include "core/scene.h"
#include "platform/system.h"
#include "raytrace/ray_context.h"
#include "viewport/facet_shading.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/polygon_fill.h"
#include "viewport/raster.h"
#include "viewport/scan_camera.h"
#include "viewport/shading_state.h"
#include "viewport/viewport_records.h"

namespace hv {

// Contents: workers / jobs and the time check / objects / the two draws

namespace {

// ---- Workers ------------------------------------------------------------------------

using FacetShader = void (*)(int thread, std::int32_t f);

// One worker of the draw's pool and its one flag word: idle, working (the
// main thread raised the job; release publishes the draw state) or ending.
// The worker sets it back to idle when its part is done (release again,
// which publishes its pixels). Both sides block on the word rather than
// poll it, so that idle workers leave the processors to the busy ones.
enum WorkerState : int { WorkerIdle = 0, WorkerBusy = 1, WorkerExit = 2 };
struct ShadingWorker {
  std::thread Handle;
  std::atomic<int> State{WorkerIdle};
};

std::array<ShadingWorker, RasterThreadMax + 1> Workers;
// The shader of the job in hand; set before the work flags are raised.
FacetShader JobShader = nullptr;
int WorkerCount = 0;  // workers made for this draw (threads 2..WorkerCount + 1)

// Facets taken at one fetch-and-add. Threads that took neighbouring single
// facets would fill the same rows and wait on each other's row claims at
// every facet; runs of up to two thousand keep them apart on the screen and
// the shared counter cool, while a view of a million facets still splits
// into hundreds of runs, enough to keep eight threads balanced when some of
// them lose their processors for a while.
std::int32_t JobBatch = 1;
// The runs of a job are handed out JobStride apart (modulo JobBatches,
// with which it has no common factor, so that every run is taken once):
// runs taken at the same moment lie in parts of the scene far apart, which
// mostly fill different rows, rather than in neighbouring parts that wait
// on each other's claims.
std::int32_t JobBatches = 0;
std::int32_t JobStride = 1;
std::atomic<std::int32_t> JobNextBatch{0};

// The draw's one job: the facets of every object it shades, laid end to
// end. Job index k of a run is facet First + (k - Start) of Object; the
// runs are in object order and Start ascends.
struct ObjectRun {
  std::int32_t Object = 0, First = 0, Start = 0;
  // Read on the main thread before the job: the object's line colour and
  // whether it is hidden at the frame (edges only, faded).
  RasterRgb Wire{};
  bool Hidden = false;
};
std::vector<ObjectRun> Runs;
std::int32_t JobTotal = 0;
// Which draw each thread last prepared its object state for.
std::uint32_t DrawSerial = 0;
thread_local std::uint32_t PreparedDraw = 0;

void FacetTimeCheck(std::int32_t facets);
void ObjectTimeCheck();
void PrepareObject(const ObjectRun& run);

// Shades job indices first..last as `thread`, switching the thread's object
// state where the range crosses from one object into the next.
void ShadeJobRange(int thread, std::int32_t first, std::int32_t last) {
  auto run = std::upper_bound(Runs.begin(), Runs.end(), first,
                              [](std::int32_t k, const ObjectRun& r) { return k < r.Start; });
  if (run == Runs.begin()) return;
  --run;
  for (std::int32_t k = first; k <= last && run != Runs.end() && !ShadedStop.load(std::memory_order_relaxed); ++run) {
    const std::int32_t runLast = (run + 1 != Runs.end() ? (run + 1)->Start : JobTotal) - 1;
    if (PreparedDraw != DrawSerial || ShadedObject != run->Object) {
      if (PreparedDraw == DrawSerial) ObjectTimeCheck();
      PrepareObject(*run);
      PreparedDraw = DrawSerial;
    }
    const std::int32_t end = std::min(last, runLast);
    for (; k <= end && !ShadedStop.load(std::memory_order_relaxed); ++k) JobShader(thread, run->First + (k - run->Start));
  }
}

// Takes runs of facets until the job is done or the draw stops.
void TakeFacets(int thread) {
  RowClaimModeOfThread = WorkerCount == 0 ? RowClaimNone : RowClaimKeep;
  const std::int32_t batch = JobBatch, first = JobNextIndex.load(std::memory_order_relaxed),
                     last = JobLastIndex.load(std::memory_order_relaxed);
  while (!ShadedStop.load(std::memory_order_relaxed)) {
    const std::int32_t k = JobNextBatch.fetch_add(1, std::memory_order_relaxed);
    if (k >= JobBatches) break;
    const std::int32_t start = first + std::int32_t(std::int64_t(k) * JobStride % JobBatches) * batch;
    const std::int32_t end = std::min(start + batch - 1, last);
    ShadeJobRange(thread, start, end);
    // Neighbours in the job are neighbours on the screen: the band is kept
    // within a run and given up before the thread can wait anywhere else.
    ReleaseKeptRasterRow(thread);
    FacetTimeCheck(end - start + 1);
  }
  ReleaseKeptRasterRow(thread);
  RowClaimModeOfThread = RowClaimEach;
}

// Jobs follow one another within microseconds while a view is drawn, and
// waking a blocked thread costs more than that: look at the word for a
// short while before blocking on it.
void WaitWhile(std::atomic<int>& state, int value) {
  for (int spins = 0; spins < 20000; ++spins)
    if (state.load(std::memory_order_acquire) != value) return;
  while (state.load(std::memory_order_acquire) == value) state.wait(value, std::memory_order_acquire);
}

void WorkerBody(int thread) {
  std::atomic<int>& state = Workers[thread].State;
  for (;;) {
    const int s = state.load(std::memory_order_acquire);
    if (s == WorkerExit) return;
    if (s == WorkerIdle) {
      WaitWhile(state, WorkerIdle);
      continue;
    }
    TakeFacets(thread);
    int busy = WorkerBusy;
    state.compare_exchange_strong(busy, WorkerIdle, std::memory_order_release);
    state.notify_all();
  }
}

// Ends the workers that were made, in order, and forgets them.
void EndWorkers() {
  for (int t = 2; t < 2 + WorkerCount; ++t) {
    Workers[t].State.store(WorkerExit, std::memory_order_release);
    Workers[t].State.notify_all();
  }
  for (int t = 2; t < 2 + WorkerCount; ++t) {
    if (Workers[t].Handle.joinable()) Workers[t].Handle.join();
    Workers[t].State.store(WorkerIdle, std::memory_order_relaxed);
  }
  WorkerCount = 0;
}

// Makes threads 2..RenderWorkerCount; when one cannot be made, the ones
// made are ended and the rest of the run draws on the main thread.
void StartWorkers() {
  WorkerCount = 0;
  const int threads = std::clamp(RenderWorkerCount, 1, RasterThreadMax);
  if (ShadingThreadsOn == 0 || threads < 2) return;
  for (int t = 2; t <= threads; ++t) {
    Workers[t].State.store(WorkerIdle, std::memory_order_relaxed);
    try {
      auto body = [t] { WorkerBody(t); };
      Workers[t].Handle = MakeShadingThread != nullptr ? MakeShadingThread(t, body) : std::thread(body);
    } catch (const std::system_error&) {
      EndWorkers();
      ShadingThreadsOn = 0;
      return;
    }
    ++WorkerCount;
  }
}

// ---- Jobs and the time check -----------------------------------------------------------

void RunJob(FacetShader shader, std::int32_t first, std::int32_t last) {
  JobShader = shader;
  const std::int32_t threads = WorkerCount + 1;
  JobBatch = threads == 1 ? 1024 : std::clamp<std::int32_t>((last - first + 1) / (threads * 32), 64, 2048);
  JobBatches = last < first ? 0 : std::int32_t((std::int64_t(last) - first) / JobBatch + 1);
  JobStride = 1;
  if (threads > 1 && JobBatches > 2 * threads) {
    JobStride = JobBatches / threads + 1;
    while (std::gcd(JobStride, JobBatches) != 1) ++JobStride;
  }
  JobNextBatch.store(0, std::memory_order_relaxed);
  JobNextIndex.store(first, std::memory_order_relaxed);
  JobLastIndex.store(last, std::memory_order_relaxed);
  for (int t = 2; t < 2 + WorkerCount; ++t) {
    Workers[t].State.store(WorkerBusy, std::memory_order_release);
    Workers[t].State.notify_one();
  }
  TakeFacets(1);
  for (int t = 2; t < 2 + WorkerCount; ++t)
    WaitWhile(Workers[t].State, WorkerBusy);
}

// Too slow: the shading fallback first, wireframe when that was tried, the
// mode is already below 4, or the draw took twice the budget.
void FallBack(double elapsed) {
  const std::uint32_t bit = 1u << std::clamp<int>(CurrentViewport, 0, 31);
  const bool shadedTried = (FallbackShadedBits.load() & bit) != 0;
  if (shadedTried || ShadedDisplayMode != 4 || elapsed >= ShadedWireBudget) FallbackWireBits.fetch_or(bit);
  else FallbackShadedBits.fetch_or(bit);
  FallbackPending.store(1);
  ShadedStop.store(true);
}

// The clock is read at every 10,000th facet of the draw.
void FacetTimeCheck(std::int32_t facets) {
  if (InteractiveRedraw == 0) return;
  const std::int32_t k = ShadedFacetCount.fetch_add(facets, std::memory_order_relaxed);
  if (k / 10000 == (k + facets) / 10000) return;
  const double elapsed = TimerSeconds() - RedrawStartTime;
  if (elapsed > ShadedTimeBudget) FallBack(elapsed);
}

void ObjectTimeCheck() {
  if (InteractiveRedraw == 0 || ShadedStop.load()) return;
  const double elapsed = TimerSeconds() - RedrawStartTime;
  if (elapsed > ShadedTimeBudget) FallBack(elapsed);
}

// ---- Objects --------------------------------------------------------------------------

// The view's part of the shading state, before the workers start.
void PrepareView(const ViewportRecord& r) {
  ShadedEdgesVisible = r.ShadedLines == 2;
  ShadedEdgesAll = r.ShadedLines == 3;
  ShadedTexturesOn = r.Textures != 0;
}

// The object's part, in the calling thread's own state.
void PrepareObject(const ObjectRun& run) {
  const std::int32_t object = run.Object;
  ShadedObject = object;
  ShadedHiddenAtFrame = run.Hidden ? 1 : 0;
  ShadedWireOnly = ShadedHiddenAtFrame;
  ShadedWireColour = run.Wire;
  ShadedFlatUnlit = ShadedDisplayMode < 3 || ObjectRecords[object].CmpMatOn != 0;
  ShadedSmooth = ShadedDisplayMode == 4 && !run.Hidden && ObjectRecords[object].SmoothShading != 0 &&
                 ObjectRecords[object].CmpMatOn == 0;
  DrawSeeThrough = 0;
}

void ClearBuffers(const ViewportRecord& r) {
  if (DrawShadedBackground != nullptr) {
    DrawShadedBackground();
  } else if (r.ColourBuffer != nullptr) {
    const std::size_t pixels = std::size_t(std::max(r.ClientWidth, 0)) * std::size_t(std::max(r.ClientHeight, 0));
    for (std::size_t i = 0; i < pixels; ++i) {
      r.ColourBuffer[3 * i] = RasterColour.Red;
      r.ColourBuffer[3 * i + 1] = RasterColour.Green;
      r.ColourBuffer[3 * i + 2] = RasterColour.Blue;
    }
  }
  if (r.DepthBuffer != nullptr) {
    auto* depth = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
    std::fill(depth, depth + std::size_t(std::max(r.ClientWidth, 0)) * std::size_t(std::max(r.ClientHeight, 0)), EmptyDepth);
  }
}

// The part of a draw both views share: state, background, pool, objects.
std::uint8_t DrawShaded(bool camera) {
  const int v = std::clamp<int>(CurrentViewport, 0, ViewportRecordMax);
  const ViewportRecord& r = ViewportRecords[v];
  ShadedStop.store(false);
  ShadedFacetCount.store(0);
  ShadedDisplayMode = r.DisplayMode;
  if (InteractiveRedraw != 0) {
    RedrawStartTime = TimerSeconds();
    if ((FallbackShadedBits.load() >> v & 1u) != 0 && ShadedDisplayMode == 4) ShadedDisplayMode = 3;
  }
  SetRasterColour(std::uint8_t(RedOf(ViewportBackRgb)), std::uint8_t(GreenOf(ViewportBackRgb)),
                  std::uint8_t(BlueOf(ViewportBackRgb)));
  ClearBuffers(r);
  // One job over the facets of every object shaded: no thread waits for
  // the others at the end of each object.
  Runs.clear();
  JobTotal = 0;
  for (std::int32_t object = 1; object <= ObjectCount; ++object) {
    if (!ShadedObjectDrawn(object, r, camera)) continue;
    const bool hidden = IsObjectHiddenAtFrame(object);
    const ColourBytes wire = hidden ? FadedColourBytes(ObjectWireColourBytes(object)) : ObjectWireColourBytes(object);
    Runs.push_back({object, ObjectFirstFacet[object], JobTotal,
                    {std::uint8_t(wire[0]), std::uint8_t(wire[1]), std::uint8_t(wire[2])}, hidden});
    JobTotal += ObjectLastFacet[object] - ObjectFirstFacet[object] + 1;
  }
  PrepareView(r);
  ++DrawSerial;
  StartWorkers();
  if (JobTotal > 0) RunJob(camera ? ShadeCameraFacet : ShadeAxisFacet, 0, JobTotal - 1);
  EndWorkers();
  ObjectTimeCheck();
  DrawSeeThrough = 0;
  return ShadedStop.load() ? 255 : 0;
}

}  // namespace

bool ShadedObjectDrawn(std::int32_t object, const ViewportRecord& view, bool camera) {
  if (object < 1 || object >= ObjectSlotCount || ObjectFacetCount[object] <= 0) return false;
  // The view's preparation marked what it shows; lights, the camera and
  // the background have no surface of their own to shade.
  if (ObjectRenderFlag[object] == 0 || ObjectKind[object] < 0 || ObjectKind[object] >= KindLight) return false;
  const ObjectRecord& record = ObjectRecords[object];
  if (record.BoneKind != 0 && view.BonesHidden != 0) return false;
  if (record.IsSkin != 0 && view.SkinHidden != 0) return false;
  if (!camera) return true;
  if (record.InvisibleToCamera != 0 || record.HiddenInViewportRender != 0) return false;
  return CameraViewShowsObject(object);
}

bool CameraViewShowsObject(std::int32_t object) {
  const std::int32_t first = ObjectFirstPoint[object], last = ObjectLastPoint[object];
  if (last < first) return false;
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  const double focal = std::max(ShadedProjection.FocalFactor, 1e-9);
  const double slopeX = (r.ClientWidth / 2.0 + 1) / focal, slopeY = (r.ClientHeight / 2.0 + 1) / focal;
  double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
  bool right = true, left = true, above = true, below = true;
  for (std::int32_t p = first; p <= last; ++p) {
    const double x = PointDisplayX[p], y = PointDisplayY[p], z = PointDisplayZ[p];
    low[0] = std::min(low[0], x), high[0] = std::max(high[0], x);
    low[1] = std::min(low[1], y), high[1] = std::max(high[1], y);
    low[2] = std::min(low[2], z), high[2] = std::max(high[2], z);
    right = right && x > slopeX * z;
    left = left && x < -slopeX * z;
    above = above && y > slopeY * z;
    below = below && y < -slopeY * z;
  }
  // A camera inside a room or before a plane seen face-on has no point in
  // the cone, yet the object fills the view.
  const bool holdsEye = low[0] <= 0 && high[0] >= 0 && low[1] <= 0 && high[1] >= 0 && low[2] <= 1 && high[2] >= 0;
  if (holdsEye) return true;
  if (high[2] <= 1) return false;
  return !(right || left || above || below);
}

void RunCameraFacetJob() { RunJob(ShadeCameraFacet, JobNextIndex.load(), JobLastIndex.load()); }
void RunAxisFacetJob() { RunJob(ShadeAxisFacet, JobNextIndex.load(), JobLastIndex.load()); }

std::uint8_t DrawShadedViewThreaded() { return DrawShaded(true); }

std::uint8_t DrawShadedAxisViewThreaded() {
  static constexpr std::array<std::array<double, 3>, 7> Directions = {
      {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  AxisViewDirection = Directions[std::clamp<int>(ShadedAxisProjection.ViewKind, 0, 6)];
  return DrawShaded(false);
}

}  // namespace hv
