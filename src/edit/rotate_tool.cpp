// The least form of the object rotation: whole selected objects turn about
// the pivot. The rotate tool proper (material-layer placements, the
// world-bound check with its undo, the selection-box corners and the views'
// refresh) replaces this body.
#include "edit/rotate_tool.h"

#include "core/camera_angles.h"
#include "edit/light_turn.h"
#include "environment/light_angles.h"
#include "core/maths.h"
#include "core/scene.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"

namespace hv {

namespace {

void TurnAboutPivot(double& x, double& y, double& z) {
  double px = x - RotationPivot[0], py = y - RotationPivot[1], pz = z - RotationPivot[2];
  TransformPoint(px, py, pz);
  x = px + RotationPivot[0];
  y = py + RotationPivot[1];
  z = pz + RotationPivot[2];
}

void TurnCoords(Coords3& c) { TurnAboutPivot(c[0], c[1], c[2]); }

}  // namespace

void ApplyToolRotation() {
  if (HasEditTarget != 1) return;
  LoadTransformMatrix();
  const int group = CurrentObjectGroup;
  for (int m = 1; m <= ObjectCount; ++m) {
    if (!ObjectSelectedInGroup[m][group]) continue;
    for (int p = ObjectFirstPoint[m]; p <= ObjectLastPoint[m]; ++p)
      if (p >= 1 && std::size_t(p) < PointX.size())
        TurnAboutPivot(PointX[p], PointY[p], PointZ[p]);
    for (Coords3& c : ObjectAxisFrame[m]) TurnCoords(c);
    for (Coords3& c : ObjectOwnAxis[m]) TurnCoords(c);
    TurnCoords(ObjectCentre[m]);
    if (m == CurrentCamera) ReadCameraAngles();
    if (ObjectKind[m] == KindLight && LightMode[m] == LightSpot && !LightTurnActive)
      ReadLightAngles(m, 0);
  }
}

}  // namespace hv
