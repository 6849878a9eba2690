// The drop command (drop.h).
#include "edit/drop.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "animation/evaluation.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Lowers the selection until it meets the objects below it. DropSelectionOntoObjects saves and
// clears the selection flags, then uses CastDropRays to shrink best, the shortest vertical gap
// found so far, which starts at NothingFound. MoveSelectionDownBy applies the gap once for the
// whole selection or, when DropChoice is 1, once for each top-level tree; a distance of WorldLimit
// or more moves nothing. Facets are found through grids cached per object for the length of one
// drop.
constexpr double NothingFound = 2e13;

bool HasNoPlace(int o) { return ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o); }

// A uniform grid over the x-z extent of an object's facets: each cell
// lists the facets whose x-z box meets it, so that a vertical ray tests
// only the facets of its cell.
struct FacetGrid {
  double x0 = 0, z0 = 0, cell = 1;
  int nx = 1, nz = 1;
  // Cell c owns facets[start[c]] up to, but not including, facets[start[c + 1]]. A facet meeting
  // several cells is listed in each of them.
  std::vector<std::int32_t> start;  // nx * nz + 1 offsets into facets
  std::vector<std::int32_t> facets;
};

std::unordered_map<int, FacetGrid> g_grids;

// Builds the grid on first use. It holds no heights, so a vertical move does not spoil it. The
// reference stays valid while further grids are added, until ResetDropCaches.
const FacetGrid& GridOf(int object) {
  auto found = g_grids.find(object);
  if (found != g_grids.end()) return found->second;
  FacetGrid& g = g_grids[object];
  const int first = ObjectFirstFacet[object], last = ObjectLastFacet[object];
  const int count = std::max(0, last - first + 1);
  double x0 = 1e300, x1 = -1e300, z0 = 1e300, z1 = -1e300;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    x0 = std::min(x0, PointDisplayX[p]);
    x1 = std::max(x1, PointDisplayX[p]);
    z0 = std::min(z0, PointDisplayZ[p]);
    z1 = std::max(z1, PointDisplayZ[p]);
  }
  // Two zero offsets describe a single empty cell.
  if (count == 0 || x0 > x1) {
    g.start.assign(2, 0);
    return g;
  }
  // Aims at about two facets a cell: 5000 facets give sqrt(2500) = 50 cells a side.
  const int side = std::clamp(int(std::sqrt(double(count) / 2)), 1, 2048);
  g.x0 = x0;
  g.z0 = z0;
  // The longer side sets the size of the square cells, and 1e-9 prevents a division by zero for an
  // object without x-z extent. The extra cell below takes points on the far edge: extent 10 with
  // cell 2 gives 6 cells, and x = 10 falls into cell 5.
  g.cell = std::max({(x1 - x0) / side, (z1 - z0) / side, 1e-9});
  g.nx = std::max(1, int((x1 - x0) / g.cell) + 1);
  g.nz = std::max(1, int((z1 - z0) / g.cell) + 1);
  auto cellRange = [&](int f, int& ax, int& bx, int& az, int& bz) {
    const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
    const double fx0 = std::min({PointDisplayX[a], PointDisplayX[b], PointDisplayX[c]});
    const double fx1 = std::max({PointDisplayX[a], PointDisplayX[b], PointDisplayX[c]});
    const double fz0 = std::min({PointDisplayZ[a], PointDisplayZ[b], PointDisplayZ[c]});
    const double fz1 = std::max({PointDisplayZ[a], PointDisplayZ[b], PointDisplayZ[c]});
    ax = std::clamp(int((fx0 - g.x0) / g.cell), 0, g.nx - 1);
    bx = std::clamp(int((fx1 - g.x0) / g.cell), 0, g.nx - 1);
    az = std::clamp(int((fz0 - g.z0) / g.cell), 0, g.nz - 1);
    bz = std::clamp(int((fz1 - g.z0) / g.cell), 0, g.nz - 1);
  };
  // Counts are stored one place late so that the running sum yields start offsets: cells with 2, 0
  // and 3 facets become 0, 2, 0, 3 and then 0, 2, 2, 5.
  std::vector<std::int32_t> counts(std::size_t(g.nx) * std::size_t(g.nz) + 1, 0);
  for (int f = first; f <= last; ++f) {
    int ax, bx, az, bz;
    cellRange(f, ax, bx, az, bz);
    for (int i = ax; i <= bx; ++i)
      for (int k = az; k <= bz; ++k) ++counts[std::size_t(k) * std::size_t(g.nx) + std::size_t(i) + 1];
  }
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  // Copied before the second pass, which advances counts as the write position of each cell.
  g.start = counts;
  g.facets.assign(std::size_t(counts.back()), 0);
  for (int f = first; f <= last; ++f) {
    int ax, bx, az, bz;
    cellRange(f, ax, bx, az, bz);
    for (int i = ax; i <= bx; ++i)
      for (int k = az; k <= bz; ++k) g.facets[std::size_t(counts[std::size_t(k) * std::size_t(g.nx) + std::size_t(i)]++)] = f;
  }
  return g;
}

