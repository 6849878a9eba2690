// The editors' previews (preview_render.h).
#include "render/preview_render.h"

#include <algorithm>
#include <array>

#include "core/camera_angles.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/render_buffers.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/gadget_host.h"
#include "ui/pointer.h"

namespace hv {

namespace {

// Every switch and the view the preview changes, and the shown flags.
struct SavedPreviewState {
  std::array<std::int16_t, 24> Switches{};
  double Zoom = 0;
  double Angle1 = 0, Angle2 = 0, Angle3 = 0;
  std::array<double, 3> AngleDisplay{};
  std::array<MatrixTable, 3> Rotation{}, RotationDisplay{};
  AxisFrame Frame{}, FrameDisplay{};
  Coords3 Centre{}, CentreDisplay{};
  std::vector<std::uint8_t> Shown;
  std::int32_t Request = 0;
};

std::array<std::int16_t*, 24> Switches() {
  return {&RenderWidth,    &RenderHeight,     &DepthOfFieldOn,   &DepthOfFieldAnim, &ShadowsOn,
          &ReflectionOn,   &TransparencyOn,   &AntiAliasOn,      &SparkleOn,        &LensFlaresOn,
          &ParticleSystemOn, &ObjectHaloOn,   &VolumetricLightOn, &SmoothShadingOn, &HighlightsOn,
          &TexturesOn,     &SkyDomeOn,        &SoftShadowsOn,    &ReflectionDepth,  &TransparencyDepth,
          &AntiAliasDepth, &PhotonMapOn,      &CausticMapOn,     &PhotonIlluminationOn};
}

SavedPreviewState Save() {
  SavedPreviewState s;
  const auto sw = Switches();
  for (std::size_t i = 0; i < sw.size(); ++i) s.Switches[i] = *sw[i];
  s.Zoom = CameraZoom;
  s.Angle1 = CameraAngle1;
  s.Angle2 = CameraAngle2;
  s.Angle3 = CameraAngle3;
  s.AngleDisplay = CameraAngleDisplay;
  s.Rotation = CameraRotation;
  s.RotationDisplay = CameraRotationDisplay;
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) {
    s.Frame = ObjectAxisFrame[CurrentCamera];
    s.FrameDisplay = ObjectAxisFrameDisplay[CurrentCamera];
    s.Centre = ObjectCentre[CurrentCamera];
    s.CentreDisplay = ObjectCentreDisplay[CurrentCamera];
  }
  s.Shown.resize(std::size_t(ObjectCount) + 1);
  for (int o = 1; o <= ObjectCount; ++o) s.Shown[std::size_t(o)] = ObjectShownInGroup[o][CurrentObjectGroup];
  s.Request = RenderRequest;
  return s;
}

void Restore(const SavedPreviewState& s) {
  const auto sw = Switches();
  for (std::size_t i = 0; i < sw.size(); ++i) *sw[i] = s.Switches[i];
  CameraZoom = s.Zoom;
  CameraAngle1 = s.Angle1;
  CameraAngle2 = s.Angle2;
  CameraAngle3 = s.Angle3;
  CameraAngleDisplay = s.AngleDisplay;
  CameraRotation = s.Rotation;
  CameraRotationDisplay = s.RotationDisplay;
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) {
    ObjectAxisFrame[CurrentCamera] = s.Frame;
    ObjectAxisFrameDisplay[CurrentCamera] = s.FrameDisplay;
    ObjectCentre[CurrentCamera] = s.Centre;
    ObjectCentreDisplay[CurrentCamera] = s.CentreDisplay;
  }
  for (int o = 1; o <= ObjectCount && std::size_t(o) < s.Shown.size(); ++o)
    ObjectShownInGroup[o][CurrentObjectGroup] = s.Shown[std::size_t(o)];
  RenderRequest = s.Request;
}

