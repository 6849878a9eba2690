// The editors' previews (preview_render.h).
#include "render/preview_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "animation/display_geometry.h"
#include "core/camera_angles.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "core/tree_rows.h"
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
  // Holds the values in the order of the pointers from Switches(); both arrays must keep the same
  // size.
  std::array<std::int16_t, 25> Switches{};
  std::int16_t StarsOn = 0;
  std::int32_t PrecipitationOn = 0;
  double Zoom = 0;
  double Angle1 = 0, Angle2 = 0, Angle3 = 0;
  std::array<double, 3> AngleDisplay{};
  std::array<MatrixTable, 3> Rotation{}, RotationDisplay{};
  AxisFrame Frame{}, FrameDisplay{}, OwnAxis{};
  Coords3 Centre{}, CentreDisplay{};
  // The flags of the current object group, indexed by object number; entry 0 is not used.
  std::vector<std::uint8_t> Shown;
  std::int32_t Request = 0;
};

// Save reads and Restore writes through these pointers, so a switch that a preview changes has to
// be listed here or the change stays in the scene. The array size must match the list, since an
// entry left over would be a null pointer.
std::array<std::int16_t*, 25> Switches() {
  return {&RenderWidth,    &RenderHeight,     &BackgroundShownForRender,
          &DepthOfFieldOn,   &DepthOfFieldAnim, &ShadowsOn,
          &ReflectionOn,   &TransparencyOn,   &AntiAliasOn,      &SparkleOn,        &LensFlaresOn,
          &ParticleSystemOn, &ObjectHaloOn,   &VolumetricLightOn, &SmoothShadingOn, &HighlightsOn,
          &TexturesOn,     &SkyDomeOn,        &SoftShadowsOn,    &ReflectionDepth,  &TransparencyDepth,
          &AntiAliasDepth, &PhotonMapOn,      &CausticMapOn,     &PhotonIlluminationOn};
}

SavedPreviewState Save() {
  SavedPreviewState s;
  const auto sw = Switches();
  for (std::size_t i = 0; i < sw.size(); ++i) s.Switches[i] = *sw[i];
  s.StarsOn = BackgroundSettings.StarsOn;
  s.PrecipitationOn = BackgroundSettings.PrecipitationOn;
  s.Zoom = CameraZoom;
  s.Angle1 = CameraAngle1;
  s.Angle2 = CameraAngle2;
  s.Angle3 = CameraAngle3;
  s.AngleDisplay = CameraAngleDisplay;
  s.Rotation = CameraRotation;
  s.RotationDisplay = CameraRotationDisplay;
  // The camera may have no object of its own number range; its frames are then left out here and
  // in Restore alike.
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) {
    s.Frame = ObjectAxisFrame[CurrentCamera];
    s.FrameDisplay = ObjectAxisFrameDisplay[CurrentCamera];
    s.OwnAxis = ObjectOwnAxis[CurrentCamera];
    s.Centre = ObjectCentre[CurrentCamera];
    s.CentreDisplay = ObjectCentreDisplay[CurrentCamera];
  }
  s.Shown.resize(std::size_t(ObjectCount) + 1);
  for (int o = 1; o <= ObjectCount; ++o) s.Shown[std::size_t(o)] = ObjectShownInGroup[o][CurrentObjectGroup];
  s.Request = RenderRequest;
  return s;
}

// Writes to the current camera and the current object group, so neither may change between Save
// and Restore.
void Restore(const SavedPreviewState& s) {
  const auto sw = Switches();
  for (std::size_t i = 0; i < sw.size(); ++i) *sw[i] = s.Switches[i];
  BackgroundSettings.StarsOn = s.StarsOn;
  BackgroundSettings.PrecipitationOn = s.PrecipitationOn;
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
    ObjectOwnAxis[CurrentCamera] = s.OwnAxis;
    ObjectCentre[CurrentCamera] = s.Centre;
    ObjectCentreDisplay[CurrentCamera] = s.CentreDisplay;
  }
  // The second condition covers a list of objects that has grown since the save: the new ones have
  // no stored flag and are left as they are.
  for (int o = 1; o <= ObjectCount && std::size_t(o) < s.Shown.size(); ++o)
    ObjectShownInGroup[o][CurrentObjectGroup] = s.Shown[std::size_t(o)];
  RenderRequest = s.Request;
}

// The block of the preview under way (they do not nest).
std::optional<SavedPreviewState> g_savedPreview;

}  // namespace

