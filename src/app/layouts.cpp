// The viewport layouts of the main window.
//
// Contents: metrics and area / layout table / cells / surfaces and
// pictures / creating, moving and destroying / arranging / splitters /
// maximising, hiding and options

#include "app/layouts.h"

#include <algorithm>
#include <cmath>

#include "app/defaults.h"
#include "app/main_window.h"
#include "app/redraw.h"
#include "app/toolbars.h"
#include "core/numbers.h"
#include "generators/image_loading.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {

// ---- Metrics and area ------------------------------------------------------------

void ComputeLayoutMetrics() {
  // All sizes follow the font, so this must run again when the line height or character width
  // changes. With a line height of 16 and a character width of 7, a toolbar row is 33, the band
  // 66, the tool panel 134, the bottom band 32, SidePanelContentTop 95 and SidePanelMinWidth 154.
  const int lh = UiLineHeight;
  const int cw = UiCharWidth;
  ToolbarRowHeight = std::int16_t(std::max(lh + 6, 32) + 1);
  ToolbarBandHeight = std::int16_t(2 * ToolbarRowHeight);
  ToolPanelWidth = std::int16_t(19 * cw + 1);
  BottomBandHeight = std::int16_t(std::max(lh + 10, 28) + 4);
  SidePanelContentTop = std::int16_t(ToolbarBandHeight + lh + lh / 2 + 5);
  SidePanelMinWidth = 22 * cw;
  // Needs SidePanelContentTop from above. With 116-pixel cells, a 17-pixel scroll bar and a
  // content top of 95 it gives 348 - 114 = 234.
  SidePanelListMinHeight =
      3 * MinCellHeight - (GetSystemMetric(MetricHScrollHeight) + SidePanelContentTop + 2);
  SidePanelListReserve = 6 * lh;
  RenderStatusStripHeight = std::max(lh + 7, 21);
  // Only a width of 0 is replaced, so a width that was dragged or loaded survives a new
  // computation of the metrics.
  if (SidePanelWidth == 0) SidePanelWidth = SidePanelMinWidth;
}

namespace {

// Without a main window the size is 0 by 0, and GetViewportArea then falls back to its floor of
// three minimum cells each way.
SizeI MainClientSize() {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return SizeI{};
  return ClientSize(MainWindow);
}

// ComputeViewportCell and HitTestSplitters both use this height, which keeps the header band that
// is left free equal to the one that is hit.
int HeaderHeight() { return std::max(UiLineHeight, 16); }

}  // namespace

// For a client of 1200 by 800 with the metrics above, the area starts at 134, 66 and is 913 by
// 702. Its last column, 1046, is also the side panel's first, which is what the + 1 gives. In a
// small window the floor can make the area larger than the room there is.
void GetViewportArea(int* left, int* top, int* width, int* height) {
  const SizeI client = MainClientSize();
  *left = ToolPanelWidth;
  *top = ToolbarBandHeight;
  *width = std::max(3 * MinCellWidth, client.width - ToolPanelWidth - SidePanelWidth + 1);
  *height = std::max(3 * MinCellHeight, client.height - ToolbarBandHeight - BottomBandHeight);
}

// ---- Layout table ----------------------------------------------------------------

namespace {

// Row 0 is filler so that layouts count from 1. A -1 marks a cell that the layout lacks and has to
// stand at the row's end, because LayoutViewKind takes the count of the others as the highest cell
// number. A new row also needs its own case in PlaceCell.
constexpr std::array<std::array<int, 4>, LayoutCount + 1> LayoutViewKinds = {{
    {0, 0, 0, 0},
    {2, 0, -1, -1},
    {0, 2, -1, -1},
    {1, 2, 0, -1},
    {1, 0, 2, -1},
    {1, 0, 2, -1},
    {1, 2, 0, -1},
    {1, 2, 3, 0},
    {1, 3, 0, 2},
    {2, 0, 1, 3},
    {0, 1, 2, 2},
    {1, 2, 0, 3},
}};

}  // namespace

// Layout 3 holds 1, 2, 0, -1 and so has three cells. A number outside the table has none, and
// ArrangeViewports then creates nothing.
int LayoutViewportCount(int layout) {
  if (layout < 1 || layout > LayoutCount) return 0;
  int count = 0;
  for (int kind : LayoutViewKinds[layout])
    if (kind >= 0) ++count;
  return count;
}

// The 0 for a cell that does not exist is also a valid kind, so callers should check the cell
// against the count first.
int LayoutViewKind(int layout, int cell) {
  if (cell < 1 || cell > LayoutViewportCount(layout)) return 0;
  return LayoutViewKinds[layout][cell - 1];
}

// ---- Cells -----------------------------------------------------------------------------
// A divider is placed by the fraction of the cell that owns it (its width or
// height over the area's), or, for a layout made anew, by the default split
// from the owner's start. Cells that follow an owner take its edge from the
// owner's fraction, which the owner's own placement has just set, so every
// cell of one arrangement sees the same divider.

