// Render settings that name scene objects.
#pragma once

#include <cstdint>

namespace hv {

// The object kept in focus by the depth of field (">DEPTH_OF_FOCUS_OBJECT"),
// 0 for none.
inline std::int16_t DepthOfFieldObject = 0;

}  // namespace hv
