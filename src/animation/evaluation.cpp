// Base states and the evaluation of the scene at the current frame.
#include "animation/evaluation.h"

#include <algorithm>
#include <cmath>

#include "animation/display_geometry.h"
#include "animation/bones.h"
#include "animation/hooks.h"
#include "animation/interpolation.h"
#include "animation/rest_frame.h"
#include "animation/skinning.h"
#include "animation/value_tracks.h"
#include "core/bounds.h"
#include "core/camera_angles.h"
#include "core/frames.h"
#include "core/particle_systems.h"
#include "core/tree_rows.h"
#include "environment/light_angles.h"
#include "environment/lights.h"

namespace hv {

namespace {

// Brings the live geometry and values of the scene to CurrentFrame. StepCurrentFrame stores the
// frame-0 copies and key 0 when it leaves frame 0, then evaluation runs and the display copies are
// refreshed. Above frame 0 the transform pass walks ObjectTreeOrder, so a parent has already moved
// its descendants' ObjectRestAxisFrame when their turn comes. Placement starts from the frame-0
// copies, while the later scale pass works on the placed geometry. Value tracks and boxes follow,
// and ObjectChanged carries the marks from step to step and on to the display update.
bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

bool HasNoBaseState(int object) { return ObjectKind[object] == KindBackground || IsAmbientOrParallelLight(object); }

// The camera the angle globals belong to.
bool IsSceneCamera(int object) { return object == CurrentCamera && ObjectKind[object] == KindCamera; }

bool Eligible(int object) { return !EvaluateChangedOnly || ObjectChanged[object] != 0; }

// Points are row vectors: p is taken relative to `from`, multiplied by m and set down relative to
// `to`. With an identity matrix, from (1,0,0) and to (5,0,0), the point (2,0,0) becomes (6,0,0).
Coords3 Moved(const Coords3& p, const MatrixTable& m, const Coords3& from, const Coords3& to) {
  const Coords3 v = RowTimes({p[0] - from[0], p[1] - from[1], p[2] - from[2]}, m);
  return {v[0] + to[0], v[1] + to[1], v[2] + to[2]};
}

Coords3 Plus(const Coords3& p, const Coords3& d) { return {p[0] + d[0], p[1] + d[1], p[2] + d[2]}; }

// Rows 2*axis and 2*axis+1 of a frame are the two ends of one axis and row 6 is the pivot. The
// difference is not normalised here.
Vector3 AxisOf(const AxisFrame& f, int axis) {
  return {f[2 * axis + 1][0] - f[2 * axis][0], f[2 * axis + 1][1] - f[2 * axis][1], f[2 * axis + 1][2] - f[2 * axis][2]};
}

bool Analytic(int object) { return ObjectKind[object] >= 1 && ObjectKind[object] <= 110 && ObjectKind[object] != KindNurbsPatch; }

// Point-defined and analytic objects take any linear map as it is; lights,
// the camera and the background only move.
bool IsShapePreservingTransform(int object) { return ObjectKind[object] <= 110; }

// An object that the evaluation left where it was modelled keeps the angles
// it has (they may be finer than its frame says).
bool AtBaseFrame(int object) {
  // All seven rows must agree, so a shifted pivot counts as moved even when the axes kept their
  // directions.
  for (int k = 0; k < 7; ++k)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(ObjectAxisFrame[object][k][c] - ObjectAxisFrame0[object][k][c]) > 1e-9) return false;
  return true;
}

// The unmoved test applies above frame 0 alone; at frame 0 the angles of the current camera or a
// spot light are read from the axes without it.
void ReReadAngles(int object) {
  if (CurrentFrame > 0 && AtBaseFrame(object)) return;
  if (object == CurrentCamera && ObjectKind[object] == KindCamera) ReadCameraAngles();
  if (ObjectKind[object] == KindLight && LightMode[object] == LightSpot) ReadLightAngles(object, 0);
}

// Every descendant of the position: its rest frame carried by the motion.
void MoveDescendantRefFrames(int position, const MatrixTable& m, const Coords3& from, const Coords3& to) {
  // Relies on tree order listing a subtree in consecutive rows: the first row no deeper than the
  // start ends it. With depths 1, 2, 3, 2, 1 a walk from the first row visits the next three and
  // stops at the fifth.
  const int depth = ObjectTreeDepth[0][position];
  for (int q = position + 1; q <= ObjectCount && ObjectTreeDepth[0][q] > depth; ++q) {
    const int d = ObjectTreeOrder[q];
    if (!ValidObject(d)) continue;
    for (Coords3& row : ObjectRestAxisFrame[d]) row = Moved(row, m, from, to);
  }
}

// Reads from the frame-0 copies and writes to the live arrays, so evaluating the same frame again
// does not add the motion up. `from` is the frame-0 pivot and `to` the pivot wanted now.
void ApplyObjectTransform(int o, double angle, const MatrixTable& m, const Coords3& from, const Coords3& to) {
  ObjectChanged[o] = 1;
  const Coords3 d = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  // Below this angle the matrix is left out and a plain shift is used, which keeps rounding in the
  // matrix out of unturned objects.
  const bool turn = std::fabs(angle) >= 1e-9;
  for (int k = 0; k < 7; ++k)
    ObjectAxisFrame[o][k] = turn ? Moved(ObjectAxisFrame0[o][k], m, from, to) : Plus(ObjectAxisFrame0[o][k], d);
  // For kinds above 110 the points just shift with the pivot even when the object turns; the axis
  // frame, centre and box frame still take the turn.
  const bool rigid = !turn || ObjectKind[o] > 110;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    const Coords3 p0 = {PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]};
    const Coords3 q = rigid ? Plus(p0, d) : Moved(p0, m, from, to);
    PointX[p] = q[0], PointY[p] = q[1], PointZ[p] = q[2];
  }
  // Lights and the camera are where their centre is: it moves with them.
  if (ObjectKind[o] > 110) ObjectCentre[o] = turn ? Moved(ObjectCentre0[o], m, from, to) : Plus(ObjectCentre0[o], d);
  if (Analytic(o) || ObjectKind[o] > 110) {
    const BoxFrame& b0 = ObjectBoxFrame0[o];
    BoxFrame& b = ObjectBoxFrame[o];
    b[0] = turn ? Moved(b0[0], m, from, to) : Plus(b0[0], d);
    // Rows 1 to 3 are edge vectors, not positions, so they take the turn but never the shift.
    for (int k = 1; k <= 3; ++k) b[k] = turn ? RowTimes(b0[k], m) : b0[k];
  }
}

