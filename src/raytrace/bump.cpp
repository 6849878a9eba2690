// Bump of the material layers (bump.h).
//
// Contents: waves / noise and roughness / bitmap bump
#include "raytrace/bump.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "core/frames.h"
#include "core/maths.h"
#include "materials/material_table.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"

namespace hv {

// ---- Waves ------------------------------------------------------------------------

double WaveTravel(int material, int frame) {
  const MaterialWaveRecord& wave = MaterialWave[static_cast<std::size_t>(material)];
  // The rate is based on 25 frames per second: at 50 the step per frame halves, so the waves cover
  // the same distance per second. In-between frames and fields shorten it likewise. Velocity 0.1
  // at 25 fps moves 5 units per frame, or 1 with four blur steps.
  double speed = wave.Velocity * 50.0;
  if (Trace.MotionBlurActive) speed /= Trace.MotionBlurSteps + 1;
  if (FieldRenderActive) speed *= 0.5;
  speed *= 25.0 / std::max<int>(FramesPerSecond, 1);
  // A material that is not animated gets the constant offset of a single frame.
  return speed * (wave.Animated ? frame : 1);
}

void ComputeWaveBump(int thread, int material, double u, double w, double& a, double& b,
                     double& c) {
  const MaterialWaveRecord& wave = MaterialWave[static_cast<std::size_t>(material)];
  // The point is turned into the wave's axes, scaled along p only and turned back. A Distance of
  // 0.5 halves p, which stretches the pattern to twice its length in that direction; 0 leaves it
  // alone.
  const double theta = (wave.Direction + 90.0) * DegreesToRadians;
  const double ct = std::cos(theta), st = std::sin(theta);
  double p = u * ct + w * st;
  const double q = -u * st + w * ct;
  p *= 1 - wave.Distance;
  const double u1 = p * ct - q * st, w1 = p * st + q * ct;
  const double d = WaveTravel(material, Trace.CurrentFrame);
  const double phi = -(wave.Direction + 180.0) * DegreesToRadians;
  // The drift runs at right angles to the stretched axis: for Direction 0 the stretch is along w
  // and the sample point moves by -d along u.
  const double u2 = u1 + d * std::cos(phi), w2 = w1 - d * std::sin(phi);
  const double f = wave.HorizontalScale * 0.3;
  // The drift also advances the third noise coordinate, so the waves change shape while they
  // travel.
  const double t = f * d * 0.125;
  auto height = [&](double x, double z) {
    // With Period set, the folded noise peaks in sharp ridges where the noise crosses zero, at
    // half the frequency.
    double h = wave.Period ? 1 - std::fabs(LatticeNoise3D(WaveNoiseSeed, f * x / 2, t / 2, f * z / 2))
                           : LatticeNoise3D(WaveNoiseSeed, f * x, t, f * z);
    double amplitude = wave.FrequencyScale, m = 1;
    // Iterations counts the octaves beyond the base one. FrequencyScale 1 with two iterations adds
    // weights 0.5 and 0.25 at 2 and 4 times the frequency.
    for (int j = 2; j <= wave.Iterations + 1; ++j) {
      amplitude /= 2;
      m *= 2;
      h += amplitude * LatticeNoise3D(WaveNoiseSeed, m * f * x, m * t, m * f * z);
    }
    return h;
  };
  const double h0 = height(u2, w2), h1 = height(u2 - 0.1, w2 - 0.1), h2 = height(u2 + 0.1, w2 - 0.1);
  // This is the cross product of the two edges from the centre sample to the others. The fixed
  // 0.02 is twice the squared 0.1 spacing; it keeps the length above zero and makes a flat field
  // give (0, 1, 0).
  double nx = 0.1 * (h1 - h2), ny = 0.02, nz = 0.1 * (h1 - h0) + 0.1 * (h2 - h0);
  NormalizeVector(nx, ny, nz);
  const double detail = RayContexts[thread].DetailWeight;
  // The strength is applied after normalizing and only in the plane, so the result is generally
  // not a unit vector.
  a = nx * detail * wave.VerticalScale * 10;
  b = ny;
  c = nz * detail * wave.VerticalScale * 10;
}

// ---- Noise and roughness ---------------------------------------------------------------

void AddNoiseBump(VolumeWork& work) {
  const MaterialRecord& m = MaterialRecords[static_cast<std::size_t>(work.Material)];
  RayContext& c = RayContexts[work.Thread];
  // The negated comparison also rejects a NaN weight, and the LayerScale test protects the
  // division below.
  if (!work.Full || !m.BumpOn || (m.BumpKind != 4 && m.BumpKind != 5) || !(c.DetailWeight > 0.005) ||
      c.LayerScale == 0)
    return;
  const bool undistorted = m.BumpKind == 5;
  const double x = undistorted ? work.U : work.u, y = undistorted ? work.V : work.v,
               z = undistorted ? work.W : work.w;
  double f = m.BumpNoiseGlobalScale / c.LayerScale;
  // Less detail means fewer octaves, but at least one: weight 0.5 with 5 iterations gives 2.
  const int n = std::max(1, static_cast<int>(std::floor(c.DetailWeight * m.BumpIterations)));
  for (int i = 1; i <= n; ++i) {
    const double k = c.DetailWeight / i;
    // k only shrinks as i grows, so no later octave could count either.
    if (k <= 0.005) break;
    double ga = 0, gb = 0, gc = 0;
    ComputeSlotNoiseGradient(m.RandomColumn, x, y, z, f, std::min(n, 2), m.BumpNoiseScale[0],
                             m.BumpNoiseScale[1], m.BumpNoiseScale[2], m.BumpNoise, 1000, ga, gb, gc);
    work.A += ga * k;
    work.B += gb * k;
    work.C += gc * k;
    f *= 3;
  }
  c.BumpPresent = 1;
}

void AddRoughness(VolumeWork& work) {
  const MaterialRecord& m = MaterialRecords[static_cast<std::size_t>(work.Material)];
  const double q = m.Roughness * 0.25 * RayContexts[work.Thread].DetailWeight;
  const int slot = m.RandomColumn;
  const double u = 10 * work.U, v = 10 * work.V, w = 10 * work.W;
  work.A += q * SlotNoise3D(slot, u, v, w);
  // Shifting one coordinate by 1000 reads a distant part of the same noise, so the three
  // components do not move together.
  work.B += q * SlotNoise3D(slot, u, 10 * (work.V + 1000), w);
  work.C += q * SlotNoise3D(slot, u, v, 10 * (work.W + 1000));
}

// ---- Bitmap bump -----------------------------------------------------------------------

bool LookupBitmapBump(BitmapLookup& lookup, double a, double b, double c, double& nA,
                      double& nB, double& nC) {
  const MaterialBitmapChannel& image =
      MaterialBitmaps[static_cast<std::size_t>(lookup.Material)][BitmapBump];
  if (image.Pixels == nullptr || image.Width < 1 || image.Height < 1) return false;
  double x = 0, y = 0;
  bool uv = false, blurred = false;
  int level = 0;
  if (!ProjectBitmapPoint(lookup, BitmapBump, a, b, c, x, y, uv, blurred, level)) return false;
  const int W = image.Width, H = image.Height;
  const bool bilinear =
      MaterialBitmapMapping[static_cast<std::size_t>(lookup.Material)].Bilinear != 0;
  const bool box = blurred || !bilinear;
  // The centre must lie inside the image (or its tiles).
  int cx = 0, cy = 0;
  if (!uv) {
    double rx = x, ry = y;
    cx = static_cast<int>(std::nearbyint(x)), cy = static_cast<int>(std::nearbyint(y));
    // This call only tests the centre. It may change its arguments, so the unwrapped centre is
    // restored afterwards and the neighbours are stepped from there.
    if (!WrapBitmapCoordinates(lookup.Material, BitmapBump, rx, ry, cx, cy, !box)) return false;
    cx = static_cast<int>(std::nearbyint(x)), cy = static_cast<int>(std::nearbyint(y));
  }
  // Height of the neighbour (di, dj); false when it lies outside.
  auto sample = [&](int di, int dj, double& h) {
    int ix = 0, iy = 0;
    double fx = 0, fy = 0;
    if (uv) {
      double px = x + di, py = y + dj;
      // Neighbours past an edge re-enter from the opposite side: with W = 256, -0.7 becomes 255.3.
      // The clamps below keep the texel index in range.
      if (px < 0) px += W;
      else if (px > W - 1) px -= W - 1;
      if (py < 0) py += H;
      else if (py > H - 1) py -= H - 1;
      ix = std::clamp(static_cast<int>(std::floor(px)), 0, W - 1);
      iy = std::clamp(static_cast<int>(std::floor(py)), 0, H - 1);
      fx = px - std::floor(px), fy = py - std::floor(py);
    } else if (box) {
      double rx = 0, ry = 0;
      ix = cx + di, iy = cy + dj;
      if (!WrapBitmapCoordinates(lookup.Material, BitmapBump, rx, ry, ix, iy, false)) return false;
    } else {
      double rx = x + di, ry = y + dj;
      if (!WrapBitmapCoordinates(lookup.Material, BitmapBump, rx, ry, ix, iy, true)) return false;
      fx = rx - std::floor(rx), fy = ry - std::floor(ry);
    }
    // Raised first, so that a false value afterwards can only come from the sampler.
    lookup.LookupHit = true;
    if (box) SampleBitmapBox(lookup, BitmapBump, ix, iy, blurred, blurred ? level : 0);
    else SampleBitmapBilinear(lookup, BitmapBump, ix, iy, fx, fy);
    if (!lookup.LookupHit) return false;
    // Brighter texels give smaller values: 0 maps to 2.66, 0.5 to 1.33 and 1 to 0.
    h = (2 - 2 * lookup.TexelValue) * 1.33;
    if (lookup.AlphaMapUsed) h *= 1 - lookup.MapAlpha;
    return true;
  };
  struct Tap {
    int Dx, Dy;
    double Gx, Gy;
  };
  // The weights of each gradient sum to zero, so eight equal heights give no slope. The centre
  // texel is not needed.
  static constexpr Tap Taps[8] = {{-1, -1, -0.6, 0.6}, {0, -1, 0, 1},  {1, -1, 0.6, 0.6},
                                  {-1, 0, -1, 0},      {1, 0, 1, 0},   {-1, 1, -0.6, -0.6},
                                  {0, 1, 0, -1},       {1, 1, 0.6, -0.6}};
  double gx = 0, gy = 0;
  int taken = 0;
  for (const Tap& tap : Taps) {
    double h = 0;
    // A neighbour that cannot be read adds nothing to either sum.
    if (!sample(tap.Dx, tap.Dy, h)) continue;
    gx += tap.Gx * h;
    gy += tap.Gy * h;
    ++taken;
  }
  lookup.LookupHit = false;
  if (taken == 0 || (std::fabs(gx) <= 1e-5 && std::fabs(gy) <= 1e-5)) return false;
  lookup.LookupHit = true;
  // The normal already points along -C, so the slope vector (gx, gy, -1) needs no rotation.
  // Subtracting the normal leaves the difference that, added to it, gives the slope vector.
  if (-nC > 0.9999999) {
    nA = gx - nA;
    nB = gy - nB;
    nC = -1 - nC;
    return true;
  }
  Matrix3x3 r;
  // The axis (-nB, nA, 0) is perpendicular to both the normal and C. It vanishes when the normal
  // points along +C, hence the separate case.
  if (-nC <= -0.99999999) SetArbitraryAxisRotation3x3(0, 0, 0, SafeArcCos(-nC), r);
  else SetArbitraryAxisRotation3x3(-nB, nA, 0, SafeArcCos(-nC), r);
  const double v[3] = {gx, gy, -1};
  double out[3];
  // The slope is multiplied as a row vector, with the matrix indexed from 1; the normal is then
  // subtracted as in the unrotated case.
  for (int j = 1; j <= 3; ++j) out[j - 1] = v[0] * r(1, j) + v[1] * r(2, j) + v[2] * r(3, j);
  nA = out[0] - nA;
  nB = out[1] - nB;
  nC = out[2] - nC;
  return true;
}

}  // namespace hv
