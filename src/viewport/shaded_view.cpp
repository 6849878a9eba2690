#include "viewport/shaded_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "animation/evaluation.h"
#include "core/nurbs_layout.h"
#include "core/scene.h"
#include "core/selection.h"
#include "mesh/subdivision_cache.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "raytrace/ray_context.h"
#include "raytrace/shading.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/camera_projection.h"
#include "viewport/facet_shading.h"
#include "viewport/hooks.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/polygon_fill.h"
#include "viewport/raster.h"
#include "viewport/scan_camera.h"
#include "viewport/shading_state.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

// Contents: workers / jobs and the time check / objects / the two draws

namespace {

// ---- Workers ------------------------------------------------------------------------

using FacetShader = void (*)(int thread, std::int32_t f);
// What every thread of a job runs, with its own thread number.
using JobTask = void (*)(int thread);

// The pool of workers 2..8: made as the draws first ask for them and kept
// until the program ends. Making and ending seven threads at every draw
// cost more than a small view's whole draw, and on a busy machine each new
// thread waited for a processor before it took its first facet.
//
// Each worker has one flag word: idle, working (the main thread raised the
// job; release publishes the draw state) or ending. The worker sets it
// back to idle when its part is done (release again, which publishes its
// pixels). Both sides block on the word rather than poll it, so that idle
// workers leave the processors to the busy ones and to the rest of the
// program between draws.
enum WorkerState : int { WorkerIdle = 0, WorkerBusy = 1, WorkerExit = 2 };
struct alignas(64) ShadingWorker {
  ThreadHandle Handle = 0;
  std::atomic<int> State{WorkerIdle};
};

std::array<ShadingWorker, RasterThreadMax + 1> Workers;
int WorkersMade = 0;  // threads 2..WorkersMade + 1 run
int JobWorkers = 0;   // of those, threads 2..JobWorkers + 1 take part in this draw
// The task of the job in hand; set before the work flags are raised.
JobTask Task = nullptr;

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
// end. Job index k of a run is facet First + (k - Start) of the run's
// mesh (the object's own, from its first facet, or its subdivided one,
// from 0); the runs are in object order and Start ascends. A subdivided
// object has a run of its subdivided mesh after the run of its control
// mesh, which only the object being worked on has.
struct ObjectRun {
  std::int32_t Object = 0, First = 0, Start = 0;
  FacetShader Shader = nullptr;
  const SubdivisionShading* Subdivision = nullptr;  // the subdivision pass
  // Read on the main thread before the job: the object's line and normal
  // colours, and how it is drawn (see shading_state.h).
  RasterRgb Wire{}, Normal{};
  bool Hidden = false, Ghost = false, SeeThrough = false, SubdivOn = false, ShowSubSelection = false,
       SkinPoints = false;
};
std::vector<ObjectRun> Runs;
std::int32_t JobTotal = 0;
// Which draw and which run each thread last prepared its object state for.
std::uint32_t DrawSerial = 0;
thread_local std::uint32_t PreparedDraw = 0;
thread_local const ObjectRun* PreparedRun = nullptr;

void FacetTimeCheck(std::int32_t facets);
void ObjectTimeCheck();
void PrepareObject(const ObjectRun& run);

// The calling thread's object state for the run, made when the thread
// enters it.
void SwitchToRun(const ObjectRun& run) {
  if (PreparedDraw == DrawSerial && PreparedRun == &run) return;
  if (PreparedDraw == DrawSerial) ObjectTimeCheck();
  PrepareObject(run);
  PreparedDraw = DrawSerial;
  PreparedRun = &run;
}

// Shades job indices first..last as `thread`, switching the thread's object
// state where the range crosses from one object into the next.
void ShadeJobRange(int thread, std::int32_t first, std::int32_t last) {
  auto run = std::upper_bound(Runs.begin(), Runs.end(), first,
                              [](std::int32_t k, const ObjectRun& r) { return k < r.Start; });
  if (run == Runs.begin()) return;
  --run;
  for (std::int32_t k = first; k <= last && run != Runs.end() && !ShadedStop.load(std::memory_order_relaxed); ++run) {
    const std::int32_t runLast = (run + 1 != Runs.end() ? (run + 1)->Start : JobTotal) - 1;
    SwitchToRun(*run);
    const std::int32_t end = std::min(last, runLast);
    for (; k <= end && !ShadedStop.load(std::memory_order_relaxed); ++k) run->Shader(thread, run->First + (k - run->Start));
  }
}

// Takes runs of facets until the job is done or the draw stops.
void TakeFacets(int thread) {
  RowClaimModeOfThread = JobWorkers == 0 ? RowClaimNone : RowClaimKeep;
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

int WorkerBody(int thread) {
  std::atomic<int>& state = Workers[std::size_t(thread)].State;
  for (;;) {
    const int s = state.load(std::memory_order_acquire);
    if (s == WorkerExit) return 77;
    if (s == WorkerIdle) {
      WaitWhile(state, WorkerIdle);
      continue;
    }
    Task(thread);
    int busy = WorkerBusy;
    state.compare_exchange_strong(busy, WorkerIdle, std::memory_order_release);
    state.notify_all();
  }
}

// Runs `task` on the main thread and the draw's workers, and returns when
// every one has finished it.
void RunOnAllThreads(JobTask task) {
  Task = task;
  for (int t = 2; t < 2 + JobWorkers; ++t) {
    Workers[std::size_t(t)].State.store(WorkerBusy, std::memory_order_release);
    Workers[std::size_t(t)].State.notify_one();
  }
  task(1);
  for (int t = 2; t < 2 + JobWorkers; ++t) WaitWhile(Workers[std::size_t(t)].State, WorkerBusy);
}

// Makes the workers this draw needs that do not run yet, threads 2..
// RenderWorkerCount in order; when one cannot be made, every worker is
// ended and the rest of the run draws on the main thread.
void EnsureWorkers() {
  JobWorkers = 0;
  const int threads = std::clamp(RenderWorkerCount, 1, RasterThreadMax);
  if (ShadingThreadsOn == 0 || threads < 2) return;
  static bool endAtExit = false;
  if (!endAtExit) {
    // Registered after every static of the platform's thread table is
    // made, so the workers end before it goes.
    std::atexit(EndShadingWorkers);
    endAtExit = true;
  }
  while (WorkersMade + 1 < threads) {
    const int t = WorkersMade + 2;
    Workers[std::size_t(t)].State.store(WorkerIdle, std::memory_order_relaxed);
    const ThreadHandle handle =
        MakeShadingThread != nullptr ? MakeShadingThread(t, WorkerBody) : StartThread(WorkerBody, t);
    if (handle == 0) {
      EndShadingWorkers();
      ShadingThreadsOn = 0;
      return;
    }
    Workers[std::size_t(t)].Handle = handle;
    ++WorkersMade;
  }
  JobWorkers = threads - 1;
}

// ---- Screen strips ---------------------------------------------------------------------

// With workers, the viewport is cut into strips of whole rows and each
// thread shades one strip at a time. A facet belongs to the strip of its
// top row and may reach into the next strip; the even strips are handed
// out first, then the odd ones, and an odd strip starts once the even
// strips on either side of it are done, so that no two threads ever write
// the same row, and a thread that loses its processor holds up only its
// two neighbours rather than every thread at a barrier. (Threads that
// claimed bands of rows as they filled spent most of a large view asleep
// on each other's bands: eight were no faster than one.) A facet taller
// than that is listed in every strip it crosses and each draws only its
// own rows.
//
// The facets are sorted into the strips in one pass over chunks of the job:
// each chunk, taken by one thread, lists its facets strip by strip in its
// own list, and a strip walks the chunks in order, so that each strip
// shades its facets in job order whichever thread sorted them. The strips
// of each half are handed out fullest first, which keeps the threads'
// shares level.
constexpr std::int32_t ChunkFacets = 16384;
constexpr std::uint32_t NoStrips = FacetNoStrips;
bool StripCamera = false;
// Each strip clears the depth of its rows before its facets, and their
// colour too unless the view's background was drawn before.
bool StripColourClears = false;
// The view's background is drawn by the main thread while the workers
// sort the facets into strips (the sorting reads no pixel).
bool StripBackground = false;
void ClearColour(const ViewportRecord& r);
std::int32_t StripHeight = 0, StripRows = 1, StripCount = 0, ChunkCount = 0;
// Per job index: the facet's first strip | last strip << 16, or NoStrips.
std::vector<std::uint32_t> FacetStrips;
// [chunk * (StripCount + 1) + strip]: where the strip's part of the
// chunk's list starts (the last entry its end).
std::vector<std::int32_t> ChunkStripStarts;
// Per chunk: job indices, strip by strip; the top bit marks a tall facet
// drawn in this strip's rows alone. Kept between draws for their room.
std::vector<std::vector<std::uint32_t>> ChunkLists;
constexpr std::uint32_t StripRowsOnly = 0x80000000u;
// Per thread: the count of each strip in the chunk in hand.
std::array<std::vector<std::int32_t>, RasterThreadMax + 1> ThreadStripCounts;
// The even strips fullest first, then the odd ones; the first half's
// length.
std::vector<std::int32_t> StripOrder;
std::int32_t EvenStrips = 0;
// Per strip: the draw (DrawSerial) it was last done in; an odd strip waits
// for its even neighbours' entries.
std::unique_ptr<std::atomic<std::uint32_t>[]> StripDone;
std::int32_t StripDoneCount = 0;
std::atomic<std::int32_t> NextChunk{0};
std::atomic<std::int32_t> NextStrip{0};

// The run holding job index k, from a run at or before it.
std::vector<ObjectRun>::const_iterator RunOf(std::int32_t k) {
  auto run = std::upper_bound(Runs.cbegin(), Runs.cend(), k, [](std::int32_t i, const ObjectRun& r) { return i < r.Start; });
  return run == Runs.cbegin() ? run : run - 1;
}

std::int32_t RunEnd(std::vector<ObjectRun>::const_iterator run) {
  return run + 1 != Runs.cend() ? (run + 1)->Start : JobTotal;
}

std::int32_t ChunkLast(std::int32_t chunk) {
  return std::int32_t(std::min<std::int64_t>(std::int64_t(chunk + 1) * ChunkFacets, JobTotal) - 1);
}

// Sorts the facets of the chunks this thread takes into their strips.
void SortChunks(int thread) {
  std::vector<std::int32_t>& counts = ThreadStripCounts[std::size_t(std::clamp(thread, 1, RasterThreadMax))];
  for (std::int32_t c = NextChunk.fetch_add(1, std::memory_order_relaxed); c < ChunkCount;
       c = NextChunk.fetch_add(1, std::memory_order_relaxed)) {
    counts.assign(std::size_t(StripCount), 0);
    std::int32_t k = c * ChunkFacets;
    const std::int32_t last = ChunkLast(c);
    for (auto run = RunOf(k); k <= last; ++run) {
      const bool open = ObjectOpen[run->Object] != 0;
      // The rows functions read the run's mesh and how its object is drawn
      // (its edges, picks and normals). The shading that follows sets the
      // object state again where it enters each run.
      PrepareObject(*run);
      const std::int32_t end = std::min(last, RunEnd(run) - 1);
      if (StripCamera) {
        CameraFacetStrips(run->First + (k - run->Start), run->First + (end - run->Start), open, StripHeight,
                          StripRows, FacetStrips.data() + k, counts.data());
        k = end + 1;
        continue;
      }
      for (; k <= end; ++k) {
        const std::int32_t f = run->First + (k - run->Start);
        std::int32_t top = 0, bottom = 0;
        if (!AxisFacetRows(f, open, StripHeight, top, bottom)) {
          FacetStrips[std::size_t(k)] = NoStrips;
          continue;
        }
        const std::int32_t s0 = top / StripRows, s1 = bottom / StripRows;
        FacetStrips[std::size_t(k)] = std::uint32_t(s0) | std::uint32_t(s1) << 16;
        if (s1 <= s0 + 1) ++counts[std::size_t(s0)];
        else
          for (std::int32_t strip = s0; strip <= s1; ++strip) ++counts[std::size_t(strip)];
      }
    }
    ShadedSubdivision = nullptr;
    // The chunk's list, strip by strip, in job order within each strip.
    std::int32_t* starts = ChunkStripStarts.data() + std::size_t(c) * std::size_t(StripCount + 1);
    std::int32_t listed = 0;
    for (std::int32_t strip = 0; strip < StripCount; ++strip) {
      starts[strip] = listed;
      const std::int32_t n = counts[std::size_t(strip)];
      counts[std::size_t(strip)] = listed;
      listed += n;
    }
    starts[StripCount] = listed;
    std::vector<std::uint32_t>& list = ChunkLists[std::size_t(c)];
    if (list.size() < std::size_t(listed)) list.resize(std::size_t(listed));
    for (k = c * ChunkFacets; k <= last; ++k) {
      const std::uint32_t strips = FacetStrips[std::size_t(k)];
      if (strips == NoStrips) continue;
      const std::uint32_t s0 = strips & 0xFFFFu, s1 = strips >> 16;
      if (s1 <= s0 + 1)
        list[std::size_t(counts[s0]++)] = std::uint32_t(k);
      else
        for (std::uint32_t strip = s0; strip <= s1; ++strip) list[std::size_t(counts[strip]++)] = std::uint32_t(k) | StripRowsOnly;
    }
  }
}

// The main thread draws the background first, then joins the sorting.
void SortChunksAndDrawBackground(int thread) {
  if (thread == 1 && StripBackground) ClearColour(ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)]);
  SortChunks(thread);
}

