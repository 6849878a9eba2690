// What the scene model owns beyond its object slots: the mode words of the
// selection and the camera's view turn, which a run starts with.
#pragma once

namespace hv {

// Registers core's state owner; the first owner, before every folder above.
void InstallCoreHooks();

}  // namespace hv
