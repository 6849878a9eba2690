// The lighting of the shaded views. They light with the ray tracer's own
// preview lighting (raytrace/shading.h: the light model of a render, with
// fall-off, spot cones, contrast, highlights, area lights and gleam, but no
// shadows), so a mend to the light model shows in both. This places the
// lights for the view being drawn and hands the lighting the material of
// the facet. Positions and normals are in one space: world space for the
// axis views, camera space with the eye at the origin for camera views.
#pragma once

#include "core/scene.h"

namespace hv {

struct ShadedFacetLook;

// Marks the lights that light the view (listed lights shown when it began
// and not switched off at the frame) active in LightActive and the other
// listed lights inactive, lists the shown area lights in RenderEmitterList
// and places each active light (LightRenderPosition, LightRenderDirection):
// in camera space with the view rotation loaded (toCamera), else in world
// space.
void CollectPreviewLights(bool toCamera);
// The lit colour (0..1, each at most 1) of a point of `object` with the
// base colour `base` and the highlight and gleam of `look`, seen along the
// unit direction `view` from the eye. The OpenGL views pass the object they
// draw; the software shaders pass 0 and light for PreviewLightingObject,
// which the draw sets to the object it draws. Reads only the lights placed
// and writes only the thread's own viewport context
// (ViewportShadingContext, raytrace/ray_context.h), never a render
// worker's, so the shading threads may call it at once.
Coords3 PreviewLitColour(int thread, int object, const Coords3& position, const Coords3& view,
                         const Coords3& normal, const Coords3& base, const ShadedFacetLook& look);

// The base colour of the object's facets: its first material layer's
// colour, or interface colour 3 when facets are drawn in one colour.
Coords3 PreviewBaseColour(int object);

}  // namespace hv