namespace {

struct CellGeometry {
  int left, top, width, height;  // the area
  bool fresh;                    // made anew: default splits, no clamping
  bool dragging;
};

// The last pixel of a cell that starts at `start` within an area extent,
// from the owner's fraction (clamped to lo..hi pixels) or, when
// `useDefault`, at extent div parts from its start.
int PlaceEnd(int start, int extent, double fraction, int lo, int hi, bool useDefault,
             int parts) {
  // The default split is not clamped: a start of 134 and an extent of 913 in two parts end at 134
  // + 456 = 590.
  if (useDefault) return start + extent / parts;
  // A fraction that is infinite or not a number falls back to an equal share, before it can reach
  // the rounding.
  if (!std::isfinite(fraction)) fraction = 1.0 / parts;
  // Undoes the division in ComputeViewportCell: the 457 pixels from 134 to 590 are stored as 457 /
  // 913 and give 590 again, so repeated relayouts do not make a divider creep.
  int size = RoundToInt32(start + extent * fraction - 1) - start + 1;
  // GetViewportArea's floor of three minimum cells keeps hi at or above lo; in a smaller area hi
  // would win, being applied last.
  if (size < lo) size = lo;
  if (size > hi) size = hi;
  return start + size - 1;
}

// Edge codes come from HitTestSplitters: 9 is a column divider, 7 a row divider, 5 both at a
// crossing and 1 none.
bool NamesColumn(int code) { return code == 9 || code == 5; }
bool NamesRow(int code) { return code == 7 || code == 5; }

// Turns stored fractions into divider positions. The methods are const for the placer alone: the
// drag methods write the fractions in ViewportRecords. In the end methods `own` is true when the
// cell being placed owns the divider, and only then can the default split apply.
class CellPlacer {
 public:
  explicit CellPlacer(const CellGeometry& g) : g_(g) {}

  // Two-way dividers.
  int ColumnEnd2(int owner, int start, bool own) const {
    return PlaceEnd(start, g_.width, ViewportRecords[owner].WidthFraction, MinCellWidth,
                    g_.width - MinCellWidth, own && g_.fresh, 2);
  }
  int RowEnd2(int owner, int start, bool own) const {
    return PlaceEnd(start, g_.height, ViewportRecords[owner].HeightFraction, MinCellHeight,
                    g_.height - MinCellHeight, own && g_.fresh, 2);
  }
  // Three-way dividers; `last` is the area's last pixel, which the cell
  // after the run keeps at least a minimum cell away from.
  int ColumnEnd3(int owner, int start, bool own) const {
    // The upper limit leaves room for two minimum cells, which is enough for the first divider.
    // The second starts further along and needs the extra cap: from 500 in an area of 0 to 899, a
    // fraction of 0.5 would end at 949 but stops at 799, leaving 100 pixels for the last cell.
    const int end = PlaceEnd(start, g_.width, ViewportRecords[owner].WidthFraction, MinCellWidth,
                             g_.width - 2 * MinCellWidth, own && g_.fresh, 3);
    return std::min(end, g_.left + g_.width - 1 - MinCellWidth);
  }
  int RowEnd3(int owner, int start, bool own) const {
    const int end = PlaceEnd(start, g_.height, ViewportRecords[owner].HeightFraction,
                             MinCellHeight, g_.height - 2 * MinCellHeight, own && g_.fresh, 3);
    return std::min(end, g_.top + g_.height - 1 - MinCellHeight);
  }

  // A running splitter drag moves the owner's fraction when its edge code
  // names the divider.
  void DragColumn2(int owner) const {
    // PlaceCell calls this for the owner alone, so one relayout applies the drag distance once,
    // however many cells share the divider.
    ViewportRecord& r = ViewportRecords[owner];
    if (!g_.dragging || !NamesColumn(r.EdgeCode)) return;
    // The minimum cell as a fraction limits both sides: 100 of 913 pixels keeps the divider
    // between about 0.11 and 0.89.
    const double m = double(MinCellWidth) / g_.width;
    r.WidthFraction = std::clamp(r.WidthFraction + double(SplitterDragDx) / g_.width, m, 1 - m);
  }
  void DragRow2(int owner) const {
    ViewportRecord& r = ViewportRecords[owner];
    if (!g_.dragging || !NamesRow(r.EdgeCode)) return;
    const double m = double(MinCellHeight) / g_.height;
    r.HeightFraction =
        std::clamp(r.HeightFraction + double(SplitterDragDy) / g_.height, m, 1 - m);
  }
  // The run first, middle, last of a three-way split: the first divider
  // moves the first cell's fraction against the middle one's; the second
  // moves the last cell's against the middle one's and the first takes the
  // rest, so it keeps its extent.
  void Drag3(int first, int middle, int last, bool columns) const {
    // Example with a width of 900 and thirds: dragging the first divider by 90 gives 0.433, 0.233,
    // 0.333, and dragging the second by 90 gives 0.333, 0.433, 0.233.
    if (!g_.dragging) return;
    // Returns a reference, so the same steps below change the widths or the heights in the records
    // themselves.
    auto fraction = [columns](int cell) -> double& {
      return columns ? ViewportRecords[cell].WidthFraction : ViewportRecords[cell].HeightFraction;
    };
    auto names = [columns](int cell) {
      const int code = ViewportRecords[cell].EdgeCode;
      return columns ? NamesColumn(code) : NamesRow(code);
    };
    const double extent = columns ? g_.width : g_.height;
    const double m = (columns ? MinCellWidth : MinCellHeight) / extent;
    const double move = (columns ? SplitterDragDx : SplitterDragDy) / extent;
    double& f1 = fraction(first);
    double& f2 = fraction(middle);
    double& f3 = fraction(last);
    // The middle cell touches both dividers and is marked for either, so the outer cells are asked
    // which one is being dragged.
    if (names(first)) {
      const double old = f1;
      f1 = std::clamp(f1 + move, m, 1 - 2 * m);
      // The middle cell gives up what the first really gained, not the raw distance, so a move
      // stopped by the clamp does not go on squeezing it.
      f2 = std::clamp(f2 - (f1 - old), m, 1 - 2 * m);
    } else if (names(last)) {
      const double old = f3;
      f3 = std::clamp(f3 - move, m, 1 - 2 * m);
      f2 = std::clamp(f2 + (old - f3), m, 1 - 2 * m);
      f1 = 1 - f2 - f3;
    }
  }

