// Light glows and lens flares: for every light that shows a glow, ring,
// star or flare spots, whether and how the camera sees it (in front, in
// the widened view cone, not hidden, through transparent surfaces and the
// air), then the glow, ring and star composite around its image point and
// the flare spots along the line from the light through the image centre.
//
// Main thread, after the workers have finished (a post effect).
#pragma once

#include <cstdint>

#include "core/scene.h"
#include "environment/colour_maps.h"

namespace hv {

// The constant maps of the glow's halo and ring and of the three spot
// styles.
inline constexpr ColorMap HaloGlowColourMap =
    MakeColorMap({{0, 255, 255, 255}, {20, 48, 48, 255}, {40, 48, 255, 48}, {60, 255, 255, 48},
                  {80, 255, 48, 48}, {100, 0, 0, 0}});
inline constexpr ColorMap RingGlowColourMap =
    MakeColorMap({{0, 0, 0, 0}, {20, 0, 0, 255}, {40, 0, 255, 0}, {60, 255, 255, 0},
                  {80, 255, 0, 0}, {100, 0, 0, 0}});
inline constexpr ColorMap FaintSpotColourMap =
    MakeColorMap({{0, 255, 255, 255}, {10, 255, 255, 255}, {25, 195, 195, 195}, {45, 77, 77, 77},
                  {64, 51, 51, 51}, {100, 0, 0, 0}});
inline constexpr ColorMap ColouredSpotColourMap =
    MakeColorMap({{0, 32, 32, 32}, {76, 64, 64, 64}, {82, 48, 48, 255}, {86, 48, 255, 48},
                  {90, 255, 255, 48}, {94, 255, 48, 48}, {100, 0, 0, 0}});
inline constexpr ColorMap PlainSpotColourMap =
    MakeColorMap({{0, 51, 51, 51}, {50, 102, 102, 102}, {90, 255, 255, 255}, {100, 0, 0, 0}});

// Every light's glow, star and spots (installed as the driver's lens-flare
// effect).
void DrawLensFlares();
// The glow, ring and star composite of one light around image point (sx,
// sy); s is the star's pixel size, P the light's render-space position,
// colours as bytes; blocked when the light itself is hidden.
void DrawLightGlow(int light, double scale, int sx, int sy, int starPixels, const Coords3& p,
                   const int colour1[3], const int colour2[3], bool blocked);
// The flare spots along the line from (sx, sy) through the image centre.
void DrawFlareSpots(int light, int sx, int sy, double scale, double depth, const int colour1[3],
                    const int colour2[3]);

}  // namespace hv
