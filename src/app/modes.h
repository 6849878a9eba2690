// The main loop's mode word and the words through which the menu-command
// dispatcher and the mode loops talk. The loop protocol that the mode
// procedures hand their loops is the toolkit's (ui/mode_loop.h); the layers
// below the frame read the mode through the toolkit's hooks (ui/hooks.h).
//
// A mode loop (main_loop.h) hands a pending command to HandleMenuCommand,
// then acts on the flags the dispatcher left: render, undo, redo and, last,
// a mode change, which ends the loop so that the main loop enters the new
// EditorMode.
#pragma once

#include <cstdint>
#include <functional>

#include "core/requests.h"
#include "generators/profile_store.h"
#include "ui/mode_loop.h"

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
bool InProfileEditor();
// The mode at the start of the last dispatcher call; the main loop goes back
// to it after the profile editor.
inline std::int16_t PreviousEditorMode = 1;
// ProfileEditorVariant, 0 in state 5 (extrusion profile) and 1 in state 8
// (lathe profile), is the profile store's (generators/profile_store.h).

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

// Set when the views have just been drawn: the next mode loop's first pass
// skips its full redraw once and clears it.
inline std::uint8_t SkipFirstRedraw = 0;

}  // namespace hv
