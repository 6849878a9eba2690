// Frames, gradients, octant circles and shaded discs of the gadget faces.
#include "ui/gadget_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/draw_utils.h"
#include "core/numbers.h"
#include "platform/files.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Draws the faces of gadgets as lines, fills, single pixels and bitmap copies on a device context.
// Inclusive runs are the base: outlines, frames and gradients are built from them, and a run that
// a small box has turned round drops out there. The circle routines share one integer walk, which
// hands its points to a plotting function. Blended edges read the pixel already on the surface, so
// the background has to be drawn before them. The gadget tables are only read, for a background
// colour or a window.
int ClampChannel(int v) { return std::clamp(v, 0, 255); }

}  // namespace

// ---- Runs and pixels ----------------------------------------------------------

void DrawRow(Handle dc, Colour colour, int y, int x1, int x2) {
  // A reversed run has to stop here, since a line from 5 to 3 would otherwise be drawn backwards.
  if (x2 < x1) return;
  // The end goes out as x2 + 1 because the line stops short of its end point; a run from 3 to 3 is
  // passed as 3 to 4 and paints one pixel.
  DrawLine(dc, PenSolid, colour, x1, y, x2 + 1, y);
}

void DrawColumn(Handle dc, Colour colour, int x, int y1, int y2) {
  if (y2 < y1) return;
  DrawLine(dc, PenSolid, colour, x, y1, x, y2 + 1);
}

// Unlike the run routines this has no range to check; the point goes straight to the surface.
void DrawPixel(Handle dc, Colour colour, int x, int y) { SetPixel(dc, x, y, colour); }

void DrawOutline(Handle dc, Colour colour, int x1, int y1, int x2, int y2) {
  DrawRow(dc, colour, y1, x1, x2);
  DrawRow(dc, colour, y2, x1, x2);
  DrawColumn(dc, colour, x1, y1, y2);
  DrawColumn(dc, colour, x2, y1, y2);
}

void FillBox(Handle dc, Colour colour, int x1, int y1, int x2, int y2) {
  // Either direction reversed drops the whole box, which DrawTintedGadgetFrame relies on for small
  // gadgets.
  if (x2 < x1 || y2 < y1) return;
  FillRectangle(dc, colour, x1, y1, x2, y2);
}

// f is the share of the colour underneath, so 0 gives over and 1 gives under. With f = 0.25, a
// channel of 200 over 100 becomes 0.75 x 200 + 0.25 x 100 = 175. The clamp keeps a channel in its
// byte if f leaves the range 0 to 1.
Colour BlendColours(Colour over, Colour under, double f) {
  auto mix = [f](int a, int b) { return ClampChannel(RoundToInt32((1 - f) * a + f * b)); };
  return Rgb(mix(RedOf(over), RedOf(under)), mix(GreenOf(over), GreenOf(under)),
             mix(BlueOf(over), BlueOf(under)));
}

// Only the upper end is limited, so f must not be negative. With f = 1.5 a channel of 100 becomes
// 150, and one of 200 stops at 255.
Colour ScaleColour(Colour c, double f) {
  auto scale = [f](int v) { return std::min(255, RoundToInt32(v * f)); };
  return Rgb(scale(RedOf(c)), scale(GreenOf(c)), scale(BlueOf(c)));
}

// ---- Text and bitmaps --------------------------------------------------------------

void DrawGadgetText(Handle dc, std::string_view text, int left, int top, int right, int bottom,
                    Colour colour, Colour back, unsigned format, bool transparent) {
  // Leaving before the background mode is touched means there is nothing to put back.
  if (text.empty()) return;
  int oldMode = transparent ? SetBackgroundMode(dc, Transparent) : 0;
  DrawTextInRect(dc, left, top, right, bottom, colour, back, text, format);
  if (transparent) SetBackgroundMode(dc, oldMode);
}

