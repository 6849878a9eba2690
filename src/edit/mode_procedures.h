// The editing modes of the main loop: the edit mode (states 1 and 2, the
// variant chooses its toolbar), the camera mode (6), the scale and rotate
// tools (3, 4) and point and facet editing (7), and the boolean commands
// of the viewport pop-up menu.
//
// The edit and camera modes are edit_mode_loop.h's and camera_mode.h's; the
// scale, rotate and point-and-facet tools run the frame's loop protocol
// (ui/mode_loop.h) and leave on a mode change until their own panels come.
#pragma once

#include "edit/camera_mode.h"     // RunCameraMode
#include "edit/boolean_commands.h"  // RunBooleanCommand
#include "edit/edit_mode_loop.h"  // RunEditMode

namespace hv {

void RunScaleTool();
void RunRotateTool();
// Remembers the state it came from unless that was 7.
void RunMeshEditMode();

// The state point and facet editing was entered from.
inline int MeshEditReturnMode = 1;

}  // namespace hv
