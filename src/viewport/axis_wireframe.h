// The axis views (kinds 1..6) in display modes 0 and 1: every drawn
// object's facet edges with its selection made visible (selected facets
// filled half-tone, their normals, square markers on points), through
// OpenGL or the pixel buffers; the boxes-only display of view drags; and
// the GDI grid of the OpenGL and box paths.
//
// DrawViewport calls these after SetAxisViewOrigin, ComputeAxisViewBounds
// and ProjectAxisViewPoints (axis_projection.h).
#pragma once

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
// The current viewport's background picture, centred, on CurrentDrawDc
// (OpenGL path only).
void DrawViewportPicture();

}  // namespace hv
