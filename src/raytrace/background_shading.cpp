// The background of a ray that meets nothing (background_shading.h).
#include "raytrace/background_shading.h"

#include <algorithm>
#include <cmath>

#include "environment/background.h"
#include "environment/colour_maps.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"

namespace hv {

// Computes the colour of a ray that hits no geometry and stores it in the calling thread's
// RayContext. ShadeBackground first integrates the air out to NoHitDistance, since the sky needs
// the opacity, then picks the gradient, sky or image by BackgroundMode and mixes the air over the
// result last. The gradient and image helpers depend only on the pixel position and the
// render-wide settings, which they just read.
Coords3 ShadeGradientBackground(int px, int py) {
  const double a = BackgroundGradientAngle;
  const int xm = View.DrawRegion[1], ym = View.DrawRegion[3];
  std::int16_t u = 0, v = 0;
  if (a >= -90 && a < 0) {
    u = static_cast<std::int16_t>(xm - px), v = static_cast<std::int16_t>(py);
  } else if (a >= -180 && a < -90) {
    u = static_cast<std::int16_t>(xm - px), v = static_cast<std::int16_t>(ym - py);
  } else if (a > 90 && a <= 180) {
    u = static_cast<std::int16_t>(px), v = static_cast<std::int16_t>(ym - py);
  } else {
    u = static_cast<std::int16_t>(px), v = static_cast<std::int16_t>(py);
  }
  const double r = a * 0.017453292519943295;
  const double s = std::sin(r), c = std::cos(r);
  // The squared sine and cosine sum to 1, so t is a weighted mean of the two image fractions. At
  // 45 degrees, column 400 of 800 and row 150 of 600 give 0.5 * 0.5 + 0.5 * 0.25 = 0.375.
  const double t = u * s * s / std::max(1, Trace.Width) + v * c * c / std::max(1, Trace.Height);
  std::uint8_t red = 0, green = 0, blue = 0;
  EvaluateColorMap(BackgroundColourMap, t, red, green, blue);
  constexpr double Unit = 0.00392156862745098;
  return {std::min(red * Unit, 1.0), std::min(green * Unit, 1.0), std::min(blue * Unit, 1.0)};
}

Coords3 SampleBackgroundImage(int x, int y) {
  const int w = BackgroundImageWidth, h = BackgroundImageHeight;
  if (w <= 0 || h <= 0 ||
      BackgroundImagePixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)
    return {0, 0, 0};
  auto texel = [&](int ix, int iy) {
    ix = std::clamp(ix, 0, w - 1);
    iy = std::clamp(iy, 0, h - 1);
    const std::uint8_t* p = &BackgroundImagePixels[(static_cast<std::size_t>(iy) * w + ix) * 3];
    return Coords3{double(p[0]), double(p[1]), double(p[2])};
  };
  const int rw = std::max(1, Trace.Width), rh = std::max(1, Trace.Height);
  // At equal sizes the texel is returned exactly, without blending.
  if (w == rw && h == rh) {
    const Coords3 c = texel(x, y);
    return {c[0] / 255, c[1] / 255, c[2] / 255};
  }
  const double fx = double(x) * w / rw, fy = double(y) * h / rh;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double gx = fx - std::trunc(fx), gy = fy - std::trunc(fy);
  int nx = 0, ny = 0;
  double wx = 0, wy = 0;
  // The nearer neighbour on this axis is blended in, and the texel's own weight stays between 0.5
  // and 1: gx = 0.75 keeps 0.75 and takes 0.25 of the next texel. At the border the neighbour is
  // the texel itself.
  if (gx >= 0.5) nx = std::min(ix + 1, w - 1), wx = 1.5 - gx;
  else nx = std::max(ix - 1, 0), wx = 0.5 + gx;
  if (gy >= 0.5) ny = std::min(iy + 1, h - 1), wy = 1.5 - gy;
  else ny = std::max(iy - 1, 0), wy = 0.5 + gy;
  Coords3 c = texel(ix, iy);
  if (wx != 1) {
    const Coords3 n = texel(nx, iy);
    for (int k = 0; k < 3; ++k) c[k] = std::nearbyint(wx * c[k] + (1 - wx) * n[k]);
  }
  // This pass blends with the plain texel above or below, so the diagonal neighbour is not read.
  if (wy != 1) {
    const Coords3 n = texel(ix, ny);
    for (int k = 0; k < 3; ++k) c[k] = std::nearbyint(wy * c[k] + (1 - wy) * n[k]);
  }
  return {c[0] / 255, c[1] / 255, c[2] / 255};
}

void ShadeBackground(int thread, int px, int py, const Coords3& origin, const Coords3& direction) {
  Coords3 colour{}, air{};
  double opacity = 0;
  Coords3 dir = direction, start = origin;
  const bool airOn = (GroundFogActive || AtmosphereActive) && IntegrateAirCall != nullptr;
  if (airOn) {
    // A primary ray is rebuilt from its pixel and starts at the camera origin; px = -1 keeps the
    // caller's ray.
    if (px != -1) {
      dir = PixelRayDirection(View, px, py);
      const double l = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
      if (l > 1e-9) dir = {dir[0] / l, dir[1] / l, dir[2] / l};
      start = {0, 0, 0};
    }
    const Coords3 end{start[0] + dir[0] * NoHitDistance, start[1] + dir[1] * NoHitDistance,
                      start[2] + dir[2] * NoHitDistance};
    IntegrateAirCall(thread, NoHitDistance, start, end, opacity, air);
  }
  switch (BackgroundMode) {
    case 0: colour = ShadeGradientBackground(px, py); break;
    case 1:
    case 2:
      // Without air the opacity passed here is still 0.
      if (ShadeSkyCall != nullptr) ShadeSkyCall(thread, px, py, opacity, start, dir, colour);
      break;
    case 5: colour = SampleBackgroundImage(px, py); break;
    default: break;
  }
  if (airOn) BlendAtmosphereColour(opacity, colour, air);
  RayContexts[thread].Colour = colour;
}

}  // namespace hv
