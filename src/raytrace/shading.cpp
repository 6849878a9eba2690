// Lighting of a surface point (shading.h).
//
// Contents: helpers / light samples / light terms / ShadeHitPoint /
// preview lighting
#include "raytrace/shading.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/curves.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "raytrace/render_lights.h"
#include "raytrace/shadow_rays.h"

namespace hv {

// Offsets in grid steps across a light's disc, read in order by OffsetLightSampleGrid. The order
// matters: the first 21 entries hold the centre, a ring at 2 and the rim at 5, so the early stop
// in ShadowedLight, which comes after at least 21 samples, has already probed the whole disc.
const std::array<std::array<std::int8_t, 2>, 97> SoftShadowOffsets{{
    {0, 0},   {0, 2},   {2, 0},   {0, -2},  {-2, 0},  {0, 5},   {5, 0},   {0, -5},  {-5, 0},
    {-2, 2},  {2, -2},  {2, 2},   {-2, -2}, {-5, -2}, {-2, 5},  {5, 2},   {2, -5},  {-2, -5},
    {-5, 2},  {2, 5},   {5, -2},  {-3, 3},  {3, -3},  {3, 3},   {-3, -3}, {4, 1},   {-4, -1},
    {-1, 4},  {1, -4},  {4, -1},  {1, 4},   {-4, 1},  {-1, -4}, {-1, 1},  {1, -1},  {1, 1},
    {-1, -1}, {-3, 0},  {0, 3},   {3, 0},   {0, -3},  {4, -3},  {-3, 4},  {-3, -4}, {3, 4},
    {3, -4},  {4, 3},   {-4, -3}, {-4, 3},  {-4, 0},  {0, 4},   {4, 0},   {0, -4},  {4, -2},
    {-2, 3},  {-3, -2}, {-4, 2},  {2, 4},   {2, -4},  {-2, -3}, {2, 3},   {1, -5},  {4, 2},
    {1, 5},   {-3, 1},  {3, -2},  {5, 1},   {-5, -1}, {-2, -1}, {-1, -5}, {-5, 1},  {-1, 5},
    {5, -1},  {-1, 2},  {2, -3},  {3, 2},   {3, -1},  {-1, -3}, {-4, -2}, {-2, -4}, {1, -3},
    {2, 1},   {3, 1},   {2, -1},  {1, -2},  {-2, 1},  {-1, 3},  {1, 3},   {-3, 2},  {1, 2},
    {1, 0},   {0, 1},   {-1, 0},  {0, -1},  {-1, -2}, {-2, 4},  {-3, -1},
}};

namespace {

// ---- Helpers -------------------------------------------------------------------

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Coords3& a) { return std::sqrt(Dot(a, a)); }
Coords3 Times(const Coords3& a, const Coords3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Coords3 Scaled(const Coords3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
void Add(Coords3& a, const Coords3& b) {
  a[0] += b[0];
  a[1] += b[1];
  a[2] += b[2];
}
bool IsBlack(const std::array<float, 3>& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }
Coords3 ToCoords(const std::array<float, 3>& c) { return {c[0], c[1], c[2]}; }

// The light's contrast bends the cosine; 0.5 leaves it unchanged.
double Bias(double x, double b) {
  // An exact test is enough, because 0.5 is exact in float and double; it saves the curve for
  // lights with the neutral contrast.
  if (b == 0.5f) return x;
  // Written as a negation so that a NaN contrast gives 0 as well.
  if (!(b > 0)) return 0;
  return BiasCurve(b, x);
}

// Per-thread generator of the grid jitter: no draw is shared between
// threads.
double UniformDraw() {
  // Seeded from the generator's own address, which differs between live threads, so their
  // sequences normally differ. The jitter may therefore change from one run to the next.
  thread_local std::minstd_rand generator(
      static_cast<std::uint32_t>(std::hash<const void*>{}(&generator)));
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// Lamp (spot = false) or spot attenuation at distance s of maximum m; 0
// when the light is out of reach.
double Attenuation(bool spot, double s, double m) {
  // The distance s must be above zero, which callers make sure of by rejecting anything up to
  // 1e-9.
  if (!(m > 0)) return 0;
  // Inverse-square part, reaching 1 at a tenth of m; nearer than that the power 0.15 flattens its
  // growth. For m = 100 and s = 50, a is 0.04, so a lamp gets 0.028 + 0.15 = 0.178 and a spot
  // 0.008 + 0.4 = 0.408. Beyond m the linear part turns negative, and callers drop results of
  // 0.005 or less.
  double a = (m / s) * (m / s) * 0.01;
  if (a > 1) a = std::pow(a, 0.15);
  return spot ? 0.2 * a + 0.8 * (1 - s / m) : 0.7 * a + 0.3 * (1 - s / m);
}

// The spot's cone factor for the vector r (hit to light) of length s; 0
// outside the cone.
double SpotConeFactor(int light, const Coords3& r, double s) {
  const Coords3& d = LightRenderDirection[light];
  const double dr = Dot(d, r);
  // The light shines along d while r runs from the hit back to it, so a lit point has the two
  // opposed and a negative dot product.
  if (dr >= 0) return 0;
  // Capped at 1, since rounding could push the ratio just above it and acos would return NaN.
  const double cosine = std::min(1.0, std::fabs(dr) / s);
  const double alpha = std::acos(cosine) * 57.29577951308232;
  const double half = LightObjectReals[light][LightSpotRange] / 2;
  if (alpha >= half) return 0;
  const double i = LightRecords[light].SpotInterpolation;
  // The outer share i of the half angle fades linearly to zero. With a range of 60 degrees and i =
  // 0.5, half is 30 and inner 15, so a point 24 degrees off the axis gets 1 - 9 / 15 = 0.4.
  if (i > 0) {
    const double inner = half * (1 - i);
    if (alpha > inner && half - inner != 0) {
      const double q = 1 - (alpha - inner) / (half - inner);
      return q < 0.005 ? 0 : q;
    }
  }
  return 1;
}

// The highlight of a light from the unit direction v with weight w; adds
// to c and returns its strength (0 without a highlight).
double HighlightTerm(const RayContext& ctx, const Coords3& v, const Coords3& d, const Coords3& n,
                     double w, const Coords3& k, Coords3& c) {
  if (!(ctx.ReflectionAmount > 0)) return 0;
  // Half vector between the direction to the light and the direction back along the ray, left
  // unnormalised; the division by l below makes up for it.
  const Coords3 h{v[0] - d[0], v[1] - d[1], v[2] - d[2]};
  const double l = Length(h);
  // The two directions cancel when the light lies straight ahead along the ray, and there is no
  // half vector to divide by.
  if (l == 0) return 0;
  const double cosine = Dot(n, h) / l;
  // Cosine of twice the angle between normal and half vector, so the highlight ends 45 degrees
  // from the normal. A cosine of 0.9 gives 0.62, which the exponent then sharpens.
  const double x = 2 * cosine * cosine - 1;
  if (!(x > 0)) return 0;
  const double z = w * std::pow(x, ctx.HighlightExponent) * ctx.ReflectionAmount;
  Add(c, Scaled(Times(k, ctx.HighlightColour), z));
  return z;
}

// Multiplies c by every filter colour the last shadow ray recorded.
Coords3 Filtered(int thread, Coords3 c) {
  const RayContext& ctx = RayContexts[thread];
  if (!ctx.ShadowFilterRecorded) return c;
  // The recorded filters start at index 1. The colour is a copy, so a caller can filter the same
  // unshadowed colour afresh for each sample.
  for (int i = 1; i <= ctx.ShadowFilterCount; ++i)
    c = Times(c, ShadowFilterList[static_cast<std::size_t>(thread)][static_cast<std::size_t>(i)]);
  return c;
}

// Has to run before each sample, even with shadows off: callers read ShadowBlocked whether or not
// a ray was cast, and a value left by the previous light would darken this one.
void ClearShadowFields(RayContext& c) {
  c.ShadowBlocked = 0;
  c.ShadowFilterRecorded = 0;
  c.ShadowFilterCount = 0;
}

// The sample points of an area light: n of its points spread evenly.
template <class Visit>
void ForEachAreaSample(int light, int n, Visit visit) {
  const int first = ObjectFirstPoint[light], last = ObjectLastPoint[light];
  // Handled apart because the step below divides by n - 1.
  if (n == 1) {
    visit(last);
    return;
  }
  // Fractional stride that lands on both ends: points 10 to 14 with n = 3 give a step of 2 and
  // visit 10, 12 and 14.
  const double step = double(ObjectPointCount[light] - 1) / double(n - 1);
  double p = first;
  for (int i = 0; i < n; ++i) {
    // The small addition keeps a sum that rounding left just under a whole number from falling
    // back to the point before.
    const int point = static_cast<int>(std::floor(p + 1e-9));
    if (point > last) break;
    visit(point);
    p += step;
  }
}

// Entry g (1-based) of the light walk: the render lights, then the area
// lights; 0 for an entry that names no object.
int LightOfWalk(int g, bool& area) {
  // Both lists are 1-based, so with 3 render lights entry 4 is the first area light. The area flag
  // is set even when 0 is returned.
  area = g > RenderLightCount;
  const int light = area ? RenderEmitterList[static_cast<std::size_t>(g - RenderLightCount)]
                         : RenderLightList[static_cast<std::size_t>(g)];
  return light >= 1 && light <= ObjectCount ? light : 0;
}

Coords3 PointAt(int p) { return {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; }

// Gives two unit axes perpendicular to r and to each other, spanning the light's disc as seen from
// the hit. When x and y of r are both small the usual first axis would nearly vanish, so another
// is taken: r = (0, 0, 5) gives (-1, 0, 0) and (0, -1, 0). A zero r leaves both axes zero.
void DiscAxes(const Coords3& r, Coords3& e1, Coords3& e2) {
  if (std::fabs(r[1]) < 1.0 / 64 && std::fabs(r[0]) < 1.0 / 64)
    e1 = {-r[2], 0, r[0]};
  else
    e1 = {r[1], -r[0], 0};
  double l = Length(e1);
  if (l > 0) e1 = Scaled(e1, 1 / l);
  e2 = {r[1] * e1[2] - r[2] * e1[1], r[2] * e1[0] - r[0] * e1[2], r[0] * e1[1] - r[1] * e1[0]};
  l = Length(e2);
  if (l > 0) e2 = Scaled(e2, 1 / l);
}

double DiscRadius(int light) {
  double u = LightRecords[light].LightRadius * LightRecords[light].GlobalScale;
  if (LightMode[light] == LightParallel) u *= ParallelLightFarFactor;
  return u;
}

}  // namespace

// ---- Light samples -------------------------------------------------------------

double RadicalInverse2(std::uint32_t k) {
  // Mirrors the bits of k about the binary point, so successive k fill the range from 0 up to 1
  // evenly: 6 is 110 in binary and gives 0.25 + 0.125 = 0.375.
  double result = 0, weight = 0.5;
  for (; k != 0; k >>= 1, weight *= 0.5)
    if (k & 1) result += weight;
  return result;
}

// The same mirroring in base 7, paired with base 2 so that the two coordinates of a sample do not
// move together. For k = 8, digits 1 and 1, it gives about 0.1429 + 0.0204 = 0.1633.
double RadicalInverse7(std::uint32_t k) {
  double result = 0, weight = 0.142857142;
  for (; k != 0; k /= 7, weight *= 0.142857142) result += (k % 7) * weight;
  return result;
}

// Moves v, the vector from the hit to the light's centre, to a point of the light's disc. The axes
// come from v before it changes.
void OffsetLightSampleHalton(int light, Coords3& v) {
  Coords3 e1, e2;
  DiscAxes(v, e1, e2);
  const double u = DiscRadius(light);
  double a = 0, c = 0;
  do {
    // The counter is shared by all threads, so which sample a pixel gets depends on their timing.
    // Relaxed order suffices because only the number itself matters. Points outside the unit
    // circle are redrawn, which keeps the density even over the disc.
    const std::uint32_t k = LightSampleCounter.fetch_add(1, std::memory_order_relaxed);
    a = 2 * RadicalInverse2(k) - 1;
    c = 2 * RadicalInverse7(k) - 1;
  } while (a * a + c * c > 1);
  for (int i = 0; i < 3; ++i) v[i] += (a * e1[i] + c * e2[i]) * u;
}

void OffsetLightSampleGrid(int light, int sample, Coords3& v) {
  Coords3 e1, e2;
  DiscAxes(v, e1, e2);
  double r1 = 0, r2 = 0;
  do {
    r1 = 2 * UniformDraw() - 1;
    r2 = 2 * UniformDraw() - 1;
  } while (r1 * r1 + r2 * r2 > 1);
  // One grid step is 0.167 of the radius, so an offset of 5 plus a full jitter of 1 reaches 6 *
  // 0.167, about one radius, along an axis.
  const double g = 0.167 * DiscRadius(light);
  // Samples count from 1, and the clamp keeps the index inside the 97 entries.
  const auto& o = SoftShadowOffsets[static_cast<std::size_t>(std::clamp(sample, 1, 97) - 1)];
  for (int i = 0; i < 3; ++i) v[i] += (o[0] + r1) * g * e1[i] + (o[1] + r2) * g * e2[i];
}

// Direction i (from 0) of n spread over the whole sphere: height from the base 2 sequence, angle
// in equal steps, then a random push and a return to unit length. Directions below the surface are
// left for the caller to reject; n must be above zero.
void SkyDomeSampleDirection(int n, int i, Coords3& v) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const double z = 2 * RadicalInverse2(static_cast<std::uint32_t>(i)) - 1;
    const double phi = (i + 0.5) / n * 2 * M_PI;
    const double rho = std::sqrt(std::max(0.0, 1 - z * z));
    v = {rho * std::cos(phi), rho * std::sin(phi), z};
    const std::uint32_t k = LightSampleCounter.fetch_add(1, std::memory_order_relaxed);
    const double w = 2 * RadicalInverse2(k) - 1;
    const double tau = std::sqrt(std::max(0.0, 1 - w * w));
    const double psi = RadicalInverse7(k) * 4 * M_PI;
    // The push shrinks as the samples grow denser, from 0.4 at n = 20 to its floor of 0.2 at n =
    // 40 and beyond.
    const double jitter = std::max(8.0 / n, 0.2);
    v[0] += jitter * tau * std::cos(psi);
    v[1] += jitter * tau * std::sin(psi);
    v[2] += jitter * w;
    const double l = Length(v);
    if (l > 1e-9) {
      v = Scaled(v, 1 / l);
      return;
    }
    // The push cancelled the direction, so the next attempt starts from another index; the mask
    // keeps it non-negative as an int.
    i = static_cast<int>(k & 0x7fffffff);
  }
  v = {0, 1, 0};
}

// ---- ShadeHitPoint -------------------------------------------------------------

namespace {

// Chosen afresh for each light in ShadeHitPoint: highlightsOnly drops the diffuse part where the
// photon map supplies it, and photonTerm asks for the light's photon contribution on top of the
// direct light.
struct LightFlags {
  bool highlightsOnly = false;
  bool photonTerm = false;
};

// Shared state of one ShadeHitPoint call.
struct Shading {
  int thread;
  RayContext& ctx;
  Coords3 p, d, n;
  // One less the transparency, so that a see-through surface keeps only its opaque share of
  // diffuse light.
  double diffuseScale;
  bool sparkle;
  bool compare;  // CmpMatOn: S and U are kept
  // S sums the light with shadows and U the same light without them; their ratio is the shadowing
  // that ShadeHitPoint applies at the end.
  Coords3 S{}, U{};
  double h = 0;

  Coords3 Diffuse(const Coords3& k, double f) const {
    return Scaled(Times(ctx.SurfaceColour, k), f * diffuseScale);
  }
};

void AddPhotonTerm(Shading& s, int light, const LightFlags& flags, double visible, Coords3& c) {
  if (!flags.photonTerm || PhotonLightContributionCall == nullptr) return;
  const Coords3 r = PhotonLightContributionCall(s.thread, light, visible);
  Add(c, r);
  // Counted as unshadowed light too. The caller adds c to S afterwards, so the term enters both
  // sums and does not distort their ratio.
  if (s.compare) Add(s.U, r);
}

// Steps shared by parallel, lamp and spot lights: the shadow samples of
// the unshadowed contribution c0 with the light's factor f.
Coords3 ShadowedLight(Shading& s, int light, const LightFlags& flags, const Coords3& c0, double f,
                      double limit, const Coords3& direction, double highlight,
                      double& visible) {
  const LightRecord& rec = LightRecords[light];
  RayContext& ctx = s.ctx;
  const bool shadows = Trace.ShadowsOn && rec.LightNoShadow == 0;
  int n = 1, early = 0;
  if (Trace.ShadowsOn && Trace.SoftShadowsOn && rec.ShadowFeelers != 1 && rec.LightNoShadow != 1 &&
      !flags.highlightsOnly && rec.LightRadius > 1) {
    n = rec.ShadowFeelers;
    // Number of samples after which a unanimous result ends the loop: 21 up to n = 100, and 100 /
    // 7 + 21 = 35 for n = 200.
    early = n <= 100 ? 21 : (n - 100) / 7 + 21;
  }
  Coords3 c{};
  int blocked = 0;
  double v = 0;
  int taken = 0;
  for (int i = 1; i <= n; ++i) {
    ClearShadowFields(ctx);
    double sampleLimit = limit;
    Coords3 dir = direction;
    // Each soft sample is aimed anew from the hit to a point on the light's disc. Up to 30 samples
    // use the Halton points; larger counts walk the 97 grid cells first and go on with Halton
    // points after them.
    if (n > 1) {
      const Coords3& lp = LightRenderPosition[light];
      Coords3 r{lp[0] - s.p[0], lp[1] - s.p[1], lp[2] - s.p[2]};
      if (n <= 30)
        OffsetLightSampleHalton(light, r);
      else if (n <= 97 || i <= 97)
        OffsetLightSampleGrid(light, i, r);
      else
        OffsetLightSampleHalton(light, r);
      // The ray must end at its own sample point, so the caller's limit is replaced, for parallel
      // lights too.
      sampleLimit = Length(r);
      if (sampleLimit > 0) dir = Scaled(r, 1 / sampleLimit);
    }
    if (shadows) CastShadowRay(s.thread, light, sampleLimit, s.p, dir);
    taken = i;
    if (ctx.ShadowBlocked) {
      ++blocked;
    } else {
      Add(c, Filtered(s.thread, c0));
      v += f;
    }
    // All blocked or none blocked so far means the point is taken as fully shadowed or fully lit;
    // only penumbra points pay for all n samples.
    if (n > 1 && i == early && (blocked == 0 || blocked == early)) break;
  }
  // The averages below must divide by the samples really taken, which an early stop makes fewer
  // than n.
  n = taken;
  if (n > 1) {
    c = Scaled(c, 1.0 / n);
    v /= n;
    highlight *= 1 - double(blocked) / n;
  }
  // The second colour tints the shadow by the blocked share: with 4 of 16 samples blocked, c
  // already holds the lit three quarters and a quarter of m is added.
  if (!flags.highlightsOnly && shadows && blocked > 0 && !IsBlack(rec.SecondColour)) {
    const Coords3 m = s.Diffuse(ToCoords(rec.SecondColour), f);
    if (blocked == n)
      c = m;
    else
      Add(c, Scaled(m, double(blocked) / n));
  }
  visible = v;
  if (s.sparkle) s.h += highlight;
  return c;
}

// The light colour at p: the light's own, or its projected image.
bool LightColourAt(Shading& s, int light, bool lookUp, Coords3& k) {
  k = ToCoords(LightRecords[light].LightColour);
  if (!lookUp || LightColourAtPointCall == nullptr) return true;
  if (!LightColourAtPointCall(s.thread, light, s.p, k)) return true;
  // An image that is black at this point returns false, which spares the caller the shading and
  // its shadow rays.
  return !(k[0] < 0.001 && k[1] < 0.001 && k[2] < 0.001);
}

Coords3 AmbientLight(Shading& s, int light) {
  const LightRecord& rec = LightRecords[light];
  const Coords3 k = ToCoords(rec.LightColour);
  if (!SkyDomeOn) {
    const Coords3 c = s.Diffuse(k, 1);
    if (s.compare) Add(s.S, c), Add(s.U, c);
    return c;
  }
  const double b = rec.LightContrast;
  // Maps the cosine from -1..1 to 0..1, so a normal square to the light's direction gets 0.5. The
  // clamp absorbs rounding.
  double x = std::min(std::max(Dot(s.n, LightRenderDirection[light]) + 1, 0.0) / 2, 1.0);
  x = Bias(x, b);
  Coords3 sky{};
  if (SkyDomeColourMode)
    EvaluateColorMapUnit(ObjectColourMap[light], 1 - x, sky[0], sky[1], sky[2]);
  else
    sky = Scaled(k, x);
  const Coords3 c0 = s.Diffuse(sky, 1);
  if (s.compare) Add(s.U, c0);
  Coords3 c = c0;
  if (Trace.ShadowsOn && Trace.SoftShadowsOn && rec.LightNoShadow == 0 &&
      (sky[0] > 1e-9 || sky[1] > 1e-9 || sky[2] > 1e-9)) {
    const int n = rec.ShadowFeelers;
    const double limit = rec.LightMaxDistance;
    c = {};
    int j = 0;
    double o = 0;
    // Asks the shadow rays for a weighed blocker distance. It lives in the shared context, so it
    // must be cleared after the loop, before other lights cast through it.
    s.ctx.BlockerDistanceWeighed = 1;
    for (int i = 1; i <= n; ++i) {
      ClearShadowFields(s.ctx);
      Coords3 v{};
      SkyDomeSampleDirection(n, i - 1, v);
      // Directions at or below the surface's horizon are not cast, and j counts only those that
      // are, so the average is over the visible half of the sky.
      if (!(Dot(v, s.ctx.SkyNormal) > 0)) continue;
      ++j;
      CastShadowRay(s.thread, light, limit, s.p, v);
      if (s.ctx.ShadowBlocked) {
        // A blocker darkens by its nearness: with a limit of 100 and a blocker at 25, w is 0.25,
        // so a quarter of the light stays and o grows by 0.75.
        const double w = limit > 0 ? s.ctx.BlockerDistance / limit : 0;
        o += 1 - w;
        Add(c, Filtered(s.thread, Scaled(c0, w)));
      } else {
        Add(c, Filtered(s.thread, c0));
      }
    }
    s.ctx.BlockerDistanceWeighed = 0;
    if (j > 1) c = Scaled(c, 1.0 / j);
    // Here o / j is the average occlusion, which sets the share of the second colour. It replaces
    // c outright when no direction was cast or when every one was fully occluded.
    if (!IsBlack(rec.SecondColour)) {
      const Coords3 m = s.Diffuse(ToCoords(rec.SecondColour), 1);
      if (j == 0)
        c = m;
      else if (o > 0)
        (std::fabs(o - j) < 1e-9) ? void(c = m) : Add(c, Scaled(m, o / j));
    }
  }
  if (s.compare) Add(s.S, c);
  return c;
}

Coords3 ParallelLight(Shading& s, int light, const LightFlags& flags, bool images) {
  Coords3 c{}, k{};
  double visible = 0;
  if (LightColourAt(s, light, images && Trace.TexturesOn && LightRecords[light].MapOn, k)) {
    const Coords3& ld = LightRenderDirection[light];
    const Coords3 v{-ld[0], -ld[1], -ld[2]};
    const double cosine = Dot(s.n, v);
    if (cosine > 0) {
      const double f = Bias(cosine, LightRecords[light].LightContrast);
      if (!flags.highlightsOnly) c = s.Diffuse(k, f);
      const double z = HighlightTerm(s.ctx, v, s.d, s.n, 1, k, c);
      // U takes the contribution before shadows; the next line replaces c by its shadowed form,
      // which goes to S below.
      if (s.compare) Add(s.U, c);
      c = ShadowedLight(s, light, flags, c, f, NoHitDistance, v, z, visible);
    }
  }
  AddPhotonTerm(s, light, flags, visible, c);
  if (s.compare) Add(s.S, c);
  return c;
}

Coords3 PointLight(Shading& s, int light, bool spot, const LightFlags& flags, bool images) {
  Coords3 c{}, k{};
  double visible = 0;
  const LightRecord& rec = LightRecords[light];
  // The lambda lets the checks return early while the photon term below still runs, with visible
  // left at 0.
  [&] {
    if (!LightColourAt(s, light, spot && images && Trace.TexturesOn && rec.MapOn, k)) return;
    const Coords3& lp = LightRenderPosition[light];
    const Coords3 r{lp[0] - s.p[0], lp[1] - s.p[1], lp[2] - s.p[2]};
    const double dist = Length(r);
    if (dist <= 1e-9) return;
    // The side the light is on first: it costs no power, and a light
    // behind the surface gives nothing whatever its reach and cone.
    const Coords3 v = Scaled(r, 1 / dist);
    const double cosine = Dot(s.n, v);
    if (cosine <= 1e-9) return;
    const double e = Attenuation(spot, dist, rec.LightMaxDistance);
    if (e <= 0.005) return;
    const double q = spot ? SpotConeFactor(light, r, dist) : 1.0;
    if (q <= 0) return;
    double f = e * Bias(cosine, rec.LightContrast) * q;
    // Contributions this faint are dropped before any shadow ray is spent on them.
    if (f <= 0.001) return;
    f = std::min(f, 1.0);
    if (!flags.highlightsOnly) c = s.Diffuse(k, f);
    const double z = HighlightTerm(s.ctx, v, s.d, s.n, e, k, c);
    if (s.compare) Add(s.U, c);
    c = ShadowedLight(s, light, flags, c, f, dist, v, z, visible);
  }();
  AddPhotonTerm(s, light, flags, visible, c);
  if (s.compare) Add(s.S, c);
  return c;
}

Coords3 AreaLight(Shading& s, int light, const LightFlags& flags) {
  const LightRecord& rec = LightRecords[light];
  // At most one sample per point of the emitter, never more than 500.
  const int n = std::min({ObjectPointCount[light], int{rec.ShadowFeelers}, 500});
  if (n <= 0) return {};
  const Coords3 k = ToCoords(rec.LightColour);
  const bool shadows = Trace.ShadowsOn && rec.LightNoShadow == 0;
  Coords3 sum{};
  double F = 0, v = 0, highlight = 0;
  int blocked = 0;
  ForEachAreaSample(light, n, [&](int point) {
    ClearShadowFields(s.ctx);
    const Coords3 x = PointAt(point);
    const Coords3 r{x[0] - s.p[0], x[1] - s.p[1], x[2] - s.p[2]};
    const double dist = Length(r);
    // Points rejected here or below still count in the division by n, so an emitter half behind
    // the surface gives correspondingly less light.
    if (dist <= 1e-9) return;
    const Coords3 dir = Scaled(r, 1 / dist);
    const double cosine = Dot(s.n, dir);
    if (cosine <= 1e-9) return;
    const double e = Attenuation(false, dist, rec.LightMaxDistance);
    if (e <= 0.005) return;
    double f = Bias(cosine, rec.LightContrast) * e;
    if (f <= 1e-9) return;
    f = std::min(f, 1.0);
    // F sums the factors before shadowing, so that F / n can scale the second colour below; v sums
    // only the unblocked ones.
    F += f;
    Coords3 cp{};
    if (!flags.highlightsOnly) cp = s.Diffuse(k, f);
    highlight += HighlightTerm(s.ctx, dir, s.d, s.n, e, k, cp);
    if (s.compare) Add(s.U, Scaled(cp, 1.0 / n));
    if (shadows) CastShadowRay(s.thread, light, dist, s.p, dir);
    if (s.ctx.ShadowBlocked) {
      ++blocked;
    } else {
      v += f;
      Add(sum, Filtered(s.thread, cp));
    }
  });
  Coords3 c = Scaled(sum, 1.0 / n);
  if (s.sparkle) s.h += highlight / n;
  if (shadows && blocked > 0 && !IsBlack(rec.SecondColour)) {
    const Coords3 m = s.Diffuse(ToCoords(rec.SecondColour), F / n);
    if (blocked == n)
      c = m;
    else
      Add(c, Scaled(m, double(blocked) / n));
  }
  AddPhotonTerm(s, light, flags, v / n, c);
  if (s.compare) Add(s.S, c);
  return c;
}

}  // namespace

// Lights the hit held in the thread's context and leaves the result in ctx.Colour. The surface
// fields and SkipObject must be set beforehand, as SkipObject names the object whose records are
// used.
void ShadeHitPoint(int thread, bool lightImagesAllowed, const Coords3& p, const Coords3& d,
                   const Coords3& n) {
  RayContext& ctx = RayContexts[thread];
  const int o = ctx.SkipObject;
  const ObjectRecord& object = ObjectRecords[o];
  Shading s{thread, ctx, p, d, n, ctx.Transparency > 0 ? 1 - ctx.Transparency : 1.0,
            SparkleActive != 0, object.CmpMatOn != 0};
  Coords3 total{};
  bool skipPhotons = false;
  if (PhotonMapsActive && !object.NoPhotonMap) {
    // Nearly full mirrors and nearly clear surfaces show little diffuse light, so the photon
    // gathering is left out for them.
    skipPhotons = ctx.Reflection >= 0.975 || ctx.Transparency >= 0.955;
    if (!skipPhotons && GatherPhotonsCall != nullptr) {
      const Coords3 r = GatherPhotonsCall(thread, o, p, n);
      if (Trace.PhotonIlluminationOn) {
        Add(total, r);
        if (s.compare) Add(s.S, r), Add(s.U, r);
      }
    }
  }
  const int lights = RenderLightCount + RenderEmitterCount;
  for (int g = 1; g <= lights; ++g) {
    bool area = false;
    const int light = LightOfWalk(g, area);
    if (light == 0) continue;
    const int kind = area ? 4 : LightMode[light];
    ctx.ShadowLight = light;
    if (!area && LightActive[light] != 1) continue;
    // A point on the emitter itself shows the emitter's own colour, without any shading.
    if (area && light == o) {
      Add(total, ToCoords(LightRecords[light].LightColour));
      continue;
    }
    ctx.CausticShadowMask = 0;
    LightFlags flags;
    bool direct = true;
    if (PhotonMapsActive && kind != 0 && !LightRecords[light].LightNoPhotonMap &&
        !object.NoPhotonMap) {
      if (Trace.ShadowsOn && Trace.CausticMapOn) ctx.CausticShadowMask = -1;
      // The gathered photons already hold this light's diffuse part, so computing it again would
      // count it twice. Reflective surfaces still need the light's highlight.
      if (Trace.PhotonIlluminationOn) {
        if (ctx.Reflection > 0)
          flags.highlightsOnly = true;
        else
          direct = false;
      } else {
        flags.photonTerm = !skipPhotons;
      }
    }
    if (direct) {
      switch (kind) {
        case LightAmbient: Add(total, AmbientLight(s, light)); break;
        case LightParallel: Add(total, ParallelLight(s, light, flags, lightImagesAllowed)); break;
        case LightLamp: Add(total, PointLight(s, light, false, flags, lightImagesAllowed)); break;
        case LightSpot: Add(total, PointLight(s, light, true, flags, lightImagesAllowed)); break;
        default: Add(total, AreaLight(s, light, flags)); break;
      }
    }
    // All three channels are practically full, and the final clamp to 1 would discard further
    // light.
    if (total[0] > 0.999 && total[1] > 0.999 && total[2] > 0.999) break;
  }
  if (!s.compare) {
    ctx.HitHighlight = s.h;
    if (ctx.Gleam > 0) Add(total, Scaled(ctx.SurfaceColour, ctx.Gleam));
    for (double& x : total) x = std::min(x, 1.0);
    ctx.Colour = total;
    return;
  }
  // In this mode the result is the surface colour dimmed by shadow alone: a colour of 0.8 with S =
  // 0.3 and U = 0.6 gives 0.4. Where no light arrives even without shadows, U is 0 and the colour
  // is kept whole.
  for (int i = 0; i < 3; ++i) {
    const double sc = ctx.SurfaceColour[i];
    double x = s.U[i] > 0 ? std::min(sc, sc * s.S[i] / s.U[i]) : sc;
    if (ctx.Transparency > 0) x *= 1 - ctx.Transparency;
    ctx.Colour[i] = x;
  }
}

// ---- Preview lighting ----------------------------------------------------------

namespace {

// Runs through the same lights as ShadeHitPoint but casts no shadow rays and uses neither photons
// nor projected images. It only reads the context and writes to result. The normal is a copy
// because it is brought to unit length here; a zero normal skips the lights and leaves only the
// gleam.
void PreviewLights(int thread, int object, const Coords3& p, const Coords3& d, Coords3 n,
                   const Coords3& s, Coords3& result, bool stopWhenFull) {
  const RayContext& ctx = RayContexts[thread];
  result = {};
  const double length = Length(n);
  if (length > 1e-9) {
    n = Scaled(n, 1 / length);
    const int lights = RenderLightCount + RenderEmitterCount;
    for (int g = 1; g <= lights; ++g) {
      bool area = false;
      const int light = LightOfWalk(g, area);
      if (light == 0) continue;
      if (!area && LightActive[light] != 1) continue;
      const LightRecord& rec = LightRecords[light];
      const Coords3 k = ToCoords(rec.LightColour);
      const double b = rec.LightContrast;
      Coords3 c{};
      const int kind = area ? 4 : LightMode[light];
      if (kind == LightAmbient) {
        c = Times(s, k);
        if (SkyDomeOn)
          c = Scaled(c, Bias(std::max(Dot(n, LightRenderDirection[light]) + 1, 0.0) / 2, b));
      } else if (kind == LightParallel) {
        const Coords3& ld = LightRenderDirection[light];
        const Coords3 v{-ld[0], -ld[1], -ld[2]};
        const double cosine = Dot(n, v);
        if (cosine > 0) {
          c = Scaled(Times(s, k), Bias(cosine, b));
          HighlightTerm(ctx, v, d, n, 1, k, c);
        }
      } else if (kind == LightLamp || kind == LightSpot) {
        const Coords3& lp = LightRenderPosition[light];
        const Coords3 r{lp[0] - p[0], lp[1] - p[1], lp[2] - p[2]};
        const double dist = Length(r);
        const bool spot = kind == LightSpot;
        // The chained conditions set q to 0 for a light that is too close or out of reach, so the
        // division by dist below is reached only with a usable distance.
        const double e = dist > 1e-9 ? Attenuation(spot, dist, rec.LightMaxDistance) : 0;
        const double q = e > 0.005 ? (spot ? SpotConeFactor(light, r, dist) : 1.0) : 0;
        if (q > 0) {
          const Coords3 v = Scaled(r, 1 / dist);
          const double cosine = Dot(n, v);
          const double f = cosine > 1e-9 ? e * Bias(cosine, b) * q : 0;
          if (f > 1e-9) {
            c = Scaled(Times(s, k), std::min(f, 1.0));
            HighlightTerm(ctx, v, d, n, e, k, c);
          }
        }
      } else if (light == object) {
        c = k;
      } else {
        int count = std::min({ObjectPointCount[light], int{rec.ShadowFeelers}, 500});
        if (count >= 1) {
          // Beyond 6 samples only an eighth of the rest is kept: 30 becomes 24 / 8 + 6 = 9, and
          // the cap of 500 becomes 67.
          if (count > 6) count = (count - 6) / 8 + 6;
          ForEachAreaSample(light, count, [&](int point) {
            const Coords3 x = PointAt(point);
            const Coords3 r{x[0] - p[0], x[1] - p[1], x[2] - p[2]};
            const double dist = Length(r);
            if (dist <= 1e-9) return;
            const double e = Attenuation(false, dist, rec.LightMaxDistance);
            const Coords3 v = Scaled(r, 1 / dist);
            const double cosine = Dot(n, v);
            if (cosine <= 1e-9) return;
            const double f = Bias(cosine, b) * e;
            if (f <= 1e-9) return;
            Add(c, Scaled(Times(s, k), std::min(f, 1.0)));
            HighlightTerm(ctx, v, d, n, e, k, c);
          });
          c = Scaled(c, 1.0 / count);
        }
      }
      Add(result, c);
      // Only the first of the two entry points below asks for this stop; the other always walks
      // the full list.
      if (stopWhenFull && result[0] > 0.999 && result[1] > 0.999 && result[2] > 0.999) break;
    }
  }
  if (ctx.Gleam > 0) Add(result, Scaled(s, ctx.Gleam));
  for (double& x : result) x = std::min(x, 1.0);
}

}  // namespace

void ComputePreviewLighting(int thread, int object, const Coords3& p, const Coords3& d,
                            const Coords3& n, const Coords3& s, Coords3& result) {
  PreviewLights(thread, object, p, d, n, s, result, true);
}

// Has no object argument: PreviewLightingObject stands in for it when deciding whether the point
// lies on an emitter.
void ComputePreviewLightingAlt(int thread, const Coords3& p, const Coords3& d, const Coords3& n,
                               const Coords3& s, Coords3& result) {
  PreviewLights(thread, PreviewLightingObject, p, d, n, s, result, false);
}

}  // namespace hv
