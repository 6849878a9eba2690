// The landscape tool's state owner (install.h).
#include "landscape/install.h"

#include "core/state_owners.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_state.h"

namespace hv {

namespace {

// A run starts with the tool's start values and an empty undo ring (its
// snapshot files removed); the tool window's own words are the editors'.
void ResetForProgram() {
  InitialiseLandscapeState();
  ClearLandscapeUndoRing();
  LandscapeFileFlags = 0;
}

}  // namespace

void InstallLandscapeHooks() {
  StateOwner owner;
  owner.Name = "landscape";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
