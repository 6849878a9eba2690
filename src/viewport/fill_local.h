// The row engine that the axis fillers and the camera converters share:
// crossings of each row with the polygon's edges, the cut to the buffer,
// the row claim and the pixel rules. Private to viewport/polygon_fill.cpp
// and viewport/scan_camera.cpp.
#pragma once

#include <algorithm>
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

// Nearest integer, halves upwards: one floor rather than a library call,
// for the crossings and depths of every row and pixel.
inline std::int32_t RoundHalfUp(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }

// The same for a value known to lie in (0, 2^31 - 1): the conversion
// truncates, which for a positive value is the floor, without the floor's
// own steps on every pixel.
inline std::int32_t RoundPositiveHalfUp(double v) { return static_cast<std::int32_t>(v + 0.5); }

inline std::uint8_t ClampRound(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(RoundPositiveHalfUp(v));
}

// The camera's perspective depth: the scaled distance of the facet plane
// along each pixel's ray, one division per pixel.
struct CameraDepth {
  double Focal = 0;
  double CentreX = 0;
  double CentreY = 0;
};

// The values carried to a crossing.
struct Crossing {
  std::int32_t X;
  double Depth, Red, Green, Blue, U, V;
};

// Fills rows first..last of the thread's polygon of n screen vertices.
// Smooth interpolates the vertex colours, Textured the texture
// coordinates; Stippled screens the pixels through the stipple index; with
// a camera the depth comes from the facet plane, else it is interpolated
// from the vertex depths.
template <bool Smooth, bool Textured, bool Stippled, bool Camera>
void FillRows(int thread, int n, std::int32_t first, std::int32_t last, const CameraDepth& camera) {
  const ShadeContext& c = ShadeContexts[thread];
  const Buffers b = CurrentBuffers();
  if (b.Width <= 0 || b.Height <= 0) return;
  first = std::max({first, 0, ThreadRowFirst});
  last = std::min({last, b.Height - 1, ThreadRowLast});
  n = std::clamp(n, 0, PolygonVertexMax);
  const bool buffers = b.Colour != nullptr && b.Depth != nullptr;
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
  for (std::int32_t y = first; y <= last; ++y) {
    Crossing left{b.Width, 0, 0, 0, 0, 0, 0};
    Crossing right{-1, 0, 0, 0, 0, 0, 0};
    for (int e = 0; e < edgeCount; ++e) {
      const Edge& edge = edges[e];
      if (y < edge.Low || y > edge.High) continue;
      const int a = edge.A, i = edge.B;
      const double t = (double(y) - edge.Ya) / edge.Dy;
      Crossing k;
      k.X = RoundHalfUp(edge.Xa + edge.Dx * t);
      if (k.X >= left.X && k.X <= right.X) continue;
      if constexpr (!Camera)
        k.Depth = std::round(c.VertexDepth[a] + (double(c.VertexDepth[i]) - c.VertexDepth[a]) * t);
      if constexpr (Smooth) {
        k.Red = c.Red[a] + (c.Red[i] - c.Red[a]) * t;
        k.Green = c.Green[a] + (c.Green[i] - c.Green[a]) * t;
        k.Blue = c.Blue[a] + (c.Blue[i] - c.Blue[a]) * t;
      }
      if constexpr (Textured) {
        k.U = c.TextureU[a] + (c.TextureU[i] - c.TextureU[a]) * t;
        k.V = c.TextureV[a] + (c.TextureV[i] - c.TextureV[a]) * t;
      }
      if (k.X < left.X) {
        left = k;
        if (k.X > right.X) right = k;
      } else if (k.X > right.X) {
        right = k;
      }
    }
    const std::int32_t x1 = std::max(left.X, 0), x2 = std::min(right.X, b.Width - 1);
    if (x2 < x1) continue;
    if (!buffers) continue;
    // Rows of one band share a claim: it is given up when the fill moves
    // into the next band, and after the last row.
    ClaimRasterRow(thread, y);
    // Values step over the cut span from the uncut crossings' values.
    const double span = x2 != x1 ? double(x2 - x1) : 1.0;
    double depth = left.Depth, red = left.Red, green = left.Green, blue = left.Blue, u = left.U,
           v = left.V;
    // Only the steps this fill uses: a division each, on every row.
    double depthStep = 0, redStep = 0, greenStep = 0, blueStep = 0, uStep = 0, vStep = 0;
    if constexpr (!Camera) depthStep = (right.Depth - left.Depth) / span;
    if constexpr (Smooth) {
      redStep = (right.Red - left.Red) / span, greenStep = (right.Green - left.Green) / span;
      blueStep = (right.Blue - left.Blue) / span;
    }
    if constexpr (Textured) uStep = (right.U - left.U) / span, vStep = (right.V - left.V) / span;
    std::uint32_t word = ~0u;
    if constexpr (Stippled) word = StippleRowWord(c.StippleIndex, y);
    unsigned bit = std::uint32_t(x1) & 31;
    double normal = 0, scaledD = 0;
    if constexpr (Camera) {
      normal = c.PlaneNormal[2] * camera.Focal + c.PlaneNormal[0] * (x1 - camera.CentreX) +
               c.PlaneNormal[1] * (camera.CentreY - y);
      scaledD = DepthScale * c.PlaneD * camera.Focal;
    }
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
        normal += c.PlaneNormal[0];
      } else {
        z = static_cast<std::int32_t>(std::floor(depth));
        depth += depthStep;
      }
      if (!skip && b.Depth[i] <= z) {
        std::uint8_t* p = b.Colour + 3 * i;
        std::uint8_t out[3];
        bool drawn = true;
        if constexpr (Textured) {
          const double lr = Smooth ? red : c.FacetLight[0];
          const double lg = Smooth ? green : c.FacetLight[1];
          const double lb = Smooth ? blue : c.FacetLight[2];
          const TexturedPixel tp = ShadeTexturedPixel(c, u, v, lr, lg, lb, x, y);
          drawn = tp.Drawn;
          out[0] = tp.Colour.Red, out[1] = tp.Colour.Green, out[2] = tp.Colour.Blue;
        } else if constexpr (Smooth) {
          out[0] = ClampRound(red), out[1] = ClampRound(green), out[2] = ClampRound(blue);
        } else {
          out[0] = c.FacetColour.Red, out[1] = c.FacetColour.Green, out[2] = c.FacetColour.Blue;
        }
        if (drawn && (b.Depth[i] < z || (z > EmptyDepth && WinsDepthTie(out, p)))) {
          b.Depth[i] = z;
          p[0] = out[0], p[1] = out[1], p[2] = out[2];
        }
      }
      if constexpr (Smooth) red += redStep, green += greenStep, blue += blueStep;
      if constexpr (Textured) u += uStep, v += vStep;
      bit = (bit + 1) & 31;
    }
  }
  ReleaseRasterRow(thread);
}

}  // namespace hv::fill
