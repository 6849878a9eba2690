// Terrain generation (terrain.h).
#include "landscape/terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/curves.h"
#include "core/maths.h"
#include "core/scene.h"
#include "landscape/landscape_state.h"
#include "platform/random.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"

namespace hv {

namespace {


// Builds the terrain in the shared height grid as a chain of passes, each reading what the one
// before left. Noise, dunes and the peak make one value per point, which is then scaled to world
// heights and reshaped by the later passes. The lowest and highest heights live in LandscapeBounds
// and are more than a result: scaling, craters, terraces and cracks all measure against them, so a
// pass must leave them usable for the next. Grid spacing and the noise column have to be set
// before the first point is computed.
double& YMin() { return LandscapeBounds[2]; }
double& YMax() { return LandscapeBounds[3]; }

// Can extend the range but never shrink it, so a fresh measurement must start from an inverted
// range, as GenerateTerrain does with WorldLimit.
void Widen(double v) {
  YMin() = std::min(YMin(), v);
  YMax() = std::max(YMax(), v);
}

// Seeds are whole hundredths of NOISEINIT: 0.97 gives 97, and so does 0.972.
std::int64_t NoiseSeed() { return static_cast<std::int64_t>(std::nearbyint(LandscapeParameters.NOISEINIT * 100)); }

// Ring points keep 0 through the noise and border passes: the outer ring
// with a flat border or a pedestal, the second ring with both.
bool IsRingPoint(int x, int z) {
  const auto& p = LandscapeParameters;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  if (!p.FLATBORDER && !p.PEDESTAL) return false;
  if (x == 1 || x == w || z == 1 || z == h) return true;
  return p.FLATBORDER && p.PEDESTAL && (x == 2 || x == w - 1 || z == 2 || z == h - 1);
}

double WorldX(int x) { return -LandscapeParameters.WIDTH / 2 + (x - 1) * LandscapeParameters.GRIDDX; }
double WorldZ(int z) { return LandscapeParameters.DEPTH / 2 - (z - 1) * LandscapeParameters.GRIDDZ; }

// The octave sum of one point at noise coordinates (nx, nz).
double NoiseValue(double nx, double nz) {
  const auto& p = LandscapeParameters;
  const double peak = 1 - p.SMOOTHPEAK;
  const double slope = 1 - p.SMOOTHSLOPE;
  const double middle = std::max(peak, slope);
  const bool ridged = p.PERLIN != 1;
  const double n = Noise2D(LandscapeNoiseSlot, nx, nz);
  // Standard noise maps -1..1 to 0..1. Ridged noise is highest where n crosses 0, which makes
  // sharp crests.
  double v = ridged ? 1 - std::fabs(n) : (n + 1) / 2;
  double f = 1;
  // RUGGEDNESS 0 doubles the frequency at each octave; 1 triples it.
  const double step = 2 * (1 + p.RUGGEDNESS / 2);
  const int octaves = std::min<int>(p.ITERATION, 12);
  for (int j = 2; j <= octaves; ++j) {
    f *= step;
    const double o = Noise2D(LandscapeNoiseSlot, f * nx, f * nz);
    double b = LandscapeOctaveWeight(j) * (ridged ? 1 - std::fabs(o) : (o + 1) / 2);
    // Each octave is damped according to the sum so far, so the order of octaves matters. The
    // factor runs from slope at v = 0 through middle at 0.5 to peak at 1: with slope 0.6 and
    // middle 0.9, v = 0.25 gives 0.75.
    if (v < 0.5)
      b *= slope + 2 * v * (middle - slope);
    else
      b *= middle + (v - 0.5) * 2 * (peak - middle);
    v += b;
  }
  return v;
}

}  // namespace

double LandscapeOctaveWeight(int j) { return std::ldexp(1.0, -(j - 1)); }

double ApplyDunes(double v, double u, double w, double s) {
  const auto& p = LandscapeParameters;
  double a = u + 400, b = w + 400;
  // For a square landscape this is 400 / DUNESROWS, so 4 rows lie 100 units apart. DUNESROWS must
  // not be 0.
  const double spacing = s * std::max(p.WIDTH, p.DEPTH) / p.DUNESROWS;
  const double c = std::cos(25 * DegreesToRadians), sn = std::sin(25 * DegreesToRadians);
  // Turns the point by 25 degrees: r runs along the dune rows and m across them.
  double r = a * c + b * sn;
  double m = -a * sn + b * c;
  if (p.DUNESTURB != 0) {
    const double k = (100 - 70 * p.DUNESTURB) * 0.02;
    // Dividing by g leaves the direction of (r, m) scaled by 1 / k, so the noise depends on
    // direction and not on distance. At the rotated origin g is 0 and the division is skipped.
    const double g = std::sqrt(r * r + m * m) * k;
    if (g != 0) {
      a = r / g;
      b = m / g;
    }
    const double n = Noise2D(LandscapeNoiseSlot, a, b);
    r += (n + 1) * 1000;
    m += (n + 1) * 1000;
  }
  const double meander = r / (10 * spacing);
  // Bends the rows sideways by up to one spacing, with one full wave every 10 spacings along r.
  m += spacing * std::sin(2 * std::numbers::pi * (meander - std::trunc(meander)));
  double t = m / spacing - std::trunc(m / spacing);
  // trunc rounds towards 0, so a negative m leaves a negative fraction; adding 1 keeps t within
  // one row.
  if (t < 0) t += 1;
  double profile = 0;
  if (t > 0 && t <= 0.5)
    profile = 2 * GainCurve(0.8, t);
  else if (t > 0.5)
    profile = GainCurve(0.8, 1 - 2 * (t - 0.5));
  // With DUNESFILTER 0.6, a profile of 0.5 and v = 0.8 give 0.62.
  return p.DUNESFILTER * profile + (1 - p.DUNESFILTER) * v;
}

double ApplyPeak(double v, double u, double w, double s) {
  const auto& p = LandscapeParameters;
  // Shrinks the longer axis to the shorter one's range, so the peak's foot becomes an ellipse that
  // fits the landscape.
  if (p.WIDTH > p.DEPTH)
    u *= p.DEPTH / p.WIDTH;
  else if (p.WIDTH < p.DEPTH)
    w *= p.WIDTH / p.DEPTH;
  const double h = std::sqrt(u * u + w * w);
  const double l = s * std::min(p.WIDTH / 2, p.DEPTH / 2);
  // PEAKFILTER 0.5 gives k = 0.5. Points outside the foot are scaled by 1 - k too, so v = 0.8
  // becomes 0.4 there.
  const double k = 0.2 + 0.6 * p.PEAKFILTER;
  if (h < l) return k * GainCurve(0.7, 1 - h / l) + (1 - k) * v;
  return (1 - k) * v;
}

void CarveCraters() {
  const auto& p = LandscapeParameters;
  const int gw = LandscapeGridWidth, gh = LandscapeGridDepth;
  RandomState random;
  SeedRandom(random, NoiseSeed());
  const double longer = std::max(p.WIDTH, p.DEPTH);
  // Taken before any crater is cut, so the craters' own depth does not change this range or the
  // floor.
  const double range0 = YMax() - YMin();
  const double floorLevel = YMin() - 0.2 * p.CRATERSIZE * longer;
  for (int n = 0; n < p.CRATERNO; ++n) {
    const int cx = NextRandomInt(random, gw) + 1;
    const int cz = NextRandomInt(random, gh) + 1;
    const double u = NextRandom(random);
    // With CRATERSIZE 0.3 on a 10000 wide landscape the radius lies between 150 and 1500; u = 0.5
    // gives 825.
    const double r = std::max(1.0, std::nearbyint(0.5 * p.CRATERSIZE * longer * (0.1 + 0.9 * u)));
    // Read from the current grid, so a crater that falls on an earlier one starts from the carved
    // height.
    const double top = LandscapeHeight(cx, cz) + 0.6 * r;
    const double centreX = WorldX(cx), centreZ = WorldZ(cz);
    const int reachZ = static_cast<int>(std::ceil(r / p.GRIDDZ));
    const int reachX = static_cast<int>(std::ceil(r / p.GRIDDX));
    for (int z = std::max(1, cz - reachZ); z <= std::min(gh, cz + reachZ); ++z) {
      for (int x = std::max(1, cx - reachX); x <= std::min(gw, cx + reachX); ++x) {
        const double dx = WorldX(x) - centreX, dz = WorldZ(z) - centreZ;
        const double d = std::sqrt(dx * dx + dz * dz);
        const double y = LandscapeHeight(x, z);
        // Higher ground gets a narrower crater, down to 0.89 r at the top of the range.
        const double radius = range0 != 0 ? r - r * ((y - YMin()) / range0) * 0.11 : r;
        if (!(d < radius)) continue;
        const double s = std::sin(SafeArcCos(d / radius));
        // The sine is 1 at the centre and 0 at the rim, so the bowl rises from 0.06 r below the
        // centre's height, when radius equals r, to 0.6 r above it.
        const double bowl = top - 0.66 * radius * s;
        if (y + 0.005 * radius > bowl) {
          const double base = std::max(floorLevel, bowl);
          // Keeps a third of the height above the bowl. On flat ground at 0 with r = 1000, the
          // bowl's centre is -60 and the ground there ends at -40.2.
          const float v = static_cast<float>(base + (y - base) * 0.33);
          LandscapeHeight(x, z) = v;
          Widen(v);
        }
      }
    }
  }
}

void ApplyTerraces() {
  const auto& p = LandscapeParameters;
  const double low = YMin();
  const double range = YMax() - low;
  // Level ground has nothing to divide into steps, and TERRACENO is a divisor below.
  if (range == 0 || p.TERRACENO < 1) return;
  const double period = 2 * range / p.TERRACENO;
  const double flat = (1 - p.TERRACERATIO) * period;
  const double step = period - flat;
  const int gw = LandscapeGridWidth, gh = LandscapeGridDepth;
  for (int k = 1; k <= p.TERRACENO / 2; ++k) {
    // Take low 0, range 700, TERRACENO 7 and ratio 0.5: period is 200, and the first terrace has
    // l1 = 100, l2 = 200 and l3 = 300. Height 180 flattens to 102, while 250 on the riser becomes
    // 175. The riser reaches l3 exactly where the next terrace begins, so no point is reshaped
    // twice.
    const double l1 = low + (k - 1) * period + step;
    const double l2 = l1 + flat;
    const double l3 = l2 + step;
    for (int z = 1; z <= gh; ++z) {
      for (int x = 1; x <= gw; ++x) {
        const double y = LandscapeHeight(x, z);
        double v;
        if (l1 < y && y < l2)
          v = l1 + (y - l1) * 0.025;
        else if (l2 <= y && y < l3 && step > 0)
          v = l1 + (y - l1) * (y - l2) / step;
        else
          continue;
        LandscapeHeight(x, z) = static_cast<float>(v);
        Widen(static_cast<float>(v));
      }
    }
  }
}

void DeepenCrackCell(int x, int z, double weight) {
  // Crack lines may run off the grid; their outside cells are dropped here.
  if (x < 1 || x > LandscapeGridWidth || z < 1 || z > LandscapeGridDepth) return;
  const auto& p = LandscapeParameters;
  const double range = YMax() - YMin();
  float& h = LandscapeHeight(x, z);
  double depth = 1;
  if (range != 0) {
    const double m = std::min(p.WIDTH, p.DEPTH);
    depth = 0.005 * m;
    // Cracks fade with height once the relief exceeds 2.5% of the shorter side. At 10000 the full
    // depth is 50, cut at the lowest point and falling to 0 at the highest.
    if ((p.NOISE || p.DUNES || p.PEAK) && range / m > 0.025) depth *= 1 - (h - YMin()) / range;
  }
  h = static_cast<float>(h - weight * depth);
}

void CarveCrackLine(int x0, int z0, int x1, int z1) {
  const int gw = LandscapeGridWidth, gh = LandscapeGridDepth;
  // Steps along the longer axis so that the line has no gaps. The ends are swapped to walk
  // upwards, and two passes, offset by 1 and 2 cells, widen the crack.
  if (std::abs(z1 - z0) < std::abs(x1 - x0)) {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(z0, z1);
    }
    const int sz = z1 > z0 ? 1 : -1;
    const int dx = x1 - x0, az = std::abs(z1 - z0);
    for (int pass = 1; pass <= 2; ++pass) {
      double e = -dx / 2.0;
      DeepenCrackCell(x0, z0 + pass, 1);
      int x = x0, z = z0 + pass;
      while (x < x1 - 1 && x < gw) {
        // The error e tells how far the line has drifted towards the next row, and the two weights
        // sum to 1. With dx = 10 and az = 4, the third step has e = 7 and splits 0.3 and 0.7; the
        // fourth reaches 11, moves z and leaves 1.
        e += az;
        if (e >= dx) {
          z += sz;
          e -= dx;
        }
        ++x;
        const double f = e / dx;
        DeepenCrackCell(x, z, 1 - f);
        DeepenCrackCell(x, z + 1, f);
      }
    }
    return;
  }
  if (z1 < z0) {
    std::swap(x0, x1);
    std::swap(z0, z1);
  }
  const int sx = x1 > x0 ? 1 : -1;
  const int ax = std::abs(x1 - x0), dz = z1 - z0;
  for (int pass = 1; pass <= 2; ++pass) {
    double e = -dz / 2.0;
    DeepenCrackCell(x0 + pass, z0, 1);
    // Equal end points land in this branch with dz = 0; skipping the walk avoids dividing by it.
    if (dz <= 0) continue;
    int x = x0 + pass, z = z0;
    while (z < z1 - 1 && z < gh) {
      e += ax;
      if (e >= dz) {
        x += sx;
        e -= dz;
      }
      ++z;
      const double f = e / dz;
      DeepenCrackCell(x, z, 1 - f);
      DeepenCrackCell(x + 1, z, f);
    }
  }
}

