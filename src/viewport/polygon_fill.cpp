/*
 * Turns the polygon held in a thread's ShadeContext into pixels of the current axis viewport, and
 * supplies the pixel rules for textures and stipple patterns. FillAxisPolygon picks one of six
 * fillers, each an instance of FillAxis, which works out the rows to cover and passes them to
 * fill::FillRows. Transparency is shown by leaving pixels out in a repeating pattern, not by
 * blending with what lies behind. The context has to be filled in before a filler is called, since
 * vertices, flags and texture are read from it.
 */
#include "viewport/polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "viewport/fill_local.h"

namespace hv {

// ---- Pixel rules ------------------------------------------------------------------------

std::int32_t WrapTexel(double s, std::int32_t size) {
  if (size <= 0 || !std::isfinite(s)) return 0;
  double f = s - std::trunc(s);
  // Negative coordinates wrap upward: -0.25 becomes 0.75, which on a side of 5 texels gives index
  // 0.75 * 4 = 3.
  if (s <= 0) f += 1;
  return std::clamp<std::int32_t>(static_cast<std::int32_t>(std::lround(f * (size - 1))), 0, size - 1);
}

std::uint32_t StippleRowWord(std::int32_t index, std::int32_t y) {
  if (index <= 0) return ~0u;
  // Patterns count from 1 and repeat every 32 rows; an index past the last level uses the last
  // pattern. The unsigned cast keeps a negative row within 0..31.
  return StipplePatterns[std::min(index, StippleLevelCount) - 1][std::uint32_t(y) & 31];
}

namespace {

// The average of a colour's channels per unit of transparency.
constexpr double ChannelMean = 0.00130719;

std::uint8_t LitChannel(double value, double light) { return fill::ClampRound(value * light); }

}  // namespace

TexturedPixel ShadeTexturedPixel(const ShadeContext& c, double u, double v, double lightRed,
                                 double lightGreen, double lightBlue, std::int32_t x,
                                 std::int32_t y) {
  double texel[3] = {255, 255, 255};
  if (c.Texture != nullptr && c.TextureWidth > 0 && c.TextureHeight > 0) {
    const std::size_t k = 3 * (std::size_t(WrapTexel(v, c.TextureHeight)) * std::size_t(c.TextureWidth) +
                               std::size_t(WrapTexel(u, c.TextureWidth)));
    texel[0] = c.Texture[k], texel[1] = c.Texture[k + 1], texel[2] = c.Texture[k + 2];
  }
  // The share of the base colour: 0 shows the texture alone, 1 the base alone.
  double cut = 0;
  if ((c.Flags & PolygonColourKey) != 0) {
    const bool keyed = std::abs(c.KeyColour.Red - texel[0]) <= c.KeyTolerance &&
                       std::abs(c.KeyColour.Green - texel[1]) <= c.KeyTolerance &&
                       std::abs(c.KeyColour.Blue - texel[2]) <= c.KeyTolerance;
    cut = keyed ? 1 : 0;
  }
  if ((c.Flags & PolygonAlphaMap) != 0 && c.AlphaMap != nullptr && c.AlphaWidth > 0 && c.AlphaHeight > 0) {
    const std::uint8_t a = c.AlphaMap[std::size_t(WrapTexel(v, c.AlphaHeight)) * std::size_t(c.AlphaWidth) +
                                      std::size_t(WrapTexel(u, c.AlphaWidth))];
    // Alpha 255 keeps the texture and 51 gives a cut of 0.8. Taking the larger value lets a key
    // match win over an opaque alpha.
    cut = std::max(cut, 1 - a / 255.0);
  }
  // The key compares the texel before it fades.
  if ((c.Flags & PolygonFadeToWhite) != 0)
    for (double& t : texel) t = std::round(t * (1 - c.FadeAmount) + 255 * c.FadeAmount);
  const double light[3] = {lightRed, lightGreen, lightBlue};
  const double base[3] = {double(c.BaseColour.Red), double(c.BaseColour.Green), double(c.BaseColour.Blue)};
  std::uint8_t out[3];
  double transparency = 0;
  if (cut == 0) {
    for (int k = 0; k < 3; ++k) out[k] = LitChannel(texel[k], light[k]);
    // White has a channel sum of 765, which ChannelMean brings to about 1, so brighter texels let
    // more through at the same TextureTransparency.
    if (c.TextureTransparency != 0)
      transparency = c.TextureTransparency * (texel[0] + texel[1] + texel[2]) * ChannelMean;
  } else if (cut <= 0.98) {
    double mixed = 0;
    for (int k = 0; k < 3; ++k) {
      const std::uint8_t m = fill::ClampRound(texel[k] * (1 - cut) + base[k] * cut);
      mixed += m;
      out[k] = LitChannel(m, light[k]);
    }
    transparency = mixed * ChannelMean * (c.TextureTransparency * (1 - cut) + c.BaseTransparency * cut);
  } else {
    // Cuts above 0.98, such as those from alpha 5 and below, count as the base colour alone.
    for (int k = 0; k < 3; ++k) out[k] = LitChannel(base[k], light[k]);
    transparency = c.BaseTransparency * (base[0] + base[1] + base[2]) * ChannelMean;
  }
  bool drawn = true;
  // A transparency of 0.5 gives 2.5, rounded to pattern 3; below 0.1 the index is 0 and the pixel
  // stays solid, and from 0.995 it is left out. DrawSeeThrough replaces all this with pattern 2.
  if (DrawSeeThrough != 0 || transparency > 0) {
    const int index = DrawSeeThrough != 0 ? 2
                      : transparency >= 0.995 ? 6
                                              : static_cast<int>(std::lround(transparency * 5));
    if (index >= 6) drawn = false;
    else if (index >= 1) drawn = ((StipplePatterns[index - 1][std::uint32_t(y) & 31] >> (std::uint32_t(x) & 31)) & 1u) != 0;
  }
  return {{out[0], out[1], out[2]}, drawn};
}

// ---- Axis fillers ---------------------------------------------------------------------------

namespace {

// A polygon's lowest row is left to the polygon below it, unless the
// region ends there.
template <bool Smooth, bool Textured, bool Stippled>
void FillAxis(int thread, int n) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  n = std::clamp(n, 0, PolygonVertexMax);
  if (n < 3) return;
  const ShadeContext& c = ShadeContexts[thread];
  const fill::Buffers b = fill::CurrentBuffers();
  const auto [low, high] = std::minmax_element(c.ScreenY.begin(), c.ScreenY.begin() + n);
  const std::int32_t first = std::max(*low, b.RegionYMin);
  // A polygon on rows 10..20 fills 10..19 when the region runs further, but 10..20 when the region
  // ends at 20. One a single row high, above the region's last row, fills nothing.
  const std::int32_t last = *high < b.RegionYMax ? *high - 1 : b.RegionYMax;
  fill::FillRows<Smooth, Textured, Stippled, false>(thread, n, first, last, fill::CameraDepth{}, b);
}

}  // namespace

