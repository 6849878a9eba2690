// The flat light-effect preview (light_effects_preview.h). The star rays
// go through the render's glow-mask fillers, which are pointed at an image
// of the preview's size for the time of the drawing; the glow, halo, ring
// and spots are drawn per pixel into the same mask and colour channels.
#include "render/light_effects_preview.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/scene.h"
#include "environment/lights.h"
#include "platform/random.h"
#include "raytrace/glow_mask.h"
#include "raytrace/lens_flares.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// Halves round away from zero, so 127.5 becomes 128.
int Nint(double v) { return int(std::lround(v)); }

struct Rgb3 {
  double c[3]{};
};

// The working image of one preview. Mask holds coverage and points at the global GlowMask, because
// the star fillers write there; Channel holds the three colour planes. MaskAt and ChannelAt check
// no bounds, so the drawing loops clip to W and H first.
struct EffectImage {
  int W = 0, H = 0;
  std::vector<std::uint8_t>* Mask = nullptr;  // the glow mask, W x H
  std::vector<std::uint8_t> Channel[3];
  RandomState Random;
  std::uint8_t& MaskAt(int x, int y) { return (*Mask)[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
  std::uint8_t& ChannelAt(int k, int x, int y) { return Channel[k][std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
};

// Turns a 0 to 1 colour into whole numbers from 0 to 255, kept as doubles for the mixing that
// follows: 0.5 gives 128. Values outside the range are clamped.
Rgb3 Bytes(const std::array<float, 3>& colour) {
  Rgb3 out;
  for (int k = 0; k < 3; ++k) out.c[k] = Nint(255.0 * std::clamp(double(colour[std::size_t(k)]), 0.0, 1.0));
  return out;
}

Rgb3 Mix(const Rgb3& a, const Rgb3& b, double t) {
  Rgb3 out;
  for (int k = 0; k < 3; ++k) out.c[k] = Nint((1 - t) * a.c[k] + t * b.c[k]);
  return out;
}

// Clamps before narrowing, so that a sum above 255 stays at full brightness and does not wrap
// round to a dark value.
std::uint8_t Byte(double v) { return std::uint8_t(std::clamp(Nint(v), 0, 255)); }

// One shaded triangle of a ray half, corners in projection coordinates
// (x right, y up about the projection centre).
void FillRayTriangle(const double (&p)[3][2], const double (&intensity)[3], bool byRows, int cx, int cy) {
  GlowPolygon polygon;
  polygon.Count = 3;
  for (int k = 0; k < 3; ++k) {
    polygon.X[k] = std::nearbyint(p[k][0] + cx);
    // Rows count downwards while the corners have y upwards, hence the subtraction.
    polygon.Y[k] = std::nearbyint(cy - p[k][1]);
    polygon.Intensity[k] = intensity[k];
  }
  if (byRows) FillPolygonRows(polygon);
  else FillPolygonColumns(polygon);
}

// Fills the half of a ray between its axis (centre p0 to tip p1) and one side corner p2, as four
// shaded triangles. p5 lies on the side edge and p7 on the axis, both at distance o from the
// centre; p6 completes the parallelogram p5, p7, p1. Brightness runs from 1.33 at the centre
// through l at p5 and p7 to 0 at p1, p2 and p6. With w 0.1, a tip 100 away and a side corner 10
// away, f is 0.2, o is 2 and l is 1.31.
void FillStarRayHalf(const double (&p0)[2], const double (&p1)[2], const double (&p2)[2], double w, double cosine,
                     int cx, int cy) {
  const double f = std::max(0.01, 0.3 - w);
  const double p5[2] = {p0[0] + f * (p2[0] - p0[0]), p0[1] + f * (p2[1] - p0[1])};
  const double o = std::hypot(p5[0] - p0[0], p5[1] - p0[1]);
  const double a = std::hypot(p1[0] - p0[0], p1[1] - p0[1]);
  // A tip on the centre has no direction, and a is a divisor below.
  if (a <= 0) return;
  const double p7[2] = {p0[0] + o * (p1[0] - p0[0]) / a, p0[1] + o * (p1[1] - p0[1]) / a};
  const double p6[2] = {p5[0] + p1[0] - p7[0], p5[1] + p1[1] - p7[1]};
  const double l = 1.33 - o / a;
  // True for rays steeper than about 45 degrees, which are filled by rows; flatter ones are filled
  // by columns.
  const bool rows = cosine < 0.7071;
  const auto fill = [&](const double(&x)[2], const double(&y)[2], const double(&z)[2], double ix, double iy,
                        double iz) {
    const double corners[3][2] = {{x[0], x[1]}, {y[0], y[1]}, {z[0], z[1]}};
    const double intensity[3] = {ix, iy, iz};
    FillRayTriangle(corners, intensity, rows, cx, cy);
  };
  fill(p0, p5, p7, 1.33, l, l);
  fill(p5, p2, p6, l, 0, 0);
  fill(p7, p5, p6, l, l, 0);
  fill(p7, p6, p1, l, 0, 0);
}

// Draws iterations + 1 passes of rays into the glow mask. The first pass spaces the rays evenly,
// and each later one falls into the gaps left so far. Starting with 4 rays, pass 0 draws 4 at 90
// degree steps, pass 1 draws 4 shifted by 45, and pass 2 draws 8 shifted by 22.5.
void DrawStarRays(EffectImage& image, int length, int rays, int iterations, bool random, int seed, double width,
                  double angle, double ox, double oy, int cx, int cy) {
  // Seeding on every call makes the same light give the same star each time it is drawn.
  if (random) SeedRandom(image.Random, seed);
  const double half = length / 2.0;
  double o = half;
  const double b = width / 100 * half;
  int t = std::max(rays, 1);
  double d = 0;
  constexpr double Radians = 0.017453292519943295;
  for (int pass = 0; pass <= iterations; ++pass) {
    const double u = 360.0 / t;
    double a0 = 0;
    if (pass == 0) {
      d = u;
      a0 = angle + 90;
    } else {
      d /= 2;
      a0 = angle + 90 + d;
    }
    const double h = u / 2;
    double firstLeft[2] = {0, 0}, left[2] = {0, 0};
    const double centre[2] = {ox, oy};
    for (int k = 1; k <= t; ++k) {
      double r = a0, l = o, c = b;
      if (random) {
        // The draws come in a fixed order of angle, length and side distance. Changing that order
        // or adding a draw gives a different star for the same seed.
        r = a0 + (NextRandom(image.Random) - 0.5) * a0 * 0.15;
        l = (NextRandom(image.Random) * 0.2 + 0.9) * o;
        c = std::max(0.1, (NextRandom(image.Random) * 0.2 + 0.9) * b);
      }
      const double tip[2] = {ox + l * std::cos(r * Radians), oy + l * std::sin(r * Radians)};
      if (k == 1) {
        left[0] = firstLeft[0] = ox + c * std::cos((r - h) * Radians);
        left[1] = firstLeft[1] = oy + c * std::sin((r - h) * Radians);
      }
      const double cosine = std::fabs(std::cos(r * Radians));
      FillStarRayHalf(centre, tip, left, width / 100, cosine, cx, cy);
      double right[2] = {ox + c * std::cos((r + h) * Radians), oy + c * std::sin((r + h) * Radians)};
      // The last ray ends on the first ray's left corner, which closes the star. With random rays
      // a freshly computed corner would miss it.
      if (k == t) right[0] = firstLeft[0], right[1] = firstLeft[1];
      FillStarRayHalf(centre, tip, right, width / 100, cosine, cx, cy);
      // Neighbouring rays share a corner, so no gap opens between them.
      left[0] = right[0], left[1] = right[1];
      a0 += u;
    }
    o *= 0.94;
    // The count doubles only from pass 1 on, because pass 1 has as many gaps to fill as pass 0 had
    // rays.
    if (pass > 0) t *= 2;
  }
}

// Works out colour and coverage for each pixel around the light. It reads the mask the star rays
// left and sets the colour planes, so it must run after DrawStarRays and before the spots, which
// add to those planes.
void DrawGlowHaloRing(EffectImage& image, const LightRecord& l, int cx, int cy, int star, double s, const Rgb3& light) {
  const Rgb3 halo = Bytes(l.HaloColour);
  double glow = 0, haloRadius = 0;
  if (l.LightVisible) {
    haloRadius = Nint(std::min(16000.0, s * std::max(l.HaloRadius, l.LightRadius)));
    glow = std::min(16000, Nint(s * l.LightRadius));
  }
  double ro = 0, rm = 0, rh = 0, ri = 0, outer = haloRadius;
  if (l.RingOn) {
    ro = std::min(16000.0, s * (l.RingRadius + l.RingWidth / 2.0));
    rm = std::min(16000.0, s * l.RingRadius);
    rh = ro - rm;
    ri = std::max(0.0, std::min(16000.0, s * (l.RingRadius - l.RingWidth / 2.0)));
    outer = std::max(haloRadius, double(Nint(ro)));
  }
  // Half the side of the square to visit: the largest of the halo, the ring and half the star's
  // span, and at least 1 because it is a divisor below.
  const int e = std::max(1, std::max(2 * int(outer), star) / 2);
  const double intensity = l.LensFlareIntensity / 100.0;
  for (int y = std::max(0, cy - e); y <= std::min(cy + e, image.H - 1); ++y)
    for (int x = std::max(0, cx - e); x <= std::min(cx + e, image.W - 1); ++x) {
      const double d = std::hypot(double(x - cx), double(y - cy));
      Rgb3 c = halo;
      std::uint8_t& mask = image.MaskAt(x, y);
      if (l.LightVisible && d < glow) {
        c = light;
        mask = 255;
      } else if (l.LightVisible && d < haloRadius) {
        // This branch needs glow <= d < haloRadius, so the divisor cannot be zero.
        const double q = std::sqrt((d - glow) / (haloRadius - glow));
        c = Mix(light, halo, q);
        // A coloured halo fades more slowly. A quarter of the way out q is 0.5, and v is 152
        // against 128 for the plain one.
        const int v = l.HaloColourType ? Nint(255 * std::pow(1 - q, 0.75)) : Nint(255 * (1 - q));
        // Star rays already in the mask fade in with q while the halo fades out, so the two join
        // without an edge.
        mask = mask == 0 ? Byte(v) : Byte(std::min(255, Nint(mask * q) + v));
      } else if (l.LightVisible) {
        // Without a halo band, the colour still runs from light to halo out to e, for the star
        // rays that reach beyond the glow.
        if (haloRadius == glow && haloRadius < e && d < e) c = Mix(light, halo, std::sqrt((d - haloRadius) / (e - haloRadius)));
      } else if (d < e) {
        c = Mix(light, halo, std::sqrt(d / e));
      }
      if (l.HaloColourType && e > glow && d > glow) {
        const double q = std::min(1.0, (d - glow) / (e - glow));
        std::uint8_t m[3];
        EvaluateColorMap(HaloGlowColourMap, q, m[0], m[1], m[2]);
        for (int k = 0; k < 3; ++k) c.c[k] = Nint((1 - q) * light.c[k] + (q / 255) * halo.c[k] * m[k]);
      }
      if (l.RingOn && l.RingColourType == 0 && d > ri && d < ro && rh > 0) {
        // The factor 1.33 with the cap at 1 gives the ring a flat top over about the inner quarter
        // of its half width.
        const double r = std::min(1.0, 1.33 * (1 - std::fabs(d - rm) / rh));
        // Averages the ring with the mask but never lowers it: at full ring strength a mask of 0
        // becomes 127 and one of 200 becomes 227.
        mask = Byte(std::max(int(mask), (int(mask) + Nint(255 * r)) / 2));
      }
      if (mask != 0)
        for (int k = 0; k < 3; ++k) image.ChannelAt(k, x, y) = Byte(std::min(255.0, c.c[k] * mask / 255 * intensity));
      if (l.RingOn && l.RingColourType != 0 && d > ri && d < ro) {
        const double q = (d - ri) / (ro - ri);
        std::uint8_t m[3];
        EvaluateColorMap(RingGlowColourMap, q, m[0], m[1], m[2]);
        for (int k = 0; k < 3; ++k) {
          std::uint8_t& channel = image.ChannelAt(k, x, y);
          // A coloured ring is added straight to the planes and leaves the mask alone, so it also
          // shows where the mask is 0.
          channel = Byte(channel + Nint((0.66 * light.c[k] + 0.34 * halo.c[k]) * m[k] * intensity * 0.33 / 255));
        }
      }
    }
}

void DrawFlareSpot(EffectImage& image, const LightRecord& l, const std::array<std::uint8_t, 4>& spots, int x, int y,
                   int r, double t, const Rgb3& light) {
  const Rgb3 halo = Bytes(l.HaloColour);
  const bool weak = t < 0.2;
  const double w = weak ? 1.0 : spots[FlareSpotIntensity] / 100.0;
  Rgb3 colour;
  for (int k = 0; k < 3; ++k) {
    // Each channel gets its own random share of light and halo colour, so spots differ in tint.
    // These three draws are part of the seeded sequence DrawFlareSpots relies on.
    const double a = 1 - NextRandom(image.Random) * 0.9;
    colour.c[k] = Nint((a * light.c[k] + (1 - a) * halo.c[k]) * w);
  }
  const bool rainbow = (l.FlareSpotType == 2 && t > 0.66) || (l.FlareSpotType == 1 && !weak);
  const ColorMap& map = weak ? FaintSpotColourMap : rainbow ? ColouredSpotColourMap : PlainSpotColourMap;
  const int reach = 2 * r;
  for (int py = std::max(0, y - reach); py <= std::min(y + reach, image.H - 1); ++py)
    for (int px = std::max(0, x - reach); px <= std::min(x + reach, image.W - 1); ++px) {
      const double d = std::hypot(double(px - x), double(py - y));
      if (d > reach) continue;
      std::uint8_t m[3];
      EvaluateColorMap(map, d / reach, m[0], m[1], m[2]);
      for (int k = 0; k < 3; ++k) {
        std::uint8_t& channel = image.ChannelAt(k, px, py);
        // A coloured spot uses all three map channels at half strength; a plain one uses the first
        // channel as a grey profile. A colour of 200 with a map value of 255 adds 100 or 200.
        const int add = rainbow ? Nint(colour.c[k] * m[k] / 510) : Nint(colour.c[k] * m[0] / 255);
        channel = Byte(channel + add);
      }
    }
}

// Strings the spots along the line through the light and the image centre. With g the distance
// between the two, the line starts g before the light, passes it at g and the centre at 2g, and
// ends near 4g. When both coincide, every spot lands on the light.
void DrawFlareSpots(EffectImage& image, const LightRecord& l, const std::array<std::uint8_t, 4>& spots, int x, int y,
                    double s, const Rgb3& light) {
  double dx = image.W / 2.0 - x, dy = image.H / 2.0 - y;
  const double g = std::hypot(dx, dy);
  const double ox = x - dx, oy = y - dy;
  double span = 0;
  if (g != 0) {
    dx /= g, dy /= g;
    span = 4 * g;
  }
  SeedRandom(image.Random, spots[FlareSpotSeed]);
  const int n = spots[FlareSpotCount];
  if (n <= 0) return;
  const double step = span / n;
  for (int k = 0; k < n; ++k) {
    double pos = (k - 0.5 + NextRandom(image.Random)) * step;
    // Keeps spots at least one step away from the light at g. With g 90 and step 36, positions
    // above 54 move up by 72 to beyond 126.
    if (pos > g - step) pos += 2 * step;
    const int sx = Nint(ox + pos * dx), sy = Nint(oy + pos * dy);
    const int z = Nint(s * l.FlareSpotSize * 0.5);
    const double t = (NextRandom(image.Random) + 0.05) * std::min(1.0, double(k) / n + 0.5);
    // At least 1, because DrawFlareSpot divides by twice the radius.
    const int radius = std::max(1, Nint(t * z));
    DrawFlareSpot(image, l, spots, sx, sy, std::min(radius, 16000), t, light);
  }
}

}  // namespace

bool LightHasImageEffects(int light) {
  if (light < 1 || light > ObjectCount || ObjectKind[light] != KindLight || LightMode[light] <= LightAmbient) return false;
  const LightRecord& l = LightRecords[light];
  return l.LightVisible == 1 || l.StarOn == 1 || l.RingOn == 1 || LightFlareSpots[light][FlareSpotsOn] == 1;
}

void DrawLightEffects(int light, int width, int height, std::vector<std::uint8_t>& rgb) {
  // Sized before the checks, so that a light number out of range still gives a black image of the
  // requested size.
  rgb.assign(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 3, 0);
  if (width <= 0 || height <= 0 || light < 1 || light > ObjectCount) return;
  const LightRecord& l = LightRecords[light];
  const std::array<std::uint8_t, 4>& spots = LightFlareSpots[light];
  // Point the glow-mask fillers at an image of the preview's size.
  const std::int32_t savedWidth = Trace.Width, savedHeight = Trace.Height;
  std::vector<std::uint8_t> savedMask;
  // Swapping sets the render's mask aside without copying it. There must be no return between here
  // and the swap back at the end, or the render would be left with the preview's mask and size.
  savedMask.swap(GlowMask);
  const std::uint8_t savedDrawing = LightPreviewDrawing;
  Trace.Width = width;
  Trace.Height = height;
  LightPreviewDrawing = 1;
  ClearGlowMask();
  EffectImage image;
  image.W = width;
  image.H = height;
  image.Mask = &GlowMask;
  for (auto& channel : image.Channel) channel.assign(std::size_t(width) * std::size_t(height), 0);

  const int pcx = width / 2, pcy = height / 2;
  const bool spotsOn = spots[FlareSpotsOn] != 0;
  int x = width / 2, y = height / 2;
  double ox = 0, oy = 0;
  if (spotsOn) {
    // The same point in two systems: x and y count pixels from the top left, ox and oy are offsets
    // from the centre with y upwards. At 300 x 300, x is 50 and ox is -100 from 150.
    x = pcx / 3;
    y = pcy / 3;
    ox = -2.0 * pcx / 3;
    oy = 2.0 * pcy / 3;
  }
  const Rgb3 colour = Bytes(l.LightColour);
  double e = 0;
  if (l.LightVisible) e = std::max(l.HaloRadius, l.LightRadius);
  if (l.RingOn) e = std::max(e, l.RingRadius + l.RingWidth / 2.0);
  if (l.StarOn) e = std::max(e, double(l.StarSize));
  // With spots alone there is no radius to scale by, and a scale of 0 would shrink every spot to
  // the minimum radius.
  if (spotsOn && e == 0) e = 60;
  // Pixels per unit of effect size: in a 200 x 200 preview a largest effect of 50 gives 2, so it
  // reaches 100 pixels.
  const double s = e > 0 ? std::min(width, height) * 0.5 / e : 0;
  int star = 0;
  if (l.StarOn) {
    star = std::max(1, Nint(s * l.StarSize * 2));
    DrawStarRays(image, star, l.StarCount, l.StarIterations, l.StarRandomOn != 0, l.StarSeed, l.StarWidth,
                 l.StarAngle, ox, oy, pcx, pcy);
  }
  DrawGlowHaloRing(image, l, x, y, star, s, colour);
  if (spotsOn) DrawFlareSpots(image, l, spots, x, y, s, colour);
  for (std::size_t p = 0; p < std::size_t(width) * std::size_t(height); ++p)
    for (int k = 0; k < 3; ++k) rgb[3 * p + std::size_t(k)] = image.Channel[k][p];

  GlowMask.swap(savedMask);
  Trace.Width = savedWidth;
  Trace.Height = savedHeight;
  LightPreviewDrawing = savedDrawing;
}

}  // namespace hv
