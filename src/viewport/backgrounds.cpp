// Viewport backgrounds and the raster grid (backgrounds.h).
#include "viewport/backgrounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewport/axis_projection.h"
#include "viewport/display_options.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Paints the current viewport's pixel and depth buffers in memory: a vertical colour ramp, an
// optional centred picture and an optional world grid. Record() clamps CurrentViewport to pick the
// buffers, and the drawing functions return early when their buffer is null. Gradient supplies the
// row colours, and the grid derives its lines from the same ramp. The background fills the ramp
// first, then the grid, then copies the picture, so the picture covers grid lines beneath it.
// Pixels take three bytes and rows are packed without padding.
ViewportRecord& Record() {
  return ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
}

// Each channel falls by 60 over the height, from the larger of c and c +- 60.
struct Gradient {
  std::array<double, 3> value{};
  std::array<double, 3> slope{};
  Gradient(const std::array<std::uint8_t, 3>& base, int height) {
    for (std::size_t c = 0; c < 3; ++c) {
      const int v = base[c];
      // 195 is the largest base that can rise by 60 within a byte: base 100 runs from 160 down to
      // 100, while base 200 runs from 200 down to 140.
      const int other = v <= 195 ? v + 60 : v - 60;
      const int top = std::max(v, other), bottom = std::min(v, other);
      value[c] = top;
      slope[c] = height > 0 ? double(bottom - top) / height : 0;
    }
  }
  std::array<std::uint8_t, 3> Colour() const {
    std::array<std::uint8_t, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) out[c] = std::uint8_t(std::clamp(std::floor(value[c]), 0.0, 255.0));
    return out;
  }
  // Computes the row from the starting value, so it holds only on a Gradient that has not been
  // advanced.
  std::array<std::uint8_t, 3> At(int row) const {
    std::array<std::uint8_t, 3> out{};
    for (std::size_t c = 0; c < 3; ++c)
      out[c] = std::uint8_t(std::clamp(std::floor(value[c] + row * slope[c]), 0.0, 255.0));
    return out;
  }
  void Advance() {
    for (std::size_t c = 0; c < 3; ++c) value[c] += slope[c];
  }
};

// One pixel, then copies of what is filled so far, doubling each time: a
// wide row takes a dozen block copies rather than one store per pixel.
void FillRowSpan(std::uint8_t* row, int from, int to, const std::array<std::uint8_t, 3>& colour) {
  // An empty span must stop here: the first pixel below is stored without looking at the byte
  // count.
  if (to < from) return;
  std::uint8_t* const start = row + 3 * std::size_t(from);
  const std::size_t bytes = 3 * (std::size_t(to - from) + 1);
  std::memcpy(start, colour.data(), 3);
  // Ten pixels are 30 bytes, and done grows 3, 6, 12, 24, 30. Because n never exceeds done, source
  // and destination cannot overlap, as memcpy requires.
  for (std::size_t done = 3; done < bytes;) {
    const std::size_t n = std::min(done, bytes - done);
    std::memcpy(start + done, start, n);
    done += n;
  }
}

}  // namespace

std::array<std::uint8_t, 3> GradientRowColour(const std::array<std::uint8_t, 3>& base, int row,
                                              int height) {
  Gradient g(base, height);
  // Steps as FillViewportGradient does instead of multiplying, so rounding builds up alike and
  // both give the same bytes.
  for (int k = 0; k < row; ++k) g.Advance();
  return g.Colour();
}

void FillViewportGradient() {
  ViewportRecord& r = Record();
  if (r.ColourBuffer == nullptr) return;
  const int w = r.ClientWidth, h = r.ClientHeight;
  Gradient g(RasterColourBytes(), h);
  for (int y = 0; y < h; ++y) {
    FillRowSpan(r.ColourBuffer + std::size_t(3) * std::size_t(y) * std::size_t(w), 0, w - 1, g.Colour());
    g.Advance();
  }
  if (GridOn != 0) DrawViewportGridRaster();
}

