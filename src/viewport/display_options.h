// Display options of the viewports that the settings file keeps and the
// viewport drawing reads. Header-only, so the settings reader sets them
// without linking the drawing.
#pragma once

#include <cstdint>

namespace hv {

// Motion paths: 0 none, 1 of the selected objects, 2 of all objects; and
// whether the paths of child objects are drawn too.
inline std::int16_t MotionPathMode = 0;
inline std::int16_t MotionPathChildren = 0;

}  // namespace hv
