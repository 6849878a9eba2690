// Gadget input: the polling that turns the mouse and the keyboard into
// gadget commands, and the paint of every gadget of a window.
//
// Gadgets have no windows, so nothing sends them messages: every loop that
// owns gadgets calls PollGadgetClick once per pass for its window. It finds
// the gadget under the mouse, keeps the hover highlight and the tooltip up
// to date (hover.h) and runs the press state machine, which draws pressed
// looks, opens fields for editing, steps numbers with auto-repeat and drags
// sliders and dials. An activated gadget's command is then handled by the
// loop like a menu command (message 273). HandleGadgetKeys does the same
// for Enter (the default button), Tab (the next field) and the shortcut
// letters marked with "&" in captions.
//
// The press handling changes no value itself, except the checked state of
// check and radio buttons: it reports the new value in GadgetResultNumber
// or GadgetResultText, and the owner shows the value it accepts with
// SetFieldGadgetText, SetSliderGadgetValue or SetDialGadgetValue.
//
// Main thread only. gadget_loop.h runs the whole pass of a loop.
//
// Contents: press state / polling / keyboard / paint
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The message a loop handles for an activated gadget, as for a menu
// command.
constexpr int GadgetCommandMessage = 273;

// ---- Press state ---------------------------------------------------------------
// GadgetHeldId, GadgetPressedDrawn and the results live in gadgets.h.

// What a press or activation is on (GadgetPressPart).
enum GadgetPressPartCode : int {
  PressStepperDown = 0,
  PressStepperUp = 2,
  PressFieldEdited = 3,
  PressButton = 4,
  PressDial = 5,
  PressSliderTrackLeft = 6,
  PressSliderTrackRight = 7,
  PressSliderThumb = 8,
};

// A press on a gadget part is in progress.
inline std::uint8_t GadgetPressHeld = 0;
// Set by a tool that goes on working while a mouse button is held on a
// still mouse (the landscape brush): the loop's passes then poll for
// events instead of waiting for one.
inline std::uint8_t LoopPollsWhileHeld = 0;
// The part pressed or last activated.
inline std::int16_t GadgetPressPart = 0;
// The window of the press, or of a field waiting to be edited.
inline WindowId GadgetHeldWindow = 0;
// A field chosen by the keyboard waits to be opened by the next poll.
inline std::uint8_t GadgetEditPending = 0;
// A mouse button went down where no press could start; none starts until
// every button is released.
inline std::uint8_t GadgetButtonWasDown = 0;
// Auto-repeat of steppers and slider tracks: the time of the last step,
// the wait before the next (0 for none yet) and the steps so far (at most
// 11). Milliseconds of TimerSeconds.
inline double GadgetRepeatTime = 0;
inline double GadgetRepeatInterval = 0;
inline std::int32_t GadgetRepeatCount = 0;

// Clears the press state (a loop that starts, and tests between cases).
void ResetGadgetPressState();

// The clock of the press and tooltip timing, in whole milliseconds.
double GadgetClockMs();

// ---- Polling ----------------------------------------------------------------------

// One poll of the window's gadgets. True when a gadget was activated:
// GadgetClickedCommand then holds its command and GadgetResultNumber or
// GadgetResultText its value. Only the active window under the cursor has
// a gadget under the mouse; a press once held is followed wherever the
// mouse goes.
bool PollGadgetClick(WindowId window);

// The press state machine for the gadget under the mouse (0 none), its
// command and kind, and the buttons held (MouseButton bits). Called by
// PollGadgetClick.
bool HandleGadgetPress(WindowId window, int gadget, int command, int kind, int buttons);

// ---- Keyboard ------------------------------------------------------------------------

// Acts on the recorded key (key_record.h) when it is a character: Enter
// activates the window's default button, Tab (Shift+Tab backwards) opens
// the next field after the one edited last, any other character the first
// button or field whose caption marks it with "&". *message becomes
// GadgetCommandMessage when something was done, else 0; *command is the
// activated button's command, else -1.
void HandleGadgetKeys(WindowId window, int* message, int* command);

// ---- Paint ----------------------------------------------------------------------------

// Draws every gadget of the window in registry order through its device
// context (as the caller clipped it), joins the first two checked tabs to
// the panel below them and forgets a hover highlight, which the repaint has
// drawn over.
void DrawWindowGadgets(WindowId window);

}  // namespace hv
