// Render dispatch, the pre-render checks, the view projection of the render
// image and the single-image render (render_control.h).
//
// Contents: stop / checks / visibility / dispatch / projection / single image
#include "render/render_control.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "mesh/subdivision_cache.h"
#include "platform/files.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/hooks.h"
#include "core/particle_systems.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "platform/dialogs.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "raytrace/atmosphere.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/render_scene.h"
#include "raytrace/render_setup.h"
#include "raytrace/small_object_grid.h"
#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/stars.h"
#include "raytrace/texture_maps.h"
#include "render/animation_render.h"
#include "render/atmosphere_prep.h"
#include "render/hooks.h"
#include "render/precipitation.h"
#include "render/particles.h"
#include "render/render_buffers_control.h"
#include "render/render_local.h"
#include "render/render_settings.h"
#include "render/animation_output.h"
#include "render/frame_files.h"
#include "render/render_display.h"
#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "viewport/camera_projection.h"
#include "viewport/camera_view.h"
#include "viewport/raster.h"
#include "viewport/spot_cone_mesh.h"
#include "viewport/opengl.h"
#include "viewport/viewport_draw.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Stop ------------------------------------------------------------------

void RequestRenderStop() {
  // Two flags are raised because the trace has its own. The tracer can also raise
  // TraceStopRequested by itself when memory runs out, so that flag alone does not mean the user
  // stopped the render.
  RenderStopText = "Q";
  RenderStopRequested.store(true, std::memory_order_relaxed);
  TraceStopRequested.store(true, std::memory_order_relaxed);
}

void ClearRenderStop() {
  RenderStopText.clear();
  RenderStopRequested.store(false, std::memory_order_relaxed);
  TraceStopRequested.store(false, std::memory_order_relaxed);
}

// ---- Checks ------------------------------------------------------------------

namespace {

bool IsRayTracedRequest(int request) {
  return request == RenderRayTraceImage || request == RenderRayTraceAnimation;
}

}  // namespace

// Reads LanguageTexts 2 to 5, so the caller must have loaded the language section first, as
// ConfirmMissingTextures does.
std::string MissingTexturesMessage() {
  const std::string cr = "\r";
  std::string text = LanguageTexts[2] + cr;
  // At most ten names are listed. The dots below depend on the full count: with 12 missing maps
  // the text shows ten names and then "...".
  for (std::size_t k = 0; k < MissingMapNames.size() && k < 10; ++k) text += MissingMapNames[k] + cr;
  text += MissingMapCount > 10 ? "...\r\r" : cr;
  // The folders as the search tried them, spelt as they are on disk: the
  // project's first, then those of the stored paths, then the others.
  std::vector<std::string> searched;
  // Keeps the order of first appearance and drops empty folders and exact repeats, so a folder
  // reached through several search slots is listed once.
  auto add = [&](const std::string& folder) {
    if (!folder.empty() && std::find(searched.begin(), searched.end(), folder) == searched.end())
      searched.push_back(folder);
  };
  const std::string project = TextureSearchFolder(6);
  if (!project.empty()) text += LanguageTexts[3] + cr + project + cr + cr;
  add(project);
  text += LanguageTexts[4] + cr;
  // The project folder is already in the list under its own heading. Printing from this index on
  // leaves it out of the second list, while its presence there still filters later repeats of it.
  const std::size_t before = searched.size();
  for (const std::string& folder : MissingMapFolders) add(folder);
  for (int slot = 0; slot <= 5; ++slot) add(TextureSearchFolder(slot));
  for (std::size_t k = before; k < searched.size(); ++k) text += searched[k] + cr;
  return text + "\r\r" + LanguageTexts[5];
}

