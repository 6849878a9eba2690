// What the editing modes ask of the frame above them: where the mode's
// tool column lies in the main window. Filled by the application at
// start-up (InstallAllHooks); a null entry gives the neutral answer, so the
// edit tests run without the frame. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace hv {

struct EditHooks {
  // The main window, and the top and width of the tool column at its left
  // edge (below the toolbar band).
  WindowId (*mainWindow)() = nullptr;
  int (*toolColumnTop)() = nullptr;
  int (*toolColumnWidth)() = nullptr;
  // The viewports' wheel handler (no viewport: the mode's own wheel step).
  void (*viewportWheel)(int keys, int delta) = nullptr;
  // Posts a render request that the mode loop carries out (802 draw the
  // animation into the viewport, 803 ray-trace it).
  void (*requestRender)(int request) = nullptr;
  // The generators' bone mesh of length h as object ObjectCount + 1 (false
  // when none was made).
  bool (*buildBoneMesh)(double h) = nullptr;
  // Posts the change to editor mode `mode` that the mode loop carries out,
  // with the mode's toolbar button following.
  void (*changeEditorMode)(int mode) = nullptr;
};

inline EditHooks EditHookTable;

inline WindowId EditMainWindow() { return EditHookTable.mainWindow ? EditHookTable.mainWindow() : WindowId(0); }
inline int EditToolColumnTop() { return EditHookTable.toolColumnTop ? EditHookTable.toolColumnTop() : 0; }
inline int EditToolColumnWidth() {
  return EditHookTable.toolColumnWidth ? EditHookTable.toolColumnWidth() : 0;
}

}  // namespace hv
