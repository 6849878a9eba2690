// The row engine that the axis fillers and the camera converters share:
// crossings of each row with the polygon's edges, the cut to the buffer,
// the row claim and the pixel rules, with the roundings they share with
// the facet shading. Private to the viewport's fillers and facet shaders
// (and their tests).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "viewport/polygon_fill.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv::fill {

// The current viewport's buffers, read once per polygon.
struct Buffers {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t* Colour = nullptr;
  std::int32_t* Depth = nullptr;
  std::int32_t RegionYMin = 0;
  std::int32_t RegionYMax = 0;
};

inline Buffers CurrentBuffers() {
  const int v = std::clamp<int>(CurrentViewport, 0, ViewportRecordMax);
  const ViewportRecord& r = ViewportRecords[v];
  Buffers b;
  b.Width = r.ClientWidth;
  b.Height = r.ClientHeight;
  b.Colour = r.ColourBuffer;
  b.Depth = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
  b.RegionYMin = DrawRegion[v].YMin;
  b.RegionYMax = DrawRegion[v].YMax;
  return b;
}

// The floor of v as an integer, for |v| below 2^52: the conversion
// truncates towards zero, and a negative value with a fraction steps down
// by one. The same value as std::floor, without its generic steps (this
// runs at every crossing and, in the axis views, at every pixel).
inline std::int32_t FloorToInt(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return static_cast<std::int32_t>(i - (static_cast<double>(i) > v ? 1 : 0));
}

// Nearest integer, halves upwards, for the crossings and depths of every
// row and pixel.
inline std::int32_t RoundHalfUp(double v) { return FloorToInt(v + 0.5); }

// The same for a value known to lie in (0, 2^31 - 1): the conversion
// truncates, which for a positive value is the floor.
inline std::int32_t RoundPositiveHalfUp(double v) { return static_cast<std::int32_t>(v + 0.5); }

// Nearest integer, halves away from zero (std::lround), for a value in
// [0, 2^31 - 1): the fraction is exact, so unlike adding a half first it
// never rounds a value just below a half upwards.
inline std::int32_t RoundNonNegative(double v) {
  const auto i = static_cast<std::int32_t>(v);
  return i + (v - i >= 0.5 ? 1 : 0);
}

// A channel value rounded (halves up) and held to 0..255; not a number
// gives 0. Written as a minimum and a maximum rather than branches, which
// the pixels of a Gouraud span take at random.
inline std::uint8_t ClampRound(double v) {
  const double low = v > 0 ? v : 0.0;
  const double held = low < 255 ? low : 255.0;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(held + 0.5));
}

// The camera's perspective depth: the scaled distance of the facet plane
// along each pixel's ray, one division per pixel.
struct CameraDepth {
  double Focal = 0;
  double CentreX = 0;
  double CentreY = 0;
};

// The values carried to a crossing (those a fill does not use stay 0).
struct Crossing {
  std::int32_t X = 0;
  double Depth = 0, Red = 0, Green = 0, Blue = 0, U = 0, V = 0;
};

// (value at right - value at left) over a span of `span` pixels, as the
// division gives it: a span of a power of two pixels multiplies by its
// exact reciprocal, which rounds the same.
inline double SpanStep(double difference, std::int32_t span) {
  if ((span & (span - 1)) == 0) return difference * (1.0 / double(span));
  return difference / double(span);
}

