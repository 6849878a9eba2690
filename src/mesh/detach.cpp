// Detaching facets into new objects (detach.h).
#include "mesh/detach.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "mesh/hooks.h"
#include "mesh/mesh_state.h"
#include "mesh/subdivision.h"
#include "mesh/subdivision_cache.h"
#include "ui/alerts.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Moves the selected facets of chosen meshes into new objects appended at the end of the object
// list. DetachSelectionToObject walks the objects, and DetachFrom sorts one object's facets,
// copied to work lists, into going and staying with Detached. The shrunken source is written back
// first; then AppendMeshObject sets up the new ranges behind the last object, and
// BuildDetachedObject gives the new object the source's record, layers and groups. Until that
// write-back the source is untouched, so an early return leaves it whole.
bool Detached(const WorkFacet& f, const std::vector<WorkPoint>& points) {
  if (SelectionMode == 2) return (f.Flags & 1u) != 0;
  for (int c : f.Corner)
    if ((points[std::size_t(c)].Flags & 1u) == 0) return false;
  return true;
}

// Appends object ObjectCount + 1 with the points and facets (corners
// relative to its first point); room reserved by the caller.
int AppendMeshObject(const std::vector<WorkPoint>& points, const std::vector<WorkFacet>& facets, bool hasUv) {
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectPointCount[n] = int(points.size());
  // The ranges continue those of the last object: if it ends at point 120, 8 new points take 121
  // to 128.
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
  ObjectFacetCount[n] = int(facets.size());
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  ObjectUvFlags[n] = hasUv ? 1 : 0;
  WriteBackMesh(n, nullptr, facets);
  // The write-back above got no point list, so coordinates and flags are set here, and the points
  // keep their selection bit.
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int p = ObjectFirstPoint[n] + int(k);
    SetPointEverywhere(p, points[k].X, points[k].Y, points[k].Z);
    PointFlags[p] = points[k].Flags;
  }
  return n;
}

// The new object n finished as the copy of source c.
void BuildDetachedObject(int c, int n) {
  ObjectOpen[n] = ObjectOpen[c] = 1;
  ObjectRowLength[n] = 0;
  // Cutting at 253 characters keeps the name within 255 with the suffix. It is assigned again
  // after the hook, so a name set there does not last.
  const std::string name = ObjectName[c].substr(0, 253) + "_2";
  ObjectName[n] = name;
  ComputeObjectBounds(n);
  if (MeshHookTable.finishNewObject) MeshHookTable.finishNewObject();
  else StoreObjectBoundingBox(n);
  ObjectName[n] = name;
  // Saved around the record copy, so that the new object keeps the flag AppendMeshObject gave it.
  const std::uint8_t uv = ObjectUvFlags[n];
  ObjectRecords[n] = ObjectRecords[c];
  ObjectUvFlags[n] = uv;
  ObjectRecord& r = ObjectRecords[n];
  // The copied record still describes the source's cache, skin and tracks, which the new object
  // starts without.
  r.SubdivisionCachedLevels = 0;
  r.IsSkin = 0;
  r.ShownTrackCount = 0;
  r.ShownTrackMask = 0;
  r.SelectedTrackMask = 0;
  const std::int16_t choice = CurrentLayerChoice;
  CurrentLayerChoice = 0;
  CopyObjectMaterialLayers(c, n, 0, 0, 0, 0, 0);
  CurrentLayerChoice = choice;
  ObjectLayerOffBits[n] = ObjectLayerOffBits[c];
  if (ObjectRecords[c].NamedGroupCount > 0) {
    ObjectGroupNames[n] = ObjectGroupNames[c];
    ObjectGroupBits[n] = ObjectGroupBits[c];
  }
  PruneSelectionGroups(c, false);
  PruneSelectionGroups(n, false);
  // One feeler per point up to 500: 120 points give 120, 8000 give 500.
  if (r.AreaLightOn != 0) LightRecords[n].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[n], 500));
  if (ObjectRecords[c].SubdivisionOn != 0) FreeSubdivisionCache(c);
  ObjectChanged[c] = ObjectChanged[n] = 1;
}

