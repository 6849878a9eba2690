// The landscape preview's colouring (landscape_preview.h); the drawing into
// the tool window is in editors/landscape/landscape_tool.cpp.
#include "landscape/landscape_preview.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "environment/colour_maps.h"
#include "landscape/landscape_state.h"

namespace hv {

// Turns the height grid into three colour bytes per grid point and works out where that picture
// sits in a frame. A recolour walks the grid row by row, takes each height, blended first for a
// planet, looks up its colour and scales it by the light falling on the point's normal. The pole
// rows' means are taken once before the loop and handed to each blend. Heights, bounds, spacing
// and the output buffer are shared globals, so the first three must be up to date before a
// recolour.
double LandscapeRowMean(int z) {
  const int w = LandscapeGridWidth;
  double sum = 0;
  for (int x = 1; x <= w; ++x) sum += LandscapeHeight(x, z);
  return sum / w;
}

double PlanetBlendedHeight(int x, int z, double m1, double mH) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  double y = LandscapeHeight(x, z);
  const int q = w / 4;
  // The weight of the point's own height grows with x. With w = 100, q is 25, so column 1 takes 4%
  // of itself and 96% of column 100. Grids narrower than 4 have q = 0 and skip this, which also
  // avoids the division.
  if (x < q) {
    const double t = double(x) / q;
    y = t * y + (1 - t) * LandscapeHeight(w - x + 1, z);
  }
  if (z == 1) return m1;
  if (z == h) return mH;
  const int p = h / 4;
  if (z < p) {
    const double t = double(z) / p;
    return t * y + (1 - t) * m1;
  }
  const int e = h - p + 1;
  // With h = 100, e is 76, so row 77 keeps 23/24 of y. If p is 0 or 1 no row passes e, so h - e is
  // never a zero divisor here.
  if (z > e) {
    const double t = 1 - double(z - e) / (h - e);
    return t * y + (1 - t) * mH;
  }
  return y;
}

void ComputePreviewNormal(int x, int z, double& nx, double& ny, double& nz) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  const double gx = LandscapeParameters.GRIDDX, gz = LandscapeParameters.GRIDDZ;
  const double hc = LandscapeHeight(x, z);
  auto vec = [&](int dx, int dz, double v[3]) {
    // World z falls as the row index grows, hence the minus sign.
    v[0] = dx * gx;
    v[1] = LandscapeHeight(x + dx, z + dz) - hc;
    v[2] = -dz * gz;
  };
  double sx = 0, sy = 0, sz = 0;
  auto add = [&](int ux, int uz, int vx, int vz) {
    double u[3], v[3];
    vec(ux, uz, u);
    vec(vx, vz, v);
    // The cross product's length is twice the triangle's area, so larger triangles weigh more in
    // the sum.
    sx += u[1] * v[2] - u[2] * v[1];
    sy += u[2] * v[0] - u[0] * v[2];
    sz += u[0] * v[1] - u[1] * v[0];
  };
  // The edge tests keep every neighbour inside the grid. Two of the four cells give two triangles
  // and two give one, because all cell diagonals run the same way.
  if (x > 1 && z > 1) add(0, -1, -1, 0);
  if (x < w && z > 1) {
    add(1, -1, 0, -1);
    add(1, 0, 1, -1);
  }
  if (x < w && z < h) add(0, 1, 1, 0);
  if (x > 1 && z < h) {
    add(-1, 1, 0, 1);
    add(-1, 0, -1, 1);
  }
  NormalizeVector(sx, sy, sz);
  nx = sx;
  ny = sy;
  nz = sz;
}

void RecolourLandscapePreview() {
  const auto& p = LandscapeParameters;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  const std::size_t size = static_cast<std::size_t>(w) * h * 3;
  if (LandscapePreviewBuffer.size() != size) LandscapePreviewBuffer.assign(size, 0);
  const double lo = std::min(LandscapeBounds[2], p.GROUNDLEVEL);
  const double hi = std::max(LandscapeBounds[3], p.HEIGHT);
  const double range = hi - lo;
  const bool planet = p.FORMATION != 0;
  const double m1 = planet ? LandscapeRowMean(1) : 0;
  const double mH = planet ? LandscapeRowMean(h) : 0;
  std::uint8_t* out = LandscapePreviewBuffer.data();
  for (int z = 1; z <= h; ++z) {
    // The pointer advances in the loop header, so the continue for clipped points still moves on
    // to the next pixel.
    for (int x = 1; x <= w; ++x, out += 3) {
      const double y = planet ? PlanetBlendedHeight(x, z, m1, mH) : LandscapeHeight(x, z);
      if (p.CLIP && y < p.CLIPHEIGHT) {
        out[0] = 0;
        out[1] = 0;
        out[2] = 192;
        continue;
      }
      // Rounded to whole hundredths: with lo 0 and hi 2500, a height of 1234 gives 0.49.
      const double t = range != 0 ? std::nearbyint((y - lo) / range * 100) / 100 : 0;
      std::uint8_t r, g, b;
      EvaluateColorMap(LandscapeColorMap, t, r, g, b);
      if (PreviewShading) {
        double nx, ny, nz;
        ComputePreviewNormal(x, z, nx, ny, nz);
        const double d = nx * LandscapeLightVector[0] + ny * LandscapeLightVector[1] + nz * LandscapeLightVector[2];
        // Level ground has d = 0.707 and gets k = 0.857; a point facing away keeps 0.15. The cap
        // at 1 keeps the scaled bytes within 255.
        const double k = d > 0 ? std::min(1.0, LandscapeAmbientLevel + d) : LandscapeAmbientLevel;
        r = static_cast<std::uint8_t>(std::nearbyint(r * k));
        g = static_cast<std::uint8_t>(std::nearbyint(g * k));
        b = static_cast<std::uint8_t>(std::nearbyint(b * k));
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  }
}

LandscapePicture PreviewPicture(int frameWidth, int frameHeight) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // The smaller ratio makes both sides fit: a 100 x 50 grid in a 300 x 200 frame gets s = 3, a 300
  // x 150 picture and Top = 25.
  const double s = std::min(double(frameWidth) / w, double(frameHeight) / h);
  LandscapePicture picture;
  picture.Width = static_cast<int>(std::nearbyint(s * w));
  picture.Height = static_cast<int>(std::nearbyint(s * h));
  picture.Left = (frameWidth - picture.Width) / 2;
  picture.Top = (frameHeight - picture.Height) / 2;
  return picture;
}

}  // namespace hv
