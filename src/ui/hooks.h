// What the toolkit asks of the program above it (the mode word, the current
// viewport, the mode loop, the frame's pointer tests, the frame player,
// the text tool's preview and the help pages); the modes below the frame
// read the mode word through it too. One table, filled by the application at start-up
// (InstallAllHooks in app/install.h); a hook left null means nobody
// installed it and the call gives the neutral answer, so the toolkit's own
// tests run without the application.
#pragma once

#include <string>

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
  // The main window's splitter test (the frame's HitTestSplitters): true on
  // a splitter or the side-panel border, with the pointer shape to show.
  bool (*splitterHitTest)(int x, int y, int* pointer) = nullptr;
  // True over the divider left of the animation key editor's key area.
  bool (*animEditorDividerAt)(int x, int y) = nullptr;
  // One step of the render window's frame player.
  void (*animationPlayerStep)() = nullptr;
  // The 3D text tool's live copy of its text field's edit box.
  void (*textToolLiveText)(const std::string& text) = nullptr;
  // Queues the messages of work that failed after it was reported started
  // (a help page whose opener failed late); every loop pass calls it.
  void (*reportLateFailures)() = nullptr;
  // Opens the help page of a context number (a dialog's F1).
  void (*showHelp)(int context) = nullptr;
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
inline void ShowHelpContext(int context) {
  if (UiHookTable.showHelp) UiHookTable.showHelp(context);
}
inline WindowId FocusedViewportOfProgram() {
  return UiHookTable.focusedViewportWindow ? UiHookTable.focusedViewportWindow() : WindowId(0);
}

}  // namespace hv