// The ampersand marks the underlined letter and takes no room of its own, so "&Open" is measured
// as "Open". A second ampersand still counts toward the width.
int CaptionWidth(Handle dc, std::string_view caption) {
  if (caption.empty()) return 0;
  std::string text(caption);
  std::size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  return GetTextExtent(dc, text).width;
}

// An empty name and an absent file both give 0, which the blit routines accept as nothing to draw.
// A loaded bitmap is the caller's to delete.
Handle LoadIconBitmap(std::string_view name) {
  if (name.empty()) return 0;
  std::string path = IconFolder + std::string(name);
  if (!FileExists(path)) return 0;
  return LoadBitmapFile(path);
}

namespace {
// Runs the blit with the bitmap selected into a scratch context.
template <typename Blit>
void WithBitmapDc(Handle dc, Handle bitmap, Blit blit) {
  if (bitmap == 0) return;
  Handle source = CreateCompatibleDc(dc);
  if (source == 0) return;
  Handle old = SelectObject(source, bitmap);
  blit(source, BitmapSize(bitmap));
  // The old object goes back first, so that the bitmap is no longer selected anywhere when its
  // owner uses or deletes it.
  if (old != 0) SelectObject(source, old);
  DeleteDc(source);
}
}  // namespace

void BlitBitmap(Handle dc, Handle bitmap, int x, int y, std::uint32_t rop) {
  WithBitmapDc(dc, bitmap, [&](Handle source, SizeI size) {
    BitBlt(dc, x, y, size.width, size.height, source, 0, 0, rop);
  });
}

void StretchBitmap(Handle dc, Handle bitmap, int x, int y, int width, int height,
                   std::uint32_t rop) {
  WithBitmapDc(dc, bitmap, [&](Handle source, SizeI size) {
    StretchBlt(dc, x, y, width, height, source, 0, 0, size.width, size.height, rop);
  });
}

