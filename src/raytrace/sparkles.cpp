// Sparkles (sparkles.h).
#include "raytrace/sparkles.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/glow_mask.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"

namespace hv {

// Scans the render region row by row and puts a star on a pixel whose highlight exceeds the
// threshold. For such a pixel it rebuilds the camera-space point from the ray and the depth,
// halves the pixel's colour, dims it through the air, draws the rays between clearing the glow
// mask and adding that mask to the image. The highlight buffer doubles as the record of pixels
// already covered, so the scan has to run top to bottom and left to right.
void DrawSparkles() {
  const int width = Trace.Width, height = Trace.Height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (width < 1 || RenderBuffer.size() < pixels * 3 || HighlightBuffer.size() < pixels ||
      DepthBuffer.size() < pixels)
    return;
  // A setting of 0.5 becomes 128. The result is at least 0 and the test below is strict, so a
  // zeroed cell cannot start a star.
  const int threshold = static_cast<int>(std::nearbyint(std::clamp(Trace.SparkleThreshold, 0.0, 1.0) * 255));
  const int x0 = std::max<int>(0, RenderRegion[0]), x1 = std::min<int>(width - 1, RenderRegion[1]);
  const int y0 = std::max<int>(0, RenderRegion[2]), y1 = std::min<int>(height - 1, RenderRegion[3]);
  const double f = View.FocalFactor;
  for (int y = y0; y <= y1; ++y) {
    int x = x0;
    while (x <= x1) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      const int highlight = HighlightBuffer[at];
      if (highlight <= threshold) {
        ++x;
        continue;
      }
      ClearGlowMask();
      auto [dx, dy, dz] = PixelRayDirection(View, x, y);
      NormalizeVector(dx, dy, dz);
      const double distance = DepthBuffer[at] / DepthScaleFactor;
      const Coords3 p{dx * distance, dy * distance, dz * distance};
      const std::uint8_t* px = &RenderBuffer[at * 3];
      std::uint8_t colour[3] = {std::uint8_t(px[0] >> 1), std::uint8_t(px[1] >> 1), std::uint8_t(px[2] >> 1)};
      // The air between the camera and the point darkens the star and
      // tints it as it tints every unlit thing seen through it.
      const bool air = GroundFogActive || AtmosphereActive;
      if (p[2] <= 0 || (air && !AttenuateBytesThroughAtmosphere(1, distance, {0, 0, 0}, p, colour[0], colour[1],
                                                                 colour[2]))) {
        // Hidden in the air: no star, and the neighbours keep their chance.
        if (EffectStopped()) return;
        ++x;
        continue;
      }
      const double size = std::max(1.0, std::nearbyint(Trace.SparkleSize * highlight / 255.0));
      DrawStarRays(size, 4, 1, false, 0, 4, 0, p);
      // The cap comes before the conversion to int because a point close to the camera gives a
      // huge quotient; p[2] is positive here.
      const int starPixels = static_cast<int>(std::min(std::nearbyint(size * f / p[2]), 16000.0));
      AddGlowMaskToImage(x, y, starPixels, static_cast<int>(colour[0]), static_cast<int>(colour[1]),
                         static_cast<int>(colour[2]));
      const int near = std::max(1, static_cast<int>(std::nearbyint(starPixels * 0.4)));
      // Rows above are finished and this row is skipped ahead below, so clearing the rows beneath
      // is enough. With starPixels 10, near is 4: a star at x = 100 clears columns 96 to 104 in
      // four rows, and the scan resumes at 106.
      for (int yy = y + 1; yy <= std::min(y + near, y1); ++yy)
        for (int xx = std::max(x - near, x0); xx <= std::min(x + near, x1); ++xx)
          HighlightBuffer[static_cast<std::size_t>(yy) * width + xx] = 0;
      if (EffectStopped()) return;
      x = std::min(x + near + 1, x1) + 1;
    }
  }
}

}  // namespace hv
