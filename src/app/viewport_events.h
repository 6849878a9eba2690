// The mouse events of the viewports and of the profile editor's control:
// one drag state for the whole program, the press that chooses the
// navigation operation from Shift, Ctrl and Alt, the moves and the release
// that hand the work to the current mode's mouse handler, the one undo step
// of a drag (recorded at the release under a title chosen by the mode), the
// wheel and the right-button context menu.
//
// One gesture at a time: a press puts the state into "pressed"
// (ViewportPressActive or SubPickPressActive, or BothButtonDrag) with the
// capture held; the first move at the press point is ignored, so a plain
// click never starts a drag; the release (the left button, or the right one
// after a both-button drag) classifies the gesture as a click or a drag,
// records at most one undo step and returns every flag to idle. A right
// release without a both-button drag opens the context menu instead.
// Losing the focus mid-gesture ends it like a release.
//
// Main thread only; the subs run inside the event wait of the running loop.
//
// Contents: drag state / other state / event subs / procedures / install
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "ui/gesture_state.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Drag state ---------------------------------------------------------------
// The gesture words themselves are the toolkit's (ui/gesture_state.h): the
// mode handlers below the frame read and set them too.

// The codes of NavigateOp chosen at the press: 0 replace the selection,
// 1 remove from it, 4 add to it, 2 the object with its visible descendants,
// 6 navigation along the view depth in camera views.
enum NavigateOpCode : int {
  NavigateReplace = 0,
  NavigateRemove = 1,
  NavigateWithDescendants = 2,
  NavigateAdd = 4,
  NavigateDepth = 6,
};

// ---- Other state ------------------------------------------------------------------

// The mouse in the client coordinates of the window last read (ReadMouse),
// MouseX and MouseY, is the toolkit's gesture state (ui/gesture_state.h).
// A viewport has the keyboard focus (FocusedViewportWindow, app/layouts.h,
// is the one that has or last had it).
inline std::uint8_t ViewportFocused = 0;
// A viewport asked to be painted while a render ran.
inline std::uint8_t RepaintAfterRender = 0;

// The key state of the wheel that stands for the middle button alone.
constexpr int WheelMiddleAlone = 16;
// The camera zoom's bounds in per cent and the change per wheel notch.
constexpr double CameraZoomMin = 1.0;
constexpr double CameraZoomMax = 5000.0;
constexpr double CameraZoomStepPerNotch = 0.05;

// ---- Event subs ----------------------------------------------------------------------
// index is the viewport number of the control array; x and y client
// coordinates; button 1 left, 2 right (3 both at a press); shift the
// ShiftMask bits.

void viewport_Paint(int index);
void viewport_GotFocus(int index);
void viewport_LostFocus(int index);
void viewport_MouseWheel(int index, int keys, int delta, float x, float y);
void viewport_MouseDown(int index, int button, int shift, float x, float y);
void viewport_MouseUp(int index, int button, int shift, float x, float y);
void viewport_MouseMove(int index, int button, int shift, float x, float y);
void viewport_MenuEvent(int index, int itemId);

void ExViewport_Paint();
void ExViewport_MouseDown(int button, int shift, float x, float y);
void ExViewport_MouseUp(int button);
void ExViewport_MouseMove(int button, int shift, float x, float y);

// ---- Procedures -------------------------------------------------------------------------

// The window of a viewport number (0 when it has none).
WindowId ViewportWindowOf(int index);
// Reads the cursor in the window's client coordinates into MouseX, MouseY.
void ReadMouse(WindowId window);
// The position of the mouse event being handled into MouseX, MouseY.
void TakeEventMouse(float x, float y);

// Starts, continues and ends a gesture; the window is a viewport's or the
// profile editor's control.
void ViewportMouseDown(WindowId window, int button, int shift, float x, float y);
void ViewportMouseMove(WindowId window, int shift, float x, float y);
void EndViewportDrag(WindowId window);
// A point or facet click: the mode's handler once with SubPickClickCall.
void ViewportSubPickClick(WindowId window);
// The wheel: keys is the key state (16 the middle button alone), delta a
// multiple of 120 per notch, forward positive. The mode loops call it with
// window 0, keys 16 and +-120 for the "+" and "-" keys.
void ViewportMouseWheel(WindowId window, int keys, int delta);
// The undo title a moved drag chooses at its release ("" for none).
std::string DragUndoTitle();

// Run on a resize in the profile editor: its control covers the viewport
// area and the side panel, and its back buffer is made anew.
void ResizeProfileViewport();
// State 7 with the Alt drag tool armed, in an axis view: the press call of
// the point-and-facet mode's handler.
void ForwardMeshEditPress(WindowId window);

// Every drag word back to idle (the end of a release).
void ResetViewportDragState();

// ---- Install ---------------------------------------------------------------------------------

// Gives viewport control n its event subs; set as AttachViewportEvents
// (app/layouts.h) by InstallViewportEvents, which also answers the pop-up
// menus' questions about the drag state.
void AttachViewportEventSubs(WindowId control, int index);
void InstallViewportEvents();
// The profile editor's control gets its subs.
void AttachProfileViewportEvents(WindowId control);

}  // namespace hv
