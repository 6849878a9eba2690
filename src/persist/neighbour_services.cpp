// The operations of other subsystems that the project reader and writer
// call (persist_local.h).
#include <cmath>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/camera_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/scene_reset.h"
#include "render/render_settings.h"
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

namespace {

// The camera's marker, a cube of 30 units around the origin: what the
// axis views let the user click and drag. Its six faces are two triangles
// each, the diagonal not drawn. False when the arrays cannot grow.
bool BuildCameraMarker(int camera) {
  if (!EnsureGeometryCapacity(8, 12)) return false;
  constexpr double h = 15;
  const int first = ObjectFirstPoint[camera];
  for (int k = 0; k < 8; ++k) {
    const std::size_t p = std::size_t(first + k);
    PointX[p] = (k & 1) ? h : -h;
    PointY[p] = (k & 2) ? h : -h;
    PointZ[p] = (k & 4) ? h : -h;
    PointFlags[p] = 0;
  }
  ObjectPointCount[camera] = 8;
  ObjectLastPoint[camera] = first + 7;
  // Each face's corners in turn, counter-clockwise seen from outside.
  static constexpr int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const int f0 = ObjectFirstFacet[camera];
  for (int face = 0; face < 6; ++face) {
    const int* c = faces[face];
    for (int half = 0; half < 2; ++half) {
      const std::size_t f = std::size_t(f0 + 2 * face + half);
      FacetV1[f] = first + c[0];
      FacetV2[f] = first + c[half == 0 ? 1 : 2];
      FacetV3[f] = first + c[half == 0 ? 2 : 3];
      // The two outer edges of each half: not the diagonal from corner 0.
      FacetEdgeLines[f] = half == 0 ? 3 : 6;
      FacetSmoothOff[f] = 1;
      FacetFlags[f] = 0;
    }
  }
  ObjectFacetCount[camera] = 12;
  ObjectLastFacet[camera] = f0 + 11;
  ObjectBox[camera] = {-h, h, -h, h, -h, h};
  ObjectBoxFrame[camera] = {{{-h, h, -h}, {0, -2 * h, 0}, {2 * h, 0, 0}, {0, 0, 2 * h}}};
  return true;
}

}  // namespace

// The camera of a new scene: at the origin while a file reads its values
// in; otherwise at (0, 100, -1000), turned to look at the origin, with the
// focus of depth of field on the origin.
int NewDefaultCamera() {
  const int camera = AppendSceneObject(KindCamera, "CAMERA");
  if (camera == 0 || !BuildCameraMarker(camera)) {
    if (camera != 0) --ObjectCount;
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
  DepthOfField = std::abs(place[2]);
  DepthOfFieldRange = 2.5;
  MoveLoadedObject(camera, place[0], place[1], place[2]);
  // The views and the tracer look through the display copies; a new camera
  // shows where it stands and where it looks before any frame has been
  // evaluated.
  ResetDisplayGeometry(camera);
  AppendHierarchyRow();
  InitObjectKeys(camera);
  UpdateCameraRotation();
  // The camera view turns the scene by the display rotation, which follows
  // the display frame: without it a new scene's camera view shows nothing.
  ReadDerivedCameraAngles();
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
