// Display copies, mark spreading and aim-at-target.
#include "animation/display_geometry.h"

#include <algorithm>
#include <cmath>

#include "animation/animation_modes.h"
#include "animation/deform.h"
#include "animation/hooks.h"
#include "core/bounds.h"
#include "core/frames.h"
#include "core/particle_systems.h"
#include "core/camera_angles.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "environment/light_angles.h"
#include "environment/lights.h"
#include "mesh/subdivision_cache.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

bool Aims(int object) {
  const ObjectRecord& r = ObjectRecords[object];
  return r.AimOn != 0 && ValidObject(r.AimTarget) && r.AimTarget != object;
}

Coords3 Apply(const Matrix3x3& r, const Coords3& v) {
  return {r.m[0] * v[0] + r.m[1] * v[1] + r.m[2] * v[2], r.m[3] * v[0] + r.m[4] * v[1] + r.m[5] * v[2],
          r.m[6] * v[0] + r.m[7] * v[1] + r.m[8] * v[2]};
}

Coords3 TurnAbout(const Matrix3x3& r, const Coords3& o, const Coords3& p) {
  const Coords3 v = Apply(r, {p[0] - o[0], p[1] - o[1], p[2] - o[2]});
  return {o[0] + v[0], o[1] + v[1], o[2] + v[2]};
}

// The display box and centre from the display points.
void StoreDisplayBounds(int object) {
  const ObjectBounds b = ObjectDisplayBounds(object);
  if (b.Empty) return;
  ObjectBoxDisplay[object] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  ObjectCentreDisplay[object] = {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, (b.MinZ + b.MaxZ) / 2};
  // Row 0 is a corner, rows 1 to 3 are edge vectors from it. A box 0..2, 0..3, 0..4 gives the
  // corner (0, 3, 0) and the edges (0, -3, 0), (2, 0, 0), (0, 0, 4).
  ObjectBoxFrameDisplay[object] = {Coords3{b.MinX, b.MaxY, b.MinZ}, Coords3{0, b.MinY - b.MaxY, 0},
                                   Coords3{b.MaxX - b.MinX, 0, 0}, Coords3{0, 0, b.MaxZ - b.MinZ}};
}

}  // namespace

// Starting again from the undeformed data keeps deformations and aims from piling up over repeated
// updates.
void ResetDisplayGeometry(int object) {
  if (!ValidObject(object)) return;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    PointDisplayX[p] = PointX[p];
    PointDisplayY[p] = PointY[p];
    PointDisplayZ[p] = PointZ[p];
  }
  ObjectCentreDisplay[object] = ObjectCentre[object];

  if (ObjectKind[object] == KindLight && (LightMode[object] == LightParallel || LightMode[object] == LightSpot)) {
    LightDirectionDisplay[object] = LightDirection[object];
    LightObjectReals[object][LightAngle1Display] = LightObjectReals[object][LightAngle1];
    LightObjectReals[object][LightAngle2Display] = LightObjectReals[object][LightAngle2];
  }
  ObjectBoxDisplay[object] = ObjectBox[object];
  ObjectBoxFrameDisplay[object] = ObjectBoxFrame[object];
  ObjectAxisFrameDisplay[object] = ObjectAxisFrame[object];
  // The camera's display angles and view rotation from its display frame.
  if (object == CurrentCamera && ObjectKind[object] == KindCamera) ReadDerivedCameraAngles();
}

// Leaves ObjectCentreDisplay alone; the caller must set it.
void TranslateDisplayObject(int object, const Coords3& d) {
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    PointDisplayX[p] += d[0];
    PointDisplayY[p] += d[1];
    PointDisplayZ[p] += d[2];
  }
  Bounds6& box = ObjectBoxDisplay[object];
  // The box is stored as min and max per axis, so k / 2 gives the axis: 0 and 1 are x, 2 and 3 y,
  // 4 and 5 z.
  for (int k = 0; k < 6; ++k) box[k] += d[k / 2];
  for (int c = 0; c < 3; ++c) ObjectBoxFrameDisplay[object][0][c] += d[c];
  for (Coords3& row : ObjectAxisFrameDisplay[object])
    for (int c = 0; c < 3; ++c) row[c] += d[c];
  if (object == CurrentCamera) ReadDerivedCameraAngles();
}

