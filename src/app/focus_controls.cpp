// The focus of the main window's controls (focus_controls.h).
#include "app/focus_controls.h"

#include <algorithm>

#include "app/layouts.h"
#include "app/main_window.h"
#include "platform/controls.h"
#include "scenetree/side_panel_box.h"
#include "ui/interface_scheme.h"

namespace hv {

bool FocusViewportByHeaderBand(int x, int y) {
  // The band is at least 16 pixels high. With a height of 16 and a client area whose top is 100,
  // presses at y 84 to 99 count.
  const int band = std::max(UiLineHeight, 16);
  for (int v = 1; v <= ViewportCount; ++v) {
    const WindowId window = ViewportRecords[std::size_t(v)].Window;
    if (window == 0 || !WindowExists(window) || !ControlVisible(window)) continue;
    const RectI cell = ControlRect(window);
    if (x >= cell.left && x <= cell.right - 1 && y >= cell.top - band && y <= cell.top - 1) {
      SetFocus(window);
      return true;
    }
  }
  return false;
}

void FocusHierarchyBoxWhenScrollable() {
  // A hidden or absent scroll bar leaves the focus where it is, as does a box whose window no
  // longer exists.
  const WindowId scroll = FindControl(MainFormNumber, "AusBoxVScroll", 1);
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame) && scroll != 0 && ControlVisible(scroll))
    SetFocus(AusBoxFrame);
}

}  // namespace hv
