// Bitmap texture layers (texture_layers.h).
//
// Contents: helpers / projection / wrap / sampling / layer
#include "raytrace/texture_layers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/maths.h"
#include "materials/material_table.h"
#include "raytrace/bump.h"
#include "raytrace/face_clip.h"
#include "raytrace/hit_material.h"
#include "raytrace/procedural_textures.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// Works out what a material's bitmaps contribute at one hit point. EvaluateBitmapLayer prepares a
// BitmapLookup with the point, normal, texel size and blur level in the layer's own axes, then
// runs it through the channels that are on. For most channels LookupBitmapLayer projects the point
// to a texel position, wraps it into the image and samples it, and any of these steps can report a
// miss. Results travel back through the lookup and are copied into the thread's RayContext. The
// alpha channel has to come before the colour channel, because the colour mask raises whichever
// transparency is in use.
constexpr double TwoPi = 2 * std::numbers::pi;

// Neither index is checked here; EvaluateBitmapLayer tests the material against both tables before
// any lookup.
const MaterialBitmapChannel& Channel(int material, int channel) {
  return MaterialBitmaps[static_cast<std::size_t>(material)][static_cast<std::size_t>(channel)];
}

const BitmapMappingRecord& Mapping(int material) {
  return MaterialBitmapMapping[static_cast<std::size_t>(material)];
}

int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

// Periodic wrap into 0..n - 1.
int WrapIndex(int v, int n) {
  // The remainder of a negative number is negative or zero in C++: -1 % 8 is -1, which becomes 7.
  const int r = v % n;
  return r < 0 ? r + n : r;
}

double WrapReal(double v, double n) {
  double r = std::fmod(v, n);
  if (r < 0) r += n;
  // A tiny negative remainder plus n can round to n itself, which would be one past the last
  // texel.
  if (r >= n) r = 0;
  return r;
}

double Round3(double v) { return std::nearbyint(v * 1000) / 1000; }

// The mask colour test of a colour texel: false when the texel is cut out;
// a near match raises the layer's transparency.
bool PassesMask(BitmapLookup& lookup, int r, int g, int b) {
  // Compares the sum of the three channel differences with the tolerance. It also has a side
  // effect: a near match is written to both the lookup and the RayContext.
  const BitmapMappingRecord& m = Mapping(lookup.Material);
  if (!m.MaskOn) return true;
  // Turns a tolerance in percent into byte steps: 20 gives 51.
  const double t = m.MaskTolerance * 2.55;
  // The mask colour is packed with red in the lowest byte.
  const int mr = m.MaskColour & 0xFF, mg = (m.MaskColour >> 8) & 0xFF,
            mb = (m.MaskColour >> 16) & 0xFF;
  const double dr = std::abs(mr - r), dg = std::abs(mg - g), db = std::abs(mb - b);
  const double s = dr + dg + db;
  if (!(dr <= t && dr + dg <= t && s <= t)) return true;
  // k is 1 for an exact match and 0 at the edge of the tolerance: with t = 51, a summed difference
  // of 17 gives 0.67. A zero tolerance lets just the exact match get this far, and the special
  // case avoids 0 / 0.
  const double k = t == 0 ? 1.0 : 1 - s / t;
  if (k > 0.99) return false;
  if (k > 0.01) {
    // Taking the maximum means the mask can add transparency but not remove what is already there.
    if (lookup.AlphaMapUsed) {
      lookup.MapAlpha = std::max(lookup.MapAlpha, k);
      RayContexts[lookup.Thread].MapAlpha = lookup.MapAlpha;
    } else {
      lookup.LayerEffectiveAlpha = std::max(lookup.LayerEffectiveAlpha, k);
      RayContexts[lookup.Thread].LayerEffectiveAlpha = static_cast<float>(lookup.LayerEffectiveAlpha);
    }
  }
  return true;
}

// Just the colour channel is masked. A cut-out texel clears LookupHit, which makes
// LookupBitmapLayer return false and EvaluateBitmapLayer leave the layer.
void StoreColour(BitmapLookup& lookup, int channel, int r, int g, int b) {
  if (channel == BitmapColour && !PassesMask(lookup, r, g, b)) {
    lookup.LookupHit = false;
    return;
  }
  lookup.TexelColour = {r / 255.0, g / 255.0, b / 255.0};
}

