// The Delete command. Objects are deleted here; the point, facet, layer and
// group cases join with the point-and-facet tools.
#include "edit/delete_command.h"

#include "core/object_commands.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

void RunDeleteCommand() {
  if (AnySubSelection) return;  // points and facets: the mesh tools' delete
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
