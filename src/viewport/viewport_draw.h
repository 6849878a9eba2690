// Drawing one viewport window: the only drawing entry of the interactive
// viewports, reached through RedrawViewportWindow (scenetree/viewport_redraw.h).
#pragma once

#include "platform/window.h"

namespace hv {

// Brings the viewport window up to date. A marked viewport (its bit in
// ViewportRedrawBits) is drawn again and its mark cleared; any other is
// repainted from what it shows. Windows that are no viewport are ignored.
//
// This is the least form until the scene drawing exists: a marked viewport's
// kept image (its colour buffer, or its bitmap with OpenGL) is cleared to
// the viewport background, nothing of the scene is drawn, and every call
// copies the kept image to the window and writes the view's name over it.
void DrawViewport(WindowId window);

}  // namespace hv