// Detaches from one object; false when the walk is to end.
bool DetachFrom(int o, bool& made) {
  if (ObjectCount >= MaxObjectCount) {
    ReportOutOfMemory();
    return false;
  }
  std::vector<WorkPoint> points = CopyPointsToWork(o);
  const std::vector<WorkFacet> facets = CopyFacetsToWork(o);
  std::vector<WorkFacet> going, staying;
  // A point can be marked in both lists; it then goes to the new object and stays in the source.
  std::vector<std::uint8_t> corner(points.size(), 0), kept(points.size(), 0);
  for (const WorkFacet& f : facets) {
    if (Detached(f, points)) {
      going.push_back(f);
      for (int c : f.Corner) corner[std::size_t(c)] = 1;
    } else {
      staying.push_back(f);
      for (int c : f.Corner) kept[std::size_t(c)] = 1;
    }
  }
  if (going.empty() || staying.empty()) return true;
  // The new object's points in index order and the corners renumbered.
  std::vector<WorkPoint> newPoints;
  // With points 1, 2 and 4 of five going, newIndex is -1, 0, 1, -1, 2, and a facet 1, 2, 4 becomes
  // 0, 1, 2.
  std::vector<std::int32_t> newIndex(points.size(), -1);
  for (std::size_t p = 0; p < points.size(); ++p)
    if (corner[p]) {
      newIndex[p] = std::int32_t(newPoints.size());
      newPoints.push_back(points[p]);
    }
  for (WorkFacet& f : going)
    for (std::int32_t& c : f.Corner) c = newIndex[std::size_t(c)];
  // Room is secured before the source is written, so a failure here loses no facets. The source
  // itself needs none, as it does not grow.
  if (!EnsureGeometryCapacity(int(newPoints.size()), int(going.size()))) {
    ReportOutOfMemory();
    return false;
  }
  // The source keeps its other facets and every point but the selected
  // ones no remaining facet uses.
  std::vector<std::int32_t> remap(points.size(), -1);
  std::vector<WorkPoint> left;
  for (std::size_t p = 0; p < points.size(); ++p) {
    if ((points[p].Flags & 1u) != 0 && !kept[p]) continue;
    remap[p] = std::int32_t(left.size());
    left.push_back(points[p]);
  }
  // Corners of staying facets are all marked in kept, so none of them maps to -1.
  for (WorkFacet& f : staying)
    for (std::int32_t& c : f.Corner) c = remap[std::size_t(c)];
  WriteBackMesh(o, &left, staying);
  ObjectOpen[o] = 1;
  ComputeObjectBounds(o);
  StoreObjectBoundingBox(o);
  if (ObjectRecords[o].AreaLightOn != 0)
    LightRecords[o].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[o], 500));
  const int n = AppendMeshObject(newPoints, going, ObjectUvFlags[o] != 0);
  BuildDetachedObject(o, n);
  made = true;
  return true;
}

}  // namespace

bool DetachSelectionToObject() {
  if (AnySubSelection != 1) return false;
  SetMousePointer(PointerBusy);
  LastErrorCode = 0;
  bool made = false;
  // Fixed before the loop, so the objects appended during the walk are not visited themselves.
  const int last = ObjectCount;
  for (int o = 1; o <= last; ++o) {
    if (!IsChosenObject(o) || !IsPlainMesh(o) || ObjectHasSubSelection[o] == 0) continue;
    bool go = true;
    try {
      go = DetachFrom(o, made);
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      go = false;
    }
    EnsureGeometryCapacity(0, 0);
    if (!go) break;
  }
  LastErrorCode = 0;
  ClearSubSelection(false);
  SetMousePointer(PointerNormal);
  return made;
}

}  // namespace hv
