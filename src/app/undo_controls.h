// The frame's side of the undo controls: the toolbar's undo and redo
// buttons with their drop-downs, the menu items, and the step lists shown
// under the buttons. Filled into the file hooks at start-up.
#pragma once

namespace hv {

void InstallUndoControlHooks();

}  // namespace hv