// Sizes of the image and its five smaller copies, and where each begins.
struct Level {
  // Points into the material's pixel block and owns nothing.
  const std::uint8_t* Pixels = nullptr;
  int Width = 0, Height = 0;
};

Level NextLevel(const Level& level, double factor, int bpp) {
  Level next;
  // The copies lie back to back, so the next one starts where this one ends. A 101 x 51 colour
  // image reduced by 0.66 is followed, 15453 bytes on, by one of 66 x 33. The rounding has to
  // agree with the stored copies, or later levels are read from the wrong place.
  next.Pixels = level.Pixels + static_cast<std::size_t>(level.Width) * level.Height * bpp;
  next.Width = std::max(1, static_cast<int>(std::floor(factor * level.Width)));
  next.Height = std::max(1, static_cast<int>(std::floor(factor * level.Height)));
  return next;
}

}  // namespace

// Gives the position inside one repeat: 1.25 becomes 0.25 and -0.25 becomes 0.75. A whole number
// above 0 gives 0, while 0 and negative whole numbers give 1, the far edge.
double FacetCoordinateFraction(double t) {
  return t > 0 ? t - std::trunc(t) : t - std::trunc(t) + 1;
}

// ---- Projection --------------------------------------------------------------

bool ProjectBitmapPoint(BitmapLookup& lookup, int channel, double a, double b, double c,
                        double& x, double& y, bool& uvPosition, bool& blurred, int& level) {
  // Turns a point in the layer's axes into a position in texels. It returns false when the surface
  // faces the wrong way for the projection or the position is unusable. The UV projection leaves
  // early with a position already inside the image; the others still need WrapBitmapCoordinates.
  const MaterialBitmapChannel& image = Channel(lookup.Material, channel);
  const BitmapMappingRecord& m = Mapping(lookup.Material);
  const double W = image.Width, H = image.Height;
  const bool front = lookup.Facing < 0, back = lookup.Facing > 0;
  const double nA = lookup.NormalA, nB = lookup.NormalB, nC = lookup.NormalC;
  const int side = m.ProjectionSubMode;
  // Submodes 0, 1 and 2 accept the front, the back or both sides. A Facing of exactly 0 counts as
  // neither front nor back.
  const bool eitherSide = side == 2 || (side == 0 && front) || (side == 1 && back);
  uvPosition = false;
  blurred = false;
  level = 0;
  double u = 0, v = 0;
  switch (m.Projection) {
    // Flat projection along the c axis. Submodes 0 to 2 need a normal with negative C, 3 to 5 one
    // with positive C, and 6 to 8 ignore its sign.
    case 0: {
      bool ok = false;
      switch (side) {
        case 0: ok = nC < 0 && front; break;
        case 1: ok = nC < 0 && back; break;
        case 2: ok = nC < 0; break;
        case 3: ok = nC > 0 && front; break;
        case 4: ok = nC > 0 && back; break;
        case 5: ok = nC > 0; break;
        case 6: ok = front; break;
        case 7: ok = back; break;
        case 8: ok = true; break;
        default: break;
      }
      if (!ok) return false;
      // The absolute C component is the cosine of the angle between normal and projection axis:
      // 0.5 means 60 degrees, which a limit of 45 rejects.
      if (SafeArcCos(std::fabs(nC)) * RadiansToDegrees > m.ProjectionAngle) return false;
      u = a, v = b;
      break;
    }
    case 1:
    case 2: {
      // A normal almost parallel to the b axis, as on the end caps of a cylinder, gets no texel.
      if (std::fabs(nB) >= 0.9999) return false;
      // Positive when the normal points away from the b axis, negative when it points towards it.
      const double o = a * nA + c * nC;
      bool ok = false;
      if (m.Projection == 1) {
        ok = eitherSide && o > 0;
      } else {
        switch (side) {
          case 0: ok = front && o > 0; break;
          case 1: ok = back && o > 0; break;
          case 2: ok = o > 0; break;
          case 3: ok = front && o < 0; break;
          case 4: ok = back && o < 0; break;
          case 5: ok = o < 0; break;
          case 6: ok = front; break;
          case 7: ok = back; break;
          case 8: ok = true; break;
          default: break;
        }
      }
      if (!ok) return false;
      // One turn around the b axis spans the image width. A point straight along -c gets u = 0,
      // and one straight along +a gets W / 4.
      u = W * std::atan2(a, -c) / TwoPi, v = b;
      break;
    }
    case 3:
      if (!eitherSide) return false;
      u = (W - 1) / TwoPi * std::atan2(a, -c);
      // The elevation runs from -90 to 90 degrees, which spreads v over -H / 2 to H / 2.
      v = H / std::numbers::pi * std::atan2(b, std::sqrt(a * a + c * c));
      break;
    case 5: {
      if (!eitherSide) return false;
      // Box projection: the normal's elevation e picks the top or bottom, otherwise its angle z
      // around the b axis picks one of four sides, 90 degrees wide. A normal along +a has z = pi /
      // 2 and takes u from c; one along -c has z = 0 and takes u from a.
      const double e = std::atan2(nB, std::sqrt(nA * nA + nC * nC));
      double z = std::atan2(nA, -nC);
      if (z < 0) z += TwoPi;
      const double q = std::numbers::pi / 4;
      if (e >= q) u = a, v = c;
      else if (e <= -q) u = a, v = -c;
      else if (z >= q && z <= 3 * q) u = c, v = b;
      else if (z > 3 * q && z <= 5 * q) u = -a, v = b;
      else if (z > 5 * q && z <= 7 * q) u = -c, v = b;
      else u = a, v = b;
      break;
    }
    case 4:
      if (!eitherSide || !lookup.UvValid) return false;
      // The fraction is scaled by W - 1, so that a fraction of 1 falls on the last texel. With W =
      // 256, a coordinate of 1.25 gives 0.25 * 255 = 63.75.
      x = (W - 1) * FacetCoordinateFraction(lookup.TextureU);
      y = (H - 1) * FacetCoordinateFraction(lookup.TextureV);
      uvPosition = true;
      blurred = lookup.DistanceBlurOn && m.MipMapping && image.MipLevels;
      level = lookup.DistanceBlurLevel;
      return std::isfinite(x) && std::isfinite(y);
    default:
      return false;
  }
  // From here x and y count texels from the layer's origin. The division relies on
  // EvaluateBitmapLayer having replaced texel sizes that are not positive by 1. The sign of v
  // flips because b grows upward and rows count downward.
  x = u / lookup.TexelSizeA;
  y = -v / lookup.TexelSizeB;
  // Positions beyond any image (or not numbers) have no texel.
  if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) return false;
  if (lookup.DistanceBlurOn && m.MipMapping && image.MipLevels) {
    double s = std::max(lookup.TexelSizeA, lookup.TexelSizeB);
    // An image wider than the render gets a larger s and so less blur: 1600 texels in an 800 pixel
    // render give s = 3 for a texel size of 1, and a distance level of 7 drops to 2.
    if (Trace.Width < image.Width) s = image.Width * 1.5 / Trace.Width * s;
    if (s > 1) {
      // A level that falls to 0 means no blur, and the caller is then free to filter bilinearly.
      level = static_cast<int>(std::floor(lookup.DistanceBlurLevel / s));
      blurred = level > 0;
    } else {
      level = lookup.DistanceBlurLevel;
      blurred = true;
    }
  }
  return true;
}

