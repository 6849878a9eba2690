// Shapes and pixels: Rectangle, FillRect, Ellipse, Arc, Polygon, SetPixel
// and GetPixel.
//
// Each shape paints every pixel at most once with its pen and once with its
// brush, and outline and fill never share a pixel (apart from crossings of a
// polygon's own edges), so inverting mix modes show the whole shape inverted
// and drawing it twice restores the picture.
//
// Contents: ellipse spans / rectangle and fill / ellipse and arc / polygon /
// pixels

#include <algorithm>
#include <cmath>

#include "platform/draw/draw_local.h"

namespace hv {
namespace draw {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// ---- Ellipse spans ---------------------------------------------------------

// The ellipse inscribed in a box (right and bottom exclusive) as one span of
// pixels per row. Work is done in doubled coordinates so that the centre of
// an even-sized box (between two pixels) is an integer: a pixel x is
// X = 2x - (left + right - 1) from the centre, and it is inside when
// X^2 H^2 + Y^2 W^2 <= W^2 H^2 for the box's width W and height H. The
// semi-axes are thus half the box size, which keeps the end pixels of each
// axis inside the box and makes the outline the familiar midpoint circle
// for square boxes. Spans are mirror images about both axes by
// construction.
struct EllipseBox {
  i64 left = 0, top = 0, right = 0, bottom = 0;
  i64 w = 0, h = 0, cx2 = 0, cy2 = 0;
  bool empty = true;

  EllipseBox() = default;
  EllipseBox(i64 l, i64 t, i64 r, i64 b) : left(l), top(t), right(r), bottom(b) {
    w = r - l;
    h = b - t;
    cx2 = l + r - 1;
    cy2 = t + b - 1;
    empty = w <= 0 || h <= 0;
  }

