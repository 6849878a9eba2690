/*
 * Forwards whole-redraw requests to the viewport display and marks the tool panel for repainting
 * while the main window exists.
 */
#include "app/redraw.h"

namespace hv {

void RefreshAllViewports() { RedrawAllViewports(); }

void InvalidateSidePanel() {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return;
  const SizeI client = ClientSize(MainWindow);
  const RectI panel{0, ToolbarBandHeight, ToolPanelWidth, client.height};
  // A window no taller than the toolbar band has no panel to repaint.
  if (!panel.Empty()) Invalidate(MainWindow, &panel, false);
}

}  // namespace hv