bool LookupBitmapLayer(BitmapLookup& lookup, int channel, double a, double b, double c) {
  lookup.LookupHit = false;
  const MaterialBitmapChannel& image = Channel(lookup.Material, channel);
  if (image.Pixels == nullptr || image.Width < 1 || image.Height < 1) return false;
  double x = 0, y = 0;
  bool uv = false, blurred = false;
  int level = 0;
  if (!ProjectBitmapPoint(lookup, channel, a, b, c, x, y, uv, blurred, level)) return false;
  const bool bilinear = Mapping(lookup.Material).Bilinear != 0;
  int ix = 0, iy = 0;
  double fx = 0, fy = 0;
  // A UV position already lies between 0 and the last texel, so it is split into index and
  // fraction without wrapping.
  if (uv) {
    ix = static_cast<int>(std::floor(x));
    iy = static_cast<int>(std::floor(y));
    fx = x - ix, fy = y - iy;
  } else if (blurred || !bilinear) {
    // The box sampler works on whole texels, so the position is rounded first and wrapped as
    // integers.
    ix = Nearest(x), iy = Nearest(y);
    if (!WrapBitmapCoordinates(lookup.Material, channel, x, y, ix, iy, false)) return false;
  } else {
    // Wrapped as real numbers, since the bilinear blend needs the fraction that rounding would
    // lose.
    if (!WrapBitmapCoordinates(lookup.Material, channel, x, y, ix, iy, true)) return false;
    fx = x - std::floor(x), fy = y - std::floor(y);
  }
  ix = std::clamp(ix, 0, image.Width - 1);
  iy = std::clamp(iy, 0, image.Height - 1);
  // Set before sampling because the samplers can only withdraw it, for a masked texel or an empty
  // box.
  lookup.LookupHit = true;
  // Bilinear filtering and distance blur exclude each other. With neither in use the box sampler
  // reads a single texel.
  if (!blurred && bilinear) SampleBitmapBilinear(lookup, channel, ix, iy, fx, fy);
  else SampleBitmapBox(lookup, channel, ix, iy, blurred, blurred ? level : 0);
  return lookup.LookupHit;
}

