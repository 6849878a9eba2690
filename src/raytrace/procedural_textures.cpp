// Procedural textures of volume materials (procedural_textures.h).
//
// Contents: helpers / edges / patterns / average colour / layer
#include "raytrace/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/maths.h"
#include "environment/colour_maps.h"
#include "materials/material_table.h"
#include "raytrace/bump.h"
#include "raytrace/face_clip.h"
#include "raytrace/hit_material.h"
#include "raytrace/landscape_colours.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// Rounds down rather than towards zero, so a pattern runs on through negative coordinates without
// mirroring at the origin: -0.25 gives 0.75, not 0.25.
double Frac(double t) { return t - std::floor(t); }
// Rounds to the nearest whole number before testing. The absolute value is needed because fmod
// keeps the sign: -3 would otherwise give -1 and not count as odd.
bool IsOdd(double t) { return std::fmod(std::fabs(std::nearbyint(t)), 2.0) == 1.0; }

const MaterialRecord& Record(const VolumeWork& work) {
  return MaterialRecords[static_cast<std::size_t>(work.Material)];
}

double Param(const VolumeWork& work, int row) {
  return MaterialTextureParams[static_cast<std::size_t>(work.Material)][static_cast<std::size_t>(row)];
}

double Scale(const VolumeWork& work) { return RayContexts[work.Thread].LayerScale; }

// Colour softening is pointless when both sides of an edge show the plain material colour, so that
// flag turns it off whatever SoftOn says.
bool Softening(const VolumeWork& work) {
  return work.SoftOn && !Record(work).TextureIsMaterialColour;
}

// The bevel at pattern edges: whether it applies on this side.
bool EdgeBumpOn(const VolumeWork& work, bool second) {
  const MaterialRecord& m = Record(work);
  // DetailWeight is 0 when the pattern is too small on screen to show relief, and Full is off when
  // only the colour is wanted; both stop the bevel here.
  if (!work.Full || !m.BumpOn || m.BumpKind >= 4 || RayContexts[work.Thread].DetailWeight == 0)
    return false;
  // The second argument is the value the pattern is about to return. Kind 1 bevels only the first
  // colour's side, kind 2 only the second's, kind 3 both.
  switch (m.BumpKind) {
    case 1: return !second;
    case 2: return second;
    case 3: return true;
    default: return false;
  }
}

// The bevel profile at position t within a cell or band, times DetailWeight.
double EdgeBump(VolumeWork& work, double t) {
  const MaterialRecord& m = Record(work);
  RayContext& c = RayContexts[work.Thread];
  // BumpDistance covers both ends of the band, so each end gets half. With BumpDistance 0.2 and
  // BumpScale 1, e is 0.1 and s is 10: t = 0.05 gives -0.5, t = 0.95 gives +0.5, and t = 0.5 gives
  // 0. The opposite signs tilt the two ends in opposite directions.
  const double e = m.BumpDistance * 0.5;
  if (e <= 0) return 0;
  const double s = m.BumpScale / e;
  double value = 0;
  if (t < e) value = -s * (e - t);
  else if (t > 1 - e) value = s * (t - (1 - e));
  else return 0;
  // Reached only inside a bevel, so a hit on the flat middle of a cell does not by itself ask for
  // a bump vector.
  c.BumpPresent = 1;
  return value * c.DetailWeight;
}

// The one inline softening step of stripes, rings and spheres.
void SoftenBand(VolumeWork& work, double position) {
  if (!Softening(work)) return;
  const double h = work.SoftWidth / 2;
  // Distance to the nearer end of the band. With SoftWidth 0.2, h is 0.1, and positions 0.05 and
  // 0.95 both give d = 0.05 and a blend of 0.75.
  const double d = position > h ? 1 - position : position;
  if (d < h) {
    // EdgeBlend is the weight of the point's own colour: 0.5 on the edge, rising to 1 at distance
    // h. Both sides reach an even mix at the edge, so the colour has no jump there.
    work.EdgeBlend = (d / h) / 2 + 0.5;
    work.EdgeBlendOn = true;
  }
}

// Direction 1 is u with sum A, 2 is w with sum C, and other values fall through to v with sum B.
// Callers must therefore check for 0 to 2 first, or a bad direction would act on v. AxisCoordinate
// below has to keep the same mapping.
double& AxisSum(VolumeWork& work, int direction) {
  return direction == 1 ? work.A : (direction == 2 ? work.C : work.B);
}

