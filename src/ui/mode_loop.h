// The loop protocol that every mode procedure hands to the frame: what a
// mode gives the loop (its command handler, its first-pass step and its
// refresh) and the words through which its handler ends the loop.
//
// The mode procedures (edit, generators, animation) describe their loop
// with ModeLoopHooks and call RunModeLoop; the loop itself is the frame's,
// which installs it as the toolkit's runModeLoop hook (ui/hooks.h). Until
// it is installed a loop returns at once.
#pragma once

#include <cstdint>
#include <functional>

namespace hv {

// The message kind a mode loop hands its own command handler; 273 is a
// command. A handler ends its loop by clearing it.
constexpr std::int32_t CommandMessage = 273;
inline std::int32_t ModeLoopMessage = 0;
// The command a loop hands its handler when the editor mode changed.
constexpr std::int32_t ModeChangeCommand = 111;

// What a mode procedure gives the loop protocol.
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
  // The help context that F1 opens while the mode runs (0: none).
  int helpContext = 0;
  // The mode's handler takes the time bar's modelling and animation
  // buttons (1195, 1196) itself, to do its own part around the frame move;
  // otherwise they go to the time bar.
  bool takesFrameButtons = false;
  // The mode's refresh after the scene changed under it: run once the
  // pass's commands are done when ModeRefreshRequest or a dropped file's
  // refresh request is set (both are cleared first).
  std::function<void()> refresh = nullptr;
  // Run at the end of every pass that did not end the loop: the mode's own
  // keys and its actions that wait for the mouse buttons to be released.
  std::function<void()> pass = nullptr;
};

// The state the running mode was entered from (the frame sets it before it
// enters a mode): point and facet editing goes back to it.
inline std::int16_t ModeEnteredFrom = 1;

// Runs the mode's loop until a mode change ends it (nothing while the frame
// has not installed its loop).
void RunModeLoop(const ModeLoopHooks& hooks);

}  // namespace hv
