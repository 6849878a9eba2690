// The editing modes' mouse handlers as the viewport events call them, with
// the mode words those events read: the camera and edit modes (picking,
// navigation, rubber band, drag transforms), the scale and rotate tools
// with their crosshair, and the point-and-facet mode.
//
// This is the least form until the modes handle the mouse: the handlers
// take the call without changing the scene, except that a drag handler
// marks the gesture as a drag (DragMoved) as the real ones do, so that the
// release classifies it, and the camera navigation leaves its undo title
// for the release; the picks select nothing and keep no last pick.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace hv {

// ---- Mode words ----------------------------------------------------------------

// Camera navigation: 0 world axes, 1 camera axes, 2 orbit.
inline std::int16_t CameraNavigationKind = 0;
// The edit mode's drag kind in state 1: 0 plain, 1 forward, 2 inverse
// kinematics.
inline std::int16_t KinematicsMode = 0;
// 1 while the tools work on the objects' own axis frames.
inline std::int16_t AxisEditing = 0;
// The move tool's axis or plane lock (0..5); 3 locks none.
inline std::int16_t AxisLock = 0;
// Set by GrabCrosshairAtMouse when the press grabbed the pivot or the 3-D
// cursor crosshair; cleared by the viewport release.
inline std::int32_t CrosshairGrabbed = 0;
// A pick routine changed the selection.
inline std::uint8_t ChangeMade = 0;

// The point-and-facet mode: its tool (0 plain selection), the armed Alt
// drag tool, and a mesh change made by an Alt drag.
inline std::int16_t MeshEditTool = 0;
inline std::int16_t MeshEditAltDragArmed = 0;
inline std::uint8_t MeshDragChanged = 0;

// The last point or facet click pick, kept for the wheel's repeat in depth.
struct SubPickRecord {
  int kind = 0;  // 0 none, 1 a point, 2 a facet
  int element = 0;
  bool added = false;  // the pick added or selected (false: it removed)
  WindowId window = 0;
  int viewKind = 0;
  int x = 0, y = 0;
};
inline SubPickRecord LastSubPick;
// +1 forward, -1 back while a wheel repeat runs; 0 for a real click.
inline int SubPickDirection = 0;

// The camera toolbar's zoom field (0 while that toolbar is not built), and a
// value as the camera mode's fields show it.
inline std::int32_t CameraZoomField = 0;
std::string CameraModeNumberText(double value);

// ---- Handlers ---------------------------------------------------------------------
// Each gets the viewport's window; the mouse is in MouseX, MouseY.

void HandleCameraModeMouse(WindowId window);
void HandleEditModeMouse(WindowId window);
// Click selection of the object under the mouse by NavigateOp.
void PickObjectAtMouse(WindowId window);
// Moves the axis views' centre by the mouse delta along the unlocked axes.
void DragViewCentre(WindowId window);
// Applies a drag's pending offsets (state 1 the selection, 2 the views).
void ApplyPendingOffsets();
// Shows the selection's position in the coordinate fields.
void ShowSelectionCoordinates(int kind);

void GrabCrosshairAtMouse(WindowId window);
void HandleScaleToolMouse(WindowId window);
void HandleRotateToolMouse(WindowId window);
// flag 0 the press call, -1 a move or a click.
void HandleMeshEditMouse(WindowId window, int flag);

// Select (add) or deselect the point or facet under the remembered click.
void PickPointAtClick(const SubPickRecord& pick);
void PickFacetAtClick(const SubPickRecord& pick);
void UnpickPointAtClick(const SubPickRecord& pick);
void UnpickFacetAtClick(const SubPickRecord& pick);

}  // namespace hv