double& AxisCoordinate(VolumeWork& work, int direction) {
  return direction == 1 ? work.u : (direction == 2 ? work.w : work.v);
}

// The parameter t is the weight of a, not of b: t = 1 returns a and t = 0 returns b. Swapping the
// arguments inverts the blend.
Coords3 Mix(const std::array<double, 3>& a, const std::array<double, 3>& b, double t) {
  return {a[0] * t + b[0] * (1 - t), a[1] * t + b[1] * (1 - t), a[2] * t + b[2] * (1 - t)};
}

}  // namespace

void PlacementCoordinates(const MaterialLayerEntry& entry, const Coords3& point, double& a,
                          double& b, double& c) {
  const Coords3 d{point[0] - entry.Origin[0], point[1] - entry.Origin[1],
                  point[2] - entry.Origin[2]};
  // AxesInverse is read row by row, three numbers for each layer coordinate, and is applied after
  // the origin has been subtracted.
  const auto& m = entry.AxesInverse;
  a = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
  b = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
  c = m[6] * d[0] + m[7] * d[1] + m[8] * d[2];
}

double TextureSmoothingFactor(int strength) {
  // The cube keeps low strengths gentle: strength 1 gives 0.1, 50 gives about 0.57 and 100 gives
  // 4.0.
  const double f = std::pow((strength - 1) / 99.0, 3);
  return 3.9 * f + 0.1;
}

// ---- Edges ---------------------------------------------------------------------

void SoftenCheckerEdge(VolumeWork& work, double t, double h, int& count) {
  const double d = t <= h ? t : 1 - t;
  if (d >= h) return;
  const double e = d / h;
  // The first near edge sets the blend; each further one shrinks its excess over 0.5, so the mix
  // is even on an edge whatever the other axes say. With e = 0.5 on two axes the blend goes from
  // 0.75 to 0.625.
  work.EdgeBlend = count == 0 ? 0.5 * e + 0.5 : (work.EdgeBlend - 0.5) * e + 0.5;
  work.EdgeBlendOn = true;
  ++count;
}

// In a joint, a further axis moves the blend towards 1 instead: e = 0.5 on two axes gives 0.75,
// then 0.875. A point clear of the edges on one axis is well inside that joint, so softening is
// cancelled and count = -1 tells the caller to skip the remaining axes.
void SoftenJointEdge(VolumeWork& work, double t, double h, int& count) {
  const double d = t <= h ? t : 1 - t;
  if (d >= h) {
    count = -1;
    work.EdgeBlendOn = false;
    return;
  }
  const double e = d / h;
  work.EdgeBlend = count == 0 ? 0.5 * e + 0.5 : work.EdgeBlend + (1 - work.EdgeBlend) * e;
  work.EdgeBlendOn = true;
  ++count;
}

// ---- Patterns --------------------------------------------------------------------