// Rows first..last of the depth buffer empty (with `depth`), and with
// `colour` of the colour buffer in the raster colour.
void ClearRows(const ViewportRecord& r, std::int32_t first, std::int32_t last, bool colour, bool depth = true) {
  if (last < first || r.ClientWidth <= 0) return;
  const std::size_t width = std::size_t(r.ClientWidth);
  if (colour && r.ColourBuffer != nullptr) {
    std::uint8_t* row = r.ColourBuffer + 3 * width * std::size_t(first);
    for (std::size_t x = 0; x < width; ++x) row[3 * x] = RasterColour.Red, row[3 * x + 1] = RasterColour.Green, row[3 * x + 2] = RasterColour.Blue;
    for (std::int32_t y = first + 1; y <= last; ++y) std::memcpy(row + 3 * width * std::size_t(y - first), row, 3 * width);
  }
  if (depth && r.DepthBuffer != nullptr) {
    auto* held = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
    std::fill(held + width * std::size_t(first), held + width * (std::size_t(last) + 1), EmptyDepth);
  }
}

// An odd strip waits until the even strips beside it are done (or the draw
// stops): they were all handed out before it, so none of them waits in
// turn.
void WaitForNeighbours(std::int32_t strip) {
  for (const std::int32_t neighbour : {strip - 1, strip + 1}) {
    if (neighbour < 0 || neighbour >= StripCount) continue;
    std::atomic<std::uint32_t>& done = StripDone[std::size_t(neighbour)];
    for (int spins = 0; done.load(std::memory_order_acquire) != DrawSerial; ++spins) {
      if (ShadedStop.load(std::memory_order_relaxed)) return;
      if (spins > 64) std::this_thread::yield();
    }
  }
}

