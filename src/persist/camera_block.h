// The camera's own tags in its object block (">BEGIN_OBJECT_CAMERA" ..
// ">END_OBJECT_CAMERA"; the frame and the reader's entry point are in
// project_blocks.h), the camera state they carry, and the axis-frame and
// move helpers that the light block shares.
#pragma once

#include <array>

#include "core/camera_angles.h"
#include "core/scene.h"

namespace hv {

// ---- Camera state --------------------------------------------------------------

// CameraZoom, CameraImageDistance and the frame-0 angles CameraAngle0 live
// with the camera angles (core/camera_angles.h).

// ---- Shared helpers (every object block) --------------------------------------------

// Four x;y;z lines: the frame's origin (point 6), then points 1, 3 and 5
// less the origin.
void WriteAxisFrameLines(const AxisFrame& frame);
// Reads them back: the origin o into point 6 and for the three vectors
// v1..v3 points 2k-2 = o - vk and 2k-1 = o + vk.
void ReadAxisFrameLines(AxisFrame& frame);
// Seven x;y;z lines, points 0..6 as they stand (older files).
void ReadAxisFramePoints(AxisFrame& frame);
// The x;y;z line of the three joint angles and the three a;b lines of the
// joint limits, and their readers.
void WriteJointLines(int object);
void ReadJointAngleLine(int object);
void ReadJointLimitLines(int object);
// Moves every part of a newly read object by (dx, dy, dz) at frame 0: its
// points, box, box frame, centre, both axis frames and its layer
// placements.
void MoveLoadedObject(int object, double dx, double dy, double dz);

}  // namespace hv