bool EvaluateTilePattern(VolumeWork& work) {
  const double s = Scale(work);
  const double a = Param(work, 7) * s, b = Param(work, 8) * s, c = Param(work, 9) * s;
  const double j = Param(work, 10) * s, o = Param(work, 11) * s;
  const double n = work.Noise;
  const double h = work.SoftWidth / 2;
  // Without a joint the cells form a three-dimensional checker; with one, the code further down
  // separates tiles from the joint between them.
  if (j == 0) {
    if (a == 0 || b == 0 || c == 0) return false;
    // v is handled before u because the parity of the v row decides whether u gets the row offset.
    // Noise is added in units of cells, and the shifted coordinate is written back to work.
    const double qv = work.v / b + n;
    work.v = qv * b;
    const double qu = (IsOdd(qv) && o != 0) ? (work.u + o) / a + n : work.u / a + n;
    work.u = qu * a;
    const double qw = work.w / c + n;
    work.w = qw * c;
    // Cells are centred on whole numbers, and an odd sum of the three indices selects the second
    // colour. With sizes of 2, the point (2, 0.5, 0) has indices 1, 0 and 0, so it is second.
    const double sum = std::nearbyint(qu) + std::nearbyint(qv) + std::nearbyint(qw);
    const bool second = IsOdd(sum);
    // Adding a half moves the zero from the cell's centre to its edge, as softening and bevel
    // expect: qu = 1, a centre, gives 0.5.
    const double pu = Frac(qu + 0.5), pv = Frac(qv + 0.5), pw = Frac(qw + 0.5);
    if (Softening(work)) {
      int count = 0;
      SoftenCheckerEdge(work, pu, h, count);
      SoftenCheckerEdge(work, pv, h, count);
      SoftenCheckerEdge(work, pw, h, count);
    }
    if (EdgeBumpOn(work, second)) {
      work.A += EdgeBump(work, pu);
      work.B += EdgeBump(work, pv);
      work.C += EdgeBump(work, pw);
    }
    return second;
  }
  const double pu = a + j, pv = b + j, pw = c + j;
  // Kept because work.v is overwritten before the row parity is taken; the parity must come from v
  // without the noise shift.
  const double vBefore = work.v;
  const double tv = Frac(n + work.v / pv) * pv;
  work.v += n * pv;
  const bool shifted = o != 0 && std::fmod(std::fabs(std::floor(vBefore / pv)), 2.0) == 1.0;
  // Position within one period: the tile fills 0 to a, the joint a to a + j. With a = 4, j = 1, no
  // offset and no noise, u = -2 gives 0.6 * 5 = 3, inside the tile part.
  const double tu = Frac(n + (shifted ? work.u + o : work.u) / pu) * pu;
  work.u += n * pu;
  const double tw = Frac(n + work.w / pw) * pw;
  work.w += n * pw;
  // A point is tile only if it lies in the tile part on all three axes. With a positive joint, a
  // zero size makes this false, so the tile branches below never divide by that size.
  const bool tile = tu < a && tv < b && tw < c;
  if (Softening(work)) {
    int count = 0;
    if (tile) {
      SoftenCheckerEdge(work, tu / a, h, count);
      SoftenCheckerEdge(work, tv / b, h, count);
      SoftenCheckerEdge(work, tw / c, h, count);
    } else {
      // Only the axes on which the point lies in the joint take part; the others have no joint
      // position to measure.
      if (tu >= a) SoftenJointEdge(work, (tu - a) / j, h, count);
      if (count >= 0 && tv >= b) SoftenJointEdge(work, (tv - b) / j, h, count);
      if (count >= 0 && tw >= c) SoftenJointEdge(work, (tw - c) / j, h, count);
    }
  }
  if (EdgeBumpOn(work, tile)) {
    if (tile) {
      work.A += EdgeBump(work, tu / a);
      work.B += EdgeBump(work, tv / b);
      work.C += EdgeBump(work, tw / c);
    } else {
      if (tu >= a) work.A += EdgeBump(work, (tu - a) / j);
      if (tv >= b) work.B += EdgeBump(work, (tv - b) / j);
      if (tw >= c) work.C += EdgeBump(work, (tw - c) / j);
    }
  }
  return tile;
}

bool EvaluateStripePattern(VolumeWork& work) {
  const double s = Scale(work);
  const double m = Param(work, 7) * s, k = Param(work, 8) * s, p = m + k;
  // Returns before the divisions by m, k and p; the caller then paints the first colour.
  if (m <= 0 || k <= 0) return false;
  const int direction = static_cast<int>(Param(work, 9));
  double unused = 0;
  // A direction outside 0 to 2 reads zero from a dummy and writes back to it, so no coordinate is
  // changed.
  double& q = direction >= 0 && direction <= 2 ? AxisCoordinate(work, direction) : unused;
  // With m = 1, k = 3 and no noise, q = 4.5 gives t = 0.5: inside m, so the second colour, at band
  // position 0.5.
  const double t = Frac(work.Noise + q / p) * p;
  q += work.Noise * p;
  const bool second = t < m;
  const double band = second ? t / m : (t - m) / k;
  SoftenBand(work, band);
  if (EdgeBumpOn(work, second) && direction >= 0 && direction <= 2)
    AxisSum(work, direction) += EdgeBump(work, band);
  return second;
}

