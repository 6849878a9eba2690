// The one gate through which the redraw requests draw a viewport window.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// While set (the scene tree is busy moving rows), nothing is drawn.
inline std::uint8_t ViewportRedrawSuppressed = 0;

// Draws the viewport window through the viewport display unless redrawing
// is suppressed.
void RedrawViewportWindow(WindowId window);

}  // namespace hv
