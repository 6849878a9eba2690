// Adding points and facets by hand (point_facet_commands.h).
#include "edit/point_facet_commands.h"

#include <algorithm>
#include <cstdint>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/mesh_edit_state.h"
#include "environment/lights.h"
#include "mesh/subdivision_cache.h"
#include "persist/undo.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Adds one point or one facet to the active plain mesh, inside arrays where the objects' ranges
// follow one another. Both commands secure room first, shift the later objects, and then raise the
// object's count and last index to fill the new slot. The pointer and PointEditActive are put back
// on each way out. Inserting a point leaves the undo step to the caller, while making a facet
// pushes its own and asks for a redraw.
bool Selected(int p) { return (PointFlags[p] & 1u) != 0; }

}  // namespace

bool InsertPointAtCursor() {
  const int b = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  if (b < 1 || b > ObjectCount || !IsPlainMesh(b)) return false;
  SetMousePointer(PointerBusy);
  PointEditActive = 1;
  // Room is secured before anything is changed, so a failure leaves the mesh as it was.
  if (!EnsureGeometryCapacity(1, 0)) {
    PointEditActive = 0;
    ReportOutOfMemory();
    LastErrorCode = 0;
    SetMousePointer(PointerNormal);
    return false;
  }
  if (ObjectRecords[b].SubdivisionOn != 0) FreeSubdivisionCache(b);
  if (b < ObjectCount) {
    // The shift renumbers later points, so remembered picks could name the wrong ones.
    PickedPointId = PickedFacetId = 0;
    ShiftLaterObjects(b, 1, 0);
  }
  ++ObjectPointCount[b];
  const int p = ++ObjectLastPoint[b];
  SetPointEverywhere(p, CursorPoint[0], CursorPoint[1], CursorPoint[2]);
  PointFlags[p] = 0;
  if (ObjectRecords[b].AreaLightOn != 0) {
    // The count was already raised: 8 feelers on a mesh that now has 9 points become 9, while 500
    // stays 500.
    std::int16_t& feelers = LightRecords[b].ShadowFeelers;
    feelers = std::int16_t(std::min<int>({feelers + 1, ObjectPointCount[b], 500}));
  }
  ComputeObjectBounds(b);
  StoreObjectBoundingBox(b);
  ObjectChanged[b] = 1;
  PointEditActive = 0;
  SetMousePointer(PointerNormal);
  return true;
}

void MakeFacetFromPoints() {
  const int b = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  if (b < 1 || b > ObjectCount || !IsPlainMesh(b) || ObjectHasSubSelection[b] == 0) return;
  SetMousePointer(PointerBusy);
  int corners[3] = {0, 0, 0};
  int count = 0;
  for (int p = ObjectFirstPoint[b]; p <= ObjectLastPoint[b]; ++p)
    if (Selected(p)) {
      if (count < 3) corners[count] = p;
      // Counting goes on past three so that a larger selection is told apart and refused; only the
      // first three numbers are stored, in ascending order.
      ++count;
    }
  if (count != 3) {
    SetMousePointer(PointerNormal);
    return;
  }
  PointEditActive = 1;
  if (!EnsureGeometryCapacity(0, 1)) {
    ReportOutOfMemory();
    LastErrorCode = 0;
  } else {
    if (ObjectRecords[b].SubdivisionOn != 0) FreeSubdivisionCache(b);
    ShiftLaterObjects(b, 0, 1);
    ++ObjectFacetCount[b];
    const int f = ++ObjectLastFacet[b];
    FacetV1[f] = corners[0];
    FacetV2[f] = corners[1];
    FacetV3[f] = corners[2];
    FacetEdgeLines[f] = 0;
    FacetSmoothOff[f] = 0;
    FacetFlags[f] = 0;
    for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][f] = FacetUvB[std::size_t(k)][f] = 0.0f;
    ObjectOpen[b] = 1;
    FlipFacetEdge(b, f);
    ObjectChanged[b] = 1;
    SceneModified = 1;
    PushUndoStep(GeneralTexts[42]);
  }
  PointEditActive = 0;
  // The selection is dropped even when memory ran out, but a wrong number of points returned
  // earlier and keeps it.
  ClearSubSelection(true);
  AnySubSelection = 0;
  SetAllViewportRedrawFlags(true);
  SetMousePointer(PointerNormal);
}

}  // namespace hv
