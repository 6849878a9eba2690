// Scan conversion of the shaded camera views: the thread's camera-space
// polygon (viewport/polygon_fill.h) is projected, textured polygons are cut
// into pieces small enough for screen-linear texture steps to look right
// under perspective, and six converters fill the pieces with the exact
// perspective depth of every pixel, computed from the facet's plane.
//
// Threads: everything here runs on the thread that hands the polygon over
// and touches only that thread's ShadeContext and, under the row claims,
// the viewport buffers.
#pragma once

#include <array>
#include <cstdint>

#include "core/view_projection.h"

namespace hv {

// The projection of the camera view being drawn, as the shading workers
// read it: a camera-space point (X, Y, Z) lies at x = round(X f / Z) +
// ProjectionCentreX, y = ProjectionCentreY - round(Y f / Z). The shaded
// view copies ViewportView here before its jobs run.
inline ViewProjection ShadedProjection{1, 0, 0, 1, 1, {0, 0, 0, 0}};

using CameraPoint = std::array<double, 3>;

// The pixel of a camera-space point in front of the eye (z > 0), placed
// exactly as the converters place a polygon's vertex.
struct ScreenPoint {
  std::int32_t X = 0, Y = 0;
};
ScreenPoint ProjectCameraPoint(double x, double y, double z);
// The same for points first..last of the coordinate lists, into out[first..
// last]; points at or behind the plane z = 1 are left as they are.
void ProjectCameraPointRange(const double* x, const double* y, const double* z, std::int32_t first, std::int32_t last,
                             ScreenPoint* out);

// Projects and fills the thread's n-vertex polygon; a textured one (not a
// grid plane) is cut into fan triangles and at most 64 pieces each while it
// is large on screen.
void FillCameraPolygon(int thread, bool smooth, int n, bool textured);
// Midpoint subdivision of one fan triangle whose values are in slots 0..2.
void SubdivideCameraTriangleFlat(int thread, int level, bool textured, CameraPoint a,
                                 CameraPoint b, CameraPoint c);
void SubdivideCameraTriangleGouraud(int thread, int level, bool textured, CameraPoint a,
                                    CameraPoint b, CameraPoint c);
// Fills the thread's untextured polygon of n vertices whose screen
// positions are in place (projected by ProjectCameraPoint): rows yTop..
// yBottom - 1, as FillCameraPolygon fills it after projecting.
void FillProjectedCameraPolygon(int thread, bool smooth, int n, std::int32_t yTop, std::int32_t yBottom);
// Choose the converter by textured and the transparent flag.
void ScanCameraFlat(int thread, int n, bool textured, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraGouraud(int thread, int n, bool textured, std::int32_t yTop, std::int32_t yBottom);
// The converters: rows yTop..yBottom - 1 of the n screen vertices.
void ScanCameraFlatSolid(int thread, int n, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraFlatStippled(int thread, int n, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraFlatTextured(int thread, int n, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraGouraudSolid(int thread, int n, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraGouraudStippled(int thread, int n, std::int32_t yTop, std::int32_t yBottom);
void ScanCameraGouraudTextured(int thread, int n, std::int32_t yTop, std::int32_t yBottom);

}  // namespace hv