 private:
  // A reference and not a copy: the geometry must outlive the placer, as PlaceCell's parameter
  // does.
  const CellGeometry& g_;
};

// All four edges are inclusive pixels, so a neighbour starts at the edge + 1 and a width is x2 -
// x1 + 1.
struct Cell {
  int x1, y1, x2, y2;
};

// Cells have to be placed in ascending order. The owner of a divider has a lower number than the
// cells that follow it; its turn applies the drag and its fraction is stored before the others
// read it.
Cell PlaceCell(int layout, int n, const CellGeometry& g) {
  const CellPlacer p(g);
  const int L = g.left, T = g.top;
  const int R = g.left + g.width - 1, B = g.top + g.height - 1;
  switch (layout) {
    case 1: {  // 1 top, 2 bottom
      if (n == 1) p.DragRow2(1);
      // Made anew in an area from 66 with height 702, cell 1 ends at 66 + 351 = 417 and stores 352
      // / 702. Cell 2 gets 417 back from that fraction and runs from 418 to 767.
      const int ey = p.RowEnd2(1, T, n == 1);
      return n == 1 ? Cell{L, T, R, ey} : Cell{L, ey + 1, R, B};
    }
    case 2: {  // 1 left, 2 right
      if (n == 1) p.DragColumn2(1);
      const int ex = p.ColumnEnd2(1, L, n == 1);
      return n == 1 ? Cell{L, T, ex, B} : Cell{ex + 1, T, R, B};
    }
    case 3: {  // 1 left; 2 right top, 3 right bottom
      if (n == 1) p.DragColumn2(1);
      const int ex = p.ColumnEnd2(1, L, n == 1);
      if (n == 1) return Cell{L, T, ex, B};
      // Cell 2 owns the row divider, since cell 1 spans the full height and returns before it
      // matters.
      if (n == 2) p.DragRow2(2);
      const int ey = p.RowEnd2(2, T, n == 2);
      return n == 2 ? Cell{ex + 1, T, R, ey} : Cell{ex + 1, ey + 1, R, B};
    }
    case 4: {  // 1 left top, 2 left bottom, 3 right
      // Cell 1 owns both dividers, so a drag at their crossing, edge code 5, moves both in one
      // pass.
      if (n == 1) {
        p.DragColumn2(1);
        p.DragRow2(1);
      }
      const int ex = p.ColumnEnd2(1, L, n == 1);
      const int ey = p.RowEnd2(1, T, n == 1);
      if (n == 1) return Cell{L, T, ex, ey};
      return n == 2 ? Cell{L, ey + 1, ex, B} : Cell{ex + 1, T, R, B};
    }
    case 5: {  // 1 top; 2 bottom left, 3 bottom right
      if (n == 1) p.DragRow2(1);
      const int ey = p.RowEnd2(1, T, n == 1);
      if (n == 1) return Cell{L, T, R, ey};
      if (n == 2) p.DragColumn2(2);
      // The column divider belongs to cell 2, the first of the bottom row; cell 3 reads its
      // fraction from record 2.
      const int ex = p.ColumnEnd2(2, L, n == 2);
      return n == 2 ? Cell{L, ey + 1, ex, B} : Cell{ex + 1, ey + 1, R, B};
    }
    case 6: {  // 1 top left, 2 top right, 3 bottom
      if (n == 1) {
        p.DragColumn2(1);
        p.DragRow2(1);
      }
      const int ex = p.ColumnEnd2(1, L, n == 1);
      const int ey = p.RowEnd2(1, T, n == 1);
      if (n == 1) return Cell{L, T, ex, ey};
      return n == 2 ? Cell{ex + 1, T, R, ey} : Cell{L, ey + 1, R, B};
    }
    case 7: {  // 1 left; 2, 3, 4 stacked on the right
      if (n == 1) p.DragColumn2(1);
      const int ex = p.ColumnEnd2(1, L, n == 1);
      if (n == 1) return Cell{L, T, ex, B};
      // One call at the run's first cell shifts the fractions of all three cells, so it has to
      // come before any of their ends is computed. Cells 3 and 4 then find their records already
      // moved.
      if (n == 2) p.Drag3(2, 3, 4, false);
      const int ey2 = p.RowEnd3(2, T, n == 2);
      if (n == 2) return Cell{ex + 1, T, R, ey2};
      // Cell 3 starts from the end of cell 2, worked out again from record 2, so the stack has
      // neither gap nor overlap.
      const int ey3 = p.RowEnd3(3, ey2 + 1, n == 3);
      return n == 3 ? Cell{ex + 1, ey2 + 1, R, ey3} : Cell{ex + 1, ey3 + 1, R, B};
    }
    case 8: {  // 1, 2, 3 stacked on the left; 4 right
      // Cell 1 owns the column divider by its width and heads the stack by its height; the two
      // drags change different fractions and do not disturb each other.
      if (n == 1) {
        p.DragColumn2(1);
        p.Drag3(1, 2, 3, false);
      }
      const int ex = p.ColumnEnd2(1, L, n == 1);
      // Cell 4 fills the full height and depends on the column divider alone.
      if (n == 4) return Cell{ex + 1, T, R, B};
      const int ey1 = p.RowEnd3(1, T, n == 1);
      if (n == 1) return Cell{L, T, ex, ey1};
      const int ey2 = p.RowEnd3(2, ey1 + 1, n == 2);
      return n == 2 ? Cell{L, ey1 + 1, ex, ey2} : Cell{L, ey2 + 1, ex, B};
    }
    case 9: {  // 1 top; 2, 3, 4 side by side below
      if (n == 1) p.DragRow2(1);
      const int ey = p.RowEnd2(1, T, n == 1);
      if (n == 1) return Cell{L, T, R, ey};
      // The same run as in layout 7, turned: true makes Drag3 work on the widths.
      if (n == 2) p.Drag3(2, 3, 4, true);
      const int ex2 = p.ColumnEnd3(2, L, n == 2);
      if (n == 2) return Cell{L, ey + 1, ex2, B};
      const int ex3 = p.ColumnEnd3(3, ex2 + 1, n == 3);
      return n == 3 ? Cell{ex2 + 1, ey + 1, ex3, B} : Cell{ex3 + 1, ey + 1, R, B};
    }
    case 10: {  // 1, 2, 3 side by side on top; 4 bottom
      if (n == 1) {
        p.Drag3(1, 2, 3, true);
        p.DragRow2(1);
      }
      const int ey = p.RowEnd2(1, T, n == 1);
      // The bottom cell needs the row divider only, so it returns before the columns are worked
      // out.
      if (n == 4) return Cell{L, ey + 1, R, B};
      const int ex1 = p.ColumnEnd3(1, L, n == 1);
      if (n == 1) return Cell{L, T, ex1, ey};
      const int ex2 = p.ColumnEnd3(2, ex1 + 1, n == 2);
      return n == 2 ? Cell{ex1 + 1, T, ex2, ey} : Cell{ex2 + 1, T, R, ey};
    }
    // An unknown layout number is placed like the four quarters of layout 11.
    case 11:
    default: {  // 1 top left, 2 top right, 3 bottom left, 4 bottom right
      if (n == 1) {
        p.DragColumn2(1);
        p.DragRow2(1);
      }
      const int ex = p.ColumnEnd2(1, L, n == 1);
      const int ey = p.RowEnd2(1, T, n == 1);
      switch (n) {
        case 1: return Cell{L, T, ex, ey};
        case 2: return Cell{ex + 1, T, R, ey};
        case 3: return Cell{L, ey + 1, ex, B};
        default: return Cell{ex + 1, ey + 1, R, B};
      }
    }
  }
}

}  // namespace

