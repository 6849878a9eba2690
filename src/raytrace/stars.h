// The star field of the sky backgrounds: up to four classes of stars in a
// huge cube around the world origin, generated once before a render (the
// same stars whatever the image size: smaller images keep every f-th star
// of each class), moved along the camera's axis in an animation, and
// projected before the pixels are traced into a star image that the sky
// adds where it is seen. Generation, motion and drawing run on the main
// thread; the render threads only read the image.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

inline std::vector<std::int32_t> StarX, StarY, StarZ;
inline std::vector<std::uint8_t> StarRed, StarGreen, StarBlue;
// RenderWidth x RenderHeight byte planes.
inline std::vector<std::uint8_t> StarImageRed, StarImageGreen, StarImageBlue;
inline std::int32_t StarImageWidth = 0, StarImageHeight = 0;
inline std::uint8_t StarMemoryFailed = 0;

// Half the edge of the star cube (2^25).
constexpr double StarCubeHalf = 33554432.0;

// Kind 0 generates (StarFieldReady on success), 1 moves the stars by one
// frame, 2 frees. Nothing exists unless the background is shown, is a sky
// with the star field on, and the render does not go into a viewport.
void GenerateStarField(int kind);
// Projects the stars into the star image.
void DrawStarField();
// The star image at a pixel, bytes / 255; black outside.
Coords3 StarImageAt(int x, int y);
// Stars kept of a class of `count` for a width x height image.
std::int64_t StarsKept(std::int64_t count, int width, int height);
// The upper bound of the stars of all classes on: the star count is limited
// so that the arrays fit the memory the field may take.
std::int64_t StarFieldBytes(int width, int height);

}  // namespace hv
