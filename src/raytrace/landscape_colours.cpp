// Landscape colour layers (landscape_colours.h).
#include "raytrace/landscape_colours.h"

#include <algorithm>
#include <cmath>

#include "core/curves.h"
#include "core/maths.h"
#include "materials/material_table.h"
#include "raytrace/camera_space.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// Octave sum of the colour mix and the patches: the first octave in 3-D,
// the later ones in the x-z plane with frequency x growth.
void OctaveNoise(int slot, double f, double growth, int octaves, double U, double V, double W,
                 double& z, double& total) {
  z = SlotNoise3D(slot, f * U, f * V, f * W);
  total = 1;
  // The cap of 12 is the last index of NoiseOctaveWeights. Three octaves give total = 1 + 0.5 +
  // 0.25 = 1.75, which callers use to normalise z.
  for (int i = 2; i <= std::min(octaves, 12); ++i) {
    f *= growth;
    const double weight = NoiseOctaveWeights[static_cast<std::size_t>(i)];
    z += weight * SlotNoise2D(slot, f * U, f * W);
    total += weight;
  }
}

}  // namespace

// The sign of heightLimit picks the side: from the bottom when it is 0 or more, from the top when
// negative. With limit 0.6 and blend 0.5, t = 0.2 gives 1, t = 0.45 gives 0.5 and t = 0.6 gives 0.
double LandscapeHeightCover(double t, double heightLimit, double heightBlend) {
  const double k = heightLimit >= 0 ? t : 1 - t;
  const double l = std::fabs(heightLimit);
  // The negated test also turns NaN into 0. Past it and the next test, m * l <= k < l holds, so
  // the divisor is positive.
  if (!(k < l)) return 0;
  const double m = 1 - heightBlend;
  if (k < m * l) return 1;
  return 1 - (k - m * l) / (l - m * l);
}

// With p = 30 and slopeBlend 0.5 the border runs from 15 to 30 degrees, so q = 20 gives 1 - 5/15 =
// 0.67. A blend of 0 makes r equal p and never reaches the division.
double LandscapeSlopeCover(double q, double p, double slopeBlend) {
  if (!(q < p)) return 0;
  const double r = p - p * slopeBlend;
  return q >= r ? 1 - (q - r) / (p - r) : 1;
}

