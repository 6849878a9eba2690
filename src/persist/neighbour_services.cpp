// The operations of other subsystems that the project reader and writer
// call (persist_local.h).
#include <algorithm>
#include <cstring>

#include "animation/evaluation.h"
#include "core/camera_angles.h"
#include "core/objects.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "scenetree/hierarchy.h"
#include "persist/tagged_text.h"
#include "platform/files.h"

namespace hv {

namespace {

// The seven points of an axis frame of half length `half` at the origin.
AxisFrame FrameAtOrigin(double half) {
  AxisFrame frame{};
  for (int axis = 0; axis < 3; ++axis) {
    frame[2 * axis][axis] = -half;
    frame[2 * axis + 1][axis] = half;
  }
  return frame;
}

// A creator called outside a file read places its object: a hierarchy row
// at the end and its base keys. A block reader does both from the file.
int Placed(int object) {
  if (object != 0 && !CreateForFileRead) {
    ObjectShownInGroup[object][std::size_t(CurrentObjectGroup)] = 1;
    AppendHierarchyRow();
    InitObjectKeys(object);
  }
  return object;
}

}  // namespace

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

int NewDefaultCamera() {
  const int camera = AppendSceneObject(KindCamera, "CAMERA");
  if (camera == 0) return 0;
  ObjectAxisFrame[camera] = FrameAtOrigin(CameraHalfAxis);
  ObjectOwnAxis[camera] = ObjectAxisFrame[camera];
  CurrentCamera = std::int16_t(camera);
  CameraAngle1 = CameraAngle2 = CameraAngle3 = 0;
  return Placed(camera);
}

int NewBackgroundObject() {
  const int background = AppendSceneObject(KindBackground, "BACKGRND");
  if (background == 0) return 0;
  ObjectAxisFrame[background] = FrameAtOrigin(15);
  ObjectOwnAxis[background] = ObjectAxisFrame[background];
  BackgroundObject = std::int16_t(background);
  return Placed(background);
}

int NewLightObject(int mode) {
  static const char* const names[4] = {"Ambient", "Parallel", "Lamp", "Spot"};
  const int index = std::clamp(mode, 0, 3);
  std::vector<std::string> taken;
  for (int o = 1; o <= ObjectCount; ++o) taken.push_back(ObjectName[o]);
  const int light = AppendSceneObject(KindLight, MakeUniqueName(names[index], taken));
  if (light == 0) return 0;
  LightMode[light] = std::int16_t(index);
  ObjectAxisFrame[light] = FrameAtOrigin(LightHalfAxis);
  ObjectOwnAxis[light] = ObjectAxisFrame[light];
  if (RenderLightCount < int(RenderLightList.size()) - 1)
    RenderLightList[++RenderLightCount] = std::int16_t(light);
  return Placed(light);
}

// The project material table has not landed in this build: a scene has no
// materials of its own, and layers keep the numbers they were read with.
int SceneMaterialCount() { return 0; }
void ClearSceneMaterials() {}
void AddDefaultMaterial() {}

bool ObjectLayerUsesMaterial(int object, int material) {
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    const void* block = ObjectMaterialLayers[object][slot];
    const int layers = MaterialLayerCount(block);
    for (int layer = 0; layer < layers; ++layer) {
      std::int32_t used = 0;
      std::memcpy(&used,
                  static_cast<const unsigned char*>(block) + 4 +
                      std::size_t(layer) * MaterialLayerEntryBytes,
                  sizeof used);
      if (used == material) return true;
    }
  }
  return false;
}

void InitObjectKeys(int object) {
  ResetObjectTracks(object);
  StoreObjectBaseState(object);
}

// Every object, the background and the ambient and parallel lights too:
// their frames never change with the frame, so the copy costs nothing, and
// it is what the next save writes for them.
void StoreAllObjectsBaseState() {
  for (int object = 1; object <= ObjectCount; ++object) StoreObjectBaseState(object);
}

}  // namespace hv