void ComputeViewportCell(int n, int areaLeft, int areaTop, int areaWidth, int areaHeight,
                         std::int16_t* x1, std::int16_t* y1, std::int16_t* x2, std::int16_t* y2) {
  // The whole area is the answer for a maximised viewport or a number out of range. The fractions
  // are then left alone, which is what brings the old split back when maximising ends.
  Cell cell{areaLeft, areaTop, areaLeft + areaWidth - 1, areaTop + areaHeight - 1};
  if (MaximisedViewport == 0 && n >= 1 && n <= LayoutViewportMax) {
    // The cell counts as new when neither a relayout nor stored settings supply fractions to
    // honour.
    CellGeometry g{areaLeft, areaTop, areaWidth, areaHeight,
                   !(ViewportRelayoutFlag != 0 || UseStoredViewportSettings != 0),
                   ViewportSplitterDragging != 0};
    cell = PlaceCell(ViewportLayout, n, g);
    // Taken from the full cell, before the inset and the header are cut off, because PlaceEnd
    // expects the fraction of the full cell.
    ViewportRecords[n].WidthFraction = double(cell.x2 - cell.x1 + 1) / areaWidth;
    ViewportRecords[n].HeightFraction = double(cell.y2 - cell.y1 + 1) / areaHeight;
  }
  // The control keeps a 3-pixel inset on every side, where the frame
  // painter draws its rings, and leaves the header band above it.
  *x1 = std::int16_t(cell.x1 + 3);
  *x2 = std::int16_t(cell.x2 - 3);
  *y1 = std::int16_t(cell.y1 + 3 + HeaderHeight());
  *y2 = std::int16_t(cell.y2 - 3);
}

// ---- Surfaces and pictures ------------------------------------------------------------

void AllocateViewportSurfaces(int n) {
  // Surfaces already in the record are not released here, so a caller that resizes must free them
  // first, as MoveViewport does.
  ViewportRecord& r = ViewportRecords[n];
  if (r.Window == 0) return;
  const SizeI client = ClientSize(r.Window);
  r.ClientWidth = client.width;
  r.ClientHeight = client.height;
  // Negative sizes count as 0 and then no buffers are made. The product is formed in size_t, so a
  // large window does not overflow an int.
  const std::size_t pixels = std::size_t(std::max(0, client.width)) * std::max(0, client.height);
  if (OpenGlOn != 0) {
    r.Bitmap = CreateCompatibleBitmap(WindowDc(r.Window), client.width, client.height);
  } else if (pixels > 0) {
    // Three bytes a pixel for colour and four for depth: 400 by 300 takes 360000 and 480000 bytes.
    r.ColourBuffer = static_cast<std::uint8_t*>(HeapAlloc(pixels * 3, true));
    r.DepthBuffer = static_cast<std::uint8_t*>(HeapAlloc(pixels * 4, true));
  }
}

