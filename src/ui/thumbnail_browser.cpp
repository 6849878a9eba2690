// The thumbnail browser of every library window (thumbnail_browser.h).
#include "ui/thumbnail_browser.h"

#include <algorithm>
#include <cmath>

#include "core/draw_utils.h"
#include "platform/controls.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "ui/interface_scheme.h"

namespace hv {

// ---- Cells -----------------------------------------------------------------------

void FillBrowserCell(ThumbnailBrowserRecord& browser, int item, Colour colour) {
  // An empty sheet or an item below 1 leaves everything untouched, so callers may pass 0 for "no
  // item".
  if (browser.Sheet.empty() || item < 1) return;
  const int column = (item - 1) % SheetCellsPerRow, row = (item - 1) / SheetCellsPerRow;
  const std::size_t stride = std::size_t(browser.SheetWidth) * 3;
  for (int y = 0; y < browser.CellHeight; ++y) {
    // Byte offset of pixel row y of the cell. With 80 x 60 cells, item 12 sits at column 1, row 1
    // and the stride is 2400, so its first row starts at 60 * 2400 + 80 * 3 = 144240.
    const std::size_t at = std::size_t(row * browser.CellHeight + y) * stride + std::size_t(column * browser.CellWidth) * 3;
    // Tested per pixel row, because the sheet's size follows the Count of the last reset and not
    // the item asked for.
    if (at + std::size_t(browser.CellWidth) * 3 > browser.Sheet.size()) return;
    for (int x = 0; x < browser.CellWidth; ++x) {
      browser.Sheet[at + std::size_t(x) * 3 + 0] = std::uint8_t(RedOf(colour));
      browser.Sheet[at + std::size_t(x) * 3 + 1] = std::uint8_t(GreenOf(colour));
      browser.Sheet[at + std::size_t(x) * 3 + 2] = std::uint8_t(BlueOf(colour));
    }
  }
}

// CellWidth, CellHeight and Count must be set before the call, since the other cell functions
// trust the sizes worked out here. Pointers obtained from BrowserCellPixels are no longer valid
// afterwards.
void ResetBrowserSheet(ThumbnailBrowserRecord& browser) {
  browser.Sheet.clear();
  browser.SheetWidth = SheetCellsPerRow * browser.CellWidth;
  // Count 25 gives 3 rows. An exact multiple such as 20 also gives 3, the last one spare.
  browser.SheetHeight = (browser.Count / SheetCellsPerRow + 1) * browser.CellHeight;
  if (browser.Count > 0)
    browser.Sheet.assign(std::size_t(browser.SheetWidth) * std::size_t(browser.SheetHeight) * 3, 0);
}

std::uint8_t* BrowserCellPixels(ThumbnailBrowserRecord& browser, int item) {
  if (item < 1 || browser.Sheet.empty()) return nullptr;
  const int column = (item - 1) % SheetCellsPerRow, row = (item - 1) / SheetCellsPerRow;
  const std::size_t at = (std::size_t(row) * std::size_t(browser.CellHeight) * std::size_t(browser.SheetWidth) +
                          std::size_t(column) * std::size_t(browser.CellWidth)) * 3;
  // One past the cell's last byte: the final pixel row adds only the cell's own width, not a whole
  // sheet row. For item 12 with 80 x 60 cells that is 144240 + (59 * 800 + 80) * 3 = 286080, which
  // fits the 288000 bytes of a two-row sheet.
  const std::size_t last = at + ((std::size_t(browser.CellHeight) - 1) * std::size_t(browser.SheetWidth) +
                                 std::size_t(browser.CellWidth)) * 3;
  return last <= browser.Sheet.size() ? browser.Sheet.data() + at : nullptr;
}

// The picture lands in the cell's top left corner, unscaled. A smaller one leaves the rest of the
// cell as it was, so fill the cell first if it may hold older pixels.
void CopyPictureToBrowserCell(ThumbnailBrowserRecord& browser, int item, const std::uint8_t* rgb, int width,
                              int height) {
  if (rgb == nullptr || width <= 0 || height <= 0 || width > browser.CellWidth || height > browser.CellHeight) return;
  std::uint8_t* target = BrowserCellPixels(browser, item);
  if (target == nullptr) return;
  for (int y = 0; y < height; ++y)
    std::copy_n(rgb + std::size_t(y) * std::size_t(width) * 3, std::size_t(width) * 3,
                target + std::size_t(y) * std::size_t(browser.SheetWidth) * 3);
}

// Among equal names the first wins. Only the record changes: the caller still has to repaint and
// bring the scroll bar into line.
void SelectBrowserItemNamed(ThumbnailBrowserRecord& browser, const std::vector<std::string>& items,
                            const std::string& name) {
  const auto found = std::find(items.begin(), items.end(), name);
  if (found == items.end()) return;
  browser.Selected = std::int32_t(found - items.begin()) + 1;
  const int columns = std::max(browser.Columns, 1);
  const int row = (browser.Selected - 1) / columns;
  // With 3 columns, 6 rows and FirstRow 0, item 20 lies in row 6, just below the view, so FirstRow
  // becomes 6 - 6 + 1 = 1.
  if (row < browser.FirstRow) browser.FirstRow = row;
  else if (row >= browser.FirstRow + browser.Rows) browser.FirstRow = row - browser.Rows + 1;
}

// ---- Geometry ---------------------------------------------------------------------

int BrowserItemAt(const ThumbnailBrowserRecord& browser, float x, float y, int lineHeight) {
  // These steps and the offsets 10 and 5 must match left and top in PaintThumbnailSheet, or clicks
  // hit the wrong item.
  const int cellX = browser.CellWidth + 10;
  const int cellY = browser.CellHeight + lineHeight + 7;
  // Floor rather than a plain cast, which would turn -0.5 into 0 and let a point outside the frame
  // pass.
  const int px = int(std::floor(x));
  const int py = int(std::floor(y)) - 5;
  if (py <= 0 || px < 0 || browser.Count <= 0) return 0;
  // Each cell has its 10 pixel gap on the left.
  if (px % cellX < 10) return 0;
  if (py % cellY > browser.CellHeight + lineHeight + 2) return 0;
  const int column = px / cellX;
  if (column >= browser.Columns) return 0;
  // With 80 x 60 cells, a line height of 16, 3 columns and FirstRow 2, point (105, 80) gives
  // column 105 / 90 = 1 and row 75 / 83 = 0, hence item 6 + 1 + 0 + 1 = 8.
  const int item = browser.FirstRow * browser.Columns + 1 + (py / cellY) * browser.Columns + column;
  return item <= browser.Count ? item : 0;
}

int LastBrowserFirstRow(const ThumbnailBrowserRecord& browser) {
  const int columns = std::max(browser.Columns, 1);
  // 20 items in 3 columns need 22 / 3 = 7 rows, so 6 visible rows give 1.
  return (browser.Count + columns - 1) / columns - browser.Rows;
}

bool ScrollBrowserByWheel(ThumbnailBrowserRecord& browser, int delta) {
  const int before = browser.FirstRow;
  const int moved = browser.FirstRow + (delta > 0 ? -1 : 1);
  // The inner max keeps the upper bound from falling below 0 when all rows fit, as std::clamp
  // needs ordered bounds.
  browser.FirstRow = std::clamp(moved, 0, std::max(0, LastBrowserFirstRow(browser)));
  return browser.FirstRow != before;
}

// ---- Painting ---------------------------------------------------------------------

void PaintThumbnailSheet(const ThumbnailBrowserRecord& browser, const std::vector<std::string>& captions) {
  const Handle dc = WindowDc(browser.Window);
  if (dc == 0) return;
  const SizeI client = ClientSize(browser.Window);
  FillRectangle(dc, UiFaceRgb, 0, 0, client.width, client.height);
  const int lh = UiLineHeight;
  SetTextColour(dc, UiTextRgb);
  for (int r = 0; r < browser.Rows; ++r)
    for (int c = 0; c < browser.Columns; ++c) {
      const int item = browser.FirstRow * browser.Columns + r * browser.Columns + c + 1;
      // Items are visited in ascending order, so the first one without an entry or caption ends
      // the whole painting.
      if (item > browser.Count || item > int(captions.size())) return;
      const int left = 10 + c * (browser.CellWidth + 10);
      const int top = 5 + r * (browser.CellHeight + lh + 7);
      // Painted before the picture, which then covers all but a 3 pixel rim and the caption strip.
      if (item == browser.Selected)
        FillRectangle(dc, UiSelectionRgb, left - 3, top - 3, left + browser.CellWidth + 3,
                      top + browser.CellHeight + lh + 4);
      // The sheet always has SheetCellsPerRow cells in a row, whatever Columns the frame shows, so
      // the source cell is worked out separately from r and c.
      const int column = (item - 1) % SheetCellsPerRow, row = (item - 1) / SheetCellsPerRow;
      DrawRgbCrop(dc, browser.Sheet.data(), browser.SheetWidth, browser.SheetHeight, left, top,
                  column * browser.CellWidth, row * browser.CellHeight, browser.CellWidth,
                  browser.CellHeight);
      RectI caption{left - 4, top + browser.CellHeight + 1, left + browser.CellWidth + 4,
                    top + browser.CellHeight + lh + 2};
      DrawText(dc, captions[std::size_t(item - 1)], &caption,
               TextCentre | TextSingleLine | TextEndEllipsis | TextNoPrefix);
    }
}

void UpdateThumbnailBrowserScroll(ThumbnailBrowserRecord& browser, WindowId scroll, int page) {
  const int last = LastBrowserFirstRow(browser);
  // Done even without a bar, since a shrunken Count may have left FirstRow past the end.
  browser.FirstRow = std::clamp(browser.FirstRow, 0, std::max(0, last));
  if (scroll == 0) return;
  if (last <= 0) {
    ShowControl(scroll, false);
    return;
  }
  ScrollSettings settings;
  settings.minimum = 0;
  // The page counts as part of the range, as on a Windows scroll bar, so the highest value a user
  // can reach is last. With last 1 and page 5 the maximum is 5, and 5 - 5 + 1 = 1.
  settings.maximum = last + page - 1;
  settings.smallStep = 1;
  settings.largeStep = page;
  settings.value = browser.FirstRow;
  SetScrollSettings(scroll, settings);
  ShowControl(scroll, true);
}

void UpdateThumbnailBrowserScroll(ThumbnailBrowserRecord& browser) {
  UpdateThumbnailBrowserScroll(browser, browser.Scroll, browser.ScrollPage);
}

void RepaintThumbnailSheet(const ThumbnailBrowserRecord& browser) {
  if (browser.Window != 0) Invalidate(browser.Window);
}

// ---- The frame ----------------------------------------------------------------------

namespace {

bool SheetBusy(const ThumbnailBrowserRecord& browser) { return browser.Events.busy && browser.Events.busy(); }

void TakeFocus(const ThumbnailBrowserRecord& browser) {
  if (browser.Events.takesFocus && browser.Window != 0) SetFocus(browser.Window);
}

}  // namespace

void ThumbnailSheetMouseDown(ThumbnailBrowserRecord& browser, int button, int shift, float x, float y) {
  if (SheetBusy(browser)) return;
  // Any button takes the focus, even over a gap.
  TakeFocus(browser);
  if (button != 1) return;
  const int item = BrowserItemAt(browser, x, y, UiLineHeight);
  if (item == 0) return;
  // With a click handler, selecting and repainting are left to it.
  if (browser.Events.click) {
    browser.Events.click(item, shift);
    return;
  }
  browser.Selected = item;
  RepaintThumbnailSheet(browser);
}

void ThumbnailSheetDoubleClick(ThumbnailBrowserRecord& browser, int button, float x, float y) {
  if (SheetBusy(browser) || button != 1) return;
  const int item = BrowserItemAt(browser, x, y, UiLineHeight);
  if (item != 0 && browser.Events.activate) {
    // A library with its own click has made its selection already.
    if (!browser.Events.click) {
      browser.Selected = item;
      RepaintThumbnailSheet(browser);
    }
    // A copy: the action may close the window and its sheet.
    const auto activate = browser.Events.activate;
    activate(item);
  }
  // If the action went through DestroyThumbnailSheet, Window is 0 by now and nothing happens. The
  // record itself must still exist.
  TakeFocus(browser);
}

void ThumbnailSheetWheel(ThumbnailBrowserRecord& browser, int delta) {
  if (SheetBusy(browser) || !ScrollBrowserByWheel(browser, delta)) return;
  RepaintThumbnailSheet(browser);
  if (browser.Scroll != 0) SetScrollValue(browser.Scroll, browser.FirstRow);
}

void ThumbnailSheetScrolled(ThumbnailBrowserRecord& browser, int value) {
  // Dragging and its end both report here, so an unchanged value costs no second paint. The value
  // is not clamped: the range set by UpdateThumbnailBrowserScroll bounds it.
  if (SheetBusy(browser) || value == browser.FirstRow) return;
  browser.FirstRow = value;
  RepaintThumbnailSheet(browser);
}

void CreateThumbnailSheet(ThumbnailBrowserRecord& browser, WindowId window, const std::string& frameName,
                          const std::string& scrollName, const ThumbnailSheetPlace& place,
                          const ThumbnailSheetEvents& events) {
  // The handlers keep this pointer, so the record must stay at its address until the controls are
  // destroyed. The bar gets its range only from a later UpdateThumbnailBrowserScroll.
  ThumbnailBrowserRecord* record = &browser;
  browser.Events = events;
  ControlEvents frame;
  frame.paint = [record](const RectI&) {
    // Static so that both branches below are lvalues and the caption list is passed without a
    // copy.
    static const std::vector<std::string> none;
    PaintThumbnailSheet(*record, record->Events.captions != nullptr ? *record->Events.captions : none);
  };
  frame.mouseDown = [record](int button, int shift, float x, float y) {
    ThumbnailSheetMouseDown(*record, button, shift, x, y);
  };
  frame.doubleClick = [record](int button, int, float x, float y) { ThumbnailSheetDoubleClick(*record, button, x, y); };
  frame.mouseWheel = [record](int, int delta, float, float) { ThumbnailSheetWheel(*record, delta); };
  browser.Window = CreateControl(window, ControlSurface, frameName, 0, place.x, place.y, place.width, place.height,
                                 ControlBorder);
  SetControlEvents(browser.Window, frame);
  SetSurfaceBackground(browser.Window, UiFaceRgb);
  browser.Scroll = CreateControl(window, ControlVScroll, scrollName, 0, place.scrollX, place.scrollY,
                                 place.scrollWidth, place.scrollHeight, 0);
  ControlEvents scroll;
  scroll.scrolling = [record](int value) { ThumbnailSheetScrolled(*record, value); };
  scroll.scroll = [record](int value) {
    ThumbnailSheetScrolled(*record, value);
    TakeFocus(*record);
  };
  SetControlEvents(browser.Scroll, scroll);
}

void DestroyThumbnailSheet(ThumbnailBrowserRecord& browser) {
  if (browser.Scroll != 0) DestroyControl(browser.Scroll);
  if (browser.Window != 0) DestroyControl(browser.Window);
  // Zeroed ids make a second call harmless and turn later repaint and focus requests into no-ops.
  browser.Scroll = browser.Window = 0;
  browser.Events = ThumbnailSheetEvents{};
  browser.Sheet.clear();
  // Clearing alone keeps the vector's capacity; this asks for the memory back.
  browser.Sheet.shrink_to_fit();
}

}  // namespace hv
