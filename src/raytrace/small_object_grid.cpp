// The small-object group grid (small_object_grid.h).
#include "raytrace/small_object_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"

namespace hv {

// A facet count matters only for meshes and NURBS patches; an analytic object of any facet count
// stays small. Point-sphere objects and grid planes fail here, and BuildSmallObjectCellLists picks
// them up in its run 65.
bool IsSmallObject(int o) {
  const int kind = ObjectKind[o];
  return IsShownInCurrentGroup(o) && ObjectRecords[o].PointSpheresOn == 0 && kind < KindLight &&
         kind != KindGridPlane &&
         !((kind == KindMesh || kind == KindNurbsPatch) &&
           ObjectFacetCount[o] >= SpaceTreeFacetCount);
}

// ORs together the cells each facet touches, so SmallObjectBounds and the display points must be
// set first. An object without facets keeps mask 0, which matches no single cell and so lands in
// run 64.
void BuildSmallObjectCellMask(int o) {
  const auto& b = SmallObjectBounds;
  // Reorders the bounds from three minima and three maxima to a min, max pair per axis. The margin
  // of 1 gives a flat group some thickness.
  const Bounds6 box{b[0] - 1, b[3] + 1, b[1] - 1, b[4] + 1, b[2] - 1, b[5] + 1};
  CellMask mask = 0;
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
    const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    Coords3 c[3];
    for (int k = 0; k < 3; ++k) c[k] = {PointDisplayX[p[k]], PointDisplayY[p[k]], PointDisplayZ[p[k]]};
    mask |= TriangleCellMask(box, c[0], c[1], c[2]);
  }
  SmallObjectCellMask[o] = mask;
  SmallObjectOccupiedCells |= mask;
}

// Fills the list in run order: single cells 0 to 63, then 64, then 65. A run is opened only when
// its first object turns up, so no run is empty.
void BuildSmallObjectCellLists() {
  // 0 not a small object, 2 marked, 1 listed.
  std::vector<std::uint8_t> mark(static_cast<std::size_t>(ObjectCount) + 1, 0);
  SmallObjectOccupiedCells = 0;
  SmallObjectSingleCells = 0;
  SmallObjectCellRunCount = 0;
  bool any = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    SmallObjectCellMask[o] = 0;
    if (!IsSmallObject(o)) continue;
    BuildSmallObjectCellMask(o);
    mark[o] = 2;
    any = true;
  }
  std::int32_t p = 0;
  auto openRun = [&](std::int32_t code) {
    ++SmallObjectCellRunCount;
    // The run starts out empty, its last position one below its first, until list() extends it.
    // With p = 5 it opens as 6..5 and the first object makes it 6..6.
    SmallObjectCellRuns[0][SmallObjectCellRunCount] = p + 1;
    SmallObjectCellRuns[1][SmallObjectCellRunCount] = p;
    SmallObjectCellRuns[2][SmallObjectCellRunCount] = code;
  };
  auto list = [&](int o) {
    ++p;
    SmallObjectCellRuns[1][SmallObjectCellRunCount] = p;
    SmallObjectCellList[p] = static_cast<std::int16_t>(o);
  };
  if (any) {
    for (int cell = 0; cell < 64; ++cell) {
      const CellMask bit = CellMask{1} << cell;
      bool opened = false;
      for (int o = 1; o <= ObjectCount; ++o) {
        // Equality, not overlap: mask 0b100 belongs to cell 2 alone, while 0b110 equals no single
        // bit and keeps its mark 2 for run 64.
        if (mark[o] != 2 || SmallObjectCellMask[o] != bit) continue;
        if (!opened) openRun(cell);
        opened = true;
        list(o);
        SmallObjectSingleCells |= bit;
        mark[o] = 1;
      }
    }
    bool opened = false;
    for (int o = 1; o <= ObjectCount; ++o) {
      if (mark[o] != 2) continue;
      if (!opened) openRun(64);
      opened = true;
      list(o);
    }
  }
  bool opened = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (mark[o] != 0 || !IsShownInCurrentGroup(o)) continue;
    if (ObjectRecords[o].PointSpheresOn != 1 && ObjectKind[o] != KindGridPlane) continue;
    if (!opened) openRun(65);
    opened = true;
    list(o);
  }
  SmallObjectPositionCount = p;
  // The old tree's leaves hold positions of the previous list, so rays take every listed object
  // until BuildSmallObjectTree runs again.
  SmallObjectTreeReady = 0;
}