// True means that the render must not go on, which is the result of every answer but Yes. Without
// missing maps, or for a request that is not ray traced, no question is asked and the render
// proceeds.
bool ConfirmMissingTextures() {
  if (TextureMapsMissing == 0 || !IsRayTracedRequest(RenderRequest)) return false;
  LoadLanguageSection(300, 1, 5);
  const std::string caption = LanguageTexts[1];
  const int answer = QuestionBox(MissingTexturesMessage(), caption, QuestionYesNo, IconQuestion, 2);
  return answer != AnswerYes;
}

// Must run before SaveVisibilityForRender(1), which clears the shown flags of the listed lights;
// after it no light would pass the test here.
bool HasLensFlareLights() {
  for (int n = 1; n <= RenderLightCount && n <= ObjectSlotCount; ++n) {
    const int b = RenderLightList[std::size_t(n)];
    if (b < 1 || b > ObjectCount) continue;
    if (ObjectShownInGroup[b][CurrentObjectGroup] != 1 || LightMode[b] < 1) continue;
    const LightRecord& light = LightRecords[b];
    if (light.LightVisible || light.StarOn || light.RingOn || LightFlareSpots[b][FlareSpotsOn])
      return true;
  }
  return false;
}

bool HasHaloObjects() {
  for (int i = 1; i <= ObjectCount; ++i) {
    if (ObjectKind[i] >= KindLight || ObjectShownInGroup[i][CurrentObjectGroup] != 1) continue;
    const void* block = ObjectMaterialLayers[i][0];
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      const int m = GetMaterialLayerEntry(block, k).Material;
      // A layer may carry a material index that is negative or beyond the table; it then counts as
      // having no halo.
      if (m >= 0 && std::size_t(m) < MaterialHalo.size() && MaterialHalo[std::size_t(m)].On) return true;
    }
  }
  return false;
}

// ---- Visibility ------------------------------------------------------------------

namespace {

// Returns a reference, so assignments through it change the flag of the current group only.
// CurrentObjectGroup must therefore stay the same between saving and restoring, or the flags go
// back into another group.
std::uint8_t& Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup]; }

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

bool IsFireLamp(int object) {
  return ObjectKind[object] == KindLight && LightMode[object] == LightLamp &&
         ObjectRecords[object].IsFireChild != 0;
}

// The on/off value of the object's visibility key at the current frame:
// the last key at or before it (key 0, the base state, before the first).
int VisibilityAt(int object) {
  // Key tracks count objects from 0, the object arrays from 1. An object beyond the tracks is
  // taken as shown.
  const int index = object - 1;
  if (index < 0 || index > KeyObjectIndexMax) return 1;
  // An object whose keys were never made has no visibility key: shown.
  if (ReadKeyTracks(index).OnOff.empty()) return 1;
  const int count = KeyCount[4][std::size_t(index)];
  int chosen = 0;
  // Relies on the keys being in ascending frame order, since the search ends at the first later
  // one. With keys at frames 10 and 20, frame 15 uses key 1, frame 20 uses key 2 and frame 5 stays
  // with key 0.
  for (int k = 1; k <= count; ++k) {
    if (ReadKeyHeader(4, index, k).Frame > CurrentFrame) break;
    chosen = k;
  }
  return ReadOnOffKey(index, chosen).OnOff;
}

}  // namespace

