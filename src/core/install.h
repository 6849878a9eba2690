// What the scene model owns beyond its object slots for a run: the mode
// words of the selection and of duplicating, the camera's view turn and
// the geometry tables' import and point-edit words.
#pragma once

namespace hv {

// Registers core's state owner; the first owner, before every folder above.
void InstallCoreHooks();

}  // namespace hv
