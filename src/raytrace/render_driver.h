// The render driver: turns the prepared camera-space scene into the image
// in RenderBuffer, in progressive passes on the main thread and the workers.
//
// Rendering one frame, for a caller:
//  1. Copy the render settings into Trace (ray_context.h) and set the
//     per-render flags of render_buffers.h; size RenderBuffer (zeroed) and
//     the side buffers whose flags are on to Trace.Width x Trace.Height;
//     LoadSceneTextureMaps when TextureMapsStale is set.
//  2. Clear TraceStopRequested, ClearShadowBlockerCache, SetViewForImage.
//  3. TransformSceneToCamera (it also collects the lights), then
//     PrepareSceneForRender, then RenderScene(), which calls RenderImage
//     (InstallRaytraceHooks sets RenderImageCall).
//  4. TransformSceneToWorld and FreeRenderTrees. Raise TraceStopRequested
//     from any thread (or in CheckRenderAbortCall) to stop: the image keeps
//     what was drawn so far and the workers have ended when RenderImage
//     returns. A buffer smaller than the image stops it before any pixel.
//
// Contents: row job / entry points / pass schedule
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace hv {

// ---- Pass job ----------------------------------------------------------------
// Written by the main thread before it starts the workers on a pass (in a
// field render, on one row), read by every thread while it runs. The rows
// are gathered into bands, the rows the window shows together, and the work
// is cut into items that the threads take through RenderItemCounter, one
// atomic step per item rather than per pixel: a run of a row's traced pixels
// in a tracing pass, a strip of columns over all of one band's rows (top to
// bottom) in the anti-aliasing pass. The threads go on from band to band
// without waiting for each other; only the end of a pass waits for all of
// them, as the next pass draws over its blocks. A strip waits for the same
// strip of the band above, whose bottom row it reads as anti-aliased. The
// main thread shows each band once all its items are done. Progress is
// counted only through RenderPixelCounter, once per item.
struct RowJob {
  std::int32_t Row = 0;
  std::int32_t ColumnStart = 0;
  std::int32_t ColumnStep = 1;
  std::int32_t BlockSize = 1;
  bool AntiAliasPass = false;
  bool QuarterResolution = false;
};
constexpr int MaxBandRows = 64;
// Traced pixels per item of a tracing pass; columns per anti-aliasing strip.
constexpr int BandItemPixels = 16;
constexpr int BandStripColumns = 8;
struct PassJob {
  // Anti-aliasing in strips: the neighbours come from AntiAliasImageCopy
  // (antialias.h) except the one above, which its strip has finished.
  bool Strips = false;
  std::int32_t RowCount = 0;
  std::int32_t BandCount = 0;
  std::int32_t ItemCount = 0;
  std::int32_t StripCount = 0;  // items per band when in strips
  std::vector<RowJob> Rows;
  std::vector<std::int32_t> RowBand;
  // The first item of each row (tracing passes); [RowCount] ends.
  std::vector<std::int32_t> RowFirstItem;
  // The first row and the first item of each band; [BandCount] ends.
  std::vector<std::int32_t> BandFirstRow;
  std::vector<std::int32_t> BandFirstItem;
};
inline PassJob RenderPass;
inline std::atomic<std::int32_t> RenderItemCounter{0};
inline std::atomic<std::int32_t> RenderPixelCounter{0};
inline std::int32_t RenderPixelTotal = 1;
inline std::uint8_t PhotonMapsActive = 0;
inline std::uint8_t FireObjectsPresent = 0;
// Whether a spot of the render lights the air (IsVolumetricSpot): cleared
// by the passes of a render without one, so that its rays do not look.
inline std::uint8_t VolumetricSpotsPresent = 1;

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

// One image: clears the side buffers, runs the passes on this thread and
// the pool's workers, runs the post effects that are switched on.
void RenderImage();
// The current pass job on thread 1 together with the workers of the
// pool (core/parallel.h); returns when every item is done.
void RenderPassMainThread();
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
