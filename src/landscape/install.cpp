// The landscape tool's state owner (install.h).
#include "landscape/install.h"

#include "core/state_owners.h"
#include "landscape/landscape_brush.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"

namespace hv {

namespace {

// A run starts with the tool's start values, an empty undo ring (its
// snapshot files removed) and nothing waiting to be redrawn.
void ResetForProgram() {
  InitialiseLandscapeState();
  ClearLandscapeUndoRing();
  BrushPainting = 0;
  LandscapePreviewPending = LandscapeSnapshotPending = LandscapeHeightPending = 0;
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
