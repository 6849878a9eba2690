// The tube builder: a circle swept along the current profile polygon, the
// body the profile editor's tube dialog builds.
#pragma once

#include <cstdint>

namespace hv {

// The tube's circle radius and whether an open tube gets end caps.
inline double TubeRadius = 10;
inline std::int16_t TubeCaps = 1;

// A circle of SpringSegments points swept along the current polygon
// (ProfileX/ProfileY 1..ProfilePointCount, splines already flattened):
// object ObjectCount + 1 on success.
void BuildProfileTubeObject();

}  // namespace hv
