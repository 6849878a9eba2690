// Fills core's hook table and registers every folder's state owner: each
// folder's Install...Hooks, bottom to top of the layer order, then the
// application's own entries.
#pragma once

namespace hv {

void InstallAppHooks();
// Every folder's installer in layer order; start-up calls it once, before
// anything touches the scene.
void InstallAllHooks();

}  // namespace hv
