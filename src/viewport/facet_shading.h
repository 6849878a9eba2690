// The facet shaders of the shaded views: one facet of ShadedObject is lit
// by the display mode, clipped to what can be drawn, handed over to the
// fillers through the thread's ShadeContext and outlined. Camera views read
// the camera-space points (PointDisplayX/Y/Z after the move to camera
// space); axis views project the world points orthographically.
//
// Threads: every routine here runs on the thread given and writes only its
// ShadeContext and, through the fillers and thread lines, the viewport
// buffers. The scene and the shaded-draw state are constant during a job.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The orthographic projection of the axis view being drawn (kinds 1..6):
// screen position origin +/- coordinate x scale on the kind's two axes.
struct AxisScanProjection {
  std::int16_t ViewKind = 1;
  double Scale = 1;
  double OriginX = 0, OriginY = 0, OriginZ = 0;
};
inline AxisScanProjection ShadedAxisProjection{};

// Lighting of one point of a facet: colour (0..1 reals, each at most 1
// afterwards) lit at `position` seen along `view` with unit `normal`. The
// light set of the draw installs it; without it a head light is used.
using ShadedLightingFunction = std::array<double, 3> (*)(int thread, const std::array<double, 3>& position,
                                                         const std::array<double, 3>& view,
                                                         const std::array<double, 3>& normal,
                                                         const std::array<double, 3>& colour);
inline ShadedLightingFunction ShadedLighting = nullptr;
// The base colour (0..1 reals) of a facet of ShadedObject; without it
// every facet is light grey.
using ShadedBaseColourFunction = std::array<double, 3> (*)(std::int32_t object, std::int32_t facet);
inline ShadedBaseColourFunction ShadedBaseColour = nullptr;

// The depth value of a camera-space distance z: -round((z - 0.5) x
// DepthScale) in 64 bits, held above the empty depth so that no distance
// of the scene wraps around or ties with an empty pixel.
std::int32_t CameraVertexDepth(double z);

// Shades facet f (a global facet number of ShadedObject) as `thread`.
void ShadeCameraFacet(int thread, std::int32_t f);
void ShadeAxisFacet(int thread, std::int32_t f);

// Clips the thread's screen triangle to the viewport rectangle; the number
// of vertices left, or 0 when fewer than three remain.
int ClipThreadScreenPolygon(int thread, bool smooth);

}  // namespace hv
