// Turning a light with its subtree (light_turn.h).
#include "edit/light_turn.h"

#include <vector>

#include "core/maths.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/rotate_tool.h"
#include "environment/lights.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

void TurnLightAngle(int light, int which, double delta) {
  if (!ValidObject(light)) return;
  const double b = LightObjectReals[light][LightAngle1];
  const double c = LightObjectReals[light][LightAngle2] - 90;
  const double newB = which == 0 ? b + delta : b;
  const double newC = which == 0 ? c : c + delta;
  // Undo the present direction, then apply the new one.
  MatrixTable undo2, undo1, redo1, redo2, partial, partial2;
  SetAxisRotationMatrix(2, -c * DegreesToRadians, undo2);
  SetAxisRotationMatrix(1, -b * DegreesToRadians, undo1);
  SetAxisRotationMatrix(1, newB * DegreesToRadians, redo1);
  SetAxisRotationMatrix(2, newC * DegreesToRadians, redo2);
  MultiplyMatrices(undo1, undo2, partial);
  MultiplyMatrices(redo1, partial, partial2);
  MultiplyMatrices(redo2, partial2, TransformMatrix);

  const Coords3& origin = ObjectAxisFrame[light][6];
  RotationPivot = {origin[0], origin[1], origin[2]};

  // Select exactly the light's subtree for the object rotation, and put the
  // group's selection back afterwards.
  const int group = CurrentObjectGroup;
  const std::int32_t activeBefore = GroupActiveObject[group];
  const auto subSelectionBefore = AnySubSelection;
  const int first = ListPositionOfObject(light);
  const int last = first >= 1 ? SubtreeEndPosition(first) : 0;
  std::vector<std::uint8_t> wasSelected(std::size_t(ObjectCount) + 1, 0);
  for (int m = 1; m <= ObjectCount; ++m) {
    if (!ObjectSelectedInGroup[m][group]) continue;
    ObjectSelectedInGroup[m][group] = 0;
    wasSelected[m] = 1;
  }
  if (first >= 1) {
    for (int i = first; i <= last && i <= ObjectCount; ++i) {
      const int m = ObjectTreeOrder[i];
      if (m >= 1 && m <= ObjectCount) ObjectSelectedInGroup[m][group] = 1;
    }
  } else {
    // A light missing from the hierarchy list still turns, on its own.
    ObjectSelectedInGroup[light][group] = 1;
  }
  GroupActiveObject[group] = light;

  HasEditTarget = 1;
  AnySubSelection = 0;
  LightTurnActive = 0xff;
  ApplyToolRotation();
  LightTurnActive = 0;
  AnySubSelection = subSelectionBefore;

  GroupActiveObject[group] = activeBefore;
  for (int m = 1; m <= ObjectCount; ++m) ObjectSelectedInGroup[m][group] = wasSelected[m];
}

}  // namespace hv