// Scales the live geometry in place about the pivot of o, so a parent's scale and a later child's
// scale combine. It must run after placement, and a second run without a new placement would scale
// again.
void ApplyScaleToSubtree(int position, int o, const MatrixTable& m) {
  // A copy, not a reference: the loop rewrites axis frames while still measuring from this point.
  const Coords3 pivot = ObjectAxisFrame[o][6];
  const int depth = ObjectTreeDepth[0][position];
  for (int q = position; q <= ObjectCount && (q == position || ObjectTreeDepth[0][q] > depth); ++q) {
    const int g = ObjectTreeOrder[q];
    if (!ValidObject(g)) continue;
    ObjectChanged[g] = 1;
    // A descendant's axis frames are shifted by what scaling does to its pivot, so their axes keep
    // length and direction. With o's pivot at the origin and x scaled by 3, a child pivot at
    // (2,0,0) goes to (6,0,0) and d is (4,0,0).
    const Coords3 moved6 = Moved(ObjectAxisFrame[g][6], m, pivot, pivot);
    const Coords3 d = {moved6[0] - ObjectAxisFrame[g][6][0], moved6[1] - ObjectAxisFrame[g][6][1],
                       moved6[2] - ObjectAxisFrame[g][6][2]};
    const bool self = g == o;
    // Row 6 is left out because it is the fixed point of the scaling. The object's own rest frame
    // also stays as it is; descendants get theirs shifted below.
    if (self)
      for (int k = 0; k < 6; ++k) ObjectAxisFrame[g][k] = Moved(ObjectAxisFrame[g][k], m, pivot, pivot);
    else
      for (int k = 0; k < 7; ++k) {
        ObjectAxisFrame[g][k] = Plus(ObjectAxisFrame[g][k], d);
        ObjectRestAxisFrame[g][k] = Plus(ObjectRestAxisFrame[g][k], d);
      }
    // Kinds up to 110 have their points scaled, descendants included. Other descendants keep their
    // size and shift by d, and the scaled object itself, if of such a kind, keeps its points.
    if (IsShapePreservingTransform(g)) {
      for (int p = ObjectFirstPoint[g]; p <= ObjectLastPoint[g]; ++p) {
        const Coords3 r = Moved({PointX[p], PointY[p], PointZ[p]}, m, pivot, pivot);
        PointX[p] = r[0], PointY[p] = r[1], PointZ[p] = r[2];
      }
      if (Analytic(g)) {
        BoxFrame& b = ObjectBoxFrame[g];
        b[0] = Moved(b[0], m, pivot, pivot);
        for (int k = 1; k <= 3; ++k) b[k] = RowTimes(b[k], m);
      }
    } else if (!self) {
      for (int p = ObjectFirstPoint[g]; p <= ObjectLastPoint[g]; ++p) PointX[p] += d[0], PointY[p] += d[1], PointZ[p] += d[2];
      if (Analytic(g)) ObjectBoxFrame[g][0] = Plus(ObjectBoxFrame[g][0], d);
    }
  }
}

