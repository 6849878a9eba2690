// Light glows and lens flares (lens_flares.h).
//
// Contents: helpers / glow / spots / lights
#include "raytrace/lens_flares.h"

#include <algorithm>
#include <cmath>

#include "core/camera_angles.h"
#include "core/maths.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "platform/random.h"
#include "raytrace/antialias.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/glow_mask.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/shadow_rays.h"

namespace hv {

namespace {

// Draws the star rays, glow, ring and flare spots of the render lights directly into RenderBuffer.
// DrawLensFlares projects each eligible light to a pixel, dims its two colours by the shadow
// filters and the air, then runs the star rays, DrawLightGlow and DrawFlareSpots in that order.
// GlowMask is cleared for each light; the glow pass raises its cells and adds colour where they
// are non-zero. The shadow ray and the air test work in the context of this thread index, so the
// pass must not overlap with a worker using that context. A stop request ends the drawing early.
constexpr int FlareThread = 1;

double LightScaleFactor(int light) {
  return LightMode[light] == LightParallel ? ParallelLightFarFactor : 1.0;
}

// Rounds before clamping, so a channel of 1.2 * 255 = 306 becomes 255 instead of wrapping.
int Byte(double v) { return static_cast<int>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

std::uint8_t* Pixel(int x, int y) {
  // Three bytes per pixel, row by row, with no bounds check: callers clip x and y to the image
  // first. The cast comes before the product so that it is computed in size_t.
  return &RenderBuffer[(static_cast<std::size_t>(y) * Trace.Width + x) * 3];
}

std::uint8_t& MaskCell(int x, int y) {
  return GlowMask[static_cast<std::size_t>(y) * Trace.Width + x];
}

// The result keeps the map's 0..255 range as doubles; callers divide by 255 themselves.
void MapColour(const ColorMap& map, double t, double k[3]) {
  std::uint8_t r = 0, g = 0, b = 0;
  EvaluateColorMap(map, t, r, g, b);
  k[0] = r, k[1] = g, k[2] = b;
}

// Raises a mask cell by the falloff m of the glow at the pixel.
void RaiseGlowCell(std::uint8_t& cell, double d, int m) {
  // An existing value is faded by d before m is added. With cell 100, d = 0.25 and m = 191 the
  // cell becomes 25 + 191 = 216; at the rim, d = 1 and m = 0 leave it unchanged.
  if (cell == 0) cell = static_cast<std::uint8_t>(std::clamp(m, 0, 255));
  else cell = static_cast<std::uint8_t>(std::min(std::nearbyint(cell * d) + m, 255.0));
}

void DrawFlareSpot(int light, int cx, int cy, int radius, double strength, const int colour1[3],
                   const int colour2[3], RandomState& generator) {
  const int w = Trace.Width, h = Trace.Height;
  const int disc = 2 * radius;
  // A faint spot ignores the light's spot intensity and uses its own colour map.
  const bool faint = strength < 0.2;
  const double v = faint ? 1.0 : LightFlareSpots[light][FlareSpotIntensity] / 100.0;
  double spot[3];
  for (int k = 0; k < 3; ++k) {
    // Drawn separately for each channel, so the hue varies between spots. The weight stays at 0.1
    // or more, so colour1 always has a share.
    const double weight = 1 - NextRandom(generator) * 0.9;
    spot[k] = std::nearbyint((weight * colour1[k] + (1 - weight) * colour2[k]) * v);
  }
  const int type = LightRecords[light].FlareSpotType;
  // Type 1 colours every spot that is not faint, type 2 only those stronger than 0.66.
  const bool coloured = (type == 1 && strength >= 0.2) || (type == 2 && strength > 0.66);
  for (int y = std::max(0, cy - disc); y <= std::min(h - 1, cy + disc); ++y) {
    for (int x = std::max(0, cx - disc); x <= std::min(w - 1, cx + disc); ++x) {
      const double delta = std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy));
      // Cuts the corners of the square, which keeps the map position n within 0..1.
      if (delta > disc) continue;
      const double n = delta / disc;
      double k[3];
      std::uint8_t* p = Pixel(x, y);
      if (coloured) {
        MapColour(ColouredSpotColourMap, n, k);
        // Dividing by 510, twice 255, gives a coloured spot half the strength of a plain one: map
        // 255 and spot 200 add 100 here, 200 below.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(p[c] + std::nearbyint(k[c] * spot[c] / 510), 255.0));
      } else {
        MapColour(faint ? FaintSpotColourMap : PlainSpotColourMap, n, k);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(p[c] + std::nearbyint(k[0] / 255 * spot[c]), 255.0));
      }
    }
    ShowEffectRow(y);
    if (EffectStopped()) return;
  }
}

}  // namespace