// The height of the facet's plane above (x, z) when (x, z) lies inside its
// x-z projection (with the ray tests' tolerances).
bool FacetHeightAt(int f, double x, double z, double& y) {
  const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
  const double ax = PointDisplayX[a], az = PointDisplayZ[a];
  const double e1x = PointDisplayX[b] - ax, e1z = PointDisplayZ[b] - az;
  const double e2x = PointDisplayX[c] - ax, e2z = PointDisplayZ[c] - az;
  const double det = e1x * e2z - e2x * e1z;
  if (std::abs(det) <= 1e-12) return false;  // seen edge-on from above
  const double px = x - ax, pz = z - az;
  // Example in x-z: a (0, 0), b (2, 0), c (0, 2) and the point (0.5, 1) give det 4, v 0.25 and u
  // 0.5. With corner heights 0, 4 and 8 the result is 0 + 1 + 4 = 5.
  const double v = (px * e2z - e2x * pz) / det;  // along e1
  const double u = (e1x * pz - px * e1z) / det;  // along e2
  // The small tolerance accepts points on an edge, so a ray cannot slip between two neighbouring
  // facets through rounding.
  if (u < -1e-7 || u > 1.0000001 || v < -1e-7 || v > 1.0000001 - u) return false;
  y = PointDisplayY[a] + v * (PointDisplayY[b] - PointDisplayY[a]) + u * (PointDisplayY[c] - PointDisplayY[a]);
  return true;
}

// The selection flags as they were before the drop, indexed by object number.
std::vector<std::uint8_t> g_saved;

void MoveSelectionDownBy(double distance, bool& moved) {
  if (distance >= WorldLimit) return;
  moved = true;
  UpdateSelectionBounds();
  double offset = -distance;
  // Entries 2 and 3 are the lowest and highest y of the selection. The two limits keep both within
  // +-WorldHalfLimit, apart from the rounding.
  const double low = -WorldHalfLimit - std::round(SelectionBounds[2]);
  const double high = WorldHalfLimit - std::round(SelectionBounds[3]);
  if (offset < low) offset = low;
  else if (offset > high) offset = high;
  PendingOffset = {0, offset, 0};
  MoveSelectionByDelta();
  PendingOffset = {0, 0, 0};
}

}  // namespace

void ResetDropCaches() { g_grids.clear(); }

// Compares x (entries 0, 1) and z (4, 5) but not height; boxes that just touch count as
// overlapping.
bool BoxFootprintsOverlap(const Bounds6& a, const Bounds6& b) {
  return a[0] <= b[1] && b[0] <= a[1] && a[4] <= b[5] && b[4] <= a[5];
}