void ShadeStrips(int thread) {
  RowClaimModeOfThread = RowClaimNone;
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  for (std::int32_t i = NextStrip.fetch_add(1, std::memory_order_relaxed);
       i < StripCount && !ShadedStop.load(std::memory_order_relaxed);
       i = NextStrip.fetch_add(1, std::memory_order_relaxed)) {
    const std::int32_t strip = StripOrder[std::size_t(i)];
    const std::int32_t top = strip * StripRows;
    const std::int32_t own = std::min(top + StripRows, StripHeight) - 1;
    const std::int32_t reach = std::min(top + 2 * StripRows, StripHeight) - 1;
    // An even strip clears the odd one below it too, before either is drawn.
    if (strip % 2 == 0) ClearRows(r, top, reach, StripColourClears);
    else WaitForNeighbours(strip);
    ThreadRowFirst = top;
    for (std::int32_t c = 0; c < ChunkCount && !ShadedStop.load(std::memory_order_relaxed); ++c) {
      const std::int32_t* starts = ChunkStripStarts.data() + std::size_t(c) * std::size_t(StripCount + 1);
      const std::uint32_t* facet = ChunkLists[std::size_t(c)].data() + starts[strip];
      const std::uint32_t* const end = ChunkLists[std::size_t(c)].data() + starts[strip + 1];
      while (facet != end && !ShadedStop.load(std::memory_order_relaxed)) {
        // The run of the next facet, then its facets of this strip.
        const auto run = RunOf(std::int32_t(*facet & ~StripRowsOnly));
        SwitchToRun(*run);
        const std::int32_t runEnd = RunEnd(run);
        const std::uint32_t* const first = facet;
        for (; facet != end && !ShadedStop.load(std::memory_order_relaxed); ++facet) {
          const std::int32_t k = std::int32_t(*facet & ~StripRowsOnly);
          if (k >= runEnd) break;
          ThreadRowLast = (*facet & StripRowsOnly) != 0 ? own : reach;
          run->Shader(thread, run->First + (k - run->Start));
        }
        FacetTimeCheck(std::int32_t(facet - first));
      }
    }
    StripDone[std::size_t(strip)].store(DrawSerial, std::memory_order_release);
  }
  ThreadRowFirst = 0;
  ThreadRowLast = 2147483647;
  RowClaimModeOfThread = RowClaimEach;
}

