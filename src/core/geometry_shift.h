// Growing or shrinking one object's point and facet ranges in place: every
// later object's points and facets move with all their per-point and
// per-facet arrays, and their ranges and facet corners follow.
#pragma once

#include <cstdint>

namespace hv {

// Object n gains dP points and dF facets at the end of its ranges (negative
// values: it loses its last ones). The caller has reserved the room
// (EnsureGeometryCapacity) for growth. Moves every per-point array (current,
// frame-0 and display coordinates, flags) and per-facet array (corners,
// edge and smoothing bytes, flags, both texture sets) of the later objects,
// shifts their corners by dP and their ranges by dP and dF, and changes n's
// counts and last indices. The new elements of n are left for the caller.
void ResizeObjectGeometry(int n, std::int32_t dP, std::int32_t dF);

}  // namespace hv
