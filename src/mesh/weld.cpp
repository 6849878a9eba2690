// Weld, merge and duplicate facets (weld.h).
#include "mesh/weld.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "mesh/facet_removal.h"
#include "mesh/mesh_state.h"
#include "ui/pointer.h"

namespace hv {

namespace {

// In mode 0 a chosen plain mesh takes part whole; in the other modes it needs a sub-selection, and
// the callers then still test bit 1 of each point or facet.
bool TakesPart(int object) {
  return IsChosenObject(object) && IsPlainMesh(object) && (SelectionMode == 0 || ObjectHasSubSelection[object] != 0);
}

// Every corner with a target (targets[p - first]) goes to it; the target
// takes the flag bits of the point it absorbs.
void RedirectCorners(int object, const std::vector<int>& targets) {
  // Entries are indexed relative to the object's first point but hold absolute point numbers, 0
  // meaning the point stays. Corners move one hop only, so a target must not itself be absorbed.
  // Has to run before the removal, while these numbers still hold.
  const int first = ObjectFirstPoint[object];
  for (int p = first; p <= ObjectLastPoint[object]; ++p)
    if (int t = targets[std::size_t(p - first)]; t != 0) PointFlags[t] |= PointFlags[p];
  auto follow = [&](std::int32_t& corner) {
    if (int t = targets[std::size_t(corner - first)]; t != 0) corner = t;
  };
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    follow(FacetV1[f]);
    follow(FacetV2[f]);
    follow(FacetV3[f]);
  }
}

// Removes the absorbed points (nonzero entries of each object's targets),
// then the facets left with two equal corners.
void RemoveAbsorbedAndDegenerate(const std::vector<std::pair<int, std::vector<int>>>& absorbed) {
  // The removal goes by flag bit 1, and a merge's keeper was itself selected, so the old marks
  // must go before the absorbed points get theirs.
  ClearSubSelection(false);
  for (const auto& [object, targets] : absorbed) {
    const int first = ObjectFirstPoint[object];
    for (std::size_t k = 0; k < targets.size(); ++k)
      if (targets[k] != 0) PointFlags[first + int(k)] |= 1u;
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  // The removal steps work under mode 1 for points and mode 2 for facets; the caller's mode comes
  // back at the end.
  const std::int16_t mode = SelectionMode;
  SelectionMode = 1;
  if (AnySubSelection == 1) RemoveSelectedPoints(true);
  bool degenerate = false;
  // Ranges are read afresh, since the point removal has renumbered. Each chosen plain mesh is
  // scanned, not just those that lost points, so a facet that already repeated a corner goes too.
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object)) continue;
    // A facet (4, 7, 9) whose corner 9 was redirected to 7 is now (4, 7, 7) and has no area.
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
      if (FacetV1[f] == FacetV2[f] || FacetV2[f] == FacetV3[f] || FacetV3[f] == FacetV1[f]) {
        FacetFlags[f] |= 1u;
        ObjectHasSubSelection[object] = 1;
        degenerate = true;
      }
  }
  if (degenerate) {
    AnySubSelection = 1;
    SelectionMode = 2;
    RemoveFacetsAndUnusedPoints(false);
  }
  SelectionMode = mode;
}

}  // namespace

// A test per axis, not a distance: at tolerance 0.01, points 0.009 apart on all three axes
// coincide although they are about 0.0156 apart. The comparison is strict, so a tolerance of 0
// matches nothing, not even a point with itself.
bool FacetPointsCoincide(int p, int q) {
  return std::fabs(PointX[p] - PointX[q]) < WeldTolerance && std::fabs(PointY[p] - PointY[q]) < WeldTolerance &&
         std::fabs(PointZ[p] - PointZ[q]) < WeldTolerance;
}

// Pairs the corners by position in any order, so facets of opposite winding or with separate but
// coincident points count as duplicates.
bool FacetsAreDuplicates(int f, int g) {
  int rest[3] = {FacetV1[g], FacetV2[g], FacetV3[g]};
  const int mine[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  int left = 3;
  for (int k = 0; k < 3; ++k) {
    int found = -1;
    for (int i = 0; i < left && found < 0; ++i)
      if (FacetPointsCoincide(mine[k], rest[i])) found = i;
    if (found < 0) return false;
    // A matched corner is used up. Otherwise corners A, A, B would match A, B, C, with A counted
    // twice.
    for (int i = found; i + 1 < left; ++i) rest[i] = rest[i + 1];
    --left;
  }
  return true;
}

// Finds and redirects in every object first and removes points only afterwards, so the point
// numbers in the target lists stay valid throughout the search.
void WeldSelection() {
  const int before = ObjectCount;
  std::vector<std::pair<int, std::vector<int>>> absorbed;
  const bool all = SelectionMode == 0;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!TakesPart(object) || ObjectPointCount[object] < 2) continue;
    std::vector<int> targets(std::size_t(ObjectPointCount[object]), 0);
    // Outside mode 0 only points with bit 1 set are candidates, whichever sub-selection mode is
    // on.
    const int welded = FindCoincidentPoints(ObjectFirstPoint[object], ObjectPointCount[object], WeldTolerance,
                                            [all](int p) { return all || (PointFlags[p] & 1u) != 0; },
                                            targets.data());
    if (welded == 0) continue;
    RedirectCorners(object, targets);
    absorbed.emplace_back(object, std::move(targets));
  }
  if (absorbed.empty()) return;
  SetMousePointer(PointerBusy);
  // Removal renumbers the later objects: go from the last one down.
  std::reverse(absorbed.begin(), absorbed.end());
  RemoveAbsorbedAndDegenerate(absorbed);
  SetMousePointer(PointerNormal);
  // During a boolean the weld is one step of a larger operation, so the command is not finished
  // here; the pointer is already back to normal.
  if (BooleanRunning != 0) return;
  FinishMeshCommand(before, 90);
}