// Mode 0 stores the settings and any other mode puts them back. There is one block only, so a
// second save replaces the first; a restore without a block does nothing, and a block is used
// once.
void SaveRestorePreviewSettings(int mode) {
  if (mode == 0) {
    g_savedPreview = Save();
    return;
  }
  if (!g_savedPreview) return;
  Restore(*g_savedPreview);
  g_savedPreview.reset();
}

// Sets the common switches first and lets the level override them: level 0 turns off the
// reflections that were just turned on. The settings are not kept here, so the caller must have
// saved them.
void ApplyPreviewQuality(int quality) {
  DepthOfFieldOn = DepthOfFieldAnim = 0;
  SmoothShadingOn = HighlightsOn = ObjectHaloOn = TransparencyOn = ReflectionOn = TexturesOn = 1;
  ReflectionDepth = 1;
  TransparencyDepth = 9;
  AntiAliasDepth = 1;
  PhotonMapOn = CausticMapOn = PhotonIlluminationOn = 0;
  // A level out of range falls on the nearest end: -3 acts as 0 and 9 as 4.
  switch (std::clamp(quality, 0, 4)) {
    case 0: ShadowsOn = 0; AntiAliasOn = 1; AntiAliasDepth = -1; SoftShadowsOn = 0; ReflectionOn = 0; break;
    case 1: ShadowsOn = 0; AntiAliasOn = 0; SoftShadowsOn = 0; break;
    case 2: ShadowsOn = 1; AntiAliasOn = 0; SoftShadowsOn = 0; break;
    case 3: ShadowsOn = 1; AntiAliasOn = 0; SoftShadowsOn = 1; break;
    default: ShadowsOn = 1; AntiAliasOn = 1; SoftShadowsOn = 1; break;
  }
}

namespace {

// The preview camera: the scene camera's frame moved and turned for the
// render (restored afterwards).
void PlacePreviewCamera(bool close) {
  // The zoom is set even when no camera object exists; the position and angles need one.
  CameraZoom = close ? 100 : 35;
  if (CurrentCamera < 1 || CurrentCamera > ObjectCount) return;
  // The close camera looks from (0, 100, -500) at (0, -10, 0).
  CameraAngle1 = close ? -std::atan2(110.0, 500.0) * 180 / std::numbers::pi : -2.5;
  CameraAngle2 = CameraAngle3 = 0;
  // From height 100 down to -10 over a depth of 500 is a slope of 110 / 500, which makes the close
  // angle about -12.4 degrees. The far camera uses a fixed -2.5.
  const Coords3 at = close ? Coords3{0, 100, -500} : Coords3{0, 1875, -6250};
  ObjectAxisFrame[CurrentCamera][6] = at;
  SetCameraAxesFromAngles();
  // Copied after the axes have been set from the angles, so that both frames describe the same
  // camera.
  ObjectAxisFrameDisplay[CurrentCamera] = ObjectAxisFrame[CurrentCamera];
  ObjectCentre[CurrentCamera] = ObjectCentreDisplay[CurrentCamera] = at;
}

void HideForPreview(int objects, int light) {
  if (objects == PreviewAllObjects) return;
  if (objects == PreviewFireLamp) {
    const int fire = light >= 1 && light <= ObjectCount ? ParentOfObject(light) : 0;
    // This sets each flag outright, so the fire and its lamp appear even if they were hidden. The
    // other choices only clear flags and leave hidden objects hidden.
    for (int o = 1; o <= ObjectCount; ++o) ObjectShownInGroup[o][CurrentObjectGroup] = o == light || o == fire ? 1 : 0;
    return;
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    const int kind = ObjectKind[o];
    // This branch keeps lights and fire objects, and for one choice grid planes and the background
    // too. The remaining choices go on below.
    if (objects >= PreviewLightsAndFires) {
      const bool lightOrFire = kind == KindLight || ObjectRecords[std::size_t(o)].FireObject != 0;
      const bool stage = objects == PreviewLightsGridsAndBackground && (kind == KindGridPlane || kind == KindBackground);
      if (!lightOrFire && !stage) ObjectShownInGroup[o][CurrentObjectGroup] = 0;
      continue;
    }
    // What stays here is the background, the ambient and parallel lights and, for choice 1, the
    // grid planes; everything else is hidden.
    if (kind == KindBackground) continue;
    if (kind == KindLight && (LightMode[o] == LightAmbient || LightMode[o] == LightParallel)) continue;
    if (objects == 1 && kind == KindGridPlane) continue;
    ObjectShownInGroup[o][CurrentObjectGroup] = 0;
  }
}

}  // namespace

