// The edit mode's drags: the move of the selection (or of the current
// material layer's placement) by the mouse under the axis system, the axis
// lock and snapping, and the move of the active object's own axis frame.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "platform/window.h"

namespace hv {

// The view kind of the viewport the move drag started in.
inline std::int16_t DragViewKind = 0;
// The keyed-object warning of the axis-frame move is shown once a run.
inline std::uint8_t KeyedAxisWarningPending = 1;

// The offset of one mouse step (pixels right, down) under the axis system
// and lock: own axes (the active object's unit axes, or the given layer
// axes) or the world axes of the view kind.
Coords3 DragStepOffset(int viewKind, double dxPixels, double dyPixels, bool ownAxes,
                       const std::array<Coords3, 3>& axes);
// One step of the move drag (the first call of a drag only records the
// position).
void DragMoveSelection(WindowId window);
// A change of the object's own axis frame with keys on its position,
// rotation, scale or path tracks is refused once a run with the keys
// message; true when this call refused it.
bool KeyedAxisFrameWarned(int object);
// command 0: the interactive drag (a loop of its own until the buttons are
// released); 23, 25, 31 (the X, Y, Z fields) and 27 (Apply) move the frame
// so that its origin goes to the point. False when refused.
bool MoveObjectAxisFrame(WindowId window, int command, double x, double y, double z);
// The kinematics drags of the active object (one call per move event; the
// first call of a drag puts the dragged point under the mouse at the
// joint's depth). A drag of an object outside a hierarchy, or forward of a
// locked joint, is cancelled (NavigateOp -1).
void DragForwardKinematics(WindowId window);
void DragInverseKinematics(WindowId window);
// The target of a kinematics event: the mouse in the world, keeping the
// dragged point's depth (and with an axis lock one screen axis) in an axis
// view, on the mouse ray at the dragged point's depth in the camera view.
bool KinematicsTarget(WindowId window, Coords3& target);
// The active object's unit axes (x, y, z).
std::array<Coords3, 3> ActiveObjectUnitAxes();
// The rubber band or click selection of points and facets that a mode's
// mouse handler runs when the event is no drag of its own: false (and
// nothing done) when the event is neither a band nor a click at the point
// or facet level. When the selection changed its undo step is recorded and
// afterChange (may be null) brings the mode's panel up to date.
bool RunToolBandSelection(WindowId window, void (*afterChange)());
// A grabbed point (the tools' pivot, a 3-D cursor) follows the mouse in the
// view's plane, held within the world bound; part 0 both screen axes, 1
// across only, 2 down only (3 and more: both). With snapping on it snaps
// from where the press took it (the anchor GrabCrosshairAtMouse stored).
// False, the point unchanged, in a camera view.
bool FollowMouseInView(WindowId window, int part, Coords3& point);

}  // namespace hv
