// Base states and frame evaluation. Key interpolation joins with the track
// evaluator; until then an object shows its base state at every frame.
#include "animation/evaluation.h"

#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

void CopyPoints(const GeometryArray<double>& fromX, const GeometryArray<double>& fromY,
                const GeometryArray<double>& fromZ, GeometryArray<double>& toX,
                GeometryArray<double>& toY, GeometryArray<double>& toZ, int object) {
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
  ObjectRestAxisFrame0[object] = ObjectRestAxisFrame[object];
}

void RestoreObjectBaseState(int object) {
  if (!ValidObject(object)) return;
  CopyPoints(PointFrame0X, PointFrame0Y, PointFrame0Z, PointX, PointY, PointZ, object);
  ObjectBoxFrame[object] = ObjectBoxFrame0[object];
  ObjectCentre[object] = ObjectCentre0[object];
  ObjectAxisFrame[object] = ObjectAxisFrame0[object];
  ObjectOwnAxis[object] = ObjectOwnAxis0[object];
  ObjectRestAxisFrame[object] = ObjectRestAxisFrame0[object];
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

}  // namespace hv