bool LoadViewportPicture(int n) {
  // The old picture goes first, so after a failed load the viewport has none rather than the
  // previous one.
  ViewportRecord& r = ViewportRecords[n];
  FreeViewportPicture(n);
  if (OpenGlOn != 0)
    r.PictureBitmap = LoadImageAsBitmap(r.Window ? WindowDc(r.Window) : 0, ViewportBitmapFile[n],
                                        &r.PictureWidth, &r.PictureHeight, ReportImageFailures);
  else
    r.PictureRgb = LoadImageRGB(ViewportBitmapFile[n], &r.PictureWidth, &r.PictureHeight,
                                ReportImageFailures);
  // One branch fills the bitmap and the other the pixels, so failure means that both are empty.
  // PictureOn is then switched off, and a viewport rebuilt later does not try the file again.
  if (r.PictureBitmap == 0 && r.PictureRgb == nullptr) {
    r.PictureOn = 0;
    r.PictureWidth = r.PictureHeight = 0;
    return false;
  }
  return true;
}

// ---- Creating, moving and destroying ----------------------------------------------------

void CreateViewportControl(int x1, int y1, int x2, int y2, const ViewportOptions& o) {
  // The new viewport takes the next free number, so calls must come in cell order; with
  // LayoutViewportMax viewports present nothing is made.
  if (ViewportCount >= LayoutViewportMax) return;
  ViewportCount = std::int16_t(ViewportCount + 1);
  const int n = ViewportCount;
  const WindowId window = CreateControl(MainWindow, ControlSurface, "viewport", n, x1, y1,
                                        x2 - x1 + 1, y2 - y1 + 1);
  ViewportRecord& r = ViewportRecords[n];
  r.Window = window;
  r.ViewKind = std::int16_t(o.ViewKind);
  r.DisplayMode = std::int16_t(o.DisplayMode);
  r.Textures = std::int16_t(o.Textures);
  r.Lines = std::int16_t(o.Lines);
  r.ShadedLines = std::int16_t(o.ShadedLines);
  r.Normals = std::int16_t(o.Normals);
  r.SkinTransparency = o.SkinTransparency;
  r.SkinHidden = o.SkinHidden;
  r.BonesHidden = o.BonesHidden;
  r.EdgeCode = 1;
  // When the control could not be made, the record keeps its options and still counts; the loops
  // over the viewports test Window for this reason.
  if (window == 0) return;
  SetSurfaceBackground(window, ViewportBackRgb);
  // The event hook may be unset, and the viewport then works without it.
  if (AttachViewportEvents) AttachViewportEvents(window, n);
  AllocateViewportSurfaces(n);
  if (r.PictureOn != 0) LoadViewportPicture(n);
  MarkViewport(n, true);
  // Every viewport made takes the focus in turn, so a new arrangement leaves it with the last one.
  SetFocus(window);
}

void MoveViewport(int n, int x, int y, int width, int height) {
  ViewportRecord& r = ViewportRecords[n];
  if (r.Window == 0 || !WindowExists(r.Window)) return;
  const RectI now = ControlRect(r.Window);
  // With the size unchanged the surfaces still fit, so they are kept and the viewport is not
  // marked for a new drawing.
  if (now.Width() == width && now.Height() == height) {
    MoveControl(r.Window, x, y, width, height);
    return;
  }
  // The order matters: AllocateViewportSurfaces reads the client size from the control, so the
  // control must have its new size by then.
  FreeViewportSurfaces(n);
  MoveControl(r.Window, x, y, width, height);
  AllocateViewportSurfaces(n);
  MarkViewport(n, true);
}

void DestroyViewport(int n) {
  // The count drops by one whichever number is given, so several viewports must be destroyed from
  // the highest down for 1 to ViewportCount to stay valid.
  if (n < 1 || n > LayoutViewportMax) return;
  FreeViewportSurfaces(n);
  FreeViewportPicture(n);
  ViewportRecord& r = ViewportRecords[n];
  if (ViewportCount > 0) ViewportCount = std::int16_t(ViewportCount - 1);
  if (r.Window != 0 && WindowExists(r.Window)) DestroyControl(r.Window);
  // Compared while the record still holds the window, so the focus word does not keep a destroyed
  // control.
  if (FocusedViewportWindow == r.Window) FocusedViewportWindow = 0;
  r.Window = 0;
}

// ---- Arranging ----------------------------------------------------------------------------

