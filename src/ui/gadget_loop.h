// The loop protocol of every window that owns gadgets, so that a dialog is
// its gadgets plus its command handler.
//
// One pass: forget the key of the last pass (unless a field chosen by the
// keyboard waits to be opened; the first pass of a loop drops such a field
// left behind by an ended loop), show the queued alerts, wait for the next
// event (only pump the waiting ones on the first pass and while a press is
// held, a tooltip is pending or the frame player runs, so that auto-repeat,
// dragging and the tooltip delay keep running without input), run one step
// of the frame player, poll the gadgets and hand an activated gadget's
// command to the handler as GadgetCommandMessage, then let the keyboard
// handling act on a typed character and hand its message on too.
//
// The mode loops add their own handshake words around the same pass.
// Main thread only.
#pragma once

#include <functional>

#include "platform/window.h"

namespace hv {

// Gets each message of a pass: GadgetCommandMessage with the command of
// the activated gadget (-1 when the keyboard opened a field). Returns false
// to end the loop.
using GadgetMessageHandler = std::function<bool(int message, int command)>;
// Runs at the end of every pass, messages or not; returns false to end the
// loop. Dialogs watch their close box and the recorded key here.
using GadgetPassCheck = std::function<bool()>;

// The wait of a pass returns only for an event that reached a handler (or
// the key preview), so a window that owns gadgets needs mouse handlers:
// this gives presses and releases (double clicks come as presses) empty
// ones where the window has none, and moves, where it has none, the pointer update over
// its gadgets (UpdatePointerOverGadgets). Call it before SetFormEvents.
void AddGadgetMouseHandlers(WindowId window, FormEvents* events);

// Offered a typed character before the gadgets see it; true when it took
// the key (the mode loops' shortcuts), which then goes no further.
using GadgetKeyFilter = std::function<bool(int character)>;

// One pass of the protocol for the window; false when the handler asked to
// end the loop.
bool GadgetLoopPass(WindowId window, bool firstPass, const GadgetMessageHandler& handle,
                    const GadgetKeyFilter& before = nullptr);

// Passes until the handler or the check returns false.
void RunGadgetLoop(WindowId window, const GadgetMessageHandler& handle,
                   const GadgetPassCheck& check = nullptr);

}  // namespace hv
