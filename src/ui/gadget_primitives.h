// The pixel-exact drawing routines behind every gadget face: 3D frames,
// the quadratic half gradient, the tinted bevel, circle outlines drawn
// octant by octant (plain and anti-aliased), and the diagonally shaded disc
// and square.
//
// Rectangles are two inclusive corners (x1, y1) - (x2, y2). No routine
// keeps state; each selects its pens and brushes for its own drawing only.
// The circle, disc and square routines set one pixel at a time and the
// blended ones read each pixel back: they are for small marks.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/surface.h"

namespace hv {

// ---- Runs and pixels ----------------------------------------------------------
// Inclusive runs in one colour; nothing when the run is reversed.

void DrawRow(Handle dc, Colour colour, int y, int x1, int x2);
void DrawColumn(Handle dc, Colour colour, int x, int y1, int y2);
void DrawPixel(Handle dc, Colour colour, int x, int y);
// The rectangle's four edges (a one-pixel outline), corners inclusive.
void DrawOutline(Handle dc, Colour colour, int x1, int y1, int x2, int y2);
// Filled, corners inclusive; nothing when reversed.
void FillBox(Handle dc, Colour colour, int x1, int y1, int x2, int y2);

// ---- Frames ------------------------------------------------------------------------

// Shadow on the left column and top row (both corners they reach included),
// highlight on the bottom row and right column.
void DrawSunkenFrame(Handle dc, int x1, int y1, int x2, int y2);
// The same pixels with the highlight at the left and top.
void DrawRaisedFrame(Handle dc, int x1, int y1, int x2, int y2);
// The sunken frame's pixels: `first` where it has the shadow, `second`
// where it has the highlight.
void DrawTwoColourFrame(Handle dc, Colour first, Colour second, int x1, int y1, int x2, int y2);

// ---- Gradients -----------------------------------------------------------------------

// The top colour at the top row and the bottom colour at the bottom row,
// the change carried by one half (the upper one, or the lower one when
// lowerHalf is set) with a quadratic ease; the other half is flat. Needs
// two rows at least: a shorter rectangle is refused (false, nothing drawn).
bool FillHalfGradient(Handle dc, Colour bottom, Colour top, int x1, int y1, int x2, int y2,
                      bool lowerHalf);

// A bevel in three tints of the gadget's background colour, filled with
// that colour. `unused` is taken for the callers' sake and has no effect.
void DrawTintedGadgetFrame(Handle dc, int id, int x1, int y1, int x2, int y2, int unused = 0);
// Colour value v lifted toward white by k/255 per channel.
Colour TintToward(Colour c, int k);

// ---- Circles ----------------------------------------------------------------------------

// Octant types: 0 the whole circle, 1 lower half, 2 upper half, 3 lower-left
// half, 4 upper-right half, 5 upper-left half, 6 lower-right half; any
// other type draws nothing.
enum CircleOctantType : int {
  CircleWhole = 0,
  CircleLowerHalf = 1,
  CircleUpperHalf = 2,
  CircleLowerLeft = 3,
  CircleUpperRight = 4,
  CircleUpperLeft = 5,
  CircleLowerRight = 6,
};
// The octant mask of a type (bit i - 1 for octant i), 0 for an unknown one.
int CircleOctantMask(int type);

void DrawCircleOctants(Handle dc, Colour colour, int cx, int cy, int radius, int type);
// The same pixels and their left and right neighbours, each blended with
// the pixel already there by its distance d from the ideal circle (d >= 1
// leaves it alone).
void DrawCircleOctantsBlended(Handle dc, Colour colour, int cx, int cy, int radius, int type);

// ---- Diagonal shading ----------------------------------------------------------------------

// The shade of a pixel at distance t from the lower-right corner of the
// square of radius r: colour A over the lower-right half, moving toward
// colour B toward the upper left.
Colour DiagonalShade(double t, int radius, Colour a, Colour b);
// A filled disc in that shade with an anti-aliased rim over the present
// background.
void DrawShadedDisc(Handle dc, int cx, int cy, int radius, Colour a, Colour b);
// The square of side 2r + 1 (r half the width) in that shade, no rim; for
// an even width it reaches one pixel past x2.
void FillShadedSquare(Handle dc, int x1, int y1, int x2, int y2, Colour a, Colour b);

// ---- Channels -----------------------------------------------------------------------------------

// (1 - f) x over + f x under per channel, rounded to the nearest.
Colour BlendColours(Colour over, Colour under, double f);
// Each channel times f, rounded to the nearest, at most 255.
Colour ScaleColour(Colour c, double f);

// ---- Text and bitmaps ------------------------------------------------------------------------------

// Gadget text in the box (right and bottom exclusive, as DrawText takes
// them) with the DrawText format. transparent draws without a background
// and puts the context's background mode back afterwards; otherwise the
// context's mode stands and the back colour is used where it is opaque.
void DrawGadgetText(Handle dc, std::string_view text, int left, int top, int right, int bottom,
                    Colour colour, Colour back, unsigned format, bool transparent);
// The pixel width of the text with its first "&" removed.
int CaptionWidth(Handle dc, std::string_view caption);

// IconFolder + name as a bitmap when that file exists, else 0.
Handle LoadIconBitmap(std::string_view name);
// The bitmap at its own size at (x, y) under the raster operation.
void BlitBitmap(Handle dc, Handle bitmap, int x, int y, std::uint32_t rop);
// The bitmap stretched to width x height at (x, y).
void StretchBitmap(Handle dc, Handle bitmap, int x, int y, int width, int height,
                   std::uint32_t rop);
// The bitmap through the raster operation with a solid brush of the colour
// as the pattern (RopBrushWhereSourceBlack paints the colour where the
// bitmap is black).
void BlitBitmapWithBrush(Handle dc, Handle bitmap, int x, int y, Colour brush,
                         std::uint32_t rop);

// A context that measures text in the font of the gadget's window: the
// window's own, or a scratch memory context with the default font (freed by
// ReleaseGadgetDc) when the gadget has no window with a surface.
struct GadgetDc {
  Handle dc = 0;
  Handle scratch = 0;
};
GadgetDc AcquireGadgetDc(int id);
void ReleaseGadgetDc(const GadgetDc& dc);

}  // namespace hv