// ---- Glow ----------------------------------------------------------------------

void DrawLightGlow(int light, double scale, int sx, int sy, int starPixels, const Coords3& p,
                   const int colour1[3], const int colour2[3], bool blocked) {
  // For each pixel, c holds the glow's colour and the mask cell its strength. Only their product,
  // scaled by g, is added to the image; a ring with a colour map is added separately at the end.
  const LightRecord& rec = LightRecords[light];
  const int width = Trace.Width, height = Trace.Height;
  const double f = View.FocalFactor, lf = LightScaleFactor(light);
  const bool parallel = LightMode[light] == LightParallel;
  double g = rec.LensFlareIntensity / 100.0;
  const bool skyShown = (BackgroundMode == 2 && BackgroundShown) || AtmosphereActive || GroundFogActive;
  // Dims the sun by the share of its disc rays that are covered: 3 of 4 covered leave a quarter of
  // the intensity.
  if (rec.LightIsSun && parallel && skyShown && rec.SunDiscRays > 0)
    g *= 1 - std::clamp(rec.SunDiscCover / rec.SunDiscRays, 0.0, 1.0);
  // Pixels per world unit at the light's depth. It needs a positive p[2], which DrawLensFlares
  // ensures by skipping depths below 10.
  const double perPixel = lf * scale * f / p[2];
  double w = 0, core = 0;
  if (rec.LightVisible) {
    // w is the glow's outer radius in pixels and core the solid disc's. The cap keeps the later
    // conversion to int in range.
    w = std::min(std::nearbyint(std::max(rec.LightRadius, rec.HaloRadius) * perPixel), 16000.0);
    core = std::min(std::nearbyint(rec.LightRadius * perPixel), 16000.0);
  }
  double outer = 0, middle = 0, halfWidth = 0, inner = 0;
  if (rec.RingOn) {
    outer = std::min((rec.RingRadius + rec.RingWidth / 2.0) * perPixel, 16000.0);
    middle = std::min(rec.RingRadius * perPixel, 16000.0);
    halfWidth = outer - middle;
    inner = std::max(std::min((rec.RingRadius - rec.RingWidth / 2.0) * perPixel, 16000.0), 0.0);
    // Widens the glow to take in the ring, so the ring can lie outside the halo radius.
    w = std::max(w, std::nearbyint(outer));
  }
  // starPixels is a full width and w a radius: w = 40 with starPixels = 200 gives h = 100. The
  // minimum of 1 also keeps d / h defined.
  const int h = std::max(1, static_cast<int>(std::nearbyint(std::max(2 * w, double(starPixels)))) / 2);
  const double behindLimit = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  for (int y = std::max(0, sy - h); y <= std::min(height - 1, sy + h); ++y) {
    if (!IsRowInRenderedField(y, true)) continue;
    for (int x = std::max(0, sx - h); x <= std::min(width - 1, sx + h); ++x) {
      const double d = std::sqrt(double(sx - x) * (sx - x) + double(sy - y) * (sy - y));
      double c[3] = {double(colour2[0]), double(colour2[1]), double(colour2[2])};
      auto blend = [&](double t) {
        for (int k = 0; k < 3; ++k) c[k] = colour1[k] * (1 - t) + t * colour2[k];
      };
      std::uint8_t& cell = MaskCell(x, y);
      // Outside the glow the cell is not raised. Only the colour is chosen, for pixels the mask
      // already marks.
      if (d >= w || !rec.LightVisible) {
        if (!rec.LightVisible) {
          if (d < h) blend(std::sqrt(d / h));
        } else if (core == w && d < h && h > w) {
          blend(std::sqrt((d - w) / (h - w)));
        }
      } else {
        const std::int32_t depth = DepthBuffer.empty() ? EmptyDepthValue
                                                       : DepthBuffer[static_cast<std::size_t>(y) * width + x];
        bool hidden = false;
        if (parallel) {
          // A parallel light counts as behind everything, so any recorded depth hides it.
          hidden = depth < EmptyDepthValue;
        } else {
          auto [vx, vy, vz] = PixelRayDirection(View, x, y);
          NormalizeVector(vx, vy, vz);
          const double along = vx * p[0] + vy * p[1] + vz * p[2];
          // Compares with the point where this pixel's ray meets the plane through the light,
          // square to the direction of the light. For a light 100 away and along = 80 that is
          // 10000 / 80 = 125.
          hidden = along == 0 || depth <= std::nearbyint(behindLimit / along * DepthScaleFactor);
        }
        if (!hidden && (!blocked || rec.VisibleBehindObjects)) {
          if (d < core) {
            for (int k = 0; k < 3; ++k) c[k] = colour1[k];
            cell = 255;
          } else {
            const double t = std::sqrt((d - core) / (w - core));
            blend(t);
            // Falls from 255 at the core's edge to 0 at w.
            RaiseGlowCell(cell, t, static_cast<int>(std::nearbyint((1 - t) * 255)));
          }
        } else if (hidden && !blocked) {
          // A surface covers this pixel but the light itself is in view, so the glow spills over
          // the surface. t runs from the centre rather than the core's edge: d = 25 with w = 100
          // gives t = 0.5.
          const double t = std::sqrt(d / w);
          if (d < core && core == w) {
            for (int k = 0; k < 3; ++k) c[k] = colour1[k];
          } else {
            blend(t);
          }
          const double falloff = rec.HaloColourType ? std::pow(1 - t, 0.75) : 1 - t;
          RaiseGlowCell(cell, t, static_cast<int>(std::nearbyint(falloff * 255)));
        }
      }
      // Replaces the colour outside the core: pure colour1 at the core's edge, then increasingly
      // colour2 tinted by the map.
      if (rec.HaloColourType && d > core && h > core) {
        const double t = (d - core) / (h - core);
        double k[3];
        MapColour(HaloGlowColourMap, t, k);
        for (int ch = 0; ch < 3; ++ch) c[ch] = colour1[ch] * (1 - t) + t / 255 * colour2[ch] * k[ch];
      }
      const bool inRing = rec.RingOn && !blocked && d > inner && d < outer;
      if (inRing && !rec.RingColourType && halfWidth > 0) {
        // The factor 1.33 flattens the crest: the ring has full strength within about a quarter of
        // halfWidth from its middle.
        const double ring = std::min((1 - std::fabs(d - middle) / halfWidth) * 1.33, 1.0);
        const int m = static_cast<int>(std::nearbyint(std::max(ring, 0.0) * 255));
        // Only ever raises the cell, to the mean with m: cell 0 and m 255 give 127, while cell 200
        // and m 100 stay at 200.
        cell = static_cast<std::uint8_t>(std::max<int>(cell, (cell + m) / 2));
      }
      std::uint8_t* px = Pixel(x, y);
      if (cell != 0)
        for (int k = 0; k < 3; ++k)
          px[k] = static_cast<std::uint8_t>(std::min(std::nearbyint(px[k] + c[k] * cell / 255.0 * g), 255.0));
      // Does not depend on the mask, so this ring also shows where the cell is 0.
      if (inRing && rec.RingColourType && outer > inner) {
        const double t = (d - inner) / (outer - inner);
        double k[3];
        MapColour(RingGlowColourMap, t, k);
        for (int ch = 0; ch < 3; ++ch)
          px[ch] = static_cast<std::uint8_t>(std::min(
              px[ch] + std::nearbyint((0.66 * colour1[ch] + 0.34 * colour2[ch]) * k[ch] * g * 0.33 / 255), 255.0));
      }
    }
    ShowEffectRow(y);
    if (EffectStopped()) return;
  }
}

