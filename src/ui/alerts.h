// The alert queue: errors and refusals raised deep inside an operation wait
// here and are shown by the next pass of whichever event loop runs, once the
// operation has finished or given up. Every loop of the program calls
// ShowQueuedAlerts first in each pass.
//
// Message texts are lines joined by "|": the alert box starts a new line at
// every "|", so a leading "|" gives an empty first line and each trailing
// "|" an empty line below the text.
//
// Main thread only: the queue, the language texts the messages are made of
// and the error and drag words are unguarded shared state, so the
// operations below, the message builders of reports.h and the language
// loaders refuse (do nothing, return false or 0) on any other thread. A
// worker that fails leaves a word of its own context for the main thread
// to report after the workers have stopped.
//
// Contents: queue / shared error and drag words / operations
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// ---- Queue -----------------------------------------------------------------

constexpr int AlertQueueCapacity = 10;

// Entries 1..AlertQueueCount hold the waiting messages, oldest first; entry 0
// is unused. Emptying the queue only resets the count.
inline std::array<std::string, AlertQueueCapacity + 1> AlertQueue;
inline std::int32_t AlertQueueCount = 0;
// Caption of the alert box's single button (language section 130, line 1,
// read at start-up).
inline std::string AlertButtonText;

// ---- Shared error and drag words -------------------------------------------

// Code of the last failure; long operations test it to stop. The message
// builders store their codes here, the operations others.
inline std::uint32_t LastErrorCode = 0;
// The viewport's current drag operation (0 none). Most messages clear it so
// that a drag in progress does not go on behind the alert.
inline std::int16_t NavigateOp = 0;
// Set while the main window or a viewport holds the mouse capture.
inline bool MouseCaptured = false;

// ---- Operations ------------------------------------------------------------

// Appends a message. A message raised while ten are already waiting is
// dropped (false): the queue never grows past its ten entries.
bool QueueAlert(const std::string& text);

// Shows the waiting messages one after the other in the order raised, each
// with the single button AlertButtonText, and empties the queue. With an
// empty queue it returns at once and touches nothing. Messages raised while
// the alerts are up wait for the next pass.
void ShowQueuedAlerts();

// Shows one message at once (the few that cannot wait for a loop); returns
// the button number.
int ShowAlertNow(const std::string& text);

}  // namespace hv
