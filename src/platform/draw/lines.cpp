// Pen strokes: 1-pixel lines (solid or styled) and wide round strokes, and
// the MoveTo/LineTo pair built on them.
//
// A 1-pixel line is a Bresenham walk that covers its first point and stops
// short of its last one. The walk is clipped arithmetically before it
// starts: callers pass coordinates far outside the surface (zoomed views
// reach +-8,388,608 and beyond), and neither walking those pixels nor
// overflowing in the set-up is acceptable. Pixel i of an x-major line with
// |dx| >= |dy| sits at x0 + i*sx, y0 + sy * floor((2*i*|dy| + |dx|) / (2*|dx|)),
// and the clipped walk reproduces exactly the pixels of the unclipped one.

#include <algorithm>
#include <cmath>

#include "platform/draw/draw_local.h"

namespace hv {
namespace draw {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Style patterns as bit masks over one period: bit n is ink at position n.
struct Pattern {
  std::uint32_t bits;
  int length;
};
constexpr std::uint32_t Ones(int from, int count) {
  return ((count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u)) << from);
}
constexpr Pattern kPatterns[] = {
    {0, 0},                                           // solid
    {Ones(0, 18), 24},                                // dash: 18 on, 6 off
    {Ones(0, 3), 6},                                  // dot: 3 on, 3 off
    {Ones(0, 9) | Ones(15, 3), 24},                   // dash dot: 9, 6, 3, 6
    {Ones(0, 9) | Ones(12, 3) | Ones(18, 3), 24},     // dash dot dot: 9, 3, 3, 3, 3, 3
};

i128 CeilDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

}  // namespace

bool PenStroke(Dc* dc, Stroke* stroke) {
  Pen* pen = dc->pen;
  if (!pen || pen->style == PenNull) return false;
  stroke->ink = Ink{dc->state.mixMode, ToPixel(pen->colour)};
  stroke->gapInk = Ink{dc->state.mixMode, ToPixel(dc->state.backColour)};
  int style = std::clamp(pen->style, 0, 4);
  stroke->pattern = kPatterns[style].bits;
  stroke->patternLength = kPatterns[style].length;
  stroke->paintGaps = stroke->patternLength > 0 && dc->state.backgroundMode == Opaque;
  stroke->width = stroke->patternLength > 0 ? 1 : std::max(1, pen->width);
  return true;
}

std::int64_t ThinLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1,
                      std::int64_t phase) {
  i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
  i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool xMajor = adx >= ady;
  i64 major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  if (major == 0) return 0;
  i64 m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  int sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
  int sn = (xMajor ? dy : dx) < 0 ? -1 : 1;
  i64 mMin = xMajor ? s.clip.left : s.clip.top, mMax = (xMajor ? s.clip.right : s.clip.bottom) - 1;
  i64 nMin = xMajor ? s.clip.top : s.clip.left, nMax = (xMajor ? s.clip.bottom : s.clip.right) - 1;

  // Steps whose major coordinate is inside.
  i64 lo = 0, hi = major - 1;
  if (sm > 0) {
    lo = std::max(lo, mMin - m0);
    hi = std::min(hi, mMax - m0);
  } else {
    lo = std::max(lo, m0 - mMax);
    hi = std::min(hi, m0 - mMin);
  }
  // Steps whose minor offset k lies in [kMin, kMax].
  i64 kMin = sn > 0 ? nMin - n0 : n0 - nMax;
  i64 kMax = sn > 0 ? nMax - n0 : n0 - nMin;
  if (minor == 0) {
    if (kMin > 0 || kMax < 0) return major;
  } else {
    i128 first = CeilDiv(i128(2) * major * kMin - major, i128(2) * minor);
    i128 last = CeilDiv(i128(2) * major * (i128(kMax) + 1) - major, i128(2) * minor) - 1;
    if (first > lo) lo = first > hi ? hi + 1 : i64(first);
    if (last < hi) hi = last < lo ? lo - 1 : i64(last);
  }
  if (lo > hi) return major;

  i64 den = 2 * major;
  i128 num = i128(2) * lo * minor + major;
  i64 k = i64(num / den), rem = i64(num % den);
  i64 step = 2 * minor;
  int mStep = sm, nStep = sn;
  i64 m = m0 + i64(sm) * lo;
  i64 n = n0 + i64(sn) * k;
  int firstX = int(xMajor ? m : n), firstY = int(xMajor ? n : m);
  int length = stroke.patternLength;
  int pos = length ? int(((phase + lo) % length + length) % length) : 0;
  bool fast = length == 0 && stroke.ink.mix == MixCopyPen;
  std::uint32_t* pixels = s.pixels;
  std::size_t width = std::size_t(s.width);
  for (i64 i = lo; i <= hi; ++i) {
    std::size_t x = std::size_t(xMajor ? m : n), y = std::size_t(xMajor ? n : m);
    std::uint32_t* p = pixels + y * width + x;
    if (fast) {
      *p = stroke.ink.pixel;
    } else if (length == 0 || ((stroke.pattern >> pos) & 1u)) {
      *p = MixPixel(stroke.ink.mix, *p, stroke.ink.pixel);
    } else if (stroke.paintGaps) {
      *p = MixPixel(stroke.gapInk.mix, *p, stroke.gapInk.pixel);
    }
    if (length && ++pos == length) pos = 0;
    m += mStep;
    rem += step;
    if (rem >= den) {
      rem -= den;
      n += nStep;
    }
  }
  // The walk is monotonic in both coordinates, so its ends span its box.
  i64 mLast = m0 + i64(sm) * hi;
  i64 nLast = n0 + i64(sn) * i64((i128(2) * hi * minor + major) / den);
  int lastX = int(xMajor ? mLast : nLast), lastY = int(xMajor ? nLast : mLast);
  s.Touch(std::min(firstX, lastX), std::min(firstY, lastY), std::max(firstX, lastX) + 1,
          std::max(firstY, lastY) + 1);
  return major;
}

void WideLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1) {
  // A pixel belongs to the stroke when its centre lies within width/2 of the
  // segment. Even widths put the segment on pixel corners, so that a 2-pixel
  // stroke is two pixels wide rather than three.
  double r = stroke.width * 0.5, r2 = r * r;
  double o = (stroke.width % 2 == 0) ? 0.5 : 0.0;
  double ax = x0, ay = y0, bx = x1, by = y1;
  double ex = bx - ax, ey = by - ay;
  double len2 = ex * ex + ey * ey, len = std::sqrt(len2);
  double top = std::min(ay, by) - r - o, bottom = std::max(ay, by) + r - o;
  // Clamped in doubles first: the stroke may lie far outside int.
  int rowFirst = int(std::clamp(std::floor(top), double(s.clip.top), double(s.clip.bottom)));
  int rowLast = int(std::clamp(std::ceil(bottom), double(s.clip.top) - 1, double(s.clip.bottom - 1)));
  const double inf = 1e300;
  for (int py = rowFirst; py <= rowLast; ++py) {
    double yc = py + o;
    double left = inf, right = -inf;
    for (int end = 0; end < 2; ++end) {
      double cx = end ? bx : ax, cy = end ? by : ay;
      double h = r2 - (yc - cy) * (yc - cy);
      if (h > 0) {
        double w = std::sqrt(h);
        left = std::min(left, cx - w);
        right = std::max(right, cx + w);
      }
    }
    if (len > 0) {
      double dy = yc - ay;
      double bandLeft = -inf, bandRight = inf;
      // Within r of the infinite line.
      if (ey == 0) {
        if (std::fabs(dy) >= r) bandLeft = inf;
      } else {
        double u = (ex * dy - r * len) / ey, v = (ex * dy + r * len) / ey;
        bandLeft = ax + std::min(u, v);
        bandRight = ax + std::max(u, v);
      }
      // Projecting inside the segment.
      if (ex == 0) {
        double t = ey * dy;
        if (t < 0 || t > len2) bandLeft = inf;
      } else {
        double u = -ey * dy / ex, v = (len2 - ey * dy) / ex;
        bandLeft = std::max(bandLeft, ax + std::min(u, v));
        bandRight = std::min(bandRight, ax + std::max(u, v));
      }
      if (bandLeft < bandRight) {
        left = std::min(left, bandLeft);
        right = std::max(right, bandRight);
      }
    }
    if (!(left < right)) continue;
    double lo = std::max(left - o, double(s.clip.left) - 2);
    double hi = std::min(right - o, double(s.clip.right) + 2);
    if (!(lo < hi)) continue;
    int first = int(std::floor(lo)) + 1;
    int end = int(std::ceil(hi));
    PutSpan(s, py, first, end, stroke.ink);
  }
}

void StrokeLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1,
                std::int64_t* phase) {
  if (x0 == x1 && y0 == y1) return;
  if (stroke.width > 1) {
    WideLine(s, stroke, x0, y0, x1, y1);
    return;
  }
  std::int64_t steps = ThinLine(s, stroke, x0, y0, x1, y1, *phase);
  if (stroke.patternLength) *phase = (*phase + steps) % stroke.patternLength;
}

}  // namespace draw

using namespace draw;

PointI MoveTo(Handle dc, int x, int y) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return PointI{};
  PointI old = d->state.position;
  d->state.position = PointI{x, y};
  d->stylePosition = 0;
  return old;
}

bool LineTo(Handle dc, int x, int y) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  PointI from = d->state.position;
  d->state.position = PointI{x, y};
  Stroke stroke;
  if (!PenStroke(d, &stroke)) return true;
  Surface s;
  std::int64_t phase = d->stylePosition;
  if (OpenSurface(d, &s)) {
    StrokeLine(s, stroke, from.x, from.y, x, y, &phase);
    CloseSurface(s);
  } else if (stroke.patternLength) {
    // Nothing visible, but the pattern still moves on along the path.
    std::int64_t steps = std::max(std::llabs(std::int64_t(x) - from.x),
                                  std::llabs(std::int64_t(y) - from.y));
    phase = (phase + steps) % stroke.patternLength;
  }
  d->stylePosition = int(phase);
  return true;
}

PointI CurrentPosition(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.position : PointI{};
}

}  // namespace hv
