// The least form of the editing modes (mode_procedures.h).
#include "edit/mode_procedures.h"

#include "edit/camera_mode.h"
#include "edit/edit_mode_loop.h"
#include "edit/mesh_edit_mode.h"
#include "edit/transform_tools.h"
#include "ui/mode_loop.h"

namespace hv {

namespace {

void LeaveOnModeChange(int command) {
  if (command == ModeChangeCommand) ModeLoopMessage = 0;
}

void RunLeastModeLoop(bool renderAfterUndo) {
  ModeLoopHooks hooks;
  hooks.command = LeaveOnModeChange;
  hooks.renderAfterUndo = renderAfterUndo;
  RunModeLoop(hooks);
}

}  // namespace

void RunScaleTool() { RunScaleToolWithPanel(); }
void RunRotateTool() { RunRotateToolWithPanel(); }

void RunMeshEditMode() { RunMeshEditModeWithPanel(); }

}  // namespace hv
