// The ray tracing recursion (trace_ray.h).
#include "raytrace/trace_ray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/fire_volumes.h"
#include "raytrace/hit_material.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "raytrace/scene_cast.h"
#include "raytrace/shading.h"

namespace hv {

namespace {

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector no longer than 1e-9 is returned unchanged, which avoids dividing by zero; the result is
// then not of unit length.
Coords3 Unit(Coords3 v) {
  const double l = std::sqrt(Dot(v, v));
  if (l > 1e-9) v = {v[0] / l, v[1] / l, v[2] / l};
  return v;
}

// The pixel of the ray being traced, when it lies in the image.
std::uint8_t* AlphaAt(const RayContext& c) {
  // Rounding down, not cutting off the fraction, matters left of and above the image: -0.5 becomes
  // -1 and is refused, where a plain cast would give pixel 0.
  const int x = static_cast<int>(std::floor(c.Column)), y = static_cast<int>(std::floor(c.Row));
  if (x < 0 || y < 0 || x >= Trace.Width || y >= Trace.Height) return nullptr;
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(Trace.Width) + x;
  return i < AlphaBuffer.size() ? &AlphaBuffer[i] : nullptr;
}

}  // namespace

// The normal must have unit length, but its sign does not matter. With n = (0, 0, 1), the
// direction (0.6, 0, -0.8) has k = -1.6 and becomes (0.6, 0, 0.8).
void ReflectDirection(const Coords3& n, Coords3& d) {
  const double k = 2 * Dot(d, n);
  d = {d[0] - k * n[0], d[1] - k * n[1], d[2] - k * n[2]};
  d = Unit(d);
}

// Adds the multiple of n that gives the unit direction d the length r, the index ahead divided by
// the index behind; that is the root of k * k + 2 * a * k + 1 = r * r. No root means total
// reflection: leaving index 1.5, r * r is 0.444, and a = -0.7 gives q = -0.066. Then d stays
// unchanged.
bool RefractDirection(double r, const Coords3& n, Coords3& d, const Coords3& g) {
  const double a = Dot(d, n);
  const double q = a * a + r * r - 1;
  if (q < 0) return false;
  const double l = std::sqrt(q);
  // Of the two roots, g chooses the one that keeps the ray going to the far side. TraceRay passes
  // the unbumped normal here, so a strong bump does not decide the side. Straight on with r = 1.5,
  // a = -1 gives k = -0.5, and the direction is kept.
  const double k = Dot(d, g) < 0 ? -l - a : l - a;
  d = {d[0] + k * n[0], d[1] + k * n[1], d[2] + k * n[2]};
  const double length = std::sqrt(Dot(d, d));
  if (length != 0) d = {d[0] / length, d[1] / length, d[2] / length};
  return true;
}

// The result is returned in the thread's context as Colour, which every nested call overwrites. w
// is the share this ray still adds to the pixel, m the index of the medium it travels in, s the
// path length so far; lr and lt count reflections and passes through surfaces.
void TraceRay(int t, bool alpha, int lr, int lt, int k, const Coords3& origin,
              const Coords3& direction, double w, double m, double s, bool resume, int e) {
  RayContext& c = RayContexts[t];
  Coords3 p = origin, d = direction, n{};
  double f = 0;
  int face = 0;
  c.SkipObject = k;
  // A fire row: the flame of row e of the thread's interval list, whose
  // surface row the resumed calls reach after the fire rows.
  bool fireRow = resume;
  double distance = 0;
  if (resume) {
    ++e;
  } else {
    // A level of -1 marks the camera ray, whose direction is worked out from the pixel, not taken
    // from the argument. The level is raised below and lowered at the end, so a caller finds it as
    // it was.
    if (c.RayLevel == -1) {
      d = PrimaryRayDirection(c.Column, c.Row);
      CastPrimaryRay(t, c.Column, c.Row, d);
    } else {
      CastSecondaryRay(t, origin, d);
    }
    if (c.HitFlag == 1) {
      p = c.HitPoint;
      n = c.Normal;
      f = c.FacingValue;
      k = c.SkipObject;
      face = c.HitFace;
    }
    distance = c.NearestDistance;
    const int fires = FireObjectsPresent && CollectFireIntervalsCall != nullptr
                          ? CollectFireIntervalsCall(t, origin, distance, p, d, c.HitFlag == 1)
                          : 0;
    if (fires > 0) {
      // The cast result is stored in the row behind the flames, because resumed calls do not cast
      // again. Object -1 stands for nothing behind them, and the list needs room for this
      // additional row.
      VolumeInterval& surface = VolumeIntervals[static_cast<std::size_t>(t)][static_cast<std::size_t>(fires + 1)];
      surface.Object = c.HitFlag == 1 ? k : -1;
      surface.Face = face;
      surface.Entry = p;
      surface.EntryDistance = distance;
      surface.Normal = n;
      surface.Facing = f;
      c.VolumeEntryCount = fires;
      fireRow = true;
      e = 1;
    }
  }
  if (fireRow) {
    const auto& rows = VolumeIntervals[static_cast<std::size_t>(t)];
    const VolumeInterval& row = rows[static_cast<std::size_t>(e)];
    const double before = e > 1 ? rows[static_cast<std::size_t>(e - 1)].EntryDistance : 0;
    // Distances in the rows are measured from the ray's origin, so a segment is the difference of
    // two: entries at 40 and 100 give 60. The rows must therefore be in order of distance.
    distance = row.EntryDistance - before;
    if (row.Object == -1) {
      c.HitFlag = 0;
      fireRow = false;
    } else if (!ObjectRecords[row.Object].FireObject) {
      fireRow = false;
      c.HitFlag = 1;
      k = row.Object;
      p = row.Entry;
      n = row.Normal;
      f = row.Facing;
      face = row.Face;
      c.SkipObject = k;
      c.HitPoint = p;
      c.Normal = n;
      c.FacingValue = f;
      c.NearestDistance = distance;
      c.HitFace = face;
    } else {
      c.HitFlag = 1;
      k = row.Object;
      p = row.Entry;
      c.SkipObject = k;
    }
  }
  const bool airOn = (GroundFogActive || AtmosphereActive) && IntegrateAirCall != nullptr;
  ++c.RayLevel;
  Coords3 sum{};
  if (c.HitFlag) {
    // With two flames, levels 0 and 1 are the flames and the surface is reached at level 2, which
    // equals the entry count tested below.
    s += distance;
    // The pixel's own values come from its first surface, behind any flames.
    const bool pixelSurface = c.RayLevel == 0 || (resume && c.RayLevel == c.VolumeEntryCount);
    if (!fireRow) {
      if (DepthBufferOn && pixelSurface)
        c.PixelDepth = std::min(std::nearbyint(s), double(WorldLimit) - DepthScaleFactor);
      // Reflected rays are traced with alpha off, so what a mirror shows does not touch the
      // pixel's alpha.
      if (alpha)
        if (std::uint8_t* a = AlphaAt(c)) *a = 255;
      if (ObjectHaloActive && pixelSurface) c.PixelObject = k;
    }
    double opacity = 0;
    Coords3 air{};
    if (airOn) {
      IntegrateAirCall(t, distance, origin, p, opacity, air);
      if (opacity > 0) w *= 1 - opacity;
    }
    // At this opacity less than 0.0039 of what lies behind the air would show, so its shading and
    // further rays are skipped.
    if (opacity < 0.9961 && fireRow) {
      // The flame's light, and what lies behind it while enough passes.
      double transparency = 1;
      sum = ShadeFireSegment(t, e, transparency);
      if (transparency > 0) {
        const double tt = 0.01 + lt * 0.01;
        const double weight = w * transparency;
        if (lt < Trace.TransparencyDepth && weight > tt) {
          c.ReflectedRay = 0;
          // The resumed call moves on to row e + 1. The pass count is not raised, since a flame is
          // no surface; the recursion ends at the row behind the last flame.
          TraceRay(t, alpha, lr, lt, k, p, d, weight, m, s, true, e);
          for (int i = 0; i < 3; ++i) sum[i] += transparency * c.Colour[i];
        }
      }
    } else if (opacity < 0.9961) {
      // The unit normal serves the layers, and the shading unless a layer
      // bumped it.
      const Coords3 n0 = Unit(n);
      EvaluateHitMaterial(t, k, face, true, s, p, n, f, &n0);
      n = std::memcmp(c.Normal.data(), n.data(), sizeof n) == 0 ? n0 : Unit(c.Normal);
      // These values are copied because the shading and the nested rays below reuse the same
      // context.
      double transparency = c.Transparency;
      const double eta = c.RefractionIndex;
      const double fresnel = c.FresnelFactor;
      const double reflection = c.Reflection;
      const Coords3 h = c.HighlightColour;
      const Coords3 surface = c.SurfaceColour;
      const Coords3 ns = n;
      if (PhotonMapsActive) c.GatherNormal = n0;
      if (SkyDomeOn != 0) {
        const int kind = ObjectKind[k];
        if ((kind == KindMesh || kind == KindNurbsPatch) && ObjectRecords[k].PointSpheresOn != 1) {
          // On facets the sky uses the plane of the facet, not the shading normal, turned round
          // when the surface is met from behind.
          Coords3 plane = FacetNormal(face);
          if (f > 0) plane = {-plane[0], -plane[1], -plane[2]};
          c.SkyNormal = plane;
        } else {
          c.SkyNormal = n0;
        }
      }
      const bool leaving = !ObjectOpen[k] && transparency > 0 && f > 0;
      // The ray is inside a closed transparent object and meets its wall from within, so the
      // shading normals are turned towards it. ns was copied before and keeps its side. No
      // reflection is traced from such a hit.
      if (leaving) {
        n = {-n[0], -n[1], -n[2]};
        if (PhotonMapsActive) c.GatherNormal = {-c.GatherNormal[0], -c.GatherNormal[1], -c.GatherNormal[2]};
        if (SkyDomeOn != 0) c.SkyNormal = {-c.SkyNormal[0], -c.SkyNormal[1], -c.SkyNormal[2]};
      }
      ShadeHitPoint(t, true, p, d, n);
      sum = c.Colour;
      if (SparkleActive && c.RayLevel == 0) c.PrimaryHighlight = c.HitHighlight;
      // The limit rises with depth, from 0.003 at the first reflection to 0.023 at the third, so
      // deep rays need more weight to be followed.
      const double tr = 0.003 + lr * 0.01;
      if (reflection > tr && lr < Trace.ReflectionDepth && !leaving) {
        double r = reflection;
        if (transparency > 0) {
          const double c1 = 1 - std::fabs(Dot(d, ns));
          // On a transparent surface the reflection grows from the Fresnel factor head-on to 1 at
          // a grazing angle. For a white surface with transparency 0.8, reflection 0.5 and fr =
          // 0.04, r is (0.032 + 0.2) * 0.5 = 0.116, and the transparency falls to about 0.716.
          const double fr = fresnel + (1 - fresnel) * c1;
          const double x = transparency * (surface[0] + surface[1] + surface[2]) / 3;
          r = (x * fr + (1 - x)) * reflection;
          transparency -= transparency * r * 0.9;
        }
        const double weight = w * r;
        if (weight > tr) {
          Coords3 dr = d;
          ReflectDirection(ns, dr);
          c.ReflectedRay = 1;
          TraceRay(t, false, lr + 1, lt, k, p, dr, weight, m, s, false, e);
          const Coords3& got = c.Colour;
          if (got[0] > 0 || got[1] > 0 || got[2] > 0)
            for (int i = 0; i < 3; ++i) sum[i] += got[i] * r * h[i];
        }
      }
      if (transparency > 0) {
        const double tt = 0.01 + lt * 0.01;
        const double weight = w * transparency;
        // One colour channel above the limit is enough to go on; a dark surface ends the ray even
        // if its transparency is high.
        if (lt < Trace.TransparencyDepth && weight > tt &&
            (weight * surface[0] > tt || weight * surface[1] > tt || weight * surface[2] > tt)) {
          const bool open = ObjectOpen[k] != 0;
          const bool entering = open || f < 0;
          // Going in, the ratio is the object's index over the current one; going out, the ray
          // returns to index 1. An open surface bends the ray but encloses nothing, so the medium
          // stays the same.
          const double ratio = entering ? eta / m : 1 / m;
          Coords3 dt = d;
          RefractDirection(ratio, ns, dt, n0);
          c.ReflectedRay = 0;
          const double medium = open ? m : (entering ? eta : 1.0);
          TraceRay(t, alpha, lr, lt + 1, k, p, dt, weight, medium, s, false, e);
          for (int i = 0; i < 3; ++i) sum[i] += transparency * surface[i] * c.Colour[i];
        }
      }
    }
    // A nested ray that missed has left 0 here, and the end of the routine would then turn this
    // hit black.
    c.HitFlag = 1;
    if (airOn) BlendAtmosphereColour(opacity, sum, air);
  } else {
    const int x = static_cast<int>(std::floor(c.Column)), y = static_cast<int>(std::floor(c.Row));
    if (alpha && c.RayLevel > 0)
      if (std::uint8_t* a = AlphaAt(c))
        *a = static_cast<std::uint8_t>(static_cast<long>(std::nearbyint(w * 255)) & 0xFF);
    if (BackgroundShown && c.RayLevel == 0) {
      c.HitFlag = 1;
      ShadeBackground(t, x, y);
      sum = c.Colour;
    } else if (BackgroundShown && c.RayLevel > 0) {
      c.HitFlag = 1;
      // These modes take the background at the pixel itself, which suits rays passing through; a
      // reflected ray gets black. Modes 1 and 2 use the ray's own direction, so they also serve
      // reflections.
      if (BackgroundMode == 0 || BackgroundMode == 5) {
        if (c.ReflectedRay == 0) {
          ShadeBackground(t, x, y);
          sum = c.Colour;
        }
      } else if (BackgroundMode == 1 || BackgroundMode == 2) {
        ShadeBackground(t, -1, -1, origin, d);
        sum = c.Colour;
      }
    }
  }
  if (Trace.VolumetricLightOn && VolumetricSpotsPresent && VolumetricLightAlongRayCall != nullptr) {
    double lightDistance = 0;
    Coords3 q{}, v{};
    if (VolumetricLightAlongRayCall(t, distance, lightDistance, origin, q, d, v)) {
      // Light in the air shows against empty space too, so the ray counts as a hit even where it
      // met no surface.
      c.HitFlag = 1;
      if (GroundFogActive || AtmosphereActive) AttenuateThroughAtmosphere(t, lightDistance, origin, q, v);
      for (int i = 0; i < 3; ++i) sum[i] += v[i];
    }
  }
  // Each channel is capped at 1 before it is returned, so a nested ray cannot add more than its
  // weight allows.
  if (c.HitFlag == 1)
    c.Colour = {std::min(sum[0], 1.0), std::min(sum[1], 1.0), std::min(sum[2], 1.0)};
  else
    c.Colour = {0, 0, 0};
  --c.RayLevel;
}

}  // namespace hv
