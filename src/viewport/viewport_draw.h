// Drawing one viewport window: the only drawing entry of the interactive
// viewports, reached through RedrawViewportWindow (scenetree/viewport_redraw.h).
#pragma once

#include "platform/window.h"

namespace hv {

// Brings the viewport window up to date. A marked viewport (its bit in
// ViewportRedrawBits) is drawn again and its mark cleared; any other is
// repainted from what it shows. Windows that are no viewport are ignored.
//
// This is the least form until the scene drawing exists: a marked viewport
// is cleared to the viewport background, and nothing of the scene is drawn.
void DrawViewport(WindowId window);

}  // namespace hv
