// What the edit modes own per object, and their entries of core's hook
// table (install.h).
#include "edit/install.h"

#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "edit/delete_command.h"
#include "edit/edit_mode.h"
#include "edit/edit_overlays.h"
#include "edit/subdivision_cache.h"
#include "persist/hooks.h"
#include "viewport/hooks.h"

namespace hv {

namespace {

void ResetSlot(int slot) { ObjectSubdivCache[slot] = {}; }
void ReleaseSlot(int slot) { FreeSubdivisionCache(slot); }
void MoveSlot(int from, int to) {
  ObjectSubdivCache[to] = ObjectSubdivCache[from];
  ObjectSubdivCache[from] = {};
}

void ResetForRead() {
  FreeAllSubdivisionCaches();
  ViewCentre = {0, 0, 0};
}

}  // namespace

void InstallEditHooks() {
  Hooks.RunDeleteCommand = RunDeleteCommand;
  ViewportHookTable.drawEditOverlays = DrawEditOverlays;
  PersistHookTable.toolsOnMaterialLayer = [] { return LayerEditing != 0; };
  StateOwner owner;
  owner.Name = "edit";
  owner.ResetSlot = ResetSlot;
  owner.ReleaseSlot = ReleaseSlot;
  owner.MoveSlot = MoveSlot;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
