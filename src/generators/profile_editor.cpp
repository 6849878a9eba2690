// The least form of the profile editor (profile_editor.h).
#include "generators/profile_editor.h"

#include "ui/mode_loop.h"

namespace hv {

void CreateProfileViewport() {}
void DestroyProfileViewport() {}

void RunProfileEditor() {
  ModeLoopHooks hooks;
  // The menu's "leave" item ends the editor like a mode change does; the
  // main loop then returns to the mode the editor was entered from.
  hooks.command = [](int command) {
    if (command == ModeChangeCommand || command == ProfileItemLeaveEditor) ModeLoopMessage = 0;
  };
  RunModeLoop(hooks);
}

}  // namespace hv
