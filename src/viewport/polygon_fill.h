// The shaded polygon fillers: the per-thread polygon hand-over that the
// facet shading fills, the pixel rules (solid, screen-door and textured)
// and the six fillers of the axis views, whose orthographic depth runs
// linearly across the screen. The camera views use the same hand-over and
// pixel rules through viewport/scan_camera.h.
//
// Threads: each render thread (1 the main thread, up to RasterThreadMax)
// owns ShadeContexts[thread] and nothing else here; the fillers share the
// viewport buffers row by row through the row claims of viewport/raster.h.
#pragma once

#include <array>
#include <cstdint>

#include "viewport/raster.h"

namespace hv {

// ---- The polygon hand-over ---------------------------------------------------------

// A convex polygon has 3..PolygonVertexMax vertices after clipping.
constexpr int PolygonVertexMax = 8;

// Facet flag bits of the hand-over.
enum PolygonFlag : std::uint8_t {
  PolygonColourKey = 2,
  PolygonAlphaMap = 4,
  PolygonFadeToWhite = 8,
  PolygonTransparent = 16,
};

// One thread's polygon, per vertex and per facet. Laid out as arrays of
// values rather than vertex records because the crossings walk one value
// over all vertices. A cache line of its own: each thread writes its
// context at every facet.
struct alignas(64) ShadeContext {
  // Per vertex.
  std::array<std::int32_t, PolygonVertexMax> ScreenX{};
  std::array<std::int32_t, PolygonVertexMax> ScreenY{};
  std::array<std::int32_t, PolygonVertexMax> VertexDepth{};
  std::array<double, PolygonVertexMax> CameraX{}, CameraY{}, CameraZ{};
  // Untextured smooth fills: the colour 0..255; textured: light factors.
  std::array<double, PolygonVertexMax> Red{}, Green{}, Blue{};
  std::array<double, PolygonVertexMax> TextureU{}, TextureV{};
  // Per facet.
  RasterRgb FacetColour{};
  std::array<double, 3> FacetLight{1, 1, 1};
  // Camera space: points P of the facet satisfy Normal . P = PlaneD.
  std::array<double, 3> PlaneNormal{};
  double PlaneD = 0;
  std::uint8_t Flags = 0;
  std::int32_t StippleIndex = 0;
  const std::uint8_t* Texture = nullptr;
  std::int32_t TextureWidth = 0, TextureHeight = 0;
  const std::uint8_t* AlphaMap = nullptr;
  std::int32_t AlphaWidth = 0, AlphaHeight = 0;
  RasterRgb BaseColour{};
  RasterRgb KeyColour{};
  std::uint8_t KeyTolerance = 0;
  double TextureTransparency = 0;
  double BaseTransparency = 0;
  double FadeAmount = 0;
  // Scratch of the camera fan: the values of the polygon's vertices before
  // it was cut.
  std::array<double, PolygonVertexMax> SavedU{}, SavedV{}, SavedRed{}, SavedGreen{}, SavedBlue{};
};

inline std::array<ShadeContext, RasterThreadMax + 1> ShadeContexts{};

// Set by the shaded view drawing while an object shown see-through is
// filled: textured fills then draw every pixel through pattern 2.
inline thread_local std::uint8_t DrawSeeThrough = 0;

// ---- Fillers --------------------------------------------------------------------------

// Draws the thread's polygon of n vertices into the current axis viewport,
// choosing the filler by smooth, textured and the transparent flag.
void FillAxisPolygon(int thread, int n, bool smooth, bool textured);
void FillAxisFlatSolid(int thread, int n);
void FillAxisFlatStippled(int thread, int n);
void FillAxisFlatTextured(int thread, int n);
void FillAxisGouraudSolid(int thread, int n);
void FillAxisGouraudStippled(int thread, int n);
void FillAxisGouraudTextured(int thread, int n);

// ---- Pixel rules (shared with the camera converters) --------------------------------------

// The texel index of coordinate s along a side of `size` texels: the
// fraction of s (one repeat per unit; 0 reads the last texel, 1 the first).
std::int32_t WrapTexel(double s, std::int32_t size);

// What a textured pixel shows: its colour, and whether it is drawn at
// pixel (x, y) after the transparency pattern.
struct TexturedPixel {
  RasterRgb Colour;
  bool Drawn;
};
TexturedPixel ShadeTexturedPixel(const ShadeContext& c, double u, double v, double lightRed,
                                 double lightGreen, double lightBlue, std::int32_t x,
                                 std::int32_t y);

// The stipple row word of pattern `index` for row y (0: every pixel).
std::uint32_t StippleRowWord(std::int32_t index, std::int32_t y);

}  // namespace hv