// Mode 1 saves and hides, any other mode restores. There is one saved state, so the calls must
// alternate: a second mode 1 would overwrite the saved flags with the already hidden ones.
// ObjectCount must not change in between.
void SaveVisibilityForRender(int mode) {
  if (mode == 1) {
    const bool viewportRender = Trace.RenderIntoViewportFlag != 0;
    for (int i = 1; i <= ObjectCount; ++i) {
      ObjectShownSaved[i] = Shown(i);
      const ObjectRecord& r = ObjectRecords[i];
      if (viewportRender ? r.HiddenInViewportRender != 0
                         : (r.HiddenInFinalRender != 0 || (RenderBonesOn == 0 && r.BoneKind != 0) ||
                            r.IsNullObject != 0))
        Shown(i) = 0;
    }
    // Lights leave the shown flags here and go on in LightOnForRender and LightActive. This loop
    // comes after the one above so that a light hidden for this kind of render is already 0 and is
    // recorded as off.
    for (int n = 1; n <= RenderLightCount && n <= ObjectSlotCount; ++n) {
      const int light = RenderLightList[std::size_t(n)];
      if (!ValidObject(light)) continue;
      LightOnForRender[light] = Shown(light);
      LightActive[light] = Shown(light) == 1 ? 1 : 0;
      Shown(light) = 0;
    }
    if (ValidObject(BackgroundObject)) BackgroundShownSaved = Shown(BackgroundObject);
    if (ValidObject(CurrentCamera)) Shown(CurrentCamera) = 0;
    if (ValidObject(BackgroundObject)) {
      // Like the lights, the background is carried by a flag of its own during the render.
      // TraceRenderImage takes BackgroundShown from it, because the object's shown flag is 0 by
      // then.
      BackgroundShownForRender = Shown(BackgroundObject);
      Shown(BackgroundObject) = 0;
    }
    return;
  }
  for (int i = 1; i <= ObjectCount; ++i) {
    Shown(i) = ObjectShownSaved[i];
    LightOnForRender[i] = 0;
  }
  BackgroundShownSaved = 0;
  BackgroundShownForRender = 0;
}

// Mode 0 hides what the keys switch off at the current frame and mode 1 undoes it. Both belong
// between SaveVisibilityForRender(1) and (0), as they work on the light and background flags set
// there. A preview ignores the keys.
void ApplyVisibilityKeysForRender(int mode) {
  if (PreviewRenderFlag != 0) return;
  for (int i = 1; i <= ObjectCount; ++i) {
    if (IsParticleInstance(i)) continue;
    if (ObjectRecords[i].IsNullObject) continue;
    const int kind = ObjectKind[i];
    if (mode == 1) {
      if (!HiddenByKeyForRender[i]) continue;
      if (kind < KindLight) Shown(i) = 1;
      else if (kind == KindLight) LightOnForRender[i] = 1;
      else if (kind == KindBackground) BackgroundShownForRender = 1;
      continue;
    }
    HiddenByKeyForRender[i] = 0;
    // SaveVisibilityForRender has cleared the shown flags of the listed lights and of the
    // background, so their render flags are consulted as well. Whatever is hidden already is left
    // alone and not marked as hidden by a key.
    const bool considered = Shown(i) != 0 || (kind == KindLight && LightOnForRender[i] == 1) ||
                            (kind == KindBackground && BackgroundShownForRender == 1);
    if (!considered || VisibilityAt(i) != 0) continue;
    if (kind < KindLight) {
      HiddenByKeyForRender[i] = 1;
      Shown(i) = 0;
      // A fire's lamp (its child in the hierarchy) goes out with it.
      if (ObjectRecords[i].FireObject)
        for (int child = 1; child <= ObjectCount; ++child)
          if (IsFireLamp(child) && ParentOfObject(child) == i) {
            HiddenByKeyForRender[child] = 1;
            LightOnForRender[child] = 0;
          }
    } else if (kind == KindLight && !IsFireLamp(i) && LightOnForRender[i] == 1) {
      // A fire's lamp is kept out of this branch: its own visibility key does not switch it off,
      // only the key of its fire does, above.
      HiddenByKeyForRender[i] = 1;
      LightOnForRender[i] = 0;
    } else if (kind == KindBackground && BackgroundShownForRender == 1) {
      HiddenByKeyForRender[i] = 1;
      BackgroundShownForRender = 0;
    }
  }
}

