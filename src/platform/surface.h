// The software drawing surface: 32-bit bitmaps, device contexts, pens,
// brushes and fonts behind integer handles, with the windowing layer's pixel
// rules. Every window, control and memory bitmap of the program draws here;
// the windowing backend only shows the finished pixels.
//
// Pixel rules (the program's drawing code is written against them):
// - A line covers its first point and stops short of its last one.
// - Rectangle, Ellipse and the blits take boxes whose right and bottom edges
//   are exclusive. With the null pen the filled area of Rectangle and Ellipse
//   is one pixel smaller on the right and bottom.
// - FillRect paints left..right-1, top..bottom-1 with a brush, no outline.
// - Colours at this interface are colour values: red in the low byte, then
//   green, then blue (0x00BBGGRR). Bitmaps store 0xFFRRGGBB per pixel.
// - Everything is clipped to the bitmap and to the clip rectangle of the
//   device context when one is set.
//
// Contents:
//   handles and colours / bitmaps / device contexts / pens and brushes /
//   modes / lines and shapes / pixels / blits / fonts and text
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hv {

// ---- Handles and colours ---------------------------------------------------

// A handle names a bitmap, device context, pen, brush or font; 0 is none.
// Handles are never reused while the program runs, so a stale one is always
// refused; they count up from 1 and fit 32-bit fields for the first 2^31
// objects made. All procedures may be called from any thread.
using Handle = std::intptr_t;

using Colour = std::uint32_t;  // 0x00BBGGRR

constexpr Colour Rgb(int r, int g, int b) {
  return Colour(r & 255) | (Colour(g & 255) << 8) | (Colour(b & 255) << 16);
}
constexpr int RedOf(Colour c) { return int(c & 255); }
constexpr int GreenOf(Colour c) { return int((c >> 8) & 255); }
constexpr int BlueOf(Colour c) { return int((c >> 16) & 255); }

// Returned by GetPixel outside the bitmap or the clip rectangle.
constexpr Colour InvalidColour = 0xFFFFFFFFu;

struct PointI {
  int x = 0, y = 0;
};
struct SizeI {
  int width = 0, height = 0;
};
// Right and bottom are exclusive unless a procedure says otherwise.
struct RectI {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

// ---- Bitmaps ---------------------------------------------------------------

// A new bitmap cleared to black, or 0 when the size is not positive, holds
// more than 2^29 pixels or the memory is not there.
Handle CreateBitmap(int width, int height);
// The same as CreateBitmap: every surface has 32 bits per pixel.
Handle CreateCompatibleBitmap(Handle dc, int width, int height);
SizeI BitmapSize(Handle bitmap);
// Rows of 0xFFRRGGBB, top row first, Width() pixels per row; nullptr for a
// bad handle. Writers that change pixels directly call MarkBitmapDirty. The
// pointer holds until the bitmap is resized or freed.
std::uint32_t* BitmapPixels(Handle bitmap);
// Row y of the bitmap (Width() pixels), nullptr for a bad handle or a row
// outside. Render workers write their pixels only through the rows they own
// and never through the drawing calls below, whose contexts, pens and
// positions are shared state; the main thread marks the rows dirty once the
// workers are done.
std::uint32_t* SurfaceRow(Handle bitmap, int y);
// Changes the size and keeps the pixels that stay inside; new pixels are
// black, and the whole bitmap becomes dirty. Used by the windowing layer
// when a window is resized.
bool ResizeBitmap(Handle bitmap, int width, int height);

// Windows and controls watch their bitmaps: every drawing call adds the box
// it changed to the bitmap's dirty area, which the windowing layer takes and
// shows.
void MarkBitmapDirty(Handle bitmap, const RectI& area);
// Returns the dirty area and empties it; false when nothing changed.
bool TakeBitmapDirty(Handle bitmap, RectI* area);

// ---- Device contexts -------------------------------------------------------

// A memory context with a 1x1 black bitmap selected, as a fresh compatible
// context has. `like` may be 0.
Handle CreateCompatibleDc(Handle like);
// A context that draws on the given bitmap for as long as it lives; the
// windowing layer makes these for windows and controls. The bitmap cannot be
// deselected from it.
Handle CreateBitmapDc(Handle bitmap);
bool DeleteDc(Handle dc);
// The bitmap the context draws on.
Handle DcBitmap(Handle dc);

// SelectObject selects a pen, brush, font or (into a memory context) a
// bitmap and returns the one it replaces, or 0 on failure.
Handle SelectObject(Handle dc, Handle object);
// Frees a pen, brush, font or bitmap. Objects selected into a context are
// not freed (false), as the windowing layer does it.
bool DeleteObject(Handle object);

// Saves and restores the whole drawing state of a context (selections,
// colours, modes, position, clip). SaveDc returns the new depth (1 for the
// first save, 0 on failure); RestoreDc takes such a depth, or -1 for the
// last save, and drops the saves above it. A saved object that was freed
// in the meantime comes back as the stock default.
int SaveDc(Handle dc);
bool RestoreDc(Handle dc, int saved);

// ---- Pens and brushes ------------------------------------------------------

enum PenStyle : int {
  PenSolid = 0,
  PenDash = 1,        // 18 on, 6 off
  PenDot = 2,         // 3 on, 3 off
  PenDashDot = 3,     // 9 on, 6 off, 3 on, 6 off
  PenDashDotDot = 4,  // 9, 3, 3, 3, 3, 3
  PenNull = 5,
};
// Styled pens are 1 pixel wide whatever the width asks; solid pens of width
// 2 or more are drawn as round strokes of that diameter.
Handle CreatePen(int style, int width, Colour colour);
Handle CreateSolidBrush(Colour colour);

enum StockObject : int {
  WhiteBrush = 0,
  LightGreyBrush = 1,
  GreyBrush = 2,
  DarkGreyBrush = 3,
  BlackBrush = 4,
  NullBrush = 5,
  WhitePen = 6,
  BlackPen = 7,
  NullPen = 8,
  SystemFont = 13,
  DefaultGuiFont = 17,
};
// Stock objects are never freed; DeleteObject of one does nothing. Both
// stock fonts use the default face at the default size, SystemFont in bold.
Handle GetStockObject(int which);

// ---- Modes -----------------------------------------------------------------

enum BackgroundMode : int { Transparent = 1, Opaque = 2 };

// Mix modes for pens and brushes drawn by lines and shapes. Any of the
// sixteen binary codes 1..16 works (mode - 1 is the truth table over pen and
// destination bits); these are the ones in use.
enum MixMode : int {
  MixBlack = 1,
  MixNot = 6,      // invert the destination: drawn twice it restores it
  MixXorPen = 7,
  MixCopyPen = 13,  // the default
  MixWhite = 16,
};

Colour SetTextColour(Handle dc, Colour colour);    // returns the old one
Colour SetBackColour(Handle dc, Colour colour);    // for opaque text and gaps of styled pens
int SetBackgroundMode(Handle dc, int mode);        // returns the old one
int SetMixMode(Handle dc, int mode);               // returns the old one
Colour GetTextColour(Handle dc);
Colour GetBackColour(Handle dc);
int GetBackgroundMode(Handle dc);
int GetMixMode(Handle dc);

// The clip rectangle, in the context's coordinates; nullptr removes it.
void SetClipRect(Handle dc, const RectI* clip);
bool GetClipRect(Handle dc, RectI* clip);  // false when none is set

// ---- Lines and shapes ------------------------------------------------------

PointI MoveTo(Handle dc, int x, int y);  // returns the old position
// Draws with the selected pen from the current position to (x, y), leaving
// (x, y) itself unset, and moves the position there.
bool LineTo(Handle dc, int x, int y);
PointI CurrentPosition(Handle dc);

// Outline with the pen on the box's edge pixels, fill with the brush inside.
bool Rectangle(Handle dc, int left, int top, int right, int bottom);
// Paints the box with the brush: no pen, no mix mode.
bool FillRect(Handle dc, const RectI& box, Handle brush);
// The ellipse inscribed in the box, outlined and filled like Rectangle.
bool Ellipse(Handle dc, int left, int top, int right, int bottom);
// The arc of the ellipse inscribed in the box, counter-clockwise (on the
// screen, with y down) from the ray towards (x3, y3) to the ray towards
// (x4, y4); the whole ellipse when the two rays coincide.
bool Arc(Handle dc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
// A closed polygon, filled with the brush (alternate rule: a pixel whose
// centre is inside an odd number of times) and outlined with the pen.
bool Polygon(Handle dc, const PointI* points, int count);

// ---- Pixels ----------------------------------------------------------------

// SetPixel returns the colour set, or InvalidColour outside.
Colour SetPixel(Handle dc, int x, int y, Colour colour);
Colour GetPixel(Handle dc, int x, int y);

// ---- Blits -----------------------------------------------------------------

// Ternary raster operations: the low byte of the high word is the truth
// table over pattern (the brush), source and destination.
enum RasterOp : std::uint32_t {
  RopSourceCopy = 0x00CC0020,
  RopSourcePaint = 0x00EE0086,   // source OR destination
  RopSourceAnd = 0x008800C6,     // source AND destination
  RopSourceInvert = 0x00660046,  // source XOR destination
  RopNotSourceCopy = 0x00330008,
  RopPatternCopy = 0x00F00021,
  RopDestInvert = 0x00550009,
  RopBlackness = 0x00000042,
  RopWhiteness = 0x00FF0062,
  RopBrushWhereSourceBlack = 0x00B8074A,  // the brush where the source is black, else the destination
};

// Copies width x height pixels from (sx, sy) of the source context to
// (dx, dy) of the destination under the raster operation. The pattern is
// the destination context's brush; with the null brush an operation that
// reads the pattern draws nothing. The source may be 0 for operations that
// do not read it. Pixels whose source lies outside the source bitmap are
// left alone; the destination's clip applies, the source's does not.
bool BitBlt(Handle dst, int dx, int dy, int width, int height, Handle src, int sx, int sy,
            std::uint32_t rop);
// The same with scaling (nearest pixel) from a source box to a destination
// box; negative sizes mirror: a box (x, w) with w < 0 covers x+w .. x-1.
bool StretchBlt(Handle dst, int dx, int dy, int dw, int dh, Handle src, int sx, int sy, int sw,
                int sh, std::uint32_t rop);

// ---- Fonts and text --------------------------------------------------------

// Height < 0: character height in pixels (the em size); > 0: cell height
// (ascent + descent), met as closely as possible from below; 0: the default
// size (an 11-pixel em, a 13-pixel line in Liberation Sans). Weight 400
// normal, 700 bold. The family is looked up through fontconfig, so "Arial"
// finds its metric twin; a family that is not installed falls back to the
// default face (Liberation Sans, else DejaVu Sans). Missing bold or italic
// faces are made up from the regular one.
Handle CreateFont(std::string_view family, int height, int weight = 400, bool italic = false,
                  bool underline = false);
// The family of the installed face a font resolved to ("Liberation Sans"
// for "Arial"), or "" for a bad handle or when no font can be loaded.
std::string FontFamilyName(Handle font);

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;  // from the face's Windows ascent and descent, rounded up
  int descent = 0;
  int internalLeading = 0;  // height - em size
  int externalLeading = 0;
  // The letter-frequency weighted mean width of a..z and the space (the
  // original OS/2 table rule, what Windows reports for Arial).
  int averageCharWidth = 0;
  int maxCharWidth = 0;
};
TextMetrics GetTextMetrics(Handle dc);
// Width and height of one line of text in the selected font, "&" counted.
SizeI GetTextExtent(Handle dc, std::string_view text);

// Texts are 8-bit, in the Windows Western code page, as the language file is.
// Only the first 65,536 bytes of a text are measured or drawn.
enum TextFormat : unsigned {
  TextLeft = 0x0,
  TextCentre = 0x1,
  TextRight = 0x2,
  TextVCentre = 0x4,       // single line only
  TextBottom = 0x8,        // single line only
  TextWordBreak = 0x10,
  TextSingleLine = 0x20,
  TextExpandTabs = 0x40,
  TextNoClip = 0x100,
  TextCalcRect = 0x400,    // measure only: adjusts the box's right and bottom
  TextNoPrefix = 0x800,    // "&" is an ordinary character
  TextEndEllipsis = 0x8000,
};
// Draws text into the box with the context's font, text colour and
// background mode ("&x" underlines x; "&&" is one "&"). Returns the height
// of the text drawn. Lines break at CR, LF and CR LF (not with
// TextSingleLine); TextWordBreak breaks at spaces and inside words wider
// than the box; tabs are as wide as a space unless TextExpandTabs sets stops
// every 8 average character widths. The opaque background fills each line's
// cell. TextCalcRect sets right to left + the widest line.
int DrawText(Handle dc, std::string_view text, RectI* box, unsigned format);
// One line at (x, y) (the top left of the cell), no prefix handling.
bool TextOut(Handle dc, int x, int y, std::string_view text);

// The windows-1252 character of a byte as a Unicode code point.
char32_t CodePageToUnicode(unsigned char byte);

}  // namespace hv
