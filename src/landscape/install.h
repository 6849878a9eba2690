// What the landscape tool owns for a run: its parameters, brush, grid and
// undo ring.
#pragma once

namespace hv {

// Registers the landscape tool's state owner.
void InstallLandscapeHooks();

}  // namespace hv
