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

namespace hv {

// The shared counters of the run-once parallel loops (one loop at a time).
inline std::atomic<std::int32_t> WorkCounter{0};
inline std::int32_t WorkCounterEnd = 0;

// Prepares every object the render needs (area lights and traced meshes
// that the camera sees, or that secondary rays can reach).
void PrepareObjectsParallel();
// Worker body of that loop; returns 77.
int ObjectPrepWorkerThread(int thread);
// Planes (FacetNormalX..FacetPlaneOffset of scene.h) and, for smooth
// objects, the corner normals and flat marks (FacetSmoothOff 2 = smooth but
// without a joined non-coplanar neighbour, shaded flat).
void PrepareObjectForRender(int object);

}  // namespace hv
