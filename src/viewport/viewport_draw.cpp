#include "viewport/viewport_draw.h"

#include <cstring>

#include "platform/controls.h"
#include "platform/imaging.h"
#include "platform/surface.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// A marked viewport's kept image is drawn anew: here, cleared to the
// viewport background.
void ClearKeptImage(ViewportRecord& r) {
  if (r.ColourBuffer != nullptr) {
    const std::size_t pixels = std::size_t(r.ClientWidth) * std::size_t(r.ClientHeight);
    const std::uint8_t rgb[3] = {std::uint8_t(RedOf(ViewportBackRgb)),
                                 std::uint8_t(GreenOf(ViewportBackRgb)),
                                 std::uint8_t(BlueOf(ViewportBackRgb))};
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(r.ColourBuffer + 3 * i, rgb, 3);
  }
  if (r.Bitmap != 0) {
    const Handle dc = CreateBitmapDc(r.Bitmap);
    const Handle brush = CreateSolidBrush(ViewportBackRgb);
    const SizeI size = BitmapSize(r.Bitmap);
    FillRect(dc, RectI{0, 0, size.width, size.height}, brush);
    DeleteObject(brush);
    DeleteDc(dc);
  }
}

}  // namespace

void DrawViewport(WindowId window) {
  const int v = FindViewportByWindow(window);
  if (v == 0 || !WindowExists(window) || !ControlVisible(window)) return;
  ViewportRecord& r = ViewportRecords[v];
  if (ViewportMarked(v)) {
    MarkViewport(v, false);
    ClearKeptImage(r);
  }
  // Every drawing ends by copying the kept image to the window.
  const Handle dc = WindowDc(window);
  if (r.ColourBuffer != nullptr) {
    DrawRgbCrop(dc, r.ColourBuffer, r.ClientWidth, r.ClientHeight, 0, 0, 0, 0, r.ClientWidth,
                r.ClientHeight);
  } else if (r.Bitmap != 0) {
    const Handle source = CreateBitmapDc(r.Bitmap);
    const SizeI size = BitmapSize(r.Bitmap);
    BitBlt(dc, 0, 0, size.width, size.height, source, 0, 0, RopSourceCopy);
    DeleteDc(source);
  } else {
    const SizeI size = ClientSize(window);
    const Handle brush = CreateSolidBrush(ViewportBackRgb);
    FillRect(dc, RectI{0, 0, size.width, size.height}, brush);
    DeleteObject(brush);
  }
  // The view's name in the upper left corner.
  if (r.ViewKind >= 0 && r.ViewKind < int(ViewKindNames.size()) && !ViewKindNames[r.ViewKind].empty()) {
    const int saved = SaveDc(dc);
    SelectObject(dc, GetStockObject(DefaultGuiFont));
    SetBackgroundMode(dc, Transparent);
    SetTextColour(dc, Rgb(230, 230, 230));
    TextOut(dc, 6, 5, ViewKindNames[r.ViewKind]);
    RestoreDc(dc, saved);
  }
}

}  // namespace hv
