// The least form of the editing modes (mode_procedures.h).
#include "edit/mode_procedures.h"

#include "edit/camera_mode.h"
#include "edit/edit_mode_loop.h"
#include "edit/mesh_edit_mode.h"
#include "edit/transform_tools.h"

namespace hv {

void RunScaleTool() { RunScaleToolWithPanel(); }
void RunRotateTool() { RunRotateToolWithPanel(); }

void RunMeshEditMode() { RunMeshEditModeWithPanel(); }

}  // namespace hv