// Fills rows first..last of the thread's polygon of n screen vertices.
// Smooth interpolates the vertex colours, Textured the texture
// coordinates; Stippled screens the pixels through the stipple index; with
// a camera the depth comes from the facet plane, else it is interpolated
// from the vertex depths. The polygon's values are copied out first: the
// byte stores into the colour buffer could alias them, and the compiler
// would otherwise read them again at every pixel.
template <bool Smooth, bool Textured, bool Stippled, bool Camera>
void FillRows(int thread, int n, std::int32_t first, std::int32_t last, const CameraDepth& camera, const Buffers& b) {
  const ShadeContext& c = ShadeContexts[thread];
  if (b.Width <= 0 || b.Height <= 0) return;
  first = std::max({first, 0, ThreadRowFirst});
  last = std::min({last, b.Height - 1, ThreadRowLast});
  if (last < first) return;
  n = std::clamp(n, 0, PolygonVertexMax);
  const bool buffers = b.Colour != nullptr && b.Depth != nullptr;
  const bool claims = RowClaimModeOfThread != RowClaimNone;
  // The polygon's sloped edges, in its order, with what every row's crossing
  // takes from them (the same values the crossing would convert each time).
  struct Edge {
    std::int32_t Low, High;
    int A, B;
    double Ya, Dy, Xa, Dx;
  };
  Edge edges[PolygonVertexMax];
  int edgeCount = 0;
  for (int i = 0, a = n - 1; i < n; a = i++) {
    const std::int32_t ya = c.ScreenY[a], yb = c.ScreenY[i];
    if (ya == yb) continue;
    edges[edgeCount++] = {std::min(ya, yb), std::max(ya, yb), a, i, double(ya), double(yb) - ya, double(c.ScreenX[a]),
                          double(c.ScreenX[i]) - c.ScreenX[a]};
  }
  // Whole lists (a fixed size copies without a loop).
  using Values = std::array<double, PolygonVertexMax>;
  Values vertexDepth{}, red{}, green{}, blue{}, texU{}, texV{};
  if constexpr (!Camera)
    for (int k = 0; k < PolygonVertexMax; ++k) vertexDepth[k] = c.VertexDepth[k];
  if constexpr (Smooth) red = c.Red, green = c.Green, blue = c.Blue;
  if constexpr (Textured) texU = c.TextureU, texV = c.TextureV;
  const RasterRgb flat = c.FacetColour;
  const std::array<double, 3> light = c.FacetLight;
  const double planeX = c.PlaneNormal[0], planeY = c.PlaneNormal[1], planeZ = c.PlaneNormal[2];
  const double scaledD = Camera ? DepthScale * c.PlaneD * camera.Focal : 0.0;
  const std::int32_t stipple = c.StippleIndex;
  std::int32_t* const depthBuffer = b.Depth;
  std::uint8_t* const colourBuffer = b.Colour;
  const double planeFocal = planeZ * camera.Focal;
  for (std::int32_t y = first; y <= last; ++y) {
    // The row's crossings: the leftmost (the first edge in the polygon's
    // order to reach it) and the rightmost, both held to the buffer's width
    // as the span will be. Every edge's position is found first and the two
    // ends picked after, so that the divisions of the edges do not wait on
    // one another's comparisons.
    std::int32_t leftX = b.Width, rightX = -1;
    int leftEdge = -1, rightEdge = -1;
    double leftT = 0, rightT = 0;
    // The picks are selects rather than branches: a small facet's rows
    // take them at random. An edge off the row gives a position too (its
    // t lies outside 0..1, well within 64 bits), which is not picked.
    for (int e = 0; e < edgeCount; ++e) {
      const Edge& edge = edges[e];
      const bool on = std::uint32_t(y - edge.Low) <= std::uint32_t(edge.High - edge.Low);
      const double t = (double(y) - edge.Ya) / edge.Dy;
      const std::int32_t x = RoundHalfUp(edge.Xa + edge.Dx * t);
      const bool toLeft = on & (x < leftX), toRight = on & (x > rightX);
      leftX = toLeft ? x : leftX, leftEdge = toLeft ? e : leftEdge, leftT = toLeft ? t : leftT;
      rightX = toRight ? x : rightX, rightEdge = toRight ? e : rightEdge, rightT = toRight ? t : rightT;
    }
    // Only the ends' positions start set: a span is drawn only between two
    // crossings found, whose values replace these.
    Crossing left, right;
    left.X = leftX, right.X = rightX;
    auto valuesAt = [&](Crossing& k, int e, double t) {
      const int a = edges[e].A, i = edges[e].B;
      if constexpr (!Camera) k.Depth = std::round(vertexDepth[a] + (vertexDepth[i] - vertexDepth[a]) * t);
      if constexpr (Smooth) {
        k.Red = red[a] + (red[i] - red[a]) * t;
        k.Green = green[a] + (green[i] - green[a]) * t;
        k.Blue = blue[a] + (blue[i] - blue[a]) * t;
      }
      if constexpr (Textured) {
        k.U = texU[a] + (texU[i] - texU[a]) * t;
        k.V = texV[a] + (texV[i] - texV[a]) * t;
      }
    };
    const std::int32_t x1 = std::max(left.X, 0), x2 = std::min(right.X, b.Width - 1);
    if (x2 < x1) continue;
    if (!buffers) continue;
    valuesAt(left, leftEdge, leftT);
    valuesAt(right, rightEdge, rightT);
    // Rows of one band share a claim: it is given up when the fill moves
    // into the next band, and after the last row.
    if (claims) ClaimRasterRow(thread, y);
    // Values step over the cut span from the uncut crossings' values; a
    // span of one pixel takes no step.
    const std::int32_t span = x2 - x1;
    double depth = left.Depth, r = left.Red, g = left.Green, bl = left.Blue, u = left.U, v = left.V;
    double depthStep = 0, redStep = 0, greenStep = 0, blueStep = 0, uStep = 0, vStep = 0;
    if (span > 0) {
      if constexpr (!Camera) depthStep = SpanStep(right.Depth - left.Depth, span);
      if constexpr (Smooth) {
        redStep = SpanStep(right.Red - left.Red, span), greenStep = SpanStep(right.Green - left.Green, span);
        blueStep = SpanStep(right.Blue - left.Blue, span);
      }
      if constexpr (Textured) uStep = SpanStep(right.U - left.U, span), vStep = SpanStep(right.V - left.V, span);
    }
    std::uint32_t word = ~0u;
    if constexpr (Stippled) word = StippleRowWord(stipple, y);
    unsigned bit = std::uint32_t(x1) & 31;
    double normal = 0;
    if constexpr (Camera) normal = planeFocal + planeX * (x1 - camera.CentreX) + planeY * (camera.CentreY - y);
    const std::size_t row = std::size_t(y) * std::size_t(b.Width);
    for (std::int32_t x = x1; x <= x2; ++x) {
      const std::size_t i = row + std::size_t(x);
      std::int32_t z;
      bool skip = false;
      if constexpr (Stippled) skip = ((word >> bit) & 1u) == 0;
      if constexpr (Camera) {
        z = EmptyDepth;
        if (!skip) {
          if (std::abs(normal) > 1e-9) {
            const double s = scaledD / normal;
            if (s > 0.00001)
              z = s >= 2147483647.0 ? -2147483647 : -RoundPositiveHalfUp(s);
            else
              skip = true;
          } else {
            skip = true;
          }
        }
        normal += planeX;
      } else {
        z = FloorToInt(depth);
        depth += depthStep;
      }
      const std::int32_t held = depthBuffer[i];
      if (!skip && held <= z) {
        std::uint8_t* p = colourBuffer + 3 * i;
        std::uint8_t out[3];
        bool drawn = true;
        if constexpr (Textured) {
          const double lr = Smooth ? r : light[0];
          const double lg = Smooth ? g : light[1];
          const double lb = Smooth ? bl : light[2];
          const TexturedPixel tp = ShadeTexturedPixel(c, u, v, lr, lg, lb, x, y);
          drawn = tp.Drawn;
          out[0] = tp.Colour.Red, out[1] = tp.Colour.Green, out[2] = tp.Colour.Blue;
        } else if constexpr (Smooth) {
          out[0] = ClampRound(r), out[1] = ClampRound(g), out[2] = ClampRound(bl);
        } else {
          out[0] = flat.Red, out[1] = flat.Green, out[2] = flat.Blue;
        }
        if (drawn && (held < z || (z > EmptyDepth && WinsDepthTie(out, p)))) {
          depthBuffer[i] = z;
          p[0] = out[0], p[1] = out[1], p[2] = out[2];
        }
      }
      if constexpr (Smooth) r += redStep, g += greenStep, bl += blueStep;
      if constexpr (Textured) u += uStep, v += vStep;
      bit = (bit + 1) & 31;
    }
  }
  if (claims) ReleaseRasterRow(thread);
}

}  // namespace hv::fill