void TakeOverViewportSettings(int n, ViewportOptions* o) {
  // Copies the options but not the view kind, which each of the two sources below treats in its
  // own way.
  auto take = [o](const ViewportRecord& r) {
    o->DisplayMode = r.DisplayMode;
    o->Textures = r.Textures;
    o->Lines = r.Lines;
    o->ShadedLines = r.ShadedLines;
    o->Normals = r.Normals;
    o->SkinTransparency = r.SkinTransparency;
    o->SkinHidden = r.SkinHidden;
    o->BonesHidden = r.BonesHidden;
  };
  // An earlier arrangement is searched by view kind: with kinds 2 and 0 saved in records 5 and 6,
  // a new cell of kind 0 takes record 6, and one of kind 1 keeps its defaults. Two new cells of
  // one kind both take the first match.
  if (PreviousViewportCount > 0) {
    for (int s = 5; s <= PreviousViewportCount + 4 && s <= ViewportRecordMax; ++s) {
      if (ViewportRecords[s].ViewKind != o->ViewKind) continue;
      take(ViewportRecords[s]);
      return;
    }
    // Ends here even without a match, so stored settings do not mix into a change of layout.
    return;
  }
  if (UseStoredViewportSettings == 0 || n < 1 || n > LayoutViewportMax) return;
  // Without an earlier arrangement the cell's own record holds the stored settings, and its view
  // kind replaces the one from the layout table.
  const ViewportRecord& stored = ViewportRecords[n];
  take(stored);
  // A settings file may hold anything: keep the kinds the views know.
  o->ViewKind = std::clamp<int>(stored.ViewKind, 0, 6);
  o->DisplayMode = std::clamp(o->DisplayMode, 0, 4);
}