void DrawViewportBackground() {
  ViewportRecord& r = Record();
  if (r.ColourBuffer == nullptr) return;
  if (r.PictureRgb == nullptr || r.PictureOn == 0) {
    FillViewportGradient();
    return;
  }
  const int w = r.ClientWidth, h = r.ClientHeight, pw = r.PictureWidth, ph = r.PictureHeight;
  const int ml = std::max(0, (w - pw) / 2), mt = std::max(0, (h - ph) / 2);
  const Gradient g(RasterColourBytes(), h);
  auto row = [&](int y) { return r.ColourBuffer + std::size_t(3) * std::size_t(y) * std::size_t(w); };
  for (int y = 0; y < h; ++y) {
    const bool pictureRow = y >= mt && y <= std::min(mt + ph - 1, h - 1);
    const auto colour = g.At(y);
    if (!pictureRow) {
      FillRowSpan(row(y), 0, w - 1, colour);
      continue;
    }
    // Only the margins are filled on picture rows; the picture copy below supplies the rest. With
    // w = 801 and pw = 600 the left margin is 100 pixels and the right 101.
    if (ml > 0) FillRowSpan(row(y), 0, ml - 1, colour);
    if (ml + pw <= w - 1) FillRowSpan(row(y), ml + pw, w - 1, colour);
  }
  if (GridOn != 0) DrawViewportGridRaster();
  // A larger picture is cropped to its centre.
  const int sourceTop = ph > h ? (ph - h) / 2 : 0, sourceLeft = pw > w ? (pw - w) / 2 : 0;
  const std::size_t bytes = std::size_t(std::min(pw, w)) * 3;
  for (int y = mt, sy = sourceTop; y <= std::min(mt + ph - 1, h - 1) && sy < ph; ++y, ++sy)
    std::memcpy(row(y) + 3 * ml, r.PictureRgb + (std::size_t(sy) * std::size_t(pw) + std::size_t(sourceLeft)) * 3,
                bytes);
}

void DrawViewportGridRaster() {
  ViewportRecord& r = Record();
  const int kind = CurrentViewKind;
  if (r.ColourBuffer == nullptr || kind < 1 || kind > 6) return;
  const double s = ViewScale, d = GridWidth;
  // A spacing of zero or less would also keep the loops below from ever ending.
  if (d <= 0 || d * s < 5) return;
  const int w = r.ClientWidth, h = r.ClientHeight, hw = w / 2, hh = h / 2;
  const bool mirrored = AxisViewMirrored(kind);
  const double ch = ViewCentre[std::size_t(AxisViewHorizontalAxis(kind))];
  const double cv = ViewCentre[std::size_t(AxisViewVerticalAxis(kind))];
  double h0 = mirrored ? ch + hw / s : ch - hw / s;
  double h1 = mirrored ? ch - (w - hw - 1) / s : ch + (w - hw - 1) / s;
  double v0 = cv + hh / s, v1 = cv + (hh - (h - 1)) / s;
  if (h0 > h1) std::swap(h0, h1);
  if (v0 > v1) std::swap(v0, v1);
  const Gradient g(RasterColourBytes(), h);
  auto lineColour = [&](int y) {
    auto c = g.At(y);
    // The line stands out by 30 levels without leaving the byte range: 225 becomes 255, 240
    // becomes 210.
    for (auto& channel : c) channel = std::uint8_t(channel <= 225 ? channel + 30 : channel - 30);
    return c;
  };
  auto pixel = [&](int x, int y) { return r.ColourBuffer + 3 * (std::size_t(y) * std::size_t(w) + std::size_t(x)); };
  const double verticalOrigin = (kind == 2 || kind == 5) ? AxisViewOriginZ : AxisViewOriginY;
  // Starts at the first multiple of d strictly above v0: for v0 = -12 and d = 5 that is -10.
  for (double v = (std::floor(v0 / d) + 1) * d; v <= v1; v += d) {
    const int y = int(std::floor(verticalOrigin - v * s));
    if (y >= 0 && y < h) FillRowSpan(pixel(0, y), 0, w - 1, lineColour(y));
  }
  const double horizontalOrigin = (kind == 3 || kind == 6) ? AxisViewOriginZ : AxisViewOriginX;
  const double sign = mirrored ? -1 : 1;
  // Vertical lines are drawn row by row because their colour follows the ramp.
  for (int y = 0; y < h; ++y) {
    const auto colour = lineColour(y);
    for (double v = (std::floor(h0 / d) + 1) * d; v <= h1; v += d) {
      const int x = int(std::floor(horizontalOrigin + sign * v * s));
      if (x >= 0 && x < w) std::memcpy(pixel(x, y), colour.data(), 3);
    }
  }
}

void ClearViewportDepth() {
  ViewportRecord& r = Record();
  if (r.DepthBuffer == nullptr) return;
  auto* depth = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
  std::fill(depth, depth + std::size_t(r.ClientWidth) * std::size_t(r.ClientHeight), EmptyDepth);
}

}  // namespace hv
