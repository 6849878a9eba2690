// The world tree walks' ball tests eight balls at a time, in AVX, where the
// processor has it: WideBallTestsOn is set once, at start-up, by a
// processor check, and the walks keep the plain four-lane forms
// (ball_tests.h) for every other processor. Each lane of a wide form does
// the plain form's arithmetic operation by operation (no fused
// multiply-add), so both give the same answers to the last bit.
#pragma once

#include <cstdint>

#include "raytrace/ball_tests.h"

namespace hv {

// 1 where the processor runs AVX (and the tests have not turned it off).
inline std::uint8_t WideBallTestsOn = 0;
// Whether the processor and its system run AVX.
bool WideBallTestsAvailable();

// Bit k set where the ray meets ball k of the eight stored side by side at
// x (their x at x[0..7], then their y, z and radii: a run of a world-tree
// list's FacetSpheres), k < count <= 8. Only where WideBallTestsAvailable.
std::uint32_t RayMeetsSideBySideBallsWide(const float* x, int count, const BallRay& ray);
// Bit k set where the ray meets ball k of `count` (<= 32) stored one after
// another, centre and radius (a list's ChunkSpheres). Only where
// WideBallTestsAvailable.
std::uint32_t RayMeetsBallsInRowWide(const float* balls, int count, const BallRay& ray);

}  // namespace hv
