// Moving whole point and facet records and the ranges of the objects after
// one whose point or facet count changes. Every mesh tool that grows or
// shrinks an object goes through these, so each per-point array (current,
// frame-0 and display coordinates, flags) and each per-facet array
// (corners, edge lines, smoothing, flags, both texture-coordinate sets)
// moves together. Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// Copies every per-point value of point `from` onto point `to`.
void CopyPointRecord(int to, int from);
// Copies every per-facet value of facet `from` onto facet `to` (corners as
// they are).
void CopyFacetRecord(int to, int from);
// Writes the point's coordinates into its current, frame-0 and display
// copies.
void SetPointEverywhere(int p, double x, double y, double z);

// Moves the points of the objects after `object` by `points` slots and their
// facets by `facets` slots (either may be negative), adds `points` to their
// corners and both to their ranges. Room for a growth must be reserved
// first (EnsureGeometryCapacity). The object's own ranges are not touched.
void ShiftLaterObjects(int object, std::int32_t points, std::int32_t facets);

}  // namespace hv
