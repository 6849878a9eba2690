// The edit mode's selection services used by the object commands: bounds and
// centre of the selection, moving it onto the view centre, aiming the camera.
#include "edit/edit_mode.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "core/bounds.h"
#include "core/camera_angles.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"

namespace hv {

namespace {

bool ChosenObject(int object) {
  return ObjectSelectedInGroup[object][CurrentObjectGroup] == 1 &&
         ObjectShownInGroup[object][CurrentObjectGroup] == 1;
}

struct Extent {
  std::array<double, 6> bounds{WorldLimit, -WorldLimit, WorldLimit, -WorldLimit, WorldLimit, -WorldLimit};
  bool any = false;
  void Add(double x, double y, double z) {
    bounds[0] = std::min(bounds[0], x);
    bounds[1] = std::max(bounds[1], x);
    bounds[2] = std::min(bounds[2], y);
    bounds[3] = std::max(bounds[3], y);
    bounds[4] = std::min(bounds[4], z);
    bounds[5] = std::max(bounds[5], z);
    any = true;
  }
};

// Objects without a place of their own: the background and the ambient and
// parallel lights, which light everything from everywhere.
bool HasNoPlace(int object) {
  return ObjectKind[object] == KindBackground ||
         IsAmbientOrParallelLight(object);
}

// The selected points (display coordinates) when points or facets are
// chosen, else the points (or, without points, the centres) of the chosen
// objects that have a place.
Extent SelectionExtent(bool meshesOnly) {
  Extent extent;
  const bool points = AnySubSelection && SelectionMode != 0;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!ChosenObject(object) || HasNoPlace(object)) continue;
    if (points) {
      if (!ObjectHasSubSelection[object]) continue;
      if (meshesOnly && ObjectKind[object] != KindMesh && ObjectKind[object] != KindNurbsPatch) continue;
      for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
        if (PointFlags[p] & 1u) extent.Add(PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]);
    } else if (ObjectPointCount[object] > 0) {
      for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
        extent.Add(PointX[p], PointY[p], PointZ[p]);
    } else {
      extent.Add(ObjectCentre[object][0], ObjectCentre[object][1], ObjectCentre[object][2]);
    }
  }
  return extent;
}

void Shift(Coords3& v, const Coords3& d) {
  for (int a = 0; a < 3; ++a) v[a] += d[a];
}

// Moves a whole object; at frame 0 its modelling state moves with it.
void MoveObjectBy(int object, const Coords3& d) {
  const bool base = CurrentFrame == 0;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    PointX[p] += d[0];
    PointY[p] += d[1];
    PointZ[p] += d[2];
    PointDisplayX[p] += d[0];
    PointDisplayY[p] += d[1];
    PointDisplayZ[p] += d[2];
    if (base) {
      PointFrame0X[p] += d[0];
      PointFrame0Y[p] += d[1];
      PointFrame0Z[p] += d[2];
    }
  }
  for (AxisFrame* frame : {&ObjectAxisFrame[object], &ObjectAxisFrameDisplay[object], &ObjectOwnAxis[object]})
    for (Coords3& point : *frame) Shift(point, d);
  Shift(ObjectCentre[object], d);
  Shift(ObjectCentreDisplay[object], d);
  Shift(ObjectBoxFrame[object][0], d);
  Shift(ObjectBoxFrameDisplay[object][0], d);
  for (Bounds6* box : {&ObjectBox[object], &ObjectBoxDisplay[object]})
    for (int a = 0; a < 3; ++a) {
      (*box)[2 * a] += d[a];
      (*box)[2 * a + 1] += d[a];
    }
  if (base) {
    for (AxisFrame* frame : {&ObjectAxisFrame0[object], &ObjectOwnAxis0[object]})
      for (Coords3& point : *frame) Shift(point, d);
    Shift(ObjectCentre0[object], d);
    Shift(ObjectBoxFrame0[object][0], d);
  }
}

}  // namespace

void ResetBoundsAccumulator() {
  ObjectBoundsMinX = ObjectBoundsMinY = ObjectBoundsMinZ = WorldLimit;
  ObjectBoundsMaxX = ObjectBoundsMaxY = ObjectBoundsMaxZ = -WorldLimit;
}

void UpdateSelectionBounds() {
  const Extent extent = SelectionExtent(false);
  SelectionPresent = extent.any ? 1 : 0;
  if (!extent.any) return;
  SelectionBounds = extent.bounds;
  for (int a = 0; a < 3; ++a) SelectionCentre[a] = (extent.bounds[2 * a] + extent.bounds[2 * a + 1]) / 2;
}

void AlignSelectionWithViewCentre() {
  constexpr double half = WorldHalfLimit;
  if (EditModeVariant == 1) {
    for (int a = 0; a < 3; ++a) ViewCentre[a] = std::clamp(SelectionCentre[a], -half, half);
    return;
  }
  if (!SelectionPresent) return;
  Coords3 d{};
  for (int a = 0; a < 3; ++a) {
    const double lo = -half - SelectionBounds[2 * a];
    const double hi = half - SelectionBounds[2 * a + 1];
    d[a] = lo > hi ? 0 : std::clamp(ViewCentre[a] - SelectionCentre[a], lo, hi);
  }
  for (int object = 1; object <= ObjectCount; ++object)
    if (ChosenObject(object)) MoveObjectBy(object, d);
  if (!SuppressMoveRefresh) UpdateSelectionBounds();
}

bool ComputeSelectionCentre(double& x, double& y, double& z) {
  const Extent extent = SelectionExtent(true);
  if (!extent.any) return false;
  x = (extent.bounds[0] + extent.bounds[1]) / 2;
  y = (extent.bounds[2] + extent.bounds[3]) / 2;
  z = (extent.bounds[4] + extent.bounds[5]) / 2;
  return true;
}

void AimCameraAt(double x, double y, double z) {
  const int camera = CurrentCamera;
  if (camera < 1 || camera > ObjectCount) return;
  const Coords3& origin = ObjectAxisFrame[camera][6];
  const double dx = x - origin[0], dy = y - origin[1], dz = z - origin[2];
  if (dx == 0 && dy == 0 && dz == 0) return;
  constexpr double kRadiansToDegrees = 57.29577951308232;
  CameraAngle1 = std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadiansToDegrees;
  CameraAngle2 = -std::atan2(dx, dz) * kRadiansToDegrees;
}

void SetCameraKeys(int /*trackMask*/) {
  // Keys are recorded only while animating; the key recorder of the
  // animation subsystem takes this over.
}

}  // namespace hv