// best is both limit and result: a hit counts when it is nearer, and best is untouched when the
// function returns false. With dy = -1, a facet at height 2 under an origin at 10 gives t = (2 -
// 10) * -1 = 8.
bool CastVerticalRayAtObject(int object, const Coords3& origin, double dy, double& best) {
  const FacetGrid& g = GridOf(object);
  if (g.facets.empty()) return false;
  // floor, not a plain cast, which would turn -0.5 into 0 and hide that the ray lies outside the
  // grid.
  const int i = int(std::floor((origin[0] - g.x0) / g.cell)), k = int(std::floor((origin[2] - g.z0) / g.cell));
  if (i < 0 || i >= g.nx || k < 0 || k >= g.nz) {
    // Just outside the last cell by rounding: the edge cells still hold it.
    if (i < -1 || i > g.nx || k < -1 || k > g.nz) return false;
  }
  const int ci = std::clamp(i, 0, g.nx - 1), ck = std::clamp(k, 0, g.nz - 1);
  const std::size_t cell = std::size_t(ck) * std::size_t(g.nx) + std::size_t(ci);
  bool hit = false;
  for (std::int32_t n = g.start[cell]; n < g.start[cell + 1]; ++n) {
    double y = 0;
    if (!FacetHeightAt(g.facets[std::size_t(n)], origin[0], origin[2], y)) continue;
    const double t = (y - origin[1]) * dy;
    // Facets behind the origin or practically touching it do not count.
    if (t > 0.00001 && t < best) {
      best = t;
      hit = true;
    }
  }
  return hit;
}

// Casts from the points of source towards target, down for direction 1 and up for -1, and lowers
// best when a shorter gap turns up.
void CastDropRays(int source, int target, int direction, double& best) {
  const double dy = -direction;
  if (ObjectLastFacet[target] < ObjectFirstFacet[target]) return;
  // A vertical ray outside the target's x-z box cannot meet it.
  const Bounds6& box = ObjectBoxDisplay[target];
  std::vector<Coords3> points;
  for (int p = ObjectFirstPoint[source]; p <= ObjectLastPoint[source]; ++p) {
    // With points or facets selected, just the marked points cast rays.
    if (AnySubSelection && (PointFlags[p] & 1u) == 0) continue;
    const double x = PointDisplayX[p], z = PointDisplayZ[p];
    if (x < box[0] - 1e-7 || x > box[1] + 1e-7 || z < box[4] - 1e-7 || z > box[5] + 1e-7) continue;
    points.push_back({x, PointDisplayY[p], z});
  }
  if (points.empty()) return;
  const int facets = ObjectLastFacet[target] - ObjectFirstFacet[target] + 1;
  // Many rays repay building a grid, and a small target makes it cheap. Eight points against 10000
  // facets take the single pass below instead.
  if (points.size() > 64 || facets < 256) {
    for (const Coords3& origin : points) {
      // Stops 0.001 short of contact: a hit at 8 sets best to 7.999. A gap of 0.0005 gives
      // -0.0005, which lifts the selection slightly.
      double nearest = best;
      if (CastVerticalRayAtObject(target, origin, dy, nearest) && nearest < best) best = nearest - 0.001;
    }
    return;
  }
  // A few rays against a large target: one pass over its facets, each
  // tested only when its x-z box meets the rays' x-z extent.
  double x0 = 1e300, x1 = -1e300, z0 = 1e300, z1 = -1e300;
  for (const Coords3& o : points) {
    x0 = std::min(x0, o[0]);
    x1 = std::max(x1, o[0]);
    z0 = std::min(z0, o[2]);
    z1 = std::max(z1, o[2]);
  }
  // Starting at best makes the pass ignore facets farther away than the gap already found.
  std::vector<double> nearest(points.size(), best);
  for (int f = ObjectFirstFacet[target]; f <= ObjectLastFacet[target]; ++f) {
    const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
    const double fx0 = std::min({PointDisplayX[a], PointDisplayX[b], PointDisplayX[c]});
    if (fx0 > x1) continue;
    const double fx1 = std::max({PointDisplayX[a], PointDisplayX[b], PointDisplayX[c]});
    if (fx1 < x0) continue;
    const double fz0 = std::min({PointDisplayZ[a], PointDisplayZ[b], PointDisplayZ[c]});
    if (fz0 > z1) continue;
    const double fz1 = std::max({PointDisplayZ[a], PointDisplayZ[b], PointDisplayZ[c]});
    if (fz1 < z0) continue;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Coords3& o = points[i];
      double y = 0;
      if (o[0] < fx0 || o[0] > fx1 || o[2] < fz0 || o[2] > fz1 || !FacetHeightAt(f, o[0], o[2], y)) continue;
      const double t = (y - o[1]) * dy;
      if (t > 0.00001 && t < nearest[i]) nearest[i] = t;
    }
  }
  for (double t : nearest)
    if (t < best) best = t - 0.001;
}