  // Pixels x0..x1 (inclusive) of row y; false when the row misses.
  bool Span(i64 y, i64* x0, i64* x1) const {
    if (empty || y < top || y >= bottom) return false;
    i64 Y = 2 * y - cy2;
    i128 w2 = i128(w) * w, h2 = i128(h) * h;
    i128 limit = w2 * (h2 - i128(Y) * Y);  // X^2 H^2 <= limit
    if (limit < 0) return false;
    double guess = std::sqrt(double(limit) / double(h2));
    i64 X = i64(guess);
    while (X > 0 && i128(X) * X * h2 > limit) --X;
    while (i128(X + 1) * (X + 1) * h2 <= limit) ++X;
    if (((X - cx2) & 1) != 0) --X;  // X has the parity of the centre
    if (X < 0) return false;
    *x0 = (cx2 - X) / 2;
    *x1 = (cx2 + X) / 2;
    return true;
  }
};

// Boxes larger than this are not drawn: the exact test would overflow, and
// nothing of the program draws ellipses a quarter of a thousand million
// pixels across.
constexpr i64 kMaxEllipse = i64(1) << 28;

void SortBox(int* left, int* top, int* right, int* bottom) {
  if (*right < *left) std::swap(*left, *right);
  if (*bottom < *top) std::swap(*top, *bottom);
}

// Rectangle edges far outside any bitmap are pulled in to where they are
// still outside, so that the +-1 of the edge rules cannot overflow.
int Near(int v) { return std::clamp(v, -(1 << 30), 1 << 30); }

Ink BrushInk(Dc* dc, bool* has) {
  Brush* b = dc->brush;
  *has = b && !b->null;
  return Ink{dc->state.mixMode, b ? ToPixel(b->colour) : 0xFF000000u};
}

// Calls fn(y, outlineLeft0, outlineLeft1, fillLeft, fillRight, outlineRight0,
// outlineRight1) for the visible rows of the 1-pixel outline of an ellipse:
// the outline pixels of a row are those inside with a 4-neighbour outside,
// which gives a thin 8-connected curve. Ranges are inclusive; an empty one
// has its first above its last.
template <class Fn>
void ForEllipseRows(const Surface& s, const EllipseBox& e, Fn fn) {
  i64 first = std::max<i64>(e.top, s.clip.top), last = std::min<i64>(e.bottom, s.clip.bottom) - 1;
  for (i64 y = first; y <= last; ++y) {
    i64 a, b;
    if (!e.Span(y, &a, &b)) continue;
    i64 ua, ub, da, db;
    bool up = e.Span(y - 1, &ua, &ub), down = e.Span(y + 1, &da, &db);
    i64 in0 = a + 1, in1 = b - 1;
    if (up && down) {
      in0 = std::max({in0, ua, da});
      in1 = std::min({in1, ub, db});
    } else {
      in0 = b + 1, in1 = b;  // the whole row is outline
    }
    if (in0 > in1) fn(y, a, b, in0, in0 - 1, b + 1, b);
    else fn(y, a, in0 - 1, in0, in1, in1 + 1, b);
  }
}

void SpanClipped(Surface& s, i64 y, i64 x0, i64 x1, const Ink& ink) {  // x1 inclusive
  if (x0 > x1) return;
  x0 = std::max<i64>(x0, s.clip.left);
  x1 = std::min<i64>(x1, s.clip.right - 1);
  if (x0 > x1) return;
  PutSpan(s, int(y), int(x0), int(x1) + 1, ink);
}

// The outline pixels of the ellipse as the pen draws them: the 1-pixel
// curve, or for wide pens the ring between an outer and an inner ellipse
// `width` pixels apart, centred on the curve. fn(y, x0, x1) per run.
template <class Fn>
void ForOutlineRuns(const Surface& s, const EllipseBox& box, int width, Fn fn) {
  if (width <= 1) {
    ForEllipseRows(s, box, [&](i64 y, i64 l0, i64 l1, i64, i64, i64 r0, i64 r1) {
      fn(y, l0, l1);
      fn(y, r0, r1);
    });
    return;
  }
  i64 lo = (width - 1) / 2, hi = (width - 1) - lo;
  EllipseBox outer(box.left - lo, box.top - lo, box.right + hi, box.bottom + hi);
  EllipseBox inner(outer.left + width, outer.top + width, outer.right - width,
                   outer.bottom - width);
  i64 first = std::max<i64>(outer.top, s.clip.top);
  i64 last = std::min<i64>(outer.bottom, s.clip.bottom) - 1;
  for (i64 y = first; y <= last; ++y) {
    i64 a, b, c, d;
    if (!outer.Span(y, &a, &b)) continue;
    if (!inner.Span(y, &c, &d)) {
      fn(y, a, b);
      continue;
    }
    fn(y, a, c - 1);
    fn(y, d + 1, b);
  }
}

// The inside of a wide pen's ring (what the brush fills).
EllipseBox WideInner(const EllipseBox& box, int width) {
  i64 lo = (width - 1) / 2, hi = (width - 1) - lo;
  return EllipseBox(box.left - lo + width, box.top - lo + width, box.right + hi - width,
                    box.bottom + hi - width);
}

double ScreenAngle(const EllipseBox& e, i64 x, i64 y) {
  // Doubled offsets from the centre, y flipped so that counter-clockwise on
  // the screen is the positive direction.
  return std::atan2(double(e.cy2 - 2 * y), double(2 * x - e.cx2));
}

constexpr double kTwoPi = 6.283185307179586;

// Collects the outline pixels with their angles, sorted counter-clockwise
// from `start`, for styled pens and arcs.
std::vector<OutlinePixel>& GatherOutline(const Surface& s, const EllipseBox& box, int width,
                                         double start) {
  std::vector<OutlinePixel>& out = GetScratch().outline;
  out.clear();
  ForOutlineRuns(s, box, width, [&](i64 y, i64 x0, i64 x1) {
    x0 = std::max<i64>(x0, s.clip.left);
    x1 = std::min<i64>(x1, s.clip.right - 1);
    for (i64 x = x0; x <= x1; ++x) {
      double a = ScreenAngle(box, x, y) - start;
      a = std::fmod(a, kTwoPi);
      if (a < 0) a += kTwoPi;
      out.push_back(OutlinePixel{a, int(x), int(y)});
    }
  });
  std::sort(out.begin(), out.end(), [](const OutlinePixel& a, const OutlinePixel& b) {
    return a.angle < b.angle || (a.angle == b.angle && (a.y < b.y || (a.y == b.y && a.x < b.x)));
  });
  return out;
}

// Paints gathered outline pixels up to `sweep` radians with the stroke, the
// pattern running along them.
void PaintOutline(Surface& s, const std::vector<OutlinePixel>& pixels, const Stroke& stroke,
                  double sweep) {
  int pos = 0;
  for (const OutlinePixel& p : pixels) {
    if (p.angle > sweep) break;
    bool ink = stroke.patternLength == 0 || ((stroke.pattern >> pos) & 1u);
    if (ink) {
      PutPixel(s, p.x, p.y, stroke.ink);
      s.Touch(p.x, p.y, p.x + 1, p.y + 1);
    } else if (stroke.paintGaps) {
      PutPixel(s, p.x, p.y, stroke.gapInk);
      s.Touch(p.x, p.y, p.x + 1, p.y + 1);
    }
    if (stroke.patternLength && ++pos == stroke.patternLength) pos = 0;
  }
}

// ---- Polygon fill ----------------------------------------------------------

struct Edge {
  i64 xa, ya, xb, yb;  // ya < yb
};

// First pixel whose centre is at or right of the edge's crossing with the
// centre line of row y: ceil(x(y + 0.5) - 0.5). Pixels from the left
// crossing up to (not including) the right one are inside, which is the
// top-left rule: a centre exactly on a left edge is in, on a right edge out,
// so polygons that share an edge neither overlap nor leave a gap.
template <class T>
i64 CrossingPixel(const Edge& e, i64 y) {
  T dyE = T(e.yb - e.ya), dxE = T(e.xb - e.xa);
  T num = T(2) * T(e.xa) * dyE + (T(2) * T(y) + 1 - T(2) * T(e.ya)) * dxE - dyE;
  T den = T(2) * dyE;
  T q = num / den;
  if (num % den != 0 && num > 0) ++q;
  return i64(q);
}

}  // namespace
}  // namespace draw

