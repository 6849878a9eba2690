// Removal and insertion of points and facets (facet_removal.h).
#include "mesh/facet_removal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/hooks.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "mesh/mesh_state.h"
#include "mesh/subdivision_cache.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Both calls need the object's number, so they come before EnsureActiveObject. The deletion can
// change ObjectCount, which is why RemoveOverObjects walks downwards and FinishMeshCommand
// compares counts.
void DeleteWholeObject(int object) {
  OwnedObjectLeaving(object);
  RemoveObjectReferences(object);
  TextureMapsStale = 1;
  EnsureActiveObject(0);
  CallUpdateBoneSkinFlags();
}

void LimitAreaLightSamples(int object) {
  if (ObjectRecords[object].AreaLightOn == 0) return;
  std::int16_t& feelers = LightRecords[object].ShadowFeelers;
  // The smallest of the three wins, then the next line lifts it to at least 1: 800 feelers on an
  // object left with 120 points become 120, and an object with no points gets 1.
  feelers = std::int16_t(std::min<int>({feelers, ObjectPointCount[object], 500}));
  if (feelers < 1) feelers = 1;
}

// Removes the object's facets whose mark (indexed from its first facet) is
// set, then its points with bit 0 of PointFlags set; fixes every range and
// corner after them.
void RemoveMarked(int object, const std::vector<std::uint8_t>& facetGoes) {
  // Compacts facets first, then points, each in place. The caller must mark every facet that uses
  // a point with bit 0 set, because a staying corner is only renumbered, never checked.
  const int firstFacet = ObjectFirstFacet[object];
  const int lastFacet = ObjectLastFacet[object];
  int next = firstFacet;
  // next never passes f, so a copy downwards cannot overwrite a record still to be read.
  for (int f = firstFacet; f <= lastFacet; ++f)
    if (!facetGoes[std::size_t(f - firstFacet)]) CopyFacetRecord(next++, f);
  // With facets 10 to 19 and three marked, next ends at 17 and n is 20 - 17 = 3.
  const int n = lastFacet + 1 - next;
  ShiftLaterObjects(object, 0, -n);
  ObjectFacetCount[object] -= n;
  ObjectLastFacet[object] -= n;

  const int firstPoint = ObjectFirstPoint[object];
  const int lastPoint = ObjectLastPoint[object];
  // Holds, for each old point, how many points up to and including it went. With points 5 to 9 and
  // 6 and 8 removed it reads 0, 1, 1, 2, 2, so a corner at 9 becomes 7 and one at 7 becomes 6.
  std::vector<std::int32_t> removedBefore(std::size_t(lastPoint - firstPoint + 1), 0);
  int removed = 0;
  for (int p = firstPoint; p <= lastPoint; ++p) {
    if ((PointFlags[p] & 1u) != 0) {
      PointFlags[p] = 0;
      ++removed;
    } else {
      CopyPointRecord(p - removed, p);
    }
    removedBefore[std::size_t(p - firstPoint)] = removed;
  }
  ShiftLaterObjects(object, -removed, 0);
  ObjectPointCount[object] -= removed;
  ObjectLastPoint[object] -= removed;
  // The facet range is already the shortened one, so only staying facets are renumbered, and their
  // corners still hold old point numbers that index removedBefore.
  if (removed != 0)
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      FacetV1[f] -= removedBefore[std::size_t(FacetV1[f] - firstPoint)];
      FacetV2[f] -= removedBefore[std::size_t(FacetV2[f] - firstPoint)];
      FacetV3[f] -= removedBefore[std::size_t(FacetV3[f] - firstPoint)];
    }
  ComputeObjectBounds(object);
  StoreObjectBoundingBox(object);
  PruneSelectionGroups(object, false);
  LimitAreaLightSamples(object);
  if (BooleanRunning == 0) FreeSubdivisionCache(object);
  ObjectChanged[object] = 1;
}

bool Selected(int p) { return (PointFlags[p] & 1u) != 0; }