// The draw's job on the main thread and the workers, strip by strip, the
// buffers cleared strip by strip too (see StripColourClears). False, with
// nothing drawn or cleared, when the facets would take too many listings.
bool RunStripJob(bool camera) {
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  StripCamera = camera;
  StripHeight = r.ClientHeight;
  // About eight strips a thread, at least eight rows each.
  const std::int32_t threads = JobWorkers + 1;
  StripRows = std::max<std::int32_t>(8, (StripHeight + 8 * threads - 1) / (8 * threads));
  StripCount = (StripHeight + StripRows - 1) / StripRows;
  ChunkCount = std::int32_t((std::int64_t(JobTotal) + ChunkFacets - 1) / ChunkFacets);
  if (FacetStrips.size() < std::size_t(JobTotal)) FacetStrips.resize(std::size_t(JobTotal));
  ChunkStripStarts.resize(std::size_t(ChunkCount) * std::size_t(StripCount + 1));
  if (ChunkLists.size() < std::size_t(ChunkCount)) ChunkLists.resize(std::size_t(ChunkCount));
  NextChunk.store(0, std::memory_order_relaxed);
  RunOnAllThreads(SortChunksAndDrawBackground);
  // Tall facets are listed once per strip they cross. A view of many long
  // slivers could list each in every strip: past four listings a facet on
  // average the draw does without strips rather than take the memory.
  std::vector<std::int64_t> stripFacets(std::size_t(StripCount), 0);
  std::int64_t listed = 0;
  for (std::int32_t c = 0; c < ChunkCount; ++c) {
    const std::int32_t* starts = ChunkStripStarts.data() + std::size_t(c) * std::size_t(StripCount + 1);
    for (std::int32_t strip = 0; strip < StripCount; ++strip) stripFacets[std::size_t(strip)] += starts[strip + 1] - starts[strip];
    listed += starts[StripCount];
  }
  if (listed > 4 * std::int64_t(JobTotal) + 65536) return false;
  if (StripDoneCount < StripCount) {
    StripDone = std::make_unique<std::atomic<std::uint32_t>[]>(std::size_t(StripCount));
    StripDoneCount = StripCount;
  }
  StripOrder.clear();
  for (std::int32_t strip = 0; strip < StripCount; strip += 2) StripOrder.push_back(strip);
  EvenStrips = std::int32_t(StripOrder.size());
  for (std::int32_t strip = 1; strip < StripCount; strip += 2) StripOrder.push_back(strip);
  auto fuller = [&](std::int32_t a, std::int32_t b) {
    const std::int64_t fa = stripFacets[std::size_t(a)], fb = stripFacets[std::size_t(b)];
    return fa != fb ? fa > fb : a < b;
  };
  std::sort(StripOrder.begin(), StripOrder.begin() + EvenStrips, fuller);
  std::sort(StripOrder.begin() + EvenStrips, StripOrder.end(), fuller);
  NextStrip.store(0, std::memory_order_relaxed);
  RunOnAllThreads(ShadeStrips);
  return true;
}

// ---- Jobs and the time check -----------------------------------------------------------

void RunJob(std::int32_t first, std::int32_t last) {
  const std::int32_t threads = JobWorkers + 1;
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
  RunOnAllThreads(TakeFacets);
}

