// Height-field brush editing (landscape_brush.h).
#include "editors/landscape/landscape_brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/curves.h"
#include "core/scene.h"
#include "landscape/landscape_state.h"
#include "platform/window.h"

namespace hv {

// Maps a frame pixel to a point of the height grid and changes the heights around it in place.
// ApplyLandscapeBrush fits the picture into the frame, rejects pixels outside it, finds the grid
// point and then works through the points within the brush radius, widening LandscapeBounds as it
// stores. ContinueHeldBrushStroke repeats this for a held button, but only after an earlier
// application has set BrushPainting. The caller takes the snapshots and redraws.
BrushPicture BrushPictureIn(int frameWidth, int frameHeight) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  const double s = std::min(double(frameWidth) / w, double(frameHeight) / h);
  BrushPicture picture;
  picture.Width = static_cast<int>(std::floor(s * w));
  picture.Height = static_cast<int>(std::floor(s * h));
  picture.Left = (frameWidth - picture.Width) / 2;
  picture.Top = (frameHeight - picture.Height) / 2;
  return picture;
}

// An empty picture counts as outside, which keeps GridPointAtPixel from dividing by zero. The last
// pixel is inclusive: Left 0 and Width 100 accept x from 0 to 99.
bool PixelOutsidePicture(const BrushPicture& p, int x, int y) {
  if (p.Width <= 0 || p.Height <= 0) return true;
  if (p.Left != 0 && (x < p.Left || x > p.Left + p.Width - 1)) return true;
  if (p.Top != 0 && (y < p.Top || y > p.Top + p.Height - 1)) return true;
  return x < 0 || y < 0 || x > p.Left + p.Width - 1 || y > p.Top + p.Height - 1;
}

// With 200 columns in a picture 256 wide, pixel 128 from its left gives floor(128 * 200 / 256) + 1
// = column 101. Width and Height must be positive.
void GridPointAtPixel(const BrushPicture& p, int x, int y, int& column, int& row) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  column = std::clamp(static_cast<int>(std::floor(double(x - p.Left) * w / p.Width)) + 1, 1, w);
  row = std::clamp(static_cast<int>(std::floor(double(y - p.Top) * h / p.Height)) + 1, 1, h);
}

// BrushRadius is a share of half the shorter side: 0.5 on a 1000 by 600 landscape gives 150 units.
double BrushRadiusUnits() {
  return BrushRadius * std::min(LandscapeParameters.WIDTH, LandscapeParameters.DEPTH) / 2;
}

// Both offsets must lie in -1 to 1. The nine weights add up to 1, so an inner point of a flat area
// keeps its height.
double SmoothingWeight(int dx, int dz) {
  static const double kernel[3][3] = {{1, 2, 1}, {2, 6, 2}, {1, 2, 1}};
  return kernel[dz + 1][dx + 1] / 18.0;
}

bool ContinueHeldBrushStroke(int frameWidth, int frameHeight, int x, int y, int buttons) {
  if (!BrushPainting || buttons != ButtonLeft) return false;
  if (x <= 0 || y <= 0 || x >= frameWidth - 1 || y >= frameHeight - 1) return false;
  return ApplyLandscapeBrush(frameWidth, frameHeight, x, y);
}

bool ApplyLandscapeBrush(int frameWidth, int frameHeight, int px, int py) {
  const BrushPicture picture = BrushPictureIn(frameWidth, frameHeight);
  if (PixelOutsidePicture(picture, px, py)) return false;
  const auto& p = LandscapeParameters;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // Set only after the outside test, so a press beside the picture starts no stroke.
  BrushPainting = 1;
  int ci, cj;
  GridPointAtPixel(picture, px, py, ci, cj);
  const double xc = (ci - 1) * p.GRIDDX - p.WIDTH / 2;
  // Rows run against z: row 1 lies at +DEPTH/2, while column 1 lies at -WIDTH/2.
  const double zc = p.DEPTH / 2 - (cj - 1) * p.GRIDDZ;
  const double radius = BrushRadiusUnits();
  LandscapeEdited = 1;
  // One application moves the centre by a fiftieth of the height span, at least 10, times the
  // strength: a span of 1000 at strength 0.5 gives 10.
  const double step = BrushStrength * std::max((LandscapeBounds[3] - LandscapeBounds[2]) / 50, 10.0);
  const int reachX = static_cast<int>(std::ceil(radius / p.GRIDDX));
  const int reachZ = static_cast<int>(std::ceil(radius / p.GRIDDZ));
  const int i0 = std::max(1, ci - reachX), i1 = std::min(w, ci + reachX);
  const int j0 = std::max(1, cj - reachZ), j1 = std::min(h, cj + reachZ);
  auto position = [&](int i, int j, double& x, double& z) {
    x = (i - 1) * p.GRIDDX - p.WIDTH / 2;
    z = p.DEPTH / 2 - (j - 1) * p.GRIDDZ;
  };
  // The mean is taken before any height is written, so every point is pulled towards the same
  // value.
  double mean = 0;
  if (BrushTool == 4) {
    int count = 0;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        double x, z;
        position(i, j, x, z);
        if (std::hypot(zc - z, xc - x) < radius) {
          mean += LandscapeHeight(i, j);
          ++count;
        }
      }
    mean = count > 0 ? mean / count : 0;
  }
  const double upper = p.EDITLIMITYMAX ? p.EDITYMAX : double(WorldHalfLimit);
  const double lower = p.EDITLIMITYMIN ? p.EDITYMIN : -double(WorldHalfLimit);
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      double x, z;
      position(i, j, x, z);
      const double d = BrushShape == 2 ? std::max(std::fabs(zc - z), std::fabs(xc - x)) : std::hypot(zc - z, xc - x);
      if (d >= radius) continue;
      // Falls from 1 at the centre to 0 at the rim; profile 3 takes the default branch and keeps
      // this straight line.
      double f = 1 - d / radius;
      switch (BrushProfile) {
        case 1: f = GainCurve(0.7, f); break;
        case 2: f = std::sin(f * std::numbers::pi / 2); break;
        case 4: f = 1; break;
        default: break;
      }
      const double height = LandscapeHeight(i, j);
      // The blending tools take the strength from here; raising and lowering use f alone, as step
      // already contains it.
      const double a = BrushStrength * f;
      double v = height;
      switch (BrushTool) {
        case 1: v = height + f * step; break;
        case 2: v = height - f * step; break;
        case 3: v = (1 - a) * height + a * BrushTargetHeight; break;
        case 4: v = (1 - a) * height + a * mean; break;
        case 5: {
          double sum = 0;
          for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
              const int ni = i + dx, nj = j + dz;
              if (ni >= 1 && ni <= w && nj >= 1 && nj <= h) sum += LandscapeHeight(ni, nj) * SmoothingWeight(dx, dz);
            }
          v = (1 - a) * height + a * sum;
          break;
        }
        default: break;
      }
      v = std::max(std::min(v, upper), lower);
      const float stored = static_cast<float>(v);
      LandscapeHeight(i, j) = stored;
      // The bounds take the stored float, so they match the field, and here they only widen:
      // lowering the highest peak leaves LandscapeBounds[3] as it was.
      LandscapeBounds[2] = std::min(LandscapeBounds[2], double(stored));
      LandscapeBounds[3] = std::max(LandscapeBounds[3], double(stored));
    }
  }
  return true;
}

}  // namespace hv
