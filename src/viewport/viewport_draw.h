// Drawing one viewport window: the only drawing entry of the interactive
// viewports, reached through RedrawViewportWindow (viewport_redraw.h).
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "raytrace/object_prep.h"
#include "viewport/viewport_records.h"

namespace hv {

// Brings the viewport window up to date. A marked viewport (its bit in
// ViewportRedrawBits), or an OpenGL viewport without a bitmap, is drawn
// again by its view kind and display mode, with the overlays and its
// label, and its mark cleared; any other is repainted from its kept image
// (the colour buffer, or the bitmap with OpenGL). Windows that are no
// viewport are ignored.
void DrawViewport(WindowId window);

// Draws the scene of viewport v into its kept image (colour buffer or
// bitmap) as a marked redraw does, without showing it: the frame of
// DrawViewport, also used by the tests' pictures.
void RenderViewportImage(int v);

// A frame of a display-mode render: the camera scene of record 0 (view 0,
// projection already set up) in the record's display mode, into its colour
// buffer, or with OpenGL into its bitmap. No name, light symbols or edit
// overlays. A software frame needs the colour and depth buffers; without an
// OpenGL context the software code draws the frame. True when OpenGL drew
// it (into the bitmap).
bool DrawCameraSceneForRender();

// What the object preparation needs of the view (kind 0 the camera view in
// camera space, 1..6 the axis views, -1 world space for OpenGL's camera).
ViewportPrepView PrepView(const ViewportRecord& view, int kind, bool interactive);

// A facet's look in the shaded views, software and OpenGL alike: its
// material colour, transparency and, with ShadedTexturesOn, its bitmap.
struct ShadedFacetLook;
void ShadedFacetLookOfMaterial(std::int32_t object, std::uint32_t facetFlags, ShadedFacetLook& out);

}  // namespace hv
