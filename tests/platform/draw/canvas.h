// A small bitmap with its context for the drawing tests, and helpers that
// read its pixels back as pictures and point sets.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/surface.h"

namespace hv::test {

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kRed = Rgb(255, 0, 0);
constexpr Colour kGreen = Rgb(0, 255, 0);
constexpr Colour kBlue = Rgb(0, 0, 255);

using Point = std::pair<int, int>;
using PointSet = std::set<Point>;

struct Canvas {
  Handle bitmap = 0, dc = 0;
  int width, height;
  Colour background;

  Canvas(int w, int h, Colour back = kWhite) : width(w), height(h), background(back) {
    bitmap = CreateBitmap(w, h);
    dc = CreateBitmapDc(bitmap);
    Clear(back);
  }
  ~Canvas() {
    DeleteDc(dc);
    DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Clear(Colour c) {
    Handle brush = CreateSolidBrush(c);
    FillRect(dc, RectI{0, 0, width, height}, brush);
    DeleteObject(brush);
    TakeBitmapDirty(bitmap, nullptr);
  }
  // Read straight from the pixels, so that a clip rectangle does not hide
  // what was (wrongly) drawn outside it.
  Colour At(int x, int y) const {
    std::uint32_t p = BitmapPixels(bitmap)[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    return Rgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
  }
  PointSet Where(Colour c) const {
    PointSet s;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == c) s.insert({x, y});
    return s;
  }
  PointSet Changed() const {
    PointSet s;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != background) s.insert({x, y});
    return s;
  }
  // '#' where the pixel differs from the background, '.' elsewhere.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) row += At(x, y) == background ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::uint32_t> Pixels() const {
    const std::uint32_t* p = BitmapPixels(bitmap);
    return std::vector<std::uint32_t>(p, p + std::size_t(width) * std::size_t(height));
  }
  // Fills with a fixed pseudo-random pattern, for the inversion tests.
  void Noise(unsigned seed) {
    std::uint32_t* p = BitmapPixels(bitmap);
    for (int i = 0; i < width * height; ++i) {
      seed = seed * 1664525u + 1013904223u;
      p[i] = 0xFF000000u | (seed >> 8);
    }
  }
};

// Selects an object for the scope and puts the previous one back; pens and
// brushes made here are freed afterwards.
struct Selected {
  Handle dc, object, previous;
  bool own;
  Selected(Handle d, Handle o, bool owned = true)
      : dc(d), object(o), previous(SelectObject(d, o)), own(owned) {}
  ~Selected() {
    SelectObject(dc, previous);
    if (own) DeleteObject(object);
  }
};

inline Selected WithPen(Handle dc, int style, int width, Colour c) {
  return Selected(dc, CreatePen(style, width, c));
}
inline Selected WithBrush(Handle dc, Colour c) { return Selected(dc, CreateSolidBrush(c)); }
inline Selected WithStock(Handle dc, int which) { return Selected(dc, GetStockObject(which), false); }

inline void Line(Handle dc, int x0, int y0, int x1, int y1) {
  MoveTo(dc, x0, y0);
  LineTo(dc, x1, y1);
}

// Box of a point set: left, top, right, bottom, right and bottom exclusive.
inline RectI Bounds(const PointSet& s) {
  if (s.empty()) return RectI{};
  RectI r{s.begin()->first, s.begin()->second, s.begin()->first + 1, s.begin()->second + 1};
  for (auto [x, y] : s) {
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x + 1);
    r.bottom = std::max(r.bottom, y + 1);
  }
  return r;
}

}  // namespace hv::test