bool EvaluateRingPattern(VolumeWork& work) {
  const double s = Scale(work);
  const double m = Param(work, 7) * s, k = Param(work, 8) * s, p = m + k;
  if (m <= 0 || k <= 0) return false;
  const int direction = static_cast<int>(Param(work, 9));
  const double np = work.Noise * p;
  double r = 0;
  double *first = nullptr, *second = nullptr, *sumFirst = nullptr, *sumSecond = nullptr;
  switch (direction) {
    case 0:
      work.v -= np;
      r = std::fabs(np + std::sqrt(work.u * work.u + work.w * work.w));
      first = &work.u, second = &work.w, sumFirst = &work.A, sumSecond = &work.C;
      break;
    case 1:
      work.u += np;
      // The radius is measured across the axis given by direction. Negative noise can push the sum
      // below zero, and the absolute value folds it back.
      r = std::fabs(np + std::sqrt(work.v * work.v + work.w * work.w));
      first = &work.w, second = &work.v, sumFirst = &work.C, sumSecond = &work.B;
      break;
    case 2:
      work.w += np;
      r = std::fabs(np + std::sqrt(work.u * work.u + work.v * work.v));
      first = &work.v, second = &work.u, sumFirst = &work.B, sumSecond = &work.A;
      break;
    default:
      r = np;
      break;
  }
  const double t = Frac(r / p) * p;
  const bool inner = t < m;
  const double band = inner ? t / m : (t - m) / k;
  SoftenBand(work, band);
  // The pointers stay null for a direction outside 0 to 2, which has no radius to tilt along.
  if (EdgeBumpOn(work, inner) && first != nullptr) {
    const double value = EdgeBump(work, band);
    // The bevel acts along the radius, so its value is split over the two cross-axis sums by the
    // angle of the point about the axis.
    const double angle = AngleOfVector(*first, *second);
    *sumFirst += value * std::cos(angle);
    *sumSecond += value * std::sin(angle);
  }
  return inner;
}

bool EvaluateSpherePattern(VolumeWork& work) {
  const double s = Scale(work);
  const double d = Param(work, 7) * s, g = Param(work, 8) * s, p = d + g, radius = d / 2;
  if (p <= 0 || radius <= 0) return false;
  if (work.Noise != 0) {
    work.u += work.Noise * p;
    work.v += work.Noise * p;
    work.w += work.Noise * p;
  }
  // Nearest centre of a cubic lattice with period p: for p = 4, u = 5 rounds to cell 1, centre 4,
  // and leaves an offset of 1.
  const double lu = p * std::nearbyint(work.u / p), lv = p * std::nearbyint(work.v / p),
               lw = p * std::nearbyint(work.w / p);
  const double du = work.u - lu, dv = work.v - lv, dw = work.w - lw;
  const double h = std::sqrt(du * du + dv * dv + dw * dw);
  const bool inside = h < radius;
  // Inside, the position is 0 at the surface and 0.5 at the centre. Outside, it starts at 0 on the
  // surface and reaches 1 at the middle of a lattice cell's edge, sqrt(2) half-periods from the
  // centre.
  const double edge = inside ? (1 - h / radius) / 2
                             : (h - radius) / (std::sqrt(2 * (radius + g / 2) * (radius + g / 2)) - radius);
  SoftenBand(work, edge);
  if (EdgeBumpOn(work, inside)) {
    const MaterialRecord& m = Record(work);
    RayContext& c = RayContexts[work.Thread];
    const double e = m.BumpDistance * 0.5;
    double k = 0;
    bool rim = false;
    if (e > 0) {
      const double slope = m.BumpScale / e;
      if (!inside && h < radius * (1 + e)) {
        k = slope * (1 - e - h / (radius * (1 + e)));
        rim = true;
      } else if (inside && h / radius > 1 - e) {
        k = slope * (h / radius - (1 - e));
        rim = true;
      }
    }
    if (rim) {
      c.BumpPresent = 1;
      // The angles below use absolute offsets, so the sign of each axis is carried by ku, kv and
      // kw. DetailWeight is applied here because this bevel does not go through EdgeBump.
      const double ku = work.u >= lu ? k : -k, kv = work.v >= lv ? k : -k, kw = work.w >= lw ? k : -k;
      const double beta = AngleOfVector(std::fabs(lv - work.v), std::fabs(lu - work.u));
      const double gamma = AngleOfVector(std::fabs(work.w - lw), std::fabs(lu - work.u));
      work.B += std::cos(beta) * kv * c.DetailWeight;
      work.A += std::sin(beta) * ku * c.DetailWeight;
      work.C += std::cos(gamma) * kw * c.DetailWeight;
    }
  }
  return inside;
}

