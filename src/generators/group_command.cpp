// The grouping command (group_command.h).
#include "generators/group_command.h"

#include "animation/evaluation.h"
#include "core/objects.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "generators/helper_object.h"
#include "persist/undo.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"

namespace hv {

namespace {

// These helpers return references into the tables of the current object group, so they serve for
// reading and for assignment alike.
std::uint8_t& Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup]; }
std::uint8_t& Selected(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup]; }
std::int32_t& Active() { return GroupActiveObject[CurrentObjectGroup]; }

}  // namespace

void GroupSelectedObjects() {
  const int before = ObjectCount;
  // Ambient and parallel lights, the background and the grid plane cannot join a group. They lose
  // their selection, and the active mark if they hold it, before the row loop below looks for
  // selected objects.
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!IsAmbientOrParallelLight(object) && ObjectKind[object] != KindBackground &&
        ObjectKind[object] != KindGridPlane)
      continue;
    Selected(object) = 0;
    if (Active() == object) Active() = 0;
  }
  // With this flag set, CreateHelperObject returns before it selects the new object or records a
  // step. The selection to be grouped survives, and the whole command leaves a single undo step.
  GroupingInProgress = 1;
  CreateHelperObject();
  if (ObjectCount == before) {
    GroupingInProgress = 0;
    return;
  }
  const int groupObject = ObjectCount;
  if (CurrentFrame == 0) StoreObjectBaseState(groupObject);

  // Each selected row moves with its subtree below the group object; the
  // rows after it move up, so the same position is looked at again.
  SuppressLinkFollowUp = true;
  for (int position = 1; position <= ObjectCount;) {
    const int object = ObjectTreeOrder[position];
    // Rows moved below the group object come after its own row, so stopping here keeps them from
    // being moved a second time.
    if (object == groupObject) break;
    if (Selected(object) != 1) {
      ++position;
      continue;
    }
    ApplyHierarchyRowClick(1, 8, ObjectTreeDepth[0][position], ObjectTreeDepth[1][position]);
    // Looked up again for each move, since taking rows away from above shifts the group's row.
    const int groupRow = ListPositionOfObject(groupObject);
    LinkRowsToParent(true, ObjectTreeDepth[0][groupRow], ObjectTreeDepth[1][groupRow]);
    // A refused link leaves the same object at this position; without the step forward the loop
    // would never end.
    if (ObjectTreeOrder[position] == object) ++position;  // refused: go on
  }
  SuppressLinkFollowUp = false;

  Shown(groupObject) = 1;
  Selected(groupObject) = 1;
  Active() = groupObject;
  RefreshHierarchyBox();
  StepCurrentFrame(0);
  GroupingInProgress = 0;
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[48]);
}

}  // namespace hv