// Too slow: the shading fallback first, wireframe when that was tried, the
// mode is already below 4, or the draw took twice the budget. Several
// threads can find the same draw too slow at once; the first one decides,
// so one slow draw never takes both steps down.
void FallBack(double elapsed) {
  if (ShadedStop.exchange(true)) return;
  const std::uint32_t bit = 1u << std::clamp<int>(CurrentViewport, 0, 31);
  const bool shadedTried = (FallbackShadedBits.load() & bit) != 0;
  if (shadedTried || ShadedDisplayMode != 4 || elapsed >= ShadedWireBudget) FallbackWireBits.fetch_or(bit);
  else FallbackShadedBits.fetch_or(bit);
  FallbackPending.store(1);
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
  const DrawRegionRecord& region = DrawRegion[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
  ShadedViewExtent = {r.ClientWidth, r.ClientHeight, region.YMin, region.YMax};
  ShadedEdgesVisible = r.ShadedLines == 2;
  ShadedEdgesAll = r.ShadedLines == 3;
  ShadedTexturesOn = r.Textures != 0;
  ShadedShowNormals = r.Normals != 0;
}

// The object's part, in the calling thread's own state.
void PrepareObject(const ObjectRun& run) {
  const std::int32_t object = run.Object;
  const bool subdivisionPass = run.Subdivision != nullptr;
  ShadedObject = object;
  PreviewLightingObject = object;
  ShadedSubdivision = run.Subdivision;
  ShadedHiddenAtFrame = run.Hidden ? 1 : 0;
  ShadedBoneGhost = run.Ghost ? 1 : 0;
  ShadedSubdivOn = !subdivisionPass && run.SubdivOn ? 1 : 0;
  ShadedWireOnly = run.Hidden || run.Ghost || ShadedSubdivOn != 0 ? 1 : 0;
  ShadedShowSubSelection = !subdivisionPass && run.ShowSubSelection ? 1 : 0;
  ShadedSkinPoints = run.SkinPoints ? 1 : 0;
  ShadedWireColour = run.Wire;
  ShadedNormalColour = run.Normal;
  ShadedFlatUnlit = ShadedDisplayMode < 3 || ObjectRecords[object].CmpMatOn != 0;
  ShadedSmooth = ShadedDisplayMode == 4 && !run.Hidden && !run.Ghost && ObjectRecords[object].SmoothShading != 0 &&
                 ObjectRecords[object].CmpMatOn == 0;
  DrawSeeThrough = run.SeeThrough ? 1 : 0;
}

// The view's background, or without it the viewport background colour.
void ClearColour(const ViewportRecord& r) {
  if (DrawShadedBackground != nullptr) {
    DrawShadedBackground();
  } else if (r.ColourBuffer != nullptr) {
    // The first row pixel by pixel, the others copied from it, as the
    // strips clear theirs.
    ClearRows(r, 0, r.ClientHeight - 1, true, false);
  }
}

void ClearDepth(const ViewportRecord& r) {
  if (r.DepthBuffer != nullptr) {
    auto* depth = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
    std::fill(depth, depth + std::size_t(std::max(r.ClientWidth, 0)) * std::size_t(std::max(r.ClientHeight, 0)), EmptyDepth);
  }
}

// Per object: the draw shades it; and the view kind of the test.
std::vector<std::uint8_t> ObjectsShaded;
bool ShadedTestCamera = false;

// ---- Subdivided objects ---------------------------------------------------------------

// The subdivision passes of the draw, one per subdivided object shaded, with
// what the view's preparation made of each mesh. Kept between draws, so that
// their lists keep their room.
struct SubdivisionPrep {
  SubdivisionShading Shading;
  CachedMeshView Mesh;
  bool Smooth = false;
  std::vector<double> CameraPoints;
  std::vector<float> CornerNormals;
  std::vector<std::uint8_t> Flat;
  std::vector<std::array<double, 3>> Units;
  std::vector<std::pair<std::int32_t, std::int32_t>> Corners, Sorted;  // (point, facet)
  std::vector<std::int32_t> PointStarts;
};
std::vector<SubdivisionPrep> SubdivisionPreps;
std::size_t SubdivisionPrepCount = 0;
// Per object: its subdivision pass (index + 1 into SubdivisionPreps), 0 none.
std::vector<std::int32_t> SubdivisionPrepOf;
bool SubdivisionPrepCamera = false;

// The planes and smooth corner normals of a cached subdivided mesh as the
// view sees it (camera views: its points moved into camera space first).
// A facet facing the viewer (every facet of an open object) starts flat
// unless its record marks it so; two such facets at a corner within the
// object's smoothing angle add each other's unit normal into their corner
// normals there and are smooth. A facet left without a smooth neighbour is
// shaded flat. Writes only its own lists: objects may be prepared at once.
void PrepareViewportFacePlanes(SubdivisionPrep& prep) {
  const CachedMeshView& mesh = prep.Mesh;
  const std::int32_t object = prep.Shading.Object;
  const std::size_t points = std::size_t(std::max(0, mesh.PointCount));
  const std::size_t facets = std::size_t(std::max(0, mesh.FacetCount));
  if (SubdivisionPrepCamera) {
    prep.CameraPoints.resize(3 * points);
    for (std::size_t p = 0; p < points; ++p) {
      const Coords3 c = WorldToCamera({mesh.Xyz[3 * p], mesh.Xyz[3 * p + 1], mesh.Xyz[3 * p + 2]});
      prep.CameraPoints[3 * p] = c[0], prep.CameraPoints[3 * p + 1] = c[1], prep.CameraPoints[3 * p + 2] = c[2];
    }
  }
  const double* xyz = SubdivisionPrepCamera ? prep.CameraPoints.data() : mesh.Xyz;
  prep.Shading.Points = xyz;
  prep.Flat.assign(facets, 1);
  prep.CornerNormals.assign(9 * facets, 0.0f);
  prep.Shading.Flat = prep.Flat.data();
  prep.Shading.CornerNormals = prep.CornerNormals.data();
  if (!prep.Smooth) return;
  const bool open = ObjectOpen[std::size_t(object)] != 0;
  const std::array<double, 3>& towards = AxisViewDirection;
  prep.Units.resize(facets);
  prep.Corners.clear();
  for (std::size_t f = 0; f < facets; ++f) {
    const std::int32_t* c = mesh.Corners(int(f));
    const double* p0 = xyz + 3 * std::size_t(c[0]);
    const double* p1 = xyz + 3 * std::size_t(c[1]);
    const double* p2 = xyz + 3 * std::size_t(c[2]);
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e2[2] * e1[0], e2[1] * e1[0] - e1[1] * e2[0]};
    const double facing = open ? -1
                          : SubdivisionPrepCamera ? p0[0] * n[0] + p0[1] * n[1] + p0[2] * n[2]
                                                  : n[0] * towards[0] + n[1] * towards[1] + n[2] * towards[2];
    std::uint8_t flat = std::uint8_t(mesh.SmoothOff(int(f)) & ~2u);
    if (facing < 0 && flat == 0) {
      flat = 2;
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (length > 1e-9)
        for (double& v : n) v /= length;
      prep.Units[f] = {n[0], n[1], n[2]};
      for (int k = 0; k < 9; ++k) prep.CornerNormals[9 * f + std::size_t(k)] = float(n[k % 3]);
      for (int k = 0; k < 3; ++k) prep.Corners.emplace_back(c[k], std::int32_t(f));
    }
    prep.Flat[f] = flat;
  }
  // The corners by point, in linear time: a counting sort over the points.
  prep.PointStarts.assign(points + 1, 0);
  for (const auto& c : prep.Corners) ++prep.PointStarts[std::size_t(c.first) + 1];
  for (std::size_t p = 1; p <= points; ++p) prep.PointStarts[p] += prep.PointStarts[p - 1];
  prep.Sorted.resize(prep.Corners.size());
  for (const auto& c : prep.Corners) prep.Sorted[std::size_t(prep.PointStarts[std::size_t(c.first)]++)] = c;
  const ObjectRecord& record = ObjectRecords[std::size_t(object)];
  const bool joinAll = record.SmoothAngle > 179.9;
  const double limit = std::cos(record.SmoothAngle * 0.017453292519943295);
  auto addAt = [&](std::int32_t f, std::int32_t point, const std::array<double, 3>& n) {
    const std::int32_t* c = mesh.Corners(f);
    const int k = c[0] == point ? 0 : c[1] == point ? 1 : 2;
    float* out = &prep.CornerNormals[9 * std::size_t(f) + 3 * std::size_t(k)];
    out[0] += float(n[0]), out[1] += float(n[1]), out[2] += float(n[2]);
  };
  const auto& sorted = prep.Sorted;
  for (std::size_t j = 0; j + 1 < sorted.size(); ++j) {
    const auto [point, first] = sorted[j];
    for (std::size_t i = j + 1; i < sorted.size() && sorted[i].first == point; ++i) {
      const std::int32_t second = sorted[i].second;
      const auto& a = prep.Units[std::size_t(first)];
      const auto& b = prep.Units[std::size_t(second)];
      if (!joinAll && !(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] >= limit)) continue;
      addAt(first, point, b);
      addAt(second, point, a);
      prep.Flat[std::size_t(first)] = 0;
      prep.Flat[std::size_t(second)] = 0;
    }
  }
}

