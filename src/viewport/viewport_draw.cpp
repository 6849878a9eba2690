#include "viewport/viewport_draw.h"

#include "app/layouts.h"
#include "app/redraw.h"
#include "platform/controls.h"
#include "platform/surface.h"

namespace hv {

void DrawViewport(WindowId window) {
  const int v = FindViewportByWindow(window);
  if (v == 0 || !WindowExists(window) || !ControlVisible(window)) return;
  if (!ViewportMarked(v)) return;
  MarkViewport(v, false);
  const Handle dc = WindowDc(window);
  const SizeI size = ClientSize(window);
  const Handle brush = CreateSolidBrush(ViewportBackRgb);
  FillRect(dc, RectI{0, 0, size.width, size.height}, brush);
  DeleteObject(brush);
}

}  // namespace hv