void EvaluateLandscapeLayers(int thread, int object, int material, double, double blur,
                             const Coords3& point, const Coords3& normal, double U, double V,
                             double W, bool damping, bool full, double& a, double& b, double& c) {
  RayContext& ctx = RayContexts[thread];
  const std::size_t mk = static_cast<std::size_t>(material);
  const MaterialRecord& m = MaterialRecords[mk];
  const auto& layers = MaterialLandscapeLayers[mk];
  const int slot = m.RandomColumn;
  const LoadedMatrix& view = CurrentMatrix;
  const double worldY = point[0] * view.m21 + point[1] * view.m22 + point[2] * view.m23 + ViewCameraPosY;
  // The object's world height range as drawn at this frame.
  const double low = ObjectBoxDisplay[object][2], high = ObjectBoxDisplay[object][3];
  double relative = 0;
  // An object without height keeps relative at 0 instead of dividing by zero.
  if (high != low) relative = worldY > high ? 1 : (worldY < low ? 0 : (worldY - low) / (high - low));
  const double scale = ctx.LayerScale != 0 ? ctx.LayerScale : 1;
  // The steepness is worked out once, for the first layer that passes the height test, and reused
  // by later layers.
  bool slopeReady = false;
  double steepness = 0;
  for (const LandscapeColourLayer& layer : layers) {
    if (!layer.On) continue;
    // s is kept for the slope limit below, so one noise value shifts both borders of the layer.
    double s = 0, t = relative;
    if (layer.RandomOn) {
      double k = layer.RandomScale * 0.05 + 0.01;
      s = SlotNoise3D(slot, k * U, k * V, k * W);
      for (int i = 2; i <= 3; ++i) {
        k *= 3;
        s += NoiseOctaveWeights[static_cast<std::size_t>(i)] * SlotNoise2D(slot, k * U, k * W);
      }
      t = std::clamp(relative + s * layer.RandomScale * 0.453082, 0.0, 1.0);
    }
    double cover = LandscapeHeightCover(t, layer.Height, layer.HeightBlend);
    if (cover <= 0) continue;
    if (!slopeReady) {
      slopeReady = true;
      const double hx = normal[0] * view.m11 + normal[1] * view.m12 + normal[2] * view.m13;
      const double up = normal[0] * view.m21 + normal[1] * view.m22 + normal[2] * view.m23;
      const double hz = normal[0] * view.m31 + normal[1] * view.m32 + normal[2] * view.m33;
      // A level upward face has steepness 0. A downward face gets 90 + 1 = 91, which a limit of 90
      // or less rejects.
      const double e = up >= 0 ? AngleOfVector(std::sqrt(hx * hx + hz * hz), up) * RadiansToDegrees : -1;
      steepness = 90 - e;
    }
    double limit = layer.Angle;
    if (layer.RandomOn) limit = std::clamp(layer.RandomScale * s * 45 + limit, 0.1, 90.0);
    const double slope = LandscapeSlopeCover(steepness, limit, layer.AngleBlend);
    if (slope <= 0) continue;
    cover *= slope;

    Coords3 colour{layer.Colour[0], layer.Colour[1], layer.Colour[2]};
    const Coords3 second{layer.SecondColour[0], layer.SecondColour[1], layer.SecondColour[2]};
    if (layer.ColourMixOn) {
      double z = 0, total = 1;
      OctaveNoise(slot, layer.ColourMixScale * 0.2 / scale, 2, layer.ColourMixIterations, U, V, W, z, total);
      // Maps z from -total..total to 1..0 of the second colour: z = 0 mixes both colours equally.
      const double mix = (z + total) / (2 * total);
      for (int ch = 0; ch < 3; ++ch) colour[ch] = mix * colour[ch] + (1 - mix) * second[ch];
      // Blur fades the noise into the plain average of the two colours, reached at blur 1.
      if (blur > 0)
        for (int ch = 0; ch < 3; ++ch)
          colour[ch] = (1 - blur) * colour[ch] + blur * (layer.Colour[ch] + second[ch]) / 2;
    }
    double patch = 1;
    if (layer.PatchyOn) {
      double z = 0, total = 1;
      OctaveNoise(slot, layer.ColourMixScale * 0.1 / scale, 6, layer.ColourMixIterations, U, V, W, z, total);
      // Patchiness lifts g towards 1: with Patchiness 1, total 1 and z = -0.5 it is 1.5 / 3 = 0.5.
      const double g = (2 * layer.Patchiness + z) / (2 * layer.Patchiness + total);
      patch = g > 0 ? BiasCurve((1 - layer.PatchBlend) * 0.8 + 0.2, std::min(g, 1.0)) : 0;
      for (int ch = 0; ch < 3; ++ch)
        colour[ch] = patch > 0 ? patch * colour[ch] + (1 - patch) * ctx.SurfaceColour[ch] : ctx.SurfaceColour[ch];
    }
    // Blends over the result of the earlier layers, so layer order matters. A patch of 0.5 under a
    // cover of 0.5 leaves the layer a quarter of the colour.
    for (int ch = 0; ch < 3; ++ch)
      ctx.SurfaceColour[ch] = cover * colour[ch] + (1 - cover) * ctx.SurfaceColour[ch];
    if (layer.Snow && cover > 0.01) {
      for (double& ch : ctx.SurfaceColour) ch *= 0.3 * cover + 1;
      ctx.HighlightExponent = 26 - 25 * std::max<double>(cover, m.Shininess);
      ctx.ReflectionAmount = std::max(ctx.ReflectionAmount, 0.2 * cover);
      const LandscapeColourLayer& top = layers[2];
      for (int ch = 0; ch < 3; ++ch)
        ctx.HighlightColour[ch] = (double{top.Colour[ch]} + top.SecondColour[ch]) / 2;
    }
    if (damping && !layer.NoiseAdd) {
      // The square root keeps more bump than a linear fade: a cover of 0.75 keeps half.
      const double keep = std::sqrt(std::max(0.0, 1 - (layer.PatchyOn ? std::min(patch, cover) : cover)));
      a *= keep, b *= keep, c *= keep;
    }
    if (full && layer.NoiseDistortionOn && (patch != 0 || !layer.PatchyOn) && ctx.DetailWeight > 0.005) {
      // Detail lowers the octave count: weight 0.5 with 5 iterations gives 2, and at least one
      // octave runs.
      const int n = std::max(1, static_cast<int>(std::floor(ctx.DetailWeight * layer.NoiseIterations)));
      const double amplitude = layer.NoiseDistortion * cover * (layer.PatchyOn ? patch : 1);
      double f = layer.NoiseDistortionScale / scale;
      const auto& d = layer.NoiseDistortionXyz;
      for (int i = 1; i <= n; ++i) {
        const double k = ctx.DetailWeight / i;
        if (k <= 0.005) break;
        double ga = 0, gb = 0, gc = 0;
        if (i == 1)
          ComputeSlotNoiseGradient(slot, U, V, W, f, std::min(n, 2), d[0], d[1], d[2], amplitude, 1000, ga, gb, gc);
        else
          ComputeSlotNoiseGradient2D(slot, U, W, f, std::min(n, 2), d[0], d[1], d[2], amplitude, 1000, ga, gb, gc);
        a += ga * k, b += gb * k, c += gc * k;
        f *= 3;
      }
      ctx.BumpPresent = 1;
      // Later layers now fade the bump sums, including this layer's share, even if the caller did
      // not ask for damping.
      damping = true;
    }
  }
}

}  // namespace hv
