/*
 * Converts between the current camera's axis frame and three angles in degrees. Both readers pass
 * a frame through ReadCameraFrame, which undoes turn, elevation and roll one after another and
 * fills the inverse rotation tables. The setter composes the forward rotation and rewrites the
 * frame's six axis ends about its origin. It leaves CameraRotation alone, so those tables match
 * the new angles after ReadCameraAngles has run.
 */
#include "core/camera_angles.h"

#include <cmath>
#include <vector>

#include "core/frames.h"
#include "core/scene.h"

namespace hv {

namespace {

Vector3 FramePoint(const AxisFrame& frame, int point) {
  return {frame[point][0], frame[point][1], frame[point][2]};
}
// Spans minus end to plus end, twice the half-axis, and stays unnormalised because only angles are
// taken from it.
Vector3 FrameAxis(const AxisFrame& frame, int minusEnd) {
  const Vector3 from = FramePoint(frame, minusEnd), to = FramePoint(frame, minusEnd + 1);
  return {to.x - from.x, to.y - from.y, to.z - from.z};
}

Matrix3x3 AxisRecord(int axis, double angle) {
  Matrix3x3 r;
  SetAxisRotation3x3(axis, angle, r);
  return r;
}

// ---- Camera --------------------------------------------------------------------

// The camera's three angles of a frame, wrapped, with the three view tables.
void ReadCameraFrame(const AxisFrame& frame, double angles[3], std::array<MatrixTable, 3>& tables) {
  Vector3 x = FrameAxis(frame, 0);
  Vector3 z = FrameAxis(frame, 4);
  // Turn Z about the vertical into the y-z plane (Z.z >= 0), then level it;
  // what is left of X's direction is the roll.
  const double c = AngleOfVector(z.z, z.x);
  const Matrix3x3 turn = AxisRecord(2, c);
  TransformVector3x3(x, turn);
  TransformVector3x3(z, turn);
  const double d = AngleOfVector(z.z, z.y);
  // Only X needs levelling, since Z has already yielded both of its angles.
  TransformVector3x3(x, AxisRecord(1, -d));
  const double e = AngleOfVector(x.x, x.y);
  angles[0] = WrapAngle180(d * RadiansToDegrees);
  // A Z axis along +x has c = 90 degrees, giving a second angle of -90.
  angles[1] = WrapAngle180(-c * RadiansToDegrees);
  angles[2] = WrapAngle180(e * RadiansToDegrees);
  SetAxisRotationMatrix(1, -angles[0] * DegreesToRadians, tables[0]);
  SetAxisRotationMatrix(2, -angles[1] * DegreesToRadians, tables[1]);
  SetAxisRotationMatrix(3, angles[2] * DegreesToRadians, tables[2]);
}

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

// ---- Camera --------------------------------------------------------------------

void ReadCameraAngles() {
  if (!ValidObject(CurrentCamera)) return;
  double angles[3];
  ReadCameraFrame(ObjectAxisFrame[CurrentCamera], angles, CameraRotation);
  CameraAngle1 = angles[0];
  CameraAngle2 = angles[1];
  CameraAngle3 = angles[2];
}

void ReadDerivedCameraAngles() {
  if (!ValidObject(CurrentCamera)) return;
  double angles[3];
  ReadCameraFrame(ObjectAxisFrameDisplay[CurrentCamera], angles, CameraRotationDisplay);
  CameraAngleDisplay = {angles[0], angles[1], angles[2]};
}

void SetCameraAxesFromAngles() {
  FrameToAxes[0] = {CameraHalfAxis, 0, 0};
  FrameToAxes[1] = {0, CameraHalfAxis, 0};
  FrameToAxes[2] = {0, 0, CameraHalfAxis};
  MatrixTable about1, about2, about3, partial;
  SetAxisRotationMatrix(1, CameraAngle1 * DegreesToRadians, about1);
  SetAxisRotationMatrix(2, CameraAngle2 * DegreesToRadians, about2);
  SetAxisRotationMatrix(3, -CameraAngle3 * DegreesToRadians, about3);
  // The right-hand factor acts first: axis 3, then 1, then 2. Swapping operands would change the
  // orientation.
  MultiplyMatrices(about1, about3, partial);
  MultiplyMatrices(about2, partial, TransformMatrix);
  LoadTransformMatrix();
  for (Vector3& v : FrameToAxes) TransformPoint(v.x, v.y, v.z);
  // Without a valid camera FrameToAxes and TransformMatrix are still set; only the frame is
  // skipped.
  if (!ValidObject(CurrentCamera)) return;
  AxisFrame& frame = ObjectAxisFrame[CurrentCamera];
  const Coords3 o = frame[6];
  for (int k = 0; k < 3; ++k) {
    const Vector3& u = FrameToAxes[k];
    // With zero angles and an origin x of 10, points 0 and 1 get x = -30 and 50.
    frame[2 * k] = {o[0] - u.x, o[1] - u.y, o[2] - u.z};
    frame[2 * k + 1] = {o[0] + u.x, o[1] + u.y, o[2] + u.z};
  }
}

}  // namespace hv