// Borrows WeldSelection by changing its global inputs: mode 0 makes every point of the chosen
// plain meshes a candidate. Both globals are put back by plain assignments at the end, so an early
// exit added in between would have to restore them too.
void WeldSelectedObjectsTight() {
  const std::int16_t mode = SelectionMode;
  const double tolerance = WeldTolerance;
  ClearSubSelection(false);
  WeldTolerance = 0.00001;
  SelectionMode = 0;
  WeldSelection();
  WeldTolerance = tolerance;
  SelectionMode = mode;
}

// Works per object and never joins points of different objects. The lowest-numbered selected point
// is the keeper: with points 4, 6 and 9 selected at x = 0, 3 and 6, point 4 moves to x = 3 and
// takes over the corners of 6 and 9.
void MergePointsToMean() {
  const int before = ObjectCount;
  std::vector<std::pair<int, std::vector<int>>> absorbed;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object) || ObjectHasSubSelection[object] == 0) continue;
    const int first = ObjectFirstPoint[object];
    std::vector<int> targets(std::size_t(std::max(0, ObjectPointCount[object])), 0);
    int keeper = 0, k = 0;
    double sum[3] = {0, 0, 0};
    for (int p = first; p <= ObjectLastPoint[object]; ++p) {
      if ((PointFlags[p] & 1u) == 0) continue;
      if (keeper == 0) keeper = p;
      else targets[std::size_t(p - first)] = keeper;
      sum[0] += PointX[p];
      sum[1] += PointY[p];
      sum[2] += PointZ[p];
      ++k;
    }
    // Without a selected point the keeper is still 0 and the mean would divide by zero.
    if (k == 0) continue;
    ObjectChanged[object] = 1;
    // The frame-0 position gets the same mean, taken from the current positions, so the two agree
    // at the keeper.
    PointX[keeper] = PointFrame0X[keeper] = sum[0] / k;
    PointY[keeper] = PointFrame0Y[keeper] = sum[1] / k;
    PointZ[keeper] = PointFrame0Z[keeper] = sum[2] / k;
    RedirectCorners(object, targets);
    absorbed.emplace_back(object, std::move(targets));
  }
  if (absorbed.empty()) return;
  std::reverse(absorbed.begin(), absorbed.end());
  RemoveAbsorbedAndDegenerate(absorbed);
  FinishMeshCommand(before, 89);
}

// Sorts each object's facets by their smallest x and compares only neighbours in that order,
// instead of every pair. The first facet of a group in sorted order survives.
void RemoveDuplicateFacets() {
  SetMousePointer(PointerBusy);
  const int before = ObjectCount;
  std::vector<std::pair<int, std::vector<int>>> marked;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!TakesPart(object) || ObjectFacetCount[object] < 2) continue;
    const int first = ObjectFirstFacet[object];
    const int count = ObjectFacetCount[object];
    std::vector<double> key(static_cast<std::size_t>(count));
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (int k = 0; k < count; ++k) {
      const int f = first + k;
      key[std::size_t(k)] = std::min({PointX[FacetV1[f]], PointX[FacetV2[f]], PointX[FacetV3[f]]});
    }
    std::sort(order.begin(), order.end(), [&key](int a, int b) {
      // Equal keys fall back to the facet number, so the lower-numbered facet is kept and the
      // result does not depend on how the sort treats ties.
      return key[std::size_t(a)] < key[std::size_t(b)] || (key[std::size_t(a)] == key[std::size_t(b)] && a < b);
    });
    std::vector<int> marks(static_cast<std::size_t>(count), 0);
    const bool all = SelectionMode == 0;
    auto eligible = [&](int k) { return all || (FacetFlags[first + k] & 1u) != 0; };
    bool any = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int a = order[i];
      // A facet already marked is not compared further: if B duplicates A and C duplicates B but
      // not A, C stays.
      if (marks[std::size_t(a)] || !eligible(a)) continue;
      for (std::size_t j = i + 1; j < order.size(); ++j) {
        const int b = order[j];
        // Coincident corners differ by less than the tolerance in x, so the minima of duplicates
        // do too, and nothing later in the order can match. At tolerance 0.01, keys 1.000, 1.004
        // and 1.020 stop the first facet's search at the third.
        if (key[std::size_t(b)] - key[std::size_t(a)] >= WeldTolerance) break;
        if (marks[std::size_t(b)] || !eligible(b)) continue;
        if (FacetsAreDuplicates(first + a, first + b)) {
          marks[std::size_t(b)] = 1;
          any = true;
        }
      }
    }
    if (any) marked.emplace_back(object, std::move(marks));
  }
  if (marked.empty()) {
    SetMousePointer(PointerNormal);
    return;
  }
  // The marks were held apart until now because eligible reads the user's selection in bit 1; that
  // bit now has to mean only the duplicates to remove.
  ClearSubSelection(false);
  for (const auto& [object, marks] : marked) {
    for (std::size_t k = 0; k < marks.size(); ++k)
      if (marks[k]) FacetFlags[ObjectFirstFacet[object] + int(k)] |= 1u;
    ObjectHasSubSelection[object] = 1;
  }
  AnySubSelection = 1;
  const std::int16_t mode = SelectionMode;
  SelectionMode = 2;
  RemoveFacetsAndUnusedPoints(false);
  SelectionMode = mode;
  SetMousePointer(PointerNormal);
  FinishMeshCommand(before, 91);
}

}  // namespace hv