void CreateViewport(int n, int viewKind) {
  int left, top, width, height;
  GetViewportArea(&left, &top, &width, &height);
  std::int16_t x1, y1, x2, y2;
  // Runs before the choice below because it also updates the record's fractions, which later cells
  // need whether this one is moved or made.
  ComputeViewportCell(n, left, top, width, height, &x1, &y1, &x2, &y2);
  // In these two cases the controls exist already and are only moved; viewKind has no effect then.
  if (MaximisedViewport != 0 || ViewportRelayoutFlag != 0) {
    MoveViewport(n, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    return;
  }
  ViewportOptions o;
  o.ViewKind = viewKind;
  // Kind 0 starts in display mode 4 and the other kinds in mode 1, unless settings are taken over
  // next.
  o.DisplayMode = viewKind == 0 ? 4 : 1;
  if (PreviousViewportCount > 0 || UseStoredViewportSettings != 0) TakeOverViewportSettings(n, &o);
  CreateViewportControl(x1, y1, x2, y2, o);
}

void ArrangeViewports() {
  // Noted before the viewports are destroyed; TakeOverViewportSettings uses it to know how many
  // saved records to search.
  PreviousViewportCount = ViewportCount;
  if (ViewportRelayoutFlag == 0 && MaximisedViewport == 0) {
    const int count = std::min<int>(ViewportCount, LayoutViewportMax);
    // The settings of records 1, 2 and so on are parked in 5, 6 and so on, since
    // CreateViewportControl is about to overwrite the originals.
    for (int n = 1; n <= count; ++n) {
      // The save area keeps settings only: the surfaces die with the
      // viewport.
      ViewportRecord copy = ViewportRecords[n];
      copy.Window = 0;
      copy.Bitmap = 0;
      copy.ColourBuffer = copy.DepthBuffer = nullptr;
      copy.PictureBitmap = 0;
      copy.PictureRgb = nullptr;
      ViewportRecords[n + 4] = copy;
    }
    // From the last to the first, as DestroyViewport's countdown needs.
    for (int n = count; n >= 1; --n) DestroyViewport(n);
    ViewportCount = 0;
  }
  if (MaximisedViewport != 0) {
    // Only the maximised viewport is placed; the 0 is ignored, because CreateViewport moves it and
    // makes nothing.
    CreateViewport(MaximisedViewport, 0);
    return;
  }
  const int cells = LayoutViewportCount(ViewportLayout);
  // Ascending, so that each divider's owner is placed before the cells that read its fraction.
  for (int k = 1; k <= cells; ++k) CreateViewport(k, LayoutViewKind(ViewportLayout, k));
}

void RelayoutViewports() {
  if (ViewportCount <= 0) return;
  // The flag turns the arrangement into a pure move with the stored fractions. It has to be
  // lowered again, or the next change of layout would move the old controls instead of making new
  // ones.
  ViewportRelayoutFlag = 1;
  ArrangeViewports();
  ViewportRelayoutFlag = 0;
  BuildViewportHeaders(2);
  int left, top, width, height;
  GetViewportArea(&left, &top, &width, &height);
  if (MainWindow != 0 && WindowExists(MainWindow)) {
    const RectI area{left, top, left + width, top + height};
    // The whole area is repainted because the rings and header bands lie on the main window,
    // outside the controls that moved.
    Invalidate(MainWindow, &area, true);
  }
}

// ---- Splitters ------------------------------------------------------------------------------

bool HitTestSplitters(int x, int y, int* pointer) {
  *pointer = PointerArrow;
  // Each test starts from a clean slate, since the edge codes it leaves tell the drag methods
  // which dividers to move. A test in the middle of a drag would replace the codes that the drag
  // relies on.
  SplitterDragKind = 0;
  for (int v = 1; v <= ViewportRecordMax; ++v) ViewportRecords[v].EdgeCode = 1;
  const int header = HeaderHeight();
  int L, T, W, H;
  GetViewportArea(&L, &T, &W, &H);
  const int R = L + W - 1, B = T + H - 1;
  if (y < T || y > B) return false;
  // With R at 1046 the side panel's splitter is hit from 1044 to 1049. It is tested before the
  // maximised case, so the panel can be resized then too.
  if (x > R - 3 && x <= R + 3) {
    *pointer = PointerSizeWE;
    SplitterDragKind = 2;
    return true;
  }
  if (MaximisedViewport != 0 || x < L || x > R) return false;
  bool columnEdge = false, rowEdge = false;
  for (int v = 1; v <= ViewportCount; ++v) {
    ViewportRecord& r = ViewportRecords[v];
    if (r.Window == 0 || !ControlVisible(r.Window)) continue;
    const RectI c = ControlRect(r.Window);
    const int left = c.left, top = c.top;
    const int right = left + c.Width() - 1, bottom = top + c.Height() - 1;
    const int headerTop = top - header;
    // The header band belongs to its viewport, so a pointer there is on no divider and the search
    // ends.
    if (left <= x && x <= right && headerTop <= y && y <= top) {
      *pointer = PointerArrow;
      return false;
    }
    // The 3-pixel insets of two neighbours leave a gap of 6, so both are marked: with controls
    // ending at 587 and starting at 594, x from 588 to 593 hits each. The outer border of the area
    // is excluded, as no divider lies there.
    if (L + 3 <= x && x <= R - 3 && ((left - 6 <= x && x < left) || (right < x && x <= right + 6))) {
      r.EdgeCode = 9;
      columnEdge = true;
    }
    if (T + 3 <= y && y <= B - 3 &&
        ((headerTop - 6 <= y && y < headerTop) || (bottom < y && y <= bottom + 6))) {
      // A cell not yet marked gets 7; one already marked 9 for its column gets 5, the crossing.
      r.EdgeCode = r.EdgeCode == 1 ? 7 : 5;
      rowEdge = true;
    }
  }
  if (columnEdge && rowEdge) *pointer = PointerSizeAll;
  else if (columnEdge) *pointer = PointerSizeWE;
  else if (rowEdge) *pointer = PointerSizeNS;
  if (*pointer == PointerArrow) return false;
  // Kind 1 is a divider between viewports, kind 2 above the side panel's splitter.
  SplitterDragKind = 1;
  return true;
}

namespace {

PointI CursorInMainWindow() {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return PointI{};
  return ScreenToClient(MainWindow, CursorPosition());
}

// Paints at once instead of waiting for the message loop, so the picture keeps up with the pointer
// during a drag.
void RepaintMainWindowNow() {
  if (MainWindow != 0 && WindowExists(MainWindow)) UpdateNow(MainWindow);
}

}  // namespace

void DragViewportSplitterTo(int x, int y) {
  // The first call of a drag sets the starting point and captures the mouse; nothing moves until
  // the pointer does.
  if (ViewportSplitterDragging == 0) {
    SplitterDragStartX = std::int16_t(x);
    SplitterDragStartY = std::int16_t(y);
    if (MainWindow != 0) SetCapture(MainWindow);
    MouseCaptured = true;
  }
  ViewportsResized = 255;
  // Must be set before RelayoutViewports, since ComputeViewportCell passes it on as the permission
  // to apply the distance.
  ViewportSplitterDragging = 255;
  if (x != SplitterDragStartX || y != SplitterDragStartY) {
    // Distances run from the previous call, because the fractions already contain the earlier
    // moves: 590, 600, 605 gives 10 and then 5.
    SplitterDragDx = x - SplitterDragStartX;
    SplitterDragDy = y - SplitterDragStartY;
    RelayoutViewports();
    RepaintMainWindowNow();
    SplitterDragStartX = std::int16_t(x);
    SplitterDragStartY = std::int16_t(y);
  }
  // Back to 0, so a relayout for another reason does not apply the last step again.
  SplitterDragDx = 0;
  SplitterDragDy = 0;
}

void DragViewportSplitter() {
  const PointI at = CursorInMainWindow();
  DragViewportSplitterTo(at.x, at.y);
}

void DragSidePanelSplitterTo(int x) {
  if (SidePanelSplitterDragging == 0) {
    SidePanelDragStartX = std::int16_t(x);
    if (MainWindow != 0) SetCapture(MainWindow);
    MouseCaptured = true;
  }
  ViewportsResized = 255;
  SidePanelSplitterDragging = 255;
  // The first call of a drag ends here, as its start has just been set to x.
  if (x == SidePanelDragStartX) return;
  const SizeI client = MainClientSize();
  // The panel lies on the right, so moving left widens it: from 1046 to 1036 adds 10 pixels.
  SidePanelWidth += SidePanelDragStartX - x;
  // The lower limit wins when the two cross.
  SidePanelWidth = std::max(SidePanelMinWidth,
                            std::min(SidePanelWidth, client.width - (ToolPanelWidth + 3 * MinCellWidth) + 1));
  // The viewports, the hierarchy box and the toolbar each take their place from the new
  // SidePanelWidth, so it must be final by now.
  RelayoutViewports();
  ResizeHierarchyBox();
  BuildSetToolbar(2);
  if (MainWindow != 0 && WindowExists(MainWindow)) {
    int boxLeft = client.width - SidePanelWidth + 3;
    // The repaint starts at the box's real left edge when the box exists, otherwise at the place
    // worked out from the width.
    if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) boxLeft = ControlRect(AusBoxFrame).left;
    const RectI panel{boxLeft - 3, ToolbarBandHeight, client.width,
                      client.height - BottomBandHeight};
    if (!panel.Empty()) Invalidate(MainWindow, &panel, true);
    RepaintMainWindowNow();
  }
  SidePanelDragStartX = std::int16_t(x);
}

void DragSidePanelSplitter() { DragSidePanelSplitterTo(CursorInMainWindow().x); }

