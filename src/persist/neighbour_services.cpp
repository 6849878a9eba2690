// The operations of other subsystems that the project reader and writer
// call (persist_local.h).
#include <cmath>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/objects.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/camera_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/scene_reset.h"
#include "scenetree/hierarchy.h"
#include "ui/reports.h"

namespace hv {

int AppendSceneObject(int kind, const std::string& name) {
  if (ObjectCount >= MaxObjectCount) return 0;
  const int object = ObjectCount + 1;
  ResetObjectSlot(object);
  ObjectCount = object;
  ObjectKind[object] = std::int16_t(kind);
  ObjectName[object] = name;
  ObjectOpen[object] = 1;
  const int previous = object - 1;
  ObjectFirstPoint[object] = (previous > 0 ? ObjectLastPoint[previous] : 0) + 1;
  ObjectLastPoint[object] = ObjectFirstPoint[object] - 1;
  ObjectFirstFacet[object] = (previous > 0 ? ObjectLastFacet[previous] : 0) + 1;
  ObjectLastFacet[object] = ObjectFirstFacet[object] - 1;
  ObjectChanged[object] = 1;
  TreeEntryRead[object] = 0;
  AnimationRead[object] = 0;
  return object;
}

// The camera of a new scene: at the origin while a file reads its values
// in; otherwise at (0, 100, -1000), turned to look at the origin.
int NewDefaultCamera() {
  const int camera = AppendSceneObject(KindCamera, "CAMERA");
  if (camera == 0) {
    ReportOutOfMemory();
    return 0;
  }
  CurrentCamera = std::int16_t(camera);
  CameraImageDistance = 2000;
  CameraZoom = 100;
  CameraAngle1 = std::atan2(-100.0, 1000.0) * 57.29577951308232;
  CameraAngle2 = CameraAngle3 = 0;
  SetCameraAxesFromAngles();
  ObjectOwnAxis[camera] = ObjectAxisFrame[camera];
  ObjectShownInGroup[camera][std::size_t(CurrentObjectGroup)] = 1;
  if (CreateForFileRead) return camera;
  const Coords3 place = {0, 100, -1000};
  for (int point = 0; point < 7; ++point)
    for (int c = 0; c < 3; ++c) {
      ObjectAxisFrame[camera][std::size_t(point)][std::size_t(c)] += place[std::size_t(c)];
      ObjectOwnAxis[camera][std::size_t(point)][std::size_t(c)] += place[std::size_t(c)];
    }
  ObjectCentre[camera] = place;
  // The views and the tracer look from the display copies; a new camera
  // shows where it stands before any frame has been evaluated.
  ObjectCentreDisplay[camera] = place;
  ObjectAxisFrameDisplay[camera] = ObjectAxisFrame[camera];
  AppendHierarchyRow();
  InitObjectKeys(camera);
  UpdateCameraRotation();
  return camera;
}

int NewBackgroundObject() { return CreateBackgroundObject(); }

int NewLightObject(int mode) { return CreateLightObject(mode); }

void InitObjectKeys(int object) {
  InitObjectAnimation(object);
  StoreObjectBaseState(object);
}

void StoreAllObjectsBaseState() {
  for (int object = 1; object <= ObjectCount; ++object) StoreObjectBaseState(object);
}

}  // namespace hv
