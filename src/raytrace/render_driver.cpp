// The render driver (render_driver.h).
//
// Contents: workers / row work / pass work / passes / RenderImage
#include "raytrace/render_driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <memory>
#include <new>
#include <thread>

#include "core/parallel.h"
#include "raytrace/antialias.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/trace_ray.h"

namespace hv {

namespace {

// ---- Workers -------------------------------------------------------------------

// Each pass runs on the pool of core/parallel.h: threads 1..ThreadsInUse
// are its workers 0..ThreadsInUse - 1 (this thread is thread 1), and every
// thread takes items from RenderItemCounter until the pass is done.
// Threads 2..ThreadsInUse take part in this render's passes.
int ThreadsInUse = 1;
int LastWorkers = 0;

void StartWorkers() {
  ThreadsInUse = 1;
  int wanted = std::clamp(RenderWorkerCount, 1, MaxRenderThreads);
  if (!Trace.MultiThreadOn || RenderWorkersFailed.load()) wanted = 1;
  for (int i = 2; i <= wanted; ++i) {
    if (RenderWorkerMayStart == nullptr || RenderWorkerMayStart(i)) continue;
    // The render goes on on the main thread alone, for good.
    Trace.MultiThreadOn = 0;
    RenderWorkersFailed.store(true);
    return;
  }
  ThreadsInUse = wanted;
}

// ---- Row work ------------------------------------------------------------------

void FillBlock(int x, int y, int block, const Coords3& colour) {
  const auto& draw = View.DrawRegion;
  const std::uint8_t r = static_cast<std::uint8_t>(std::clamp(std::nearbyint(colour[0] * 255), 0.0, 255.0));
  const std::uint8_t g = static_cast<std::uint8_t>(std::clamp(std::nearbyint(colour[1] * 255), 0.0, 255.0));
  const std::uint8_t b = static_cast<std::uint8_t>(std::clamp(std::nearbyint(colour[2] * 255), 0.0, 255.0));
  const int x1 = std::min(x + block - 1, int{draw[1]}), y1 = std::min(y + block - 1, int{draw[3]});
  for (int row = y; row <= y1; ++row) {
    std::uint8_t* p = &RenderBuffer[(static_cast<std::size_t>(row) * Trace.Width + x) * 3];
    for (int col = x; col <= x1; ++col, p += 3) {
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

void FillBlack(int x, int y, int block) {
  if (block < 8 && !FieldSwitchesSaved) FillBlock(x, y, block, {0, 0, 0});
}

// The extra cells a quarter-resolution pixel fills in the side buffers.
template <class T>
void StoreQuarter(std::vector<T>& buffer, int x, int y, T value, bool quarter) {
  const auto& draw = View.DrawRegion;
  const std::size_t w = static_cast<std::size_t>(Trace.Width);
  buffer[static_cast<std::size_t>(y) * w + x] = value;
  if (!quarter) return;
  if (x < draw[1]) buffer[static_cast<std::size_t>(y) * w + x + 1] = value;
  if (y < draw[3]) buffer[static_cast<std::size_t>(y + 1) * w + x] = value;
  if (x < draw[1] && y < draw[3]) buffer[static_cast<std::size_t>(y + 1) * w + x + 1] = value;
}

void TracePixel(int thread, int x, int y, const RowJob& job) {
  RayContext& c = RayContexts[thread];
  c.Column = x;
  c.Row = y;
  c.RayLevel = -1;
  c.PrimaryHighlight = 0;
  c.PixelObject = 0;
  c.PixelDepth = 2147483647.0;
  TraceRay(thread, AlphaBufferOn != 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 1.0, 1.0, 0, false, 0);
  if (!c.HitFlag) {
    FillBlack(x, y, job.BlockSize);
    return;
  }
  if (SparkleActive)
    HighlightBuffer[static_cast<std::size_t>(y) * Trace.Width + x] =
        static_cast<std::uint8_t>(std::min(std::nearbyint(c.PrimaryHighlight * 255), 255.0));
  if (DepthBufferOn) {
    const double d = std::min(std::nearbyint(c.PixelDepth * DepthScaleFactor), 2147483647.0);
    StoreQuarter(DepthBuffer, x, y, static_cast<std::int32_t>(d), job.QuarterResolution);
  }
  if (ObjectHaloActive)
    StoreQuarter(ObjectIdBuffer, x, y, static_cast<std::int16_t>(c.PixelObject),
                 job.QuarterResolution);
  if (!FieldSwitchesSaved) FillBlock(x, y, job.BlockSize, c.Colour);
}

// The pixels of a row job: columns ColumnStart, + ColumnStep, ... up to the
// draw region's right edge.
int RowPixelCount(const RowJob& job) {
  const int xmax = View.DrawRegion[1];
  return job.ColumnStart > xmax ? 0 : (xmax - job.ColumnStart) / job.ColumnStep + 1;
}

// One pixel of a band row; true when an anti-aliasing test rewrote it.
bool BandPixel(int thread, int x, const RowJob& job) {
  RayContext& c = RayContexts[thread];
  const int y = job.Row;
  c.Row = y;
  const bool outside =
      y < RenderRegion[2] || y > RenderRegion[3] || x < RenderRegion[0] || x > RenderRegion[1];
  if (outside) {
    if (job.AntiAliasPass) {
    } else if (BackgroundShown == 1) {
      ShadeBackground(thread, x, y);
      FillBlock(x, y, job.BlockSize, c.Colour);
    } else {
      FillBlack(x, y, job.BlockSize);
    }
    return false;
  }
  if (!job.AntiAliasPass) {
    TracePixel(thread, x, y, job);
    return false;
  }
  if (FieldSwitchesSaved) return false;
  if (FieldRenderActive) return AntiAliasPixel(thread, x, y, x - 1, y) || AntiAliasPixel(thread, x, y, x + 1, y);
  return AntiAliasPixel(thread, x, y, x - 1, y) || AntiAliasPixel(thread, x, y, x + 1, y) ||
         AntiAliasPixel(thread, x, y, x, y - 1) || AntiAliasPixel(thread, x, y, x, y + 1);
}

bool StopSeen() { return TraceStopRequested.load(std::memory_order_relaxed); }
bool Stopped() { return TraceStopRequested.load(); }

// Counters of the running pass, one per band, strip or row, made once at
// the largest size asked for and cleared for each pass.
template <class T>
class AtomicCells {
 public:
  void Reset(std::size_t count, T value) {
    if (count > size_) {
      cells_ = std::make_unique<std::atomic<T>[]>(count);
      size_ = count;
    }
    for (std::size_t i = 0; i < count; ++i) cells_[i].store(value, std::memory_order_relaxed);
  }
  std::atomic<T>& operator[](std::int32_t i) { return cells_[static_cast<std::size_t>(i)]; }

 private:
  std::unique_ptr<std::atomic<T>[]> cells_;
  std::size_t size_ = 0;
};

// Items of each band not yet done; bands of each strip done (top down);
// rows an anti-aliasing test rewrote a pixel of.
AtomicCells<std::int32_t> BandItemsLeft;
AtomicCells<std::int32_t> StripBandsDone;
AtomicCells<bool> RowChanged;
// Bands of the running pass handed to the window (main thread only).
std::int32_t BandsShown = 0;

// Strip `strip` of band `band` of the anti-aliasing pass, once the same
// strip of the band above is done; returns the pixels it covered.
int StripItem(int thread, int band, int strip) {
  const PassJob& pass = RenderPass;
  std::atomic<std::int32_t>& done = StripBandsDone[strip];
  while (done.load(std::memory_order_acquire) < band && !StopSeen()) std::this_thread::yield();
  int pixels = 0;
  const int x0 = strip * BandStripColumns;
  const int x1 = std::min(x0 + BandStripColumns - 1, int{View.DrawRegion[1]});
  for (int r = pass.BandFirstRow[static_cast<std::size_t>(band)];
       r < pass.BandFirstRow[static_cast<std::size_t>(band) + 1] && !StopSeen(); ++r) {
    const RowJob& job = pass.Rows[static_cast<std::size_t>(r)];
    for (int x = x0; x <= x1; ++x, ++pixels) {
      if (StopSeen()) break;
      // Read first: the other strips of the row share the flag's line.
      if (BandPixel(thread, x, job) && !RowChanged[r].load(std::memory_order_relaxed))
        RowChanged[r].store(true, std::memory_order_relaxed);
    }
  }
  done.store(band + 1, std::memory_order_release);
  return pixels;
}

// Item `item` of the pass; returns the pixels it covered and its band.
int PassItem(int thread, int item, std::int32_t& band) {
  const PassJob& pass = RenderPass;
  if (pass.Strips) {
    band = item / pass.StripCount;
    return StripItem(thread, band, item % pass.StripCount);
  }
  const auto first = pass.RowFirstItem.begin();
  const int r = static_cast<int>(std::upper_bound(first, first + pass.RowCount + 1, item) - first) - 1;
  band = pass.RowBand[static_cast<std::size_t>(r)];
  const RowJob& job = pass.Rows[static_cast<std::size_t>(r)];
  const int begin = (item - pass.RowFirstItem[static_cast<std::size_t>(r)]) * BandItemPixels;
  const int end = std::min(begin + BandItemPixels, RowPixelCount(job));
  int done = 0;
  for (int i = begin; i < end; ++i, ++done) {
    if (StopSeen()) return done;
    BandPixel(thread, job.ColumnStart + i * job.ColumnStep, job);
  }
  return done;
}

void ShowBand(std::int32_t band) {
  const PassJob& pass = RenderPass;
  for (int r = pass.BandFirstRow[static_cast<std::size_t>(band)];
       r < pass.BandFirstRow[static_cast<std::size_t>(band) + 1]; ++r) {
    const RowJob& job = pass.Rows[static_cast<std::size_t>(r)];
    const bool show = !(job.AntiAliasPass && !RowChanged[r].load(std::memory_order_relaxed));
    if (!FieldRenderActive || IsRowInRenderedField(job.Row, true)) ShowRenderBufferCall(job.Row, show, job.BlockSize);
  }
}

// Hands the window the bands, in order, whose items are all done.
void ShowFinishedBands() {
  if (ShowRenderBufferCall == nullptr) return;
  while (BandsShown < RenderPass.BandCount && BandItemsLeft[BandsShown].load(std::memory_order_acquire) == 0)
    ShowBand(BandsShown++);
}

void PassWork(int thread) {
  std::int32_t lastReport = RenderPixelCounter.load(std::memory_order_relaxed);
  while (!StopSeen()) {
    const int item = RenderItemCounter.fetch_add(1, std::memory_order_relaxed);
    if (item >= RenderPass.ItemCount) break;
    std::int32_t band = 0;
    const int done = PassItem(thread, item, band);
    BandItemsLeft[band].fetch_sub(1, std::memory_order_acq_rel);
    const std::int32_t counted = RenderPixelCounter.fetch_add(done, std::memory_order_relaxed) + done;
    if (thread != 1) continue;
    ShowFinishedBands();
    if (counted > lastReport + 8) {
      lastReport = counted;
      const double share = std::min(double(counted) / std::max(1, RenderPixelTotal), 1.0);
      RenderProgressRow =
          Trace.PreviewRenderFlag ? 0 : static_cast<std::int32_t>(std::floor(share * (Trace.Height - 1)));
      if (CheckRenderAbortCall != nullptr) CheckRenderAbortCall();
    }
  }
}

// ---- Passes --------------------------------------------------------------------

// Traced pixels a band of a tracing pass gathers, and pixels of an
// anti-aliasing band: few enough that the window shows the picture growing
// band by band.
constexpr int TraceBandPixels = 8192;
constexpr int AntiAliasBandPixels = 16384;

void ClearPass(bool strips) {
  PassJob& pass = RenderPass;
  const std::size_t rows = static_cast<std::size_t>(View.DrawRegion[3]) + 2;
  pass.Rows.reserve(rows);
  pass.RowBand.reserve(rows);
  pass.RowFirstItem.reserve(rows);
  pass.BandFirstRow.reserve(rows);
  pass.BandFirstItem.reserve(rows);
  pass.Rows.clear();
  pass.RowBand.clear();
  pass.BandFirstRow.assign(1, 0);
  pass.RowCount = pass.BandCount = pass.ItemCount = 0;
  pass.Strips = strips;
}

// Adds the next band of rows from y on (none when no row of the rest is in
// the rendered field).
// `single`: the one pass of a render without progressive passes.
void GatherBand(int& y, int pass, bool single, int rowStep, int block, int bandRows, bool antiAliasPass,
                bool quarter) {
  const auto& draw = View.DrawRegion;
  PassJob& job = RenderPass;
  int rows = 0, pixels = 0;
  for (; y <= draw[3] && rows < bandRows && pixels < TraceBandPixels; y += rowStep) {
    if (!IsRowInRenderedField(y, false)) continue;
    int start = 0, step = 1;
    if (antiAliasPass) {
      start = 0, step = 1;
    } else if (single) {
      start = 0, step = quarter ? 2 : 1;
    } else {
      PassColumnSchedule(pass, y, start, step);
    }
    job.Rows.push_back({y, start, step, block, antiAliasPass, quarter});
    job.RowBand.push_back(job.BandCount);
    ++rows;
    if (!antiAliasPass) pixels += RowPixelCount(job.Rows.back());
  }
  if (rows == 0) return;
  job.RowCount += rows;
  ++job.BandCount;
  job.BandFirstRow.push_back(job.RowCount);
}

// Runs the gathered pass and shows its bands.
void RunPass() {
  PassJob& pass = RenderPass;
  pass.BandFirstItem.assign(1, 0);
  if (pass.Strips) {
    pass.StripCount = (View.DrawRegion[1] + BandStripColumns) / BandStripColumns;
    for (std::int32_t b = 1; b <= pass.BandCount; ++b) pass.BandFirstItem.push_back(b * pass.StripCount);
    StripBandsDone.Reset(static_cast<std::size_t>(pass.StripCount), 0);
  } else {
    pass.RowFirstItem.assign(1, 0);
    for (int r = 0; r < pass.RowCount; ++r) {
      const int items = (RowPixelCount(pass.Rows[static_cast<std::size_t>(r)]) + BandItemPixels - 1) / BandItemPixels;
      pass.RowFirstItem.push_back(pass.RowFirstItem.back() + items);
      if (pass.BandFirstRow[pass.BandFirstItem.size()] == r + 1) pass.BandFirstItem.push_back(pass.RowFirstItem.back());
    }
  }
  pass.ItemCount = pass.BandFirstItem[static_cast<std::size_t>(pass.BandCount)];
  BandItemsLeft.Reset(static_cast<std::size_t>(pass.BandCount), 0);
  for (std::int32_t b = 0; b < pass.BandCount; ++b)
    BandItemsLeft[b].store(pass.BandFirstItem[static_cast<std::size_t>(b) + 1] - pass.BandFirstItem[static_cast<std::size_t>(b)],
                           std::memory_order_relaxed);
  RowChanged.Reset(static_cast<std::size_t>(pass.RowCount), false);
  BandsShown = 0;
  RenderItemCounter.store(0);
  RenderPassMainThread();
  if (ShowRenderBufferCall == nullptr) return;
  // A stopped pass shows the bands it began.
  const std::int32_t taken = std::min(RenderItemCounter.load(), pass.ItemCount);
  const bool stopped = Stopped();
  for (; BandsShown < pass.BandCount; ++BandsShown) {
    const std::int32_t begun = pass.BandFirstItem[static_cast<std::size_t>(BandsShown)];
    if (stopped && begun >= taken) break;
    ShowBand(BandsShown);
  }
}

void RunPasses(bool quarter) {
  const auto& draw = View.DrawRegion;
  int pass = (Trace.PreviewRenderFlag || Trace.ScanMode == 1) ? 1 : 8;
  const bool single = pass == 1;
  bool antiAliasPass = false;
  do {
    int rowStart = 0, rowStep = 1, block = 1;
    if (antiAliasPass) {
      rowStep = block = 1;
    } else if (single) {
      rowStep = block = quarter ? 2 : 1;
    } else {
      rowStep = block = pass;
    }
    if (quarter && FieldRenderActive && !IsRowInRenderedField(0, true)) rowStart = 1;
    if (antiAliasPass) CopyImageForAntiAlias();
    // A field render traces some rows with switches of their own
    // (IsRowInRenderedField), so each of its rows is a pass job of its own.
    int bandRows = MaxBandRows;
    if (FieldRenderActive) bandRows = 1;
    else if (antiAliasPass) bandRows = std::clamp(AntiAliasBandPixels / (draw[1] + 1), 1, MaxBandRows);
    int y = rowStart;
    while (y <= draw[3] && !Stopped()) {
      ClearPass(antiAliasPass);
      do {
        GatherBand(y, pass, single, rowStep, block, bandRows, antiAliasPass, quarter);
      } while (!FieldRenderActive && y <= draw[3]);
      if (RenderPass.RowCount > 0) RunPass();
      RestoreFieldSwitches();
    }
    pass /= 2;
    if (Trace.AntiAliasOn) {
      if (Trace.AntiAliasDepth == -1) {
        if (pass == 1) pass = 0;
      } else if (pass == 0 && !antiAliasPass) {
        pass = 1;
        antiAliasPass = true;
      }
    }
  } while (pass != 0);
}

bool BuffersFit() {
  const auto& draw = View.DrawRegion;
  if (Trace.Width < 1 || Trace.Height < 1) return false;
  if (draw[0] != 0 || draw[2] != 0 || draw[1] >= Trace.Width || draw[3] >= Trace.Height ||
      draw[1] < 0 || draw[3] < 0)
    return false;
  const std::size_t pixels = static_cast<std::size_t>(Trace.Width) * Trace.Height;
  if (RenderBuffer.size() < pixels * 3) return false;
  if (DepthBufferOn && DepthBuffer.size() < pixels) return false;
  if (AlphaBufferOn && AlphaBuffer.size() < pixels) return false;
  if (SparkleActive && HighlightBuffer.size() < pixels) return false;
  if (ObjectHaloActive && ObjectIdBuffer.size() < pixels) return false;
  return true;
}

void RunEffect(void (*effect)(), bool gate) {
  if (gate && effect != nullptr && !Stopped()) effect();
}

}  // namespace

void PassColumnSchedule(int pass, int y, int& start, int& step) {
  switch (pass) {
    case 8: start = 0, step = 8; break;
    case 4: ((y / 4) % 2 == 0) ? (start = 4, step = 8) : (start = 0, step = 4); break;
    case 2: ((y / 2) % 2 == 0) ? (start = 2, step = 4) : (start = 0, step = 2); break;
    default: (y % 2 == 0) ? (start = 1, step = 2) : (start = 0, step = 1); break;
  }
}

int RunningRenderWorkers() { return ThreadsInUse - 1; }
int LastRenderWorkerCount() { return LastWorkers; }

void RenderPassMainThread() {
  static_assert(ParallelThreadMax <= MaxRenderThreads, "a pool worker without a ray context");
  ParallelRun(ThreadsInUse, [](int worker) { PassWork(worker + 1); });
}

void RenderImage() {
  // A buffer the render control could not make to the image's size stops
  // the render before anything is written.
  if (!BuffersFit()) {
    TraceStopRequested.store(true);
    return;
  }
  if (Trace.PhotonMapOn) PhotonMapsActive = 1;
  if (PhotonMapsActive && RenderEffects.BuildPhotonMaps != nullptr) RenderEffects.BuildPhotonMaps();
  const bool quarter = Trace.AntiAliasOn && Trace.AntiAliasDepth == -1;
  if (!Stopped()) {
    const std::size_t pixels = static_cast<std::size_t>(Trace.Width) * Trace.Height;
    if (DepthBufferOn) std::fill_n(DepthBuffer.begin(), pixels, EmptyDepthValue);
    if (AlphaBufferOn) std::fill_n(AlphaBuffer.begin(), pixels, std::uint8_t{0});
    FireObjectsPresent = 0;
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] == KindClosedCylinder && ObjectRecords[o].FireObject &&
          ObjectShownInGroup[o][CurrentObjectGroup] != 0)
        FireObjectsPresent = 1;
    VolumetricSpotsPresent = 0;
    for (int e = 1; e <= RenderLightCount; ++e)
      if (IsVolumetricSpot(RenderLightList[static_cast<std::size_t>(e)])) VolumetricSpotsPresent = 1;
    if (StarFieldReady && RenderEffects.DrawStarField != nullptr) RenderEffects.DrawStarField();
    StartWorkers();
    LastWorkers = ThreadsInUse - 1;
    RenderPixelTotal = Trace.Width * Trace.Height;
    if (Trace.AntiAliasOn) {
      if (Trace.AntiAliasDepth >= 1) RenderPixelTotal *= 2;
      if (Trace.AntiAliasDepth == -1) RenderPixelTotal /= 4;
    }
    RenderPixelCounter.store(0);
    try {
      RunPasses(quarter);
    } catch (const std::bad_alloc&) {
      TraceStopRequested.store(true);
    }
    ThreadsInUse = 1;
    FireObjectsPresent = 0;
    VolumetricSpotsPresent = 1;
  }
  PhotonMapsActive = 0;
  PostEffectsRunning = 1;
  const bool depth = DepthBufferOn != 0;
  RunEffect(RenderEffects.DrawParticlesIntoImage, ParticlesExist && depth);
  RunEffect(RenderEffects.ApplyObjectHalo, ObjectHaloActive && depth);
  RunEffect(RenderEffects.ApplyDepthOfField, DepthOfFieldActive && depth);
  RunEffect(RenderEffects.DrawSparkles, SparkleActive && depth);
  RunEffect(RenderEffects.DrawLensFlares, LensFlaresActive && depth);
  RunEffect(RenderEffects.DrawPrecipitation, PrecipitationActive != 0);
  PostEffectsRunning = 0;
  if (AlphaBufferOn && Trace.AntiAliasOn && Trace.AntiAliasDepth > 0 &&
      SmoothChannelBufferCall != nullptr)
    SmoothChannelBufferCall(Trace.Width, Trace.Height);
}

}  // namespace hv
