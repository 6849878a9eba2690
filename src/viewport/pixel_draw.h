// The few software pixel primitives the wireframe, the backgrounds and the
// overlays draw with into the current viewport's colour and depth buffers
// (3 bytes a pixel, red first; one i32 depth a pixel, larger is nearer).
// They work on CurrentViewport's buffers and do nothing where it has none.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The colour the primitives draw in, and 1 solid or 2 dashed (3 pixels on,
// 3 off) lines.
inline std::array<std::uint8_t, 3> PixelColour{};
inline std::int16_t PixelLineStyle = 1;

inline void SetPixelColour(int r, int g, int b) {
  PixelColour = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
}

// A line including both ends; clip: cut to the viewport first (without it
// pixels outside are skipped one by one).
void PixelLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool clip);
// The same, depth-tested (a pixel is drawn when its depth is greater than
// the stored one, and stores it), the depth running linearly along it.
void PixelLineDepth(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                    std::int32_t y2, std::int32_t z2, bool clip);
// The outline of the box with corners inclusive, without and with depth.
void PixelRectOutline(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
void PixelRectOutlineDepth(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, std::int32_t depth);
// The box filled, corners inclusive, no depth.
void PixelFillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// The triangle filled where the pixel's centre lies inside, no depth; with
// a checker (half the pixels, (x + y) even) and a depth it is the
// half-tone fill of selected facets, depth-tested.
void PixelFillTriangle(const std::array<std::int32_t, 3>& x, const std::array<std::int32_t, 3>& y);
void PixelFillTriangleCheckerDepth(const std::array<std::int32_t, 3>& x,
                                   const std::array<std::int32_t, 3>& y,
                                   const std::array<std::int32_t, 3>& depth);
// The hollow 3 x 3 square around the point; the depth form passes equal
// depths.
void PixelPointMarker(std::int32_t x, std::int32_t y);
void PixelPointMarkerDepth(std::int32_t x, std::int32_t y, std::int32_t depth);
// Darkens the box (corners inclusive) towards PixelColour by the opacity.
void PixelBlendRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    double opacity);
// One letter of the axis indicator ("X", "Y" or "Z") as 5 x 7 pixel strokes
// with its top left corner at the point.
void PixelAxisLetter(char letter, std::int32_t x, std::int32_t y);

}  // namespace hv
