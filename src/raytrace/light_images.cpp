// Light colour and projected images (light_images.h).
#include "raytrace/light_images.h"

#include <cmath>

#include "environment/lights.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/render_lights.h"
#include "raytrace/texture_layers.h"

namespace hv {

namespace {

// The % operator keeps the sign of v, so -1 % 4 gives -1 and the correction makes it 3. n has to
// be positive; WrapLightImageCoordinates rejects sizes below 1 first.
int WrapIndex(int v, int n) {
  const int r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace

bool WrapLightImageCoordinates(int width, int height, double& u, double& v, int& ix, int& iy,
                               bool bilinear, bool tile) {
  if (width < 1 || height < 1) return false;
  if (bilinear) {
    // Untiled, (0, 0) means the image centre; tiled, it means the corner of texel (0, 0), with no
    // centring.
    if (!tile) {
      u += width / 2.0;
      v += height / 2.0;
    } else {
      u = std::nearbyint(u * 1000) / 1000;
      v = std::nearbyint(v * 1000) / 1000;
      // fmod keeps the sign, so a negative remainder is moved up by one width. Where that sum
      // rounds to width itself the last test makes it 0, which keeps ix below width.
      u = std::fmod(u, width);
      if (u < 0) u += width;
      if (u >= width) u = 0;
      v = std::fmod(v, height);
      if (v < 0) v += height;
      if (v >= height) v = 0;
    }
    // Floor, not a plain cast: untiled, u = -0.3 must become -1 and fail the range test, where
    // truncation would give texel 0.
    ix = static_cast<int>(std::floor(u));
    iy = static_cast<int>(std::floor(v));
  } else if (!tile) {
    ix += width / 2;
    iy += height / 2;
  } else {
    ix = WrapIndex(ix, width);
    iy = WrapIndex(iy, height);
  }
  return ix >= 0 && ix < width && iy >= 0 && iy < height;
}

Coords3 SampleLightImageTexel(const std::uint8_t* pixels, int width, int ix, int iy) {
  // Three bytes per texel, rows packed without padding; the cast widens the product before it can
  // overflow int.
  const std::uint8_t* p = pixels + (static_cast<std::size_t>(iy) * width + ix) * 3;
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
}

Coords3 SampleLightImageBilinear(const std::uint8_t* pixels, int width, int height, int ix,
                                 int iy, double fx, double fy, bool tile) {
  int rgb[3];
  BlendRgbNeighbours(pixels, width, height, ix, iy, fx, fy, tile, rgb);
  return {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
}

bool LookupLightImage(int light, double u, double v, Coords3& texel) {
  const LightRecord& rec = LightRecords[light];
  const auto* pixels = static_cast<const std::uint8_t*>(rec.ImagePixels);
  const int width = rec.ImageWidth, height = rec.ImageHeight;
  if (pixels == nullptr || width < 1 || height < 1) return false;
  const bool bilinear = rec.MapBilinear != 0, tile = rec.MapTile != 0;
  double x = u, y = -v;
  int ix = 0, iy = 0;
  if (!bilinear) {
    // Written as a negated test so that NaN fails too; the bound keeps the casts below within int.
    if (!(std::fabs(u) < 1e9 && std::fabs(v) < 1e9)) return false;
    ix = static_cast<int>(std::nearbyint(u));
    iy = -static_cast<int>(std::nearbyint(v));
  } else if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) {
    return false;
  }
  if (!WrapLightImageCoordinates(width, height, x, y, ix, iy, bilinear, tile)) return false;
  // The wrap has already moved x and y, so their fractions belong to ix and iy.
  texel = bilinear ? SampleLightImageBilinear(pixels, width, height, ix, iy, x - std::floor(x),
                                              y - std::floor(y), tile)
                   : SampleLightImageTexel(pixels, width, ix, iy);
  return true;
}

bool GetLightColourAtPoint(int, int light, const Coords3& p, Coords3& colour) {
  const LightRecord& rec = LightRecords[light];
  // The plain colour goes in first, so it stands when there is no image, or when the lookup misses
  // and MapProjection is off.
  colour = {rec.LightColour[0], rec.LightColour[1], rec.LightColour[2]};
  if (rec.ImagePixels == nullptr) return false;
  const Coords3& origin = LightRenderPosition[light];
  const Coords3 d{p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
  const auto& m = ObjectAxisMatrix[light];
  double u = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
  double v = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
  bool inside = true;
  if (LightMode[light] == LightSpot) {
    // A point in the light's own plane (or behind it) has no projection.
    const double depth = m[6] * d[0] + m[7] * d[1] + m[8] * d[2];
    if (depth > 1e-9) {
      // Perspective: with ImageDistance 100, u = 20 at depth 50 lands at 40 on the image, at depth
      // 100 at 20.
      u = rec.ImageDistance * u / depth;
      v = rec.ImageDistance * v / depth;
    } else {
      inside = false;
    }
  }
  Coords3 texel{};
  if (inside && LookupLightImage(light, u, v, texel)) {
    for (int k = 0; k < 3; ++k) colour[k] = texel[k] * rec.LightColour[k];
  } else if (rec.MapProjection) {
    colour = {0, 0, 0};
  }
  return true;
}

}  // namespace hv
