// The thumbnail browser every library window shows (projects, materials,
// background presets, landscapes, colour maps): the record of one sheet of
// cells, its geometry, its painter and scroll bar, and the frame with its
// scroll bar that selects on a click, acts on a double click and scrolls
// on the wheel. What a library lists and how it reads a thumbnail stays
// with the library; the folder rows under or over the sheet are
// library_folder_rows.h.
//
// Contents: record / cells / geometry / painting / the frame
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace hv {

// ---- Record ---------------------------------------------------------------------

// What a library does with its sheet beyond selecting and scrolling.
struct ThumbnailSheetEvents {
  // The items' captions, in order; read at every paint.
  const std::vector<std::string>* captions = nullptr;
  // A left press on an item. Without it the item is selected and painted.
  std::function<void(int item, int shift)> click;
  // A left double click on an item, once the item is selected (the click
  // before it has run).
  std::function<void(int item)> activate;
  // While it answers true the sheet ignores the mouse, the wheel and its
  // scroll bar (the background editor while its preview renders).
  std::function<bool()> busy;
  // A press takes the keyboard focus to the frame (and the scroll bar's
  // end gives it back).
  bool takesFocus = false;
};

// One thumbnail browser's state. The sheet holds item i (1-based) at sheet
// column (i - 1) mod 10 and row (i - 1) div 10, rows without gaps.
struct ThumbnailBrowserRecord {
  WindowId Window = 0;  // the frame the sheet is painted on
  std::int32_t FirstRow = 0;
  std::int32_t Rows = 6;
  std::int32_t Columns = 3;
  std::int32_t Count = 0;
  std::int32_t Selected = 1;
  std::vector<std::uint8_t> Sheet;
  std::int32_t CellWidth = 80, CellHeight = 60;
  std::int32_t SheetWidth = 0, SheetHeight = 0;
  WindowId Scroll = 0;          // the frame's scroll bar
  std::int32_t ScrollPage = 5;  // its large step
  ThumbnailSheetEvents Events;  // what the frame's user does with it
};
constexpr int SheetCellsPerRow = 10;

// ---- Cells -------------------------------------------------------------------------

// Fills item's cell of the sheet with one colour (nothing outside the sheet).
void FillBrowserCell(ThumbnailBrowserRecord& browser, int item, Colour colour);
// Sizes the sheet for browser.Count items, all black (none when empty).
void ResetBrowserSheet(ThumbnailBrowserRecord& browser);
// The top-left pixel of item's cell (1-based), the sheet's rows
// SheetWidth * 3 bytes apart; nullptr outside the sheet.
std::uint8_t* BrowserCellPixels(ThumbnailBrowserRecord& browser, int item);
// Copies a width x height picture (3 bytes a pixel, rows without gaps)
// into item's cell; nothing when the cell is smaller or outside the sheet.
void CopyPictureToBrowserCell(ThumbnailBrowserRecord& browser, int item, const std::uint8_t* rgb, int width,
                              int height);
// Selects the item called name (items are names in order, 1-based) and
// scrolls the least that shows its row; nothing changes when no item has
// that name.
void SelectBrowserItemNamed(ThumbnailBrowserRecord& browser, const std::vector<std::string>& items,
                            const std::string& name);

// ---- Geometry ---------------------------------------------------------------------

// The item under frame point (x, y), 0 for a gap or no item; lineHeight is
// UiLineHeight.
int BrowserItemAt(const ThumbnailBrowserRecord& browser, float x, float y, int lineHeight);
// The highest first row: ceil(count / columns) - rows (0 or less: all fit).
int LastBrowserFirstRow(const ThumbnailBrowserRecord& browser);
// One wheel event: up when delta > 0, else down; clamped. True when moved.
bool ScrollBrowserByWheel(ThumbnailBrowserRecord& browser, int delta);

// ---- Painting ---------------------------------------------------------------------

// The visible cells of the sheet with the selection and each item's
// caption, and a vertical scroll bar that follows the first row (hidden
// when every row fits; page is its large step).
void PaintThumbnailSheet(const ThumbnailBrowserRecord& browser, const std::vector<std::string>& captions);
void UpdateThumbnailBrowserScroll(ThumbnailBrowserRecord& browser, WindowId scroll, int page);
// The same with the browser's own scroll bar and page.
void UpdateThumbnailBrowserScroll(ThumbnailBrowserRecord& browser);
// Asks for the frame to be painted again (nothing without a frame).
void RepaintThumbnailSheet(const ThumbnailBrowserRecord& browser);

// ---- The frame ----------------------------------------------------------------------

// Where the frame and its scroll bar go on their window.
struct ThumbnailSheetPlace {
  int x = 0, y = 0, width = 0, height = 0;
  int scrollX = 0, scrollY = 0, scrollWidth = 0, scrollHeight = 0;
};

// Makes the frame (a bordered surface named frameName) and its scroll bar
// (scrollName) on window, sets browser.Window, browser.Scroll and
// browser.Events, and wires the mouse, the wheel and the bar to the
// handlers below.
void CreateThumbnailSheet(ThumbnailBrowserRecord& browser, WindowId window, const std::string& frameName,
                          const std::string& scrollName, const ThumbnailSheetPlace& place,
                          const ThumbnailSheetEvents& events);
// What the frame does with a press (the left button selects an item or
// hands it to Events.click), a double click (selects, then
// Events.activate), a wheel turn (a row up or down, the bar following) and
// the bar's value (the first row).
void ThumbnailSheetMouseDown(ThumbnailBrowserRecord& browser, int button, int shift, float x, float y);
void ThumbnailSheetDoubleClick(ThumbnailBrowserRecord& browser, int button, float x, float y);
void ThumbnailSheetWheel(ThumbnailBrowserRecord& browser, int delta);
void ThumbnailSheetScrolled(ThumbnailBrowserRecord& browser, int value);
// Destroys the frame and its scroll bar and frees the sheet.
void DestroyThumbnailSheet(ThumbnailBrowserRecord& browser);

}  // namespace hv
