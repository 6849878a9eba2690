// What the toolkit and the layers above it that have no table of their own
// ask of the frame. One table, filled by the application at start-up
// (InstallFrameHooks in app/hooks_install.h); a hook left null means nobody
// installed it and the call gives the neutral answer, so the toolkit's own
// tests run without the application.
#pragma once

#include "platform/window.h"
#include "ui/mode_loop.h"

namespace hv {

struct UiHooks {
  // The running editor mode, 1..10 (the frame owns the mode word).
  int (*editorMode)() = nullptr;
  // The current viewport's window, 0 for none: an edit box hands the
  // keyboard back to it when it closes.
  WindowId (*focusedViewportWindow)() = nullptr;
  // The frame's mode loop (RunModeLoop).
  void (*runModeLoop)(const ModeLoopHooks& hooks) = nullptr;
};

inline UiHooks UiHookTable;

// The running editor mode; 0 while no frame answers.
inline int RunningEditorMode() { return UiHookTable.editorMode ? UiHookTable.editorMode() : 0; }
// True while the profile editor fills the main window (states 5 and 8): it
// has its own menu bar and toolbar, no splitters and no viewport to give
// the keyboard back to.
inline bool ProfileEditorShown() {
  const int mode = RunningEditorMode();
  return mode == 5 || mode == 8;
}
inline WindowId FocusedViewportOfProgram() {
  return UiHookTable.focusedViewportWindow ? UiHookTable.focusedViewportWindow() : WindowId(0);
}

}  // namespace hv
