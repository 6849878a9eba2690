// Rest frames and their matrices.
#include "animation/rest_frame.h"

#include <cmath>

#include "core/frames.h"

namespace hv {

namespace {

// Builds matrices between world and rest coordinates from an object's rest frame, and the turn
// that carries one set of axes onto another. Each axis is the end point minus the start point,
// entries 2a + 1 and 2a, so where the frame stands has no effect on the result. Axes no longer
// than 1e-9 count as empty and lead to the identity.
Coords3 AxisVector(const AxisFrame& f, int axis) {
  return {f[2 * axis + 1][0] - f[2 * axis][0], f[2 * axis + 1][1] - f[2 * axis][1],
          f[2 * axis + 1][2] - f[2 * axis][2]};
}

double Length(const Coords3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

AxisFrame UnitAxisFrame() {
  AxisFrame f{};
  f[1] = {1, 0, 0};
  f[3] = {0, 1, 0};
  f[5] = {0, 0, 1};
  return f;
}

// Y goes untested because the two matrix functions hand only X and Z to the orientation helpers.
bool HasRestAxes(const AxisFrame& frame) {
  return Length(AxisVector(frame, 0)) > 1e-9 && Length(AxisVector(frame, 2)) > 1e-9;
}

bool UsableAxes(const FrameAxes& axes) {
  for (const Vector3& v : axes)
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) <= 1e-9) return false;
  return true;
}

FrameToFrameResult TurnBetweenAxes(const FrameAxes& from, const FrameAxes& to) {
  // A caller can apply the returned matrix without testing for empty axes itself.
  if (!UsableAxes(from) || !UsableAxes(to)) return FrameToFrame(from, from, 0);
  return FrameToFrame(from, to, FrameComputeRotation | FrameWriteMatrix);
}

void WorldToRestMatrix(int object, MatrixTable& out) {
  const AxisFrame& f = ObjectRestAxisFrame[object];
  if (!HasRestAxes(f)) {
    SetIdentityMatrix(out);
    return;
  }
  const Coords3 x = AxisVector(f, 0), z = AxisVector(f, 2);
  OrientationFromAxes(x[0], x[1], x[2], z[0], z[1], z[2], out);
}

void RestToWorldMatrix(int object, MatrixTable& out) {
  const AxisFrame& f = ObjectRestAxisFrame[object];
  if (!HasRestAxes(f)) {
    SetIdentityMatrix(out);
    return;
  }
  const Coords3 x = AxisVector(f, 0), z = AxisVector(f, 2);
  InverseOrientationFromAxes(x[0], x[1], x[2], z[0], z[1], z[2], out);
}

}  // namespace hv