// Shared frame of both engines: visits the chosen objects with a
// sub-selection from the last down; `mark` fills the facet marks of a plain
// mesh and returns how many go.
template <class Mark>
void RemoveOverObjects(Mark mark, bool clearUsedCorners) {
  if (AnySubSelection != 1) return;
  // Runs from the last object down so that a deletion or a shift of later objects leaves the
  // numbers still to be visited unchanged.
  for (int object = ObjectCount; object >= 1; --object) {
    if (!IsChosenObject(object) || ObjectHasSubSelection[object] == 0) continue;
    if (ObjectKind[object] == KindNurbsPatch) {
      ClearObjectSubSelection(object);
      continue;
    }
    if (!IsPlainMesh(object)) continue;
    const int first = ObjectFirstFacet[object];
    std::vector<std::uint8_t> goes(std::size_t(std::max(0, ObjectFacetCount[object])), 0);
    int n = 0;
    for (int f = first; f <= ObjectLastFacet[object]; ++f)
      if (mark(f)) {
        goes[std::size_t(f - first)] = 1;
        ++n;
      }
    // Also true for 0 == 0: a chosen mesh with a sub-selection but no facets is deleted whole.
    if (n == ObjectFacetCount[object]) {
      DeleteWholeObject(object);
      continue;
    }
    // Unselects points that staying facets still need. If facet (1, 2, 3) goes, (2, 3, 4) stays
    // and 1, 2 and 3 are selected, only point 1 is removed.
    if (clearUsedCorners)
      for (int f = first; f <= ObjectLastFacet[object]; ++f)
        if (!goes[std::size_t(f - first)]) {
          PointFlags[FacetV1[f]] &= ~1u;
          PointFlags[FacetV2[f]] &= ~1u;
          PointFlags[FacetV3[f]] &= ~1u;
        }
    RemoveMarked(object, goes);
  }
  EnsureGeometryCapacity(0, 0);
}

}  // namespace

void RemoveSelectedPoints(bool quiet) {
  if (AnySubSelection != 1) return;
  // One selected corner is enough to take the facet, so no staying facet can hold a selected point
  // and the corners need no clearing.
  RemoveOverObjects([](int f) { return Selected(FacetV1[f]) || Selected(FacetV2[f]) || Selected(FacetV3[f]); },
                    false);
  ClearSubSelection(!quiet);
}

void RemoveFacetsAndUnusedPoints(bool redraw, int) {
  if (AnySubSelection != 1) return;
  if (SelectionMode == 2)
    RemoveOverObjects([](int f) { return (FacetFlags[f] & 1u) != 0; }, true);
  else
    RemoveOverObjects([](int f) { return Selected(FacetV1[f]) && Selected(FacetV2[f]) && Selected(FacetV3[f]); },
                      true);
  ClearSubSelection(redraw);
}

void RemoveIsolatedPoints() {
  std::vector<std::pair<int, std::vector<std::uint8_t>>> unused;
  bool any = false;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object)) continue;
    const int first = ObjectFirstPoint[object];
    // Every point starts as unused, and each facet clears the marks of its three corners.
    std::vector<std::uint8_t> marks(std::size_t(std::max(0, ObjectPointCount[object])), 1);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      marks[std::size_t(FacetV1[f] - first)] = 0;
      marks[std::size_t(FacetV2[f] - first)] = 0;
      marks[std::size_t(FacetV3[f] - first)] = 0;
    }
    if (std::find(marks.begin(), marks.end(), 1) != marks.end()) any = true;
    unused.emplace_back(object, std::move(marks));
  }
  // Leaves before the pointer, the selection or the undo list is touched.
  if (!any) return;
  SetMousePointer(PointerBusy);
  const int before = ObjectCount;
  ClearSubSelection(false);
  for (const auto& [object, marks] : unused) {
    bool got = false;
    for (std::size_t k = 0; k < marks.size(); ++k)
      if (marks[k]) {
        // Borrows the selection bit to hand the unused points to RemoveSelectedPoints; as no facet
        // uses them, no facet is marked there.
        PointFlags[ObjectFirstPoint[object] + int(k)] |= 1u;
        got = true;
      }
    if (got) {
      ObjectHasSubSelection[object] = 1;
      AnySubSelection = 1;
    }
  }
  const std::int16_t mode = SelectionMode;
  SelectionMode = 1;
  RemoveSelectedPoints(true);
  SelectionMode = mode;
  SetMousePointer(PointerNormal);
  FinishMeshCommand(before, 92);
}

void FinishMeshCommand(int objectsBefore, int title) {
  SceneModified = 1;
  // An unchanged count keeps the given title, such as 92; a drop from 5 objects to 4 rebuilds the
  // box and records text 46.
  if (ObjectCount == objectsBefore) CallDrawHierarchyBox(1);
  else CallRefreshHierarchyBox();
  RefreshAfterEdit();
  CallPushUndoStep(GeneralTexts[std::size_t(ObjectCount == objectsBefore ? title : 46)]);
}

}  // namespace hv
