// The moves of the selection and of objects (move_selection.h).
#include "edit/move_selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/bounds.h"
#include "core/camera_angles.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/viewport_mouse.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "persist/view_combos.h"
#include "ui/hooks.h"

namespace hv {

namespace {

// Translates scene content by the offset that a caller leaves in PendingOffset.
// MoveSelectionByDelta walks the objects in tree order and decides which ones move. At frame 0 it
// hands each to MoveObjectByDelta, which shifts the stored geometry; at later frames it shifts
// only root axis frames, sets keys and has the frame evaluated again. AlignSelectionWithViewCentre
// either fills PendingOffset and uses that path or moves ViewCentre alone. MoveSelectionByDelta
// and the alignment leave PendingOffset at zero, while MoveObjectByDelta keeps it for its caller.
void Shift(Coords3& v, const Coords3& d) {
  for (int a = 0; a < 3; ++a) v[std::size_t(a)] += d[std::size_t(a)];
}
// A box holds a low and high value per axis, at 2a and 2a + 1, so both ends take the same offset
// and the size stays.
void ShiftBox(Bounds6& b, const Coords3& d) {
  for (int a = 0; a < 3; ++a) {
    b[std::size_t(2 * a)] += d[std::size_t(a)];
    b[std::size_t(2 * a + 1)] += d[std::size_t(a)];
  }
}

bool HasNoPlace(int object) {
  return ObjectKind[object] == KindBackground || IsAmbientOrParallelLight(object);
}

// A point with its display and (at frame 0) its modelling copy.
void MovePoint(int p, const Coords3& d, bool base) {
  PointX[p] += d[0];
  PointY[p] += d[1];
  PointZ[p] += d[2];
  PointDisplayX[p] += d[0];
  PointDisplayY[p] += d[1];
  PointDisplayZ[p] += d[2];
  if (!base) return;
  PointFrame0X[p] += d[0];
  PointFrame0Y[p] += d[1];
  PointFrame0Z[p] += d[2];
}

Coords3 Offset() { return {PendingOffset[0], PendingOffset[1], PendingOffset[2]}; }

}  // namespace

void MoveObjectByDelta(int object, bool whole, bool root) {
  if (object < 1 || object > ObjectCount) return;
  const Coords3 d = Offset();
  const bool base = CurrentFrame == 0;
  // Without any sub-selection in the scene, whole false still moves the entire object.
  if (whole || AnySubSelection == 0) {
    for (Bounds6* box : {&ObjectBox[object], &ObjectBoxDisplay[object]}) ShiftBox(*box, d);
    Shift(ObjectCentre[object], d);
    Shift(ObjectCentreDisplay[object], d);
    // Only entry 0 of a box frame takes the offset, whereas every entry of an axis frame does.
    Shift(ObjectBoxFrame[object][0], d);
    Shift(ObjectBoxFrameDisplay[object][0], d);
    for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) MovePoint(p, d, base);
    for (Coords3& c : ObjectAxisFrame[object]) Shift(c, d);
    for (Coords3& c : ObjectAxisFrameDisplay[object]) Shift(c, d);
    // An object carried by its ancestor takes its own axis along; a root keeps its own axis where
    // it was.
    if (!root)
      for (Coords3& c : ObjectOwnAxis[object]) Shift(c, d);
    if (base) {
      for (Coords3& c : ObjectAxisFrame0[object]) Shift(c, d);
      if (!root)
        for (Coords3& c : ObjectOwnAxis0[object]) Shift(c, d);
      Shift(ObjectCentre0[object], d);
      Shift(ObjectBoxFrame0[object][0], d);
      MoveMaterialLayers(object, d[0], d[1], d[2]);
    }
    return;
  }
  bool moved = false;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    if ((PointFlags[p] & 1u) == 0) continue;
    MovePoint(p, d, base);
    moved = true;
  }
  if (!moved) return;
  // Moving some of the points can reshape the box, so it is computed again from the points instead
  // of shifted. Each compute call must come before the store call that writes its running bounds
  // out.
  ComputeObjectBounds(object);
  StoreObjectBoundingBox(object);
  ComputeDerivedObjectBounds(object);
  StoreDerivedBoundingBox(object);
  if (base) {
    ObjectCentre0[object] = ObjectCentre[object];
    ObjectBoxFrame0[object] = ObjectBoxFrame[object];
  }
}

