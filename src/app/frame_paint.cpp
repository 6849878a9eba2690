// The main window's frame, drawn onto its client area under the gadgets.

#include "app/frame_paint.h"

#include <algorithm>

#include "app/layouts.h"
#include "app/main_window.h"
#include "app/modes.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/draw_utils.h"
#include "platform/controls.h"
#include "ui/gadget_primitives.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

constexpr Colour Black = Rgb(0, 0, 0);

struct FrameContext {
  Handle dc = 0;
  int right = 0;   // the client width: the last column is right - 1
  int bottom = 0;  // the client height
};

bool MainFrameContext(FrameContext* frame) {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return false;
  frame->dc = WindowDc(MainWindow);
  const SizeI client = ClientSize(MainWindow);
  frame->right = client.width;
  frame->bottom = client.height;
  return frame->dc != 0;
}

// A pair of one-pixel lines, shadow then highlight, from y1 to y2
// inclusive.
void Separator(Handle dc, int x, int y1, int y2) {
  DrawLine(dc, PenSolid, UiShadowRgb, x, y1, x, y2 + 1);
  DrawLine(dc, PenSolid, UiHighlightRgb, x + 1, y1, x + 1, y2 + 1);
}

// Steps common to both kinds of band: the tool panel's border, the row
// backgrounds, the black edges and the raised row frames.
void PaintRows(const FrameContext& f, int rowOneBottom, int rowTwoTop) {
  const int top = 0, left = 0;
  const int b = ToolbarBandHeight;
  DrawLine(f.dc, PenSolid, Black, ToolPanelWidth - 1, b, ToolPanelWidth - 1,
           std::max(ScreenHeight, f.bottom) - 1);
  FillHalfGradient(f.dc, UiFaceRgb, UiWindowBack2, left + 1, top + 2, f.right - 2, top + 31, false);
  FillHalfGradient(f.dc, UiFaceRgb, UiWindowBack2, left + 1, top + 33, f.right - 2, b - 3, false);
  DrawLine(f.dc, PenSolid, Black, left, top, f.right, top);
  DrawRaisedFrame(f.dc, left, top + 1, f.right - 1, rowOneBottom);
  DrawRaisedFrame(f.dc, left, rowTwoTop, f.right - 1, b - 2);
  DrawLine(f.dc, PenSolid, Black, left, b - 1, f.right, b - 1);
}

// The bottom band from its top row yb down to the client bottom (taken at
// least as low as the viewport area's bottom plus the band).
void PaintBottomBand(const FrameContext& f, int yb, int lowest) {
  DrawSunkenFrame(f.dc, ToolPanelWidth - 1, yb, f.right - 1, yb + 1);
  FillBox(f.dc, UiFaceRgb, ToolPanelWidth, yb + 2, f.right - 1, lowest);
}

}  // namespace

void PaintToolbarBands() {
  FrameContext f;
  if (!MainFrameContext(&f)) return;
  const int top = 0;
  const int b = ToolbarBandHeight;
  PaintRows(f, top + 32, top + 33);

  const int x1 = ToolPanelWidth + 162;
  for (int x : {int(ToolPanelWidth), x1, x1 + 42, x1 + 174, x1 + 246, x1 + 522})
    Separator(f.dc, x, top + 5, top + 28);
  const int x2 = x1 + 354 + (9 * UiCharWidth - 1);
  for (int x : {int(ToolPanelWidth), x1, x1 + 72, x1 + 126, x1 + 258, x1 + 354, x2,
                x2 + 14 * UiCharWidth + 22})
    Separator(f.dc, x, top + 37, b - 5);

  int areaLeft, areaTop, areaWidth, areaHeight;
  GetViewportArea(&areaLeft, &areaTop, &areaWidth, &areaHeight);
  const int lowest = std::max(f.bottom, areaTop + areaHeight + BottomBandHeight);
  PaintBottomBand(f, lowest - BottomBandHeight, lowest);

  for (const TimeBarCell& cell : TimeBarCells) {
    if (cell.Width <= 0) continue;
    DrawRaisedFrame(f.dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
  }
  const TimeBarCell& key = TimeBarCells[3];
  if (key.Width > 0) Separator(f.dc, key.Left + 26, key.Top + 3, key.Bottom - 3);
}

void PaintProfileEditorBands() {
  FrameContext f;
  if (!MainFrameContext(&f)) return;
  const int top = 0;
  PaintRows(f, top + ToolbarRowHeight - 1, top + ToolbarRowHeight);
  Separator(f.dc, 69, top + 5, top + 28);
  PaintBottomBand(f, f.bottom - BottomBandHeight, f.bottom);
}

void DrawActiveViewportFrame(bool framesOnly) {
  FrameContext f;
  if (!MainFrameContext(&f)) return;
  const int header = std::max(UiLineHeight, 16);
  // The current viewport is highlighted brighter while it has the keyboard.
  const bool focused = FocusedViewportWindow != 0 && FocusWindow() == FocusedViewportWindow;
  for (int v = 1; v <= ViewportCount; ++v) {
    const WindowId w = ViewportRecords[v].Window;
    if (w == 0 || !WindowExists(w) || !ControlVisible(w)) continue;
    const RectI c = ControlRect(w);
    const int left = c.left, top = c.top - header;
    const int right = c.left + c.Width() - 1, bottom = c.top + c.Height() - 1;
    if (!framesOnly) FillBox(f.dc, UiAccentMid, left, top, right, bottom);
    Colour outer = UiAccentShadow, inner = UiAccentMid;
    if (w == FocusedViewportWindow) {
      outer = UiAccentMid;
      inner = focused ? UiAccentHighlight : UiAccentMidLight;
    }
    DrawOutline(f.dc, outer, left - 3, top - 3, right + 3, bottom + 3);
    DrawOutline(f.dc, inner, left - 2, top - 2, right + 2, bottom + 2);
    DrawOutline(f.dc, inner, left - 1, top - 1, right + 1, bottom + 1);
  }
}

void PaintMainWindowFrame() {
  if (ToolPanelWidth <= 0) return;
  if (InProfileEditor()) {
    PaintProfileEditorBands();
    return;
  }
  PaintToolbarBands();
  DrawActiveViewportFrame(false);
}

}  // namespace hv