// Exact copies of everything the fit changes: putting them back cannot
// drift, however often the preview runs.
struct PreviewPlacement {
  // The points stand in the order of the object's own range, starting at its first point; the d
  // vectors hold the display copies.
  std::vector<double> x, y, z, dx, dy, dz;
  Bounds6 box{}, boxDisplay{};
  Coords3 centre{}, centreDisplay{};
  AxisFrame frame{}, frameDisplay{}, ownAxis{};
  BoxFrame boxFrame{}, boxFrameDisplay{};
  double lightScale = 1;
};

namespace {

// The scale of the last fire object fitted: its lamp is fitted by the same.
double g_fireFitScale = 1;

}  // namespace

PreviewPlacement* FitObjectForPreview(int object) {
  // Returns null for an object out of range. Otherwise the caller owns the result and must hand it
  // to RestoreObjectAfterPreview, which writes the values back and deletes it.
  if (object < 1 || object > ObjectCount) return nullptr;
  auto* saved = new PreviewPlacement;
  const std::size_t o = std::size_t(object);
  const int first = ObjectFirstPoint[o], last = ObjectLastPoint[o];
  for (int p = first; p <= last; ++p) {
    saved->x.push_back(PointX[p]);
    saved->y.push_back(PointY[p]);
    saved->z.push_back(PointZ[p]);
    saved->dx.push_back(PointDisplayX[p]);
    saved->dy.push_back(PointDisplayY[p]);
    saved->dz.push_back(PointDisplayZ[p]);
  }
  saved->box = ObjectBox[o];
  saved->boxDisplay = ObjectBoxDisplay[o];
  saved->centre = ObjectCentre[o];
  saved->centreDisplay = ObjectCentreDisplay[o];
  saved->frame = ObjectAxisFrame[o];
  saved->frameDisplay = ObjectAxisFrameDisplay[o];
  saved->ownAxis = ObjectOwnAxis[o];
  saved->boxFrame = ObjectBoxFrame[o];
  saved->boxFrameDisplay = ObjectBoxFrameDisplay[o];

  saved->lightScale = LightRecords[o].GlobalScale;

  const Bounds6& b = ObjectBox[o];
  // The longest side of the box decides the scale, so the object keeps its proportions.
  const double extent = std::max({b[1] - b[0], b[3] - b[2], b[5] - b[4]});
  const bool hasExtent = extent > 1e-9;
  // s is the scale and c the height at which the object's centre ends up.
  double s = 1, c = 0;
  if (ObjectRecords[o].FireObject != 0) {
    // A fire object fills the close stage about its centre.
    s = hasExtent ? 140.0 / extent : 1.0;
    // Kept for the lamp, which has to be fitted after its fire to pick up the right scale.
    g_fireFitScale = s;
  } else if (ObjectRecords[o].IsFireChild != 0) {
    // Its lamp follows at the fire's scale, a sixth of the fire's height
    // below the centre; the light's effects grow with it.
    s = g_fireFitScale;
    const int parent = ParentOfObject(object);
    // The fire's box has been fitted already, so its height is the scaled one: a fire 140 high
    // puts the lamp at -23.3.
    if (parent >= 1 && parent <= ObjectCount) c = -(ObjectBox[std::size_t(parent)][3] - ObjectBox[std::size_t(parent)][2]) / 6;
    LightRecords[o].GlobalScale *= s;
  } else {
    // A grid plane, and an object without extent, keep their size: dividing
    // by a zero extent would collapse the real object on the way back.
    s = ObjectKind[o] == KindGridPlane || !hasExtent ? 1.0 : 120.0 / extent;
    // Puts the base at -49.9 when the centre lies at half height: an object 120 high and no wider
    // has s = 1 and c = 60 - 49.9 = 10.1. One that is nearly flat is raised by 1 first, to -48.9
    // for zero height.
    c = (b[3] - b[2]) * s / 2;
    if (std::fabs(c) < 1) c += 1;
    c -= 49.9;
  }
  // A copy and not a reference, because every point is mapped relative to the old centre while the
  // stored centre is replaced at the end.
  const Coords3 centre = ObjectCentre[o];
  const Coords3 target{0, c, 0};
  auto map = [&](double& x, double& y, double& z) {
    x = (x - centre[0]) * s + target[0];
    y = (y - centre[1]) * s + target[1];
    z = (z - centre[2]) * s + target[2];
  };
  for (int p = first; p <= last; ++p) {
    map(PointX[p], PointY[p], PointZ[p]);
    map(PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]);
  }
  for (AxisFrame* frame : {&ObjectAxisFrame[o], &ObjectAxisFrameDisplay[o], &ObjectOwnAxis[o]})
    for (Coords3& point : *frame) map(point[0], point[1], point[2]);
  for (Bounds6* box : {&ObjectBox[o], &ObjectBoxDisplay[o]}) {
    Bounds6& k = *box;
    // The box stores a low and a high value per axis, so it is mapped as two opposite corners. The
    // scale is positive, so low stays below high.
    double x0 = k[0], y0 = k[2], z0 = k[4], x1 = k[1], y1 = k[3], z1 = k[5];
    map(x0, y0, z0);
    map(x1, y1, z1);
    k = {x0, x1, y0, y1, z0, z1};
  }
  for (BoxFrame* frame : {&ObjectBoxFrame[o], &ObjectBoxFrameDisplay[o]}) {
    // Entry 0 is a position and is mapped like a point. Entries 1 to 3 are vectors, which are
    // scaled but must not be moved.
    Coords3& corner = (*frame)[0];
    map(corner[0], corner[1], corner[2]);
    for (int k = 1; k < 4; ++k)
      for (double& v : (*frame)[std::size_t(k)]) v *= s;
  }
  ObjectCentre[o] = ObjectCentreDisplay[o] = target;
  return saved;
}