bool MoveSelectionByDelta() {
  const Coords3 kept = Offset();
  // Key room is reserved before the first object is touched, so a refusal leaves the scene as it
  // was.
  if (!CameraFollowMove) {
    EnsureKeyRoomForSelection(1, false);
    if (!KeyRoomAvailable) {
      // Refused: the offset must not wait for the next move.
      PendingOffset = {0, 0, 0};
      return false;
    }
  }
  const int group = CurrentObjectGroup;
  bool moved = false;
  for (int position = 1; position <= ObjectCount; ++position) {
    const int b = ObjectTreeOrder[std::size_t(position)];
    if (b < 1 || b > ObjectCount || HasNoPlace(b)) continue;
    const bool ancestor = IsAncestorSelected(b);
    const bool root = !ancestor;
    const bool selected = ObjectSelectedInGroup[b][group] == 1;
    // A selected object moves unless a sub-selection exists and it has no part in it. A hidden
    // object moves with a selected ancestor, but a shown one that is not selected itself stays
    // put.
    const bool moves = (selected && !(AnySubSelection == 1 && ObjectHasSubSelection[b] == 0)) ||
                       (ObjectShownInGroup[b][group] == 0 && AnySubSelection == 0 && ancestor);
    if (!moves) {
      if (ForceTrackTree == 1 && CurrentFrame > 0 && AnySubSelection == 0 && IsGroupSelected(b)) {
        KeyRecordRelative = 0;
        SetKeysAtCurrentFrame(b, CameraFollowMove ? CameraKeyTracks : 1, false);
      }
      continue;
    }
    ObjectChanged[b] = 1;
    if (CurrentFrame > 0) {
      // Only the root's axis frame moves; the keys place the rest. Scaled
      // ancestors would scale the move again, so their scale comes out of
      // it first, and the keys take the move as it is applied.
      if (root) {
        Coords3 d = kept;
        ApplyParentScalesToPoint(b, d);
        PendingOffset = {d[0], d[1], d[2]};
        for (Coords3& c : ObjectAxisFrame[b]) Shift(c, d);
      }
    } else if (root || MoveChildrenOff != 1) {
      MoveObjectByDelta(b, false, root);
    }
    if (AnySubSelection == 0 && (root || ForceTrackChildren == 1 || ForceTrackTree == 1)) {
      KeyRecordRelative = 0;
      if (CameraFollowMove) {
        SetKeysAtCurrentFrame(b, CameraKeyTracks, root);
      } else {
        if (root && CurrentFrame > 0 && KeyMoveRelative != 0) KeyRecordRelative = 1;
        SetKeysAtCurrentFrame(b, 1, root);
      }
      KeyRecordRelative = 0;
    }
    // The scaled offset of a root was for this object only; the next one must start from the full
    // offset again.
    PendingOffset = {kept[0], kept[1], kept[2]};
    moved = true;
  }
  PendingOffset = {0, 0, 0};
  // One changed object marks its whole tree before the frame is evaluated again. If a tree fills
  // positions 4 to 7 and only position 6 changed, all four get the flag.
  if (moved && CurrentFrame > 0) {
    for (int p = 1; p <= ObjectCount; ++p) {
      if (ObjectTreeDepth[0][std::size_t(p)] != 0) continue;
      const int end = SubtreeEndPosition(p);
      bool touched = false;
      for (int q = p; q <= end && !touched; ++q) touched = ObjectChanged[ObjectTreeOrder[std::size_t(q)]] == 1;
      if (touched)
        for (int q = p; q <= end; ++q) ObjectChanged[ObjectTreeOrder[std::size_t(q)]] = 1;
    }
    StepCurrentFrame(0);
  }
  const int mode = RunningEditorMode();
  if (moved && !AlignRefreshSuppressed && !DropInProgress && !SuppressMoveRefresh &&
      (!CameraFollowMove ||
       (CameraWasActive && mode == StateEditObjects && LayerEditing == 0 && SelectionMode == 0))) {
    UpdateSelectionBounds();
    UpdateGizmoExtents();
    ShowSelectionCoordinates(3);
    if (CurrentFrame > 0) EditToolbarStateDeferred = 1;
  }
  return true;
}

void AlignSelectionWithViewCentre() {
  constexpr double H = WorldHalfLimit;
  Coords3 d{};
  for (int k = 0; k < 3; ++k) d[std::size_t(k)] = ViewCentre[std::size_t(k)] - SelectionReference[std::size_t(k)];
  if (EditModeVariant == 2) {
    if (HasEditTarget == 1) {
      for (int k = 0; k < 3; ++k) {
        // The offset is limited so that the selection's box stays within the world. With H at 1000
        // and bounds from -50 to 900, the range is -950 to 100, so an offset of 300 becomes 100.
        const double lo = -H - std::round(SelectionBounds[std::size_t(2 * k)]);
        const double hi = H - std::round(SelectionBounds[std::size_t(2 * k + 1)]);
        double& v = d[std::size_t(k)];
        if (v < lo) v = lo;
        else if (v > hi) v = hi;
      }
      PendingOffset = {d[0], d[1], d[2]};
      MoveSelectionByDelta();
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      // The centre goes towards the reference point but stops at the world bound. With H at 1000,
      // a centre at 200 and a reference at 1300, o is 1100, is cut to 800, and the centre ends at
      // 1000.
      double o = -d[std::size_t(k)];
      const double c = ViewCentre[std::size_t(k)];
      if (c + o > H) o = H - c;
      if (c + o < -H) o = -H - c;
      ViewCentre[std::size_t(k)] = c + o;
    }
  }
  PendingOffset = {0, 0, 0};
}

}  // namespace hv
