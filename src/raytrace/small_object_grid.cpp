// The small-object group grid (small_object_grid.h).
#include "raytrace/small_object_grid.h"

#include <vector>

#include "raytrace/ray_context.h"

namespace hv {

bool IsSmallObject(int o) {
  const int kind = ObjectKind[o];
  return IsShownInCurrentGroup(o) && ObjectRecords[o].PointSpheresOn == 0 && kind < KindLight &&
         kind != KindGridPlane &&
         !((kind == KindMesh || kind == KindNurbsPatch) &&
           ObjectFacetCount[o] >= SpaceTreeFacetCount);
}

void BuildSmallObjectCellMask(int o) {
  const auto& b = SmallObjectBounds;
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
}

}  // namespace hv