void DropSelectionOntoObjects() {
  double best = NothingFound;
  const int group = CurrentObjectGroup;
  DropInProgress = 1;
  SetMousePointer(PointerBusy);
  ResetDropCaches();
  g_saved.assign(std::size_t(ObjectCount) + 1, 0);
  // Cleared so that a tree moved on its own does not take the other selected trees with it;
  // g_saved tells which objects were selected.
  for (int o = 1; o <= ObjectCount; ++o) {
    g_saved[std::size_t(o)] = ObjectSelectedInGroup[o][group];
    ObjectSelectedInGroup[o][group] = 0;
  }
  bool moved = false;
  int blockFirst = 1;
  for (int row = 1; row <= ObjectCount; ++row) {
    const int q = ObjectTreeOrder[std::size_t(row)];
    if (DropChoice == 1 && ObjectTreeDepth[0][std::size_t(row)] == 0) blockFirst = row;
    if (q >= 1 && q <= ObjectCount && g_saved[std::size_t(q)] == 1 && !HasNoPlace(q)) {
      const Bounds6& b = ObjectBoxDisplay[q];
      for (int j = 1; j <= ObjectCount; ++j) {
        // A target must be another object, shown in the group, not selected itself and of a kind
        // below KindLight.
        if (j == q || ObjectShownInGroup[j][group] != 1 || g_saved[std::size_t(j)] == 1 || ObjectKind[j] >= KindLight)
          continue;
        const Bounds6& t = ObjectBoxDisplay[j];
        // Skips targets that cannot improve the result. With the falling box's bottom at 100 and
        // best at 30, a target whose top is at 60 is at least 40 away.
        if (!(b[3] > t[2] && t[3] >= b[2] - best && BoxFootprintsOverlap(b, t))) continue;
        CastDropRays(q, j, 1, best);
        // The upward rays catch a peak of the target that meets the middle of a large facet, where
        // the falling object has no point of its own.
        if (!AnySubSelection) CastDropRays(j, q, -1, best);
      }
    }
    // A tree ends before the next row of depth 0. The test for the last row comes first, so row +
    // 1 is not read past the end.
    const bool blockEnd = row == ObjectCount || ObjectTreeDepth[0][std::size_t(row + 1)] == 0;
    if (DropChoice == 1 && blockEnd) {
      // Selects just this tree for its move; afterwards the flags are cleared and best starts
      // afresh for the next tree.
      for (int r = blockFirst; r <= row; ++r) {
        const int o = ObjectTreeOrder[std::size_t(r)];
        if (o >= 1 && o <= ObjectCount) ObjectSelectedInGroup[o][group] = g_saved[std::size_t(o)];
      }
      MoveSelectionDownBy(best, moved);
      best = NothingFound;
      for (int r = blockFirst; r <= row; ++r) {
        const int o = ObjectTreeOrder[std::size_t(r)];
        if (o >= 1 && o <= ObjectCount) ObjectSelectedInGroup[o][group] = 0;
      }
    }
  }
  // The full selection must be back before the single move for DropChoice 0, which acts on the
  // selected objects.
  for (int o = 1; o <= ObjectCount; ++o) ObjectSelectedInGroup[o][group] = g_saved[std::size_t(o)];
  if (DropChoice == 0) MoveSelectionDownBy(best, moved);
  SetMousePointer(PointerNormal);
  DropInProgress = 0;
  ResetDropCaches();
  // A drop that found nothing below records no undo step.
  if (moved) {
    UpdateSelectionBounds();
    UpdateGizmoExtents();
    ShowSelectionCoordinates(3);
    if (CurrentFrame > 0) EditToolbarStateDeferred = 1;
    SetAllViewportRedrawFlags(true);
    RedrawAllViewports();
    PushUndoStep(GeneralTexts[6]);
  }
  g_saved.clear();
}

}  // namespace hv