// ---- Wrap ----------------------------------------------------------------------

bool WrapBitmapCoordinates(int material, int channel, double& x, double& y, int& ix, int& iy,
                           bool realForm) {
  // realForm tells which pair carries the position: x and y, from which ix and iy are derived at
  // the end, or ix and iy alone. On a false return the coordinates may already have been changed.
  const MaterialBitmapChannel& image = Channel(material, channel);
  const BitmapMappingRecord& m = Mapping(material);
  const int W = image.Width, H = image.Height;
  if (W < 1 || H < 1) return false;
  if (!m.TilingOn) {
    if (realForm) {
      // Without tiling the image is centred on the layer's origin: with W = 256, x = -128 becomes
      // texel 0. What still lies outside is rejected by the last line.
      x += W / 2.0, y += H / 2.0;
    } else {
      ix += W / 2, iy += H / 2;
    }
  } else {
    // Removes rounding noise at tile borders: -0.0001 becomes 0 instead of wrapping to the far
    // edge of the image.
    if (realForm) x = Round3(x), y = Round3(y);
    // One axis: the tile limit and the periodic wrap.
    auto axis = [realForm](double& r, int& i, int size, bool limited, int count) {
      const double position = realForm ? r : i;
      if (limited) {
        // An odd number of tiles puts the middle tile's centre on the origin: 3 tiles of 100 reach
        // from -150 to 150, and the half-tile shift moves -50 to a tile border. An even number
        // puts a border on the origin, so 2 tiles reach from -100 to 100 and need no shift.
        if (count % 2 != 0) {
          if (std::fabs(position) > std::floor(size * ((count - 1) / 2 + 0.5))) return false;
          if (realForm) r -= size / 2.0;
          else i -= size / 2;
        } else if (std::fabs(position) > static_cast<double>(count / 2) * size) {
          return false;
        }
      }
      // Without a tile limit the image repeats endlessly, starting with a tile border at the
      // origin.
      if (realForm) r = WrapReal(r, size);
      else i = WrapIndex(i, size);
      return true;
    };
    if (!axis(x, ix, W, m.TilingXOn != 0, m.TilesX)) return false;
    if (!axis(y, iy, H, m.TilingYOn != 0, m.TilesY)) return false;
  }
  if (realForm) {
    ix = static_cast<int>(std::floor(x));
    iy = static_cast<int>(std::floor(y));
  }
  return ix >= 0 && ix < W && iy >= 0 && iy < H;
}

// ---- Sampling --------------------------------------------------------------------

