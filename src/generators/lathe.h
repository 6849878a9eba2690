// The lathe builder: every profile point swept about the y axis in
// LatheSegments steps through LatheAngle degrees. Points on the axis become
// single points (their side facets fans, their ring copies welded away); a
// partial sweep may be closed by caps; the pattern dialog adds waves to a
// range of points ring by ring.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// Pattern waves of a pattern build: 0 outward humps, 1 inward, 2 a sine.
inline std::int16_t PatternMode = 0;
// First and last profile point the waves move.
inline std::array<std::int32_t, 2> PatternRange{1, 1};
inline double PatternPeriod = 3;
inline double PatternAmplitude = 10;
// The ellipsoid primitive's z factor.
inline std::uint8_t EllipsoidZScaleOn = 0;
inline double EllipsoidZScale = 1;
// Profile points on the axis in the last build.
inline std::int16_t AxisPointCount = 0;

// Builds object ObjectCount + 1 from the profile store and the lathe
// parameters (profile_store.h).
void BuildLatheObject();
// Moves the inner axis points of a profile that touches the axis more than
// twice just off it, so that only the two ends are welded.
void NudgeInnerAxisPoints();
// The back cap from the front cap's facets.
void AddLatheEndCap();
// The side walls and ring points of object ObjectCount.
void BuildLatheRings();
// Welds the ring copies of the axis points of object ObjectCount.
void WeldAxisPoints();

}  // namespace hv
