// The Delete command: a material reference or layer picked in the scene
// tree, else selected points or facets, else the chosen objects.
#include "edit/delete_command.h"

#include "core/object_commands.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "materials/layers.h"
#include "mesh/facet_removal.h"
#include "persist/undo.h"
#include "raytrace/texture_maps.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// After a reference or a layer went: the layer pages of the edit mode and
// the tools list the active object's layers again; the tree shows it.
void AfterMaterialPickDeleted(int title) {
  if (LayerEditing == 1) ModeRefreshRequest = 1;
  UpdateHierarchyHScroll(1);
  DrawHierarchyBox(1);
  SceneModified = 1;
  PushUndoStep(GeneralTexts[title]);
}

}  // namespace

void RunDeleteCommand() {
  // A material reference or a material layer picked in the scene tree.
  if (PickedReferenceMarker != 0) {
    if (PickedReferenceMarker >= 1 && PickedReferenceMarker <= ObjectCount)
      ObjectRecords[PickedReferenceMarker].TextureReferenceObject = 0;
    PickedReferenceMarker = 0;
    AfterMaterialPickDeleted(82);
    return;
  }
  if (PickedLayerIndex > 0) {
    RemoveMaterialLayer(PickedLayerObject, PickedLayerSlot, PickedLayerMaterial, PickedLayerIndex);
    PickedLayerObject = PickedLayerSlot = PickedLayerIndex = PickedLayerMaterial = 0;
    RefreshReferencedLayers();
    LoadSceneTextureMaps();
    MarkShadedViewportsForRedraw();
    AfterMaterialPickDeleted(81);
    PostPaintToShadedViewports();
    return;
  }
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
