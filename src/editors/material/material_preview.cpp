// The material editor's preview (material_preview.h).
//
// Contents: fitting / the preview scene / the render
#include "editors/material/material_preview.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/requests.h"
#include "core/state_owners.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/scene_reset.h"
#include "platform/imaging.h"
#include "raytrace/render_buffers.h"
#include "raytrace/texture_maps.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/gadget_host.h"

namespace hv {


// ---- The preview scene ----------------------------------------------------------------

namespace {

// What the preview scene added, so that its removal drops exactly that.
struct PreviewScene {
  int objectsBefore = 0;
  int materialsBefore = 0;
  int lightsBefore = 0;
  std::int16_t currentLight = 0;
  std::int32_t currentLightEntry = 0;
  int previewObject = 0;  // a real object (mode 4) or one of the scene's
  bool ownObject = false;
  std::uint8_t savedProjection = 0;
};

int AddPreviewMaterial() {
  if (!AddMaterial(0)) return 0;
  return MaterialCount;
}

void StandOnFloor(int object, double lift) {
  if (object < 1 || object > ObjectCount) return;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) PointY[p] += lift;
  ObjectBox[object][2] += lift;
  ObjectBox[object][3] += lift;
  ObjectCentre[object][1] += lift;
  for (Coords3& point : ObjectAxisFrame[object]) point[1] += lift;
  for (Coords3& point : ObjectOwnAxis[object]) point[1] += lift;
  ObjectBoxFrame[object][0][1] += lift;
}

// Appends the floor, the sky plane, the sun and the preview object; false
// (with nothing added) when the scene has no room.
bool BuildPreviewScene(PreviewScene& scene, int mode, int editedObject) {
  scene.objectsBefore = ObjectCount;
  scene.materialsBefore = MaterialCount;
  scene.lightsBefore = RenderLightCount;
  scene.currentLight = CurrentLight;
  scene.currentLightEntry = CurrentLightListEntry;
  if (ObjectCount >= MaxObjectCount - 3 || !EnsureGeometryCapacity(431, 734)) return false;
  const double gridHeight = GridPlaneHeight;
  QuietObjectCreation = 255;
  PreviewSceneBuild = 255;
  CapacityReserved = 255;
  auto plane = [&](double height, const char* name) {
    GridPlaneHeight = height;
    const int before = ObjectCount;
    CreateGridPlaneObject(7, 7);
    if (ObjectCount == before) return 0;
    ObjectName[ObjectCount] = name;
    return ObjectCount;
  };
  const int floor = plane(mode == 4 && editedObject > 0 && ObjectKind[editedObject] == KindGridPlane ? -75 : -50,
                          "PreviewPlane");
  if (const int m = floor ? AddPreviewMaterial() : 0) {
    MaterialColour1[m] = {1, 0.97, 0.94};
    MaterialColour2[m] = {0.9, 0.87, 0.84};
    MaterialTextureKind[m] = 1;
    MaterialTextureBytes[m][1] = 1;
    MaterialTextureParams[m][7] = MaterialTextureParams[m][8] = MaterialTextureParams[m][9] = 100;
    MaterialTextureParams[m][10] = MaterialTextureParams[m][11] = 0;
    MaterialRecords[m].ColourInterpolationOn = 1;
    MaterialRecords[m].ColourInterpolationDistance = 0.025f;
    // The landscape patch stands in the floor's pattern: smoothed there.
    MaterialRecords[m].TextureSmoothing = mode == 3 ? 1 : 0;
    if (mode == 3) MaterialRecords[m].BumpSmoothing = 30;
    AddMaterialLayer(floor, m, 0, true, false);
  }
  const int sky = plane(1000, "PreviewPlane2");
  if (const int m = sky ? AddPreviewMaterial() : 0) {
    ObjectRecords[sky].ShadowOff = 1;
    MaterialColour1[m] = {1, 1, 1};
    MaterialColour2[m] = {0.3, 0.4, 0.9};
    MaterialTextureKind[m] = 1;
    MaterialTextureBytes[m][1] = 6;
    MaterialTextureBytes[m][2] = 1;
    MaterialTextureParams[m][3] = 0.97;
    MaterialTextureParams[m][4] = 0.01;
    MaterialRecords[m].RandomNoiseIterations = 4;
    MaterialRecords[m].GleamOn = 1;
    MaterialRecords[m].Gleaming = 1.0f;
    MaterialRecords[m].BumpSmoothing = 60;
    AddMaterialLayer(sky, m, 0, true, false);
  }
  GridPlaneHeight = gridHeight;
  if (const int light = CreateLightObject(LightParallel)) {
    ObjectName[light] = "PreviewLight";
    auto& reals = LightObjectReals[light];
    reals[LightAngle1] = reals[LightAngle1Display] = -40;
    reals[LightAngle2] = reals[LightAngle2Display] = 60;
    SetLightDirection(light, -40, 60);
    SetDerivedLightDirection(light, -40, 60);
  }
  // The light's marker asks for its own room, which fits the arrays to
  // what is in use: the preview object's room is asked for again (the
  // landscape patch is the largest of them).
  if (!EnsureGeometryCapacity(PreviewPatchPoints, PreviewPatchFacets)) {
    QuietObjectCreation = 0;
    PreviewSceneBuild = 0;
    CapacityReserved = 0;
    return false;
  }
  const int before = ObjectCount;
  if (mode == 0) CreateAnalyticSphere(60);
  if (mode == 1) CreateBoxObject(100, 100, 100);
  if (mode == 2) CreateAnalyticCylinder(50, 50, 110);
  if (mode == 3) LoadPreviewObject();
  QuietObjectCreation = 0;
  PreviewSceneBuild = 0;
  CapacityReserved = 0;
  if (mode <= 3 && ObjectCount > before) {
    scene.previewObject = ObjectCount;
    scene.ownObject = true;
    ObjectName[ObjectCount] = "PreviewObject";
    // The landscape patch stands on the floor as it is made.
    if (mode != 3) StandOnFloor(ObjectCount, mode == 0 ? 10 : mode == 2 ? 5.1 : 0);
    ObjectRecords[ObjectCount].TextureReferenceObject = 0;
    // The preview objects have no UV coordinates: a UV-mapped bitmap shows
    // with the nearest projection for the preview.
    const std::size_t current = std::size_t(CurrentMaterial);
    scene.savedProjection = MaterialBitmapMapping[current].Projection;
    if (scene.savedProjection == 4) MaterialBitmapMapping[current].Projection = 3;
    AddMaterialLayer(ObjectCount, CurrentMaterial, 0, true, false);
  } else if (mode == 4) {
    scene.previewObject = editedObject;
  }
  for (int o = scene.objectsBefore + 1; o <= ObjectCount; ++o) {
    StoreObjectBaseState(o);
    ResetDisplayGeometry(o);
  }
  return true;
}

// Drops what BuildPreviewScene added, and nothing else.
void RemovePreviewScene(const PreviewScene& scene) {
  if (scene.ownObject) MaterialBitmapMapping[std::size_t(CurrentMaterial)].Projection = scene.savedProjection;
  for (int o = ObjectCount; o > scene.objectsBefore; --o) {
    // The object's own layer block goes with it, so that the next object
    // made at this number starts without layers.
    FreeObjectMaterialLayers(o);
    ObjectChanged[o] = 0;
    ResetObjectSlot(o);
  }
  ObjectCount = scene.objectsBefore;
  // Only materials this preview appended are dropped; no real layer names
  // them (they were the last ones).
  MaterialCount = std::min(MaterialCount, scene.materialsBefore);
  RenderLightCount = scene.lightsBefore;
  CurrentLight = scene.currentLight;
  CurrentLightListEntry = scene.currentLightEntry;
}

}  // namespace

