// BitBlt and StretchBlt under any ternary raster operation.
//
// The operation's truth table (bits 16..23 of the code) is evaluated on all
// 24 colour bits at once: bit (p<<2 | s<<1 | d) of the table is the result
// for pattern bit p, source bit s and destination bit d. The common tables
// take a direct path; every other one goes through the generic evaluator,
// so codes such as 0xB8074A (the brush where the source is black) need no
// special case.

#include <algorithm>

#include "platform/draw/draw_local.h"

namespace hv {
namespace draw {

namespace {

using i64 = std::int64_t;

inline std::uint32_t Ternary(unsigned table, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (table) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xB8: return (s & d) | (~s & p);
    default: break;
  }
  std::uint32_t r = 0;
  if (table & 0x01) r |= ~p & ~s & ~d;
  if (table & 0x02) r |= ~p & ~s & d;
  if (table & 0x04) r |= ~p & s & ~d;
  if (table & 0x08) r |= ~p & s & d;
  if (table & 0x10) r |= p & ~s & ~d;
  if (table & 0x20) r |= p & ~s & d;
  if (table & 0x40) r |= p & s & ~d;
  if (table & 0x80) r |= p & s & d;
  return r;
}

bool ReadsSource(unsigned table) { return ((table >> 2) & 0x33u) != (table & 0x33u); }
bool ReadsPattern(unsigned table) { return ((table >> 4) & 0x0Fu) != (table & 0x0Fu); }

// Floor division for a positive divisor.
__int128 FloorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// One blit: the destination box in destination coordinates and, per
// destination column and row, the source column and row (or -1 when that
// source pixel is outside its bitmap, which leaves the destination alone).
bool Blit(Handle dst, int dx, int dy, int dw, int dh, Handle src, int sx, int sy, int sw, int sh,
          std::uint32_t rop) {
  Dc* d = FindDc(dst);
  if (!d) return false;
  unsigned table = (rop >> 16) & 0xFFu;
  bool needSource = ReadsSource(table);
  Dc* sdc = needSource ? FindDc(src) : nullptr;
  if (needSource && (!sdc || !sdc->bitmap)) return false;
  std::uint32_t pattern = 0;
  if (ReadsPattern(table)) {
    Brush* b = d->brush;
    // A hollow brush has no pattern to paint: nothing that depends on it is
    // drawn.
    if (!b || b->null) return true;
    pattern = ToPixel(b->colour);
  }
  if (dw == 0 || dh == 0 || (needSource && (sw == 0 || sh == 0))) return true;

  Surface s;
  if (!OpenSurface(d, &s)) return true;
  // The destination box, normalised; a negative size mirrors.
  i64 bx0 = dw > 0 ? i64(dx) : i64(dx) + dw, bx1 = dw > 0 ? i64(dx) + dw : i64(dx);
  i64 by0 = dh > 0 ? i64(dy) : i64(dy) + dh, by1 = dh > 0 ? i64(dy) + dh : i64(dy);
  i64 cx0 = std::max<i64>(bx0, s.clip.left), cx1 = std::min<i64>(bx1, s.clip.right);
  i64 cy0 = std::max<i64>(by0, s.clip.top), cy1 = std::min<i64>(by1, s.clip.bottom);
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  int x0 = int(cx0), x1 = int(cx1), y0 = int(cy0), y1 = int(cy1);

  Scratch& scratch = GetScratch();
  std::vector<int>& columns = scratch.ints;
  std::vector<int>& rows = scratch.ints2;
  const std::uint32_t* source = nullptr;
  std::size_t sourceWidth = 0;
  if (needSource) {
    Bitmap* sb = sdc->bitmap;
    // The pixel whose centre maps there: u = sx + (x + 0.5 - dx) * sw / dw,
    // which covers both mirrors and plain copies alike.
    auto map = [](i64 p, i64 d0, i64 dsize, i64 s0, i64 ssize, i64 limit) -> int {
      __int128 num = __int128(2) * s0 * dsize + __int128(2 * p + 1 - 2 * d0) * ssize;
      __int128 den = __int128(2) * dsize;
      if (den < 0) num = -num, den = -den;
      __int128 u = FloorDiv(num, den);
      return u >= 0 && u < limit ? int(u) : -1;
    };
    columns.resize(std::size_t(x1 - x0));
    rows.resize(std::size_t(y1 - y0));
    for (int x = x0; x < x1; ++x) columns[std::size_t(x - x0)] = map(x, dx, dw, sx, sw, sb->width);
    for (int y = y0; y < y1; ++y) rows[std::size_t(y - y0)] = map(y, dy, dh, sy, sh, sb->height);
    source = sb->pixels.data();
    sourceWidth = std::size_t(sb->width);
    if (sb == s.bitmap) {
      // Copying within one bitmap: read from a snapshot so that overlapping
      // boxes see the pixels as they were.
      scratch.pixels.assign(sb->pixels.begin(), sb->pixels.end());
      source = scratch.pixels.data();
    }
  }

  bool touched = false;
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* out = s.Row(y);
    const std::uint32_t* in = nullptr;
    if (needSource) {
      int row = rows[std::size_t(y - y0)];
      if (row < 0) continue;
      in = source + std::size_t(row) * sourceWidth;
    }
    for (int x = x0; x < x1; ++x) {
      std::uint32_t sp = 0;
      if (needSource) {
        int column = columns[std::size_t(x - x0)];
        if (column < 0) continue;
        sp = in[column];
      }
      out[x] = Ternary(table, pattern, sp, out[x]) | 0xFF000000u;
    }
    touched = true;
  }
  if (touched) s.Touch(x0, y0, x1, y1);
  CloseSurface(s);
  return true;
}

}  // namespace
}  // namespace draw

using namespace draw;

bool BitBlt(Handle dst, int dx, int dy, int width, int height, Handle src, int sx, int sy,
            std::uint32_t rop) {
  if (width < 0 || height < 0) return false;
  std::lock_guard guard(GetTable().lock);
  return Blit(dst, dx, dy, width, height, src, sx, sy, width, height, rop);
}

bool StretchBlt(Handle dst, int dx, int dy, int dw, int dh, Handle src, int sx, int sy, int sw,
                int sh, std::uint32_t rop) {
  std::lock_guard guard(GetTable().lock);
  return Blit(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, rop);
}

}  // namespace hv
