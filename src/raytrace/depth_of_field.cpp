// Depth of field (depth_of_field.h).
#include "raytrace/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/camera_angles.h"
#include "raytrace/antialias.h"
#include "raytrace/face_trees.h"
#include "raytrace/glow_mask.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"

namespace hv {

namespace {

// Softens the finished image by mixing each pixel with a weighted average of its neighbours, in a
// share that grows with its defocus. Depth is turned into a blur measure, which sets both the
// mixing share and one of four kernel sizes. Kernels are filled on first use. Colours are read
// from RenderBuffer and results wait in DepthOfFieldRows, so a row is written back only once no
// later row can still read it.
void SetKernel(int kernel, double divisor, std::initializer_list<double> cells) {
  const int size = BlurKernelSizes[kernel];
  BlurKernels[kernel] = {};
  auto cell = cells.begin();
  for (int row = 0; row < size; ++row)
    for (int column = 0; column < size && cell != cells.end(); ++column)
      BlurKernels[kernel][row][column] = *cell++ / divisor;
}

}  // namespace

// Each divisor is the sum of its table, for example 1+2+1+2+6+2+1+2+1 = 18, so changing a weight
// means changing the divisor too.
void BuildBlurKernels() {
  SetKernel(0, 18, {1, 2, 1, 2, 6, 2, 1, 2, 1});
  SetKernel(1, 144, {2, 3, 4,  3,  2,
                     3, 4, 12, 4,  3,
                     4, 12, 32, 12, 4,
                     3, 4, 12, 4,  3,
                     2, 3, 4,  3,  2});
  SetKernel(2, 72, {0, 0, 1, 1, 1,  0, 0,
                    0, 1, 1, 2, 1,  1, 0,
                    1, 1, 2, 4, 2,  1, 1,
                    1, 2, 4, 16, 4, 2, 1,
                    1, 1, 2, 4, 2,  1, 1,
                    0, 1, 1, 2, 1,  1, 0,
                    0, 0, 1, 1, 1,  0, 0});
  SetKernel(3, 100, {0, 0, 0,   1, 1,  1, 0,   0, 0,
                     0, 1, 1,   1, 1,  1, 1,   1, 0,
                     0, 1, 1,   1.5, 2, 1.5, 1, 1, 0,
                     1, 1, 1.5, 2, 3,  2, 1.5, 1, 1,
                     1, 1, 2,   3, 20, 3, 2,   1, 1,
                     1, 1, 1.5, 2, 3,  2, 1.5, 1, 1,
                     0, 1, 1,   1.5, 2, 1.5, 1, 1, 0,
                     0, 1, 1,   1, 1,  1, 1,   1, 0,
                     0, 0, 0,   1, 1,  1, 0,   0, 0});
}

// Zero at u = focus, where v equals imageDistance. With focus and imageDistance 100 and range 0.5,
// f is 50 and p is 100; u = 200 gives v = 66.7 and a blur of 50.
double DepthOfFieldBlur(double u, double focus, double range, double imageDistance) {
  if (focus == 0 || imageDistance == 0 || range == 0) return 0;
  const double f = 1 / (1 / focus + 1 / imageDistance);
  const double p = f / range;
  // At u = f the image lies at infinity; 0 stands in for it, and the next line then returns p, the
  // limit of the formula there.
  const double v = std::fabs(u - f) <= 1e-9 ? 0 : f * u / (u - f);
  return std::fabs(v) <= 1e-9 ? p : p * std::fabs(1 - imageDistance / v);
}

void ApplyDepthOfField() {
  const int width = Trace.Width, height = Trace.Height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (width < 1 || height < 1 || RenderBuffer.size() < pixels * 3 || DepthBuffer.size() < pixels) return;
  // The centre weight of kernel 0 is nonzero once the kernels are built, so it serves as the built
  // mark.
  if (BlurKernels[0][1][1] == 0) BuildBlurKernels();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (DepthOfFieldRows.size() < rowBytes * 5) DepthOfFieldRows.assign(rowBytes * 5, 0);
  int x0 = 0, x1 = width - 1, y0 = 0, y1 = height - 1;
  if (!BackgroundShown) {
    // The margin of 4 is the largest kernel radius, as far as blur can carry colour out of the
    // region.
    x0 = std::max(0, RenderRegion[0] - 4), x1 = std::min(width - 1, RenderRegion[1] + 4);
    y0 = std::max(0, RenderRegion[2] - 4), y1 = std::min(height - 1, RenderRegion[3] + 4);
  }
  if (x0 > x1 || y0 > y1) return;
  const double focus = Trace.DepthOfFieldDistance, range = Trace.DepthOfFieldRange;
  bool full = false;
  // The four extra turns compute nothing and only flush the last rows from the ring.
  for (int d = y0; d <= y1 + 4; ++d) {
    const int slot = (d - y0) % 5;
    std::uint8_t* ring = &DepthOfFieldRows[rowBytes * slot];
    if (d <= y1) {
      for (int x = x0; x <= x1; ++x) {
        const std::size_t at = static_cast<std::size_t>(d) * width + x;
        const double u = DepthBuffer[at] / DepthScaleFactor;
        const double b = DepthOfFieldBlur(u, focus, range, CameraImageDistance);
        const int spread = static_cast<int>(std::min(std::nearbyint(b), 255.0));
        const double v = (255 - spread) / 255.0, w = 1 - v;
        const std::uint8_t* centre = &RenderBuffer[at * 3];
        double c[3] = {v * centre[0], v * centre[1], v * centre[2]};
        if (w > 0.01) {
          // A spread of 100 takes kernel 1, which reaches 2 pixels each way, with w = 100/255.
          const int kernel = spread <= 64 ? 0 : spread <= 128 ? 1 : spread <= 192 ? 2 : 3;
          const int r = kernel + 1;
          double sum = 0;
          for (int yy = std::max(0, d - r); yy <= std::min(height - 1, d + r); ++yy)
            for (int xx = std::max(0, x - r); xx <= std::min(width - 1, x + r); ++xx) {
              const double k = BlurKernels[kernel][yy - d + r][xx - x + r];
              if (k == 0) continue;
              sum += k;
              const std::uint8_t* p = &RenderBuffer[(static_cast<std::size_t>(yy) * width + xx) * 3];
              for (int ch = 0; ch < 3; ++ch) c[ch] += w * k * p[ch];
            }
          // Cells beyond the image border are left out, which darkens the sum. In a corner kernel
          // 0 keeps 11/18, so with w = 1 the colour is raised by 1.39.
          if (sum < 0.99999)
            for (double& ch : c) ch *= 1 + (1 - sum) * w;
        }
        for (int ch = 0; ch < 3; ++ch)
          ring[static_cast<std::size_t>(x) * 3 + ch] =
              static_cast<std::uint8_t>(std::clamp(std::nearbyint(c[ch]), 0.0, 255.0));
      }
    }
    if (slot == 4) full = true;
    if (full) {
      const int row = d - 4;
      // The slot after the current one holds the oldest row, d - 4; row d + 1 reads no higher than
      // d - 3.
      const std::uint8_t* from = &DepthOfFieldRows[rowBytes * ((slot + 1) % 5)];
      std::copy(from + static_cast<std::size_t>(x0) * 3, from + static_cast<std::size_t>(x1 + 1) * 3,
                &RenderBuffer[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(x0) * 3]);
      ShowEffectRow(row);
    }
    // Stopping here leaves the rows already copied blurred and those still in the ring unwritten.
    if (EffectStopped()) return;
  }
}

}  // namespace hv