void FillAxisFlatSolid(int thread, int n) { FillAxis<false, false, false>(thread, n); }
void FillAxisFlatStippled(int thread, int n) { FillAxis<false, false, true>(thread, n); }
void FillAxisFlatTextured(int thread, int n) { FillAxis<false, true, false>(thread, n); }
void FillAxisGouraudSolid(int thread, int n) { FillAxis<true, false, false>(thread, n); }
void FillAxisGouraudStippled(int thread, int n) { FillAxis<true, false, true>(thread, n); }
void FillAxisGouraudTextured(int thread, int n) { FillAxis<true, true, false>(thread, n); }

void FillAxisPolygon(int thread, int n, bool smooth, bool textured) {
  const bool transparent =
      (ShadeContexts[std::clamp(thread, 1, RasterThreadMax)].Flags & PolygonTransparent) != 0;
  // Texture goes before the transparent flag: textured pixels get their pattern in
  // ShadeTexturedPixel, so there is no stippled textured filler.
  if (smooth) {
    if (textured) FillAxisGouraudTextured(thread, n);
    else if (transparent) FillAxisGouraudStippled(thread, n);
    else FillAxisGouraudSolid(thread, n);
  } else {
    if (textured) FillAxisFlatTextured(thread, n);
    else if (transparent) FillAxisFlatStippled(thread, n);
    else FillAxisFlatSolid(thread, n);
  }
}

}  // namespace hv
