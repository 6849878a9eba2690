// The overlays drawn over a view's scene: the lamp and spot symbols (axis
// and camera views), the shaded area beyond the world limit and the axis
// indicator of the axis views, and the camera frustum drawn onto the axis
// view windows.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

// Rim points 0..11 of a spot's cone and point 12 on its axis 3000 units
// out, in world space (BuildSpotConeOutline).
inline std::array<Coords3, 13> SpotConePoints{};
inline std::array<std::int32_t, 2> SpotApexScreen{};

// ---- Axis views --------------------------------------------------------------------

// A world point on the axis view's screen, rounded, with its depth + 1
// while OverlayDepthOn (else depth 0).
struct OverlayPoint {
  std::int32_t x = 0, y = 0, z = 0;
};
OverlayPoint ProjectOverlayPoint(const Coords3& p);

void DrawLightSymbols();
void DrawLampSymbol(int object, double r, double g, double b);
void BuildSpotConeOutline(int object);
void DrawSpotConeOutline(int object, double r, double g, double b);
void DrawWorldLimitArea();
void DrawAxisIndicator();
// On CurrentDrawDc (the window) with GDI: the camera's picture pyramid, a
// box at the camera and its viewing axis.
void DrawCameraFrustum();

// ---- Camera views --------------------------------------------------------------------

// boxMode: called from the boxes-only display.
void DrawLightSymbolsCameraView(bool boxMode);
void DrawSpotConeCameraView(int object, double x, double y, double z, double r, double g, double b);

// The light's colour in the symbols, faded when it (or, for a fire child,
// its fire object) is switched off at the frame.
std::array<double, 3> LightSymbolColour(int light);
// Turns a point of the light's own frame (x along the spot's axis) by its
// direction angles and moves it to the light.
Coords3 LightFrameToWorld(int light, const Coords3& p);

}  // namespace hv