void CollectLightsForRender() {
  // LightActive is derived again from LightOnForRender, so that lights switched off after
  // SaveVisibilityForRender set it are no longer active.
  for (int g = 1; g <= RenderLightCount && g <= ObjectSlotCount; ++g) {
    const int light = RenderLightList[std::size_t(g)];
    if (ValidObject(light)) LightActive[light] = LightOnForRender[light] == 1 ? 1 : 0;
  }
  RenderEmitterCount = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (Shown(o) == 0 || !ObjectRecords[o].AreaLightOn || ObjectKind[o] == KindLight) continue;
    // The list is filled from index 1, since the count is raised before it is used. Shown objects
    // with an area light enter in object order; real lights are excluded because they have their
    // own list.
    RenderEmitterList[std::size_t(++RenderEmitterCount)] = std::int16_t(o);
  }
}

// ---- Dispatch ------------------------------------------------------------------

void DispatchRenderRequest() {
  // These settings may be changed for this one render and are put back below.
  const std::int16_t lensFlares = LensFlaresOn, halo = ObjectHaloOn;
  const std::int32_t startFrame = RenderStartFrame, endFrame = RenderEndFrame;
  if (RenderRequest == RenderDrawAnimation || RenderRequest == RenderRayTraceAnimation) PumpEvents();
  if (PreviewRenderFlag == 0 && (TextureMapsStale || TextureMapsMissing)) {
    LoadSceneTextureMaps();
  }
  if (!ConfirmMissingTextures()) {
    // Has to happen before AllocateRenderBuffers, which sizes by these switches. By its estimate,
    // an unused halo at 800 x 600 saves 960000 bytes for the object ids, and 1920000 more for
    // depth if nothing else needs it.
    if (LensFlaresOn && !HasLensFlareLights()) LensFlaresOn = 0;
    if (ObjectHaloOn && !HasHaloObjects()) ObjectHaloOn = 0;
    bool converted = false;
    if (PreviewRenderFlag == 0 && CurrentFrame > 0 &&
        (RenderRequest == RenderDrawCameraView || RenderRequest == RenderRayTraceImage)) {
      // A still image at a frame after 0 goes through the animation path with one frame: at frame
      // 12 the range becomes 12 to 12. As start and end are equal, ChannelsDropped() stays false
      // and the image keeps its channels.
      RenderRequest = RenderRequest == RenderDrawCameraView ? RenderDrawAnimation : RenderRayTraceAnimation;
      RenderStartFrame = RenderEndFrame = CurrentFrame;
      converted = true;
    }
    switch (RenderRequest) {
      case RenderDrawCameraView:
        // Set before the allocation and the visibility pass because both read it: no post-effect
        // buffers are made then, and the viewport's own hiding rule applies.
        Trace.RenderIntoViewportFlag = 255;
        if (!AllocateRenderBuffers(1)) {
          SaveVisibilityForRender(1);
          RenderSingleImage();
          SaveVisibilityForRender(0);
        }
        Trace.RenderIntoViewportFlag = 0;
        break;
      case RenderRayTraceImage:
        if (!AllocateRenderBuffers(1)) {
          SaveVisibilityForRender(1);
          // The keys are applied on top of the saved state and undone before it is restored, in
          // reverse order. The closing mode 0 call frees the post-effect buffers but leaves depth
          // and alpha for the image's channels.
          ApplyVisibilityKeysForRender(0);
          RenderSingleImage();
          ApplyVisibilityKeysForRender(1);
          SaveVisibilityForRender(0);
          AllocateRenderBuffers(0);
        }
        break;
      case RenderDrawAnimation:
      case RenderRayTraceAnimation: {
        // An unsaved ray-traced animation is replaced only after the
        // question (and, for Yes, a complete video).
        if (!converted && !ConfirmReplaceStoredAnimation()) break;
        const bool traced = RenderRequest == RenderRayTraceAnimation;
        if (!traced) Trace.RenderIntoViewportFlag = 255;
        if (!AllocateRenderBuffers(1)) {
          AnimationRenderRunning = 255;
          AnimationRenderTarget = traced ? 2 : 1;
          SaveVisibilityForRender(1);
          RenderAnimation();
          SaveVisibilityForRender(0);
          AnimationRenderRunning = 0;
          AnimationRenderTarget = 0;
          if (traced) AllocateRenderBuffers(0);
        }
        Trace.RenderIntoViewportFlag = 0;
        break;
      }
      default:
        break;
    }
    // A cancelled request does not get here and needs no restoring, since the settings are only
    // changed inside this branch.
    RenderStartFrame = startFrame;
    RenderEndFrame = endFrame;
    LensFlaresOn = lensFlares;
    ObjectHaloOn = halo;
  }
  if (ViewportsNeedRepaint) {
    ViewportsNeedRepaint = 0;
    PostPaintToAllViewports();
    CallRefreshHierarchyBox();
  }
}

