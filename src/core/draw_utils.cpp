/*
 * Each outline or shape helper fills a local Selection through the Select functions, issues its
 * surface calls and ends in Restore, which works from that record alone. The record keeps what was
 * made apart from what was selected, so Restore also copes with a half-filled one after a failed
 * brush step. The pen step must come first, because it stores the context that the brush step
 * uses. Text drawing keeps no such record, and bitmap loading chooses its reader by the first
 * character of the name.
 */
#include "core/draw_utils.h"

#include "platform/files.h"
#include "platform/imaging.h"

namespace hv {

namespace {

// What a helper selected for its call, to put back afterwards.
struct Selection {
  Handle dc = 0;
  Handle pen = 0, oldPen = 0;  // pen made here (0: a stock pen was used)
  Handle brush = 0, oldBrush = 0;
  // Set only once SelectObject has succeeded; Restore goes by these flags, since a stock object is
  // selected without a handle in pen or brush.
  bool penSelected = false, brushSelected = false;
  PointI position;
};

// The Select helpers return false when the context or the object cannot be
// had; a failed one leaves nothing of its own selected or made.
bool SelectPen(Selection& s, Handle dc, int style, Colour colour) {
  s.dc = dc;
  s.pen = CreatePen(style, 1, colour);
  if (!s.pen) return false;
  s.oldPen = SelectObject(dc, s.pen);
  if (!s.oldPen) {
    // The callers return without Restore when the pen step fails, so the new pen has to be deleted
    // here.
    DeleteObject(s.pen);
    s.pen = 0;
    return false;
  }
  s.penSelected = true;
  s.position = CurrentPosition(dc);
  return true;
}

// Leaves s.pen at 0, so Restore selects the old pen again but deletes nothing.
bool SelectStock(Selection& s, Handle dc, int stockPen) {
  s.dc = dc;
  s.oldPen = SelectObject(dc, GetStockObject(stockPen));
  if (!s.oldPen) return false;
  s.penSelected = true;
  s.position = CurrentPosition(dc);
  return true;
}

// Needs s.dc from an earlier pen step. On failure that pen is still selected, so the caller must
// call Restore.
bool SelectBrush(Selection& s, Colour colour) {
  s.brush = CreateSolidBrush(colour);
  if (!s.brush) return false;
  s.oldBrush = SelectObject(s.dc, s.brush);
  if (!s.oldBrush) {
    DeleteObject(s.brush);
    s.brush = 0;
    return false;
  }
  s.brushSelected = true;
  return true;
}

bool SelectStockBrush(Selection& s, int stockBrush) {
  s.oldBrush = SelectObject(s.dc, GetStockObject(stockBrush));
  if (!s.oldBrush) return false;
  s.brushSelected = true;
  return true;
}

// Puts back what was selected before and deletes what was made.
void Restore(Selection& s) {
  // The old object goes back before the made one is deleted, so the context does not hold a
  // deleted brush or pen.
  if (s.brushSelected) SelectObject(s.dc, s.oldBrush);
  if (s.brush) DeleteObject(s.brush);
  if (s.penSelected) {
    SelectObject(s.dc, s.oldPen);
    MoveTo(s.dc, s.position.x, s.position.y);
  }
  if (s.pen) DeleteObject(s.pen);
  // Emptied, so a second Restore on the same record would do nothing.
  s = Selection{};
}

// Pen and brush together; on failure everything is put back.
bool SelectPenAndBrush(Selection& s, Handle dc, int style, Colour pen, Colour brush) {
  if (!SelectPen(s, dc, style, pen)) return false;
  if (SelectBrush(s, brush)) return true;
  Restore(s);
  return false;
}

bool SelectPenAndHollow(Selection& s, Handle dc, int style, Colour pen) {
  if (!SelectPen(s, dc, style, pen)) return false;
  if (SelectStockBrush(s, NullBrush)) return true;
  Restore(s);
  return false;
}

}  // namespace

// ---- Lines and outlines ----------------------------------------------------

void DrawLine(Handle dc, int style, Colour colour, int x1, int y1, int x2, int y2) {
  Selection s;
  if (!SelectPen(s, dc, style, colour)) return;
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  Restore(s);
}

void DrawLineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1, int x2,
                 int y2) {
  DrawLine(dc, style, Rgb(red, green, blue), x1, y1, x2, y2);
}