// Derives two turns that share one target. `carry` goes from the key-0 axes to the current ones
// and moves the descendants' rest frames; `place` goes from the object's frame-0 axes to the
// current ones and moves its own geometry. Ancestors must be placed first, since the rest matrix
// and origin come from the rest frame they have moved.
void PlaceObject(int p, int o) {
  MatrixTable rest;
  RestToWorldMatrix(o, rest);
  const int index = o - 1;
  const RotationKey& r0 = ReadRotationKey(index, 0);
  FrameAxes source, target;
  for (int k = 0; k < 3; ++k) {
    // The key frame holds its axes in columns, so column k is gathered into a row vector before
    // the rest matrix is applied.
    const Coords3 v = RowTimes({r0.RotationFrame[0][k], r0.RotationFrame[1][k], r0.RotationFrame[2][k]}, rest);
    source[std::size_t(k)] = {v[0], v[1], v[2]};
  }
  const Coords3 origin = ObjectRestAxisFrame[o][6];
  // Key 0's position taken to world space. It is the point the descendants' rest frames are
  // measured from, whereas the object's own points are measured from its frame-0 pivot.
  const Coords3 oldPivot = Plus(RowTimes(ReadPositionKey(index, 0).Position, rest), origin);
  const PathState path = InterpolatePathAtCurrentFrame(o, rest);
  for (int k = 0; k < 3; ++k) target[std::size_t(k)] = {path.Rows[k][0], path.Rows[k][1], path.Rows[k][2]};
  const FrameToFrameResult carry = TurnBetweenAxes(source, target);
  MoveDescendantRefFrames(p, carry.Matrix, oldPivot, path.Position);
  FrameAxes own;
  for (int k = 0; k < 3; ++k) own[std::size_t(k)] = AxisOf(ObjectAxisFrame0[o], k);
  const FrameToFrameResult place = TurnBetweenAxes(own, target);
  const Coords3 pivot0 = ObjectAxisFrame0[o][6];
  ApplyObjectTransform(o, place.RotationAngle, place.Matrix, pivot0, path.Position);
  if (ObjectRecords[o].IsSkin) PrepareBoneBindFrames(o, place.Matrix, pivot0, path.Position);
}

