// Clipping of screen lines to the current viewport's buffer: one pass of
// end-point clipping, then a clamp that catches an end a later step pushed
// out again (a segment passing outside a corner).
#pragma once

#include <cstdint>

namespace hv {

// Clips the segment to 0..width-1 x 0..height-1 of CurrentViewport. True
// when a segment of more than one point is left (the four values then hold
// it), false when nothing or a single point is left.
bool ClipScreenLine(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2);
// The same, each end's depth moved with it by the fraction of the segment
// the end was moved.
bool ClipScreenLineWithDepth(std::int32_t& x1, std::int32_t& y1, std::int32_t& z1,
                             std::int32_t& x2, std::int32_t& y2, std::int32_t& z2);

}  // namespace hv