// Takes ownership of the block and frees it even when the object number is out of range. A null
// block is ignored, so the result of a failed fit can be passed straight in.
void RestoreObjectAfterPreview(int object, PreviewPlacement* saved) {
  if (saved == nullptr) return;
  if (object >= 1 && object <= ObjectCount) {
    const std::size_t o = std::size_t(object);
    // The stored points go back from the object's present first point on, so the point ranges must
    // not shift between fitting and restoring.
    const int first = ObjectFirstPoint[o];
    for (std::size_t i = 0; i < saved->x.size(); ++i) {
      const std::size_t p = std::size_t(first) + i;
      PointX[p] = saved->x[i];
      PointY[p] = saved->y[i];
      PointZ[p] = saved->z[i];
      PointDisplayX[p] = saved->dx[i];
      PointDisplayY[p] = saved->dy[i];
      PointDisplayZ[p] = saved->dz[i];
    }
    ObjectBox[o] = saved->box;
    ObjectBoxDisplay[o] = saved->boxDisplay;
    ObjectCentre[o] = saved->centre;
    ObjectCentreDisplay[o] = saved->centreDisplay;
    ObjectAxisFrame[o] = saved->frame;
    ObjectAxisFrameDisplay[o] = saved->frameDisplay;
    ObjectOwnAxis[o] = saved->ownAxis;
    ObjectBoxFrame[o] = saved->boxFrame;
    ObjectBoxFrameDisplay[o] = saved->boxFrameDisplay;
    LightRecords[o].GlobalScale = saved->lightScale;
  }
  delete saved;
}