// The modelled geometry already contains the key-0 scale, so the ratio to it is applied: a base of
// 2 and a current scale of 3 give 1.5. A component at or below 1e-9 in either one leaves the
// object unscaled, which also keeps the division away from zero.
void ScaleObject(int p, int o) {
  const Coords3& base = ReadScaleKey(o - 1, 0).Scale;
  if (base[0] <= 1e-9 || base[1] <= 1e-9 || base[2] <= 1e-9) return;
  const Coords3 s = InterpolateScaleAtCurrentFrame(o);
  if (s[0] <= 1e-9 || s[1] <= 1e-9 || s[2] <= 1e-9) return;
  if (std::fabs(s[0] - base[0]) <= 1e-9 && std::fabs(s[1] - base[1]) <= 1e-9 && std::fabs(s[2] - base[2]) <= 1e-9)
    return;
  MatrixTable m;
  BuildScaleMatrixInObjectFrame(o, s[0] / base[0], s[1] / base[1], s[2] / base[2], m);
  ApplyScaleToSubtree(p, o, m);
  // The matrix is kept per bone and the bone and its skin are flagged, so that
  // DeformSkinsByScaledBones can run once after all scales are known. An object with no BoneKind
  // of its own finds its skin through its tree row instead.
  if (BoneUnderSkinBits[o]) {
    ObjectDeltaMatrix[o] = m;
    BoneScaledBits[o] = 1;
    int skin = 0;
    if (ObjectRecords[o].BoneKind != 0) {
      skin = ObjectRecords[o].BoneSkin;
    } else {
      const int sp = SkinPositionOfRow(p);
      skin = sp > 0 ? ObjectTreeOrder[sp] : 0;
    }
    if (ValidObject(skin)) SkinScaleBits[skin] = 1;
  }
}

void EvaluateValueTracks(int o) {
  // This pass reaches frame 0 when returning from an animation frame, and the transform pass is
  // not run there, so the geometry has to be put back before the tracks are applied.
  if (CurrentFrame == 0) {
    RestoreObjectBaseState(o);
    ObjectChanged[o] = 1;
    ReReadAngles(o);
  }
  const int index = o - 1;
  if (index > KeyObjectIndexMax) return;
  // Tracks 0 and 2 are read by the transform pass. Track 1 is used in both places: there for the
  // rotation, here for the joint angle.
  for (int j : {1, 3, 5, 6}) {
    if (!TrackAppliesToObject(o, j)) continue;
    int a = 0, b = 0;
    FindKeysAround(j, index, CurrentFrame, a, b);
    switch (j) {
      case 1: EvaluateJointAngleTrack(o, a, b); break;
      case 3: {
        const int kind = ObjectKind[o];
        if (kind <= 110) {
          if (ObjectRecords[o].FireObject != 0) EvaluateFireColourMapTrack(o, a, b);
          else EvaluateAreaLightTrack(o, a, b);
        } else if (kind == KindLight) {
          EvaluateLightTrack(o, a, b);
          // Above frame 0 the closing loop of EvaluateAnimationAtCurrentFrame resizes the lamp and
          // spot markers, so this is needed at frame 0 alone.
          if (CurrentFrame == 0 && LightMode[o] > 1) ResizeLightMarker(o);
        } else if (kind == KindCamera) {
          EvaluateCameraZoomTrack(o, a, b);
        } else if (kind == KindBackground) {
          EvaluateBackgroundTrack(o, a, b);
        }
        break;
      }
      case 5: EvaluateDeformerTrack(o, a, b); break;
      case 6: ApplyLayerMasks(o, a, b); break;
      default: break;
    }
  }
}

}  // namespace

void StoreObjectBaseState(int object) {
  if (!ValidObject(object)) return;
  if (!HasNoBaseState(object)) {
    for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
      PointFrame0X[p] = PointX[p];
      PointFrame0Y[p] = PointY[p];
      PointFrame0Z[p] = PointZ[p];
    }
    ObjectBoxFrame0[object] = ObjectBoxFrame[object];
    ObjectCentre0[object] = ObjectCentre[object];
    ObjectAxisFrame0[object] = ObjectAxisFrame[object];
    ObjectOwnAxis0[object] = ObjectOwnAxis[object];
    ObjectRestAxisFrame0[object] = ObjectRestAxisFrame[object];
  }
  // The order is reversed: slot 0 holds CameraAngle3 and slot 2 holds CameraAngle1.
  // RestoreObjectBaseState reads them back the same way, so change both together.
  if (IsSceneCamera(object)) CameraAngle0 = {CameraAngle3, CameraAngle2, CameraAngle1};
}

