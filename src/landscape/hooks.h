// What the landscape tool needs of the application frame above it: the
// help viewer. The frame installs them
// (InstallAllHooks); a missing hook means the feature is not there.
#pragma once

namespace hv {

struct LandscapeHooks {
  // Opens the help topic of the context number.
  void (*showHelp)(int context) = nullptr;
};
inline LandscapeHooks LandscapeHookTable;

}  // namespace hv
