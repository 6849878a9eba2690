/*
 * Lets a redraw request reach the viewport display only while ViewportRedrawSuppressed is 0.
 */
#include "scenetree/viewport_redraw.h"

#include "viewport/viewport_draw.h"

namespace hv {

void RedrawViewportWindow(WindowId window) {
  if (ViewportRedrawSuppressed != 0) return;
  DrawViewport(window);
}

}  // namespace hv
