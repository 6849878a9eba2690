// Drawing helpers over the software surface (platform/surface.h) with pens
// and brushes made for the one call, and bitmap loading that also reads the
// files packed into the program.
//
// Every procedure that makes a pen or brush selects it for the call only,
// deletes it afterwards and selects the previous objects again; the current
// position is put back as well, so a caller's context is left as it was.
// Pens are one pixel wide in the given style (PenSolid, PenDot ...).
// Boxes are inclusive on all four edges; a line covers its first point and
// stops short of its second. Main thread only.
//
// Contents: lines and outlines / filled shapes / text / bitmaps
#pragma once

#include <string_view>

#include "platform/surface.h"

namespace hv {

// ---- Lines and outlines ----------------------------------------------------

void DrawLineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1, int x2, int y2);
void DrawLine(Handle dc, int style, Colour colour, int x1, int y1, int x2, int y2);
// Four lines (x1, y1) -> (x2, y1) -> (x2, y2) -> (x1, y2) -> (x1, y1).
void DrawRectOutlineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1, int x2,
                        int y2);
void DrawRectOutline(Handle dc, int style, Colour colour, int x1, int y1, int x2, int y2);
// The ellipse in the box x1..x2, y1..y2, hollow.
void DrawEllipseOutlineRgb(Handle dc, int style, int red, int green, int blue, int x1, int y1,
                           int x2, int y2);
// The circle in the box cx - r .. cx + r, hollow.
void DrawCircleOutlineRgb(Handle dc, int style, int red, int green, int blue, int cx, int cy, int r);
// The arc of that circle from the ray towards (x3, y3) counter-clockwise to
// the ray towards (x4, y4).
void DrawArcRgb(Handle dc, int style, int red, int green, int blue, int cx, int cy, int r, int x3,
                int y3, int x4, int y4);

// ---- Filled shapes -----------------------------------------------------------

// Outline and fill in the colour, both corners inclusive.
void FillRectangle(Handle dc, Colour colour, int x1, int y1, int x2, int y2);
// The circle in the box cx - r .. cx + r: outline in the first colour (in
// the pen style), fill in the second.
void FillCircleRgb(Handle dc, int style, int outlineRed, int outlineGreen, int outlineBlue,
                   int fillRed, int fillGreen, int fillBlue, int cx, int cy, int r);
// The first `count` points, filled, no outline.
void FillPolygon(Handle dc, Colour colour, int count, const PointI* points);
// Filled with the first colour, outlined in the second with a solid pen.
void FillPolygonOutlined(Handle dc, Colour fill, Colour outline, int count, const PointI* points);

// ---- Text --------------------------------------------------------------------

// Sets the context's background and text colours (both stay set) and draws
// the text into the box with the DrawText format flags. The box goes to
// DrawText as it stands (right and bottom exclusive, as DrawText takes
// them). The background mode is the caller's.
void DrawTextInRect(Handle dc, int left, int top, int right, int bottom, Colour textColour,
                    Colour backColour, std::string_view text, unsigned format);

// ---- Bitmaps -----------------------------------------------------------------

// A BMP file as a new surface bitmap, 0 on failure. A name that begins with
// ":" is a file packed into the program, decoded straight from memory.
Handle LoadBitmapFile(std::string_view name);

}  // namespace hv