void DrawRectOutline(Handle dc, int style, Colour colour, int x1, int y1, int x2, int y2) {
  Selection s;
  if (!SelectPen(s, dc, style, colour)) return;
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y1);
  LineTo(dc, x2, y2);
  LineTo(dc, x1, y2);
  // Each line leaves out its end point, which the next line draws as its start; this last one
  // closes on the corner the first line drew.
  LineTo(dc, x1, y1);
  Restore(s);
}

void DrawRectOutlineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1, int x2,
                        int y2) {
  DrawRectOutline(dc, style, Rgb(red, green, blue), x1, y1, x2, y2);
}

void DrawEllipseOutlineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1,
                           int x2, int y2) {
  Selection s;
  if (!SelectPenAndHollow(s, dc, style, Rgb(red, green, blue))) return;
  // Ellipse excludes the right and bottom edges, hence the + 1: x1 = 10 and x2 = 20 pass 10 and 21
  // and cover columns 10 to 20.
  Ellipse(dc, x1, y1, x2 + 1, y2 + 1);
  Restore(s);
}

void DrawCircleOutlineRgb(Handle dc, int style, int red, int green, int blue, int cx, int cy,
                          int r) {
  // No + 1 here, as the ellipse helper adds it: cx = 20 and r = 5 give the inclusive box 15 to 25,
  // centred on 20.
  DrawEllipseOutlineRgb(dc, style, red, green, blue, cx - r, cy - r, cx + r, cy + r);
}

void DrawArcRgb(Handle dc, int style, int red, int green, int blue, int cx, int cy, int r, int x3,
                int y3, int x4, int y4) {
  Selection s;
  if (!SelectPen(s, dc, style, Rgb(red, green, blue))) return;
  Arc(dc, cx - r, cy - r, cx + r + 1, cy + r + 1, x3, y3, x4, y4);
  Restore(s);
}

// ---- Filled shapes -----------------------------------------------------------

void FillRectangle(Handle dc, Colour colour, int x1, int y1, int x2, int y2) {
  Selection s;
  // The pen takes the fill colour too, so the border pixels match the inside.
  if (!SelectPenAndBrush(s, dc, PenSolid, colour, colour)) return;
  Rectangle(dc, x1, y1, x2 + 1, y2 + 1);
  Restore(s);
}

void FillCircleRgb(Handle dc, int style, int outlineRed, int outlineGreen, int outlineBlue,
                   int fillRed, int fillGreen, int fillBlue, int cx, int cy, int r) {
  Selection s;
  if (!SelectPenAndBrush(s, dc, style, Rgb(outlineRed, outlineGreen, outlineBlue),
                         Rgb(fillRed, fillGreen, fillBlue)))
    return;
  Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
  Restore(s);
}

void FillPolygon(Handle dc, Colour colour, int count, const PointI* points) {
  if (count <= 0 || !points) return;
  Selection s;
  if (!SelectStock(s, dc, NullPen)) return;
  // The null pen is already selected at this point, so a failed brush must still go through
  // Restore.
  if (!SelectBrush(s, colour)) {
    Restore(s);
    return;
  }
  Polygon(dc, points, count);
  Restore(s);
}

void FillPolygonOutlined(Handle dc, Colour fill, Colour outline, int count, const PointI* points) {
  if (count <= 0 || !points) return;
  Selection s;
  if (!SelectPenAndBrush(s, dc, PenSolid, outline, fill)) return;
  Polygon(dc, points, count);
  Restore(s);
}

// ---- Text --------------------------------------------------------------------

void DrawTextInRect(Handle dc, int left, int top, int right, int bottom, Colour textColour,
                    Colour backColour, std::string_view text, unsigned format) {
  SetBackColour(dc, backColour);
  SetTextColour(dc, textColour);
  RectI box{left, top, right, bottom};
  DrawText(dc, text, &box, format);
}

// ---- Bitmaps -----------------------------------------------------------------

Handle LoadBitmapFile(std::string_view name) {
  // The empty test comes first, so that name[0] is read only when there is a character.
  if (name.empty() || name[0] != ':') return LoadBmpAsBitmap(name);
  // A packed file is decoded where it lies: no copy to a temporary file
  // that another user could replace between writing and reading.
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!FindPackedResource(name, &data, &size)) return 0;
  const ImageSource source = OpenImageMemory(data, size);
  if (!source) return 0;
  ImageBuffer image;
  // The outcome is kept until the source is closed, so a failed read closes it as well.
  const bool read = ReadBmp(source, 24, &image);
  CloseImageSource(source);
  if (!read) return 0;
  return RgbToBitmap(image.pixels.data(), image.width, image.height);
}

}  // namespace hv