void EvaluateGradientPattern(VolumeWork& work) {
  RayContext& c = RayContexts[work.Thread];
  const std::size_t k = static_cast<std::size_t>(work.Material);
  const MaterialRecord& m = Record(work);
  const double l = Param(work, 7) * Scale(work);
  const int direction = static_cast<int>(Param(work, 9));
  double unused = 0;
  double& q = direction >= 0 && direction <= 2 ? AxisCoordinate(work, direction) : unused;
  const double h = work.Noise != 0 ? 0.15 * work.Noise : 0;
  double t = 0;
  if (l != 0) {
    // The clamped map is centred on the origin: with l = 10, q = 2 gives 0.7 and q = 7 stops at 1.
    // The repeating one agrees within the first period, then wraps: q = 7 gives 0.2. A zero length
    // leaves t at 0, the start of the map.
    if (m.ColourMapRepeat == 0) t = std::clamp(q / l + 0.5 + h, 0.0, 1.0);
    else if (m.ColourMapRepeat == 1) t = Frac(q / l - 0.5 + h);
  }
  if (h != 0) q += h * l;
  if (m.TextureIsMaterialColour || k >= MaterialColourMap.size()) {
    c.SurfaceColour = MaterialColour1[k];
  } else {
    double r = 0, g = 0, b = 0;
    EvaluateColorMapUnit(MaterialColourMap[k], t, r, g, b);
    c.SurfaceColour = {r, g, b};
  }
  if (work.Full && m.BumpOn && m.BumpKind < 4 && c.DetailWeight != 0 && direction >= 0 &&
      direction <= 2)
    AxisSum(work, direction) += EdgeBump(work, t);
}

void EvaluateNoiseBlendPattern(VolumeWork& work) {
  const std::size_t k = static_cast<std::size_t>(work.Material);
  // Noise is the weight of the first colour, so EvaluateVolumePatterns rescales it for this kind
  // before the call.
  RayContexts[work.Thread].SurfaceColour = Mix(MaterialColour1[k], MaterialColour2[k], work.Noise);
}

// ---- Average colour ------------------------------------------------------------------

Coords3 ComputePatternAverageColour(int material) {
  const std::size_t k = static_cast<std::size_t>(material);
  const MaterialRecord& m = MaterialRecords[k];
  const auto& first = MaterialColour1[k];
  const auto& second = MaterialColour2[k];
  if (m.TextureIsMaterialColour) return first;
  // The raw parameters are used without LayerScale because d, the share of the second colour, is a
  // ratio in which a common scale cancels.
  const auto& p = MaterialTextureParams[k];
  double d = 0;
  switch (MaterialTextureBytes[k][1]) {
    case 1:
      if (p[10] != 0) {
        const double a = p[7], b = p[8], c = p[9], j = p[10];
        // Tile volume over period volume: three sizes of 4 with a joint of 1 give 64 / 125 =
        // 0.512.
        d = a * b * c / ((j + a) * (j + b) * (j + c));
      } else {
        d = 0.5;
      }
      break;
    case 6: d = 0.5; break;
    case 2:
    case 3: d = p[7] + p[8] != 0 ? p[7] / (p[7] + p[8]) : 0; break;
    case 4: {
      const double size = p[7] + p[8];
      // Sphere volume over the volume of its lattice cube: diameter 2 and gap 2 give about 4.19 /
      // 64 = 0.065.
      d = size != 0 ? (4 * std::numbers::pi / 3) * std::pow(p[7] / 2, 3) / std::pow(size, 3) : 0;
      break;
    }
    case 5: {
      const ColorMap& map = MaterialColourMap[k];
      const int n = ColorMapStopCount(map);
      // The first stop counts as position 0 whatever the map stores for it. Each stop takes four
      // entries, the position and then three colour channels.
      auto position = [&map](int stop) { return stop == 1 ? 0.0 : double(map[std::size_t(4 * (stop - 1))]); };
      double sum[3] = {0, 0, 0}, total = 0;
      for (int i = 1; i <= n; ++i) {
        double w;
        if (n == 1) w = 100;
        else if (i == 1) w = position(2);
        else if (i == n) w = 100 - position(n - 1);
        else w = position(i + 1) - position(i - 1);
        for (int ch = 0; ch < 3; ++ch)
          sum[ch] += std::nearbyint(w * map[std::size_t(4 * (i - 1) + 1 + ch)]);
        total += w;
      }
      if (total <= 0) return first;
      return {sum[0] / (total * 255), sum[1] / (total * 255), sum[2] / (total * 255)};
    }
    default: return {0, 0, 0};
  }
  return Mix(second, first, d);
}

