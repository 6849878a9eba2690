// The main loop's mode word and the words through which the menu-command
// dispatcher and the mode loops talk. Header-only so that the Qt-free
// libraries read and set them without linking the application.
//
// A mode loop (main_loop.h) hands a pending command to HandleMenuCommand,
// then acts on the flags the dispatcher left: render, undo, redo and, last,
// a mode change, which ends the loop so that the main loop enters the new
// EditorMode.
#pragma once

#include <cstdint>
#include <functional>

#include "core/requests.h"

namespace hv {

// ---- Editor modes ----------------------------------------------------------

enum EditorModeNumber : int {
  ModeEditObjects = 1,     // edit mode, EditModeVariant 2
  ModeEditViews = 2,       // edit mode, EditModeVariant 1 (modelling)
  ModeScaleTool = 3,
  ModeRotateTool = 4,
  ModeExtrudeProfile = 5,  // full-window profile editor, extrusion
  ModeCamera = 6,
  ModeMeshEdit = 7,        // point and facet editing
  ModeLatheProfile = 8,    // full-window profile editor, lathe
  ModeDeform = 9,
  ModeBones = 10,
};
constexpr int FirstEditorMode = 1;
constexpr int LastEditorMode = 10;

// The main loop's state (1..10); 1 once the main window exists.
inline std::int16_t EditorMode = 1;
// The profile editor fills the main window in states 5 and 8, with its own
// menu bar.
inline bool InProfileEditor() {
  return EditorMode == ModeExtrudeProfile || EditorMode == ModeLatheProfile;
}
// The mode at the start of the last dispatcher call; the main loop goes back
// to it after the profile editor.
inline std::int16_t PreviousEditorMode = 1;
// 0 in state 5 (extrusion profile), 1 in state 8 (lathe profile).
inline std::int16_t ProfileEditorVariant = 0;

// ---- Handshake words -------------------------------------------------------

// 255: the running mode loop is to end because EditorMode changed. Every
// mode loop clears it when it starts.
inline std::int32_t ModeChangeRequest = 0;
// ModeRefreshRequest, set by edits, is one of the scene model's request
// flags (core/requests.h).

// The one command waiting for the mode loop (menu event, shortcut keys, side
// panel, close box) is MenuCommandPending, MenuCommandFromMenuBar and
// PendingMenuCommandId: the toolkit reads them too and keeps them beside
// its other outside words (ui/gadget_host.h). A second command before the
// loop runs replaces the first.

// Left by HandleMenuCommand for the mode loop, which carries them out after
// the call returns.
inline std::uint8_t RenderCommandPending = 0;
inline std::uint8_t UndoCommandPending = 0;
inline std::uint8_t RedoCommandPending = 0;

// The message kind a mode loop hands its own command handler; 273 is a
// command. A handler ends its loop by clearing it.
constexpr std::int32_t CommandMessage = 273;
inline std::int32_t ModeLoopMessage = 0;
// The command a loop hands its handler when ModeChangeRequest is set.
constexpr std::int32_t ModeChangeCommand = 111;

// Set when the views have just been drawn: the next mode loop's first pass
// skips its full redraw once and clears it.
inline std::uint8_t SkipFirstRedraw = 0;

// ---- Mode loops --------------------------------------------------------------

// What a mode procedure gives the loop protocol of the application frame
// (main_loop.h RunModeLoop).
struct ModeLoopHooks {
  // The mode's command handler, called with ModeLoopMessage at 273 for each
  // command that the loop does not route itself, and with ModeChangeCommand
  // when the mode is to be left; it ends the loop by clearing
  // ModeLoopMessage. Without one the loop ends on every mode change.
  std::function<void(int command)> command;
  // Run at the end of the first pass (the edit mode finishes the start-up
  // there).
  std::function<void()> firstPass;
  // The point-and-facet loop carries out undo and redo before the render.
  bool renderAfterUndo = false;
  // The window whose gadgets the loop polls (the main window).
  int window = 1;
  // The mode's refresh after the scene changed under it: run once the
  // pass's commands are done when ModeRefreshRequest or a dropped file's
  // refresh request is set (both are cleared first).
  std::function<void()> refresh = nullptr;
};

// The frame's loop runner, installed by the application at start-up, so
// that the mode procedures of the Qt-free subsystems run the protocol
// without linking the application. Until it is installed a loop returns at
// once.
inline std::function<void(const ModeLoopHooks&)> ModeLoopRunner;
inline void RunModeLoop(const ModeLoopHooks& hooks) {
  if (ModeLoopRunner) ModeLoopRunner(hooks);
}

}  // namespace hv
