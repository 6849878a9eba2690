// The one mouse gesture of the viewports and the profile editor's control:
// the words that the frame's viewport events (app/viewport_events.h) set at
// the press, the moves and the release, and that the modes' mouse handlers
// read and set while they act on the gesture. See the frame's header for
// the gesture's course from press to release.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// The flags are bytes 0 or 0xFF. NavigateOp and MouseCaptured live with the alert words (ui/alerts.h),
// which clear them before an alert box; CrosshairGrabbed with the transform
// tools (edit/viewport_mouse.h).

// An object-level left operation (pick, drag or navigation) started at the
// last press.
inline std::uint8_t ViewportPressActive = 0;
// A left press at point or facet level that may end as a click pick.
inline std::uint8_t SubPickPressActive = 0;
// A drag with both buttons (also an Alt or right-button navigation in a
// camera view once it moves).
inline std::uint8_t BothButtonDrag = 0;
// The pointer moved since the press, or a handler marked the gesture a drag.
inline std::uint8_t DragMoved = 0;
// Set at every press and release; the mode handlers clear it at their first
// drag step.
inline std::uint8_t FirstDragStep = 0;
// Set at the press: the first move is compared with the press point.
inline std::uint8_t IgnoreFirstMove = 0;
inline float PressPointX = 0;
inline float PressPointY = 0;
inline std::uint8_t BothButtonsPressed = 0;
// A right press came during a moved left operation: its release opens no
// menu.
inline std::uint8_t ContextMenuSuppressed = 0;
// A mode handler asks that the release record no undo step.
inline std::uint8_t SuppressUndoOnRelease = 0;
// Set while a mode handler is called for a point or facet click.
inline std::uint8_t SubPickClickCall = 0;
// A drag handler left an undo title for the release (camera navigation).
inline std::uint8_t PendingUndo = 0;
inline std::string PendingUndoTitle;
// A navigation drag put off the redraw of the camera-dependent views to the
// release.
inline std::uint8_t CameraRedrawPending = 0;

// The mouse in the client coordinates of the viewport last read (the
// frame's ReadMouse), and where the mode's previous drag step had it.
inline std::int16_t MouseX = 0;
inline std::int16_t MouseY = 0;
inline std::int16_t PrevMouseX = 0;
inline std::int16_t PrevMouseY = 0;
}  // namespace hv