using namespace draw;

// ---- Rectangle and fill ----------------------------------------------------

bool Rectangle(Handle dc, int left, int top, int right, int bottom) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  left = Near(left), top = Near(top), right = Near(right), bottom = Near(bottom);
  SortBox(&left, &top, &right, &bottom);
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  Stroke stroke;
  bool pen = PenStroke(d, &stroke);
  bool brush;
  Ink fill = BrushInk(d, &brush);
  if (!pen) {
    if (brush) PutBox(s, RectI{left, top, right - 1, bottom - 1}, fill);
    CloseSurface(s);
    return true;
  }
  if (right <= left || bottom <= top) {
    CloseSurface(s);
    return true;
  }
  if (brush) PutBox(s, RectI{left + 1, top + 1, right - 1, bottom - 1}, fill);
  int r = right - 1, b = bottom - 1;
  if (stroke.width > 1) {
    WideLine(s, stroke, left, top, r, top);
    WideLine(s, stroke, r, top, r, b);
    WideLine(s, stroke, r, b, left, b);
    WideLine(s, stroke, left, b, left, top);
    CloseSurface(s);
    return true;
  }
  // Clockwise from the top-left corner, every edge pixel once, the pattern
  // running on around the corners.
  std::int64_t phase = 0;
  auto run = [&](int x0, int y0, int x1, int y1) {
    std::int64_t steps = ThinLine(s, stroke, x0, y0, x1, y1, phase);
    if (stroke.patternLength) phase = (phase + steps) % stroke.patternLength;
  };
  run(left, top, right, top);
  if (b > top) run(r, top + 1, r, bottom);
  if (b > top && r > left) run(r - 1, b, left - 1, b);
  if (r > left && b - 1 > top) run(left, b - 1, left, top);
  CloseSurface(s);
  return true;
}

bool FillRect(Handle dc, const RectI& box, Handle brush) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  Brush* b = Find<Brush>(brush, Kind::Brush);
  if (!d || !b) return false;
  if (b->null) return true;
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  PutBox(s, box, Ink{MixCopyPen, ToPixel(b->colour)});
  CloseSurface(s);
  return true;
}

// ---- Ellipse and arc -------------------------------------------------------

bool Ellipse(Handle dc, int left, int top, int right, int bottom) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  SortBox(&left, &top, &right, &bottom);
  if (i64(right) - left > kMaxEllipse || i64(bottom) - top > kMaxEllipse) return true;
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  Stroke stroke;
  bool pen = PenStroke(d, &stroke);
  bool brush;
  Ink fill = BrushInk(d, &brush);
  if (!pen) {
    if (brush) {
      EllipseBox e(left, top, i64(right) - 1, i64(bottom) - 1);
      i64 first = std::max<i64>(e.top, s.clip.top), last = std::min<i64>(e.bottom, s.clip.bottom);
      for (i64 y = first; y < last; ++y) {
        i64 a, b;
        if (e.Span(y, &a, &b)) SpanClipped(s, y, a, b, fill);
      }
    }
    CloseSurface(s);
    return true;
  }
  EllipseBox box(left, top, right, bottom);
  if (stroke.width > 1) {
    if (brush) {
      EllipseBox inner = WideInner(box, stroke.width);
      i64 first = std::max<i64>(inner.top, s.clip.top);
      i64 last = std::min<i64>(inner.bottom, s.clip.bottom);
      for (i64 y = first; y < last; ++y) {
        i64 a, b;
        if (inner.Span(y, &a, &b)) SpanClipped(s, y, a, b, fill);
      }
    }
    ForOutlineRuns(s, box, stroke.width,
                   [&](i64 y, i64 x0, i64 x1) { SpanClipped(s, y, x0, x1, stroke.ink); });
    CloseSurface(s);
    return true;
  }
  if (stroke.patternLength == 0) {
    ForEllipseRows(s, box, [&](i64 y, i64 l0, i64 l1, i64 f0, i64 f1, i64 r0, i64 r1) {
      SpanClipped(s, y, l0, l1, stroke.ink);
      if (brush) SpanClipped(s, y, f0, f1, fill);
      SpanClipped(s, y, r0, r1, stroke.ink);
    });
  } else {
    if (brush)
      ForEllipseRows(s, box, [&](i64 y, i64, i64, i64 f0, i64 f1, i64, i64) {
        SpanClipped(s, y, f0, f1, fill);
      });
    PaintOutline(s, GatherOutline(s, box, 1, 0.0), stroke, kTwoPi);
  }
  CloseSurface(s);
  return true;
}

