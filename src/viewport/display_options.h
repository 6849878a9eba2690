// Display options of the viewports that the settings file keeps and the
// viewport drawing reads.
#pragma once

#include <cstdint>

namespace hv {

// Motion paths: 0 none, 1 of the selected objects, 2 of all objects; and
// whether the paths of child objects are drawn too.
inline std::int16_t MotionPathMode = 0;
inline std::int16_t MotionPathChildren = 0;

// The grid of the axis views, the snap to it, and how objects are drawn.
inline std::int16_t GridOn = 1;                 // ">VPGRID"
inline double GridWidth = 100.0;                // ">VPGRIDW"
inline std::int16_t SnapOn = 0;
inline std::int16_t ShowAsBox = 0;              // moving objects drawn as boxes
inline std::int16_t FacetObjectColourOn = 1;    // ">FACETOBCOLOR"

// The snap combo's choice 0..9.
inline std::int16_t SnapMode = 0;

}  // namespace hv
