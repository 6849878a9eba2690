#include "core/camera_angles.h"

#include <cmath>
#include <vector>

#include "core/frames.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/rotate_tool.h"
#include "environment/lights.h"
#include "scenetree/hierarchy.h"

namespace hv {

namespace {

Vector3 FramePoint(const AxisFrame& frame, int point) {
  return {frame[point][0], frame[point][1], frame[point][2]};
}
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
  TransformVector3x3(x, AxisRecord(1, -d));
  const double e = AngleOfVector(x.x, x.y);
  angles[0] = WrapAngle180(d * RadiansToDegrees);
  angles[1] = WrapAngle180(-c * RadiansToDegrees);
  angles[2] = WrapAngle180(e * RadiansToDegrees);
  SetAxisRotationMatrix(1, -angles[0] * DegreesToRadians, tables[0]);
  SetAxisRotationMatrix(2, -angles[1] * DegreesToRadians, tables[1]);
  SetAxisRotationMatrix(3, angles[2] * DegreesToRadians, tables[2]);
}

// ---- Lights --------------------------------------------------------------------

struct LightAngles {
  double first, second;
};

// The two angles of direction v; k settles a vertical (or zero) direction.
LightAngles AnglesOfDirection(Vector3 v, const Vector3& k) {
  // The tilt axis lies across v in the horizontal plane.
  Vector3 tilt{-v.z, 0, v.x};
  if (std::fabs(tilt.x) < 0.0001 && std::fabs(tilt.y) < 0.0001 && std::fabs(tilt.z) < 0.0001)
    tilt = k;
  const double t = AngleOfVector(std::sqrt(v.x * v.x + v.z * v.z), v.y);
  Matrix3x3 level;
  SetArbitraryAxisRotation3x3(tilt.x, tilt.y, tilt.z, t, level);
  TransformVector3x3(v, level);
  const double u = AngleOfVector(v.z, v.x);
  return {WrapAngle180(t * RadiansToDegrees), WrapAngle180(90 - u * RadiansToDegrees)};
}

// The rotation of a light frame built from its angles: axis 1 by a1, then
// axis 2 by a2 - 90, as a table of its own (the caller's loaded matrix is
// left alone).
MatrixTable LightFrameRotation(double a1, double a2) {
  MatrixTable first, second, product;
  SetAxisRotationMatrix(1, a1 * DegreesToRadians, first);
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
    const double x = frame[p][0] - o[0], y = frame[p][1] - o[1], z = frame[p][2] - o[2];
    frame[p][0] = o[0] + x * t[1][1] + y * t[2][1] + z * t[3][1];
    frame[p][1] = o[1] + x * t[1][2] + y * t[2][2] + z * t[3][2];
    frame[p][2] = o[2] + x * t[1][3] + y * t[2][3] + z * t[3][3];
  }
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
  MultiplyMatrices(about1, about3, partial);
  MultiplyMatrices(about2, partial, TransformMatrix);
  LoadTransformMatrix();
  for (Vector3& v : FrameToAxes) TransformPoint(v.x, v.y, v.z);
  if (!ValidObject(CurrentCamera)) return;
  AxisFrame& frame = ObjectAxisFrame[CurrentCamera];
  const Coords3 o = frame[6];
  for (int k = 0; k < 3; ++k) {
    const Vector3& u = FrameToAxes[k];
    frame[2 * k] = {o[0] - u.x, o[1] - u.y, o[2] - u.z};
    frame[2 * k + 1] = {o[0] + u.x, o[1] + u.y, o[2] + u.z};
  }
}

// ---- Lights --------------------------------------------------------------------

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
  if (LightMode[light] == LightParallel) ResetCross(frame);
  TurnAboutOrigin(frame, LightFrameRotation(a1, a2));
}

void SetDerivedLightAxesFromAngles(int light, double a1, double a2) {
  if (!ValidObject(light)) return;
  AxisFrame& frame = ObjectAxisFrameDisplay[light];
  ResetCross(frame);
  TurnAboutOrigin(frame, LightFrameRotation(a1, a2));
}

void TurnLightAngle(int light, int which, double delta) {
  if (!ValidObject(light)) return;
  const double b = LightObjectReals[light][LightAngle1];
  const double c = LightObjectReals[light][LightAngle2] - 90;
  const double newB = which == 0 ? b + delta : b;
  const double newC = which == 0 ? c : c + delta;
  // Undo the present direction, then apply the new one.
  MatrixTable undo2, undo1, redo1, redo2, partial, partial2;
  SetAxisRotationMatrix(2, -c * DegreesToRadians, undo2);
  SetAxisRotationMatrix(1, -b * DegreesToRadians, undo1);
  SetAxisRotationMatrix(1, newB * DegreesToRadians, redo1);
  SetAxisRotationMatrix(2, newC * DegreesToRadians, redo2);
  MultiplyMatrices(undo1, undo2, partial);
  MultiplyMatrices(redo1, partial, partial2);
  MultiplyMatrices(redo2, partial2, TransformMatrix);

  const Coords3& origin = ObjectAxisFrame[light][6];
  RotationPivot = {origin[0], origin[1], origin[2]};

  // Select exactly the light's subtree for the object rotation, and put the
  // group's selection back afterwards.
  const int group = CurrentObjectGroup;
  const std::int32_t activeBefore = GroupActiveObject[group];
  const auto subSelectionBefore = AnySubSelection;
  const int first = ListPositionOfObject(light);
  const int last = first >= 1 ? SubtreeEndPosition(first) : 0;
  std::vector<std::uint8_t> wasSelected(std::size_t(ObjectCount) + 1, 0);
  for (int m = 1; m <= ObjectCount; ++m) {
    if (!ObjectSelectedInGroup[m][group]) continue;
    ObjectSelectedInGroup[m][group] = 0;
    wasSelected[m] = 1;
  }
  if (first >= 1) {
    for (int i = first; i <= last && i <= ObjectCount; ++i) {
      const int m = ObjectTreeOrder[i];
      if (m >= 1 && m <= ObjectCount) ObjectSelectedInGroup[m][group] = 1;
    }
  } else {
    // A light missing from the hierarchy list still turns, on its own.
    ObjectSelectedInGroup[light][group] = 1;
  }
  GroupActiveObject[group] = light;

  HasEditTarget = 1;
  AnySubSelection = 0;
  LightTurnActive = 0xff;
  ApplyToolRotation();
  LightTurnActive = 0;
  AnySubSelection = subSelectionBefore;

  GroupActiveObject[group] = activeBefore;
  for (int m = 1; m <= ObjectCount; ++m) ObjectSelectedInGroup[m][group] = wasSelected[m];
}

}  // namespace hv
