// What the generators ask of the folders above them. One table, filled at
// start-up by its owners; a hook left null does nothing.
#pragma once

namespace hv {

struct GeneratorHookTable {
  // Zooms the viewports so that objects first..last fill them (the
  // exchange formats' fit). Unset: the views stay.
  void (*fitObjectsToWindow)(int first, int last) = nullptr;
};

inline GeneratorHookTable GeneratorHooks;

}  // namespace hv