// ---- Layer -----------------------------------------------------------------------------

void EvaluateVolumePatterns(int thread, const MaterialLayerEntry& entry, int object, int facet,
                            int sourceFacet, int material, bool full, double distance,
                            const Coords3& point, const Coords3& normal, double facing) {
  RayContext& c = RayContexts[thread];
  const std::size_t k = static_cast<std::size_t>(material);
  if (k >= MaterialTextureBytes.size() || k >= MaterialWave.size() ||
      k >= MaterialLandscapeLayers.size())
    return;
  const MaterialRecord& m = MaterialRecords[k];
  bool pattern = MaterialTextureKind[k] != 0;
  const bool landscape = m.LandscapeLayersOn != 0;
  bool wave = full && MaterialWave[k].On != 0;
  bool rough = full && m.Roughness > 0;
  // Set before the early return, so a material without pattern, landscape or relief still leaves
  // its plain colour.
  c.SurfaceColour = MaterialColour1[k];
  if (!pattern && !landscape && !wave && !rough) return;

  VolumeWork work;
  work.Thread = thread;
  work.Material = material;
  work.Full = full;
  work.SoftOn = m.ColourInterpolationOn != 0;
  work.SoftWidth = m.ColourInterpolationDistance;

  double blur = 0;
  Coords3 average{};
  if (distance != -1 && m.TextureSmoothing != 0 && Trace.Width > 0) {
    // Width of one pixel at this distance. A distance of -1 skips the whole smoothing step, and
    // the width test guards this division.
    const double pixel = distance * View.ViewConeSlopeX / Trace.Width;
    const double g = pixel * TextureSmoothingFactor(std::clamp<int>(m.BumpSmoothing, 1, 100));
    if (g > 1) {
      // The blur grows from 0 as g passes 1: g = 2 gives 0.5. Above 0.99, which takes g over 100,
      // the pattern is not evaluated at all and the average stands in for it.
      blur = 1 - 1 / g;
      if (pattern || landscape) average = ComputePatternAverageColour(material);
    }
    if (blur > 0.99) {
      pattern = wave = rough = false;
      c.DetailWeight = 0;
    } else {
      if (pattern) {
        // Softening is forced on for a smoothed pattern, at least 0.02 wide even without blur; a
        // blur of 0.5 gives 0.625. A wider setting in the material is kept.
        const double forced = std::max(std::min(1.25 * blur, 1.0), 0.02);
        work.SoftWidth = work.SoftOn ? std::max<double>(m.ColourInterpolationDistance, forced) : forced;
        work.SoftOn = true;
      }
      // Relief fades faster than colour: a blur of 0.5 leaves 0.375, and from 0.8 on nothing is
      // left, so wave and roughness are dropped too.
      c.DetailWeight = std::max(0.0, 1 - 1.25 * blur);
      if (c.DetailWeight == 0) wave = rough = false;
    }
  }
  // With neither a second colour nor relief to show, the pattern cannot change the result, so
  // warp, noise and evaluation are skipped.
  const bool colourOnly = pattern && m.TextureIsMaterialColour &&
                          (c.DetailWeight == 0 || !m.BumpOn || m.BumpKind == 5);

  // The texture-space point is kept in the thread's context, so a further call that finds the flag
  // set reuses it instead of computing it again.
  if (!c.TexturePointReady) {
    ComputeTextureSpacePoint(thread, object, facet, sourceFacet, full, point, normal, facing);
    c.TexturePointReady = 1;
  }
  PlacementCoordinates(entry, c.TexturePoint, work.u, work.v, work.w);
  // The capitals keep the coordinates as placed, because warp, noise and the patterns change u, v
  // and w; waves and landscape layers need the unshifted ones.
  work.U = work.u, work.V = work.v, work.W = work.w;

  if (wave) ComputeWaveBump(thread, material, work.U, work.W, work.A, work.B, work.C);

  if (pattern) {
    const int kind = MaterialTextureBytes[k][1];
    const auto& p = MaterialTextureParams[k];
    const double s = c.LayerScale;
    if (MaterialTextureBytes[k][3] == 1 && !colourOnly) {
      const double period = p[5] * s * 10;
      if (period > 1e-9) {
        const double amplitude = p[6] * s * 10;
        // All three sines are taken before any coordinate moves; updating u first would feed the
        // warped value into the others.
        const double su = amplitude * std::sin(work.u / period),
                     sv = amplitude * std::sin(work.v / period),
                     sw = amplitude * std::sin(work.w / period);
        work.u += sv + sw;
        work.v += su + sw;
        work.w += su + sv;
      }
    }
    if (MaterialTextureBytes[k][2] == 1 && !colourOnly && s != 0) {
      const int slot = m.RandomColumn;
      double f = p[4] * (kind == 6 ? 0.2 : 0.1) / s;
      double n = SlotNoise3D(slot, f * work.u, f * work.v, f * work.w);
      double total = 1;
      for (int i = 2; i <= std::min<int>(m.RandomNoiseIterations, 12); ++i) {
        // Each octave doubles the frequency and adds its weight to the total, with at most 12
        // octaves.
        f *= 2;
        n += NoiseOctaveWeights[static_cast<std::size_t>(i)] * SlotNoise3D(slot, f * work.u, f * work.v, f * work.w);
        total += NoiseOctaveWeights[static_cast<std::size_t>(i)];
      }
      // Maps the range -total to total onto 0 to 1, so n = 0 becomes an even mix. The other kinds
      // use the raw sum as a shift instead.
      if (kind == 6) n = (n + total) / (2 * total);
      work.Noise = n;
    }
    if (colourOnly) {
      c.SurfaceColour = MaterialColour1[k];
    } else if (kind >= 1 && kind <= 4) {
      bool second = false;
      switch (kind) {
        case 1: second = EvaluateTilePattern(work); break;
        case 2: second = EvaluateStripePattern(work); break;
        case 3: second = EvaluateRingPattern(work); break;
        default: second = EvaluateSpherePattern(work); break;
      }
      const auto& one = MaterialColour1[k];
      const auto& two = MaterialColour2[k];
      // The pattern was still evaluated in this case because its bevels may have added to A, B and
      // C; only its colours are ignored.
      if (m.TextureIsMaterialColour) c.SurfaceColour = one;
      else if (second) c.SurfaceColour = work.EdgeBlendOn ? Mix(two, one, work.EdgeBlend) : two;
      else c.SurfaceColour = work.EdgeBlendOn ? Mix(one, two, work.EdgeBlend) : one;
    } else if (kind == 5) {
      EvaluateGradientPattern(work);
    } else if (kind == 6) {
      EvaluateNoiseBlendPattern(work);
    }
    // Fades towards the average as the pattern shrinks on screen, which softens the change to the
    // plain average at long distance.
    if (blur > 0)
      for (int ch = 0; ch < 3; ++ch) c.SurfaceColour[ch] = c.SurfaceColour[ch] * (1 - blur) + blur * average[ch];
    AddNoiseBump(work);
  } else {
    c.SurfaceColour = blur > 0.99 ? average : MaterialColour1[k];
  }

  if (landscape) {
    const bool damping = full && c.DetailWeight != 0 && (c.BumpPresent || wave);
    EvaluateLandscapeLayers(thread, object, material, distance, blur, point, normal, work.U, work.V,
                            work.W, damping, full, work.A, work.B, work.C);
  }

  // A, B and C are turned into a bump vector only if something contributed to them; roughness is
  // added last, on top of the other relief.
  if (full && c.DetailWeight != 0 && (c.BumpPresent || rough || wave)) {
    if (rough) AddRoughness(work);
    c.BumpPresent = 1;
    // The matrix is applied transposed, which for a pure rotation is its inverse, so the sums go
    // from the layer's axes back to the object's.
    const auto& r = entry.ObjectToLayer;
    for (int row = 0; row < 3; ++row)
      c.BumpVector[row] = r[row] * work.A + r[3 + row] * work.B + r[6 + row] * work.C;
  }
}

}  // namespace hv
