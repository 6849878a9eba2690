// The threaded software shading of the viewports in display modes 2..4:
// camera views through the scene camera, axis views orthographically. The
// facets of every object the view shades form one job. On one thread the
// job runs in order; with workers (up to seven, kept from the first draw
// that needs them to the end of the program) the viewport is cut into
// strips of rows, the facets are sorted into the strips they reach, and
// the main thread and the workers take whole strips, so that no two
// threads write the same row. Each thread sets its own object state where
// its facets enter a new object, and the depth buffer makes the image
// independent of which thread drew which facet. During a drag the draw
// watches the clock and gives up when it is too slow, asking the redraw
// for a cheaper mode.
//
// Threads: the entry points run on the main thread. Workers touch only the
// facet shaders, their own ShadeContext and object state and, within their
// strip's rows (or under the row claims when the draw does without
// strips), the viewport buffers; the flags below are atomics because any
// thread sets them during a job.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/threads.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Results for the redraw ------------------------------------------------------

// Bit v: draw viewport v in mode 3 rather than 4 (shading fallback), or as
// wireframe (wire fallback). FallbackPending says one was set. The redraw
// reads and clears all three.
inline std::atomic<std::uint32_t> FallbackShadedBits{0};
inline std::atomic<std::uint32_t> FallbackWireBits{0};
inline std::atomic<std::uint8_t> FallbackPending{0};

// ---- Draw state ------------------------------------------------------------------------

// The draw was given up; set by any thread, cleared at the start of a draw.
inline std::atomic<bool> ShadedStop{false};
// The first and the last job index of the current job.
inline std::atomic<std::int32_t> JobNextIndex{0};
inline std::atomic<std::int32_t> JobLastIndex{-1};
// Facets handed out in this draw while the time check is on.
inline std::atomic<std::int32_t> ShadedFacetCount{0};
// The clock at the start of the draw (seconds).
inline double RedrawStartTime = 0;
// Seconds a drag's redraw may take before it falls back, and before it
// falls back to wireframe at once.
constexpr double ShadedTimeBudget = 0.25;
constexpr double ShadedWireBudget = 0.5;

// 255 while the draws may use worker threads; cleared for the rest of the
// run when a worker cannot be made. The start-up sets it from the render
// thread count.
inline std::uint8_t ShadingThreadsOn = 255;

// Starts worker `thread` (2..8) running body(thread) and returns its
// handle, 0 when the thread cannot be made, as StartThread does. Tests
// replace it.
using ShadingThreadMaker = ThreadHandle (*)(int thread, int (*body)(int));
inline ShadingThreadMaker MakeShadingThread = nullptr;

// Draws the background of the current viewport into its colour buffer;
// without it the colour buffer is filled with the viewport background. The
// draw clears the depth buffer itself.
inline void (*DrawShadedBackground)() = nullptr;

// ---- Entry points ------------------------------------------------------------------------

// The shaded camera view of CurrentViewport. The scene is in camera space
// (PointDisplayX/Y/Z) and ShadedProjection is set. True (255) when the
// draw was given up, with a fallback flag set for the redraw.
std::uint8_t DrawShadedViewThreaded();
// The shaded axis view of CurrentViewport, with ShadedAxisProjection set.
std::uint8_t DrawShadedAxisViewThreaded();

// Whether the camera view draws an object: not when all its points lie
// behind the near plane or beyond one side of the view cone, always when
// its box holds the eye.
bool CameraViewShowsObject(std::int32_t object);
// Whether a shaded draw of the view shades the object's facets: the view's
// preparation marked it (ObjectRenderFlag), it is a surface (not a light,
// the camera or the background), bones and skins the view hides are left
// out, and a camera view also leaves out what the camera must not see.
bool ShadedObjectDrawn(std::int32_t object, const ViewportRecord& view, bool camera);

// Calls body(first, last) for pieces of the inclusive ranges given, each
// piece at most pieceLength long, spread over the shading workers and the
// main thread (on the main thread alone when there are fewer than two
// pieces' worth); returns when every piece is done. Each call of the body
// may write only the elements of its own piece. Main thread, between draws.
struct IndexRange {
  std::int32_t First = 0, Last = -1;
};
void RunRangesOnShadingThreads(const std::vector<IndexRange>& ranges, void (*body)(std::int32_t first, std::int32_t last),
                               std::int32_t pieceLength = 8192);

// Runs task() on the main thread and the shading workers (RenderWorkerCount
// threads in all, made as the draws make them) and returns when every one
// has finished it; on the main thread alone while the draws use no
// workers. Main thread, between draws: the viewports' object preparation
// shares its objects out this way rather than start threads of its own.
void RunOnShadingThreads(void (*task)());

// The draws keep their workers from the first draw that asks for them to
// the end of the program; this ends them now (the next threaded draw makes
// them again). Main thread, between draws.
void EndShadingWorkers();

}  // namespace hv
