// The hover highlight and the tooltips of the gadgets, both kept up to date
// by every PollGadgetClick (gadget_input.h).
//
// Hover: buttons with an image (0x2), caption colours (0x80), text (0x100)
// or flat (0x200) face and dials are highlighted while the mouse is over
// them, unless a press is held; a checked radio button is not.
//
// Tooltips: a gadget with a GadgetTooltip text shows it 750 ms after the
// mouse came to rest on it (150 ms when another tooltip was hidden less
// than 150 ms before), below the pointer and kept on the screen. It goes
// after 2500 ms, when the mouse leaves the gadget, on a mouse button or a
// key, and does not come back for that gadget until the mouse has left it.
// The tooltip is a label gadget on the tooltip form "frm1".
//
// Main thread only.
//
// Contents: tooltip state / the tooltip form / hover / tooltips
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Tooltip state ---------------------------------------------------------------
// Times are milliseconds of GadgetClockMs (gadget_input.h).

// The mouse rests on a gadget with a tooltip (set while it is shown too);
// the loops pump events instead of waiting while it is set, so that the
// delay and the timeout run without input.
inline std::uint8_t TooltipPending = 0;
inline std::uint8_t TooltipVisible = 0;
// The gadget whose tooltip is pending or shown.
inline std::int32_t TooltipGadget = 0;
// The start of the delay, then the moment the tooltip was shown.
inline double TooltipTime = 0;
// The gadget whose tooltip was hidden last: no new tooltip for it until the
// mouse has left it.
inline std::int32_t TooltipDismissedGadget = 0;
inline double TooltipHiddenTime = -1e9;
// The label gadget on the tooltip form that carries the text, 0 when none.
inline std::int32_t TooltipLabel = 0;

// The delays of the tooltip rules.
constexpr double TooltipDelayMs = 750;
constexpr double TooltipQuickDelayMs = 150;
constexpr double TooltipShowMs = 2500;

// ---- The tooltip form ---------------------------------------------------------------

// The form number of "frm1" and its window, 0 until it is loaded.
constexpr int TooltipFormNumber = 901;
inline WindowId TooltipWindow = 0;

// Loads the tooltip form hidden (borderless, topmost, never activated),
// with frm1_Paint as its paint. Once at start-up.
void LoadTooltipForm();
// Hides a shown tooltip and closes the form (at shutdown).
void CloseTooltipForm();
// Paint of the tooltip form: every gadget on it as a tooltip.
void frm1_Paint();
// One tooltip label: black outline, light yellow inside, the text centred.
void DrawGadgetTooltip(Handle dc, int id);

// Clears the hover and tooltip state and hides a tooltip (a loop that
// starts afresh, and tests between cases).
void ResetHoverState();

// ---- Hover ------------------------------------------------------------------------------

// Draws the highlight of the gadget under the mouse (0 none) or removes the
// one drawn; a highlight moves to another gadget over two polls, removed on
// the first and drawn on the next. buttons is the MouseButton state.
void UpdateGadgetHighlight(WindowId window, int gadget, int kind, int buttons);

// ---- Tooltips -----------------------------------------------------------------------------

// Runs the tooltip rules for the gadget under the mouse (0 none) at the
// screen point.
void UpdateGadgetTooltip(WindowId window, int gadget, int screenX, int screenY, int buttons);
// Hides the tooltip now and marks its gadget dismissed.
void HideGadgetTooltip();

}  // namespace hv
