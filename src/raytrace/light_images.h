// The colour with which a light arrives at a point: its own colour, or the
// texel of the image it projects (a slide or a window pattern) times that
// colour. Spot lights project with perspective, the others straight along
// their axis; outside an untiled image a light that shines only through
// its image gives black.
//
// Any render or photon thread: reads the light tables and images only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// The light's colour at the render-space point (installed as
// LightColourAtPointCall); false when the light has no image.
bool GetLightColourAtPoint(int thread, int light, const Coords3& p, Coords3& colour);
// The image texel at image-plane coordinates (u, v); false outside.
bool LookupLightImage(int light, double u, double v, Coords3& texel);
// Centring or tiling of an image position: the real form (bilinear) moves
// (u, v) and gives the texel in (ix, iy); the integer form moves (ix, iy).
bool WrapLightImageCoordinates(int width, int height, double& u, double& v, int& ix, int& iy,
                               bool bilinear, bool tile);
Coords3 SampleLightImageTexel(const std::uint8_t* pixels, int width, int ix, int iy);
Coords3 SampleLightImageBilinear(const std::uint8_t* pixels, int width, int height, int ix,
                                 int iy, double fx, double fy, bool tile);

}  // namespace hv
