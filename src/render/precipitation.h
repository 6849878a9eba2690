// Rain and snow: a particle effect of the background, not traced. A
// vertical cylinder of radius and half-height PrecipitationScale around the
// camera holds the particles; they are placed before a render, moved on
// from frame to frame of an animation (those that leave the cylinder come
// back on the upwind side), and blended over the finished image: rain as
// short grey streaks along each particle's last step, snow as small white
// brushes. Nearer particles are larger and stronger; nothing is depth
// tested. The effect exists only while the background is shown.
//
// Main thread only: placement in the render drivers before and between
// frames, drawing after the render workers have ended.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// Rows per particle: position x, y, z; rain adds its streak vector (rows
// 3..5), snow its own offset into the noise field (rows 6..8).
constexpr int RainRows = 6, SnowRows = 9;

// Row r of particle slot k is PrecipitationBuffer[k * rows + r].
inline std::vector<float> PrecipitationBuffer;
inline std::int32_t PrecipitationRowsPerParticle = 0;
inline std::uint8_t PrecipitationMemoryFailed = 0;
inline std::int32_t PrecipitationParticleCount = 0;
// The particle generator's state carried from one placement to the next.
inline std::int32_t PrecipitationSeed = 999;

// 0 allocates and places the particles, 1 moves them on by one frame, 2
// releases them.
void PreparePrecipitation(int kind);
// Blends every particle into the render image and shows it.
void DrawPrecipitation();
// The drawing steps, in camera space; x (0..1) grows with the distance from
// the camera. A streak is clipped to the view cone, a flake outside it is
// left out; (x0, y0) is the streak's head.
void DrawRainStreak(Coords3 head, Coords3 tail, double x);
void DrawSnowFlake(const Coords3& head, double x);
void RasterRainStreak(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double x);

// The step of the thinning rule for a w x h image: particle j of the count
// is taken when floor(j / step) exceeds the number taken so far, so that
// smaller images hold fewer particles.
double PrecipitationThinningStep(int width, int height);
// The number of particles that rule takes of `count`.
std::int32_t ThinnedPrecipitationCount(std::int32_t count, int width, int height);

}  // namespace hv
