// The bone tool's mode words as the viewport events read them (the tool
// itself is edit/bone_mode.h).
#pragma once

#include <cstdint>

namespace hv {

// 1 while the bone tool shows its points page, and that page's point tool
// (0 pick bones, 1 points, 2 weights).
inline std::int16_t BoneSkinPointMode = 0;
inline std::int16_t BoneSkinTool = 0;

}  // namespace hv