namespace {

struct TreeItem {
  std::int32_t Position;
  std::array<double, 6> Box;
};

// The box that holds every surface point the object's own ray tests can
// accept: a sphere's ball, a mesh's facet corners. False for the other
// kinds, and for a box that is not finite.
bool SmallObjectBox(int o, std::array<double, 6>& box) {
  const int kind = ObjectKind[o];
  if (kind == KindSphere) {
    const Coords3& c = ObjectCentreDisplay[o];
    // The constant is the squared radius; clamping it at 0 keeps the root from turning into NaN.
    const double r = std::sqrt(std::max(PrimitiveConstants[o][0], 0.0));
    box = {c[0] - r, c[1] - r, c[2] - r, c[0] + r, c[1] + r, c[2] + r};
  } else if ((kind == KindMesh || kind == KindNurbsPatch) && ObjectRecords[o].PointSpheresOn == 0) {
    // Without facets the inverted start box would remain, and its 1e300 values are finite, so the
    // check at the end would let it through.
    if (ObjectLastFacet[o] < ObjectFirstFacet[o]) return false;
    box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
      for (const int q : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
        const double at[3] = {PointDisplayX[q], PointDisplayY[q], PointDisplayZ[q]};
        for (int a = 0; a < 3; ++a) {
          box[static_cast<std::size_t>(a)] = std::min(box[static_cast<std::size_t>(a)], at[a]);
          box[static_cast<std::size_t>(a) + 3] = std::max(box[static_cast<std::size_t>(a) + 3], at[a]);
        }
      }
  } else {
    return false;
  }
  for (const double v : box)
    if (!std::isfinite(v)) return false;
  return true;
}

double HalfArea(const std::array<double, 6>& b) {
  const double x = b[3] - b[0], y = b[4] - b[1], z = b[5] - b[2];
  return x * y + y * z + z * x;
}

void Widen(std::array<double, 6>& box, const std::array<double, 6>& b) {
  for (std::size_t a = 0; a < 3; ++a) {
    box[a] = std::min(box[a], b[a]);
    box[a + 3] = std::max(box[a + 3], b[a + 3]);
  }
}

// Inverted, so that the first Widen takes over the other box whole.
constexpr std::array<double, 6> EmptyBox{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};

// A node over items[first, last), its lower child next to it: a leaf of
// up to four items, or the two halves along the axis and place where the
// boxes' surface areas weigh least (so that one wide object, a floor, gets
// a branch of its own instead of widening every node on its way down).
// Below depth 32 the halves are split at the median, so that no path is
// longer than the walk's stack (64).
void BuildTreeNode(std::vector<TreeItem>& items, std::size_t first, std::size_t last,
                   std::vector<double>& after, int depth) {
  // Kept as an index because the recursion appends to the same vector. Appending the node before
  // its children also puts the lower child at index + 1, where the ray walk expects it.
  const std::size_t index = SmallObjectTreeNodes.size();
  SmallObjectTreeNodes.emplace_back();
  std::array<double, 6> box = EmptyBox;
  for (std::size_t k = first; k < last; ++k) Widen(box, items[k].Box);
  SmallObjectTreeNodes[index].Box = box;
  const std::size_t n = last - first;
  auto leaf = [&] {
    SmallObjectTreeNodes[index].First = static_cast<std::int32_t>(SmallObjectTreeItems.size());
    SmallObjectTreeNodes[index].Count = static_cast<std::int32_t>(n);
    for (std::size_t k = first; k < last; ++k) SmallObjectTreeItems.push_back(items[k].Position);
  };
  if (n <= 2) return leaf();
  const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = items.begin() + static_cast<std::ptrdiff_t>(last);
  double best = 1e300;
  std::size_t bestAxis = 0, bestSplit = 0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // Sorts by min + max, twice the box centre. The position breaks ties, since std::sort does not
    // keep equal items in order.
    std::sort(begin, end, [axis](const TreeItem& x, const TreeItem& y) {
      const double cx = x.Box[axis] + x.Box[axis + 3], cy = y.Box[axis] + y.Box[axis + 3];
      return cx < cy || (cx == cy && x.Position < y.Position);
    });
    std::array<double, 6> upper = EmptyBox;
    // The backward sweep stores in after[k] the cost of items k..n-1 as the upper half, so the
    // forward sweep prices each split in one step. The recursion can share this scratch array
    // because it is read out before the children are built.
    for (std::size_t k = n; k-- > 1;) {
      Widen(upper, items[first + k].Box);
      after[k] = HalfArea(upper) * double(n - k);
    }
    std::array<double, 6> lower = EmptyBox;
    for (std::size_t k = 1; k < n; ++k) {
      Widen(lower, items[first + k - 1].Box);
      const double cost = HalfArea(lower) * double(k) + after[k];
      if (cost < best) best = cost, bestAxis = axis, bestSplit = k;
    }
  }
  // A leaf when no split is cheaper than testing every item (one node test
  // counted as one item test).
  const double area = HalfArea(box);
  // With n = 4 and area 10, testing all items costs 40: a best split of 25 costs 35 and divides
  // the node, one of 30 costs 40 and leaves a leaf.
  if (n <= 4 && !(best + area < area * double(n))) return leaf();
  // bestSplit is still 0 when no cost came below 1e300. From depth 32 on, 1000 items need at most
  // nine more halvings, ending near depth 41.
  if (bestSplit == 0 || depth >= 32) bestSplit = n / 2;
  // The items were last sorted along axis 2, and bestSplit counts only in the order of its own
  // axis.
  std::sort(begin, end, [bestAxis](const TreeItem& x, const TreeItem& y) {
    const double cx = x.Box[bestAxis] + x.Box[bestAxis + 3], cy = y.Box[bestAxis] + y.Box[bestAxis + 3];
    return cx < cy || (cx == cy && x.Position < y.Position);
  });
  BuildTreeNode(items, first, first + bestSplit, after, depth + 1);
  // The lower subtree is complete here, so the next free index is the upper child's. Count stays
  // 0, which marks an inner node.
  SmallObjectTreeNodes[index].First = static_cast<std::int32_t>(SmallObjectTreeNodes.size());
  BuildTreeNode(items, first + bestSplit, last, after, depth + 1);
}

}  // namespace

