// What the viewports own for a run: their records and layout words, the
// redraw marks and the rasteriser's drawing state.
#pragma once

namespace hv {

// Registers the viewports' state owner.
void InstallViewportHooks();

}  // namespace hv