// Turns direction d, seen from o, towards the target's pivot in two steps: a yaw about the
// vertical axis, then a pitch. The target is read from its display frame, so the aim follows it as
// currently displayed.
Matrix3x3 ComputeAimRotation(int object, int target, const Coords3& o, const Coords3& d) {
  Matrix3x3 identity;
  SetIdentity3x3(identity);
  const Coords3& t = ObjectAxisFrameDisplay[target][6];
  const Coords3 v = {t[0] - o[0], t[1] - o[1], t[2] - o[2]};
  const double m = std::hypot(v[0], v[2]);
  const double q = std::hypot(d[0], d[2]) * m;
  // With either direction vertical there is no heading to compare, and the divisor below would be
  // near zero; no turn is made.
  if (q <= 1e-9) return identity;
  double phi = SafeArcCos((v[0] * d[0] + v[2] * d[2]) / q);
  // The arc cosine gives only the size of the angle; the cross term supplies the side. d = (0, 0,
  // 1) with the target along +x gives 90 degrees, made -90.
  if (d[2] * v[0] - d[0] * v[2] > 0) phi = -phi;
  Matrix3x3 yaw;
  SetAxisRotation3x3(2, phi, yaw);
  if (ObjectRecords[object].AimVerticalAxisOnly) return yaw;
  double nx = v[0], ny = v[1], nz = v[2];
  NormalizeVector(nx, ny, nz);
  double dx = d[0], dy = d[1], dz = d[2];
  NormalizeVector(dx, dy, dz);
  // After the yaw both directions share one vertical plane, so the angle left between them is the
  // pitch and their cross product its axis.
  const Coords3 dt = Apply(yaw, {dx, dy, dz});
  const double k = SafeArcCos(dt[0] * nx + dt[1] * ny + dt[2] * nz);
  double ax = 0, ay = 0, az = 0;
  CrossProduct(dt[0], dt[1], dt[2], nx, ny, nz, ax, ay, az);
  Matrix3x3 pitch, out;
  SetArbitraryAxisRotation3x3(ax, ay, az, -k, pitch);
  Multiply3x3(pitch, yaw, out);
  return out;
}

