// The helper object generator.
#include "generators/helper_object.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "persist/project_state.h"
#include "persist/undo.h"
#include "scenetree/hierarchy.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

void CreateHelperObject() {
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(6, 6)) {
    ReportOutOfMemory();
    return;
  }
  const int previous = ObjectCount;
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectChanged[n] = 1;
  ObjectRecords[n].IsNullObject = 1;
  ObjectRecords[n].SmoothShading = 0;

  // The marker: the six ends of a cross of half-length 10 about the view
  // centre, joined by six facets.
  const int first = ObjectLastPoint[previous] + 1;
  ObjectPointCount[n] = 6;
  ObjectFirstPoint[n] = first;
  ObjectLastPoint[n] = first + 5;
  for (int k = 0; k < 6; ++k) {
    const int p = first + k;
    double c[3] = {ViewCentre[0], ViewCentre[1], ViewCentre[2]};
    c[k / 2] += (k % 2 == 0) ? -10.0 : 10.0;
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = c[0];
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = c[1];
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = c[2];
    PointFlags[p] = 0;
  }
  static const int kCorners[6][3] = {{0, 2, 4}, {1, 3, 5}, {0, 3, 4}, {1, 2, 5}, {0, 2, 5}, {1, 3, 4}};
  const int firstFacet = ObjectLastFacet[previous] + 1;
  ObjectFacetCount[n] = 6;
  ObjectFirstFacet[n] = firstFacet;
  ObjectLastFacet[n] = firstFacet + 5;
  for (int k = 0; k < 6; ++k) {
    const int f = firstFacet + k;
    FacetV1[f] = first + kCorners[k][0];
    FacetV2[f] = first + kCorners[k][1];
    FacetV3[f] = first + kCorners[k][2];
    FacetEdgeLines[f] = 0;
    FacetSmoothOff[f] = 1;
    FacetFlags[f] = 0;
  }

  ComputeObjectBounds(n);
  ObjectBox[n] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY,
                  ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
  const Coords3 centre = {(ObjectBoundsMinX + ObjectBoundsMaxX) / 2, (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                          (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
  ObjectCentre[n] = centre;
  const double extent = std::max({ObjectBoundsMaxX - ObjectBoundsMinX, ObjectBoundsMaxY - ObjectBoundsMinY,
                                  ObjectBoundsMaxZ - ObjectBoundsMinZ});
  const double half = std::nearbyint(std::nearbyint(0.2 * extent) + 1);
  AxisFrame frame{};
  for (int k = 0; k < 7; ++k) frame[k] = centre;
  for (int axis = 0; axis < 3; ++axis) {
    frame[2 * axis][axis] -= half;
    frame[2 * axis + 1][axis] += half;
  }
  ObjectAxisFrame[n] = frame;
  ObjectOwnAxis[n] = frame;
  ObjectBoxFrame[n] = {Coords3{ObjectBoundsMinX, ObjectBoundsMaxY, ObjectBoundsMinZ},
                       Coords3{ObjectBoundsMaxX - ObjectBoundsMinX, 0, 0},
                       Coords3{0, ObjectBoundsMinY - ObjectBoundsMaxY, 0},
                       Coords3{0, 0, ObjectBoundsMaxZ - ObjectBoundsMinZ}};
  StoreObjectBaseState(n);

  const std::string name = LanguageCode == "D" ? "Hilfsobjekt" : "Group";
  if (GroupingInProgress) {
    std::vector<std::string> names(ObjectName.begin() + 1, ObjectName.begin() + n);
    ObjectName[n] = MakeUniqueName(name, names);
  } else {
    ObjectName[n] = name;
  }
  ObjectShownInGroup[n][CurrentObjectGroup] = 1;
  AppendHierarchyRow();
  if (!GroupingInProgress) {
    SelectOnlyObject(n);
    SceneModified = 0xff;
    PushUndoStep(ObjectName[n]);
  }
}

}  // namespace hv
