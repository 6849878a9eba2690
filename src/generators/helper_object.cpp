// The helper object generator.
#include "generators/helper_object.h"

#include <string>
#include <vector>

#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

void CreateHelperObject() {
  // Both limits are tested before anything is changed, so a refusal leaves the scene as it was.
  // GroupSelectedObjects recognises it by the unchanged ObjectCount.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(6, 6)) {
    ReportOutOfMemory();
    return;
  }
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ProfileCreatorKind = 0;
  ObjectOpen[n] = 1;
  ObjectSegments[n] = 0;

  // Three crossed squares turned by 45 degrees, 20 units across.
  static const double kPoints[6][3] = {{10, 0, 0}, {0, -10, 0}, {-10, 0, 0}, {0, 10, 0}, {0, 0, -10}, {0, 0, 10}};
  // The points follow directly on those of the objects before this one. If the last of those is
  // 120, the new points are 121 to 126.
  const int first = ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  ObjectPointCount[n] = 6;
  ObjectLastPoint[n] = first + 5;
  // The bounds are opened before the first point is written and the box is set after the last, the
  // same order as in the lathe builder.
  OpenRunningBounds();
  for (int k = 0; k < 6; ++k) WriteNewPoint(first + k, kPoints[k][0], kPoints[k][1], kPoints[k][2]);
  SetNewObjectBoxAndAxes();
  // Corners count from 0 within the six points and are shifted by the first point number: with
  // first = 121, the facet {0, 1, 3} becomes 121, 122, 124.
  static const int kCorners[6][3] = {{0, 1, 3}, {2, 3, 1}, {0, 4, 5}, {2, 5, 4}, {4, 3, 1}, {5, 1, 3}};
  const int firstFacet = ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  ObjectFacetCount[n] = 6;
  ObjectLastFacet[n] = firstFacet + 5;
  for (int k = 0; k < 6; ++k)
    WriteNewFacet(firstFacet + k, first + kCorners[k][0], first + kCorners[k][1], first + kCorners[k][2], 0);

  NewObjectName = LanguageCode == "D" ? "Hilfsobjekt" : "Group";
  // Holds for the FinishNewObject call alone; it is reset straight afterwards so that later
  // objects are created normally.
  if (GroupingInProgress) QuietObjectCreation = 255;
  FinishNewObject();
  QuietObjectCreation = 0;
  NewObjectName.clear();
  ObjectRecords[n].IsNullObject = 1;
  ObjectRecords[n].SmoothShading = 0;
  // The group command selects the object and records the undo step itself once the members are
  // linked.
  if (GroupingInProgress) return;
  SelectAndRecordNewObject();
}

}  // namespace hv
