// Camera navigation (camera_navigation.h) and the camera services of the
// edit mode (edit_mode.h).
#include "edit/camera_navigation.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/bounds.h"
#include "core/camera_angles.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/viewport_mouse.h"
#include "environment/lights.h"
#include "persist/view_combos.h"

namespace hv {

namespace {

// CurrentCamera indexes the per-object tables, so this is tested before they are touched.
bool HaveCamera() { return CurrentCamera >= 1 && CurrentCamera <= ObjectCount; }

Coords3 Unit(const Coords3& a, const Coords3& b) {
  Coords3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Coinciding points give the zero vector instead of a division by zero.
  if (l > 0)
    for (double& c : d) c /= l;
  return d;
}

// Turns v about the unit axis u by the angle (radians), right-handed.
Coords3 TurnAbout(const Coords3& v, const Coords3& u, double angle) {
  // Rodrigues' formula: v cos + (u x v) sin + u (u . v)(1 - cos). It holds only for a u of length
  // 1. Turning (1, 0, 0) about (0, 0, 1) by 90 degrees gives (0, 1, 0).
  const double c = std::cos(angle), s = std::sin(angle);
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const Coords3 x{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  Coords3 r{};
  for (int k = 0; k < 3; ++k) r[std::size_t(k)] = v[std::size_t(k)] * c + x[std::size_t(k)] * s + u[std::size_t(k)] * dot * (1 - c);
  return r;
}

// The display state of the camera follows its current state (at an
// animation frame the evaluation does it).
void SyncCameraDisplay() {
  if (!HaveCamera()) return;
  if (CurrentFrame == 0) {
    ObjectAxisFrameDisplay[CurrentCamera] = ObjectAxisFrame[CurrentCamera];
    ObjectCentreDisplay[CurrentCamera] = ObjectCentre[CurrentCamera];
    ObjectBoxDisplay[CurrentCamera] = ObjectBox[CurrentCamera];
    ObjectBoxFrameDisplay[CurrentCamera] = ObjectBoxFrame[CurrentCamera];
    for (int p = ObjectFirstPoint[CurrentCamera]; p <= ObjectLastPoint[CurrentCamera]; ++p) {
      PointDisplayX[p] = PointX[p];
      PointDisplayY[p] = PointY[p];
      PointDisplayZ[p] = PointZ[p];
    }
  }
  ReadDerivedCameraAngles();
}

}  // namespace

Coords3 CameraPosition() { return HaveCamera() ? ObjectCentre[CurrentCamera] : Coords3{0, 0, 0}; }

void PlaceCamera(const Coords3& position) {
  if (!HaveCamera()) return;
  constexpr double H = WorldHalfLimit;
  const Coords3 c = ObjectCentre[CurrentCamera];
  // MoveObjectByDelta takes its distance from PendingOffset, so the value there is borrowed and
  // put back afterwards. The target is clamped first and then made relative: a centre at x = 10
  // and a target of 25 give an offset of 15.
  const auto kept = PendingOffset;
  for (int k = 0; k < 3; ++k)
    PendingOffset[std::size_t(k)] = std::clamp(position[std::size_t(k)], -H, H) - c[std::size_t(k)];
  MoveObjectByDelta(CurrentCamera, true, true);
  PendingOffset = kept;
  ObjectChanged[CurrentCamera] = 1;
  // The mask comes from CameraKeyTracks, which the caller must have set; angles that are to be
  // keyed as well must be final by now.
  SetCameraKeys(CameraKeyTracks);
  SyncCameraDisplay();
}

Coords3 NavigationDelta(int kind, bool depth, double dx, double dy, double zoom) {
  // Drags shrink as the zoom grows: at zoom 100 the factor is 0.5, so 10 units of drag move by 5,
  // and at 200 by 2.5. A zoom of 0 or less counts as 100.
  const double f = 50.0 / (zoom > 0 ? zoom : 100);
  if (kind != 2) return depth ? Coords3{f * dx, 0, f * dy} : Coords3{f * dx, f * dy, 0};
  // Kind 2 keeps only the larger component, x on a tie. It stays unscaled here because
  // NavigateCamera uses it as an orbit angle in degrees.
  if (!depth) return std::abs(dx) >= std::abs(dy) ? Coords3{dx, 0, 0} : Coords3{0, dy, 0};
  const double gx = f * dx, gy = f * dy;
  return {0, 0, std::abs(gx) >= std::abs(gy) ? gx : gy};
}

void ApplyCameraMove() {
  Coords3 p = CameraPosition();
  for (int k = 0; k < 3; ++k) p[std::size_t(k)] += CameraMoveDelta[std::size_t(k)];
  PlaceCamera(p);
}

void NavigateCamera(double dx, double dy, double dz) {
  if (!HaveCamera()) return;
  const int kind = CameraNavigationKind;
  // Kind 0 moves along the world axes and kind 1 along the camera's own. Kind 2 orbits, except
  // that a dz moves along the camera's axes; of dx and dy only one orbits, dx first.
  if (kind == 0) {
    CameraMoveDelta = {dx, dy, dz};
    ApplyCameraMove();
  } else if (kind == 1 || dz != 0) {
    const AxisFrame& f = ObjectAxisFrame[CurrentCamera];
    // The frame holds points, not directions: entry 6 is the origin, so each axis is the unit
    // vector from there.
    const Coords3 right = Unit(f[6], f[1]), up = Unit(f[6], f[3]), ahead = Unit(f[6], f[5]);
    for (int k = 0; k < 3; ++k)
      CameraMoveDelta[std::size_t(k)] = dx * right[std::size_t(k)] + dy * up[std::size_t(k)] + dz * ahead[std::size_t(k)];
    ApplyCameraMove();
  } else if (dx != 0) {
    OrbitAngle = dx;
    OrbitCamera(2);
  } else if (dy != 0) {
    OrbitAngle = -dy;
    OrbitCamera(1);
  }
}

void OrbitCamera(int kind) {
  if (!HaveCamera()) return;
  Coords3 c{0, 0, 0};
  // The result may be ignored: with nothing to centre on, c stays at 0 and the camera orbits the
  // world origin.
  ComputeSelectionCentre(c[0], c[1], c[2]);
  const Coords3 p = CameraPosition();
  const Coords3 d{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  Coords3 q{};
  if (kind == 1) {
    AxisFrame& f = ObjectAxisFrame[CurrentCamera];
    const Coords3 axis = Unit(f[6], f[1]);
    const double a = -OrbitAngle * DegreesToRadians;
    const Coords3 t = TurnAbout(d, axis, a);
    for (int k = 0; k < 3; ++k) q[std::size_t(k)] = c[std::size_t(k)] + t[std::size_t(k)];
    const Coords3 o = f[6];
    // The six axis points turn about the frame's origin by the same angle as the position turns
    // about the centre, so the camera keeps its view of the centre. The angles are then read back
    // from the turned frame.
    for (int i = 0; i < 6; ++i) {
      const Coords3 r = TurnAbout({f[std::size_t(i)][0] - o[0], f[std::size_t(i)][1] - o[1], f[std::size_t(i)][2] - o[2]}, axis, a);
      f[std::size_t(i)] = {o[0] + r[0], o[1] + r[1], o[2] + r[2]};
    }
    ReadCameraAngles();
  } else {
    const double t = OrbitAngle * DegreesToRadians;
    // About the vertical axis, as the rotation tables turn: (x cos t -
    // z sin t, y, x sin t + z cos t).
    q = {c[0] + d[0] * std::cos(t) - d[2] * std::sin(t), c[1] + d[1], c[2] + d[0] * std::sin(t) + d[2] * std::cos(t)};
    // Adding the same angle to the heading keeps the centre in view. From d = (0, 0, -10) and
    // heading 0, a turn of 90 gives d = (10, 0, 0) and heading 90, which looks along -x.
    CameraAngle2 = WrapAngle180(CameraAngle2 + OrbitAngle);
    SyncCameraFromAngles();
  }
  PlaceCamera(q);
  if (kind == 1) SyncCameraFromAngles();
}

// Has to run after any change of the three angles: matrices first, then the axes, then the display
// copies. Note that the third angle enters without the minus sign.
void SyncCameraFromAngles() {
  SetAxisRotationMatrix(1, -CameraAngle1 * DegreesToRadians, CameraRotation[0]);
  SetAxisRotationMatrix(2, -CameraAngle2 * DegreesToRadians, CameraRotation[1]);
  SetAxisRotationMatrix(3, CameraAngle3 * DegreesToRadians, CameraRotation[2]);
  SetCameraAxesFromAngles();
  SyncCameraDisplay();
}

void InvertMatrix3x3(MatrixTable& m) {
  // Works in place by cofactors, so all nine elements are copied before the first is overwritten;
  // indices run from 1. InverseDeterminant receives the determinant of the input, and when that is
  // exactly 0 the matrix stays unchanged. For the diagonal 2, 4, 5 it is 40, and m[1][1] becomes
  // 20 / 40 = 0.5.
  const double s11 = m[1][1], s12 = m[1][2], s13 = m[1][3], s21 = m[2][1], s22 = m[2][2], s23 = m[2][3],
               s31 = m[3][1], s32 = m[3][2], s33 = m[3][3];
  const double det = s11 * (s22 * s33 - s32 * s23) + s21 * (s32 * s13 - s12 * s33) + s31 * (s12 * s23 - s22 * s13);
  InverseDeterminant = det;
  if (det == 0) return;
  m[1][1] = (s22 * s33 - s23 * s32) / det;
  m[1][2] = (s13 * s32 - s12 * s33) / det;
  m[1][3] = (s12 * s23 - s13 * s22) / det;
  m[2][1] = (s23 * s31 - s21 * s33) / det;
  m[2][2] = (s11 * s33 - s13 * s31) / det;
  m[2][3] = (s13 * s21 - s11 * s23) / det;
  m[3][1] = (s21 * s32 - s22 * s31) / det;
  m[3][2] = (s12 * s31 - s11 * s32) / det;
  m[3][3] = (s11 * s22 - s12 * s21) / det;
}

// ---- The edit mode's camera services --------------------------------------------------

void ResetBoundsAccumulator() {
  // An inside-out box, so that the first point added sets both its minimum and its maximum.
  ObjectBoundsMinX = ObjectBoundsMinY = ObjectBoundsMinZ = WorldLimit;
  ObjectBoundsMaxX = ObjectBoundsMaxY = ObjectBoundsMaxZ = -WorldLimit;
}

bool ComputeSelectionCentre(double& x, double& y, double& z) {
  // The centre is that of the bounding box, not the mean: points at x = 0, 1 and 8 give 4. On
  // false the arguments are left untouched, which OrbitCamera relies on.
  Bounds6 b{WorldLimit, -WorldLimit, WorldLimit, -WorldLimit, WorldLimit, -WorldLimit};
  bool any = false;
  auto add = [&](double px, double py, double pz) {
    b[0] = std::min(b[0], px);
    b[1] = std::max(b[1], px);
    b[2] = std::min(b[2], py);
    b[3] = std::max(b[3], py);
    b[4] = std::min(b[4], pz);
    b[5] = std::max(b[5], pz);
    any = true;
  };
  const int group = CurrentObjectGroup;
  if (AnySubSelection)
    for (int o = 1; o <= ObjectCount; ++o) {
      if (ObjectSelectedInGroup[o][group] != 1 || !ObjectHasSubSelection[o]) continue;
      if (ObjectKind[o] != KindMesh && ObjectKind[o] != KindNurbsPatch) continue;
      for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p)
        if (PointFlags[p] & 1u) add(PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]);
    }
  // Whole objects count only when no selected point was found. The camera itself is left out, so
  // that it never aims at or orbits its own box.
  if (!any)
    for (int o = 1; o <= ObjectCount; ++o) {
      if (ObjectSelectedInGroup[o][group] != 1 || o == CurrentCamera) continue;
      if (ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o)) continue;
      const Bounds6& d = ObjectBoxDisplay[o];
      add(d[0], d[2], d[4]);
      add(d[1], d[3], d[5]);
    }
  if (!any) return false;
  x = (b[0] + b[1]) / 2;
  y = (b[2] + b[3]) / 2;
  z = (b[4] + b[5]) / 2;
  return true;
}