// The cached meshes of the subdivided objects the draw shades, fetched on
// the main thread (a missing cache is made there), then prepared side by
// side.
void PrepareSubdividedObjects(bool camera) {
  SubdivisionPrepCount = 0;
  SubdivisionPrepOf.assign(ObjectsShaded.size(), 0);
  for (std::int32_t object = 1; object <= ObjectCount; ++object) {
    if (ObjectsShaded[std::size_t(object)] == 0 || ObjectRecords[std::size_t(object)].SubdivisionOn == 0) continue;
    CachedMeshView mesh;
    if (!CachedViewportMesh(object, &mesh)) continue;
    if (mesh.FacetCount <= 0 || mesh.Xyz == nullptr) continue;
    if (SubdivisionPreps.size() <= SubdivisionPrepCount) SubdivisionPreps.emplace_back();
    SubdivisionPrep& prep = SubdivisionPreps[SubdivisionPrepCount++];
    prep.Mesh = mesh;
    prep.Shading = {};
    prep.Shading.Object = object;
    prep.Shading.FacetCount = mesh.FacetCount;
    prep.Shading.Facets = mesh.Facets;
    prep.Shading.FacetBytes = mesh.FacetBytes;
    prep.Shading.CornersAt = mesh.CornersAt;
    prep.Shading.FlagsAt = mesh.FlagsAt;
    prep.Shading.UvAt = mesh.UvAt;
    const ObjectRecord& record = ObjectRecords[std::size_t(object)];
    prep.Smooth = ShadedDisplayMode == 4 && record.SmoothShading != 0 && record.CmpMatOn == 0 &&
                  ObjectKind[std::size_t(object)] < KindLight;
    SubdivisionPrepOf[std::size_t(object)] = std::int32_t(SubdivisionPrepCount);
  }
  SubdivisionPrepCamera = camera;
  RunRangesOnShadingThreads({{0, std::int32_t(SubdivisionPrepCount) - 1}}, [](std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i <= last; ++i) PrepareViewportFacePlanes(SubdivisionPreps[std::size_t(i)]);
  }, 1);
}

// ---- The runs of an object and its point overlays --------------------------------------

struct ObjectLook {
  bool Hidden = false, Ghost = false, SkinPoints = false, PointsShown = false, SubSelection = false,
       MarkPoints = false;
};

ObjectLook LookOf(std::int32_t object) {
  ObjectLook look;
  look.Hidden = IsObjectHiddenAtFrame(object);
  const bool boneMode = RunningEditorMode() == BoneEditorMode;
  look.Ghost = boneMode && !IsBoneObject(object) && !IsSkinObject(object);
  look.SkinPoints = BoundPointsShown(object);
  look.PointsShown = SelectionMode == 1 && ActiveOrSelected(object);
  look.SubSelection = CurrentFrame == 0 && ObjectHasSubSelection[std::size_t(object)] == 1;
  look.MarkPoints = (look.SkinPoints || look.SubSelection || look.PointsShown) && ObjectOpen[std::size_t(object)] == 0;
  return look;
}

void AddObjectRuns(std::int32_t object, const ViewportRecord& view, bool camera) {
  const ObjectLook look = LookOf(object);
  ColourBytes wire = ObjectWireColourBytes(object);
  if (look.Hidden && !look.Ghost) wire = FadedColourBytes(wire);
  ObjectRun run;
  run.Object = object;
  run.Hidden = look.Hidden;
  run.Ghost = look.Ghost;
  run.SkinPoints = look.SkinPoints;
  run.ShowSubSelection = look.SubSelection && (SelectionMode == 2 || look.SkinPoints);
  run.SeeThrough = IsSkinObject(object) && (RunningEditorMode() == BoneEditorMode || view.SkinTransparency != 0);
  run.SubdivOn = ObjectRecords[std::size_t(object)].SubdivisionOn != 0;
  auto rgb = [](const ColourBytes& c) { return RasterRgb{std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])}; };
  run.Wire = rgb(wire);
  run.Normal = rgb({std::min(wire[0] + 128, 255), std::min(wire[1] + 128, 255), std::min(wire[2] + 128, 255)});
  const bool worked = ActiveOrSelected(object);
  // The control mesh of a subdivided object is shown only while it is
  // worked on.
  if (!run.SubdivOn || worked) {
    run.First = ObjectFirstFacet[std::size_t(object)];
    run.Start = JobTotal;
    run.Shader = camera ? ShadeCameraFacet : ShadeAxisFacet;
    Runs.push_back(run);
    JobTotal += ObjectLastFacet[std::size_t(object)] - ObjectFirstFacet[std::size_t(object)] + 1;
  }
  const std::int32_t prep = SubdivisionPrepOf[std::size_t(object)];
  if (prep == 0) return;
  const SubdivisionShading& mesh = SubdivisionPreps[std::size_t(prep - 1)].Shading;
  if (worked) run.Wire = rgb(SubdivisionSurfaceColourBytes(wire));
  run.Subdivision = &mesh;
  run.First = 0;
  run.Start = JobTotal;
  run.Shader = camera ? ShadeCameraSubdivFacet : ShadeAxisSubdivFacet;
  Runs.push_back(run);
  JobTotal += mesh.FacetCount;
}

// ---- The points' pixels -----------------------------------------------------------------

// The pixel of every point of the objects a camera view shades, once per
// draw (a point is a corner of some six facets), on the shading threads.
std::vector<ScreenPoint> PointScreen;

