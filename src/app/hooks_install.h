// The start-up step that fills every lower library's hook table with its
// owners' answers: the toolkit's, the scene tree's, the animation's and
// the project files'. Start-up runs it once before the main window is
// made; tests that run the frame call it too.
#pragma once

namespace hv {

// Installs the frame's own answers and calls the owners' install steps
// (InstallAnimationTreeHooks, InstallExchangeFileHooks).
void InstallFrameHooks();

}  // namespace hv