namespace {

// The tracer reads the display copies (points, boxes, box frames). An
// object made or changed inside a dialog has none yet: the viewports, which
// bring them up to date, are not redrawn while the dialog runs, and a fire
// made there would be traced with an empty box and stay black. A preview
// brings them up to date in object mode, as a render does, before anything
// is fitted to its stage.
void BringDisplayCopiesUpToDate() { UpdateDerivedGeometry(1); }

bool TracePreview(const PreviewRenderSetup& setup, std::vector<std::uint8_t>& rgb) {
  const int w = std::clamp(setup.Width, 8, 2000), h = std::clamp(setup.Height, 8, 2000);
  // The caller gets a black image of the clamped size even when nothing is rendered.
  rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
  // Refuses while a preview or another render is running. This comes before the save, which would
  // otherwise replace the block of the preview under way.
  if (PreviewRenderFlag != 0 || RenderBusy != 0) return false;
  SetMousePointer(PointerBusy);
  // Must come before the first change below, as everything up to the matching restore alters live
  // scene settings.
  SaveRestorePreviewSettings(0);
  ApplyPreviewQuality(setup.Quality);
  // After ApplyPreviewQuality, so that these choices hold at each quality level.
  SparkleOn = ParticleSystemOn = 0;
  if (!setup.SkyDome) SkyDomeOn = 0;
  if (setup.FixedCamera) PlacePreviewCamera(setup.CloseCamera);
  HideForPreview(setup.Objects, setup.Light);
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  PreviewRenderFlag = 1;
  std::vector<std::uint8_t> image;
  // The swap sets the finished render aside without copying its pixels, and the preview gets a
  // buffer of its own.
  image.swap(RenderBuffer);
  const std::int32_t bufferWidth = RenderBufferWidth, bufferHeight = RenderBufferHeight;
  RenderBuffer.assign(rgb.size(), 0);
  RenderBufferWidth = w;
  RenderBufferHeight = h;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  // A buffer of another size means that no image of the requested size came back; rgb then stays
  // black and the call reports failure.
  const bool rendered = RenderBuffer.size() == rgb.size();
  if (rendered) rgb = RenderBuffer;
  // Brings back the earlier render together with its dimensions, which must agree with the buffer.
  RenderBuffer.swap(image);
  RenderBufferWidth = bufferWidth;
  RenderBufferHeight = bufferHeight;
  PreviewRenderFlag = 0;
  // Also puts back the render size, the shown flags and the render request that were set above.
  SaveRestorePreviewSettings(1);
  SetMousePointer(PointerNormal);
  return rendered;
}

}  // namespace

bool RenderPreviewImage(const PreviewRenderSetup& setup, std::vector<std::uint8_t>& rgb) {
  // The same test as in TracePreview: the geometry is left alone while a render may be reading it,
  // and TracePreview then refuses the call.
  if (PreviewRenderFlag == 0 && RenderBusy == 0) BringDisplayCopiesUpToDate();
  return TracePreview(setup, rgb);
}

bool RenderFireLampPreviewImage(int light, int width, int height, int quality, std::vector<std::uint8_t>& rgb) {
  const int fire = light >= 1 && light <= ObjectCount ? ParentOfObject(light) : 0;
  // Accepts only a light marked as the child of a fire object. Anything else gets a black image of
  // the size a render would have had.
  if (fire < 1 || fire > ObjectCount || ObjectKind[light] != KindLight ||
      ObjectRecords[std::size_t(light)].IsFireChild == 0 || ObjectRecords[std::size_t(fire)].FireObject == 0) {
    rgb.assign(std::size_t(std::clamp(width, 8, 2000)) * std::size_t(std::clamp(height, 8, 2000)) * 3, 0);
    return false;
  }
  // Has to run before the fit, which saves and scales the display copies. For the same reason
  // TracePreview is called directly below: RenderPreviewImage would bring the copies up to date
  // once more after the fit.
  if (PreviewRenderFlag == 0 && RenderBusy == 0) BringDisplayCopiesUpToDate();
  // The fire comes first, because the lamp takes over its scale and reads its fitted box.
  PreviewPlacement* fireSaved = FitObjectForPreview(fire);
  PreviewPlacement* lightSaved = FitObjectForPreview(light);
  PreviewRenderSetup setup;
  setup.Width = width;
  setup.Height = height;
  setup.Quality = quality;
  setup.CloseCamera = true;
  setup.Objects = PreviewFireLamp;
  setup.Light = light;
  const bool rendered = TracePreview(setup, rgb);
  // Both blocks go back whether or not the render succeeded; otherwise the scene would keep the
  // scaled objects.
  RestoreObjectAfterPreview(light, lightSaved);
  RestoreObjectAfterPreview(fire, fireSaved);
  return rendered;
}

bool RenderBackgroundPreviewImage(int width, int height, std::vector<std::uint8_t>& rgb) {
  PreviewRenderSetup setup;
  setup.Width = width;
  setup.Height = height;
  setup.Quality = PreviewQuality;
  // Modes 0 to 2 use the preview's far camera and higher ones the scene's own, while the remainder
  // selects the objects. Mode 4 thus means the scene camera with choice 1, and modes 2 and 5 keep
  // the sky dome.
  setup.FixedCamera = SkyPreviewMode <= 2;
  setup.Objects = SkyPreviewMode % 3;
  setup.SkyDome = setup.Objects == 2;
  // Set only around the render, so that code running within it can tell a background preview from
  // other previews.
  BackgroundPreviewRendering = 1;
  const bool rendered = RenderPreviewImage(setup, rgb);
  BackgroundPreviewRendering = 0;
  return rendered;
}

}  // namespace hv
