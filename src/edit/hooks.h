// What the editing modes ask of the frame above them: where the mode's
// tool column lies in the main window. Filled by the application at
// start-up (InstallAllHooks); a null entry gives the neutral answer, so the
// edit tests run without the frame. Main thread only.
#pragma once

#include "platform/window.h"

namespace hv {

struct EditHooks {
  // The main window, and the top and width of the tool column at its left
  // edge (below the toolbar band).
  WindowId (*mainWindow)() = nullptr;
  int (*toolColumnTop)() = nullptr;
  int (*toolColumnWidth)() = nullptr;
  // The open tool window (dialog host), 0 when none.
  WindowId (*dialogWindow)() = nullptr;
  // The viewports' wheel handler (no viewport: the mode's own wheel step).
  void (*viewportWheel)(int keys, int delta) = nullptr;
};

inline EditHooks EditHookTable;

inline WindowId EditMainWindow() { return EditHookTable.mainWindow ? EditHookTable.mainWindow() : WindowId(0); }
inline WindowId EditDialogWindow() { return EditHookTable.dialogWindow ? EditHookTable.dialogWindow() : WindowId(0); }
inline int EditToolColumnTop() { return EditHookTable.toolColumnTop ? EditHookTable.toolColumnTop() : 0; }
inline int EditToolColumnWidth() {
  return EditHookTable.toolColumnWidth ? EditHookTable.toolColumnWidth() : 0;
}

}  // namespace hv
