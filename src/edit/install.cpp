// What the edit modes own, and their entries of the hook tables below them
// (install.h).
#include "edit/install.h"


#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "edit/boolean_progress.h"
#include "edit/delete_command.h"
#include "edit/edit_mode.h"
#include "edit/edit_overlays.h"
#include "mesh/hooks.h"
#include "persist/hooks.h"
#include "viewport/hooks.h"

namespace hv {

namespace {

// Hooks the edit modes into the core, viewport, persistence and mesh layers, which then call them
// through their own tables. InstallEditHooks also registers a state owner, whose two resets both
// run the function below and put the view centre back at the origin.
void ResetForRead() { ViewCentre = {0, 0, 0}; }

}  // namespace

void InstallEditHooks() {
  CoreHookTable.RunDeleteCommand = RunDeleteCommand;
  ViewportHookTable.drawEditOverlays = DrawEditOverlays;
  // Reads LayerEditing at each call, so the answer follows the flag's current value.
  PersistHookTable.toolsOnMaterialLayer = [] { return LayerEditing != 0; };
  MeshHookTable.showBooleanStep = SetBooleanStep;
  MeshHookTable.pollBooleanProgress = PollBooleanProgress;
  MeshHookTable.closeBooleanProgress = CloseBooleanProgress;
  StateOwner owner;
  owner.Name = "edit";
  owner.ResetForRead = ResetForRead;
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
