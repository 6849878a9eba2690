// Moving the view camera: the mouse's pan, dolly and orbit steps in camera
// viewports, the camera mode's position arrows, aiming, and the 3 x 3
// inverse several subsystems use. The camera's position is the centre of
// the camera object (CurrentCamera); its orientation CameraAngle1..3
// (core/camera_angles.h), kept in step with the object's axis frame.
// Main thread only.
#pragma once

#include <array>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// The world-space move waiting for ApplyCameraMove, the orbit step in
// degrees, and the determinant of the last matrix InvertMatrix3x3 saw.
inline Coords3 CameraMoveDelta{};
inline double OrbitAngle = 0;
inline double InverseDeterminant = 0;

// The camera's position (its object's centre), (0, 0, 0) without one.
Coords3 CameraPosition();
// Moves the camera object so that its centre is the point, each
// coordinate kept within +-WorldHalfLimit, and keys it with
// CameraKeyTracks; the view's derived state follows.
void PlaceCamera(const Coords3& position);
// The mouse step's delta (pixels right and up) as NavigateCamera takes it
// for the navigation kind (0 world, 1 camera axes, 2 orbit) and the drag
// kind (depth: an Alt, right-button or both-button depth drag).
Coords3 NavigationDelta(int kind, bool depth, double dxPixels, double dyPixels, double zoom);
// One navigation step in CameraNavigationKind.
void NavigateCamera(double dx, double dy, double dz);
void ApplyCameraMove();
// kind 1 about the camera's own horizontal axis, 2 about the vertical
// axis, both through the selection centre (the origin without one), by
// OrbitAngle degrees.
void OrbitCamera(int kind);
// Rebuilds the rotation tables and the camera object's frame from the
// angles, and the view's derived camera from them.
void SyncCameraFromAngles();
// Inverts the 3 x 3 part of the table in place; a singular matrix stays.
void InvertMatrix3x3(MatrixTable& m);

}  // namespace hv
