// Base states and frame evaluation. Key interpolation joins with the track
// evaluator; until then an object shows its base state at every frame.
#include "animation/evaluation.h"

#include <algorithm>

#include "core/capacity.h"
#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

void CopyPoints(const std::vector<double>& fromX, const std::vector<double>& fromY,
                const std::vector<double>& fromZ, std::vector<double>& toX,
                std::vector<double>& toY, std::vector<double>& toZ, int object) {
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    toX[p] = fromX[p];
    toY[p] = fromY[p];
    toZ[p] = fromZ[p];
  }
}

// The display copies follow the current state while no deformer or bone
// changes them.
void DeriveDisplayState(int object) {
  CopyPoints(PointX, PointY, PointZ, PointDisplayX, PointDisplayY, PointDisplayZ, object);
  ObjectAxisFrameDisplay[object] = ObjectAxisFrame[object];
  ObjectCentreDisplay[object] = ObjectCentre[object];
  ObjectBoxFrameDisplay[object] = ObjectBoxFrame[object];
  ObjectBoxDisplay[object] = ObjectBox[object];
}

}  // namespace

void StoreObjectBaseState(int object) {
  if (!ValidObject(object)) return;
  CopyPoints(PointX, PointY, PointZ, PointFrame0X, PointFrame0Y, PointFrame0Z, object);
  ObjectBoxFrame0[object] = ObjectBoxFrame[object];
  ObjectCentre0[object] = ObjectCentre[object];
  ObjectAxisFrame0[object] = ObjectAxisFrame[object];
  ObjectOwnAxis0[object] = ObjectOwnAxis[object];
}

void RestoreObjectBaseState(int object) {
  if (!ValidObject(object)) return;
  CopyPoints(PointFrame0X, PointFrame0Y, PointFrame0Z, PointX, PointY, PointZ, object);
  ObjectBoxFrame[object] = ObjectBoxFrame0[object];
  ObjectCentre[object] = ObjectCentre0[object];
  ObjectAxisFrame[object] = ObjectAxisFrame0[object];
  ObjectOwnAxis[object] = ObjectOwnAxis0[object];
}

void ResetObjectTracks(int object) {
  if (!ValidObject(object) || object - 1 > KeyObjectIndexMax) return;
  const int index = object - 1;
  for (int track = 0; track < TrackCount; ++track) KeyCount[track][index] = 0;
  KeyTracksOf(index) = ObjectKeyTracks{};
  for (int c = 0; c < 3; ++c) {
    KeyPosition(c, index, 0) = ObjectCentre[object][c];
    KeyScale(c, index, 0) = 1.0;
    KeyJointAngles(c, index, 0) = ObjectJointAngles[object][c];
  }
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 3; ++v)
      KeyRotationFrame(c, v, index, 0) =
          ObjectAxisFrame[object][2 * v + 1][c] - ObjectAxisFrame[object][6][c];
  for (int c = 0; c < 3; ++c) KeyRotationFrame(c, 3, index, 0) = ObjectAxisFrame[object][6][c];
  KeyOnOff(index, 0) = 1;
  KeyDeformReals(0, index, 0) = ObjectDeform[object].BendScale;
  KeyDeformReals(1, index, 0) = ObjectDeform[object].TwistAngle;
  KeyDeformReals(2, index, 0) = ObjectDeform[object].CurveScale;
  for (int slot = 0; slot < MaterialSlotCount; ++slot)
    KeyDeformValues(slot, index, 0) = static_cast<std::int16_t>(ObjectLayerOffBits[object][slot]);
}

void StepCurrentFrame(int delta) {
  const int frame = CurrentFrame + delta;
  if (frame >= 0 && frame <= 9999) {
    CurrentFrame = frame;
    if (CurrentFrame > LastFrame) LastFrame = static_cast<std::int16_t>(CurrentFrame);
  }
  for (int object = 1; object <= ObjectCount; ++object) {
    if (CurrentFrame == 0) RestoreObjectBaseState(object);
    DeriveDisplayState(object);
  }
}

void EnsureKeyRoomForHierarchy(int object, int trackMask) {
  if (!ValidObject(object)) {
    KeyRoomAvailable = false;
    return;
  }
  // Keys are recorded only while animating; frame 0 is the base state.
  if (CurrentFrame == 0) {
    KeyRoomAvailable = true;
    return;
  }
  int largest = 0;
  for (int track = 0; track < TrackCount; ++track)
    if (trackMask & (1 << track)) largest = std::max<int>(largest, KeyCount[track][object - 1]);
  KeyRoomAvailable = EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(largest + 1), 29, false);
}

}  // namespace hv
