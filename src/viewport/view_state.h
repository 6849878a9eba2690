// The state every drawer of one viewport shares while DrawViewport draws it:
// which viewport and view kind, its drawing region and device context, the
// drawing flags, the per-object and per-point marks of the view, and the
// flags other subsystems raise around a redraw.
//
// Main thread only, except that the shaded workers read the region and the
// projected points of the view being drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/scene.h"
#include "platform/surface.h"
#include "raytrace/ray_context.h"
#include "viewport/raster.h"

namespace hv {

// ---- The viewport being drawn -------------------------------------------------

// DrawRegion, DepthScale, EmptyDepth and ShadedOverlayOn live with the
// rasteriser (raster.h).
inline std::int32_t RegionWidth(const DrawRegionRecord& r) { return r.XMax - r.XMin + 1; }
inline std::int32_t RegionHeight(const DrawRegionRecord& r) { return r.YMax - r.YMin + 1; }

// The view kind of the viewport being drawn, 0..6.
inline std::int32_t CurrentViewKind = 0;
// Where GDI-style drawing of the viewport goes: a context on the viewport's
// bitmap (OpenGL) or on its window.
inline Handle CurrentDrawDc = 0;

// ---- Drawing flags ------------------------------------------------------------

// Overlay lines carry a depth and are depth-tested.
inline std::uint8_t OverlayDepthOn = 0;
// Set while a camera view is drawn into a viewport.
inline std::uint8_t RenderIntoViewportFlag = 0;
// Set while a camera view is drawn with the group's shown flags saved and
// the lights, the camera and what viewport renders leave out hidden (the
// redraw's camera view, and a frame a render draws); DrawingRenderFrame
// while that frame is a render's.
inline std::uint8_t CameraVisibilitySaved = 0;
inline std::uint8_t DrawingRenderFrame = 0;
// Whether the object was shown in the current group when the camera view
// began: its saved flag while CameraVisibilitySaved is set.
bool ShownWhenViewBegan(int object);

// ---- Flags raised around a redraw by the frame, the tools and the renders -------

inline std::uint8_t ViewportLayoutBusy = 0;      // the layout is being built
inline std::uint8_t ViewportResizePending = 0;   // a splitter or window drag runs
inline std::uint8_t ProgramBusy = 0;             // a render or an export runs
inline std::uint8_t CameraBoxesOnly = 0;         // camera drags with show-as-box
inline std::uint8_t AxisBoxesOnly = 0;           // view drags with show-as-box
// The tools' overlays are left out: set by a mouse handler around a redraw
// it overlays itself, and by the project browser from the opening of a
// scene until the running mode has refreshed itself for it.
inline std::uint8_t ToolOverlaysOff = 0;

// ---- Marks of the view -----------------------------------------------------------

// Per object, ObjectRenderFlag (the tracer's, raytrace/ray_context.h): 0 not
// drawn in the view; axis views 16 drawn; camera views 1 wholly inside the
// view cone, 16 crossing its border, 8 drawn untested. One array for both:
// the ray-traced frame culls by what the camera view marked.

// Per point (indexed like the point arrays, grown by EnsureViewPointCapacity):
// the projected screen position and depth of the points of the objects drawn
// in the current axis view. The drawers also use the scene's PointMark (255:
// the point lies outside the viewport) and PointVisibleMark (2 on a facet
// drawn turned to the viewer, 1 only on facets turned away, 0 on none).
inline std::vector<std::int32_t> PointScreenX, PointScreenY, PointScreenDepth;
// Grows the per-point arrays of the view, the scene's two marks included, to
// hold points 0..lastPoint.
void EnsureViewPointCapacity(int lastPoint);

// RasterColour from channel values 0..255, and back as three bytes.
inline void UseRasterColour(int r, int g, int b) {
  SetRasterColour(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}
inline std::array<std::uint8_t, 3> RasterColourBytes() {
  return {RasterColour.Red, RasterColour.Green, RasterColour.Blue};
}

// The view-kind test of the drawers.
inline bool IsCameraViewKind(int kind) { return kind == 0; }

}  // namespace hv