// Needs an existing main window. Besides returning the place it writes SidePanelWidth, so a panel
// too wide for a shrunken window is narrowed here.
HierarchyBoxPlace SidePanelBoxPlace(int rowHeight) {
  const SizeI client = ClientSize(MainWindow);
  const int minimumViewports = ToolPanelWidth + 3 * MinCellWidth;
  SidePanelWidth = std::max(SidePanelMinWidth,
                            std::min(SidePanelWidth, client.width - minimumViewports + 1));
  HierarchyBoxPlace place;
  // At a client width of 1200 and a panel width of 154 the box starts at 1046 + 3 = 1049; with a
  // 17-pixel scroll bar it is 131 wide.
  place.left = std::max(client.width - SidePanelWidth, minimumViewports) + 3;
  place.top = SidePanelContentTop;
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth);
  const int scrollHeight = GetSystemMetric(MetricHScrollHeight);
  place.width = std::max(1, SidePanelWidth - scrollWidth - 6);
  // At least 1, because the height is divided by it below.
  const int rows = std::max(1, rowHeight);
  const int height = std::max(SidePanelListMinHeight,
                              client.height - SidePanelContentTop - BottomBandHeight -
                                  SidePanelListReserve - scrollHeight - 2);
  // Rounded down to whole rows so that none is cut: 558 pixels with rows of 16 give 34 rows, 544
  // pixels. One row is the least.
  place.height = std::max(rows, height / rows * rows);
  return place;
}

void RegisterSplitterHitTest() { UiHookTable.splitterHitTest = HitTestSplitters; }

// ---- Maximising, hiding and options -------------------------------------------------------------

void ToggleViewportMaximised(int n) {
  // Painting is held back while controls are hidden and moved; every way out has to set this back
  // to 0.
  PaintSuspended = 255;
  if (MaximisedViewport == 0) {
    if (n < 1 || n > ViewportCount) {
      PaintSuspended = 0;
      return;
    }
    for (int v = 1; v <= ViewportCount; ++v)
      if (v != n && ViewportRecords[v].Window != 0) ShowControl(ViewportRecords[v].Window, false);
    // Set before the relayout, which then gives viewport n the whole area and leaves the split
    // fractions as they are.
    MaximisedViewport = n;
    RelayoutViewports();
    SetMaximiseButtonLook(n, true);
    if (ViewportRecords[n].Window != 0) SetFocus(ViewportRecords[n].Window);
  } else {
    // Kept because the word is cleared before the relayout. The argument n plays no part in
    // restoring.
    const int previous = MaximisedViewport;
    MaximisedViewport = 0;
    for (int v = 1; v <= ViewportCount; ++v) {
      const WindowId w = ViewportRecords[v].Window;
      if (w != 0 && !ControlVisible(w)) ShowControl(w, true);
    }
    RelayoutViewports();
    if (previous >= 1 && previous <= ViewportCount && ViewportRecords[previous].Window != 0)
      SetFocus(ViewportRecords[previous].Window);
    SetMaximiseButtonLook(previous, false);
  }
  PaintSuspended = 0;
}

void ToggleFocusedViewportMaximised() {
  const int n = FindViewportByWindow(FocusedViewportWindow);
  // A maximised viewport is restored even when no viewport has the focus and n is 0.
  if (n != 0 || MaximisedViewport != 0) ToggleViewportMaximised(n);
}

void HideAllViewports() {
  BuildViewportHeaders(3);
  // The controls and records stay, and MaximisedViewport too, so ShowAllViewports can bring back
  // the same picture.
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportRecords[v].Window != 0) ShowControl(ViewportRecords[v].Window, false);
}

void ShowAllViewports() {
  PaintSuspended = 255;
  for (int v = 1; v <= ViewportCount; ++v) {
    const WindowId w = ViewportRecords[v].Window;
    if (w != 0 && (MaximisedViewport == 0 || MaximisedViewport == v)) ShowControl(w, true);
  }
  RelayoutViewports();
  PaintSuspended = 0;
}

void ApplyViewportOptionsToAll() {
  const int current = FindViewportByWindow(FocusedViewportWindow);
  if (current == 0) return;
  const ViewportRecord& from = ViewportRecords[current];
  for (int v = 1; v <= ViewportCount; ++v) {
    if (v == current) continue;
    ViewportRecord& to = ViewportRecords[v];
    bool changed = false;
    // Writes and reports only real differences, so viewports that already match are not drawn
    // again.
    auto take = [&changed](auto& field, auto value) {
      if (field != value) {
        field = value;
        changed = true;
      }
    };
    take(to.DisplayMode, from.DisplayMode);
    take(to.Lines, from.Lines);
    take(to.ShadedLines, from.ShadedLines);
    take(to.Normals, from.Normals);
    // The skin transparency shows only in the shaded modes.
    if (to.SkinTransparency != from.SkinTransparency) {
      to.SkinTransparency = from.SkinTransparency;
      // DisplayMode was taken over above, so this tests the mode the viewport will now be drawn
      // in.
      if (to.DisplayMode >= 2) changed = true;
    }
    take(to.SkinHidden, from.SkinHidden);
    take(to.BonesHidden, from.BonesHidden);
    if (!changed) continue;
    // Marked first, so the redraw finds the viewport out of date.
    MarkViewport(v, true);
    RedrawViewportWindow(to.Window);
  }
}

}  // namespace hv
