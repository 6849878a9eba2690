// The editor windows' state owner (install.h).
#include "editors/install.h"

#include "core/state_owners.h"
#include "editors/landscape/landscape_brush.h"
#include "editors/landscape/landscape_tool.h"

namespace hv {

namespace {

// A run starts with no brush stroke under way and nothing of the landscape
// tool's window waiting to be redrawn.
void ResetForProgram() {
  BrushPainting = 0;
  LandscapePreviewPending = LandscapeSnapshotPending = LandscapeHeightPending = 0;
}

}  // namespace

void InstallEditorsHooks() {
  StateOwner owner;
  owner.Name = "editors";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
