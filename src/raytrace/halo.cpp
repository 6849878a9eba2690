// Object halo (halo.h).
#include "raytrace/halo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/maths.h"
#include "materials/material_queries.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/glow_mask.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"

namespace hv {

namespace {

// The halo of an object: colour 0..1, radius in pixels (0 none, at most
// MaxHaloRadius) and whether it may cover the object's own pixels.
struct ObjectGlow {
  Coords3 Colour{};
  int Radius = 0;
  bool Overlay = false;
};

// Gives the default glow, whose Radius of 0 makes the caller skip the object, when GetObjectGlow
// reports none. Radius is capped because ApplyObjectHalo widens its scan by MaxHaloRadius and no
// more.
ObjectGlow HaloOf(int object) {
  ObjectGlow glow;
  std::array<double, 3> colour{};
  int radius = 0;
  bool overlay = false;
  if (!GetObjectGlow(object, colour, radius, overlay)) return glow;
  glow.Colour = {colour[0], colour[1], colour[2]};
  glow.Radius = std::min(radius, MaxHaloRadius);
  glow.Overlay = overlay;
  return glow;
}

}  // namespace

// Works in one pass: ids and depths are only read and the glow goes into RenderBuffer, so light
// already spread never creates new silhouettes. Returns without a change when a buffer is smaller
// than the image.
void ApplyObjectHalo() {
  const int width = Trace.Width, height = Trace.Height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (width < 1 || RenderBuffer.size() < pixels * 3 || ObjectIdBuffer.size() < pixels ||
      DepthBuffer.size() < pixels)
    return;
  std::vector<ObjectGlow> glows(static_cast<std::size_t>(ObjectSlotCount));
  std::vector<std::uint8_t> known(static_cast<std::size_t>(ObjectSlotCount), 0);
  const int x0 = std::max(0, RenderRegion[0] - MaxHaloRadius);
  const int x1 = std::min(width - 1, RenderRegion[1] + MaxHaloRadius);
  const int y0 = std::max(0, RenderRegion[2] - MaxHaloRadius);
  const int y1 = std::min(height - 1, RenderRegion[3] + MaxHaloRadius);
  auto id = [&](int x, int y) { return ObjectIdBuffer[static_cast<std::size_t>(y) * width + x]; };
  auto depth = [&](int x, int y) { return DepthBuffer[static_cast<std::size_t>(y) * width + x]; };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int object = id(x, y);
      if (object <= 0 || object >= ObjectSlotCount) continue;
      const std::size_t o = static_cast<std::size_t>(object);
      if (!known[o]) glows[o] = HaloOf(object), known[o] = 1;
      // A copy, since the air blend below changes Colour for this pixel alone while glows[o]
      // serves the whole object.
      ObjectGlow glow = glows[o];
      if (glow.Radius < 1) continue;
      const std::int32_t z0 = depth(x, y);
      bool silhouette = false;
      // A neighbour counts when it shows another id at the same depth or farther, so where two
      // objects meet the nearer one carries the edge. The image border itself is no silhouette.
      for (int yy = std::max(0, y - 1); yy <= std::min(height - 1, y + 1) && !silhouette; ++yy)
        for (int xx = std::max(0, x - 1); xx <= std::min(width - 1, x + 1); ++xx)
          if (id(xx, yy) != object && depth(xx, yy) >= z0) {
            silhouette = true;
            break;
          }
      if (!silhouette) continue;
      double opacity = 0;
      {
        auto [dx, dy, dz] = PixelRayDirection(View, x, y);
        NormalizeVector(dx, dy, dz);
        // Stored depth back to a distance along the unit ray; direction times d is then the
        // render-space point.
        const double d = z0 / DepthScaleFactor;
        Coords3 air{};
        opacity = AirOpacityTo(1, {dx * d, dy * d, dz * d}, air);
        if (opacity >= 1) continue;
        if (opacity > 0)
          for (int k = 0; k < 3; ++k) glow.Colour[k] = glow.Colour[k] * (1 - opacity) + air[k] * opacity;
      }
      const int r = glow.Radius;
      for (int yy = std::max(0, y - r); yy <= std::min(height - 1, y + r); ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(width - 1, x + r); ++xx) {
          const int other = id(xx, yy);
          if (!glow.Overlay && other == object) continue;
          if (depth(xx, yy) < z0 && other != object) continue;
          // Rounded to whole pixels, so the glow falls in rings: radius 4 gives f = 1, 0.75, 0.5
          // and 0.25 at distances 0 to 3, and nothing from 4 on.
          const double dist = std::nearbyint(std::sqrt(double(x - xx) * (x - xx) + double(y - yy) * (y - yy)));
          if (!(dist < r)) continue;
          double f = 1 - dist / r;
          if (opacity > 0) f *= 1 - opacity;
          if (!(f > 0.0001)) continue;
          const double g = other == object ? 0.75 * f : f;
          double k = f / (2.0 * r);
          if (opacity > 0) k *= 1 - opacity;
          std::uint8_t* p = &RenderBuffer[(static_cast<std::size_t>(yy) * width + xx) * 3];
          // The old value is dimmed a little before the glow is added. With r = 10, distance 5,
          // colour 1 and clear air on another object's pixel, f = 0.5 and k = 0.025, so 100
          // becomes 97.5 + 12.75, rounded to 110.
          for (int ch = 0; ch < 3; ++ch) {
            const double cc = glow.Colour[ch];
            p[ch] = static_cast<std::uint8_t>(
                std::clamp(std::nearbyint(p[ch] * (1 - k * cc) + cc * 255 / r * g), 0.0, 255.0));
          }
        }
    }
    if (EffectStopped()) return;
  }
  // Shown after the whole scan, because silhouettes in later rows still add to rows above them.
  for (int y = 0; y < height; ++y) ShowEffectRow(y);
}

}  // namespace hv
