// Moving whole point and facet records and growing or shrinking one
// object's point and facet ranges in place. Every mesh tool that changes an
// object's counts goes through these, so each per-point array (current,
// frame-0 and display coordinates, flags) and each per-facet array
// (corners, edge lines, smoothing, flags, both texture-coordinate sets)
// moves together, and the later objects' ranges and corners follow. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// Copies every per-point value of point `from` onto point `to`.
void CopyPointRecord(int to, int from);
// Copies every per-facet value of facet `from` onto facet `to` (corners as
// they are).
void CopyFacetRecord(int to, int from);
// Writes the point's coordinates into its current, frame-0 and display
// copies.
void SetPointEverywhere(int p, double x, double y, double z);
// Writes facet f with its corners, edge bits and flat flag 0, flags 0
// (inline: the generators write every facet of their meshes through it).
inline void WriteNewFacet(int f, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::uint8_t edges) {
  FacetV1[f] = v1;
  FacetV2[f] = v2;
  FacetV3[f] = v3;
  FacetEdgeLines[f] = edges;
  FacetSmoothOff[f] = 0;
  FacetFlags[f] = 0;
}

// Moves the points of the objects after `object` by `points` slots and their
// facets by `facets` slots (either may be negative), adds `points` to their
// corners and both to their ranges. Room for a growth must be reserved
// first (EnsureGeometryCapacity). The object's own ranges are not touched.
void ShiftLaterObjects(int object, std::int32_t points, std::int32_t facets);

// Object n gains dP points and dF facets at the end of its ranges (negative
// values: it loses its last ones). The caller has reserved the room
// (EnsureGeometryCapacity) for growth. Moves every per-point array (current,
// frame-0 and display coordinates, flags) and per-facet array (corners,
// edge and smoothing bytes, flags, both texture sets) of the later objects,
// shifts their corners by dP and their ranges by dP and dF, and changes n's
// counts and last indices. The new elements of n are left for the caller.
void ResizeObjectGeometry(int n, std::int32_t dP, std::int32_t dF);

}  // namespace hv
