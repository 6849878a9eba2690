// Atmosphere and ground fog (atmosphere.h).
#include "raytrace/atmosphere.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "core/curves.h"
#include "core/maths.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/background_shading.h"
#include "raytrace/camera_space.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "raytrace/shading.h"

namespace hv {

namespace {

// Works out what the air along a ray segment does to light, as an opacity and a colour already
// multiplied by that opacity. IntegrateAir picks ground fog or plain atmosphere;
// IntegrateAtmosphere splits the segment at the top of the fog, integrates each part and lays the
// nearer over the farther. The attenuating, tinting and particle functions run the same
// integrators without lights and apply the result to a colour they are given. World heights depend
// on the current matrix and camera position, so these must be set for the view first.
double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Coords3& a) { return std::sqrt(Dot(a, a)); }

const BackgroundValues& Air() { return BackgroundSettings; }

// 1 - (1 - k)^L with k limited to 0..1, so that a density too high for its
// step gives a solid segment rather than NaN.
double OpacityOf(double k, double length) {
  k = std::clamp(k, 0.0, 1.0);
  // Written as a negation so that a NaN length also gives no air.
  if (!(length > 0)) return 0;
  return 1 - std::pow(1 - k, length);
}

// The glow added to an air colour of opacity A, then limited to 1.
void ApplyAirGlow(double opacity, Coords3& colour) {
  if (!AirTintActive || !Air().AtmosphereBOn) return;
  for (int i = 0; i < 3; ++i)
    colour[i] = std::min(colour[i] + opacity * Air().AtmosphereColourB[i] * Air().AtmosphereB, 1.0);
}

// The filter has to come first: it multiplies the colour, and would otherwise tint the glow as
// well.
void FilterAndGlow(double opacity, Coords3& colour) {
  ApplyAirTintFilter(opacity, colour);
  ApplyAirGlow(opacity, colour);
}

// Density factor of the atmosphere at one world height.
double AtmosphereFactorAt(double height) {
  // Full density up to k, then a straight fade towards g, and the constant residue above it. With
  // k = 100 and g = 300, a height of 200 gives (200 - 300) / (100 - 300) = 0.5.
  const double k = Air().AerialFogGroundHeight, g = Air().AerialFogHeight;
  if (height <= k) return 1;
  if (height <= g && g != k) return (height - g) / (k - g);
  return AtmosphereResidue;
}

// ---- Light scattered at a fog sample ----------------------------------------------

void AddScatteredLight(double a, double k, double w, const Coords3& c, Coords3& out) {
  double m = w * HazeTintShare;
  if (k > 0) m += k * w * Air().GroundFogDiffusion;
  const double l = w * HazeDirectShare;
  for (int i = 0; i < 3; ++i) out[i] += a * c[i] * (l + Air().HazeColour[i] * m);
}

Coords3 LightColourOf(int light) {
  const auto& c = LightRecords[light].LightColour;
  return {c[0], c[1], c[2]};
}

// The light's colour at the sample, its projected image when it has one;
// false when the image is black there.
bool ImageLightColour(int thread, int light, const Coords3& p, Coords3& colour) {
  // Without a map, with textures off or with no lookup installed, the plain light colour is kept
  // and the result is true.
  colour = LightColourOf(light);
  if (!LightRecords[light].MapOn || !Trace.TexturesOn || LightColourAtPointCall == nullptr)
    return true;
  if (!LightColourAtPointCall(thread, light, p, colour)) return false;
  return colour[0] >= 0.001 || colour[1] >= 0.001 || colour[2] >= 0.001;
}

// Mixes an inverse-square part with a linear one. Distance 100 of a maximum 1000 gives i = 1, so
// the weights 0.7 and 0.3 yield 0.7 + 0.3 * 0.9 = 0.97. Values of i above 1 are compressed by the
// power, so 100 becomes about 2. The distance must not be zero; callers skip samples that close to
// the lamp. Beyond the maximum the linear part turns negative and pulls the result under the
// callers' cut-off of 0.005.
double LampReach(double distance, double maximum, double near, double far) {
  if (!(maximum > 0)) return 0;
  double i = (maximum / distance) * (maximum / distance) * 0.01;
  if (i > 1) i = std::pow(i, 0.15);
  return near * i + far * (1 - distance / maximum);
}

// Turns a raw dot product into a facing term between the fog gradient and the light; without a
// gradient it is a neutral 0.5. A value at or below 1e-9 is returned undivided, which does no harm
// because AddScatteredLight ignores k unless it is positive.
double GradientTerm(bool hasGradient, double gl, double k, double contrast) {
  if (!hasGradient) return 0.5;
  if (k > 1e-9) k = BiasCurve(contrast, k) / gl;
  return k;
}

bool Saturated(const Coords3& c) { return c[0] >= 0.999 && c[1] >= 0.999 && c[2] >= 0.999; }

// Sums the light that one fog sample of weight w scatters, first from the listed lights and then
// from the emitting objects; both lists start at index 1. The point x is in the same space as the
// render positions of the lights, and each channel of the result is limited to 1.
Coords3 GatherFogLight(int thread, double w, const Coords3& x, const Coords3& g, bool hasGradient) {
  Coords3 out{};
  const double gl = hasGradient ? Length(g) : 1.0;
  // A flat gradient has no direction to compare with the lights, and its zero length would be a
  // divisor in GradientTerm.
  if (hasGradient && gl == 0) return out;
  for (int e = 1; e <= RenderLightCount; ++e) {
    const int light = RenderLightList[e];
    if (LightActive[light] != 1) continue;
    const LightRecord& rec = LightRecords[light];
    const Coords3 c = LightColourOf(light);
    switch (LightMode[light]) {
      case 0: {
        // This mode has neither direction nor distance, so it adds the same amount at every
        // sample, halved while the sky dome is on.
        const double half = SkyDomeOn ? 0.5 : 1.0;
        for (int i = 0; i < 3; ++i) out[i] += w * c[i] * Air().HazeColour[i] * half;
        break;
      }
      case 1: {
        // The gradient passed by VolumetricFog points towards thinner fog, so the negated product
        // is positive where the light's direction runs against it.
        const double k = GradientTerm(hasGradient, gl, -Dot(g, LightRenderDirection[light]),
                                      rec.LightContrast);
        Coords3 colour{};
        if (ImageLightColour(thread, light, x, colour)) AddScatteredLight(1, k, w, colour, out);
        break;
      }
      case 2: {
        const Coords3& lp = LightRenderPosition[light];
        const Coords3 u{lp[0] - x[0], lp[1] - x[1], lp[2] - x[2]};
        const double d = Length(u);
        if (d <= 1e-9) break;
        double a = LampReach(d, rec.LightMaxDistance, 0.7, 0.3);
        if (a <= 0.005) break;
        a = std::min(a, 1.0);
        const double k = GradientTerm(hasGradient, gl, Dot(g, u) / d, rec.LightContrast);
        AddScatteredLight(a, k, w, c, out);
        break;
      }
      case 3: {
        const Coords3& lp = LightRenderPosition[light];
        // Here v runs from the lamp to the sample, the reverse of u in the case above, hence the
        // minus sign in the gradient term below.
        const Coords3 v{x[0] - lp[0], x[1] - lp[1], x[2] - lp[2]};
        const double d = Length(v);
        if (d <= 1e-9) break;
        const double angle =
            SafeArcCos(Dot(LightRenderDirection[light], v) / d) * 57.29577951308232;
        // The stored range is the full cone angle in degrees; half of it is compared with the
        // angle off the axis.
        const double h = LightObjectReals[light][LightSpotRange] / 2;
        if (!(angle < h)) break;
        double a = LampReach(d, rec.LightMaxDistance, 0.2, 0.8);
        if (a <= 0.005) break;
        a = std::min(a, 1.0);
        const double e = rec.SpotInterpolation;
        if (e > 0) {
          // The edge fades over the outer part e of the half angle. With h = 30 and e = 0.5 the
          // fade starts at p = 15, and an angle of 20 keeps 1 - 5 / 15, about 0.67.
          const double p = (1 - e) * h;
          if (angle > p && h - p != 0) a *= 1 - (angle - p) / (h - p);
        }
        if (a <= 0.005) break;
        const double k =
            GradientTerm(hasGradient, gl, -Dot(g, v) / d, rec.LightContrast);
        Coords3 colour{};
        if (ImageLightColour(thread, light, x, colour)) AddScatteredLight(a, k, w, colour, out);
        break;
      }
      default: break;
    }
    // The result is limited to 1 in any case, so once every channel is practically full the
    // remaining lights and all emitters are skipped.
    if (Saturated(out)) return {std::min(out[0], 1.0), std::min(out[1], 1.0), std::min(out[2], 1.0)};
  }
  for (int e = 1; e <= RenderEmitterCount; ++e) {
    const int light = RenderEmitterList[e];
    const LightRecord& rec = LightRecords[light];
    const int points = ObjectPointCount[light];
    // The sample count is the smallest of the object's points, its feeler setting and 500.
    const int n = std::min({points, int(rec.ShadowFeelers), 500});
    if (n <= 0) continue;
    Coords3 sum{};
    const Coords3 c = LightColourOf(light);
    for (int s = 0; s < n; ++s) {
      // Spreads the samples evenly over the point list, both ends included: 10 points and n = 4
      // pick offsets 0, 3, 6 and 9. A single sample takes the last point, since n - 1 would divide
      // by zero.
      const int p = n == 1 ? ObjectLastPoint[light]
                           : ObjectFirstPoint[light] +
                                 static_cast<int>(std::floor(s * double(points - 1) / (n - 1)));
      const Coords3 u{x[0] - PointDisplayX[p], x[1] - PointDisplayY[p], x[2] - PointDisplayZ[p]};
      const double d = Length(u);
      if (d <= 1e-9) continue;
      const double a = LampReach(d, rec.LightMaxDistance, 0.7, 0.3);
      if (a <= 0.005) continue;
      double k = 0.5;
      if (hasGradient) {
        k = Dot(g, u) / d;
        if (k > 1e-9) k = BiasCurve(rec.LightContrast, k);
      }
      AddScatteredLight(a, k, w, c, sum);
    }
    // Divided by n even when some points were skipped, so points out of reach count as dark.
    for (int i = 0; i < 3; ++i) out[i] += sum[i] / n;
    if (out[0] >= 1 && out[1] >= 1 && out[2] >= 1) break;
  }
  return {std::min(out[0], 1.0), std::min(out[1], 1.0), std::min(out[2], 1.0)};
}

// ---- Ground fog -------------------------------------------------------------------

// Homogeneous fog over the inside part, heights lo..hi of it.
void HomogeneousFog(double length, double ys, double ye, double& opacity, Coords3& colour) {
  // q is the mean density factor along the segment: 1 below the fade height, falling in a straight
  // line to 0 at the top of the fog. Height changes evenly along a straight segment, so the mean
  // over height is also the mean over length.
  const double h = Air().GroundFogHeight, fade = Air().GroundFogGroundHeight;
  double q = 1;
  const double band = h - fade;
  if (Air().GroundFogGroundHeightOn && band > 0) {
    const double hi = std::max(ys, ye), lo = std::min(ys, ye), s = std::min(hi, h);
    if (s > fade) {
      if (lo >= fade) {
        q = ((h - s) + (h - lo)) / (2 * band);
      } else {
        // The segment starts below the fade: u is its share inside the band, a the factor at its
        // upper end. With h = 100, fade = 50 and heights 0 to 100, a = 0 and u = 0.5, so q = 0.25
        // + 0.5 = 0.75.
        const double a = (h - s) / band, u = (s - fade) / (s - lo);
        q = u * (a + 1) / 2 + (1 - u);
      }
    }
  }
  double t = Air().GroundFogDensity * 0.005;
  // The atmosphere inside the fog is merged here: only its mean height factor is taken from the
  // call, and its density is added to the fog's. IntegrateAtmosphere therefore must not add it
  // again for this part.
  if (AtmosphereActive) {
    double unused = 0;
    Coords3 ignored{};
    const double v = IntegrateSimpleFogHeights(unused, length, ys, ye, ignored);
    q = (v + q) * 0.5;
    t += Air().AerialFogDensity * Air().AerialFogDensity * 0.005;
  }
  opacity = OpacityOf(t * q, length);
  for (int i = 0; i < 3; ++i) colour[i] = opacity * HazeLitColour[i];
  FilterAndGlow(opacity, colour);
}

// Offsets applied to the noise lookup only; the fog's top and its fade stay where they are.
struct FogMotion {
  double Rise = 0, DriftX = 0, DriftZ = 0;
  bool On = false;
};

FogMotion FogMotionNow() {
  FogMotion m;
  if (!Air().GroundFogAnimationOn) return m;
  m.On = true;
  // Scaled by 25 over the frame rate, which is held at 1 or more to avoid dividing by zero.
  const double travel = FogTravel * 25 / std::max<int>(1, FramesPerSecond);
  const int mode = Air().GroundFogAnimationMode;
  if (mode == 0 || mode == 2) m.Rise = travel * 0.33;
  if (mode == 1 || mode == 2) {
    // The drift takes its direction from the first cloud layer.
    const double b = -(CloudLayers[0].CloudDirection + 180) * DegreesToRadians;
    m.DriftX = std::cos(b) * travel;
    m.DriftZ = -std::sin(b) * travel;
  }
  return m;
}

// The octave sum of the fog noise at q, divided by its weight sum.
double FogNoise(int slot, const Coords3& q, int octaves, double& weightSum) {
  double s = Air().VolumeScale * 0.01;
  double n = SlotNoise3DLinear(slot, q[0] * s, q[1] * s, q[2] * s);
  weightSum = 1;
  // Octave 1 has weight 1 and is already in the sum, so the loop starts at 2. It also stops at the
  // end of the weight table, whatever iteration count is set.
  for (int i = 2; i <= octaves && i < int(NoiseOctaveWeights.size()); ++i) {
    s *= 3.5;
    n += SlotNoise3DLinear(slot, q[0] * s, q[1] * s, q[2] * s) * NoiseOctaveWeights[i];
    weightSum += NoiseOctaveWeights[i];
  }
  return n / weightSum;
}

// The ray-marched noise fog from a (world) along the inside length.
void VolumetricFog(int thread, bool lightsOn, double length, const Coords3& worldStart,
                   const Coords3& worldEnd, const Coords3& cameraStart, const Coords3& cameraEnd,
                   double& opacity, Coords3& colour) {
  const double h = Air().GroundFogHeight, fade = Air().GroundFogGroundHeight;
  const double band = h - fade;
  // Maps VolumeThinOut from 0.01..1 to 1..-0.2. This offset is added to the noise, so at the top
  // setting only noise above 0.2 leaves any fog.
  const double thin = (Air().VolumeThinOut - 0.01) / 0.99 * (-1.2) + 1;
  const int slot = BackgroundObject > 0 ? ObjectRecords[BackgroundObject].RandomSlot : 0;
  const FogMotion motion = FogMotionNow();
  // A quality above 1 would make the step zero or negative and the march
  // endless; the step is kept at least 1.
  const double quality = std::clamp(Air().VolumeQuality, 0.01, 1.0);
  // Quality 1 gives a step of 1.99, quality 0.01 a step of 100.
  double step = (1.01 - quality) * 99 + 1;
  double d = Air().GroundFogDensity * 0.02 * step;
  Coords3 dw{worldEnd[0] - worldStart[0], worldEnd[1] - worldStart[1], worldEnd[2] - worldStart[2]};
  Coords3 dc{cameraEnd[0] - cameraStart[0], cameraEnd[1] - cameraStart[1],
             cameraEnd[2] - cameraStart[2]};
  // Both directions are made unit length so that one step covers the same distance in world space,
  // used for noise and height, and in camera space, used for the lights.
  NormalizeVector(dw[0], dw[1], dw[2]);
  NormalizeVector(dc[0], dc[1], dc[2]);
  Coords3 pw{worldStart[0] + dw[0] * step, worldStart[1] + dw[1] * step,
             worldStart[2] + dw[2] * step};
  Coords3 pc{cameraStart[0] + dc[0] * step, cameraStart[1] + dc[1] * step,
             cameraStart[2] + dc[2] * step};
  // t is the share of light still passing. The first sample lies one step in, so a segment no
  // longer than that step gets no fog.
  double travelled = step, t = 1;
  int litSamples = 0;
  colour = {0, 0, 0};
  const double atmosphereK = Air().AerialFogDensity * Air().AerialFogDensity;
  while (travelled < length && pw[1] < h) {
    // q is the point moved by animation and turbulence for the noise; pw stays unmoved for the
    // height tests.
    Coords3 q = pw;
    if (motion.On) {
      q[1] -= motion.Rise;
      q[0] += motion.DriftX;
      q[2] += motion.DriftZ;
    }
    const double turbulence = Air().VolumeTurbulence;
    if (turbulence > 0.01) {
      const double s = Air().VolumeScale * 0.01;
      double n = 0;
      if (motion.On) {
        // The turbulence pattern moves at another rate than the fog it distorts. With turbulence
        // 0.4, k is -0.5, so its drift is half the fog's and its rise one and a half times.
        const double k = -0.1 - turbulence;
        n = SlotNoise3DLinear(slot, (q[0] + motion.DriftX * k) * s, (q[1] + motion.Rise * k) * s,
                              (q[2] + motion.DriftZ * k) * s);
      } else {
        n = SlotNoise3DLinear(slot, q[0] * s, q[1] * s, q[2] * s);
      }
      const double e = n * turbulence * 100;
      q = {q[0] + e, q[1] + e, q[2] + e};
    }
    double sum = 1;
    const double n = FogNoise(slot, q, Air().VolumeIterations, sum);
    const double brightness = (n + 1) / 2;
    double w = n + thin;
    if (w > 1e-9) {
      // Dividing by thin + 1, the value at noise 1, makes the densest noise reach exactly d.
      w = w / (thin + 1) * d;
      if (Air().GroundFogGroundHeightOn && band > 0 && pw[1] > fade) w *= 1 - (pw[1] - fade) / band;
    }
    if (w > 1e-9) {
      w = std::min(w, 1.0);
      if (lightsOn) {
        // Each lit sample costs nine more noise lookups and a pass over the lights, so thin
        // samples and those past the limit go unlit. They add no colour but still reduce t below.
        if (litSamples <= 100 && w / d >= 0.25) {
          ++litSamples;
          Coords3 g{};
          for (int a = 0; a < 3; ++a) {
            Coords3 m = q;
            // Compares the noise 100 units back along each axis with the noise here. A positive
            // component means the fog gets thinner in the positive direction, so g acts like an
            // outward normal.
            m[a] -= 100;
            double s = Air().VolumeScale * 0.01, na = 0;
            for (int o = 1; o <= 3; ++o, s *= 3.5)
              na += SlotNoise3DLinear(slot, m[0] * s, m[1] * s, m[2] * s) *
                    (o == 1 ? 1.0 : NoiseOctaveWeights[o]);
            // Brought to the same 0..1 form as brightness before the subtraction, so that the two
            // can be compared.
            g[a] = (na / 1.75 + 1) / 2 - brightness;
          }
          const Coords3 c = GatherFogLight(thread, w, pc, g, true);
          for (int i = 0; i < 3; ++i) colour[i] += t * c[i];
        }
      } else {
        for (int i = 0; i < 3; ++i) colour[i] += t * w * HazeLitColour[i];
      }
      // Must follow the colour sums: a sample is dimmed by the fog in front of it, not by its own
      // opacity.
      t *= 1 - w;
      if (t < MarchCutOff) break;
    }
    // The atmosphere within the fog is marched along with it, also where the noise leaves a gap,
    // which is why IntegrateAtmosphere adds none for this part.
    if (AtmosphereActive) {
      const double wa = std::min(step * 0.005 * atmosphereK * AtmosphereFactorAt(pw[1]), 1.0);
      for (int i = 0; i < 3; ++i) colour[i] += t * wa * HazeLitColour[i];
      t *= 1 - wa;
      if (t < MarchCutOff) break;
    }
    travelled += step;
    for (int i = 0; i < 3; ++i) {
      pw[i] += dw[i] * step;
      pc[i] += dc[i] * step;
    }
    // Steps grow by 1% each, after the points have moved by the old step. The density is
    // recomputed with the step so that fog per unit of length does not change with it.
    step *= 1.01;
    d = Air().GroundFogDensity * 0.01 * step;
  }
  opacity = 1 - t;
  FilterAndGlow(opacity, colour);
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------

Coords3 WorldDirectionOf(const Coords3& d) {
  // Rotation only; WorldPointOf adds the camera position for points.
  const LoadedMatrix& m = CurrentMatrix;
  return {m.m11 * d[0] + m.m12 * d[1] + m.m13 * d[2], m.m21 * d[0] + m.m22 * d[1] + m.m23 * d[2],
          m.m31 * d[0] + m.m32 * d[1] + m.m33 * d[2]};
}

Coords3 WorldPointOf(const Coords3& p) {
  const Coords3 w = WorldDirectionOf(p);
  return {w[0] + ViewCameraPosX, w[1] + ViewCameraPosY, w[2] + ViewCameraPosZ};
}

double WorldHeightOf(const Coords3& p) {
  // The second row of WorldPointOf alone, for callers that need just the height.
  const LoadedMatrix& m = CurrentMatrix;
  return m.m21 * p[0] + m.m22 * p[1] + m.m23 * p[2] + ViewCameraPosY;
}

void ApplyAirTintFilter(double opacity, Coords3& colour) {
  if (!AirTintActive || !Air().AtmosphereROn) return;
  const double s = Air().AtmosphereR;
  // The factor runs from 1 at opacity 0 to the full tint at opacity 1. With opacity 0.5, strength
  // 1 and a tint channel of 0.4 it is 0.5 * 0.4 + 0.5 = 0.7.
  for (int i = 0; i < 3; ++i)
    colour[i] *= opacity * (s * Air().AtmosphereColourR[i] + (1 - s)) + (1 - opacity);
}

void BlendAtmosphereColour(double opacity, Coords3& c, const Coords3& air) {
  // Also leaves the colour alone when the opacity is NaN.
  if (!(opacity > 0)) return;
  if (opacity >= SolidAirOpacity) {
    c = air;
    return;
  }
  const bool tint = AirTintActive && Air().AtmosphereROn;
  const double s = Air().AtmosphereR;
  for (int i = 0; i < 3; ++i) {
    double v = (1 - opacity) * c[i];
    if (tint) v *= (1 - opacity) + opacity * (s * Air().AtmosphereColourR[i] + 1 - s);
    // The air colour already carries its opacity, so it is added unscaled; multiplying it again
    // would darken the haze.
    c[i] = std::min(air[i] + v, 1.0);
  }
}

// ---- Integrators ----------------------------------------------------------------

double IntegrateSimpleFogHeights(double& opacity, double length, double ys, double ye,
                                 Coords3& colour) {
  // Returns the mean density factor over the segment's heights, which HomogeneousFog uses by
  // itself, and sets opacity and colour from it. A segment wholly above the world limit returns 0
  // with both left at zero.
  opacity = 0;
  colour = {0, 0, 0};
  const double top = WorldHalfLimit + 1;
  double l = 0;
  if (ys <= top && ye <= top) {
    l = length;
  } else if (ys > top && ye > top) {
    return 0;
  } else {
    // Only the part below the limit counts. With top = 1000 and heights 900 to 1100, f is 0.5 and
    // half the length remains.
    const double f = (top - ys) / (ye - ys);
    l = ye > top ? length * f : length * (1 - f);
  }
  const double hi = std::min(std::max(ys, ye), top), lo = std::min(ys, ye);
  const double g = Air().AerialFogHeight, k = Air().AerialFogGroundHeight, span = hi - lo;
  // Stays 1 when the whole segment lies at or below k. The branches otherwise weight each height
  // zone by its share of the span: residue above g, a linear fade between, full density below k.
  double v = 1;
  if (hi >= g && lo >= g) {
    v = AtmosphereResidue;
  } else if (hi >= k && hi <= g && lo >= k && lo <= g) {
    v = g != k ? std::max(AtmosphereResidue, ((g - lo) + (g - hi)) / (2 * (g - k)))
               : AtmosphereResidue;
  } else if (hi > k || lo > k) {
    if (hi > k && hi <= g && lo <= k) {
      const double gg = (g - hi) / (g - k), f = (hi - k) / span;
      v = f * (gg + 1) / 2 + (1 - f);
    } else if (hi >= g && lo >= k && lo <= g) {
      const double gg = std::max(AtmosphereResidue, 0.5 * (g - lo) / (g - k));
      const double f = (hi - g) / span;
      v = (1 - f) * gg + AtmosphereResidue * f;
    } else {
      // The segment crosses all three zones. With k = 100, g = 300 and heights 0 to 400, m = 0.25
      // and p = 0.5, so v = 0.25 * residue + 0.25 + 0.25.
      const double m = (hi - g) / span, p = (hi - k) / span - m;
      v = AtmosphereResidue * m + 0.5 * p + (1 - p - m);
    }
  }
  // The clamp in OpacityOf does not stop a NaN, which would otherwise reach the opacity and
  // colour.
  if (!std::isfinite(v)) v = 1;
  const double density = Air().AerialFogDensity;
  // The density setting acts squared: 0.5 gives 0.00125 per unit of length at full height factor.
  opacity = OpacityOf(density * density * 0.005 * v, l);
  for (int i = 0; i < 3; ++i) colour[i] = opacity * HazeLitColour[i];
  FilterAndGlow(opacity, colour);
  return v;
}

double IntegrateSimpleFog(double& opacity, double length, const Coords3& start, const Coords3& end,
                          Coords3& colour) {
  return IntegrateSimpleFogHeights(opacity, length, WorldHeightOf(start), WorldHeightOf(end),
                                   colour);
}

void IntegrateAtmosphere(int thread, bool lightsOn, double& opacity, double length,
                         const Coords3& start, const Coords3& end, Coords3& colour) {
  opacity = 0;
  colour = {0, 0, 0};
  const Coords3 ws = WorldPointOf(start), we = WorldPointOf(end);
  const double ys = ws[1], ye = we[1], h = Air().GroundFogHeight;
  // State 0 is wholly above the fog, 1 starts in it and leaves, 2 enters it from above, 3 is
  // wholly inside. With h = 100, heights 50 to 150 and length 200, f is 0.5 and inside is 100,
  // state 1.
  int state = 0;
  double inside = 0, f = 0;
  if (ys > h && ye > h) {
    state = 0;
  } else if (ys <= h && ye <= h) {
    state = 3, inside = length;
  } else {
    f = (h - ys) / (ye - ys);
    if (ye > h) state = 1, inside = f * length;
    else state = 2, inside = length - f * length;
  }
  const double crossing = ys + f * (ye - ys);
  if (state != 0) {
    double a = 0, b = 1;  // fractions of the segment the fog part spans
    if (state == 1) b = f;
    if (state == 2) a = f;
    auto along = [&](const Coords3& p, const Coords3& q, double t) {
      return Coords3{p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
    };
    const double y0 = state == 2 ? crossing : ys, y1 = state == 1 ? crossing : ye;
    if (Air().GroundFogVolumeOn)
      VolumetricFog(thread, lightsOn, inside, along(ws, we, a), along(ws, we, b),
                    along(start, end, a), along(start, end, b), opacity, colour);
    else
      HomogeneousFog(inside, y0, y1, opacity, colour);
  }
  // Adds the atmosphere for the part above the fog. State 3 needs nothing here, since both fog
  // functions have already included it.
  if (AtmosphereActive) {
    double aa = 0;
    Coords3 ca{};
    switch (state) {
      case 0: IntegrateSimpleFogHeights(opacity, length, ys, ye, colour); break;
      case 1:
        if (opacity < SolidAirOpacity) {
          IntegrateSimpleFogHeights(aa, length - inside, crossing, ye, ca);
          // The fog is nearer the start, so it dims the air behind it. Opacities combine through
          // what they let pass: 0.5 and 0.5 give 0.75.
          for (int i = 0; i < 3; ++i) colour[i] = ca[i] * (1 - opacity) + colour[i];
          opacity = 1 - (1 - aa) * (1 - opacity);
        }
        break;
      case 2:
        // Here the clear air is nearer and the fog lies behind it, so the roles are swapped; solid
        // air hides the fog altogether.
        IntegrateSimpleFogHeights(aa, length - inside, ys, crossing, ca);
        if (aa >= SolidAirOpacity) {
          opacity = aa, colour = ca;
        } else {
          for (int i = 0; i < 3; ++i) colour[i] = ca[i] + (1 - aa) * colour[i];
          opacity = 1 - (1 - aa) * (1 - opacity);
        }
        break;
      default: break;
    }
  }
  for (double& c : colour) c = std::min(c, 1.0);
}

void IntegrateAir(int thread, double length, const Coords3& start, const Coords3& end,
                  double& opacity, Coords3& colour) {
  opacity = 0;
  colour = {0, 0, 0};
  // Ground fog goes first because its integrator also covers the atmosphere. With neither active,
  // opacity and colour stay zero.
  if (GroundFogActive)
    IntegrateAtmosphere(thread, FogLightingOn != 0, opacity, length, start, end, colour);
  else if (AtmosphereActive)
    IntegrateSimpleFog(opacity, length, start, end, colour);
}

namespace {
double UnlitAir(int thread, double length, const Coords3& start, const Coords3& end) {
  // Lights affect only the colour, never the opacity, so they are left off to save their cost.
  double opacity = 0;
  Coords3 colour{};
  if (GroundFogActive)
    IntegrateAtmosphere(thread, false, opacity, length, start, end, colour);
  else if (AtmosphereActive)
    IntegrateSimpleFog(opacity, length, start, end, colour);
  return opacity;
}
}  // namespace

void AttenuateThroughAtmosphere(int thread, double length, const Coords3& start,
                                const Coords3& end, Coords3& colour) {
  // For light passing through the air: it is tinted and dimmed, but the air's own colour is not
  // added.
  const double a = UnlitAir(thread, length, start, end);
  if (a >= SolidAirOpacity) {
    colour = {0, 0, 0};
    return;
  }
  ApplyAirTintFilter(a, colour);
  for (double& c : colour) c *= 1 - a;
}

bool AttenuateBytesThroughAtmosphere(int thread, double length, const Coords3& start,
                                     const Coords3& end, std::uint8_t& r, std::uint8_t& g,
                                     std::uint8_t& b) {
  const double a = UnlitAir(thread, length, start, end);
  // The bytes are left as they were when nothing gets through, so the caller must check the
  // result.
  if (a >= SolidAirOpacity) return false;
  Coords3 c{double(r), double(g), double(b)};
  ApplyAirTintFilter(a, c);
  auto byte = [&](double v) {
    // Dimmed, rounded and limited in one go: a channel of 200 at opacity 0.25 without tint becomes
    // 150.
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * (1 - a)), 0.0, 255.0));
  };
  r = byte(c[0]), g = byte(c[1]), b = byte(c[2]);
  return true;
}

double TintThroughAtmosphere(int thread, double length, const Coords3& start, const Coords3& end,
                             Coords3& colour) {
  // Only the tint is applied; dimming by 1 - a is left to the caller, which gets the opacity back.
  const double a = UnlitAir(thread, length, start, end);
  ApplyAirTintFilter(a, colour);
  return a;
}

double FogParticleColour(int thread, double length, const Coords3& start, const Coords3& end,
                         Coords3& colour) {
  // Unlike IntegrateAir, the fog is integrated without lights whatever FogLightingOn says, and its
  // colour is then laid over the particle's.
  double a = 0;
  Coords3 air{};
  if (GroundFogActive)
    IntegrateAtmosphere(thread, false, a, length, start, end, air);
  else if (AtmosphereActive)
    IntegrateSimpleFog(a, length, start, end, air);
  BlendAtmosphereColour(a, colour, air);
  return a;
}

}  // namespace hv
