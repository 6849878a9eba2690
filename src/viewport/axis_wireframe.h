// The axis views (kinds 1..6) in display modes 0 and 1: every drawn
// object's facet edges with its selection made visible (selected facets
// filled half-tone, their normals, square markers on points), through
// OpenGL or the pixel buffers; the boxes-only display of view drags; and
// the GDI grid of the OpenGL and box paths.
//
// DrawViewport calls these after SetAxisViewOrigin, ComputeAxisViewBounds
// and ProjectAxisViewPoints (axis_projection.h).
#pragma once

#include <array>
#include <cstdint>

namespace hv {

void DrawAxisWireframeGl();
void DrawAxisWireframeRaster();
void DrawObjectsAsBoxes();
// The grid on CurrentDrawDc; nothing when GridOn is 0 or lines would be
// closer than 5 pixels.
void DrawAxisGrid();
// The background of a GDI-drawn view: the window colour unless the picture
// is on and strictly larger than the region both ways, then the grid and
// the picture.
void FillGlViewBackground(bool grid);
// The half-tone fill of a selected facet (stipple pattern 2, depth-tested)
// from its three screen corners, cut to the viewport first when a corner
// lies outside.
void FillSelectedFacet(const std::array<std::int32_t, 3>& x, const std::array<std::int32_t, 3>& y,
                       const std::array<std::int32_t, 3>& depth);
// Sutherland-Hodgman clipping of the n points of ScreenPolyX/Y/Depth
// against the right, bottom, left and top edges of the viewport; the new
// count, 0 when fewer than 3 points are left.
int ClipScreenPolygon(int n);
// The current viewport's background picture, centred, on CurrentDrawDc
// (OpenGL path only).
void DrawViewportPicture();

}  // namespace hv
