// The scene model's own state owner (install.h).
#include "core/install.h"

#include "core/camera_angles.h"
#include "core/selection.h"
#include "core/state_owners.h"

namespace hv {

namespace {

// A run starts at the object level, with no view turn taken from a camera:
// a start-up must not lean on the level or the turn a run before left.
void ResetForProgram() {
  SelectionMode = 0;
  AnySubSelection = 0;
  CameraRotationDisplay = {};
  CameraAngleDisplay = {};
}

}  // namespace

void InstallCoreHooks() {
  StateOwner owner;
  owner.Name = "core";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