void SampleBitmapBox(BitmapLookup& lookup, int channel, int ix, int iy, bool blurred,
                     int level) {
  // Averages a square of texels around ix, iy, taken from a smaller copy when the square is large.
  // Grey images deliver TexelValue, colour images TexelColour.
  const MaterialBitmapChannel& image = Channel(lookup.Material, channel);
  // Whatever is not one byte per pixel is read as three.
  const int bpp = image.BytesPerPixel == 1 ? 1 : 3;
  const bool grey = bpp == 1;
  if (!blurred) {
    const std::uint8_t* p =
        image.Pixels + (static_cast<std::size_t>(iy) * image.Width + ix) * bpp;
    if (grey) lookup.TexelValue = p[0] / 255.0;
    else StoreColour(lookup, channel, p[0], p[1], p[2]);
    return;
  }
  Level l{image.Pixels, image.Width, image.Height};
  double rx = std::min(level, image.Width), ry = std::min(level, image.Height);
  int cx = ix, cy = iy;
  // Steps down through the copies until the radius is 2 or less. A level of 10 in a 1024 x 1024
  // image shrinks to 6.6, 4.36, 2.18 and then 0.54 + 0.5 = 1.04, so four steps leave a box of 3 x
  // 3 texels. The centre is scaled by the same factors.
  const double factors[5] = {0.66, 0.66, 0.5, 0.25, 0.25};
  for (int step = 0; step < 5 && (rx > 2 || ry > 2); ++step) {
    const double f = factors[step];
    l = NextLevel(l, f, bpp);
    cx = std::clamp(static_cast<int>(std::floor(cx * f)), 0, l.Width - 1);
    cy = std::clamp(static_cast<int>(std::floor(cy * f)), 0, l.Height - 1);
    rx *= f, ry *= f;
    if (step == 3) rx += 0.5, ry += 0.5;
  }
  const int Rx = static_cast<int>(std::floor(rx)), Ry = static_cast<int>(std::floor(ry));
  // The stride keeps the cost bounded at 14 samples an axis: radius 6 uses stride 1, radius 20
  // uses stride 3.
  const int sx = Rx / 7 + 1, sy = Ry / 7 + 1;
  const bool tiling = Mapping(lookup.Material).TilingOn != 0;
  long sum[3] = {0, 0, 0};
  long count = 0;
  for (int j = -Ry; j <= Ry; j += sy)
    for (int i = -Rx; i <= Rx; i += sx) {
      int px = cx + i, py = cy + j;
      // With tiling the box continues on the opposite edge. Without it, samples outside are left
      // out of the count, so the border does not darken.
      if (tiling) {
        px = WrapIndex(px, l.Width), py = WrapIndex(py, l.Height);
      } else if (px < 0 || py < 0 || px >= l.Width || py >= l.Height) {
        continue;
      }
      const std::uint8_t* p = l.Pixels + (static_cast<std::size_t>(py) * l.Width + px) * bpp;
      for (int k = 0; k < bpp; ++k) sum[k] += p[k];
      ++count;
    }
  // A box without a single sample counts as a miss, which also avoids dividing by zero.
  if (count == 0) {
    lookup.LookupHit = false;
    return;
  }
  if (grey) lookup.TexelValue = static_cast<double>(sum[0]) / (count * 255.0);
  else
    StoreColour(lookup, channel, static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
                static_cast<int>(sum[2] / count));
}

namespace {

// The neighbour of `at` along one axis and the texel's own weight.
int BlendNeighbour(int at, double f, int size, bool tile, double& weight) {
  // A texel's centre is at fraction 0.5, where its weight is 1. At 0.8 the weight is 0.7 and the
  // rest goes to the next texel; at 0.2 it is also 0.7 but the rest goes to the previous one. At
  // an edge without tiling the texel is its own neighbour, so the blend changes nothing.
  int n;
  if (f >= 0.5) weight = 1.5 - f, n = at + 1;
  else weight = 0.5 + f, n = at - 1;
  if (n < 0 || n >= size) n = tile ? WrapIndex(n, size) : at;
  return n;
}

}  // namespace

void BlendRgbNeighbours(const std::uint8_t* pixels, int width, int height, int x, int y,
                        double fx, double fy, bool tile, int rgb[3]) {
  double w = 1, v = 1;
  const int nx = BlendNeighbour(x, fx, width, tile, w);
  const int ny = BlendNeighbour(y, fy, height, tile, v);
  auto texel = [&](int tx, int ty) { return pixels + (static_cast<std::size_t>(ty) * width + tx) * 3; };
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = texel(x, y)[k];
  // A weight of 1 leaves nothing for the neighbour, so the step is skipped.
  if (w != 1)
    for (int k = 0; k < 3; ++k) c[k] = std::nearbyint(w * c[k] + (1 - w) * texel(nx, y)[k]);
  // Blends the horizontal result with the plain texel above or below, so three texels are read and
  // the diagonal one is not. A value of 200 with a side neighbour of 100 and w = 0.7 gives 170; a
  // vertical neighbour of 50 and v = 0.7 then give 134.
  if (v != 1)
    for (int k = 0; k < 3; ++k) c[k] = std::nearbyint(v * c[k] + (1 - v) * texel(x, ny)[k]);
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<int>(c[k]);
}