// Needs the finished lists and the spheres' constants. Objects without a box go into the unbounded
// bits, the others into the tree.
void BuildSmallObjectTree() {
  SmallObjectTreeReady = 0;
  SmallObjectTreeNodes.clear();
  SmallObjectTreeItems.clear();
  SmallObjectUnboundedBits.fill(0);
  SmallObjectTreeReach = 0;
  std::vector<TreeItem> items;
  items.reserve(static_cast<std::size_t>(SmallObjectPositionCount));
  for (std::int32_t p = 1; p <= SmallObjectPositionCount; ++p) {
    TreeItem item{p, {}};
    if (!SmallObjectBox(SmallObjectCellList[static_cast<std::size_t>(p)], item.Box)) {
      // Position 70, for example, is bit 6 of word 1.
      SmallObjectUnboundedBits[static_cast<std::size_t>(p >> 6)] |= std::uint64_t{1} << (p & 63);
      continue;
    }
    for (const double v : item.Box) SmallObjectTreeReach = std::max(SmallObjectTreeReach, std::fabs(v));
    items.push_back(item);
  }
  if (!items.empty()) {
    // Each leaf holds at least one item, so n items make at most 2n - 1 nodes.
    SmallObjectTreeNodes.reserve(2 * items.size());
    SmallObjectTreeItems.reserve(items.size());
    std::vector<double> after(items.size());
    BuildTreeNode(items, 0, items.size(), after, 0);
  }
  SmallObjectTreeReady = 1;
}

}  // namespace hv