void ProjectShadedPoints() {
  std::vector<IndexRange> ranges;
  std::int32_t end = 0;
  for (const ObjectRun& run : Runs) {
    if (run.Subdivision != nullptr) continue;
    const auto o = std::size_t(run.Object);
    if (ObjectLastPoint[o] < ObjectFirstPoint[o]) continue;
    ranges.push_back({std::max(ObjectFirstPoint[o], 0), ObjectLastPoint[o]});
    end = std::max(end, ObjectLastPoint[o] + 1);
  }
  if (ranges.empty()) return;
  if (PointScreen.size() < std::size_t(end)) PointScreen.resize(std::size_t(end));
  RunRangesOnShadingThreads(ranges, [](std::int32_t first, std::int32_t last) {
    // Only corners in front of the near plane are read.
    ProjectCameraPointRange(PointDisplayX.data(), PointDisplayY.data(), PointDisplayZ.data(), first, last,
                            PointScreen.data());
  });
  ShadedCameraScreen = PointScreen.data();
}

// Which points of a closed object lie on a facet turned to the viewer (2),
// only on facets turned away (1) or on none (0), for the point overlays.
void MarkVisiblePoints(std::int32_t object, bool camera) {
  const auto o = std::size_t(object);
  for (std::int32_t p = std::max(ObjectFirstPoint[o], 1); p <= ObjectLastPoint[o]; ++p) PointVisibleMark[std::size_t(p)] = 0;
  const std::array<double, 3>& towards = AxisViewDirection;
  for (std::int32_t f = std::max(ObjectFirstFacet[o], 1); f <= ObjectLastFacet[o]; ++f) {
    const std::int32_t c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    double p[3][3];
    for (int k = 0; k < 3; ++k) p[k][0] = PointDisplayX[c[k]], p[k][1] = PointDisplayY[c[k]], p[k][2] = PointDisplayZ[c[k]];
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double facing = camera ? p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2]
                                 : n[0] * towards[0] + n[1] * towards[1] + n[2] * towards[2];
    for (const std::int32_t point : c) {
      std::uint8_t& mark = PointVisibleMark[std::size_t(point)];
      if (facing < 0) mark = 2;
      else if (mark == 0) mark = 1;
    }
  }
}

// The points of an object being edited over its shading: the picked ones
// marked, the others as dots (camera views) or small squares (axis views)
// in the object's line colour; the bone tool's bound skin points in the
// facet colour; a NURBS patch's control points. Points only on facets
// turned away are left out on closed meshes.
void DrawPointOverlays(std::int32_t object, const ViewportRecord& view, bool camera) {
  const auto o = std::size_t(object);
  const int kind = ObjectKind[o];
  if (kind != KindMesh && kind != KindNurbsPatch) return;
  const ObjectLook look = LookOf(object);
  if (look.Hidden || look.Ghost) return;
  const bool nurbs = kind == KindNurbsPatch;
  if (nurbs && !(ActiveOrSelected(object) && (view.ShadedLines == 2 || view.ShadedLines == 3 || look.PointsShown)))
    return;
  if (!nurbs && (IsBoneObject(object) || !(look.SkinPoints || look.SubSelection || look.PointsShown))) return;
  // Closed surfaces leave out the points that only facets turned away
  // hold; axis views mark every control point of a patch.
  const bool marks = look.MarkPoints && (camera || !nurbs);
  if (marks) MarkVisiblePoints(object, camera);
  ColourBytes wire = ObjectWireColourBytes(object);
  const bool checked = ObjectRenderFlag[o] > 8;
  auto colour = [](int k) {
    const auto& c = InterfaceColourBytes[std::size_t(k)];
    UseRasterColour(c[0], c[1], c[2]);
  };
  auto useWire = [&] { UseRasterColour(wire[0], wire[1], wire[2]); };
  for (std::int32_t p = std::max(ObjectFirstPoint[o], 1); p <= ObjectLastPoint[o]; ++p) {
    const auto i = std::size_t(p);
    // A patch's other points are its surface's, not points to pick.
    if (nurbs && !IsNurbsControlPoint(object, p)) continue;
    if (marks && PointVisibleMark[i] == 1) continue;
    if (!camera && PointMark[i] == 255) continue;
    const bool picked = (PointFlags[i] & 1u) != 0;
    const bool bound = look.SkinPoints && BoundPointMarked(object, p);
    const double x = PointDisplayX[i], y = PointDisplayY[i], z = PointDisplayZ[i];
    const std::int32_t sx = camera ? 0 : PointScreenX[i], sy = camera ? 0 : PointScreenY[i];
    const std::int32_t depth = camera ? 0 : std::int32_t(std::min<std::int64_t>(std::int64_t(PointScreenDepth[i]) + DepthBias, 2147483646));
    auto dot = [&] {
      if (camera) checked ? DrawCameraDot(x, y, z) : DrawCameraDotUnchecked(x, y, z);
      else RasterRectOutlineDepth(sx - 1, sy - 1, sx + 1, sy + 1, depth);
    };
    auto selectedMarker = [&](std::int32_t extra) {
      if (camera) checked ? DrawCameraSelectedPoint(x, y, z) : DrawCameraSelectedPointUnchecked(x, y, z);
      else DrawSelectedPointMarker(sx, sy, depth + extra);
    };
    if (nurbs) {
      if (picked) {
        selectedMarker(0);
        continue;
      }
      if (bound) colour(3);
      else useWire();
      if (camera) {
        checked ? DrawCameraSquare(2, x, y, z) : DrawCameraSquareUnchecked(2, x, y, z);
        dot();
      } else {
        RasterRectOutlineDepth(sx - 1, sy - 1, sx + 1, sy + 1, depth);
        RasterRectOutlineDepth(sx - 2, sy - 2, sx + 2, sy + 2, depth);
      }
      continue;
    }
    if (picked && look.SubSelection && SelectionMode == 1) {
      selectedMarker(1);
    } else if (picked && look.SubSelection && SelectionMode == 2) {
      colour(1);
      dot();
    } else if (bound) {
      colour(3);
      dot();
    } else if (look.PointsShown) {
      useWire();
      dot();
    }
  }
}

