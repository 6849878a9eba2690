// What the landscape tool owns for a run: its parameters, grid and undo
// ring (the tool window's brush and pending redraws are the editors').
#pragma once

namespace hv {

// Registers the landscape tool's state owner.
void InstallLandscapeHooks();

}  // namespace hv