// Colour images are blended as bytes and go through StoreColour, so the mask is tested against the
// blended colour. Grey images use the same weights and neighbours on a 0..1 scale without rounding
// in between.
void SampleBitmapBilinear(BitmapLookup& lookup, int channel, int ix, int iy, double fx,
                          double fy) {
  const MaterialBitmapChannel& image = Channel(lookup.Material, channel);
  const bool tiling = Mapping(lookup.Material).TilingOn != 0;
  const int W = image.Width, H = image.Height;
  if (image.BytesPerPixel != 1) {
    int rgb[3];
    BlendRgbNeighbours(image.Pixels, W, H, ix, iy, fx, fy, tiling, rgb);
    StoreColour(lookup, channel, rgb[0], rgb[1], rgb[2]);
    return;
  }
  double w = 1, v = 1;
  const int nx = BlendNeighbour(ix, fx, W, tiling, w);
  const int ny = BlendNeighbour(iy, fy, H, tiling, v);
  auto texel = [&](int x, int y) { return image.Pixels[static_cast<std::size_t>(y) * W + x] / 255.0; };
  double value = texel(ix, iy);
  if (w != 1) value = w * value + (1 - w) * texel(nx, iy);
  if (v != 1) value = v * value + (1 - v) * texel(ix, ny);
  lookup.TexelValue = value;
}

// ---- Layer -------------------------------------------------------------------------

