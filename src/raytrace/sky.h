// The sky of background modes 1 and 2: a colour-map gradient by elevation
// (optionally broken up by noise) or a sky coloured by the distance from
// the suns, sun glows and anti-aliased sun discs, in mode 2 up to ten cloud
// layers on a dome with wind, stripes and self-shading, a primary and a
// secondary rainbow, and the star image dimmed by clouds and air. The sky
// is symmetric about the horizon: a ray below it sees the sky of its
// mirrored direction. Any render thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/scene.h"
#include "environment/colour_maps.h"

namespace hv {

// Guards the per-sun visibility statistics the rays add to.
inline std::mutex SkyVisibilityLock;

// The colour of the sky for pixel (px, py), or with px = -1 for the
// camera-space ray from origin along direction; opacity is the air's in
// front of the sky. Channels at most 1.
void ShadeSky(int thread, int px, int py, double opacity, const Coords3& origin,
              const Coords3& direction, Coords3& colour);
// The noise factor of the gradient (1 when the sky turbulence is off).
double SkyTurbulence(double x, double y, double z);
// Distance to the cloud shell of unit height along a direction of height
// y (0..1): 15 at the zenith, about 276.7 at the horizon.
double CloudShellDistance(double y);
// True when the ray meets the camera-facing disc of squared radius r2
// around centre.
bool RayMeetsSunDisc(const Coords3& origin, const Coords3& direction, const Coords3& centre,
                     double r2);
// The two fixed rainbow ramps.
const ColorMap& RainbowRamp();
const ColorMap& SecondRainbowRamp();

}  // namespace hv
