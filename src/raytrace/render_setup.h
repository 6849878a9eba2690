// The per-frame set-up over the objects, around the move into camera space:
// the small-object group before it, and after it every per-facet and
// per-object table the tracer reads, the projected facets, the traced
// pixel rectangle and the two face trees.
#pragma once

#include <cstdint>

namespace hv {

// Groups the small objects into object slot 0 when more than 24 are drawn
// and secondary rays are needed (never for a viewport draw).
void GroupSmallObjectsForRender();
// SmallObjectBounds and SmallObjectCentre over the small objects; false
// when there is none.
bool ComputeSmallObjectBounds();
// Everything the tracer reads, after TransformSceneToCamera.
void PrepareSceneForRender();
// Centroid and radius of each facet of the object (FacetBalls of
// scene.h).
void ComputeFaceCentroidsAndRadii(int object);
void ComputeFaceCentroidAndRadius(const int& facet);
// Sizes the tracer's own per-facet arrays to the facet arrays of the scene
// (main thread, before the workers start); false when memory is short.
bool SizeRenderFacetArrays();

}  // namespace hv