void CarveCracks() {
  const auto& p = LandscapeParameters;
  const int gw = LandscapeGridWidth, gh = LandscapeGridDepth;
  LcgSeed = static_cast<std::int32_t>(std::nearbyint(p.NOISEINIT * 32768));
  std::int32_t seed = LcgSeed;
  const int longer = std::max(gw, gh);
  for (int crack = 0; crack < p.CRACKSNO; ++crack) {
    LcgSeed = seed;
    const int x0 = static_cast<int>(std::nearbyint(NextLcgRandom() * gw + 1));
    const int z0 = static_cast<int>(std::nearbyint(NextLcgRandom() * gh + 1));
    // Saved right after the start point is drawn, and the next crack resumes from here. The
    // varying number of draws a crack uses therefore cannot move the starts of later ones.
    seed = LcgSeed;
    int n = static_cast<int>(std::floor(25 * p.CRACKSLENGTH + 75 * p.CRACKSLENGTH * NextLcgRandom())) + 1;
    // Made even, as the two branches share the segments: CRACKSLENGTH 0.3 and a draw of 0.5 give
    // 19, then 18, so 9 each.
    n = std::max(2, 2 * (n / 2));
    const double a = 360 * NextLcgRandom() * DegreesToRadians;
    int start[2][2] = {{x0, z0}, {x0, z0}};
    double dir[2][2] = {{std::cos(a), -std::sin(a)}, {-std::cos(a), std::sin(a)}};
    for (int i = 1; i <= n / 2; ++i) {
      for (int branch = 0; branch < 2; ++branch) {
        const double length = std::max(5.0, 0.1 * longer * NextLcgRandom());
        const int ex = start[branch][0] + static_cast<int>(std::nearbyint(length * dir[branch][0]));
        const int ez = start[branch][1] + static_cast<int>(std::nearbyint(length * dir[branch][1]));
        CarveCrackLine(start[branch][0], start[branch][1], ex, ez);
        start[branch][0] = ex;
        start[branch][1] = ez;
        double t = 45 * NextLcgRandom() * DegreesToRadians;
        // Turns of up to 45 degrees alternate in sign, so a branch zigzags instead of curling
        // round.
        if (i % 2 == 1) t = -t;
        const double ddx = dir[branch][0], ddz = dir[branch][1];
        dir[branch][0] = std::cos(t) * ddx + std::sin(t) * ddz;
        dir[branch][1] = -std::sin(t) * ddx + std::cos(t) * ddz;
      }
    }
  }
}

