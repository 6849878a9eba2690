#include "viewport/shaded_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <system_error>

#include "core/scene.h"
#include "platform/system.h"
#include "viewport/facet_shading.h"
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

// One worker of the draw's pool. Each flag is read by one thread while the
// other writes it: raising the work flag publishes the job (release), and
// the worker's clearing it publishes its pixels back (release again).
struct ShadingWorker {
  std::thread Handle;
  std::atomic<bool> Work{false};
  std::atomic<bool> Exit{false};
};

std::array<ShadingWorker, RasterThreadMax + 1> Workers;
// The shader of the job in hand; set before the work flags are raised.
FacetShader JobShader = nullptr;
int WorkerCount = 0;  // workers made for this draw (threads 2..WorkerCount + 1)

void FacetTimeCheck();

// Takes facets until the job is done or the draw stops.
void TakeFacets(int thread) {
  while (!ShadedStop.load(std::memory_order_relaxed)) {
    const std::int32_t f = JobNextIndex.fetch_add(1, std::memory_order_relaxed);
    if (f > JobLastIndex.load(std::memory_order_relaxed)) break;
    JobShader(thread, f);
    FacetTimeCheck();
  }
}

void WorkerBody(int thread) {
  ShadingWorker& w = Workers[thread];
  while (!w.Exit.load(std::memory_order_acquire)) {
    if (w.Work.load(std::memory_order_acquire)) {
      TakeFacets(thread);
      w.Work.store(false, std::memory_order_release);
    } else {
      std::this_thread::yield();
    }
  }
}

// Ends the workers that were made, in order, and forgets them.
void EndWorkers() {
  for (int t = 2; t < 2 + WorkerCount; ++t) Workers[t].Exit.store(true, std::memory_order_release);
  for (int t = 2; t < 2 + WorkerCount; ++t) {
    if (Workers[t].Handle.joinable()) Workers[t].Handle.join();
    Workers[t].Exit.store(false, std::memory_order_relaxed);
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
    Workers[t].Work.store(false, std::memory_order_relaxed);
    Workers[t].Exit.store(false, std::memory_order_relaxed);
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
  JobNextIndex.store(first, std::memory_order_relaxed);
  JobLastIndex.store(last, std::memory_order_relaxed);
  for (int t = 2; t < 2 + WorkerCount; ++t) Workers[t].Work.store(true, std::memory_order_release);
  TakeFacets(1);
  for (int t = 2; t < 2 + WorkerCount; ++t)
    while (Workers[t].Work.load(std::memory_order_acquire)) std::this_thread::yield();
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

void FacetTimeCheck() {
  if (InteractiveRedraw == 0) return;
  const std::int32_t k = ShadedFacetCount.fetch_add(1, std::memory_order_relaxed);
  if (k % 10000 != 9999) return;
  const double elapsed = TimerSeconds() - RedrawStartTime;
  if (elapsed > ShadedTimeBudget) FallBack(elapsed);
}

void ObjectTimeCheck() {
  if (InteractiveRedraw == 0 || ShadedStop.load()) return;
  const double elapsed = TimerSeconds() - RedrawStartTime;
  if (elapsed > ShadedTimeBudget) FallBack(elapsed);
}

// ---- Objects --------------------------------------------------------------------------

void PrepareObject(std::int32_t object, const ViewportRecord& r) {
  ShadedObject = object;
  ShadedHiddenAtFrame = 0;
  ShadedWireOnly = 0;
  ShadedFlatUnlit = ShadedDisplayMode < 3 || ObjectRecords[object].CmpMatOn != 0;
  ShadedSmooth = ShadedDisplayMode == 4 && ObjectRecords[object].SmoothShading != 0 &&
                 ObjectRecords[object].CmpMatOn == 0;
  ShadedEdgesVisible = r.ShadedLines == 2;
  ShadedEdgesAll = r.ShadedLines == 3;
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
  StartWorkers();
  const FacetShader shader = camera ? ShadeCameraFacet : ShadeAxisFacet;
  for (std::int32_t object = 1; object <= ObjectCount && !ShadedStop.load(); ++object) {
    const bool drawn = ObjectFacetCount[object] > 0 && ObjectKind[object] >= 0 &&
                       (!camera || CameraViewShowsObject(object));
    if (drawn) {
      PrepareObject(object, r);
      RunJob(shader, ObjectFirstFacet[object], ObjectLastFacet[object]);
    }
    ObjectTimeCheck();
  }
  EndWorkers();
  DrawSeeThrough = 0;
  return ShadedStop.load() ? 255 : 0;
}

}  // namespace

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
