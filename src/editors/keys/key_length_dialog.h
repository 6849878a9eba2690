// The animation length dialog (dialog 48 in host window 8, over the key
// editor): the new length in frames or as minutes, seconds and tenths at
// the frame rate; confirming retimes the whole animation
// (animation/retiming.h).
//
// Main thread only.
#pragma once

#include "platform/window.h"

namespace hv {

// Runs the dialog over the owner window until it is closed.
void ShowAnimationLengthDialog(WindowId owner);

// The dialog's commands on NewAnimationLength and its time fields (1
// frames, 3 minutes, 4 seconds, 5 tenths, 10 cancel, 11 confirm); false
// when the command closes the dialog.
bool HandleAnimationLengthCommand(int command, double value);

}  // namespace hv
