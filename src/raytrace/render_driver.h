// The render driver: turns the prepared camera-space scene into the image
// in RenderBuffer, in progressive passes on the main thread and the workers.
//
// Rendering one frame, for a caller:
//  1. Copy the render settings into Trace (ray_context.h) and set the
//     per-render flags of render_buffers.h; size RenderBuffer (zeroed) and
//     the side buffers whose flags are on to Trace.Width x Trace.Height.
//  2. Clear TraceStopRequested; set the view for the image (SetViewForImage).
//  3. TransformSceneToCamera, PrepareSceneForRender, then RenderScene(),
//     which calls RenderImage (InstallRaytraceHooks sets RenderImageCall).
//  4. Move the scene back and FreeRenderTrees. Raise TraceStopRequested
//     from any thread (or CheckRenderAbortCall) to stop: the image keeps
//     what was drawn so far and the workers are ended before RenderImage
//     returns.
//
// Contents: row job / entry points / pass schedule
#pragma once

#include <atomic>
#include <cstdint>

namespace hv {

// ---- Row job -----------------------------------------------------------------
// Written by the main thread before it starts the workers on a row, read by
// every thread while the row runs. Columns are handed out only through
// RenderColumnCounter, progress only through RenderPixelCounter.
struct RowJob {
  std::int32_t Row = 0;
  std::int32_t ColumnStep = 1;
  std::int32_t BlockSize = 1;
  bool AntiAliasPass = false;
  bool QuarterResolution = false;
};
inline RowJob RenderRowJob;
inline std::atomic<std::int32_t> RenderColumnCounter{0};
inline std::atomic<std::int32_t> RenderPixelCounter{0};
inline std::int32_t RenderPixelTotal = 1;
// Set by any thread whose anti-aliasing pass rewrote a pixel of the row.
inline std::atomic<bool> RowChanged{false};
inline std::uint8_t PhotonMapsActive = 0;
inline std::uint8_t FireObjectsPresent = 0;

// The row the progress line has reached, for CheckRenderAbortCall (0 in a
// preview render).
inline std::int32_t RenderProgressRow = 0;

// ---- Effects built elsewhere ------------------------------------------------
// Each runs only while it is installed and its gate of render_buffers.h is
// on; the post effects run on the main thread after the passes, in this
// order, and are skipped once the render was stopped.
struct RenderEffectCalls {
  void (*BuildPhotonMaps)() = nullptr;
  void (*DrawStarField)() = nullptr;
  void (*DrawParticlesIntoImage)() = nullptr;
  void (*ApplyObjectHalo)() = nullptr;
  void (*ApplyDepthOfField)() = nullptr;
  void (*DrawSparkles)() = nullptr;
  void (*DrawLensFlares)() = nullptr;
  void (*DrawPrecipitation)() = nullptr;
};
inline RenderEffectCalls RenderEffects;

// Tests refuse a worker here to see the single-threaded fallback; while
// unset every worker may start.
inline bool (*RenderWorkerMayStart)(int thread) = nullptr;
// Set for the rest of the run once a worker could not be started.
inline std::atomic<bool> RenderWorkersFailed{false};

// ---- Entry points --------------------------------------------------------------

// One image: clears the side buffers, starts the workers, runs the passes,
// ends the workers, runs the post effects that are switched on.
void RenderImage();
// The current row job on thread 1 together with the workers; returns when
// every thread has finished its share.
void RenderRowMainThread();
// Body of worker `thread` (2..MaxRenderThreads); returns 77 when told to exit.
int RenderWorkerThread(int thread);
// Workers running now (0 outside a render or when single-threaded).
int RunningRenderWorkers();
// The workers of the last render that ran to their end (tests).
int LastRenderWorkerCount();

// ---- Pass schedule -------------------------------------------------------------

// The first column and the column step of row y in the progressive pass of
// block size `pass` (8, 4, 2, 1), so that each pass traces only pixels no
// earlier pass traced.
void PassColumnSchedule(int pass, int y, int& start, int& step);

}  // namespace hv
