// What the editor windows own for a run, registered as one state owner.
#pragma once

namespace hv {

// Registers the editors' state owner.
void InstallEditorsHooks();

}  // namespace hv
