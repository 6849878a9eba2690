// The software pixel primitives of the viewports (pixel_draw.h).
#include "viewport/pixel_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "viewport/axis_projection.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// A snapshot of the current viewport's buffers, borrowed from its record for one drawing call. A
// null colour pointer makes the callers return at once; a null depth pointer makes PutDepth draw
// without a test.
struct Buffers {
  std::uint8_t* colour = nullptr;
  std::int32_t* depth = nullptr;
  int width = 0, height = 0;
};

Buffers Current() {
  const ViewportRecord& r = ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
  return {r.ColourBuffer, reinterpret_cast<std::int32_t*>(r.DepthBuffer), r.ClientWidth, r.ClientHeight};
}

// Rows are packed without padding, so pixel (5, 2) of a buffer 100 wide starts at byte 3 * (2 *
// 100 + 5) = 615. The bounds are tested here but the colour pointer is not, so callers test that
// first.
void Put(const Buffers& b, int x, int y) {
  if (x < 0 || y < 0 || x >= b.width || y >= b.height) return;
  std::uint8_t* p = b.colour + 3 * (std::size_t(y) * std::size_t(b.width) + std::size_t(x));
  p[0] = PixelColour[0];
  p[1] = PixelColour[1];
  p[2] = PixelColour[2];
}

// Strict test for surfaces and lines, equal passes for markers.
void PutDepth(const Buffers& b, int x, int y, std::int32_t z, bool equalPasses) {
  if (x < 0 || y < 0 || x >= b.width || y >= b.height) return;
  const std::size_t i = std::size_t(y) * std::size_t(b.width) + std::size_t(x);
  if (b.depth != nullptr) {
    if (z < b.depth[i] || (z == b.depth[i] && !equalPasses)) return;
    // While ShadedOverlayOn is set the depth is tested but not stored, so overlay pixels leave the
    // depths beneath them as they were.
    if (ShadedOverlayOn == 0) b.depth[i] = z;
  }
  Put(b, x, y);
}

// Bresenham walk in any direction with both ends plotted; plot also gets the fraction of the way,
// 0 at the first end and 1 at the last. From (0, 0) to (4, 2) it visits (0, 0), (1, 0), (2, 1),
// (3, 1) and (4, 2).
template <class Plot>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const int steps = std::max(dx, dy);
  int err = dx - dy, x = x1, y = y1;
  for (int i = 0; i <= steps; ++i) {
    // Dashes: 3 pixels on, 3 off, counted along the line.
    if (PixelLineStyle != 2 || (i / 3) % 2 == 0) plot(x, y, steps == 0 ? 0.0 : double(i) / steps);
    // Both tests must see the error as it was before either step, so it is doubled once up front;
    // when both pass, the step is diagonal.
    const int e2 = 2 * err;
    if (e2 > -dy) { err -= dy; x += sx; }
    if (e2 < dx) { err += dx; y += sy; }
  }
}

}  // namespace

void PixelLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool clip) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  // A line of one point skips the clip and is left to the bounds test in Put. Dashes are counted
  // from the end the clip leaves, not from the caller's.
  if (clip && !(x1 == x2 && y1 == y2) && !ClipScreenLine(x1, y1, x2, y2)) return;
  WalkLine(x1, y1, x2, y2, [&](int x, int y, double) { Put(b, x, y); });
}

void PixelLineDepth(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                    std::int32_t y2, std::int32_t z2, bool clip) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  if (clip && !(x1 == x2 && y1 == y2) && !ClipScreenLineWithDepth(x1, y1, z1, x2, y2, z2)) return;
  WalkLine(x1, y1, x2, y2, [&](int x, int y, double t) {
    // The difference is taken in double, so depths far apart cannot overflow an integer. From z1 =
    // 100 to z2 = 200, a quarter of the way gives 125. An equal stored depth keeps its pixel.
    PutDepth(b, x, y, std::int32_t(std::lround(z1 + t * (double(z2) - z1))), false);
  });
}

void PixelRectOutline(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  PixelLine(left, top, right, top, false);
  PixelLine(left, bottom, right, bottom, false);
  PixelLine(left, top, left, bottom, false);
  PixelLine(right, top, right, bottom, false);
}

void PixelRectOutlineDepth(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, std::int32_t depth) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  for (int x = left; x <= right; ++x) {
    PutDepth(b, x, top, depth, true);
    PutDepth(b, x, bottom, depth, true);
  }
  for (int y = top + 1; y < bottom; ++y) {
    PutDepth(b, left, y, depth, true);
    PutDepth(b, right, y, depth, true);
  }
}

void PixelFillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  for (int y = std::max(top, 0); y <= std::min(bottom, b.height - 1); ++y)
    for (int x = std::max(left, 0); x <= std::min(right, b.width - 1); ++x) Put(b, x, y);
}

namespace {

// Pixel centres inside the triangle, row by row; plot gets the barycentric
// weights for the depth.
template <class Plot>
void WalkTriangle(const std::array<std::int32_t, 3>& x, const std::array<std::int32_t, 3>& y,
                  const Buffers& b, Plot plot) {
  // Twice the signed area. Dividing by it cancels the sign, so either winding gives positive
  // weights inside; zero means the points are in line and there is nothing to divide by. For (0,
  // 0), (4, 0), (0, 4) it is 16, and pixel (1, 1) gets the weights 0.5, 0.25 and 0.25.
  const double area = double(x[1] - x[0]) * (y[2] - y[0]) - double(x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return;
  const int top = std::max(0, *std::min_element(y.begin(), y.end()));
  const int bottom = std::min(b.height - 1, *std::max_element(y.begin(), y.end()));
  const int left = std::max(0, *std::min_element(x.begin(), x.end()));
  const int right = std::min(b.width - 1, *std::max_element(x.begin(), x.end()));
  for (int py = top; py <= bottom; ++py)
    for (int px = left; px <= right; ++px) {
      const double w0 = (double(x[1] - px) * (y[2] - py) - double(x[2] - px) * (y[1] - py)) / area;
      const double w1 = (double(x[2] - px) * (y[0] - py) - double(x[0] - px) * (y[2] - py)) / area;
      const double w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      plot(px, py, w0, w1, w2);
    }
}

}  // namespace

void PixelFillTriangle(const std::array<std::int32_t, 3>& x, const std::array<std::int32_t, 3>& y) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  WalkTriangle(x, y, b, [&](int px, int py, double, double, double) { Put(b, px, py); });
}

void PixelFillTriangleCheckerDepth(const std::array<std::int32_t, 3>& x,
                                   const std::array<std::int32_t, 3>& y,
                                   const std::array<std::int32_t, 3>& depth) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  WalkTriangle(x, y, b, [&](int px, int py, double w0, double w1, double w2) {
    // The checker is fixed to the screen rather than the triangle, so it runs on unbroken across
    // neighbouring facets.
    if (((px + py) & 1) != 0) return;
    PutDepth(b, px, py, std::int32_t(std::lround(w0 * depth[0] + w1 * depth[1] + w2 * depth[2])), false);
  });
}

void PixelPointMarker(std::int32_t x, std::int32_t y) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  // The centre pixel stays as it was. Each pixel is clipped on its own, so a marker just outside
  // the view still shows the part that reaches in.
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if (i != 0 || j != 0) Put(b, x + i, y + j);
}

void PixelPointMarkerDepth(std::int32_t x, std::int32_t y, std::int32_t depth) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if (i != 0 || j != 0) PutDepth(b, x + i, y + j, depth, true);
}

void PixelBlendRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    double opacity) {
  const Buffers b = Current();
  if (b.colour == nullptr) return;
  for (int y = std::max(top, 0); y <= std::min(bottom, b.height - 1); ++y)
    for (int x = std::max(left, 0); x <= std::min(right, b.width - 1); ++x) {
      std::uint8_t* p = b.colour + 3 * (std::size_t(y) * std::size_t(b.width) + std::size_t(x));
      // The opacity has to lie in 0..1, or the rounded value can leave the byte range and wrap. At
      // 0.25, a stored 200 under a PixelColour of 0 becomes 150.
      for (int c = 0; c < 3; ++c)
        p[c] = std::uint8_t(std::lround((1 - opacity) * p[c] + opacity * PixelColour[std::size_t(c)]));
    }
}

void PixelAxisLetter(char letter, std::int32_t x, std::int32_t y) {
  // Dashes would break up such short strokes, so the style is forced to solid and put back at the
  // end, also for a letter that draws nothing.
  const std::int16_t style = PixelLineStyle;
  PixelLineStyle = 1;
  switch (letter) {
    case 'X':
      PixelLine(x, y, x + 4, y + 6, false);
      PixelLine(x + 4, y, x, y + 6, false);
      break;
    case 'Y':
      PixelLine(x, y, x + 2, y + 3, false);
      PixelLine(x + 4, y, x + 2, y + 3, false);
      PixelLine(x + 2, y + 3, x + 2, y + 6, false);
      break;
    case 'Z':
      PixelLine(x, y, x + 4, y, false);
      PixelLine(x + 4, y, x, y + 6, false);
      PixelLine(x, y + 6, x + 4, y + 6, false);
      break;
    default:
      break;
  }
  PixelLineStyle = style;
}

}  // namespace hv
