/*
 * Hands a mode's hooks to whichever loop the frame has installed.
 */
#include "ui/mode_loop.h"

#include "ui/hooks.h"

namespace hv {

void RunModeLoop(const ModeLoopHooks& hooks) {
  if (UiHookTable.runModeLoop) UiHookTable.runModeLoop(hooks);
}

}  // namespace hv
