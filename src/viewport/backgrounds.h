// The start of every software-drawn viewport frame: a vertical gradient
// from RasterColour (the window colour the caller set), the background
// picture centred in it, the world grid of the axis views, and the cleared
// depth buffer. All work on CurrentViewport's buffers and do nothing where
// it has none.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// Gradient, centred picture and grid.
void DrawViewportBackground();
// Gradient over the whole buffer, then the grid when GridOn.
void FillViewportGradient();
// The grid lines of the axis views into the buffer; nothing in the camera
// view or when the lines would be closer than 5 pixels.
void DrawViewportGridRaster();
// Every depth entry to the empty value.
void ClearViewportDepth();

// The gradient colour of row `row` of a buffer `height` rows high, from the
// base colour.
std::array<std::uint8_t, 3> GradientRowColour(const std::array<std::uint8_t, 3>& base, int row,
                                              int height);

}  // namespace hv
