// The Delete command: selected points or facets, else the chosen objects.
#include "edit/delete_command.h"

#include "core/object_commands.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/facet_removal.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

void RunDeleteCommand() {
  if (AnySubSelection == 1) {
    // Points or facets; nothing at the objects level.
    if (SelectionMode != 1 && SelectionMode != 2) return;
    SetMousePointer(PointerBusy);
    const int objectsBefore = ObjectCount;
    if (SelectionMode == 1) RemoveSelectedPoints(false);
    else RemoveFacetsAndUnusedPoints(false);
    SceneModified = 1;
    if (ObjectCount == objectsBefore) DrawHierarchyBox(1);
    else RefreshHierarchyBox();
    RefreshAfterEdit();
    SetMousePointer(PointerNormal);
    PushUndoStep(GeneralTexts[ObjectCount < objectsBefore ? 46 : SelectionMode == 1 ? 32 : 33]);
    return;
  }
  if (AnySubSelection) return;
  bool anyChosen = false;
  for (int object = 1; object <= ObjectCount && !anyChosen; ++object)
    anyChosen = ObjectSelectedInGroup[object][CurrentObjectGroup] == 1;
  if (!anyChosen) return;
  SetMousePointer(PointerBusy);
  const int before = ObjectCount;
  DuplicateOrDeleteSelected(0);
  UpdateSubSelectionFlag();
  RefreshAfterEdit();
  RefreshHierarchyBox();
  SetMousePointer(PointerNormal);
  PushUndoStep(GeneralTexts[ObjectCount < before ? 46 : 77]);
}

}  // namespace hv
