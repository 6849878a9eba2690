// Registers what mesh/ owns with the scene model at start-up: its state-owner
// entry (core/state_owners.h) for the objects' subdivision caches.
#pragma once

namespace hv {

void InstallMeshHooks();

}  // namespace hv
