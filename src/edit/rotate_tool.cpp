// The rotation of the selection (rotate_tool.h).
#include "edit/rotate_tool.h"

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/maths.h"
#include "core/scene.h"
#include "edit/edit_mode.h"
#include "edit/light_turn.h"
#include "edit/transform_engine.h"

namespace hv {

namespace {

// The preset table (row-vector form) as a column-vector record.
Matrix3x3 PresetTurn() {
  Matrix3x3 m;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) m(r, c) = TransformMatrix[c][r];
  return m;
}

}  // namespace

bool ApplyPresetRotation() {
  if (HasEditTarget != 1) return false;
  const std::int16_t perObject = RotatePivotPerObject;
  RotatePivotPerObject = 0;
  LoadTransformMatrix();
  const bool turned = RotateSelectionWithBoundCheck(PresetTurn());
  RotatePivotPerObject = perObject;
  return turned;
}

bool ApplyToolRotation() {
  if (HasEditTarget != 1) return false;
  if (LightTurnActive) {
    // The caller's turn stays loaded for it.
    LoadTransformMatrix();
    return RotateSelectionWithBoundCheck(PresetTurn());
  }
  const Matrix3x3 m = BuildToolRotationMatrix();
  if (AxisFrameOnly) {
    const int o = GroupActiveObject[std::size_t(CurrentObjectGroup)];
    if (o < 1 || o > ObjectCount) return false;
    for (AxisFrame* frame : {&ObjectAxisFrame[o], &ObjectAxisFrameDisplay[o], &ObjectAxisFrame0[o]}) {
      const Coords3 origin = (*frame)[6];
      for (std::size_t k = 0; k < 6; ++k) {
        const Coords3 d = Apply(m, {(*frame)[k][0] - origin[0], (*frame)[k][1] - origin[1], (*frame)[k][2] - origin[2]});
        (*frame)[k] = {origin[0] + d[0], origin[1] + d[1], origin[2] + d[2]};
      }
    }
    ObjectChanged[o] = 1;
    if (CurrentFrame == 0) SetKeysAtCurrentFrame(o, 2, true);
    return true;
  }
  return RotateSelectionWithBoundCheck(m);
}

}  // namespace hv
