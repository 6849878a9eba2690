// Facet planes and smooth corner normals of the objects a frame traces,
// prepared object by object on the render threads.
//
// The objects are handed out through one shared counter; each per-object
// step writes only its own object's facet entries and keeps its corner list
// in its own storage, so no lock is taken. The main thread works as thread
// 1 and returns only when every worker has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace hv {

// The shared counters of the run-once parallel loops (one loop at a time).
inline std::atomic<std::int32_t> WorkCounter{0};
inline std::int32_t WorkCounterEnd = 0;

// Prepares every object the render needs (area lights and traced meshes
// that the camera sees, or that secondary rays can reach). With `balls`
// (one mark per object, from 0), the facet balls (render_setup.h) of the
// marked objects that are prepared in ranges of facets are made in the
// pass over their facets that makes the planes, and their marks cleared;
// the caller makes the balls of the objects still marked.
void PrepareObjectsParallel(std::vector<std::uint8_t>* balls = nullptr);
// Objects of many facets are prepared first, each by all the render threads
// at once over ranges of its facets and points.
// Runs body(lo, hi) over 0..count split into one range per render thread
// on this thread and the pool's workers (core/parallel.h). Returns when
// every range is done.
void RunFacetRanges(int count, const std::function<void(int, int)>& body);
// Runs body(part) for part 0..parts-1 on this thread and up to parts - 1
// workers of the pool (core/parallel.h), each part once; a part is not a
// thread's index. Returns when every part is done.
void RunOnRenderThreads(int parts, const std::function<void(int)>& body);
// Planes (FacetPlanes of scene.h) and, for smooth
// objects, the corner normals and flat marks (FacetSmoothOff 2 = smooth but
// without a joined non-coplanar neighbour, shaded flat).
void PrepareObjectForRender(int object);

// What the viewport loop needs to know of the view it prepares for.
struct ViewportPrepView {
  int ViewKind = 0;          // 0 the camera view (points in camera space), 1..6 the axis views,
                             // -1 every facet counts as facing (world space for OpenGL)
  bool Interactive = false;  // a drag is in progress: the smooth-facet budget applies
  int DisplayMode = 0;
  bool SkinsHidden = false;
  bool BonesHidden = false;
};
// Smooth facets a view of display mode 4 may prepare during a drag before
// it is drawn in a cheaper mode.
constexpr std::int32_t ViewportSmoothFacetBudget = 200000;
// Runs task() on the calling thread and on a pool's workers at once, and
// returns when every one has finished it.
using ThreadPoolRunner = void (*)(void (*task)());
// Prepares the objects the view marked in ObjectRenderFlag: planes, and for
// smooth objects the corner normals of the facets that face the viewer.
// True when a drag's budget was passed; the preparation then stops early.
// Objects of many facets are prepared first, each by all the threads of
// core/parallel.h at once, as the render's are; the others are shared out
// over the threads of `pool` (the viewports pass the shading workers they
// keep), else over the pool of core/parallel.h.
bool PrepareObjectsForViewport(const ViewportPrepView& view, ThreadPoolRunner pool = nullptr);
// The per-object step of that loop.
void PrepareObjectForViewport(int object, int viewKind);

}  // namespace hv
