// The rest frame of an object: the reference frame of its position and
// rotation keys. A frame whose axes are empty (a new top-level object) is
// the unit frame at the origin.
#pragma once

#include "core/frames.h"
#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// The unit frame: axes (1,0,0), (0,1,0), (0,0,1) from the origin.
AxisFrame UnitAxisFrame();
// Whether both the X and the Z vector of the frame are longer than 1e-9.
bool HasRestAxes(const AxisFrame& frame);
// The matrix that takes a world vector into rest coordinates (row vector
// times matrix) and its inverse, from the object's live rest frame.
void WorldToRestMatrix(int object, MatrixTable& out);
void RestToWorldMatrix(int object, MatrixTable& out);

// Whether every axis is longer than 1e-9.
bool UsableAxes(const FrameAxes& axes);
// The turn (rotation and matrix) from one set of axes onto another; none
// (angle 0, the identity) when either set has an empty axis, so an object
// without an axis frame only moves.
FrameToFrameResult TurnBetweenAxes(const FrameAxes& from, const FrameAxes& to);

}  // namespace hv
