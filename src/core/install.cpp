// The scene model's own state owner (install.h).
#include "core/install.h"

#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/selection.h"
#include "core/state_owners.h"

namespace hv {

namespace {

// A run starts at the object level, with no view turn taken from a camera,
// plain duplicates, and no import or point edit holding the geometry
// tables: a start-up must not lean on what a run before left.
void ResetForProgram() {
  SelectionMode = 0;
  AnySubSelection = 0;
  CameraRotationDisplay = {};
  CameraAngleDisplay = {};
  DuplicateMirrorMode = 0;
  ContextMenuObjectOnly = 0;
  ImportActive = PointEditActive = 0;
  GeometryKeepSpareRoom = 0;
}

}  // namespace

void InstallCoreHooks() {
  StateOwner owner;
  owner.Name = "core";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