bool Arc(Handle dc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  SortBox(&left, &top, &right, &bottom);
  if (i64(right) - left > kMaxEllipse || i64(bottom) - top > kMaxEllipse) return true;
  Stroke stroke;
  if (!PenStroke(d, &stroke)) return true;
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  EllipseBox box(left, top, right, bottom);
  i64 ax = 2 * i64(x3) - box.cx2, ay = box.cy2 - 2 * i64(y3);
  i64 bx = 2 * i64(x4) - box.cx2, by = box.cy2 - 2 * i64(y4);
  double start = std::atan2(double(ay), double(ax));
  double sweep = std::atan2(double(by), double(bx)) - start;
  sweep = std::fmod(sweep, kTwoPi);
  if (sweep < 0) sweep += kTwoPi;
  bool same = i128(ax) * by - i128(ay) * bx == 0 && i128(ax) * bx + i128(ay) * by >= 0;
  if (same) sweep = kTwoPi;
  // A little slack so that a pixel exactly on the end ray is drawn whatever
  // the rounding of atan2.
  PaintOutline(s, GatherOutline(s, box, stroke.width, start), stroke, sweep + 1e-9);
  CloseSurface(s);
  return true;
}

// ---- Polygon ---------------------------------------------------------------

bool Polygon(Handle dc, const PointI* points, int count) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d || !points || count < 2) return false;
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  Stroke stroke;
  bool pen = PenStroke(d, &stroke);
  bool brush;
  Ink fill = BrushInk(d, &brush);

  if (brush && count >= 3) {
    Scratch& scratch = GetScratch();
    std::vector<std::int64_t>& crossings = scratch.wides;
    static thread_local std::vector<Edge> edges;
    edges.clear();
    i64 minY = points[0].y, maxY = points[0].y;
    i64 extent = 0;
    for (int i = 0; i < count; ++i) {
      const PointI& a = points[i];
      const PointI& b = points[(i + 1) % count];
      minY = std::min<i64>(minY, a.y);
      maxY = std::max<i64>(maxY, a.y);
      extent = std::max({extent, i64(std::llabs(a.x)), i64(std::llabs(a.y))});
      if (a.y == b.y) continue;  // horizontal edges cross no centre line
      if (a.y < b.y) edges.push_back(Edge{a.x, a.y, b.x, b.y});
      else edges.push_back(Edge{b.x, b.y, a.x, a.y});
    }
    bool narrow = extent < (i64(1) << 28);  // 64-bit products are exact
    i64 first = std::max<i64>(minY, s.clip.top), last = std::min<i64>(maxY, s.clip.bottom) - 1;
    for (i64 y = first; y <= last; ++y) {
      crossings.clear();
      for (const Edge& e : edges) {
        if (e.ya > y || e.yb <= y) continue;  // centre y + 0.5 in [ya, yb)
        i64 x = narrow ? CrossingPixel<i64>(e, y) : CrossingPixel<i128>(e, y);
        // Clamping keeps the order, and everything past the clip is equal.
        crossings.push_back(std::clamp<i64>(x, i64(s.clip.left) - 1, i64(s.clip.right) + 1));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        PutSpan(s, int(y), int(crossings[i]), int(crossings[i + 1]), fill);
    }
  }
  if (pen) {
    std::int64_t phase = 0;
    for (int i = 0; i < count; ++i) {
      const PointI& a = points[i];
      const PointI& b = points[(i + 1) % count];
      StrokeLine(s, stroke, a.x, a.y, b.x, b.y, &phase);
    }
  }
  CloseSurface(s);
  return true;
}

// ---- Pixels ----------------------------------------------------------------

Colour SetPixel(Handle dc, int x, int y, Colour colour) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  Surface s;
  if (!d || !OpenSurface(d, &s) || !s.Inside(x, y)) return InvalidColour;
  s.Row(y)[x] = ToPixel(colour);
  MarkDirty(s.bitmap, RectI{x, y, x + 1, y + 1});
  return colour & 0xFFFFFFu;
}

Colour GetPixel(Handle dc, int x, int y) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  Surface s;
  if (!d || !OpenSurface(d, &s) || !s.Inside(x, y)) return InvalidColour;
  return ToColour(s.Row(y)[x]);
}

}  // namespace hv