// ---- Spots -----------------------------------------------------------------------

void DrawFlareSpots(int light, int sx, int sy, double scale, double depth, const int colour1[3],
                    const int colour2[3]) {
  const double dx = Trace.Width / 2 - sx, dy = Trace.Height / 2 - sy;
  // The spots' line starts as far beyond the light as the image centre lies on its other side. In
  // an 800-wide image with sx = 300 and sy at the centre it starts at 200, passes the light at 300
  // and the centre at 400, and ends at 600.
  const double bx = sx - dx, by = sy - dy;
  const double a = std::sqrt(dx * dx + dy * dy);
  double ux = 0, uy = 0, length = 0;
  // A light exactly at the centre leaves the length 0, so its spots all stack on the light.
  if (a != 0) ux = dx / a, uy = dy / a, length = 4 * a;
  RandomState generator;
  // The same seed repeats the same layout. Position, strength and the three channel weights come
  // from this one sequence, so adding or reordering a draw changes every later spot.
  SeedRandom(generator, LightFlareSpots[light][FlareSpotSeed]);
  const int n = LightFlareSpots[light][FlareSpotCount];
  if (n <= 0) return;
  const double step = length / n;
  const double lf = LightScaleFactor(light);
  const double radius = std::min(
      std::nearbyint(LightRecords[light].FlareSpotSize * lf * scale * View.FocalFactor / (2 * depth)), 8000.0);
  for (int k = 0; k < n; ++k) {
    double t = (k - 0.5 + NextRandom(generator)) * step;
    // Leaves a gap of two steps around the light at t = a. With a = 100 and step 50, t = 60 moves
    // to 160, so nothing lands between 50 and 150.
    if (t > a - step) t += 2 * step;
    const int cx = static_cast<int>(std::nearbyint(ux * t + bx));
    const int cy = static_cast<int>(std::nearbyint(uy * t + by));
    // Strength tends to grow along the line until the halfway spot, where the second factor
    // reaches 1.
    const double strength = (NextRandom(generator) + 0.05) * std::min(double(k) / n + 0.5, 1.0);
    const int r = std::max(1, static_cast<int>(std::nearbyint(strength * radius)));
    DrawFlareSpot(light, cx, cy, r, strength, colour1, colour2, generator);
    if (TraceStopRequested.load()) return;
  }
}

