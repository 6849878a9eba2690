// The landscape generator as the application frame calls it: its tool
// window and its undo ring of temporary files.
//
// This is the least form until the landscape generator is built: no
// window opens and the ring holds no file.
#pragma once

namespace hv {

// Runs the landscape tool window until it is closed.
void ShowLandscapeGenerator();
// Deletes every landscape undo file and resets the ring (at exit).
void ClearLandscapeUndoRing();

}  // namespace hv
