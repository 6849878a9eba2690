// Sky, clouds and sun (sky.h).
#include "raytrace/sky.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "animation/evaluation.h"
#include "core/curves.h"
#include "core/maths.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/stars.h"

namespace hv {

namespace {

constexpr double Degrees = 57.29577951308232;
// Sizes the per-layer sun arrays in ShadeCloudLayers. Suns past the 64th light no clouds there,
// while the glow, disc and rainbow loops still run over the full SkySunCount.
constexpr int MaxSuns = 64;

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Coords3 Unit(Coords3 v) {
  NormalizeVector(v[0], v[1], v[2]);
  return v;
}

Coords3 MapColour(const ColorMap& map, double t) {
  Coords3 c{};
  EvaluateColorMapUnit(map, t, c[0], c[1], c[2]);
  return c;
}

// Packs each stop into four bytes: position, then red, green and blue. The first stop's position
// byte holds the number of stops instead, so RainbowRamp's map begins with 11 and its first stop
// counts as position 0. The list must fit into the map, as the loop does not check.
ColorMap MakeRamp(std::initializer_list<std::array<int, 4>> stops) {
  ColorMap map{};
  int i = 0;
  for (const auto& s : stops) {
    map[4 * i] = static_cast<std::uint8_t>(i == 0 ? int(stops.size()) : s[0]);
    for (int k = 1; k < 4; ++k) map[4 * i + k] = static_cast<std::uint8_t>(s[k]);
    ++i;
  }
  return map;
}

// The rainbow's jitter: one generator per render thread.
double JitterDraw() {
  // The seed is a hash of the generator's own address, so threads draw from different sequences
  // without a lock. The jitter of a pixel therefore depends on the thread that renders it.
  thread_local std::minstd_rand generator(
      static_cast<std::uint32_t>(std::hash<const void*>{}(&generator)));
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// The camera-space direction of a primary ray through the pixel.
Coords3 PixelDirection(double px, double py) {
  return Unit(PixelRayDirection(View, px, py));
}

// Px == -1 marks a ray that belongs to no pixel and brings its own Origin. For a pixel ray Origin
// stays zero, the eye in camera space. ShadeSunDisc sets DiscHit and DiscSun for ShadeSky to read
// at the end; with overlapping discs the last sun in the list stays recorded.
struct SkyRay {
  int Px = -1, Py = -1;
  Coords3 Origin{}, Direction{};  // camera space (Direction unit)
  bool DiscHit = false;
  int DiscSun = 0;
};

// Must be in the units of LightRenderPosition, since the disc and rim tests combine the two
// directly.
double SunDiscRadius(int light) {
  const LightRecord& r = LightRecords[light];
  return r.LightRadius * r.GlobalScale * ParallelLightFarFactor;
}

// Whether the ray meets the sun's disc and how much of the pixel it covers.
bool SunDiscCoverage(int light, const SkyRay& ray, const Coords3& centre, double radius,
                     double& coverage) {
  coverage = 0;
  if (!LightRecords[light].LightVisible) return false;
  const double r2 = radius * radius;
  // A ray without a pixel has no footprint to sample, so it covers the disc fully or not at all.
  if (ray.Px == -1) {
    if (!RayMeetsSunDisc(ray.Origin, ray.Direction, centre, r2)) return false;
    coverage = 1;
    return true;
  }
  const Coords3 zero{};
  int hits = 0;
  // The pixel's four corners decide first: no hit means no disc, four hits mean full cover. Only a
  // pixel on the rim pays for the finer grid.
  for (int c = 0; c < 4; ++c) {
    const double x = ray.Px + (c & 1 ? 0.5 : -0.5), y = ray.Py + (c & 2 ? 0.5 : -0.5);
    if (RayMeetsSunDisc(zero, PixelDirection(x, y), centre, r2)) ++hits;
  }
  if (hits == 0) return false;
  if (hits == 4) {
    coverage = 1;
    return true;
  }
  // A 5 x 5 grid at quarter-pixel steps that includes the corners. As one to three corners hit,
  // the result lies between 1/25 and 24/25; 10 hits give 0.4.
  int inside = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      if (RayMeetsSunDisc(zero, PixelDirection(ray.Px - 0.5 + 0.25 * i, ray.Py - 0.5 + 0.25 * j),
                          centre, r2))
        ++inside;
  coverage = inside / 25.0;
  return true;
}

void ShadeSunDisc(int light, SkyRay& ray, const Coords3& p, double radius, Coords3& colour) {
  double k = 0;
  if (!SunDiscCoverage(light, ray, p, radius, k)) return;
  ray.DiscHit = true;
  ray.DiscSun = light;
  const Coords3 horizon = MapColour(BackgroundColourMap, 1);
  const auto& lc = LightRecords[light].LightColour;
  for (int i = 0; i < 3; ++i) {
    // The disc is at least as bright as the map's horizon end in each channel. With q = 1, a sky
    // value of 0.2 and k = 0.4 the pixel becomes 0.2 * 0.6 + 0.4 = 0.52.
    const double q = std::max(horizon[i], double(lc[i]));
    colour[i] = k == 1 ? q : colour[i] * (1 - k) + q * k;
  }
}

// The angle between the ray and the sun's rim, in degrees.
double AngleFromSunRim(const Coords3& p, double radius, const Coords3& d) {
  // p serves as a direction from the eye. a2 is the disc's angular radius, found by moving p
  // sideways by the radius, so the result is negative inside the disc and callers clamp it at 0.
  const Coords3 n = Unit(p);
  const double a1 = SafeArcCos(Dot(n, d)) * Degrees;
  const double a2 = SafeArcCos(Dot(n, Unit({p[0] + radius, p[1], p[2]}))) * Degrees;
  return a1 - a2;
}

void ShadeSunGlowAndDiscs(SkyRay& ray, Coords3& colour) {
  const BackgroundValues& b = BackgroundSettings;
  // Maps a filter of 0.01..1 to 0.5..1: the map coordinate, and also the blend weight, that the
  // glow has right at the rim.
  const double l = b.SunDistortion ? (b.SunDistortionFilter - 0.01) / 0.99 * 0.5 + 0.5 : 0;
  for (int s = 0; s < SkySunCount; ++s) {
    const int light = SkySunList[s];
    const Coords3& p = LightRenderPosition[light];
    // For a pixel ray a sun behind the camera gives neither glow nor disc. Other rays may point
    // anywhere, so they test each sun.
    if (ray.Px != -1 && p[2] <= 0) continue;
    const double radius = SunDiscRadius(light);
    if (b.SunDistortion && b.SunDistortionAngle > 0) {
      const double d =
          std::min(std::max(AngleFromSunRim(p, radius, ray.Direction), 0.0) /
                       (b.SunDistortionAngle * 180),
                   1.0);
      if (d < 1) {
        const double e = (1 - d) * l;
        const Coords3 c = MapColour(BackgroundColourMap, e);
        // The max keeps the glow from darkening the sky. At half the glow's reach with l = 1, e is
        // 0.5 and the map colour is mixed in equally. The disc follows and covers the glow.
        for (int i = 0; i < 3; ++i) colour[i] = std::max(colour[i], (1 - e) * colour[i] + e * c[i]);
      }
    }
    ShadeSunDisc(light, ray, p, radius, colour);
  }
}

// Averages one sky gradient per sun, so the caller must hand in black. The gradient runs from map
// coordinate 1 at the rim towards 0; at 90 degrees from it with t = 1 it is 0.5. signY undoes the
// caller's folding of world[1], so the noise differs above and below the horizon.
void ShadeSunLitSky(SkyRay& ray, const Coords3& world, double signY, Coords3& colour) {
  for (int s = 0; s < SkySunCount; ++s) {
    const int light = SkySunList[s];
    const Coords3& p = LightRenderPosition[light];
    const double radius = SunDiscRadius(light);
    const double h = AngleFromSunRim(p, radius, ray.Direction);
    const double t = SkyTurbulence(world[0], signY * world[1], world[2]);
    const Coords3 c = MapColour(BackgroundColourMap, 1 - t * std::max(h, 0.0) / 180);
    for (int i = 0; i < 3; ++i) colour[i] += c[i] / SkySunCount;
    ShadeSunDisc(light, ray, p, radius, colour);
  }
}

// ---- Clouds ------------------------------------------------------------------------

struct CloudPoint {
  double X = 0, Z = 0;
};

// Sums noise octaves into a density; a result of 0 or less means no cloud. Each octave multiplies
// the frequency by 2 * (CloudCrispness + 1): crispness 0 gives 2, 4, 8 and crispness 1 gives 4,
// 16, 64.
double CloudDensity(int slot, const CloudLayerRecord& layer, double x, double z, int octaves,
                    bool stripes, double fade) {
  double f = 1;
  double c = Noise2D(slot, x, z);
  for (int o = 2; o <= octaves; ++o) {
    f = 2 * f * (layer.CloudCrispness + 1);
    // Octaves past the end of the weight table reuse its last weight.
    const double w = NoiseOctaveWeights[std::min<int>(o, int(NoiseOctaveWeights.size()) - 1)];
    c += Noise2D(slot, x * f, z * f) * w;
    // Stops early once the sum is so low that even another full weight would leave it below zero;
    // the point then counts as clear.
    if ((w + c) * 0.5 + layer.CloudDensity * 0.2 < 0) break;
  }
  c = c * 0.5 + layer.CloudDensity * 0.2;
  if (c > 0) c = NthRoot(layer.CloudDensity - 0.4, c);
  if (stripes) c *= fade;
  return c * (1 - layer.CloudTransparency);
}

// Adds the cloud layers to the colour and returns their summed cover.
double ShadeCloudLayers(const Coords3& world, Coords3& colour) {
  // Layers are blended over the colour in CloudSortIndex order, so a later one covers an earlier
  // one. The returned sum can exceed 1 with several layers, and ShadeSky clamps it where it is
  // used.
  double cover = 0;
  const int fps = std::max<int>(1, FramesPerSecond);
  const int suns = std::min(SkySunCount, MaxSuns);
  for (int k = 0; k <= CloudLayerLast && k < CloudLayerMax; ++k) {
    // The noise slot is also l, not k, so a layer keeps its pattern when the sorting changes.
    const int l = std::clamp<int>(CloudLayers[k].CloudSortIndex, 0, CloudLayerMax - 1);
    const CloudLayerRecord& layer = CloudLayers[l];
    // h is the point where the ray meets the layer. world[1] must already be folded to 0 or more,
    // as ShadeSky does.
    const double dist = CloudShellDistance(world[1]) * layer.CloudHeight * 0.1;
    Coords3 h{world[0] * dist, world[1] * dist, world[2] * dist};
    std::array<std::array<double, 2>, MaxSuns> toSun{};
    std::array<std::array<CloudPoint, 2>, MaxSuns> samples{};
    for (int s = 0; s < suns; ++s) {
      double dx = SkySunPosition[s][0] - h[0], dz = SkySunPosition[s][2] - h[2];
      const double len = std::sqrt(dx * dx + dz * dz);
      // With the sun straight above the point there is no horizontal direction; zero avoids the
      // division and puts both samples on the point itself.
      if (len < 1e-9) dx = dz = 0;
      else dx /= len, dz /= len;
      toSun[s] = {dx, dz};
      for (int j = 0; j < 2; ++j)
        samples[s][j] = {h[0] + (j + 1) * layer.CloudStep * dx, h[2] + (j + 1) * layer.CloudStep * dz};
    }
    const double a = -(layer.CloudDirection + 180) * DegreesToRadians;
    const bool movingTurbulence = layer.CloudMovementOn == 1 && layer.CloudMoveTurbulenceOn == 1;
    double fade = 1;
    if (layer.CloudStripesOn) {
      // The stripe projection divides by h[1], so rays close to the horizon get no cloud from a
      // striped layer.
      if (!(h[1] > 0.001)) continue;
      double w = layer.StripeWidth, ls = layer.StripeLength;
      // Scales h onto a flat plane at height CloudHeight * 9000 + 1000, which is 10000 for
      // CloudHeight 1. Stripe position, width and length are measured there.
      const double kk = (layer.CloudHeight * 9000 + 1000) / h[1];
      double px = h[0] * kk, pz = h[2] * kk;
      // The same drift as the wind below, times kk to bring it into plane units, so stripe and
      // noise move together.
      const double m = layer.CloudDrift * 0.4 * kk * 25 / fps;
      px += std::cos(a) * m;
      pz += -std::sin(a) * m;
      if (layer.CloudTurbulence > 0) {
        double n = 0;
        if (movingTurbulence) {
          const double f = (-0.1 - layer.CloudTurbulence) * 0.0004;
          n = Noise2D(l, (px + std::cos(a) * m) * f, (pz - std::sin(a) * m) * f);
        } else {
          n = Noise2D(l, px * 0.0004, pz * 0.0004);
        }
        // Turbulence 0.01..1 becomes a factor of 0.01 to about 2.97. At full turbulence, noise of
        // 0.5 shifts the point by about 1485 units and widens and lengthens the stripe by as much.
        const double e = ((layer.CloudTurbulence - 0.01) * 2.99 + 0.01) * n * 1000;
        px += e, pz += e, w += std::fabs(e), ls += std::fabs(e);
      }
      const double b = -(layer.CloudDirection + 90) * DegreesToRadians;
      const double u = px - layer.StripeX, v = pz - layer.StripeZ;
      // Turns the offset from the stripe's centre into its own axes. Cover fades from the centre
      // line to the edge at w, and lengthwise only over the outer half, from ls / 2 to ls.
      const double across = v * std::cos(b) + u * std::sin(b);
      const double along = v * std::sin(b) - u * std::cos(b);
      if (std::fabs(across) > w) continue;
      fade = 1 - SmoothStep(0, w, std::fabs(across));
      if (std::fabs(along) > ls) continue;
      fade *= 1 - SmoothStep(ls / 2, ls, std::fabs(along));
      if (fade <= 0.004) continue;
    }
    // CloudShellDistance is about 276.7 at the horizon, so dist there is CloudHeight * 27.67 and
    // the curve's input falls to 0. Straight up it is about 0.95. This g reduces turbulence and
    // octaves with distance.
    const double g =
        layer.CloudHeight > 0
            ? GainCurve(0.7, 1 - std::min(dist / (layer.CloudHeight * 27.67), 1.0))
            : 0;
    const double m = layer.CloudDrift * 0.4 * 25 / fps;
    // Applied to the cloud point and the samples towards the suns alike, so that the density
    // differences below compare places in the same moved pattern.
    auto wind = [&](double& x, double& z) {
      x += std::cos(a) * m;
      z += -std::sin(a) * m;
      if (layer.CloudTurbulence > 0) {
        double e = 0;
        if (movingTurbulence) {
          const double kt = -0.1 - layer.CloudTurbulence;
          e = Noise2D(l, x + std::cos(a) * m * kt, z - std::sin(a) * m * kt);
        } else {
          e = Noise2D(l, x, z);
        }
        e *= layer.CloudTurbulence * g;
        x += e, z += e;
      }
    };
    wind(h[0], h[2]);
    for (int s = 0; s < suns; ++s)
      for (auto& p : samples[s]) wind(p.X, p.Z);
    // Distant cloud needs less detail: SkyOctaves 8 with g = 0.5 gives 4 octaves, and 2 is the
    // least.
    const int octaves = std::max(2, static_cast<int>(std::nearbyint(SkyOctaves * g)));
    const bool stripes = layer.CloudStripesOn != 0;
    double c = CloudDensity(l, layer, h[0], h[2], octaves, stripes, fade);
    if (!(c > 0)) continue;
    // The slopes below need the density before it is clamped to 1, or thick cloud would look flat.
    const double shade = c;
    c = std::min(c, 1.0);
    cover += c;
    const Coords3 cc{layer.CloudColour[0], layer.CloudColour[1], layer.CloudColour[2]};
    if (suns == 0) {
      for (int i = 0; i < 3; ++i)
        colour[i] = cc[i] * c * layer.CloudAmbient + colour[i] * (1 - c);
      continue;
    }
    Coords3 q{cc[0] * layer.CloudAmbient, cc[1] * layer.CloudAmbient, cc[2] * layer.CloudAmbient};
    for (int s = 0; s < suns; ++s) {
      const int light = SkySunList[s];
      // The factor 1e8 brings the cloud point to the scale of the sun positions. The normal starts
      // upwards for a sun above the cloud and downwards otherwise.
      Coords3 normal{0, h[1] * 1e8 < SkySunPosition[s][1] ? 1.0 : -1.0, 0};
      for (int j = 0; j < 2; ++j) {
        const double cj =
            CloudDensity(l, layer, samples[s][j].X, samples[s][j].Z, octaves, stripes, fade);
        // Density falling towards the sun tilts the normal to it: 0.6 here, 0.4 at the sample and
        // CloudScale 2 add 0.4 in the sun's direction.
        normal[0] += toSun[s][0] * (shade - cj) * layer.CloudScale;
        normal[2] += toSun[s][1] * (shade - cj) * layer.CloudScale;
      }
      normal = Unit(normal);
      const Coords3 v = Unit({SkySunPosition[s][0] - h[0] * 1e8, SkySunPosition[s][1] - h[1] * 1e8,
                              SkySunPosition[s][2] - h[2] * 1e8});
      double angle = SafeArcCos(Dot(normal, v)) * Degrees;
      // A side turned away is lit like its mirror image. The square root then softens the falloff:
      // 45 degrees acts as 22.5, and 90 as about 63.6, which still leaves 0.44 of the light.
      if (angle > 90) angle = 180 - angle;
      const double lit = std::cos(angle * std::sqrt(angle / 180) * DegreesToRadians);
      const auto& lc = LightRecords[light].LightColour;
      for (int i = 0; i < 3; ++i) q[i] += cc[i] * lit * lc[i];
    }
    for (int i = 0; i < 3; ++i) colour[i] = c * q[i] + colour[i] * (1 - c);
  }
  return cover;
}

// ---- Rainbow ---------------------------------------------------------------------

// One bow: the ramp from `start` degrees over `width` degrees past it.
void AddBow(const ColorMap& ramp, double t, double start, double width, double g0, double weight,
            const std::array<float, 3>& light, Coords3& colour) {
  Coords3 c{};
  double v = 0, u = 1;
  if (t >= start) {
    ColorMap map = ramp;
    // The ramp starts in the same grey g0 that the inside of the bow reaches at `start`, so no
    // edge shows between them. The ramp is shared, hence the copy.
    map[1] = map[2] = map[3] = static_cast<std::uint8_t>(g0);
    v = (t - start) / width;
    std::uint8_t r[3][3];
    EvaluateColorMap(map, v, r[0][0], r[0][1], r[0][2]);
    // Averaging the exact colour with one jittered outwards and one inwards by up to a tenth of
    // the width blurs the steps between colours.
    EvaluateColorMap(map, std::min(v + JitterDraw() * 0.1, 1.0), r[1][0], r[1][1], r[1][2]);
    EvaluateColorMap(map, std::max(v - JitterDraw() * 0.1, 0.0), r[2][0], r[2][1], r[2][2]);
    for (int i = 0; i < 3; ++i) c[i] = std::floor((r[0][i] + r[1][i] + r[2][i]) / 3);
    // The last fifth fades out: v = 0.9 halves the colour. Callers must keep t within start +
    // width, or u would turn negative.
    if (v > 0.8) u = 1 - (v - 0.8) / 0.2;
  } else {
    // Inside the bow the grey rises from half of g0 at the centre to g0 at `start`; with g0 = 254,
    // t = 20 and start = 40 it is 190.
    const double grey = std::floor(g0 / 2 + (g0 - g0 / 2) * t / start);
    c = {grey, grey, grey};
  }
  const double w = u * weight * (0.5 - 0.25 * v);
  for (int i = 0; i < 3; ++i) colour[i] += w * c[i] * light[i] / 255;
}

void ShadeRainbow(const Coords3& d, double elevation, Coords3& colour) {
  const BackgroundValues& b = BackgroundSettings;
  const double e = elevation * Degrees, h = b.RainbowHeight;
  if (b.RainbowIntensity <= 1e-9 || e >= h) return;
  // Fades over the top quarter of the height: with h = 40 the bow is whole up to 30 degrees and
  // gone at 40.
  const double fade = e > 0.75 * h ? 1 - SmoothStep(0.75 * h, h, e) : 1;
  // With RainbowCaustic in 0..1 this stays within 64..254, so it fits the map's byte.
  const double g0 = std::floor(b.RainbowCaustic * 190) + 64;
  for (int s = 0; s < SkySunCount; ++s) {
    const int light = SkySunList[s];
    const Coords3 n = Unit(LightRenderPosition[light]);
    const double o = Dot(n, d);
    // A bow is centred opposite its sun, so only rays pointing away from the sun can meet it; t is
    // then the angle from that opposite point. The limits below are start + width of each bow.
    if (!(o < 0)) continue;
    const double t = SafeArcCos(std::fabs(o)) * Degrees;
    const auto& lc = LightRecords[light].LightColour;
    if (b.SecondRainbowOn && t <= 51.05)
      AddBow(SecondRainbowRamp(), t, 49, 2.05, g0,
             b.RainbowIntensity * b.SecondRainbowIntensity * fade, lc, colour);
    if (t <= 42.105) AddBow(RainbowRamp(), t, 40, 2.105, g0, b.RainbowIntensity * fade, lc, colour);
  }
}

}  // namespace

const ColorMap& RainbowRamp() {
  static const ColorMap map =
      MakeRamp({{0, 92, 92, 92}, {8, 192, 168, 192}, {16, 154, 154, 255}, {23, 128, 128, 255},
                {34, 64, 255, 64}, {46, 245, 255, 64}, {52, 255, 255, 64}, {67, 255, 144, 64},
                {74, 255, 102, 64}, {80, 255, 64, 64}, {100, 0, 0, 0}});
  return map;
}

// The colours run the other way round from RainbowRamp: red lies near the inner edge here and near
// the outer edge there.
const ColorMap& SecondRainbowRamp() {
  static const ColorMap map =
      MakeRamp({{0, 92, 92, 92}, {15, 200, 128, 128}, {20, 255, 102, 64}, {34, 255, 144, 64},
                {48, 255, 255, 64}, {54, 245, 255, 64}, {68, 64, 255, 64}, {85, 64, 64, 255},
                {90, 255, 64, 255}, {100, 0, 0, 0}});
  return map;
}

// Distance along a unit ray with upward part y, from a point at radius 2545 to a sphere of radius
// 2560 around the same centre. Straight up (y = 1) it is 15, level (y = 0) about 276.7. The start
// is inside the sphere, so the root is real.
double CloudShellDistance(double y) {
  const double a = 2545 * y;
  return -a + std::sqrt(a * a - 2545.0 * 2545.0 + 2560.0 * 2560.0);
}

// The disc lies in the plane z = centre[2] and does not turn towards the ray. A ray parallel to
// that plane or with the plane behind it misses, and so does any ray when r2 is 0.
bool RayMeetsSunDisc(const Coords3& origin, const Coords3& direction, const Coords3& centre,
                     double r2) {
  if (direction[2] == 0) return false;
  const double t = (centre[2] - origin[2]) / direction[2];
  if (!(t > 0)) return false;
  const double x = origin[0] + t * direction[0] - centre[0];
  const double y = origin[1] + t * direction[1] - centre[1];
  return x * x + y * y < r2;
}

double SkyTurbulence(double x, double y, double z) {
  const BackgroundValues& b = BackgroundSettings;
  if (b.ColourRangeTexture == 0) return 1;
  double f = b.ColourRangeTextureScale * 50.0;
  double n = LatticeNoise3D(SkyTurbulenceSlot, x * f, y * f, z * f), s = 1, a = 0.5;
  for (int o = 2; o <= b.ColourRangeTextureIterations; ++o) {
    f *= 2;
    n += LatticeNoise3D(SkyTurbulenceSlot, x * f, y * f, z * f) * a;
    s += a;
    a *= 0.6;
  }
  // s is the sum of the octave weights (1 + 0.5 + 0.3 for three), so noise in -1..1 maps to 0..1
  // for any octave count. The clamp keeps pow from a negative base, which would give NaN.
  const double v = std::max((n + s) / (2 * s), 0.0);
  return std::pow(v, b.ColourRangeTextureSt * 0.9 + 0.1);
}

// The order matters: sky and suns first, clouds over them, then the rainbow, and stars last
// because they need the total cover. The colour is replaced, not added to.
void ShadeSky(int thread, int px, int py, double opacity, const Coords3& origin,
              const Coords3& direction, Coords3& colour) {
  const RayContext& ctx = RayContexts[thread];
  SkyRay ray;
  ray.Px = px;
  ray.Py = py;
  Coords3 world{};
  if (px == -1) {
    ray.Origin = origin;
    ray.Direction = Unit(direction);
    world = WorldDirectionOf(direction);
  } else {
    ray.Direction = PixelDirection(px, py);
    for (int i = 0; i < 3; ++i)
      world[i] = SkyCornerDirection[i] + px * SkyPixelStepX[i] + py * SkyPixelStepY[i];
  }
  world = Unit(world);
  // Folding world[1] makes the sky below the horizon mirror the one above, for the clouds as well;
  // signY keeps the original side for the turbulence.
  const double signY = world[1] > 0 ? 1.0 : (world[1] < 0 ? -1.0 : 0.0);
  world[1] = std::fabs(world[1]);
  const double elevation =
      AngleOfVector(std::sqrt(world[0] * world[0] + world[2] * world[2]), world[1]);
  const bool suns = SkySunCount > 0;
  const bool airOn = GroundFogActive || AtmosphereActive;
  const BackgroundValues& b = BackgroundSettings;
  if (!suns || b.ColourRangeMode == 0) {
    const double t = SkyTurbulence(world[0], signY * world[1], world[2]);
    // The map's coordinate 1 is the horizon and 0 the zenith when t is 1; at 30 degrees of
    // elevation it is 0.5.
    colour = MapColour(BackgroundColourMap, 1 - std::sin(elevation) * t);
    if (suns) ShadeSunGlowAndDiscs(ray, colour);
  } else {
    colour = {0, 0, 0};
    ShadeSunLitSky(ray, world, signY, colour);
  }
  double cover = 0;
  if (BackgroundMode == 2) cover += ShadeCloudLayers(world, colour);
  if (suns && b.RainbowOn) ShadeRainbow(ray.Direction, elevation, colour);
  if (airOn) cover += opacity * opacity;
  if (ray.DiscHit) {
    // Render threads share these sums, so they are updated under the lock. A ray adds 1 to the
    // count and at most 1 to the cover, and is counted once even if it met several discs.
    std::lock_guard<std::mutex> lock(SkyVisibilityLock);
    LightRecord& rec = LightRecords[ray.DiscSun];
    rec.SunDiscRays += 1;
    if (BackgroundMode == 2 || airOn) rec.SunDiscCover += std::min(cover, 1.0);
  }
  // Stars are looked up by screen pixel, so a ray without one uses its context's column and row,
  // and reflected rays show none. Even partial disc cover hides them.
  if (StarFieldReady && !ray.DiscHit && (px != -1 || ctx.ReflectedRay == 0)) {
    const int x = px != -1 ? px : static_cast<int>(std::floor(ctx.Column));
    const int y = px != -1 ? py : static_cast<int>(std::floor(ctx.Row));
    const double c = std::min(cover, 1.0);
    // The cube dims stars faster than the cloud or fog thickens: half cover leaves an eighth of
    // their light.
    const double weight = (BackgroundMode == 2 || airOn) ? (1 - c) * (1 - c) * (1 - c) : 1.0;
    if (weight > 0) {
      const Coords3 star = StarImageAt(x, y);
      for (int i = 0; i < 3; ++i) colour[i] += star[i] * weight;
    }
  }
  // Suns, clouds, bows and stars may each push a channel past 1, so the limit is applied once,
  // after the last of them.
  for (double& c : colour) c = std::min(c, 1.0);
}

}  // namespace hv
