// Registers what edit/ owns with the scene model at start-up: its entries of
// core's hook table and its state-owner entry (core/state_owners.h).
#pragma once

namespace hv {

void InstallEditHooks();

}  // namespace hv
