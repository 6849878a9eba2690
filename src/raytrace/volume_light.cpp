// Volumetric light along rays (volume_light.h).
#include "raytrace/volume_light.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "environment/lights.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "raytrace/shadow_rays.h"

namespace hv {

namespace {

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Coords3 Minus(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Coords3 Cross(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Coords3 Corner(int point) { return {PointDisplayX[point], PointDisplayY[point], PointDisplayZ[point]}; }

// Distance along d at which the ray from o crosses the facet, or -1.
double FacetCrossing(int f, const Coords3& o, const Coords3& d) {
  const Coords3 a = Corner(FacetV1[f]), b = Corner(FacetV2[f]), c = Corner(FacetV3[f]);
  const Coords3 e1 = Minus(b, a), e2 = Minus(c, a);
  // Solves o + t*d = a + u*e1 + v*e2 by Cramer's rule, with p and q as the shared cross products;
  // u and v are the barycentric weights of corners b and c.
  const Coords3 p = Cross(d, e2);
  const double det = Dot(e1, p);
  // A determinant near zero means the ray runs parallel to the facet or the facet has no area, and
  // the divisions below would blow up.
  if (std::fabs(det) <= 1e-12) return -1;
  const Coords3 s = Minus(o, a);
  const double u = Dot(s, p) / det;
  if (u < 0 || u > 1) return -1;
  const Coords3 q = Cross(s, e1);
  const double v = Dot(d, q) / det;
  if (v < 0 || u + v > 1) return -1;
  const double t = Dot(e2, q) / det;
  // A crossing at or behind the ray's start counts as none.
  return t > 1e-5 ? t : -1;
}

}  // namespace

void OpenVolumetricConeMeshes() {
  for (int e = 1; e <= RenderLightCount; ++e) {
    const int light = RenderLightList[e];
    if (IsVolumetricSpot(light)) ObjectOpen[light] = 1;
  }
}

int VolumeSampleCount(double length, int quality, bool shadowTest) {
  quality = std::clamp(quality, 1, 100);
  // The clamp above keeps the divisor at 1 or more. At quality 80 a step is about 5 units, so a
  // length of 400 gives 80, under the cap of 240, and 79 is returned.
  double n = std::nearbyint(length / ((105 - quality) * 0.2));
  n = std::nearbyint(std::min(n, quality * 3.0));
  if (!shadowTest) n = std::min(n, 100.0);
  n = std::max(n, 10.0);
  return static_cast<int>(n) - 1;
}

Coords3 LightAtVolumeSample(int thread, int light, bool shadowTest, const Coords3& x) {
  RayContext& c = RayContexts[thread];
  // Cleared before any early return, and needed without a shadow test too, since the checks below
  // read these fields either way.
  c.ShadowBlocked = 0;
  c.ShadowFilterCount = 0;
  c.ShadowFilterRecorded = 0;
  Coords3 colour{};
  const Coords3 v = Minus(x, LightRenderPosition[light]);
  const double r = std::sqrt(Dot(v, v));
  if (r == 0) return colour;
  // The angle off the spot's axis in degrees; the clamp stops rounding from pushing the cosine
  // outside acos's domain.
  const double theta =
      std::fabs(std::acos(std::clamp(Dot(v, LightRenderDirection[light]) / r, -1.0, 1.0))) *
      57.29577951308232;
  const double half = LightObjectReals[light][LightSpotRange] / 2;
  if (half < theta) return colour;
  const LightRecord& rec = LightRecords[light];
  const double m = rec.LightMaxDistance;
  if (!(m > 0)) return colour;
  // Falloff mixes a damped inverse square with a linear fade. With m = 1000 and r = 500, b is 0.04
  // and e is 0.008 + 0.4 = 0.408; at r = m, e is 0.002 and the sample is black.
  double b = (m / r) * (m / r) * 0.01;
  if (b > 1) b = std::pow(b, 0.15);
  double e = b * 0.2 + (1 - r / m) * 0.8;
  if (e <= 0.005) return colour;
  e = std::min(e, 1.0);
  if (shadowTest) {
    c.CausticShadowMask = 0;
    c.ShadowLight = light;
    CastShadowRay(thread, light, r, x, {-v[0] / r, -v[1] / r, -v[2] / r});
  }
  if (c.ShadowBlocked != 0) return colour;
  colour = {rec.LightColour[0] * e, rec.LightColour[1] * e, rec.LightColour[2] * e};
  const double sigma = rec.SpotInterpolation;
  if (sigma > 0) {
    // Full light inside angle i, then a linear fade to the cone's edge. With half = 30 and sigma =
    // 0.5, i is 15, and theta = 20 keeps two thirds.
    const double i = (1 - sigma) * half;
    if (theta > i && half - i != 0)
      for (double& k : colour) k *= 1 - (theta - i) / (half - i);
  }
  if (c.ShadowFilterRecorded)
    for (int k = 1; k <= std::min<int>(c.ShadowFilterCount, MaxShadowFilters); ++k)
      for (int i = 0; i < 3; ++i) colour[i] *= ShadowFilterList[thread][k][i];
  return colour;
}

bool VolumetricLightAlongRay(int thread, double distance, double& lightDistance,
                             const Coords3& o, Coords3& q, const Coords3& d, Coords3& colour) {
  RayContext& c = RayContexts[thread];
  const int skip = c.SkipObject;
  colour = {0, 0, 0};
  lightDistance = 0;
  int contributing = 0;
  for (int e = 1; e <= RenderLightCount; ++e) {
    const int light = RenderLightList[e];
    if (!IsVolumetricSpot(light)) continue;
    const LightRecord& rec = LightRecords[light];
    double a = NoHitDistance, b = NoHitDistance;
    int count = 0;
    for (int f = ObjectFirstFacet[light]; f <= ObjectLastFacet[light] && count < 2; ++f) {
      const double t = FacetCrossing(f, o, d);
      if (t < 0) continue;
      // Crossings within 0.01 of the first count as the same one, as when the ray passes through
      // an edge shared by two facets.
      if (count == 0) a = t, count = 1;
      else if (std::fabs(t - a) > 0.01) b = t, count = 2;
    }
    Coords3 p1{o[0] + a * d[0], o[1] + a * d[1], o[2] + a * d[2]};
    Coords3 p2{o[0] + b * d[0], o[1] + b * d[1], o[2] + b * d[2]};
    if (count == 1) {
      // The ray starts inside the cone when the camera does.
      const Coords3& lp = LightRenderPosition[light];
      // Positions are in camera space, so the camera is the origin and this vector runs from the
      // light to it.
      const Coords3 v{-lp[0], -lp[1], -lp[2]};
      const double lv = std::sqrt(Dot(v, v));
      const double half = LightObjectReals[light][LightSpotRange] / 2;
      if (lv != 0 && a > 0.01 &&
          SafeArcCos(Dot(v, LightRenderDirection[light]) / lv) * 57.29577951308232 < half) {
        p2 = p1, b = a;
        p1 = {0, 0, 0}, a = 0;
        count = 2;
      }
    }
    if (count != 2) continue;
    if (b < a) std::swap(a, b), std::swap(p1, p2);
    // The cone begins behind the ray's hit, so nothing of it is seen.
    if (!(a < distance)) continue;
    ++contributing;
    const bool shadowTest = Trace.ShadowsOn && VolumeLightShadowsOn && rec.VolumetricShadows &&
                            !rec.LightNoShadow;
    const Coords3 seg = Minus(p2, p1);
    const double l = std::sqrt(Dot(seg, seg));
    const int n = std::max(1, VolumeSampleCount(l, VolumeLightQuality, shadowTest));
    const Coords3 delta{seg[0] / n, seg[1] / n, seg[2] / n};
    const double lambda = l / n;
    Coords3 x{p1[0] + delta[0], p1[1] + delta[1], p1[2] + delta[2]};
    // The sum starts with the first sample's distance and gains one more after each step, so it
    // holds j + 1 terms. With a = 10, lambda = 2 and three samples it is 12 + 14 + 16 + 18, a mean
    // of 15.
    double xd = a + lambda, sum = xd;
    Coords3 total{};
    int j = 0;
    // Holds while this cone is sampled; the value saved on entry goes back after the loop, as the
    // context belongs to the ray being traced.
    c.SkipObject = light;
    // Stops at the hit even if the cone goes on behind it.
    while (xd < distance && j < n - 2) {
      const Coords3 s = LightAtVolumeSample(thread, light, shadowTest, x);
      for (int i = 0; i < 3; ++i) total[i] += s[i], x[i] += delta[i];
      xd += lambda;
      sum += xd;
      ++j;
    }
    c.SkipObject = skip;
    // Averages over the samples actually taken, so the step count does not change the brightness;
    // with none taken the cone adds no colour but still counts as contributing.
    if (j > 0)
      for (int i = 0; i < 3; ++i) colour[i] += total[i] * (rec.VolumetricIntensity / j);
    lightDistance += sum / (j + 1);
  }
  if (contributing > 0) {
    // Each contributing cone weighs the same here, however bright it is; without one, q stays as
    // the caller left it.
    lightDistance /= contributing;
    q = {o[0] + lightDistance * d[0], o[1] + lightDistance * d[1], o[2] + lightDistance * d[2]};
  }
  return contributing > 0;
}

}  // namespace hv