// ---- The render ---------------------------------------------------------------------------

namespace {

void PlacePreviewCamera() {
  const int camera = CurrentCamera;
  if (camera < 1 || camera > ObjectCount) return;
  const Coords3 place{-250, 250, -500};
  CameraAngle1 = -std::atan2(225.0, 500.0) * 57.29577951308232;
  CameraAngle2 = std::atan2(-250.0, 500.0) * 57.29577951308232;
  CameraAngle3 = 0;
  CameraZoom = 100;
  ObjectAxisFrame[camera][6] = place;
  SetCameraAxesFromAngles();
  ObjectCentre[camera] = ObjectCentreDisplay[camera] = place;
  ObjectAxisFrameDisplay[camera] = ObjectAxisFrame[camera];
  ObjectOwnAxis[camera] = ObjectAxisFrame[camera];
  CameraAngleDisplay = {CameraAngle1, CameraAngle2, CameraAngle3};
  UpdateCameraRotation();
  CameraRotationDisplay = CameraRotation;
}

}  // namespace

bool RenderMaterialPreview(int object, std::vector<std::uint8_t>& image, int width, int height) {
  if (width < 1 || height < 1 || CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return false;
  const int mode = MaterialPreviewMode;
  const std::uint8_t modified = SceneModified, undoPending = UndoStepPending;
  const std::size_t group = std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount));
  PreviewScene scene;
  if (!BuildPreviewScene(scene, mode, object)) {
    RemovePreviewScene(scene);
    return false;
  }
  // The display copies are brought up to date before the edited object is
  // fitted, so that what is put back afterwards is current.
  UpdateDerivedGeometry(1);
  PreviewPlacement* fitted = mode == 4 && object > 0 ? FitObjectForPreview(object) : nullptr;
  SaveRestorePreviewSettings(0);
  std::vector<std::array<float, 3>> ambient(std::size_t(ObjectCount) + 1);
  std::vector<std::uint8_t> keptImage = RenderBuffer;
  const std::int32_t keptWidth = RenderBufferWidth, keptHeight = RenderBufferHeight;
  ApplyPreviewQuality(PreviewQuality);
  if (mode <= 4) {
    for (int o = 1; o <= ObjectCount; ++o) {
      const bool ambientLight = ObjectKind[o] == KindLight && LightMode[o] == LightAmbient;
      const bool preview = o > scene.objectsBefore || o == scene.previewObject;
      ObjectShownInGroup[o][group] = ambientLight || preview ? 1 : 0;
      if (ambientLight && o <= scene.objectsBefore) {
        ambient[std::size_t(o)] = LightRecords[o].LightColour;
        LightRecords[o].LightColour = {0.25f, 0.25f, 0.25f};
      }
    }
    PlacePreviewCamera();
    VolumetricLightOn = SparkleOn = LensFlaresOn = ParticleSystemOn = 0;
    BackgroundSettings.StarsOn = 0;
    BackgroundSettings.PrecipitationOn = 0;
    SoftShadowsOn = SkyDomeOn = 0;
  }
  RenderWidth = std::int16_t(width);
  RenderHeight = std::int16_t(height);
  // The render window keeps its own image; the preview renders into a
  // buffer of its size, and the window's image comes back afterwards.
  RenderBuffer.assign(std::size_t(width) * std::size_t(height) * 3, 0);
  RenderBufferWidth = width;
  RenderBufferHeight = height;
  // A bitmap material's images load for the preview objects; the
  // scene's own maps load again when the editor closes.
  if (MaterialRecords[std::size_t(CurrentMaterial)].Kind != 0) {
    LoadSceneTextureMaps();
    TextureMapsStale = 255;
  }
  PreviewRenderFlag = 1;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  PreviewRenderFlag = 0;
  RenderRequest = 0;
  const bool rendered = RenderBufferWidth == width && RenderBufferHeight == height &&
                        RenderBuffer.size() >= std::size_t(width) * std::size_t(height) * 3;
  if (rendered) image.assign(RenderBuffer.begin(), RenderBuffer.begin() + std::ptrdiff_t(width) * height * 3);
  RenderBuffer = std::move(keptImage);
  RenderBufferWidth = keptWidth;
  RenderBufferHeight = keptHeight;
  RestoreObjectAfterPreview(object, fitted);
  SaveRestorePreviewSettings(1);
  for (int o = 1; o <= scene.objectsBefore; ++o)
    if (mode <= 4 && ObjectKind[o] == KindLight && LightMode[o] == LightAmbient)
      LightRecords[o].LightColour = ambient[std::size_t(o)];
  RemovePreviewScene(scene);
  SceneModified = modified;
  UndoStepPending = undoPending;
  return rendered;
}

}  // namespace hv