void AimSubtree(int position, int object, int target) {
  const AxisFrame& f = ObjectAxisFrameDisplay[object];
  // Copied by value, because the loop turns the object's own axis rows while still using this
  // pivot.
  const Coords3 o = f[6];
  const Coords3 d = {f[5][0] - f[6][0], f[5][1] - f[6][1], f[5][2] - f[6][2]};
  const Matrix3x3 r = ComputeAimRotation(object, target, o, d);
  const int end = SubtreeEndPosition(position);
  for (int q = position; q <= end; ++q) {
    const int e = ObjectTreeOrder[q];
    if (!ValidObject(e)) continue;
    // The mark lets aiming objects further down the subtree follow. Setting 1 in place of 2 also
    // keeps StoreDisplayBounds from replacing the turned centre and box frame.
    ObjectChanged[e] = 1;
    for (int p = ObjectFirstPoint[e]; p <= ObjectLastPoint[e]; ++p) {
      const Coords3 t = TurnAbout(r, o, {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
      PointDisplayX[p] = t[0], PointDisplayY[p] = t[1], PointDisplayZ[p] = t[2];
    }
    for (Coords3& row : ObjectAxisFrameDisplay[e]) row = TurnAbout(r, o, row);
    ObjectCentreDisplay[e] = TurnAbout(r, o, ObjectCentreDisplay[e]);
    BoxFrame& bf = ObjectBoxFrameDisplay[e];
    bf[0] = TurnAbout(r, o, bf[0]);
    for (int k = 1; k <= 3; ++k) bf[k] = Apply(r, bf[k]);
    // An axis-parallel box cannot be turned, so it is measured again from the turned points.
    const ObjectBounds b = ObjectDisplayBounds(e);
    if (!b.Empty) ObjectBoxDisplay[e] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
    if (e == CurrentCamera) ReadDerivedCameraAngles();
    if (ObjectKind[e] == KindLight && LightMode[e] == LightSpot) ReadDerivedLightAngles(e);
  }
}

// Aims each copy on its own. A copy's block holds its shape points followed by CopyStatePoints
// state points, which supply the copy's pivot and its present direction.
void AimParametricObject(int object, int target) {
  if (!ValidObject(object) || !ValidObject(target)) return;
  const int copies = ParticleCopyCount(object), block = ParticleBlockSize(object);
  const int shape = block - CopyStatePoints;
  if (copies < 1 || shape < 0) return;
  const int first = ObjectFirstPoint[object], end = ObjectLastPoint[object] - ObjectStatePoints;
  auto at = [](int p) { return Coords3{PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; };
  auto put = [](int p, const Coords3& v) {
    PointDisplayX[p] = v[0], PointDisplayY[p] = v[1], PointDisplayZ[p] = v[2];
  };
  RunningBounds b;
  for (int j = 0; j < copies; ++j) {
    const int base = first + j * block, state = base + shape;
    // A block that would run into the object's own state points at the end stops the loop.
    if (state + CopyStatePoints - 1 > end) break;
    const Coords3 pivot = at(state + CopyPivotPoint);
    const Matrix3x3 r = ComputeAimRotation(object, target, pivot, at(state + CopyAxisZPoint));
    for (int p = base; p < state; ++p) {
      const Coords3 q = TurnAbout(r, pivot, at(p));
      put(p, q);
      b.Take(q[0], q[1], q[2]);
    }
    // These state points hold directions, not positions, so they turn without the pivot.
    for (int a = CopyPivotPoint + 1; a <= CopyAxisZPoint; ++a) put(state + a, Apply(r, at(state + a)));
  }
  SetObjectBoundsFromBox(object, b);
}

// List order handles a parent before its subtree, so a child aims from where the parent's aim has
// put it.
void ApplyAimsToChanged() {
  if (!DeformerDisplayOn) return;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (ValidObject(o) && ObjectChanged[o] != 0 && Aims(o)) AimSubtree(p, o, ObjectRecords[o].AimTarget);
  }
}

void UpdateDerivedGeometry(int flags) {
  // Only mode 0 applies deformations and aims; other modes keep the plain geometry. Flag value 1
  // forces mode 0 whatever the selection mode is.
  const int mode = (flags & 1) ? 0 : SelectionMode;
  // A change of mode switches these objects between the two forms, so they are marked even when
  // nothing moved.
  if (mode != LastDerivedSelectionMode)
    for (int o = 1; o <= ObjectCount; ++o)
      if (Aims(o) || HasActiveDeform(o)) ObjectChanged[o] = 1;
  if (DeformerDisplayOn && (mode == 0 || mode != LastDerivedSelectionMode)) {
    for (int o = 1; o <= ObjectCount; ++o)
      if (Aims(o) && ObjectChanged[ObjectRecords[o].AimTarget] != 0) ObjectChanged[o] = 1;
    for (int p = 1; p <= ObjectCount; ++p) {
      const int o = ObjectTreeOrder[p];
      if (!ValidObject(o) || !(HasActiveDeform(o) || Aims(o))) continue;
      const int e = SubtreeEndPosition(p);
      bool any = false;
      // One changed object is enough to redo the whole subtree, since the lattice box spans all
      // its points. Mark 2 also selects meshes and patches for StoreDisplayBounds.
      for (int q = p; q <= e && !any; ++q) any = ValidObject(ObjectTreeOrder[q]) && ObjectChanged[ObjectTreeOrder[q]] != 0;
      if (any)
        for (int q = p; q <= e; ++q)
          if (ValidObject(ObjectTreeOrder[q])) ObjectChanged[ObjectTreeOrder[q]] = 2;
      p = e;
    }
  }
  bool marked = false;
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectChanged[o] != 0) {
      // A particle simulation's copies live in their display points only.
      if (!ObjectIsParticleInstance[o]) ResetDisplayGeometry(o);
      marked = true;
    }
  if (marked) {
    if (mode == 0) {
      // Deformers go first, so that the aims turn shapes already deformed towards targets already
      // deformed.
      ApplyDeformers();
      ApplyAimsToChanged();
      for (int o = 1; o <= ObjectCount; ++o)
        if (ObjectChanged[o] == 2 && (ObjectKind[o] == KindMesh || ObjectKind[o] == KindNurbsPatch))
          StoreDisplayBounds(o);
    }
    // A changed object's subdivision cache follows (built when it has none).
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectChanged[o] != 0 && ObjectRecords[o].SubdivisionOn != 0) RefreshSubdivisionAfterChange(o);
    // Cleared only here, as the subdivision pass still reads the marks.
    for (int o = 1; o <= ObjectCount; ++o) ObjectChanged[o] = 0;
  }
  // Keeps the mode actually used, so a forced 0 counts as a change at the next call in another
  // mode.
  LastDerivedSelectionMode = static_cast<std::int16_t>(mode);
}

}  // namespace hv