void ApplyQuality(int quality) {
  DepthOfFieldOn = DepthOfFieldAnim = 0;
  SmoothShadingOn = HighlightsOn = ObjectHaloOn = TransparencyOn = ReflectionOn = TexturesOn = 1;
  ReflectionDepth = 1;
  TransparencyDepth = 9;
  AntiAliasDepth = 1;
  PhotonMapOn = CausticMapOn = PhotonIlluminationOn = 0;
  SparkleOn = 0;
  ParticleSystemOn = 0;
  switch (std::clamp(quality, 0, 4)) {
    case 0: ShadowsOn = 0; AntiAliasOn = 1; AntiAliasDepth = -1; SoftShadowsOn = 0; ReflectionOn = 0; break;
    case 1: ShadowsOn = 0; AntiAliasOn = 0; SoftShadowsOn = 0; break;
    case 2: ShadowsOn = 1; AntiAliasOn = 0; SoftShadowsOn = 0; break;
    case 3: ShadowsOn = 1; AntiAliasOn = 0; SoftShadowsOn = 1; break;
    default: ShadowsOn = 1; AntiAliasOn = 1; SoftShadowsOn = 1; break;
  }
}

// The preview camera: the scene camera's frame moved and turned for the
// render (restored afterwards).
void PlacePreviewCamera() {
  CameraZoom = 35;
  if (CurrentCamera < 1 || CurrentCamera > ObjectCount) return;
  CameraAngle1 = -2.5;
  CameraAngle2 = CameraAngle3 = 0;
  const Coords3 at = {0, 1875, -6250};
  ObjectAxisFrame[CurrentCamera][6] = at;
  SetCameraAxesFromAngles();
  ObjectAxisFrameDisplay[CurrentCamera] = ObjectAxisFrame[CurrentCamera];
  ObjectCentre[CurrentCamera] = ObjectCentreDisplay[CurrentCamera] = at;
}

void HideForPreview(int objects) {
  if (objects == PreviewAllObjects) return;
  for (int o = 1; o <= ObjectCount; ++o) {
    const int kind = ObjectKind[o];
    if (objects >= PreviewLightsAndFires) {
      const bool lightOrFire = kind == KindLight || ObjectRecords[std::size_t(o)].FireObject != 0;
      const bool stage = objects == PreviewLightsGridsAndBackground && (kind == KindGridPlane || kind == KindBackground);
      if (!lightOrFire && !stage) ObjectShownInGroup[o][CurrentObjectGroup] = 0;
      continue;
    }
    if (kind == KindBackground) continue;
    if (kind == KindLight && (LightMode[o] == LightAmbient || LightMode[o] == LightParallel)) continue;
    if (objects == 1 && kind == KindGridPlane) continue;
    ObjectShownInGroup[o][CurrentObjectGroup] = 0;
  }
}

}  // namespace

bool RenderPreviewImage(const PreviewRenderSetup& setup, std::vector<std::uint8_t>& rgb) {
  const int w = std::clamp(setup.Width, 8, 2000), h = std::clamp(setup.Height, 8, 2000);
  rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
  if (PreviewRenderFlag != 0 || RenderBusy != 0) return false;
  SetMousePointer(PointerBusy);
  const SavedPreviewState saved = Save();
  ApplyQuality(setup.Quality);
  if (!setup.SkyDome) SkyDomeOn = 0;
  if (setup.FixedCamera) PlacePreviewCamera();
  HideForPreview(setup.Objects);
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  PreviewRenderFlag = 1;
  std::vector<std::uint8_t> image;
  image.swap(RenderBuffer);
  const std::int32_t bufferWidth = RenderBufferWidth, bufferHeight = RenderBufferHeight;
  RenderBuffer.assign(rgb.size(), 0);
  RenderBufferWidth = w;
  RenderBufferHeight = h;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  const bool rendered = RenderBuffer.size() == rgb.size();
  if (rendered) rgb = RenderBuffer;
  RenderBuffer.swap(image);
  RenderBufferWidth = bufferWidth;
  RenderBufferHeight = bufferHeight;
  PreviewRenderFlag = 0;
  Restore(saved);
  SetMousePointer(PointerNormal);
  return rendered;
}

bool RenderBackgroundPreviewImage(int width, int height, std::vector<std::uint8_t>& rgb) {
  PreviewRenderSetup setup;
  setup.Width = width;
  setup.Height = height;
  setup.Quality = PreviewQuality;
  setup.FixedCamera = SkyPreviewMode <= 2;
  setup.Objects = SkyPreviewMode % 3;
  setup.SkyDome = setup.Objects == 2;
  BackgroundPreviewRendering = 1;
  const bool rendered = RenderPreviewImage(setup, rgb);
  BackgroundPreviewRendering = 0;
  return rendered;
}

}  // namespace hv
