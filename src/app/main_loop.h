// The main loop over the editor modes, and the loop protocol that every
// mode procedure runs.
//
// RunMainLoop holds no event loop of its own: it enters the mode that
// EditorMode names (each mode procedure runs its own loop until the mode is
// left) and reads the word again. While a mode runs, its menu item is
// checked; the full-window profile editor (states 5 and 8) swaps in its own
// menu bar and toolbar and returns to the mode it was entered from.
//
// A mode loop pass (RunModeLoop): forget the recorded key, show the queued
// alerts, wait for the next event (or only pump the waiting ones on the
// first pass, while frames play, while a gadget is held or a tooltip is
// due), step the frame player, poll the gadgets and keys, maximise or
// restore the current viewport on F11, hand a pending command to the
// dispatcher, act on what it flagged (render, undo, redo), run the mode's
// refresh after a dropped file or a scene change, then a mode change, and
// pass the gadget commands on.
//
// Main thread only.
//
// Contents: the main loop / mode loops / mode procedures
#pragma once

#include <functional>

#include "app/modes.h"

namespace hv {

// ---- The main loop ---------------------------------------------------------

// Marks every viewport for a redraw, rebuilds the hierarchy box and runs
// the modes for ever (the Exit command ends the process).
void RunMainLoop();
// The steps before the first mode.
void PrepareMainLoop();
// One turn: enters the mode that EditorMode names and returns when it is
// left (the profile editor's turn also restores the previous mode).
void RunMainLoopTurn();
// The main-menu item checked while the mode runs; 0 for the profile
// editor's states 5 and 8 and for a value outside 1..10.
int ModeMenuItem(int mode);

// ---- Mode loops ------------------------------------------------------------

// The loop runner (the toolkit's runModeLoop hook): runs a mode's loop until a
// mode change ends it. Toolbar commands that
// stand for menu items (1001..1047), the snap, grid and grid-width controls
// and the viewport header buttons go to the dispatcher as menu commands;
// the time bar's commands to the animation's time-bar handler; the rest to
// the mode's own handler.
void RunFrameModeLoop(const ModeLoopHooks& hooks);
// The dispatcher's part of a pass, for loops that run their own passes:
// hands a pending command to HandleMenuCommand and carries out the render,
// undo and redo it flagged. True when a mode change is requested.
bool ServiceModeLoopCommands(bool renderAfterUndo = false);
// The shortcut characters of every mode loop, offered before the gadgets
// see the key: Ctrl+A shows every object; Ctrl+Z, Ctrl+Y, Ctrl+N, Ctrl+O,
// Ctrl+S and the editors' letters post their menu items (the letters by
// the language), the digits 1..8 the mode items in the mode toolbar's
// order. True when the character was one of them.
bool PostShortcutOfCharacter(int character);
// Routes one command of the mode's gadgets or keys: true when it went to
// the dispatcher or the time bar, false when the mode's handler takes it.
bool RouteSharedCommand(int command);

// ---- Test seams ------------------------------------------------------------

// While set, RunMainLoop asks it before each turn and returns when it says
// no (tests run a given number of turns); the program never sets it.
void SetMainLoopContinueHook(std::function<bool()> hook);

}  // namespace hv