void GenerateTerrain() {
  // Must precede the loop that replaces one column of NoiseValues, which needs the tables in
  // place.
  EnsureLatticeNoiseTables();
  auto& p = LandscapeParameters;
  const int gw = LandscapeGridWidth, gh = LandscapeGridDepth;
  if (LandscapeHeights.size() != static_cast<std::size_t>(gw + 1) * (gh + 1)) AllocateLandscapeGrid(gw, gh);

  // 1. The landscape's own lattice column.
  RandomState random;
  SeedRandom(random, NoiseSeed());
  for (auto& row : NoiseValues) row[LandscapeNoiseSlot] = static_cast<float>(1 - 2 * NextRandom(random));

  // 2, 3. A generated field replaces any brush edits.
  LandscapeEdited = 0;
  // The grid has at least 2 points each way, so the divisor is never 0.
  p.GRIDDX = p.WIDTH / (gw - 1);
  p.GRIDDZ = p.DEPTH / (gh - 1);
  // The y range starts inverted, so the first stored height sets both ends.
  LandscapeBounds = {-p.WIDTH / 2, p.WIDTH / 2, double(WorldLimit), -double(WorldLimit), -p.DEPTH / 2, p.DEPTH / 2};

  // 4. The shorter side maps onto -200 .. 200; A is the noise frequency.
  const double s = std::max(200 / (p.WIDTH / 2), 200 / (p.DEPTH / 2));
  // SCALE 0.01 gives a frequency of 0.005 and SCALE 1 gives 0.05.
  const double frequency = (p.SCALE - 0.01) / 0.99 * 0.045 + 0.005;

  // 5. Noise pass.
  for (int z = 1; z <= gh; ++z) {
    const double w = WorldZ(z) * s;
    for (int x = 1; x <= gw; ++x) {
      double v = 0;
      if (!IsRingPoint(x, z)) {
        const double u = WorldX(x) * s;
        if (p.NOISE) v = NoiseValue(frequency * u + 1000, frequency * w + 1000);
        if (p.DUNES) v = ApplyDunes(v, u, w, s);
        if (p.PEAK) v = ApplyPeak(v, u, w, s);
      }
      const float stored = static_cast<float>(v);
      // Measures the rounded float, so the range matches what the grid holds. The zeros of ring
      // points count as well.
      Widen(stored);
      LandscapeHeight(x, z) = stored;
    }
  }

  // 6. Scale to GROUNDLEVEL .. HEIGHT, then the plateau.
  const double d = YMax() - YMin();
  const double k = d != 0 ? (p.HEIGHT - p.GROUNDLEVEL) / d : 0;
  // Needs the unscaled YMin, so it comes before the bounds are rewritten. Noise from 0.5 to 1.5
  // with GROUNDLEVEL 100 and HEIGHT 2100 gives k = 2000 and c = -900. A constant field has k = 0
  // and ends up at GROUNDLEVEL.
  const double c = p.GROUNDLEVEL - YMin() * k;
  YMax() = YMax() * k + c;
  YMin() = YMin() * k + c;
  for (int z = 1; z <= gh; ++z) {
    for (int x = 1; x <= gw; ++x) {
      double v = LandscapeHeight(x, z) * k + c;
      if (p.PLATEAU && v > p.PLATEAUHEIGHT) {
        // Keeps 2.5% of the excess: with a plateau at 1500, a height of 2500 becomes 1525.
        v = p.PLATEAUHEIGHT + (v - p.PLATEAUHEIGHT) * 0.025;
        Widen(v);
      }
      LandscapeHeight(x, z) = static_cast<float>(v);
    }
  }

  // 7. Craters.
  if (p.CRATER) CarveCraters();

  // 8. Border fall-off towards 0, or the pedestal's rings.
  if (p.FLATBORDER || p.PEDESTAL) {
    // The fall-off can lower the peaks, which Widen alone would not notice, so the range is
    // measured afresh.
    YMin() = WorldLimit;
    YMax() = -double(WorldLimit);
    const double e = 1.01 - p.FLATBORDER_R;
    for (int z = 1; z <= gh; ++z) {
      for (int x = 1; x <= gw; ++x) {
        float& h = LandscapeHeight(x, z);
        if (IsRingPoint(x, z)) {
          h = 0;
        } else if (p.FLATBORDER) {
          // FLATBORDER_R 0.5 and WIDTH 10000 start the fall-off at 2550 from the centre and end it
          // at 5000. Near corners both factors apply.
          const double fx = 1 - SmoothStep(e * p.WIDTH / 2, p.WIDTH / 2, std::fabs(WorldX(x)));
          const double fz = 1 - SmoothStep(e * p.DEPTH / 2, p.DEPTH / 2, std::fabs(WorldZ(z)));
          h = static_cast<float>(h * fx * fz);
        }
        Widen(h);
      }
    }
  }

  // 9, 10.
  if (p.TERRACE) ApplyTerraces();
  // Runs after the terraces, which would otherwise reshape the cut cells.
  if (p.CRACKS) CarveCracks();

  // 11. A sphere of the landscape's area, wide enough for the deepest point.
  PlanetRadius = std::sqrt(p.WIDTH * p.DEPTH / (4 * std::numbers::pi));
  // Keeps the deepest point at least 1 short of the centre. A 10000 x 10000 landscape has a radius
  // of about 2821; a lowest point of -3000 raises it to 3001.
  if (YMin() < 0 && std::fabs(YMin()) >= PlanetRadius) PlanetRadius = std::fabs(YMin()) + 1;
}

}  // namespace hv