// ---- Projection ------------------------------------------------------------------

double ViewScaleFactor(int width, int height) {
  // The smaller ratio to 800 x 600 is used so that the view fits in both directions. At 1600 x 900
  // the ratios are 2 and 1.5; with CameraImageDistance 50 and CameraZoom 2 the factor is 0.5 * 2 *
  // 1.5 = 1.5.
  const double s = std::min(double(width) / 800, double(height) / 600);
  return CameraImageDistance / 100 * CameraZoom * s;
}

void SetupRenderProjection() {
  // Region 0 is the render image's; its bounds are inclusive, hence the - 1. It must be filled
  // before SetupViewportProjection(0), whose result is then copied into View.
  DrawRegionRecord& r = DrawRegion[0];
  r.XMin = 0;
  r.XMax = RenderWidth - 1;
  r.YMin = 0;
  r.YMax = RenderHeight - 1;
  r.CentreX = RenderWidth / 2;
  r.CentreY = RenderHeight / 2;
  SetupViewportProjection(0);
  View = ViewportView;
  View.DrawRegion = {0, std::int16_t(RenderWidth - 1), 0, std::int16_t(RenderHeight - 1)};
}

// ---- Single image ------------------------------------------------------------------

// The OpenGL frame's pixels (0xFFRRGGBB) into RenderBuffer's RGB bytes.
void GrabRenderBitmap(Handle bitmap) {
  const std::uint32_t* pixels = BitmapPixels(bitmap);
  const SizeI size = BitmapSize(bitmap);
  // The loop writes three bytes for each bitmap pixel, so a size other than the image's would
  // misplace rows or overrun the buffer; the image is then left unchanged.
  if (pixels == nullptr || size.width != RenderBufferWidth || size.height != RenderBufferHeight) return;
  std::uint8_t* out = RenderBuffer.data();
  const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    // A pixel 0xFF102030 becomes the bytes 0x10, 0x20, 0x30; the top byte is dropped.
    out[3 * i] = std::uint8_t(p >> 16);
    out[3 * i + 1] = std::uint8_t(p >> 8);
    out[3 * i + 2] = std::uint8_t(p);
  }
}