// ---- Lights ----------------------------------------------------------------------

void DrawLensFlares() {
  const std::size_t pixels = static_cast<std::size_t>(Trace.Width) * Trace.Height;
  // Without three bytes for every pixel nothing is drawn, since Pixel does not check its index.
  if (RenderBuffer.size() < pixels * 3) return;
  // The light list counts from 1.
  for (int i = 1; i <= RenderLightCount; ++i) {
    const int light = RenderLightList[static_cast<std::size_t>(i)];
    if (light <= 0 || light >= ObjectSlotCount || !LightActive[light] || LightMode[light] <= 0) continue;
    const LightRecord& rec = LightRecords[light];
    const bool spots = LightFlareSpots[light][FlareSpotsOn] != 0;
    if (!rec.StarOn && !rec.LightVisible && !rec.RingOn && !spots) continue;
    const Coords3 p = LightRenderPosition[light];
    // Rejects lights behind or very near the camera, and NaN; the projections below divide by
    // p[2].
    if (!(p[2] >= 10)) continue;
    // A flare shows for a light a little beyond the image: the cone half
    // as wide again.
    ViewProjection widened = View;
    widened.ViewConeSlopeX *= 1.5, widened.ViewConeSlopeY *= 1.5;
    if (ViewConeOutcode(widened, p[0], p[1], p[2]) != 0) continue;
    const double distance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (distance == 0) continue;
    const Coords3 u{p[0] / distance, p[1] / distance, p[2] / distance};
    const double f = View.FocalFactor;
    const int sx = static_cast<int>(std::nearbyint(p[0] * f / p[2])) + View.ProjectionCentreX;
    // Image rows grow downwards while y grows upwards, hence the subtraction.
    const int sy = View.ProjectionCentreY - static_cast<int>(std::nearbyint(p[1] * f / p[2]));
    int colour1[3], colour2[3];
    for (int k = 0; k < 3; ++k) {
      colour1[k] = Byte(rec.LightColour[k] * 255);
      colour2[k] = Byte(rec.HaloColour[k] * 255);
    }
    RayContext& c = RayContexts[FlareThread];
    // Clears what an earlier ray left in the context, so that the flags read below belong to this
    // ray alone.
    c.ShadowBlocked = c.RayLevel = c.ShadowFilterCount = c.ShadowFilterRecorded = 0;
    c.SkipObject = c.CausticShadowMask = 0;
    // Runs from the camera, the origin of view space, towards the light and no further than its
    // distance.
    CastShadowRay(FlareThread, light, distance, {0, 0, 0}, u);
    if (c.ShadowFilterRecorded) {
      const int count = std::min(c.ShadowFilterCount, MaxShadowFilters);
      // Filter entries also start at 1, and the count is capped to the list's limit. Several
      // filters multiply, with rounding after each.
      for (int e = 1; e <= count; ++e) {
        const Coords3& filter = ShadowFilterList[FlareThread][static_cast<std::size_t>(e)];
        for (int k = 0; k < 3; ++k) {
          colour1[k] = Byte(colour1[k] * filter[k]);
          colour2[k] = Byte(colour2[k] * filter[k]);
        }
      }
    }
    bool blocked = c.ShadowBlocked != 0;
    if (LightMode[light] == LightSpot) {
      const Coords3& dir = LightRenderDirection[light];
      // Zero when the spot points straight at the camera. With a range of 60 the light counts as
      // blocked beyond 30 degrees off its axis.
      const double angle =
          std::fabs(SafeArcCos(-(u[0] * dir[0] + u[1] * dir[1] + u[2] * dir[2]))) * RadiansToDegrees;
      if (angle > LightObjectReals[light][LightSpotRange] / 2) blocked = true;
    }
    if (blocked && !(rec.LightVisible && (rec.LightRadius > 0 || rec.VisibleBehindObjects))) continue;
    Coords3 air{};
    const double opacity = AirOpacityTo(FlareThread, p, air);
    // Even a full channel would keep less than one step, 255 * 0.0039 = 0.99.
    if (opacity >= 0.9961) continue;
    if (opacity > 0)
      for (int k = 0; k < 3; ++k) {
        colour1[k] = Byte(colour1[k] * (1 - opacity));
        colour2[k] = Byte(colour2[k] * (1 - opacity));
      }
    // Has to precede the star rays and the glow, or the previous light's cells would be painted in
    // this light's colours.
    ClearGlowMask();
    const double scale = rec.GlobalScale;
    int starPixels = 0;
    if (!blocked && rec.StarOn) {
      const double size = std::max(1.0, std::nearbyint(rec.StarSize * 2 * scale));
      Coords3 centre = p;
      if (LightMode[light] == LightParallel) {
        const double b = CameraImageDistance;
        // Moves the star's centre along the same view direction to depth b; x / z and y / z are
        // unchanged, so it stays on the same pixel.
        centre = {p[0] * b / p[2], p[1] * b / p[2], b};
      }
      DrawStarRays(size, rec.StarCount, rec.StarIterations, rec.StarRandomOn != 0, rec.StarSeed,
                   rec.StarWidth, rec.StarAngle, centre);
      // The star's extent in pixels, which widens the box DrawLightGlow scans.
      starPixels = static_cast<int>(std::min(std::nearbyint(size * f / centre[2]), 16000.0));
    }
    if (TraceStopRequested.load()) return;
    DrawLightGlow(light, scale, sx, sy, starPixels, p, colour1, colour2, blocked);
    if (TraceStopRequested.load()) return;
    if (!blocked && spots) DrawFlareSpots(light, sx, sy, scale, p[2], colour1, colour2);
    if (TraceStopRequested.load()) return;
  }
}

}  // namespace hv
