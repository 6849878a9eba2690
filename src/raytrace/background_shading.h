// The colour of a ray that leaves the scene: the background gradient
// across the image, the sky, or the background image stretched over the
// image, with the air along the ray mixed in. Any render thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// The loaded background image: RGB bytes, rows of BackgroundImageWidth
// texels from the top (empty when none is loaded). Loaded before a render
// with the texture maps and only read while it runs.
inline std::vector<std::uint8_t> BackgroundImagePixels;
inline std::int32_t BackgroundImageWidth = 0;
inline std::int32_t BackgroundImageHeight = 0;

// The air of the render (fog and atmosphere); they are computed by the
// atmosphere code when it is installed, and stay off without it.
inline std::uint8_t GroundFogActive = 0;
inline std::uint8_t AtmosphereActive = 0;
inline std::uint8_t FogLightingOn = 0;
// Opacity A (0..1) and the air colour over the segment from a to b.
inline void (*IntegrateAirCall)(int thread, double length, const Coords3& a, const Coords3& b,
                                double& opacity, Coords3& airColour) = nullptr;
// Mixes the air colour into c by the opacity.
void BlendAtmosphereColour(double opacity, Coords3& c, const Coords3& airColour);
// The sky of background modes 1 and 2 (px = -1 for a secondary ray along
// direction from origin); black while unset.
inline void (*ShadeSkyCall)(int thread, int px, int py, double opacity, const Coords3& origin,
                            const Coords3& direction, Coords3& colour) = nullptr;

// Colour of the thread's context for pixel (px, py), or with px = -1 for
// the ray from origin along direction.
void ShadeBackground(int thread, int px, int py, const Coords3& origin = {},
                     const Coords3& direction = {});
Coords3 ShadeGradientBackground(int px, int py);
// The image texel blend for pixel (x, y) of the rendered image; black
// without an image.
Coords3 SampleBackgroundImage(int x, int y);

}  // namespace hv