void DrawCameraViewIntoImage() {
  ViewportRecord& record = ViewportRecords[0];
  int firstCamera = 0;
  // The image looks like the first viewport that shows the camera view. Without one the defaults
  // of an empty record apply, except for Lines, which is set to 2.
  for (int v = 1; v <= ViewportCount && firstCamera == 0; ++v)
    if (ViewportRecords[std::size_t(v)].ViewKind == 0) firstCamera = v;
  const ViewportRecord source = firstCamera ? ViewportRecords[std::size_t(firstCamera)] : ViewportRecord{};
  record.ViewKind = 0;
  record.DisplayMode = firstCamera ? source.DisplayMode : 0;
  record.Lines = firstCamera ? source.Lines : 2;
  record.Textures = source.Textures;
  record.ShadedLines = source.ShadedLines;
  record.Normals = source.Normals;
  record.SkinTransparency = source.SkinTransparency;
  record.SkinHidden = source.SkinHidden;
  record.BonesHidden = source.BonesHidden;
  record.ClientWidth = RenderWidth;
  record.ClientHeight = RenderHeight;
  // The image must already have the render size, because the drawing code gets a bare pointer to
  // it and takes the dimensions from the record.
  if (RenderBuffer.empty() || RenderBufferWidth != RenderWidth || RenderBufferHeight != RenderHeight) return;
  std::vector<std::uint8_t> depth;
  try {
    depth.assign(std::size_t(RenderWidth) * std::size_t(RenderHeight) * 4, 0);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return;
  }
  // With OpenGL the frame is drawn into a bitmap of the render size and
  // copied into the render image; without a context, or without the
  // bitmap, the software code draws straight into it.
  const Handle bitmap = OpenGlOn != 0 ? CreateBitmap(RenderWidth, RenderHeight) : 0;
  record.Bitmap = bitmap;
  record.ColourBuffer = RenderBuffer.data();
  record.DepthBuffer = depth.data();
  CurrentViewport = 0;
  // The bitmap is copied only when the call reports true; otherwise the software code has already
  // drawn into RenderBuffer through ColourBuffer.
  if (DrawCameraSceneForRender()) GrabRenderBitmap(bitmap);
  // The record outlives this function, while the depth vector and the bitmap do not, so no pointer
  // or handle to them may stay in it.
  record.Bitmap = 0;
  record.ColourBuffer = nullptr;
  record.DepthBuffer = nullptr;
  if (bitmap != 0) DeleteObject(bitmap);
}