void BlitBitmapWithBrush(Handle dc, Handle bitmap, int x, int y, Colour colour,
                         std::uint32_t rop) {
  Handle brush = CreateSolidBrush(colour);
  // The raster operation takes its pattern from the brush of the destination context, so the brush
  // is selected into dc and not into the scratch context.
  Handle oldBrush = SelectObject(dc, brush);
  BlitBitmap(dc, bitmap, x, y, rop);
  // The brush has to leave the context before it is deleted, as a selected object must not be
  // destroyed.
  if (oldBrush != 0) SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// GetGadgetWindow gives -1 for an id without a registry row, and the test for a positive window
// sends that case to the scratch context as well. The scratch member is set only for a context
// created here, so ReleaseGadgetDc never deletes a window's own.
GadgetDc AcquireGadgetDc(int id) {
  GadgetDc out;
  WindowId window = GetGadgetWindow(id);
  out.dc = window > 0 ? WindowDc(window) : 0;
  if (out.dc == 0) {
    out.scratch = CreateCompatibleDc(0);
    out.dc = out.scratch;
  }
  return out;
}

void ReleaseGadgetDc(const GadgetDc& dc) {
  if (dc.scratch != 0) DeleteDc(dc.scratch);
}

// ---- Frames ------------------------------------------------------------------------

void DrawTwoColourFrame(Handle dc, Colour first, Colour second, int x1, int y1, int x2, int y2) {
  // The first colour takes the whole left column and top row; the second starts one pixel in, so
  // the lower-left and upper-right corners keep the first colour. In a frame from (0, 0) to (3, 3)
  // the second colour covers columns 1 to 3 of row 3 and rows 1 to 3 of column 3.
  DrawColumn(dc, first, x1, y1, y2);
  DrawRow(dc, first, y1, x1, x2);
  DrawRow(dc, second, y2, x1 + 1, x2);
  DrawColumn(dc, second, x2, y1 + 1, y2);
}

void DrawSunkenFrame(Handle dc, int x1, int y1, int x2, int y2) {
  DrawTwoColourFrame(dc, UiShadowRgb, UiHighlightRgb, x1, y1, x2, y2);
}

// The colours of the sunken frame change places on the same pixels, so either frame drawn over the
// other replaces it completely.
void DrawRaisedFrame(Handle dc, int x1, int y1, int x2, int y2) {
  DrawTwoColourFrame(dc, UiHighlightRgb, UiShadowRgb, x1, y1, x2, y2);
}

// ---- Gradients -----------------------------------------------------------------------

bool FillHalfGradient(Handle dc, Colour bottom, Colour top, int x1, int y1, int x2, int y2,
                      bool lowerHalf) {
  // One row has no half to shade: the fraction would divide by zero.
  if (y2 - y1 + 1 < 2) return false;
  // Rows 0 to 9 give mid = 5. The upper variant shades rows 0 to 5 and leaves 6 to 9 flat; the
  // lower one leaves 0 to 4 flat and shades 5 to 9. With at least two rows mid lies below y1, so
  // the upper division is never by zero.
  int mid = y1 + (y2 - y1 + 1) / 2;
  auto shade = [&](double t) {
    // Squaring makes the change slow near the top colour and fast near the bottom one: halfway, at
    // t = 0.5, a channel going from 100 to 200 has only reached 125.
    double t2 = t * t;
    auto channel = [t2](int a, int b) { return ClampChannel(int(std::floor(a + (b - a) * t2))); };
    return Rgb(channel(RedOf(top), RedOf(bottom)), channel(GreenOf(top), GreenOf(bottom)),
               channel(BlueOf(top), BlueOf(bottom)));
  };
  if (!lowerHalf) {
    for (int row = y1; row <= mid; ++row) {
      DrawRow(dc, shade(double(row - y1) / double(mid - y1)), row, x1, x2);
    }
    for (int row = mid + 1; row <= y2; ++row) DrawRow(dc, bottom, row, x1, x2);
  } else {
    for (int row = y1; row < mid; ++row) DrawRow(dc, top, row, x1, x2);
    // Two rows leave the lower half a single row, which is the bottom row
    // and takes the bottom colour.
    for (int row = mid; row <= y2; ++row) {
      double t = y2 == mid ? 1.0 : double(row - mid) / double(y2 - mid);
      DrawRow(dc, shade(t), row, x1, x2);
    }
  }
  return true;
}

// k = 0 keeps the colour and k = 255 gives white. A channel of 155 with k = 51 gains a fifth of
// the remaining 100 and becomes 175.
Colour TintToward(Colour c, int k) {
  auto tint = [k](int v) { return std::min(255, RoundToInt32(v + (255.0 - v) * k / 255.0)); };
  return Rgb(tint(RedOf(c)), tint(GreenOf(c)), tint(BlueOf(c)));
}

void DrawTintedGadgetFrame(Handle dc, int id, int x1, int y1, int x2, int y2, int /*unused*/) {
  // The record holds a signed number, and the mask keeps just its three channel bytes. An id out
  // of range is drawn from black.
  Colour c = GadgetIdInRange(id) ? Colour(GadgetRecords[id].backColour) & 0xFFFFFFu : 0;
  Colour t30 = TintToward(c, 30), t60 = TintToward(c, 60), t100 = TintToward(c, 100);
  // Paints a column and its mirror image, dx pixels in from the left and right edges.
  auto columns = [&](Colour colour, int dx, int ya, int yb) {
    DrawColumn(dc, colour, x1 + dx, ya, yb);
    DrawColumn(dc, colour, x2 - dx, ya, yb);
  };
  DrawRow(dc, t60, y1, x1, x2);
  DrawRow(dc, t60, y2, x1, x2);
  columns(t30, 0, y1 + 1, y2 - 1);
  columns(t30, 1, y1 + 3, y2 - 3);
  columns(t100, 2, y1 + 3, y2 - 3);
  columns(t100, 3, y1 + 3, y1 + 4);
  columns(t60, 3, y1 + 5, y2 - 5);
  columns(t100, 3, y2 - 4, y2 - 3);
  DrawRow(dc, t60, y1 + 3, x1 + 4, x2 - 4);
  DrawRow(dc, t60, y2 - 3, x1 + 4, x2 - 4);
  columns(t60, 4, y1 + 4, y2 - 4);
  for (int y : {y1 + 1, y1 + 2, y2 - 2, y2 - 1}) DrawRow(dc, t100, y, x1 + 1, x2 - 1);
  DrawPixel(dc, t60, x1 + 5, y1 + 4);
  DrawPixel(dc, t60, x1 + 5, y2 - 4);
  DrawPixel(dc, t60, x2 - 5, y1 + 4);
  DrawPixel(dc, t60, x2 - 5, y2 - 4);
  DrawRow(dc, t30, y1 + 4, x1 + 6, x2 - 6);
  DrawRow(dc, t30, y2 - 4, x1 + 6, x2 - 6);
  // The fill starts five pixels in, inside the bevel. A gadget under 11 pixels wide or high gets
  // none, because the box is then reversed.
  FillBox(dc, c, x1 + 5, y1 + 5, x2 - 5, y2 - 5);
}

// ---- Circles ----------------------------------------------------------------------------

int CircleOctantMask(int type) {
  // Indexed by CircleOctantType. Octants 1 to 4 lie below the centre, so 15 is the lower half; 30
  // sets bits 1 to 4, which are octants 2 to 5, the lower-left half.
  static constexpr int masks[] = {255, 15, 240, 30, 225, 120, 135};
  return type >= 0 && type <= 6 ? masks[type] : 0;
}

namespace {

// The integer walk round the circle, clockwise on the screen from its
// rightmost point, octant by octant. Its variables are 16-bit as the faces
// were drawn with them, which bounds the radius the walk can trace.
template <typename Plot>
void WalkCircleOctants(int cx, int cy, int radius, int mask, Plot plot) {
  if (mask == 0) return;
  std::int16_t x = std::int16_t(radius), y = 0, e = std::int16_t(radius);
  auto point = [&](int octant) {
    // A masked octant is only left unplotted. The walk still passes through it, because the next
    // octant starts from the x, y and e it leaves.
    if (!(mask & (1 << (octant - 1)))) return;
    switch (octant) {
      case 1: plot(cx + x, cy + y); break;
      case 2: plot(cx + y, cy + x); break;
      case 3: plot(cx - y, cy + x); break;
      case 4: plot(cx - x, cy + y); break;
      case 5: plot(cx - x, cy - y); break;
      case 6: plot(cx - y, cy - x); break;
      case 7: plot(cx + y, cy - x); break;
      default: plot(cx + x, cy - y); break;
    }
  };
  for (int octant = 1; octant <= 8; ++octant) {
    if (octant % 2 == 1) {
      // In odd octants e equals x² + y² - r² - x, in even ones the same with + x, so each change
      // of octant shifts it by 2x. For radius 5 the first octant starts at e = -5 and plots (5,
      // 0), (5, 1), (5, 2) and (4, 3), stepping x inward whenever e reaches zero.
      e = std::int16_t(e - 2 * x);
      while (y <= x) {
        point(octant);
        e = std::int16_t(e + 2 * y + 1);
        ++y;
        if (e >= 0) {
          e = std::int16_t(e - (2 * x - 2));
          --x;
        }
      }
    } else {
      e = std::int16_t(e + 2 * x);
      while (y >= 0) {
        e = std::int16_t(e - (2 * y - 1));
        --y;
        if (e < 0) {
          e = std::int16_t(e + 2 * x + 2);
          ++x;
        }
        // The pixel on the diagonal belongs to the odd octant, whose loop runs up to y == x, so it
        // is not plotted again here.
        if (x != y) point(octant);
      }
    }
  }
}

// A walk whose 16-bit arithmetic cannot overflow: the decision value moves
// by up to about 4 x radius.
bool RadiusWalkable(int radius) { return radius >= 0 && radius <= 8000; }

}  // namespace

// A negative radius, one above 8000 or an unknown type draws nothing.
void DrawCircleOctants(Handle dc, Colour colour, int cx, int cy, int radius, int type) {
  if (!RadiusWalkable(radius)) return;
  WalkCircleOctants(cx, cy, radius, CircleOctantMask(type),
                    [&](int x, int y) { SetPixel(dc, x, y, colour); });
}

void DrawCircleOctantsBlended(Handle dc, Colour colour, int cx, int cy, int radius, int type) {
  if (!RadiusWalkable(radius)) return;
  auto blend = [&](int x, int y) {
    // The distance from the ideal circle is the share the old pixel keeps: a pixel 0.25 away
    // becomes three quarters colour.
    double d = std::fabs(std::hypot(double(x - cx), double(y - cy)) - radius);
    if (d >= 1) return;
    Colour old = GetPixel(dc, x, y);
    // The pixel could not be read, as happens outside the surface, so there is nothing to blend
    // with.
    if (old == InvalidColour) return;
    SetPixel(dc, x, y, BlendColours(colour, old, d));
  };
  WalkCircleOctants(cx, cy, radius, CircleOctantMask(type), [&](int x, int y) {
    // On the flat stretches at the top and bottom the neighbours are outline pixels too. Such a
    // pixel is blended more than once, each time over the last result, and moves closer to the
    // colour.
    blend(x, y);
    blend(x - 1, y);
    blend(x + 1, y);
  });
}

// ---- Diagonal shading ----------------------------------------------------------------------

Colour DiagonalShade(double t, int radius, Colour a, Colour b) {
  // This is radius x √2, the distance from the corner to the centre. For radius 10 it is about
  // 14.14, so t = 21.21 gives an even mix, and the opposite corner, at twice the reach, gives pure
  // b.
  double reach = std::sqrt(double(2 * radius) * (2 * radius) * 2) / 2;
  // A radius of 0 makes reach 0, which must not get to the division below.
  if (reach <= 0 || t < reach) return a;
  double u = (t - reach) / reach;
  return BlendColours(a, b, u);
}

void DrawShadedDisc(Handle dc, int cx, int cy, int radius, Colour a, Colour b) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      double dist = std::hypot(double(x - cx), double(y - cy));
      // The rim is the band from radius to radius + 1. With radius 4, the pixel at offset (3, 3)
      // is 4.24 away and keeps 24 percent of the background.
      if (dist >= radius + 1) continue;
      Colour shade = DiagonalShade(std::hypot(double(x - (cx + radius)), double(y - (cy + radius))),
                                   radius, a, b);
      if (dist < radius) {
        SetPixel(dc, x, y, shade);
        continue;
      }
      Colour old = GetPixel(dc, x, y);
      if (old == InvalidColour) continue;
      SetPixel(dc, x, y, BlendColours(shade, old, dist - radius));
    }
  }
}

// The width alone sets the size, while y1 and y2 only place the centre. For x from 0 to 8 and y
// from 0 to 12, r is 4 and cy is 6, so rows 2 to 10 are painted.
void FillShadedSquare(Handle dc, int x1, int y1, int x2, int y2, Colour a, Colour b) {
  int r = (x2 - x1 + 1) / 2;
  int cx = x1 + r;
  int cy = y1 + (y2 - y1 + 1) / 2;
  for (int y = cy - r; y <= cy + r; ++y) {
    for (int x = cx - r; x <= cx + r; ++x) {
      double t = std::hypot(double(x - (cx + r)), double(y - (cy + r)));
      SetPixel(dc, x, y, DiagonalShade(t, r, a, b));
    }
  }
}

}  // namespace hv
