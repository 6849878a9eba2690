// What the hierarchy list owns per object, and the hierarchy box's entries
// of core's hook table (install.h).
#include "scenetree/install.h"

#include "core/hooks.h"
#include "core/state_owners.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/side_panel_box.h"

namespace hv {

void InstallSceneTreeHooks() {
  CoreHookTable.DrawHierarchyBox = DrawHierarchyBox;
  CoreHookTable.RefreshHierarchyBox = RefreshHierarchyBox;
  CoreHookTable.DropStaleLayerPick = [] { DropStaleLayerPick(); };
  StateOwner owner;
  owner.Name = "scenetree";
  // Rows go one by one while ObjectCount still counts the object, so that
  // the list renumbers exactly as the objects will.
  owner.ObjectLeaving = [](int object) { RemoveHierarchyRow(ListPositionOfObject(object)); };
  owner.ObjectPlaced = [](int) { AppendHierarchyRow(); };
  // A run starts with the frame's smallest side panel.
  owner.ResetForProgram = [] { SidePanelWidth = 0; };
  RegisterStateOwner(owner);
}

}  // namespace hv