namespace {

// A lamp as it was before the flicker moved and dimmed it.
struct FlickeredLamp {
  int light = 0;
  Coords3 centre{};
  std::array<float, 3> colour{};
};
// Filled by ApplyFireLampFlicker(1) and emptied by mode 0, which needs it to undo the change.
std::vector<FlickeredLamp> g_flickered;

double Length(const Coords3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Of the box frame's three edges, the one that runs most nearly along the
// object's own axis from frame row `from` to row `from` + 1.
double EdgeAlong(int object, int from) {
  const AxisFrame& frame = ObjectAxisFrameDisplay[object];
  const Coords3& a = frame[std::size_t(from)];
  const Coords3& b = frame[std::size_t(from + 1)];
  const Coords3 axis{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double axisLength = Length(axis);
  double best = -1, length = 0;
  for (std::size_t k = 1; k <= 3; ++k) {
    const Coords3& e = ObjectBoxFrameDisplay[object][k];
    const double l = Length(e);
    // An edge or axis without length has no direction and would divide by zero. If no edge is left
    // the result is 0, and the lamp then does not move.
    if (!(l > 0) || !(axisLength > 0)) continue;
    // The absolute cosine of the angle between edge and axis, so an edge pointing the opposite way
    // counts as equally parallel. Of 0.2, 0.98 and 0.1 the second edge wins and its length is
    // returned.
    const double along = std::fabs(e[0] * axis[0] + e[1] * axis[1] + e[2] * axis[2]) / (l * axisLength);
    if (along > best) best = along, length = l;
  }
  return length;
}

}  // namespace

void ApplyFireLampFlicker(int mode) {
  if (mode == 0) {
    for (const FlickeredLamp& lamp : g_flickered) {
      if (!ValidObject(lamp.light)) continue;
      ObjectCentreDisplay[lamp.light] = lamp.centre;
      LightRecords[lamp.light].LightColour = lamp.colour;
    }
    g_flickered.clear();
    return;
  }
  // The list is dropped without restoring, so each mode 1 must be followed by a mode 0 before the
  // next; otherwise the shifted centres and dimmed colours would become the new originals.
  g_flickered.clear();
  for (int n = 1; n <= RenderLightCount && n <= ObjectSlotCount; ++n) {
    const int d = RenderLightList[std::size_t(n)];
    if (!ValidObject(d) || LightOnForRender[d] == 0 || !IsFireLamp(d)) continue;
    const int fire = ParentOfObject(d);
    if (!ValidObject(fire) || !ObjectRecords[fire].FireObject) continue;
    const ObjectRecord& f = ObjectRecords[fire];
    if (!(f.FireFlicker > 0.01)) continue;
    Coords3& centre = ObjectCentreDisplay[d];
    std::array<float, 3>& colour = LightRecords[d].LightColour;
    // centre and colour are references into the live records, so the copy has to be taken before
    // the lines below change them.
    g_flickered.push_back({d, centre, colour});
    const double a = EdgeAlong(fire, 2), b = EdgeAlong(fire, 0) / 2;
    const double v = f.FireV;
    // Maps FireV from 0.01..1 linearly to 0.5..100. With FireV 1, frame 11 and a divisor of 1, t
    // is 100 * 1 * 10 = 1000; frames 0 and 1 both give 0. Time comes from the frame number, not
    // from a clock.
    const double k = (v - 0.01) / 0.99 * 99.5 + 0.5;
    double t = k * v * std::max(CurrentFrame - 1, 0) / std::max(1, FrameStepDivisor);
    if (FieldRenderActive) t /= 2;
    const double u = 0.33 * t;
    double gx = 0, gy = 0, gz = 0;
    ComputeSlotNoiseGradient(f.RandomSlot, centre[0] + u, centre[1] + u, centre[2] + u, f.FireScale * 0.1, 1, 1, 1,
                             1, 1, 1000, gx, gy, gz);
    // The noise varies the brightness around 1: a flicker of 0.8 with gy 0.5 gives 1.1, and a
    // channel of 0.95 is then clamped from 1.045 to 1. The same gy also moves the lamp below.
    const double brightness = f.FireFlicker * gy * 0.25 + 1;
    for (float& c : colour) c = float(std::clamp(c * brightness, 0.0, 1.0));
    // The shift scales with the smaller half extent of the fire, so a thin fire moves its lamp
    // less. With a = 200, b = 30 and a flicker of 1, m is 30 * 0.5 = 15.
    const double m = f.FireFlicker * std::min(b, a / 2) * 0.5;
    centre = {centre[0] + m * gx, centre[1] + m * gy, centre[2] + m * gz};
  }
}

void TraceRenderImage(bool animationFrame) {
  BackgroundShown = BackgroundShownForRender == 1 ? 1 : 0;
  RenderSetupPhase = 255;
  UpdateRenderStatus();
  ClearShadowBlockerCache();
  CopyRenderSettingsToTrace();
  // Stars that do not fit in memory render nothing (the message is queued).
  // An animation builds them once, before its first frame.
  if (!animationFrame) GenerateStarField(0);
  // Leaves before the lamps are changed and the scene is transformed, so there is nothing of those
  // steps to undo.
  if (StarMemoryFailed != 0) {
    if (!animationFrame) GenerateStarField(2);
    return;
  }
  BuildSpotlightConeMeshes(0, VolumetricLightOn != 0);
  // Comes before TransformSceneToCamera() because the lamp centres are saved and shifted in world
  // coordinates. The undoing below runs in reverse: scene to world first, then the lamps, then the
  // cone meshes.
  ApplyFireLampFlicker(1);
  GroupSmallObjectsForRender();
  // Live sprite particles are drawn after the trace (and move with the scene).
  if (ParticleSystemOn != 0 && ParticleCount > 0) ParticlesExist = 1;
  TransformSceneToCamera();
  PrepareAtmosphere();
  if (PhotonMapsBuilt) TransformPhotonsToCamera();
  PrepareSceneForRender();
  RenderSetupPhase = 0;
  RenderTracePhase = 255;
  UpdateRenderStatus();
  RenderTracePhase = 0;
  // A stop during the preparation skips the trace only; everything after it still runs, because
  // the scene must be brought back to world coordinates.
  if (!TraceStopRequested.load(std::memory_order_relaxed)) RenderScene();
  SmallObjectGroupOn = 0;
  // Photon maps stay over the frames of an animation only when asked to.
  if (PhotonMapsBuilt && PhotonMapStatic != 0 && AnimationRenderRunning != 0 &&
      !TraceStopRequested.load(std::memory_order_relaxed)) {
    // Kept photons go back to world coordinates, as the next frame transforms them to the camera
    // again and the camera may have moved.
    TransformPhotonsToWorld();
  } else if (PhotonMapsBuilt) {
    ErasePhotonMaps();
    FreePhotonGatherArrays();
  }
  TransformSceneToWorld();
  ApplyFireLampFlicker(0);
  BuildSpotlightConeMeshes(1, VolumetricLightOn != 0);
  // A frame frees its trees here and keeps the stars for the next one. For a single image
  // RenderSingleImage frees the trees itself.
  if (animationFrame) {
    FreeRenderTrees();
    return;
  }
  GenerateStarField(2);
  EnsureGeometryCapacity(0, 0);
}

void PrepareRenderView() {
  SetupRenderProjection();
  // The camera's turn at the current frame, then the view through it.
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) ReadDerivedCameraAngles();
  // Needs the projection and the camera angles set above. The camera position is copied from
  // ViewPosition only after this call.
  ComputeViewMatrices();
  ViewCameraPosX = ViewPosition[0];
  ViewCameraPosY = ViewPosition[1];
  ViewCameraPosZ = ViewPosition[2];
}

void RenderSingleImage() {
  // A stop left from an earlier render would otherwise make TraceRenderImage skip the trace.
  ClearRenderStop();
  // Every render starts from display copies brought up to date in object
  // mode: an object made since the views were last drawn has none yet.
  UpdateDerivedGeometry(1);
  const bool traced = Trace.RenderIntoViewportFlag == 0;
  // Compared at the end: if an alert was queued during the render, the general memory message is
  // not added to it.
  const int alertsBefore = AlertQueueCount;
  if (traced) BuildRenderRandomTables();
  CurrentViewport = 0;
  ViewportRecords[0].ClientWidth = RenderWidth;
  ViewportRecords[0].ClientHeight = RenderHeight;
  RenderBusy = 1;
  if (PreviewRenderFlag == 0) {
    ResetRenderTimers();
    OpenRenderWindow();
    UpdateRenderMenuState();
  }
  // The subdivided meshes of the shown objects go in for the render; without
  // room the editable meshes are rendered and the message is queued.
  if (!SwapInSubdividedMeshes(false, false)) ReportOperationOutOfMemory();
  // Without an image buffer nothing is drawn, but the steps after this block still run, so the
  // busy flag, the swapped meshes and the random tables are always dealt with.
  if (!RenderBuffer.empty()) {
    PrepareRenderView();
    if (traced) {
      DrawCameraViews(0);
      // Rain and snow are placed around the camera first; when they do not
      // fit in memory the image is not rendered (the message is queued).
      if (PreviewRenderFlag == 0) {
        BackgroundShown = BackgroundShownForRender == 1 ? 1 : 0;
        PreparePrecipitation(0);
      }
      if (PrecipitationMemoryFailed == 0) TraceRenderImage(false);
      if (PreviewRenderFlag == 0) PreparePrecipitation(2);
    } else {
      DrawCameraViewIntoImage();
    }
  }
  if (PreviewRenderFlag == 0) FinishRenderDisplay();
  RenderBusy = 0;
  if (PreviewRenderFlag == 0) ShowRenderProgress();
  if (traced) FreeRenderTrees();
  EndSubdividedSwap(false);
  FreeRenderRandomTables();
  if (PreviewRenderFlag == 0) UpdateRenderMenuState();
  // The views show the selected points or facets again.
  if (SelectionMode != 0) UpdateDerivedGeometry(0);
  // The tracer stops itself when a structure cannot get memory: the image
  // so far stays and the program goes on with the message.
  if (traced && TraceStopRequested.load(std::memory_order_relaxed) && !RenderStoppedByUser() &&
      AlertQueueCount == alertsBefore)
    ReportOutOfMemory();
}

}  // namespace hv
