// Fire volume objects (fire_volumes.h).
#include "raytrace/fire_volumes.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "environment/colour_maps.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"

namespace hv {

namespace {

// The flame radius factor at height fraction h, or -1 for the shapes that
// work with the plain radius.
double FlameDensity(int shape, double rho, double r, double height, double& hf) {
  // Density falls linearly from 1 on the axis to 0 at the given radius. The radius > 0 test avoids
  // dividing by a radius that has shrunk to nothing, as in shape 0 at hf = 1.
  auto inside = [&](double radius) { return rho < radius && radius > 0 ? 1 - rho / radius : 0.0; };
  switch (shape) {
    case 0: return inside(r * (1 - hf));
    // The leading factors of shapes 1 to 3 bring their widest point to about r: here the profile
    // peaks near hf = 0.22, where 3.8 * 0.26 is close to 1.
    case 1: return inside(3.8 * r * std::pow(hf, 0.5555555555555556) * (1 - hf) * (1 - hf));
    case 2: return inside(2.4 * r * std::pow(hf, 0.45454545454545453) * (1 - hf));
    case 3: return inside(1.5 * r * std::pow(hf, 0.2) * std::sqrt(std::max(1 - hf, 0.0)));
    case 4: return rho < r ? 1 - rho / r : 0;
    // Shapes 5 and 6 cut the flame at a height-dependent radius but measure the fall-off against
    // the full r, so density can end abruptly at the cut.
    case 5: return rho < r * std::pow(hf, 0.14285714285714285) ? 1 - rho / r : 0;
    case 6:
      return rho < 1.3 * r * std::pow(hf, 0.14285714285714285) * std::sqrt(std::max(1 - 0.7 * hf, 0.0))
                 ? 1 - rho / r
                 : 0;
    case 7: {
      // A ball at half height with radius mu. hf is rewritten to run from the ball's bottom to its
      // top, and the caller's fade then uses it: height 10, r 4, hf 0.8 give z = 3 and a new hf of
      // 7/8.
      const double z = height * (hf - 0.5), rb = std::sqrt(rho * rho + z * z);
      const double mu = std::min(height, r);
      if (!(rb < mu)) return 0;
      hf = (z + mu) / (2 * mu);
      return 1 - rb / r;
    }
    default: return 0;
  }
}

Coords3 ToObject(const std::array<double, 9>& m, const Coords3& p, const Coords3& g) {
  const Coords3 v{p[0] - g[0], p[1] - g[1], p[2] - g[2]};
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

}  // namespace

double FireMarchStep(double quality, double radius) {
  // A quality above 1 would step backwards and never leave the flame.
  const double q = std::clamp(quality, 0.0, 1.0);
  // Quality matters only until its term exceeds a fifth of the radius: at radius 10, quality 1
  // gives a step of 1, while 0.5 would give 51 and is held at 2.
  const double step = std::min((1.01 - q) * 100, 0.2 * radius);
  return std::max(step, 1e-3);
}

int CollectFireIntervals(int thread, const Coords3& o, double distance, const Coords3& point,
                         const Coords3& d, bool surfaceHit) {
  auto& rows = VolumeIntervals[thread];
  int next = 1;
  // The last row stays free for the surface behind the fires.
  for (int obj = 1; obj <= ObjectCount && next < VolumeIntervalRows - 1; ++obj) {
    if (ObjectKind[obj] != KindClosedCylinder || !ObjectRecords[obj].FireObject ||
        !IsShownInCurrentGroup(obj))
      continue;
    // A miss leaves next unchanged, so the following cylinder reuses the row. Once the rows are
    // full, higher-numbered fires are dropped even if they are nearer.
    if (IntersectVolumeCylinder(thread, obj, next, o, distance, point, d, surfaceHit)) {
      rows[next].Object = obj;
      ++next;
    }
  }
  const int count = next - 1;
  // Bubble sort that shrinks to the last exchange, since everything behind it is already in order.
  // Entries 5, 2, 9 need one pass. The strict comparison keeps equal entries in object order.
  for (int last = count; last > 1;) {
    int swapped = 1;
    for (int i = 1; i < last; ++i)
      if (rows[i + 1].EntryDistance < rows[i].EntryDistance) {
        std::swap(rows[i], rows[i + 1]);
        swapped = i;
      }
    last = swapped;
  }
  return count;
}

Coords3 ShadeFireSegment(int thread, int row, double& transparency) {
  const VolumeInterval& v = VolumeIntervals[thread][row];
  const int o = v.Object;
  const ObjectRecord& rec = ObjectRecords[o];
  const auto& k = PrimitiveConstants[o];
  const double r = std::sqrt(std::max(k[3], 0.0)), height = std::sqrt(std::max(k[4], 0.0));
  const double u = v.ExitDistance - v.EntryDistance;
  transparency = 1;
  if (!(r > 0) || !(height > 0)) return {0, 0, 0};
  // FireCluster from 0.01 to 1 takes base from 1 down to -0.2, so at high values only noise above
  // 0.2 absorbs anything and the flame breaks into tufts.
  const double base = 1 - 1.2 * (rec.FireCluster - 0.01) / 0.99;
  const double speed = (rec.FireV - 0.01) / 0.99 * 99.5 + 0.5;
  double f = speed * rec.FireV * std::max(CurrentFrame - 1, 0) / std::max(1, FrameStepDivisor);
  if (FieldRenderActive) f /= 2;
  const double rise = f * 0.33;
  double step = FireMarchStep(rec.FireQ, r);
  // Scaling by 1/r makes absorption depend on the step as a share of the radius, so small and
  // large fires look equally dense: a step of 0.2 r gives s = 3.2.
  const double strength = 16 / r;
  double s = strength * step;
  const Coords3& g = ObjectAxisFrameDisplay[o][6];
  const auto& m = ObjectAxisMatrix[o];
  Coords3 e = ToObject(m, v.Entry, g), x = ToObject(m, v.Exit, g);
  // Puts the flame's foot, height 0 in the march, a third of the height below the object's origin.
  e[1] += height * 0.3333;
  x[1] += height * 0.3333;
  double c = 1;
  if (u > 1e-9) {
    const Coords3 dir{(x[0] - e[0]) / u, (x[1] - e[1]) / u, (x[2] - e[2]) / u};
    // The first sample lies one step inside, so an interval no longer than that step absorbs
    // nothing.
    Coords3 p{e[0] + step * dir[0], e[1] + step * dir[1], e[2] + step * dir[2]};
    double travelled = step;
    const int slot = rec.RandomSlot;
    const double turbulence = rec.FireTurbulence, scale = rec.FireScale;
    while (p[1] > 0 && travelled < u) {
      double a = p[0], b = p[1] - rise, gz = p[2], delta = 0;
      // One noise value bends the flame sideways; its square-root weight in sh keeps the foot
      // still and moves the tip most. Only the noise coordinates drift with w, while p stays on
      // the ray.
      if (turbulence > 0.01) {
        const double s1 = scale * 0.1, w = rise * (-0.1 - turbulence);
        const double nu = SlotNoise3D(slot, s1 * (a + w), s1 * (b + w), s1 * (gz + w));
        a += w, b += w, gz += w;
        delta = r * turbulence * nu;
      }
      double hf = p[1] / height;
      const double sh = std::sqrt(std::max(hf, 0.0)) * delta;
      const double rho = std::hypot(p[0] * (1 + turbulence) + sh, sh + (1 + turbulence) * p[2]);
      const double alpha = FlameDensity(rec.FireShape, rho, r, height, hf);
      if (alpha > 0) {
        double n = 1;
        if (scale > 0.01) {
          double s2 = scale * 0.1;
          n = SlotNoise3D(slot, s2 * a, s2 * b, s2 * gz);
          for (int i = 2; i <= rec.FireIterations && i < int(NoiseOctaveWeights.size()); ++i) {
            s2 *= 3;
            n += SlotNoise3D(slot, s2 * a, s2 * b, s2 * gz) * NoiseOctaveWeights[i];
          }
        }
        const double mm = n + base;
        if (mm > 1e-9) {
          const double one = std::max(1 - hf, 0.0);
          // Dividing by base + 1 makes a noise of 1 neutral. With hf 0.5, alpha 0.5, noise 1 and s
          // 3.2, h is 0.125 * 0.5 * 3.2 = 0.2, leaving 80 percent of c.
          const double h = one * one * one * alpha * (mm / (base + 1)) * s;
          if (h > 1e-9) {
            c *= 1 - std::min(h, 1.0);
            if (c < MarchCutOff) break;
          }
        }
      }
      for (int i = 0; i < 3; ++i) p[i] += step * dir[i];
      travelled += step;
      step *= 1.01;
      // s must follow the growing step, or the later, longer steps would absorb too little.
      s = strength * step;
    }
  }
  if (c >= 1) return {0, 0, 0};
  Coords3 colour{};
  // Dense flame reads the map near 0 and thin flame near 1. For c = 0.64 the map is read at 0.4
  // and transparency is 1 - 0.36 cubed, about 0.95.
  EvaluateColorMapUnit(ObjectColourMap[o], 1 - std::sqrt(1 - c), colour[0], colour[1], colour[2]);
  transparency = 1 - (1 - c) * (1 - c) * (1 - c);
  return colour;
}

}  // namespace hv
