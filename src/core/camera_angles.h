// Camera and light angles and the axis frames they stand for.
//
// The camera's orientation is three angles in degrees, each in (-180, 180]:
// CameraAngle1 the elevation (positive looking up, towards +y), CameraAngle2
// the turn about the vertical (0 looks along +z, -90 along +x), CameraAngle3
// the roll (positive from +x towards +y). Its frame's half-axes are R applied
// to (40, 0, 0), (0, 40, 0), (0, 0, 40), where R turns about axis 3 by
// -CameraAngle3, then about axis 1 by CameraAngle1, then about axis 2 by
// CameraAngle2. The view transform is the inverse: axis 2 by -CameraAngle2,
// axis 1 by -CameraAngle1, axis 3 by +CameraAngle3.
//
// A light has two direction angles in degrees (LightObjectReals of
// environment/lights.h): the elevation a1 above the x-z plane and the
// direction a2 within it from +x towards +z; it shines along
// (cos a1 cos a2, sin a1, cos a1 sin a2). A frame is built from them by
// turning about axis 1 by a1 and then about axis 2 by a2 - 90, which takes
// the frame's z axis from +z onto that direction. Rebuilt parallel-light
// frames have half-axes of 30.
//
// For parallel lights the angles are the master (the display frame is
// rebuilt from them at render set-up); for spot lights and the camera the
// frame is: after a tool, animation or aiming turns it, the caller reads the
// angles back.
//
// Main thread only. The reading operations use record-form rotations and
// leave TransformMatrix and CurrentMatrix alone, so they may run between a
// caller's LoadTransformMatrix and its TransformPoint calls.
#pragma once

#include <array>
#include <cstdint>

#include "core/maths.h"

namespace hv {

// ---- Camera state ------------------------------------------------------------

// The zoom in percent (">CAMERA_FOCUS") and the image distance; with the
// viewport's size they give the camera view's focal factor.
inline double CameraZoom = 100;
inline double CameraImageDistance = 2000;

inline double CameraAngle1 = 0;
inline double CameraAngle2 = 0;
inline double CameraAngle3 = 0;
// Their frame-0 copy (the modelling state, kept and restored with the
// camera's base state), in reverse order: [0] angle 3, [1] angle 2, [2]
// angle 1.
inline std::array<double, 3> CameraAngle0{};
// The three angles read from the display frame (after animation and aim);
// index 0 is the first angle.
inline std::array<double, 3> CameraAngleDisplay{};

// The view rotation in three tables: [0] about axis 1 by -CameraAngle1,
// [1] about axis 2 by -CameraAngle2, [2] about axis 3 by +CameraAngle3. The
// viewports and the renderer multiply the display tables, axis 2 first,
// then axis 1, then axis 3, into TransformMatrix.
inline std::array<MatrixTable, 3> CameraRotation{};
inline std::array<MatrixTable, 3> CameraRotationDisplay{};

// The half-axis length of the camera frame and of rebuilt light frames.
constexpr double CameraHalfAxis = 40;
constexpr double LightHalfAxis = 30;


// ---- Camera ------------------------------------------------------------------

// CameraAngle1..3 from the current frame of CurrentCamera; rebuilds
// CameraRotation.
void ReadCameraAngles();
// CameraAngleDisplay from the camera's display frame; rebuilds
// CameraRotationDisplay.
void ReadDerivedCameraAngles();
// Rebuilds points 0..5 of the camera's current frame about its origin
// (point 6) from CameraAngle1..3. Leaves the turned half-axis vectors in
// FrameToAxes and the rotation R in TransformMatrix, loaded.
void SetCameraAxesFromAngles();

// The light functions over these frames live with the lights
// (environment/light_angles.h); turning a light with its subtree lives with
// the rotate tool (edit/light_turn.h).

}  // namespace hv
