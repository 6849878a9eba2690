// The small-object group: when a frame shows more than 24 small objects
// (analytic objects and meshes below 800 facets), object slot 0 becomes one
// box around them with a 4 x 4 x 4 cell grid, and secondary rays test only
// the objects of the cells they cross.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "raytrace/object_bounds.h"

namespace hv {

inline std::uint8_t SmallObjectGroupOn = 0;
// min x, min y, min z, max x, max y, max z of the small objects (world).
inline std::array<double, 6> SmallObjectBounds{};
inline Coords3 SmallObjectCentre{};

// The cells of the group grid each object's facets touch.
inline PerObject<CellMask> SmallObjectCellMask{};
inline CellMask SmallObjectOccupiedCells = 0;
inline CellMask SmallObjectSingleCells = 0;
// Object numbers, positions 1 up, grouped in runs.
inline std::array<std::int16_t, ObjectSlotCount + 1> SmallObjectCellList{};
// Per run 1..SmallObjectCellRunCount: first position, last position, code
// (0..63 the one cell of all its objects, 64 several cells, 65 point-sphere
// objects and grid planes, tested by every ray that meets the group).
constexpr int SmallObjectRunMax = 66;
inline std::array<std::array<std::int32_t, SmallObjectRunMax + 1>, 3> SmallObjectCellRuns{};
inline std::int32_t SmallObjectCellRunCount = 0;

// A drawn object of the group: not a light, camera or background, not a
// grid plane, no point spheres, not a mesh of 800 or more facets.
bool IsSmallObject(int object);
void BuildSmallObjectCellLists();
void BuildSmallObjectCellMask(int object);

}  // namespace hv
