// The light editor's flat preview of one light's own image effects: the
// glow disc, the halo, the ring, the star rays and the lens-flare spots,
// drawn from the light's record into an image of the preview's size with
// the light near the centre (or, with flare spots, a third of the way in
// from the top-left corner so that the spots have room to run across).
// The largest effect is scaled to reach half the image; the light's
// GlobalScale is not applied here. The profiles of the halo, ring and
// spots are the render's own (raytrace/lens_flares.h). Main thread.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// True when the light has an effect the flat preview can show: its glow,
// star, ring or flare spots switched on and a mode above ambient.
bool LightHasImageEffects(int light);

// Draws the light's effects into rgb (width x height, 3 bytes a pixel, rows
// top down; resized and cleared first). Pixels no effect reaches stay black.
void DrawLightEffects(int light, int width, int height, std::vector<std::uint8_t>& rgb);

}  // namespace hv