// The part of a draw both views share: state, background, pool, objects.
std::uint8_t DrawShaded(bool camera) {
  const int v = std::clamp<int>(CurrentViewport, 0, ViewportRecordMax);
  const ViewportRecord& r = ViewportRecords[v];
  ShadedStop.store(false);
  ShadedFacetCount.store(0);
  ShadedDisplayMode = r.DisplayMode;
  EnsureWorkers();
  if (InteractiveRedraw != 0) {
    RedrawStartTime = TimerSeconds();
    if ((FallbackShadedBits.load() >> v & 1u) != 0 && ShadedDisplayMode == 4) ShadedDisplayMode = 3;
  }
  SetRasterColour(std::uint8_t(RedOf(ViewportBackRgb)), std::uint8_t(GreenOf(ViewportBackRgb)),
                  std::uint8_t(BlueOf(ViewportBackRgb)));
  const bool strips = JobWorkers > 0 && r.ColourBuffer != nullptr && r.DepthBuffer != nullptr && r.ClientWidth > 0 &&
                      r.ClientHeight > 0;
  StripColourClears = strips && DrawShadedBackground == nullptr;
  StripBackground = strips && !StripColourClears;
  if (!strips) ClearColour(r);
  if (!strips) ClearDepth(r);
  // One job over the facets of every object shaded: no thread waits for
  // the others at the end of each object.
  Runs.clear();
  JobTotal = 0;
  // Which objects the view shades, side by side: the camera's test reads
  // every point of every object.
  ObjectsShaded.assign(std::size_t(std::max<std::int32_t>(ObjectCount, 0)) + 1, 0);
  ShadedTestCamera = camera;
  RunRangesOnShadingThreads({{1, ObjectCount}}, [](std::int32_t first, std::int32_t last) {
    const ViewportRecord& view = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
    for (std::int32_t object = first; object <= last; ++object)
      ObjectsShaded[std::size_t(object)] = ShadedObjectDrawn(object, view, ShadedTestCamera) ? 1 : 0;
  }, 1);
  PrepareSubdividedObjects(camera);
  for (std::int32_t object = 1; object <= ObjectCount; ++object) {
    if (ObjectsShaded[std::size_t(object)] == 0) continue;
    AddObjectRuns(object, r, camera);
  }
  PrepareView(r);
  if (camera) ProjectShadedPoints();
  ++DrawSerial;
  if (++ShadedDrawSerial == 0) ShadedDrawSerial = 1;
  if (!strips || !RunStripJob(camera)) {
    if (StripColourClears) ClearColour(r);
    if (strips) ClearDepth(r);
    if (JobTotal > 0) RunJob(0, JobTotal - 1);
  }
  if (!ShadedStop.load())
    for (std::int32_t object = 1; object <= ObjectCount; ++object)
      if (ObjectsShaded[std::size_t(object)] != 0) DrawPointOverlays(object, r, camera);
  ObjectTimeCheck();
  DrawSeeThrough = 0;
  ShadedCameraScreen = nullptr;
  return ShadedStop.load() ? 255 : 0;
}

}  // namespace

namespace {

std::vector<IndexRange> RangePieces;
std::atomic<std::int32_t> NextRangePiece{0};
void (*RangeBody)(std::int32_t, std::int32_t) = nullptr;

void TakeRangePieces(int) {
  for (std::int32_t i = NextRangePiece.fetch_add(1, std::memory_order_relaxed); i < std::int32_t(RangePieces.size());
       i = NextRangePiece.fetch_add(1, std::memory_order_relaxed))
    RangeBody(RangePieces[std::size_t(i)].First, RangePieces[std::size_t(i)].Last);
}

}  // namespace

void RunRangesOnShadingThreads(const std::vector<IndexRange>& ranges, void (*body)(std::int32_t first, std::int32_t last),
                               std::int32_t pieceLength) {
  pieceLength = std::max<std::int32_t>(pieceLength, 1);
  std::int64_t total = 0;
  for (const IndexRange& range : ranges) total += std::max<std::int64_t>(0, std::int64_t(range.Last) - range.First + 1);
  EnsureWorkers();
  // Short work is not worth waking the workers for.
  if (JobWorkers == 0 || total < 2 * std::int64_t(pieceLength)) {
    for (const IndexRange& range : ranges)
      if (range.Last >= range.First) body(range.First, range.Last);
    return;
  }
  RangePieces.clear();
  for (const IndexRange& range : ranges)
    for (std::int64_t first = range.First; first <= range.Last; first += pieceLength)
      RangePieces.push_back({std::int32_t(first), std::int32_t(std::min<std::int64_t>(first + pieceLength - 1, range.Last))});
  RangeBody = body;
  NextRangePiece.store(0, std::memory_order_relaxed);
  RunOnAllThreads(TakeRangePieces);
}

namespace {
void (*PlainTask)() = nullptr;
}  // namespace

void RunOnShadingThreads(void (*task)()) {
  EnsureWorkers();
  if (JobWorkers == 0) {
    task();
    return;
  }
  PlainTask = task;
  RunOnAllThreads([](int) { PlainTask(); });
}

void EndShadingWorkers() {
  for (int t = 2; t < 2 + WorkersMade; ++t) {
    Workers[std::size_t(t)].State.store(WorkerExit, std::memory_order_release);
    Workers[std::size_t(t)].State.notify_all();
  }
  for (int t = 2; t < 2 + WorkersMade; ++t) {
    CloseThread(Workers[std::size_t(t)].Handle);
    Workers[std::size_t(t)].Handle = 0;
    Workers[std::size_t(t)].State.store(WorkerIdle, std::memory_order_relaxed);
  }
  WorkersMade = 0;
  JobWorkers = 0;
}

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

std::uint8_t DrawShadedViewThreaded() { return DrawShaded(true); }

std::uint8_t DrawShadedAxisViewThreaded() {
  static constexpr std::array<std::array<double, 3>, 7> Directions = {
      {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  AxisViewDirection = Directions[std::clamp<int>(ShadedAxisProjection.ViewKind, 0, 6)];
  return DrawShaded(false);
}

}  // namespace hv