void AimCameraAt(double x, double y, double z) {
  if (!HaveCamera()) return;
  const Coords3& origin = ObjectAxisFrame[CurrentCamera][6];
  const double dx = x - origin[0], dy = y - origin[1], dz = z - origin[2];
  // A target at the camera's origin gives no direction, so the angles stay.
  if (dx == 0 && dy == 0 && dz == 0) return;
  // Elevation over the horizontal distance, then heading: an offset of (10, 10, 0) gives 45 and
  // -90. The third angle is kept.
  CameraAngle1 = WrapAngle180(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * RadiansToDegrees);
  CameraAngle2 = WrapAngle180(-std::atan2(dx, dz) * RadiansToDegrees);
}

void SetCameraKeys(int trackMask) {
  if (!HaveCamera() || CurrentFrame == 0) {
    if (HaveCamera()) SetKeysAtCurrentFrame(CurrentCamera, trackMask, true);
    return;
  }
  const int p = ListPositionOfObject(CurrentCamera);
  if (p < 1) {
    SetKeysAtCurrentFrame(CurrentCamera, trackMask, true);
    return;
  }
  int first = p, last = p;
  // With ForceTrackTree at 1 the keys go to the whole tree that holds the camera, from its
  // top-level row to its last descendant.
  if (ForceTrackTree == 1) {
    first = TopLevelPosition(p);
    last = SubtreeEndPosition(first);
  }
  const std::uint32_t kept = ForcedTrackMask;
  for (int q = first; q <= last; ++q) {
    const int o = ObjectTreeOrder[std::size_t(q)];
    if (o < 1 || o > ObjectCount) continue;
    // Bit 8, the zoom, is meant for the camera alone: a mask of 8 becomes 0 for the others, while
    // 3 stays 3.
    SetKeysAtCurrentFrame(o, o == CurrentCamera ? trackMask : (trackMask & ~8), o == CurrentCamera);
  }
  ForcedTrackMask = kept;
}

}  // namespace hv
