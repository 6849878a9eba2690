// What the project reader owns per object, the file state a new project
// starts afresh, and the undo entry of core's hook table (install.h).
#include "persist/install.h"

#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"

namespace hv {

namespace {

void ClearReadFlags(int object) {
  TreeEntryRead[object] = 0;
  AnimationRead[object] = 0;
}

// Every read starts with no object's tree position or animation read, over
// the slots the previous scene used.
void ResetForRead() {
  for (int slot = UsedObjectSlots(); slot >= 0; --slot) ClearReadFlags(slot);
  for (auto& scroll : HierarchyBoxScroll) scroll = {0, 0};
  TreeDepthCount = 1;
  ReturnFrame = 1;
}

void ResetForProject() {
  SaveNeedsFileName = 255;
  SceneModified = 0;
  SceneRenderDone = 0;
  KeptThumbnailValid = 0;
}

}  // namespace

void InstallPersistHooks() {
  CoreHookTable.PushUndoStep = PushUndoStep;
  StateOwner owner;
  owner.Name = "persist";
  owner.ResetSlot = ClearReadFlags;
  owner.ObjectAppended = ClearReadFlags;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProject = ResetForProject;
  owner.ResetForProgram = [] {
    UndoMode = 0;
    ResetForRead();
    ResetForProject();
  };
  RegisterStateOwner(owner);
}

}  // namespace hv
