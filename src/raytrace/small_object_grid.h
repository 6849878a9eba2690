// The small-object group: when a frame shows more than 24 small objects
// (analytic objects and meshes below 800 facets), object slot 0 becomes one
// box around them with a 4 x 4 x 4 cell grid that orders them into a list,
// cell by cell, and secondary rays test only the objects of the list whose
// boxes in a small tree they meet.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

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

// ---- The group's box tree --------------------------------------------------
// The grid's cells are quarters of the group's box, and one wide object (a
// floor) makes that box so wide that the cells of every ray would hold all
// the other objects. So the spheres and meshes of the list, whose reach
// their own tests bound, go into a small tree of boxes in camera space. A
// ray takes the objects whose boxes it meets (and those the tree does not
// bound) in list order, so that it meets surfaces in the order it always
// did: the order decides between hits at the same distance and the order
// in which shadow filters multiply.

// Words of a bit set over the list positions 1..ObjectSlotCount.
constexpr int SmallObjectWordCount = ObjectSlotCount / 64 + 1;

// A node's box (min x, y, z, max x, y, z); a leaf lists Count positions
// from SmallObjectTreeItems[First], an inner node (Count 0) has its lower
// child next to it and its upper child at First.
struct SmallObjectTreeNode {
  std::array<double, 6> Box{};
  std::int32_t First = 0;
  std::int32_t Count = 0;
};
inline std::vector<SmallObjectTreeNode> SmallObjectTreeNodes;
inline std::vector<std::int32_t> SmallObjectTreeItems;
// The list positions every ray that meets the group takes (the objects the
// tree does not bound).
inline std::array<std::uint64_t, SmallObjectWordCount> SmallObjectUnboundedBits{};
// The last list position, and the greatest coordinate of the boxes (the
// slack of the box tests grows with it and with the ray's origin).
inline std::int32_t SmallObjectPositionCount = 0;
inline double SmallObjectTreeReach = 0;
// Set once the tree matches the grid's lists.
inline std::uint8_t SmallObjectTreeReady = 0;

// The tree over the camera-space objects of the grid's lists, once the
// spheres' constants are made (PreparePrimitiveForRender).
void BuildSmallObjectTree();

namespace detail {

// Sets the bits of the list positions whose tree boxes the ray from o
// (inverse direction inverseD) meets before limit, each box widened by
// slack; found holds `words` words.
inline void MarkSmallObjectsOnRay(const Coords3& o, const Coords3& inverseD, double limit, double slack,
                                  int words, std::uint64_t* found) {
  // Per axis, the box side the ray enters by and the one it leaves by, and
  // the origin moved by the slack away from each.
  int enter[3], leave[3];
  double enterFrom[3], leaveFrom[3];
  for (int a = 0; a < 3; ++a) {
    const bool up = !std::signbit(inverseD[a]);
    enter[a] = up ? a : a + 3;
    leave[a] = up ? a + 3 : a;
    enterFrom[a] = up ? o[a] + slack : o[a] - slack;
    leaveFrom[a] = up ? o[a] - slack : o[a] + slack;
  }
  const SmallObjectTreeNode* nodes = SmallObjectTreeNodes.data();
  const std::int32_t* items = SmallObjectTreeItems.data();
  std::int32_t stack[64];
  int depth = 0;
  std::int32_t index = 0;
  for (;;) {
    const SmallObjectTreeNode& node = nodes[index];
    double near = 0, far = limit;
    for (int a = 0; a < 3; ++a) {
      const double t0 = (node.Box[static_cast<std::size_t>(enter[a])] - enterFrom[a]) * inverseD[a];
      const double t1 = (node.Box[static_cast<std::size_t>(leave[a])] - leaveFrom[a]) * inverseD[a];
      near = t0 > near ? t0 : near;  // a NaN end leaves the slab open
      far = t1 < far ? t1 : far;
    }
    if (!(near > far)) {
      if (node.Count == 0) {
        if (depth == 64) {
          // Deeper than the build makes a path: every object is a candidate.
          for (int w = 0; w < words; ++w) found[w] = ~std::uint64_t{0};
          return;
        }
        stack[depth++] = node.First;
        ++index;
        continue;
      }
      for (std::int32_t k = node.First; k < node.First + node.Count; ++k)
        found[items[k] >> 6] |= std::uint64_t{1} << (items[k] & 63);
    }
    if (depth == 0) return;
    index = stack[--depth];
  }
}

}  // namespace detail

// The objects of the small-object group (object slot 0) the ray up to
// `limit` can meet, in list order; stops as soon as visit returns true, and
// then returns true. Before the tree is made every object of the list is
// taken.
template <class Visit>
bool ForEachSmallGroupObject(double limit, const Coords3& origin, const Coords3& d, Visit visit) {
  const std::int32_t count = SmallObjectPositionCount;
  const int words = count / 64 + 1;
  std::uint64_t found[SmallObjectWordCount];
  if (SmallObjectTreeReady) {
    for (int w = 0; w < words; ++w) found[w] = SmallObjectUnboundedBits[static_cast<std::size_t>(w)];
    if (!SmallObjectTreeNodes.empty()) {
      const Coords3 inverse{1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
      const double reach = std::max({std::fabs(origin[0]), std::fabs(origin[1]), std::fabs(origin[2])});
      detail::MarkSmallObjectsOnRay(origin, inverse, limit, 1e-6 * (SmallObjectTreeReach + reach) + 1e-9,
                                     words, found);
    }
  } else {
    for (int w = 0; w < words; ++w) found[w] = ~std::uint64_t{0};
  }
  found[0] &= ~std::uint64_t{1};  // positions count from 1
  if (count % 64 != 63) found[words - 1] &= (std::uint64_t{1} << (count % 64 + 1)) - 1;
  for (int w = 0; w < words; ++w)
    for (std::uint64_t bits = found[w]; bits != 0; bits &= bits - 1)
      if (visit(static_cast<int>(SmallObjectCellList[static_cast<std::size_t>(w * 64 + std::countr_zero(bits))])))
        return true;
  return false;
}

}  // namespace hv
