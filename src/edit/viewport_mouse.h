// The editing modes' mouse handlers as the viewport events call them, with
// the mode words those events read: the camera and edit modes (picking,
// navigation, rubber band, drag transforms), the scale and rotate tools
// with their crosshair, and the point-and-facet mode.
//
// The mouse is in MouseX, MouseY (ui/gesture_state.h); a handler's first
// call of a drag (FirstDragStep set) only records the position, and every
// call marks the gesture a drag (DragMoved), so that the release records
// the drag's undo step instead of a click pick.
#pragma once

#include <cstdint>
#include <string>

#include "edit/object_pick.h"   // PickObjectAtMouse
#include "edit/view_mapping.h"  // DragViewCentre
#include "platform/window.h"

namespace hv {

// ---- Mode words ----------------------------------------------------------------

// Camera navigation: 0 world axes, 1 camera axes, 2 orbit.
inline std::int16_t CameraNavigationKind = 1;
// The edit mode's drag kind in state 1: 0 plain, 1 forward, 2 inverse
// kinematics.
inline std::int16_t KinematicsMode = 0;
// 1 while the tools work on the objects' own axis frames.
inline std::int16_t AxisEditing = 0;
// The move tool's axis or plane lock (0..5).
inline std::int16_t AxisLock = 0;
// Set by GrabCrosshairAtMouse when the press grabbed the pivot or the 3-D
// cursor crosshair; cleared by the viewport release.
inline std::int32_t CrosshairGrabbed = 0;
// A pick routine changed the selection.
inline std::uint8_t ChangeMade = 0;
// The axis-frame move was refused: the release records no undo step.
inline std::uint8_t AxisMoveRefused = 0;

// The point-and-facet mode: its tool (0 plain selection), the armed Alt
// drag tool, and a mesh change made by an Alt drag.
inline std::int16_t MeshEditTool = 0;
inline std::int16_t MeshEditAltDragArmed = 0;
inline std::uint8_t MeshDragChanged = 0;

// The camera toolbar's zoom field (0 while that toolbar is not built), and a
// value as the camera mode's fields show it.
inline std::int32_t CameraZoomField = 0;
std::string CameraModeNumberText(double value);

// ---- Handlers ---------------------------------------------------------------------
// Each gets the viewport's window.

void HandleCameraModeMouse(WindowId window);
void HandleEditModeMouse(WindowId window);
// Applies a drag's or a field's pending offsets (state 1 the selection or
// the material layer, state 2 the views).
void ApplyPendingOffsets();

// At a left press in the scale and rotate tools (their one world-axes
// pivot), the point and facet mode (the 3-D cursor while it is on) and the
// bone tool (its cursor, on the bones page): CrosshairGrabbed when the
// press lies within 16 pixels of the point.
void GrabCrosshairAtMouse(WindowId window);
void HandleScaleToolMouse(WindowId window);
void HandleRotateToolMouse(WindowId window);
// flag 0 the press call, -1 a move or a click.
void HandleMeshEditMouse(WindowId window, int flag);

}  // namespace hv
