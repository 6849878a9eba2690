// The editing modes of the main loop: the edit mode (states 1 and 2, the
// variant chooses its toolbar), the camera mode (6), the scale and rotate
// tools (3, 4) and point and facet editing (7), and the boolean commands
// of the viewport pop-up menu.
//
// This is the least form until the modes are built: each runs the frame's
// loop protocol (ui/mode_loop.h) and leaves on a mode change; the boolean
// commands do nothing.
#pragma once

namespace hv {

void RunEditMode();
void RunCameraMode();
void RunScaleTool();
void RunRotateTool();
// Remembers the state it came from unless that was 7.
void RunMeshEditMode();
// The pop-up ids 224..229: checks the two objects, asks, and runs the
// boolean operation.
void RunBooleanCommand(int id);

// The state point and facet editing was entered from.
inline int MeshEditReturnMode = 1;

}  // namespace hv
