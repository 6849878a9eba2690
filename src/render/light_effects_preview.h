// The light editor's flat preview of one light's own image effects: the
// glow disc, the halo, the ring, the star rays and the lens-flare spots,
// drawn from the light's record into an image of the preview's size with
// the light near the centre (or, with flare spots, a third of the way in
// from the top-left corner so that the spots have room to run across).
// The largest effect is scaled to reach half the image; the light's
// GlobalScale is not applied here. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "environment/colour_maps.h"

namespace hv {

// The fixed profiles of the effects (red as strength unless the map is a
// rainbow).
inline constexpr ColorMap FlareSpotProfileMap =
    MakeColorMap({{0, 51, 51, 51}, {50, 102, 102, 102}, {90, 255, 255, 255}, {100, 0, 0, 0}});
inline constexpr ColorMap FaintSpotProfileMap =
    MakeColorMap({{0, 255, 255, 255}, {10, 255, 255, 255}, {25, 195, 195, 195}, {45, 77, 77, 77},
                  {64, 51, 51, 51}, {100, 0, 0, 0}});
inline constexpr ColorMap RainbowSpotMap =
    MakeColorMap({{0, 32, 32, 32}, {76, 64, 64, 64}, {82, 48, 48, 255}, {86, 48, 255, 48},
                  {90, 255, 255, 48}, {94, 255, 48, 48}, {100, 0, 0, 0}});
inline constexpr ColorMap RingRainbowMap =
    MakeColorMap({{0, 0, 0, 0}, {20, 0, 0, 255}, {40, 0, 255, 0}, {60, 255, 255, 0}, {80, 255, 0, 0},
                  {100, 0, 0, 0}});
inline constexpr ColorMap HaloRainbowMap =
    MakeColorMap({{0, 255, 255, 255}, {20, 48, 48, 255}, {40, 48, 255, 48}, {60, 255, 255, 48},
                  {80, 255, 48, 48}, {100, 0, 0, 0}});

// True when the light has an effect the flat preview can show: its glow,
// star, ring or flare spots switched on and a mode above ambient.
bool LightHasImageEffects(int light);

// Draws the light's effects into rgb (width x height, 3 bytes a pixel, rows
// top down; resized and cleared first). Pixels no effect reaches stay black.
void DrawLightEffects(int light, int width, int height, std::vector<std::uint8_t>& rgb);

}  // namespace hv