void EvaluateBitmapLayer(int thread, const MaterialLayerEntry& entry, int object, int facet,
                         int sourceFacet, int material, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing) {
  RayContext& c = RayContexts[thread];
  const std::size_t mk = static_cast<std::size_t>(material);
  if (mk >= MaterialBitmaps.size() || mk >= MaterialBitmapMapping.size()) return;
  const MaterialRecord& m = MaterialRecords[mk];
  // Cleared first, so that a bump left by an earlier layer is not taken for this one's.
  c.BumpPresent = 0;
  BitmapLookup lookup;
  lookup.Thread = thread;
  lookup.Material = material;
  lookup.Facing = facing;
  lookup.TexelSizeA = c.TexelSizeA > 0 ? c.TexelSizeA : 1;
  lookup.TexelSizeB = c.TexelSizeB > 0 ? c.TexelSizeB : 1;
  // Starts from the transparency already in the context, which PassesMask can then only raise.
  lookup.LayerEffectiveAlpha = c.LayerEffectiveAlpha;
  // A distance of -1 switches the blur off. Otherwise the level grows with the distance: 5000 at a
  // focal factor of 1000 gives floor(5.5) = 5. The cap keeps the conversion to int in range.
  if (distance != -1 && View.FocalFactor > 0) {
    lookup.DistanceBlurLevel = static_cast<int>(
        std::min(std::floor(distance / View.FocalFactor * 1.1), 1e6));
    lookup.DistanceBlurOn = lookup.DistanceBlurLevel >= 1;
  }
  // The texture-space point is computed once and shared by later layers, so the flag has to be
  // cleared when a new hit begins.
  if (!c.TexturePointReady) {
    ComputeTextureSpacePoint(thread, object, facet, sourceFacet, full, point, normal, facing);
    c.TexturePointReady = 1;
  }
  double a = 0, b = 0, cc = 0;
  PlacementCoordinates(entry, c.TexturePoint, a, b, cc);
  const auto& inv = entry.AxesInverse;
  // Turns a vector into the layer's axes, one component per row of the inverse matrix.
  auto alongRow = [&inv](int row, const Coords3& n) {
    return inv[3 * row] * n[0] + inv[3 * row + 1] * n[1] + inv[3 * row + 2] * n[2];
  };
  // Supplies what ProjectBitmapPoint reads for this projection: C alone for the flat one, the
  // whole normal for 1, 2 and 5, and UV for 4. Projection 3 tests just the facing side.
  const int projection = MaterialBitmapMapping[mk].Projection;
  if (projection == 0) {
    lookup.NormalC = alongRow(2, c.RestNormal);
  } else if (projection == 1 || projection == 2 || projection == 5) {
    lookup.NormalA = alongRow(0, c.RestNormal);
    lookup.NormalB = alongRow(1, c.RestNormal);
    lookup.NormalC = alongRow(2, c.RestNormal);
  } else if (projection == 4 && c.HitOnFacet && facet >= 0) {
    const int slot = c.MaterialSlotInUse;
    // A particle copy takes the choice of its source object.
    const std::uint32_t flags = ObjectUvFlags[c.HitOnParticleInstance != 0 ? c.MaterialObject : object];
    const bool own = ((flags >> slot) & 1) != 0;
    // A slot without coordinates of its own falls back to set A if the object has that. Flags of 1
    // with slot 1 use set A; flags of 2 with slot 0 find none, UvValid stays false and the
    // projection misses.
    const auto* set = own ? (slot == 0 ? &FacetUvA : &FacetUvB) : ((flags & 1) ? &FacetUvA : nullptr);
    if (set != nullptr && static_cast<std::size_t>(facet) < (*set)[0].size()) {
      const auto& uv = *set;
      const double s1 = uv[0][facet], t1 = uv[1][facet];
      // Interpolates over the triangle: corner 1 gets whatever the weights of corners 2 and 3
      // leave. With corner values 0, 1 and 1 and weights 0.25 and 0.5 the result is 0.75.
      lookup.TextureU = s1 + c.CornerWeight2 * (uv[2][facet] - s1) + c.CornerWeight3 * (uv[4][facet] - s1);
      lookup.TextureV = t1 + c.CornerWeight2 * (uv[3][facet] - t1) + c.CornerWeight3 * (uv[5][facet] - t1);
      lookup.UvValid = true;
    }
  }
  const auto& channels = MaterialBitmaps[mk];
  if (channels[BitmapAlpha].On && LookupBitmapLayer(lookup, BitmapAlpha, a, b, cc)) {
    lookup.AlphaMapUsed = true;
    // The map stores opacity, so white gives 0 and black gives 1.
    lookup.MapAlpha = 1 - lookup.TexelValue;
    c.AlphaMapUsed = 1;
    c.MapAlpha = lookup.MapAlpha;
    // The layer is practically invisible here, so the other channels are not looked up.
    if (c.MapAlpha > 0.995) return;
  }
  if (channels[BitmapColour].On) {
    // A miss, whether outside the image or cut out by the mask, ends the whole layer: bump,
    // reflection and transparency do not apply there either.
    if (!LookupBitmapLayer(lookup, BitmapColour, a, b, cc)) return;
    c.BitmapChannelUsed = c.ColourMapUsed = 1;
    SetMaterialPlainValues(thread, material, object);
    // Stored after the plain values are set, so that the map's colour is the one that stands.
    c.SurfaceColour = lookup.TexelColour;
    ApplyParticleIntensity(c);
  }
  if (channels[BitmapBump].On && full) {
    // Starts from the normal passed in, not from the rest normal that chose the projection. On a
    // miss BumpPresent stays 0.
    double nA = alongRow(0, normal), nB = alongRow(1, normal), nC = alongRow(2, normal);
    if (LookupBitmapBump(lookup, a, b, cc, nA, nB, nC)) {
      c.BumpPresent = 1;
      c.BumpVector = {nA, nB, nC};
    }
  }
  if (channels[BitmapReflection].On && full &&
      LookupBitmapLayer(lookup, BitmapReflection, a, b, cc)) {
    c.BitmapChannelUsed = c.ReflectionMapUsed = 1;
    c.HighlightColour = lookup.TexelColour;
    const Coords3& t = lookup.TexelColour;
    // The strongest channel sets the amount: a texel of 0.2, 0.6, 0.4 reflects 0.6. Reflection
    // itself becomes 0 when the material or the render has reflections off.
    c.ReflectionAmount = std::max({t[0], t[1], t[2]});
    c.Reflection = (c.ReflectionAmount > 0 && m.ReflectionOn && Trace.ReflectionOn)
                       ? c.ReflectionAmount
                       : 0.0;
  }
  if (channels[BitmapTransparency].On && Trace.TransparencyOn && m.TransparentOn &&
      LookupBitmapLayer(lookup, BitmapTransparency, a, b, cc)) {
    c.BitmapChannelUsed = c.TransparencyMapUsed = 1;
    // Rounded to three decimals: a byte of 128 gives 0.502.
    c.Transparency = std::nearbyint(lookup.TexelValue * 1000) / 1000;
    c.RefractionIndex = m.Density;
    c.FresnelFactor = m.FresnelReflectance;
  }
}

}  // namespace hv
