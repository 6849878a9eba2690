// Light angles and frames (light_angles.h).
#include "environment/light_angles.h"

#include <cmath>

#include "core/camera_angles.h"
#include "core/frames.h"
#include "core/maths.h"
#include "core/scene.h"
#include "environment/lights.h"

namespace hv {

namespace {

// Converts between a light's axis frame and its two direction angles, for the current and the
// display state alike. Points 0..5 of a frame are the minus and plus ends of the x, y and z axes,
// and point 6 is the origin. The reading functions take the z axis through FrameAxis, get the
// angles from AnglesOfDirection, store them and refresh the direction vector in lights.cpp. The
// setting functions go the other way and turn the frame's points, leaving the stored angles and
// direction vectors to the caller.
Vector3 FrameAxis(const AxisFrame& frame, int minusEnd) {
  return {frame[minusEnd + 1][0] - frame[minusEnd][0], frame[minusEnd + 1][1] - frame[minusEnd][1],
          frame[minusEnd + 1][2] - frame[minusEnd][2]};
}

struct LightAngles {
  double first, second;
};

// The two angles of direction v; k settles a vertical (or zero) direction.
LightAngles AnglesOfDirection(Vector3 v, const Vector3& k) {
  // The tilt axis lies across v in the horizontal plane.
  Vector3 tilt{-v.z, 0, v.x};
  // A vertical v has no horizontal part, so the axis built from it vanishes and the reference axis
  // takes over.
  if (std::fabs(tilt.x) < 0.0001 && std::fabs(tilt.y) < 0.0001 && std::fabs(tilt.z) < 0.0001)
    tilt = k;
  const double t = AngleOfVector(std::sqrt(v.x * v.x + v.z * v.z), v.y);
  Matrix3x3 level;
  // Levelling v by its elevation t brings it into the horizontal plane, so even a vertical
  // direction then has a heading to read.
  SetArbitraryAxisRotation3x3(tilt.x, tilt.y, tilt.z, t, level);
  TransformVector3x3(v, level);
  const double u = AngleOfVector(v.z, v.x);
  // 90 - u turns a heading counted from +z into one counted from +x: v = (0, 0, 1) gives (0, 90)
  // and v = (1, 0, 0) gives (0, 0).
  return {WrapAngle180(t * RadiansToDegrees), WrapAngle180(90 - u * RadiansToDegrees)};
}

// The rotation of a light frame built from its angles: axis 1 by a1, then
// axis 2 by a2 - 90, as a table of its own (the caller's loaded matrix is
// left alone).
MatrixTable LightFrameRotation(double a1, double a2) {
  MatrixTable first, second, product;
  SetAxisRotationMatrix(1, a1 * DegreesToRadians, first);
  // An unturned cross has its z axis along +z, which is the direction (0, 90); taking off 90 makes
  // that case no rotation at all.
  SetAxisRotationMatrix(2, (a2 - 90) * DegreesToRadians, second);
  MultiplyMatrices(second, first, product);
  return product;
}

void ResetCross(AxisFrame& frame) {
  const Coords3 o = frame[6];
  for (int p = 0; p < 6; ++p) frame[p] = o;
  frame[0][0] = o[0] - LightHalfAxis;
  frame[1][0] = o[0] + LightHalfAxis;
  frame[2][1] = o[1] - LightHalfAxis;
  frame[3][1] = o[1] + LightHalfAxis;
  frame[4][2] = o[2] - LightHalfAxis;
  frame[5][2] = o[2] + LightHalfAxis;
}

// Points 0..5 turned about point 6 by the table (row vector times table).
void TurnAboutOrigin(AxisFrame& frame, const MatrixTable& t) {
  const Coords3 o = frame[6];
  for (int p = 0; p < 6; ++p) {
    // All three offsets are taken before the point is written, as each new coordinate depends on
    // the three old ones.
    const double x = frame[p][0] - o[0], y = frame[p][1] - o[1], z = frame[p][2] - o[2];
    frame[p][0] = o[0] + x * t[1][1] + y * t[2][1] + z * t[3][1];
    frame[p][1] = o[1] + x * t[1][2] + y * t[2][2] + z * t[3][2];
    frame[p][2] = o[2] + x * t[1][3] + y * t[2][3] + z * t[3][3];
  }
}

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

void ReadLightAngles(int light, int source, double dx, double dy, double dz) {
  if (!ValidObject(light)) return;
  Vector3 v, k;
  if (source == 0) {
    v = FrameAxis(ObjectAxisFrame[light], 4);
    k = FrameAxis(ObjectAxisFrame[light], 0);
  } else {
    v = {dx, dy, dz};
    Vector3 n = v;
    NormalizeVector(n.x, n.y, n.z);
    // Both choices of k are perpendicular to n; close to the z axis (n.y, -n.x, 0) would shrink to
    // nearly nothing, so the other one is used. For n = (0, 1, 0) k is (1, 0, 0).
    if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
      k = {-n.z, 0, n.x};
    else
      k = {n.y, -n.x, 0};
  }
  const LightAngles a = AnglesOfDirection(v, k);
  LightObjectReals[light][LightAngle1] = a.first;
  LightObjectReals[light][LightAngle2] = a.second;
  SetLightDirection(light, a.first, a.second);
}

void ReadDerivedLightAngles(int light) {
  if (!ValidObject(light)) return;
  const AxisFrame& frame = ObjectAxisFrameDisplay[light];
  const LightAngles a = AnglesOfDirection(FrameAxis(frame, 4), FrameAxis(frame, 0));
  LightObjectReals[light][LightAngle1Display] = a.first;
  LightObjectReals[light][LightAngle2Display] = a.second;
  SetDerivedLightDirection(light, a.first, a.second);
}

void SetLightAxesFromAngles(int light, double a1, double a2) {
  if (!ValidObject(light)) return;
  AxisFrame& frame = ObjectAxisFrame[light];
  // Without the reset the turn adds to the frame's present attitude, so a second call with the
  // same angles turns a lamp or spot again, while a parallel light ends up the same.
  if (LightMode[light] == LightParallel) ResetCross(frame);
  TurnAboutOrigin(frame, LightFrameRotation(a1, a2));
}

void SetDerivedLightAxesFromAngles(int light, double a1, double a2) {
  if (!ValidObject(light)) return;
  AxisFrame& frame = ObjectAxisFrameDisplay[light];
  ResetCross(frame);
  TurnAboutOrigin(frame, LightFrameRotation(a1, a2));
}

}  // namespace hv
