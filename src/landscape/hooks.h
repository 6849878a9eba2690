// What the landscape tool needs of the application frame above it: the
// close box of the dialog host and the help viewer. The frame installs them
// (InstallAllHooks); a missing hook means the feature is not there.
#pragma once

namespace hv {

struct LandscapeHooks {
  // True once when the host's close box was pressed since the last call.
  bool (*takeCloseRequest)() = nullptr;
  // Opens the help topic of the context number.
  void (*showHelp)(int context) = nullptr;
};
inline LandscapeHooks LandscapeHookTable;

}  // namespace hv