void RestoreObjectBaseState(int object) {
  if (!ValidObject(object) || HasNoBaseState(object)) return;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    PointX[p] = PointFrame0X[p];
    PointY[p] = PointFrame0Y[p];
    PointZ[p] = PointFrame0Z[p];
  }
  ObjectBoxFrame[object] = ObjectBoxFrame0[object];
  ObjectCentre[object] = ObjectCentre0[object];
  ObjectAxisFrame[object] = ObjectAxisFrame0[object];
  ObjectOwnAxis[object] = ObjectOwnAxis0[object];
  ObjectRestAxisFrame[object] = ObjectRestAxisFrame0[object];
  // ObjectBox has no frame-0 copy and is measured again from the restored points. An object
  // without points keeps the box it had.
  const ObjectBounds b = ObjectPointBounds(object);
  if (!b.Empty) ObjectBox[object] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  // The camera's place is its centre; its angles come back as they were
  // stored, not as read from the restored axes.
  if (IsSceneCamera(object)) {
    CameraAngle1 = CameraAngle0[2];
    CameraAngle2 = CameraAngle0[1];
    CameraAngle3 = CameraAngle0[0];
  }
}

// An object without points is left untouched. For meshes and patches the box frame is one corner
// and three edges: a box from 0 to 2 on each axis gives the corner (0,2,0) and the edges (0,-2,0),
// (2,0,0) and (0,0,2). Other kinds keep the box frame that placement turned.
void RebuildObjectBoxFromPoints(int o) {
  const ObjectBounds b = ObjectPointBounds(o);
  if (b.Empty) return;
  const int kind = ObjectKind[o];
  if (kind == KindMesh || kind == KindNurbsPatch)
    ObjectBoxFrame[o] = {Coords3{b.MinX, b.MaxY, b.MinZ}, Coords3{0, b.MinY - b.MaxY, 0}, Coords3{b.MaxX - b.MinX, 0, 0},
                         Coords3{0, 0, b.MaxZ - b.MinZ}};
  if (kind <= 110) ObjectCentre[o] = {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, (b.MinZ + b.MaxZ) / 2};
  ObjectBox[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
}

void EvaluateTransformTracks() {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (Eligible(o)) {
      // Rest frames are reset in a loop of their own, before any placement. Placing a parent
      // writes into its descendants' frames, and a reset inside the placement loop would wipe that
      // out.
      ObjectRestAxisFrame[o] = ObjectRestAxisFrame0[o];
      // A frame with no axes (a top-level object) is the unit frame, so
      // that a parent's turn can carry it.
      if (!HasRestAxes(ObjectRestAxisFrame[o])) ObjectRestAxisFrame[o] = UnitAxisFrame();
    }
    BoneUnderSkinBits[o] = SkinDeformBits[o] = BoneScaledBits[o] = SkinScaleBits[o] = 0;
  }
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (!ValidObject(o)) continue;
    if (HasNoBaseState(o)) {
      // A parallel light has no base state and is not placed, yet it is marked so that later steps
      // treat it as changed.
      if (ObjectKind[o] == KindLight && LightMode[o] == LightParallel) ObjectChanged[o] = 1;
      continue;
    }
    // The copies of a particle simulation are moved by their own step.
    if (ObjectIsParticleInstance[o]) continue;
    if (Eligible(o) && o - 1 <= KeyObjectIndexMax) PlaceObject(p, o);
  }
  if (SkinDeformPending) DeformSkinsByBoneFrames();
  // Scaling needs a second walk because placement rewrites points and axes from the frame-0
  // copies; a parent's scale applied in the first walk would be lost when its children were
  // placed.
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (ValidObject(o) && !ObjectIsParticleInstance[o] && o - 1 <= KeyObjectIndexMax && TrackAppliesToObject(o, 2) &&
        Eligible(o))
      ScaleObject(p, o);
  }
  DeformSkinsByScaledBones();
}

