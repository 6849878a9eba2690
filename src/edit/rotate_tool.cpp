// The rotation of the selection (rotate_tool.h).
#include "edit/rotate_tool.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"
#include "animation/rest_frame.h"
#include "core/frames.h"
#include "core/maths.h"
#include "core/requests.h"
#include "core/scene.h"
#include "edit/edit_mode.h"
#include "edit/light_turn.h"
#include "edit/transform_engine.h"

namespace hv {

namespace {

// The preset table (row-vector form) as a column-vector record.
Matrix3x3 PresetTurn() {
  Matrix3x3 m;
  // Swapping the indices transposes the table: TransformMatrix[1][2] lands in m(2, 1).
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) m(r, c) = TransformMatrix[c][r];
  return m;
}

}  // namespace

bool ApplyPresetRotation() {
  if (HasEditTarget != 1) return false;
  // Per-object pivots are switched off so that everything turns about the one RotationPivot; the
  // user's setting returns whether or not the turn was refused.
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
    // The working, display and frame 0 copies take the same turn, so they stay in step with each
    // other.
    for (AxisFrame* frame : {&ObjectAxisFrame[o], &ObjectAxisFrameDisplay[o], &ObjectAxisFrame0[o]}) {
      const Coords3 origin = (*frame)[6];
      // Entry 6 is the origin and stays put; the other six are points, turned as offsets from it.
      // With origin (10, 0, 0), a turn taking X to Y moves (11, 0, 0) to (10, 1, 0).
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

namespace {

int ActiveObjectOfGroup() {
  const int o = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  return o >= 1 && o <= ObjectCount ? o : 0;
}

}  // namespace

int FindCurrentRotationKey() {
  const int o = ActiveObjectOfGroup();
  // Object numbers start at 1 and key tracks at 0, hence o - 1. The callers rely on the -1 given
  // here for a missing object before they use o as an index.
  if (CurrentFrame == 0 || o == 0 || o - 1 > KeyObjectIndexMax) return -1;
  // A track of KeyCount n holds keys 0..n.
  const int count = KeyCount[1][std::size_t(o - 1)];
  for (int k = 0; k <= count; ++k) {
    const int frame = KeyFrame(1, o - 1, k);
    if (frame == CurrentFrame) return k;
    // Keys are expected in ascending frame order. With keys at 0, 10 and 25 and the current frame
    // 12, the search stops at 25 and finds none.
    if (frame > CurrentFrame) break;
  }
  return -1;
}

bool SetKeyRotationAngle(double degrees) {
  const int o = ActiveObjectOfGroup();
  const int k = FindCurrentRotationKey();
  if (k < 0) return false;
  // The key's axis is kept in the coordinates of the object's rest frame.
  MatrixTable rest;
  RestToWorldMatrix(o, rest);
  const Coords3 axis = RowTimes({KeyRotationFrame(0, 3, o - 1, k), KeyRotationFrame(1, 3, o - 1, k),
                                 KeyRotationFrame(2, 3, o - 1, k)},
                                rest);
  const double angle = degrees * std::numbers::pi / 180;
  // Only the difference is turned, as the object already stands at the key's angle: from 30 to 75
  // degrees it turns by 45.
  SetArbitraryAxisRotation(axis[0], axis[1], axis[2], angle - KeyRotationAngle(o - 1, k), TransformMatrix);
  RotationPivot = ObjectAxisFrame[o][6];
  // The object and its subtree alone turn, whatever else is selected.
  const int group = CurrentObjectGroup;
  std::vector<std::uint8_t> kept(std::size_t(ObjectCount) + 1, 0);
  for (int j = 1; j <= ObjectCount; ++j) {
    kept[std::size_t(j)] = ObjectSelectedInGroup[j][std::size_t(group)];
    ObjectSelectedInGroup[j][std::size_t(group)] = j == o ? 1 : 0;
  }
  const std::int16_t parentOnly = RotateParentOnly;
  const std::int32_t target = HasEditTarget;
  // Parent-only turning is off so that the children follow, and HasEditTarget is forced to 1
  // because ApplyPresetRotation refuses to work otherwise. Both are restored below, as is the
  // selection.
  RotateParentOnly = 0;
  HasEditTarget = 1;
  const bool turned = ApplyPresetRotation();
  HasEditTarget = target;
  RotateParentOnly = parentOnly;
  for (int j = 1; j <= ObjectCount; ++j) ObjectSelectedInGroup[j][std::size_t(group)] = kept[std::size_t(j)];
  if (turned) KeyRotationAngle(o - 1, k) = angle;
  return turned;
}

double ReversedKeyAngle(double radians) {
  const double whole = 2 * std::numbers::pi;
  const double magnitude = std::fabs(radians);
  // Whole turns are split off, the rest is replaced by its complement, and the turns are added
  // back with the sign reversed. For 7 radians there is one turn and a rest of about 0.717, giving
  // about -11.85, which is three full turns away. Zero takes the second branch.
  const double turns = std::floor(magnitude / whole);
  const double rest = magnitude - whole * turns;
  return radians > 0 ? -(whole - rest) - whole * turns : (whole - rest) + whole * turns;
}

bool ReverseKeyRotation() {
  const int o = ActiveObjectOfGroup();
  const int k = FindCurrentRotationKey();
  if (k < 0) return false;
  double& angle = KeyRotationAngle(o - 1, k);
  angle = ReversedKeyAngle(angle);
  SceneModified = 1;
  return true;
}

}  // namespace hv
