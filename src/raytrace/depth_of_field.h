// Depth of field: the finished image blurred by each pixel's distance from
// the plane of sharp focus (a thin lens whose image plane is the camera's),
// in place, row by row, through a ring of five result rows so that no blur
// ever reads a blurred pixel. Also the four blur kernels it chooses from,
// which the landscape brush shares.
//
// Main thread, after the workers have finished (a post effect).
#pragma once

#include <array>

namespace hv {

// Kernels 0..3 of sizes 3, 5, 7 and 9, [kernel][row][column]; each sums
// to 1. Cells outside a kernel's size are 0.
constexpr std::array<int, 4> BlurKernelSizes = {3, 5, 7, 9};
inline std::array<std::array<std::array<double, 9>, 9>, 4> BlurKernels{};
// Fills the kernels from their integer tables (idempotent).
void BuildBlurKernels();

// The blur radius measure (0..) of a surface at distance u for the focus
// distance, range and camera image distance.
double DepthOfFieldBlur(double u, double focus, double range, double imageDistance);
// Blurs RenderBuffer by DepthBuffer (installed as the driver's effect).
void ApplyDepthOfField();

}  // namespace hv