void EvaluateAnimationAtCurrentFrame() {
  // Cleared first so that a request left by an earlier evaluation cannot start a skin deformation
  // in this one.
  SkinDeformPending = 0;
  if (CurrentFrame > 0) EvaluateTransformTracks();
  // At frame 0 after frame 0 the live values are the base state (the
  // editors change them there): only the geometry is restored. Coming back
  // from an animation frame, key 0 of every value track gives it back.
  const bool valueTracks = CurrentFrame > 0 || LastEvaluatedFrame > 0;
  // Set after valueTracks has used the old value. Set earlier, a return from frame 12 to frame 0
  // would look like staying at frame 0, and the value tracks would be skipped.
  LastEvaluatedFrame = CurrentFrame;
  if (!valueTracks) {
    for (int o = 1; o <= ObjectCount; ++o) {
      RestoreObjectBaseState(o);
      ObjectChanged[o] = 1;
    }
  } else if (!EvaluateChangedOnly)
    for (int p = 1; p <= ObjectCount; ++p) {
      const int o = ObjectTreeOrder[p];
      if (ValidObject(o) && !ObjectIsParticleInstance[o]) EvaluateValueTracks(o);
    }
  if (CurrentFrame > 0) {
    for (int o = 1; o <= ObjectCount; ++o) {
      if (ObjectChanged[o] != 0 && !(ObjectKind[o] == KindLight && LightMode[o] == LightParallel))
        RebuildObjectBoxFromPoints(o);
      if (ObjectKind[o] == KindLight && (LightMode[o] == LightLamp || LightMode[o] == LightSpot)) ResizeLightMarker(o);
      if (ObjectChanged[o] != 0 && (!EvaluateChangedOnly || EvaluateChangedAngles)) ReReadAngles(o);
    }
  } else {
    // Returning to the modelling state marks all objects, so the display update copies the whole
    // scene again.
    for (int o = 1; o <= ObjectCount; ++o) ObjectChanged[o] = 1;
  }
  if (AnimationHookTable.afterEvaluation) AnimationHookTable.afterEvaluation();
}

// The order matters: the display update works from the ObjectChanged marks that the evaluation
// leaves, and clears them.
void EvaluateAndDisplay() {
  EvaluateAnimationAtCurrentFrame();
  UpdateDerivedGeometry(0);
}

void RecordBaseKeys(int object) {
  if (!ValidObject(object) || object - 1 > KeyObjectIndexMax) return;
  for (int t : {0, 1, 2, 3, 5, 6})
    if (TrackAppliesToObject(object, t)) RecordKeyFromObject(object, 0, 7 | 8 | 32 | 64, t, true, false);
}

void StepCurrentFrame(int delta) {
  const int frame = static_cast<std::int16_t>(CurrentFrame + delta);
  // A step out of range is refused as a whole, not clamped: from 9990 a delta of 20 leaves the
  // frame at 9990. A delta of 0 passes and evaluates the present frame again.
  if (frame < 0 || frame > 9999) return;
  // Leaving the modelling state: what the edits at frame 0 left is the base
  // state (as the project writer takes it), and key 0 of every track.
  if (CurrentFrame == 0 && frame > 0)
    for (int o = 1; o <= ObjectCount; ++o) {
      // The base state is stored before the keys are recorded, because key 0 is taken from it.
      StoreObjectBaseState(o);
      RecordBaseKeys(o);
    }
  CurrentFrame = frame;
  if (CurrentFrame > LastFrame) {
    LastFrame = static_cast<std::int16_t>(CurrentFrame);
    if (AnimationHookTable.lastFramePassed) AnimationHookTable.lastFramePassed();
  }
  EvaluateAndDisplay();
}

int PlaybackIntervalMs(int framesPerSecond) {
  // Limits the interval to 20 to 1000 ms and prevents a division by zero: 0 counts as 1 and gives
  // 1000 ms, 25 gives 40 ms, and 30 gives 33 ms after rounding.
  const int fps = std::clamp(framesPerSecond, 1, 50);
  return static_cast<int>(std::nearbyint(1000.0 / fps));
}

}  // namespace hv
