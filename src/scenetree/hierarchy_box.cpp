// Hierarchy box requests. The box is drawn by the scene tree's display code;
// until it exists there are no rows to rebuild or paint.
#include "scenetree/hierarchy_box.h"

#include "core/scene.h"
#include "core/selection.h"

namespace hv {

void RefreshHierarchyBox() {}
void DrawHierarchyBox(int /*box*/) {}

bool DropStaleLayerPick() {
  // Word 0 of the pick is the layer row's object (0: no pick).
  const int object = PickedLayerWords[0];
  if (object == 0) return false;
  bool stale = object < 1 || object > ObjectCount ||
               ObjectSelectedInGroup[object][CurrentObjectGroup] != 1;
  if (!stale && SelectionMode == 2) stale = object != PickedGroupObject || PickedLayerWords[1] != PickedGroup;
  if (stale) PickedLayerWords = {};
  return stale;
}

}  // namespace hv
