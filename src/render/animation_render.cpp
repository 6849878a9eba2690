// The animation render (animation_render.h).
//
// Contents: small functions / start / pre-roll / frame loop / end
#include "render/animation_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/capacity.h"
#include "environment/background.h"
#include "mesh/subdivision_cache.h"
#include "platform/files.h"
#include "platform/window.h"
#include "raytrace/atmosphere.h"
#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/random_tables.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/stars.h"
#include "raytrace/texture_maps.h"
#include "render/animation_time.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/motion_blur.h"
#include "render/particle_dynamics.h"
#include "render/particle_emission.h"
#include "render/precipitation.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_local.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/reports.h"
#include "viewport/camera_view.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Small functions -------------------------------------------------------------

double AngleDifference(double a, double b) {
  // Only one turn is added, so both angles must lie within one turn of zero. With a = -170 and b =
  // 170, a becomes 190 and the result is 20.
  if (b < 0) b += 360;
  if (a < 0) a += 360;
  double d = a - b;
  // The shorter way round is taken: 350 against 10 gives 340 and is returned as -20. A difference
  // of exactly 180 keeps its sign.
  if (std::fabs(d) > 180) d = d < 0 ? d + 360 : d - 360;
  return d;
}

std::int64_t AnimationFrameBitmapBytes(int width, int height) {
  // The width is widened to 64 bits before the first product, so a large size cannot overflow. A
  // row of 3 pixels has 72 bits, which round up to 3 words of 32 bits, 12 bytes instead of 9.
  return (std::int64_t(width) * 24 + 31) / 32 * 4 * height;
}

std::string StoredAnimationTitle(const std::string& projectName) {
  // Only the part after the last dot is replaced, so "a.b.c" becomes "a.b.avi", and a name without
  // a dot gets ".avi" appended.
  const std::size_t dot = projectName.rfind('.');
  const std::string name = (dot == std::string::npos ? projectName + "." : projectName.substr(0, dot + 1)) + "avi";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", AnimationFramesStored * AnimationFrameSeconds);
  return name + " | " + std::to_string(AnimationFrameWidth) + " x " + std::to_string(AnimationFrameHeight) +
         " | " + std::to_string(AnimationFramesStored) + " Frames (" + seconds + "s)";
}

std::string AnimationFrameCounterText() {
  const int s = std::max(0, int{MotionBlurSteps});
  const int f = CurrentFrame;
  // The counter is -1 until the first step is counted, and the step shown is then 0.
  int m = s > 0 && MotionBlurSubframeCounter >= 0 ? MotionBlurSubframeCounter % (s + 1) : 0;
  // The remainder is turned round so that the step counts down: with 4 steps the remainders 1, 2,
  // 3, 4 show as 4, 3, 2, 1, and 0 stays 0.
  if (m != 0) m = s - m + 1;
  const bool blur = MotionBlurActive != 0, fields = FieldRenderActive != 0;
  auto padded = [](int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", n);
    return std::string(text);
  };
  // The mark follows the parity of the fields stored so far, so it changes side with each stored
  // field.
  const std::string mark = (StoredFieldCount & 1) != 0 ? "> " : "< ";
  // This is the zero-based real frame (the field, when fields are on) of a stretched frame. With 4
  // steps, frame 1 gives 0, frames 2 to 6 give 1 and frame 7 gives 2: the in-between steps count
  // towards the frame they lead up to.
  const int blurFrame = (f + s - 1) / (s + 1);
  if (PreRollRunning) {
    const int n = blur && fields ? blurFrame / 2 + 1 : blur ? blurFrame + 1 : fields ? (f - 1) / 2 + 1 : f;
    return "Prec. " + padded(n);
  }
  if (!AnimationLoopRunning) return std::string();
  // RenderEndFrame is stretched while the loop runs, so the blur and field texts must show the end
  // frame kept from before the stretch. The plain text can use RenderEndFrame because nothing was
  // stretched.
  const std::string end = " / " + padded(RequestedEndFrame);
  if (blur && fields) return mark + padded(blurFrame / 2 + 1) + "-" + padded(m) + end;
  if (blur) return padded(blurFrame + 1) + "-" + padded(m) + end;
  if (fields) return mark + padded((f - 1) / 2 + 1) + end;
  return padded(f) + " / " + padded(RenderEndFrame);
}

namespace {

bool Traced() { return AnimationRenderTarget == 2; }

// An error code ends the loops just as a stop request does, so a failing step only has to set
// LastErrorCode.
bool StopAsked() { return RenderStopPending() || LastErrorCode != 0; }

bool StarFieldMoves() { return StarFieldReady != 0 && BackgroundSettings.StarFieldMoving != 0; }

// The subdivided meshes stand in for the editable ones while a traced
// frame is made.
bool g_meshesSwapped = false;
// Some frame of this render swapped them: the arrays are fitted at its end.
bool g_meshesSwappedInRender = false;

// The flag pairs each swap with one restore: a second call while swapped does nothing, and a
// failed swap leaves the flag clear, so RestoreMeshes then has nothing to undo.
void SwapInMeshes() {
  if (!Traced() || g_meshesSwapped) return;
  // Without room the editable meshes are rendered and the message is queued.
  g_meshesSwapped = SwapInSubdividedMeshes(false, false);
  if (!g_meshesSwapped) ReportOperationOutOfMemory();
  if (g_meshesSwapped) g_meshesSwappedInRender = true;
}

// May be called at any time. RenderAnimation calls it once more after the loops as a safeguard for
// the meshes.
void RestoreMeshes() {
  if (!g_meshesSwapped) return;
  g_meshesSwapped = false;
  EndSubdividedSwap(false);
}

// The scene at CurrentFrame, as the render sees it.
void EvaluateFrame() {
  EvaluateAnimationAtCurrentFrame();
  UpdateDerivedGeometry(1);
  PrepareRenderView();
}

// ---- Start -----------------------------------------------------------------------

// A9: a fresh frame store for a render of several frames; false (code 11)
// when the files cannot be made or the drive lacks their room.
bool StartFrameStore(int first, int last) {
  // The old animation is given up here, before it is known whether the new files can be made, so
  // the counters and the unsaved mark are cleared together with its files.
  AnimationFramesStored = 0;
  StoredFieldCount = 0;
  AnimationUnsaved = 0;
  DeleteFrameFiles();
  const bool alpha = AlphaBufferOn != 0 && AnimationChannelsOn != 0;
  const bool depth = DepthChannelActive != 0 && AnimationChannelsOn != 0;
  const std::int64_t pixels = std::int64_t(RenderWidth) * RenderHeight;
  // The room is counted in unpadded channel bytes: 640 x 480 with alpha takes 921,600 + 307,200 =
  // 1,228,800 bytes a frame. It runs before the time axis is stretched, so last - first + 1 counts
  // real frames and no in-between steps.
  const std::int64_t bytes = (pixels * 3 + (alpha ? pixels : 0) + (depth ? pixels : 0)) * (last - first + 1);
  if (!CreateFrameFiles(alpha, depth, RenderWidth, RenderHeight, FramesPerSecond) ||
      FreeDiskBytes(FrameFileFolder()) < bytes) {
    // The files may already exist when the drive proves too small, so they are deleted on either
    // failure. Code 11 is turned into a message by ReportByErrorCode at the end of the render.
    DeleteFrameFiles();
    LastErrorCode = 11;
    return false;
  }
  return true;
}

// A8: a render replaces what the window's player shows.
void StopShownAnimation() {
  if (!StoredAnimationShown) return;
  StopFramePlayback();
  StoredAnimationShown = 0;
  FramePlayerGadgetsOn = 0;
}

// ---- Pre-roll ----------------------------------------------------------------------

// Rain and snow have their history from frame 0: placed at the first frame
// stepped, moved on at every later one.
bool g_precipitationPlaced = false;

bool PrecipitationWanted() {
  return Traced() && BackgroundSettings.PrecipitationOn != 0 && BackgroundShownForRender == 1;
}

void StepPrecipitation() {
  if (!PrecipitationWanted()) return;
  // Set at each step, before the precipitation is prepared.
  BackgroundShown = 1;
  if (!g_precipitationPlaced) {
    // The flag is set before the placing, so the placing happens once per render whatever its
    // outcome. Later calls move the precipitation on only while PrecipitationActive is set.
    // RenderAnimation clears the flag for the next render.
    g_precipitationPlaced = true;
    PreparePrecipitation(0);
  } else if (PrecipitationActive != 0) {
    PreparePrecipitation(1);
  }
}

// E: the frames before the first simulated without rendering, for the
// particles and the moving stars.
void RunPreRoll() {
  const bool stars = StarFieldMoves();
  const bool rain = PrecipitationWanted();
  // RenderStartFrame is the stretched start here, so the pre-roll steps through in-between frames
  // and fields as the render loop does.
  if (RenderStartFrame <= 0 || (!ParticlesInUse && !stars && !rain)) return;
  // Stars and precipitation need every frame from 0 on, while particles may begin later. When both
  // are present the loop starts at 0 and the particles join at particleStart.
  int start = stars || rain ? 0 : RenderStartFrame;
  const int particleStart = ParticlesInUse ? ParticlePreRollStartFrame(RenderStartFrame) : RenderStartFrame;
  if (!stars && !rain) start = particleStart;
  if (start >= RenderStartFrame) return;
  PreRollRunning = 255;
  for (CurrentFrame = start; CurrentFrame <= RenderStartFrame - 1; ++CurrentFrame) {
    if (MotionBlurActive) ++MotionBlurSubframeCounter;
    if (ParticlesInUse && CurrentFrame >= particleStart) {
      EvaluateFrame();
      // The particles are stepped with the subdivided meshes in place, as in the render loop, so
      // their history is made on the same geometry as the frames.
      SwapInMeshes();
      StepParticleFrame();
      RestoreMeshes();
    } else if (rain) {
      // Precipitation needs the evaluated scene even where no particle step has evaluated it.
      // Moving stars alone skip the evaluation.
      EvaluateFrame();
    }
    if (rain) StepPrecipitation();
    // Frame 0 is the field as RenderAnimation generated it, so the stars move from frame 1 on.
    if (stars && CurrentFrame > 0) GenerateStarField(1);
    const double share = double(CurrentFrame - start + 1) / double(RenderStartFrame - start);
    CheckRenderAbortAndShowLine(int(std::lround(share * RenderHeight)));
    if (ParticleObjectsRemoved) {
      if (CurrentFrame % 10 == 0) EnsureGeometryCapacity(0, 0);
      ParticleObjectsRemoved = 0;
    }
    if (StopAsked()) break;
  }
  // The pre-roll used the counter only for the status text, so it goes back to -1 and the first
  // rendered step counts as 0.
  if (MotionBlurActive) MotionBlurSubframeCounter = -1;
  PreRollRunning = 0;
}

// ---- Frame loop --------------------------------------------------------------------

// The frame of a texture image sequence that belongs to a stretched frame.
int RealFrameOf(int frame) {
  // The stretches are undone in the reverse of the order they were made, motion blur first and
  // then fields. With 4 steps and fields, frame 12 gives (12 + 3) / 5 + 1 = 4, then (4 - 1) / 2 +
  // 1 = 2.
  int r = frame;
  if (MotionBlurActive) r = (r + MotionBlurSteps - 1) / (MotionBlurSteps + 1) + 1;
  if (FieldRenderActive) r = (r - 1) / 2 + 1;
  return r;
}

void ClearBetweenFrames() {
  ClearRgbBuffer(RenderBuffer, RenderBufferWidth, RenderBufferHeight);
  // The highlight and object buffers are emptied only while their effects are active; RenderLoop
  // skips the whole clearing after the last frame.
  if (SparkleActive) std::fill(HighlightBuffer.begin(), HighlightBuffer.end(), 0);
  if (ObjectHaloActive) std::fill(ObjectIdBuffer.begin(), ObjectIdBuffer.end(), 0);
}

void RenderLoop(bool single) {
  // A stop during the pre-roll must not start the first frame.
  if (RenderStopPending()) return;
  LastErrorCode = 0;
  AnimationLoopRunning = 255;
  // RealFrameOf gives at least 1 for the frames rendered, so 0 makes the first one load its
  // texture frames.
  int lastSequenceFrame = 0;
  for (CurrentFrame = RenderStartFrame; CurrentFrame <= RenderEndFrame; ++CurrentFrame) {
    EvaluateFrame();
    ApplyVisibilityKeysForRender(0);
    SwapInMeshes();
    // The particles follow the evaluation and the mesh swap, because they are stepped on the scene
    // as it will be rendered.
    if (ParticlesInUse) StepParticleFrame();
    if (StarFieldReady != 0 && CurrentFrame > 0) {
      for (auto* plane : {&StarImageRed, &StarImageGreen, &StarImageBlue}) std::fill(plane->begin(), plane->end(), 0);
      if (BackgroundSettings.StarFieldMoving != 0) GenerateStarField(1);
    }
    if (!Traced()) {
      DrawCameraViewIntoImage();
      ShowRenderBuffer(-1, false, 0);
      // A single image has no frame store, StartFrameStore being skipped for it.
      if (!single) StoreAnimationFrame();
      CheckRenderAbortAndShowLine(0);
    } else {
      RenderShownRow = 0;
      if (MotionBlurActive || FieldRenderActive) {
        const int r = RealFrameOf(CurrentFrame);
        // Several stretched frames share one real frame, so the texture sequences are updated only
        // when the real frame changes.
        if (r != lastSequenceFrame) UpdateTextureSequenceFrames(r);
        lastSequenceFrame = r;
      } else {
        UpdateTextureSequenceFrames(CurrentFrame);
      }
      if (MotionBlurActive) {
        const int q = MotionBlurSteps + 1;
        MotionBlurSkipStore = 255;
        // With 4 steps q is 5 and the frames 6, 11, 16 are stored, the others only blended. Frames
        // before MotionBlurFirstSubframe just fill the blur window. With 0 steps q is 1 and a
        // remainder can never be 1, hence the separate test.
        if (CurrentFrame >= MotionBlurFirstSubframe && (MotionBlurSteps == 0 || CurrentFrame % q == 1))
          MotionBlurSkipStore = 0;
        ++MotionBlurSubframeCounter;
      }
      // An error raised since the frame began leaves it untraced and unstored; the loop ends below
      // after the usual restores.
      if (LastErrorCode == 0) {
        StepPrecipitation();
        RenderFrame();
        PostEffectsRunning = 255;
        // Every step is blended, stored or not, because the steps between stored frames make up
        // the blur. The blend comes before the store so that the blurred image is written.
        if (MotionBlurActive && !RenderStopPending()) BlendMotionBlurFrame();
        if (!single && !(MotionBlurActive && MotionBlurSkipStore)) StoreAnimationFrame();
        // After the last frame or a stop the buffers are left alone, so the image stays in the
        // render window.
        if (CurrentFrame != RenderEndFrame && !StopAsked()) ClearBetweenFrames();
        CheckRenderAbortAndShowLine(0);
        PostEffectsRunning = 0;
      }
      MotionBlurSkipStore = 0;
    }
    // The restores come before the stop test, so leaving the loop never leaves swapped meshes or
    // the render's visibility behind.
    RestoreMeshes();
    ApplyVisibilityKeysForRender(1);
    // The arrays are fitted at every tenth frame at most. The flag stays set until then, and the
    // last frame leaves the work to the end of RenderAnimation.
    if (ParticleObjectsRemoved && CurrentFrame % 10 == 0 && CurrentFrame != RenderEndFrame) {
      EnsureGeometryCapacity(0, 0);
      ParticleObjectsRemoved = 0;
    }
    if (StopAsked()) break;
  }
  AnimationLoopRunning = 0;
}

// ---- End ---------------------------------------------------------------------------

void ReportByErrorCode() {
  switch (LastErrorCode) {
    case 11: ReportDiskSpaceExhausted(); break;
    case 43: ReportFrameFileUnwritable(); break;
    case 297: ReportFrameStoreFailed(); break;
    // Other codes end the render without a message from here; the code is cleared in each case.
    default: break;
  }
  LastErrorCode = 0;
}

}  // namespace

void RenderFrame() {
  DrawCameraViews(0);
  // The count is set before tracing because StoreAnimationFrame follows later: the tracer gets the
  // number of fields stored before this one.
  Trace.RenderFieldCounter = StoredFieldCount;
  TraceRenderImage(true);
}

void RenderAnimation() {
  const bool traced = Traced();
  g_meshesSwappedInRender = false;
  ParticleObjectsRemoved = 0;
  GeometryKeepSpareRoom = 255;
  const bool single = RenderStartFrame == RenderEndFrame;
  // A single frame is never split into fields. Each target has its own field switch, while motion
  // blur exists for traced renders only.
  FieldRenderActive =
      !single && ((traced && FieldsInRenderWindowOn != 0) || (!traced && FieldsInViewportOn != 0)) ? 1 : 0;
  MotionBlurActive = MotionBlurOn == 1 && traced ? 1 : 0;
  // The frames count in-between steps from here on: what moves by itself
  // (fog, clouds, fire, stars) takes a step's share of a frame's way.
  FrameStepDivisor = MotionBlurActive ? std::max(0, int{MotionBlurSteps}) + 1 : 1;
  ParticleFieldsActive = FieldRenderActive;
  ParticleMotionBlurActive = MotionBlurActive;
  const std::int32_t savedStart = RenderStartFrame, savedEnd = RenderEndFrame;
  bool stretched = false, randomTables = false;

  // A3: a frame store past 2 GB is refused before anything is drawn.
  const std::int64_t frames = std::int64_t(RenderEndFrame) - RenderStartFrame + 1;
  // At 1920 x 1080 a frame takes 6,220,800 bytes, so 345 frames pass and 346 are refused. A range
  // that ends before it starts returns without a message.
  if (frames < 1 || AnimationFrameBitmapBytes(RenderWidth, RenderHeight) * frames > 2147483647) {
    if (frames >= 1) ReportFrameFileTooLarge();
    LastErrorCode = 0;
    FieldRenderActive = MotionBlurActive = 0;
    FrameStepDivisor = 1;
    // This return skips the clean-up at the end, so the spare room has to be given up here.
    GeometryKeepSpareRoom = 0;
    return;
  }
  PrepareParticleEmitters();
  // A stop left over from an earlier render would otherwise end this one before its first frame.
  ClearRenderStop();
  LastErrorCode = 0;
  if (traced) GenerateStarField(0);
  StoredFrameSavedFrame = CurrentFrame;
  RequestedEndFrame = RenderEndFrame;
  if (StarMemoryFailed == 0) {
    CurrentViewport = 0;
    ViewportRecords[0].ClientWidth = RenderWidth;
    ViewportRecords[0].ClientHeight = RenderHeight;
    // The player must stop before StartFrameStore deletes the files it plays from.
    StopShownAnimation();
    if (single || StartFrameStore(RenderStartFrame, RenderEndFrame)) {
      RenderRunning = 255;
      RenderBusy = 1;
      ResetRenderTimers();
      OpenRenderWindow();
      UpdateRenderMenuState();
      // Without a buffer, or with one whose width differs from the stored frames, nothing is
      // drawn, but the clean-up below still runs.
      if (!RenderBuffer.empty() && (single || RenderBufferWidth == AnimationFrameWidth)) {
        if (traced) {
          BuildRenderRandomTables();
          randomTables = true;
        }
        // Leaving the modelling state: what it shows is the base state and
        // key 0 of every track, as when the time bar leaves frame 0.
        if (StoredFrameSavedFrame == 0)
          for (int o = 1; o <= ObjectCount; ++o) {
            StoreObjectBaseState(o);
            RecordBaseKeys(o);
          }
        // The marks are set before the stretch and must stay unchanged until the restore, since
        // both move the keys of marked objects only.
        MarkObjectsForAnimationRender();
        // Fields are stretched first and motion blur on top of them, so the restores below run the
        // other way round.
        if (FieldRenderActive) StretchAnimationTime(AnimationTimeKind::Fields);
        if (MotionBlurActive) StretchAnimationTime(AnimationTimeKind::MotionBlur);
        stretched = true;
        const int alertsBefore = AlertQueueCount;
        RunPreRoll();
        RenderLoop(single);
        // The tracer stops itself when a structure cannot get memory.
        if (traced && TraceStopRequested.load(std::memory_order_relaxed) && !RenderStoppedByUser() &&
            AlertQueueCount == alertsBefore)
          ReportOutOfMemory();
      }
      // G: everything the render changed goes back, whatever stopped it.
      if (PhotonMapsBuilt) {
        PhotonMapsBuilt = 0;
        ErasePhotonMaps();
        FreePhotonGatherArrays();
      }
      if (ParticlesInUse) EndParticleSimulation();
      PreparePrecipitation(2);
      g_precipitationPlaced = false;
      RestoreMeshes();
      // The spare room kept for the frames goes once the particle objects
      // and the subdivided meshes are gone.
      if (ParticlesInUse || g_meshesSwappedInRender) {
        g_meshesSwappedInRender = false;
        ParticleObjectsRemoved = 0;
        GeometryKeepSpareRoom = 0;
        EnsureGeometryCapacity(0, 0);
      }
      if (traced) UpdateTextureSequenceFrames(-1);
      if (MotionBlurActive) {
        DeleteMotionBlurRing();
        if (stretched) RestoreAnimationTime(AnimationTimeKind::MotionBlur, savedStart, savedEnd);
        MotionBlurActive = 0;
      }
      if (FieldRenderActive && stretched) RestoreAnimationTime(AnimationTimeKind::Fields, savedStart, savedEnd);
      RenderStartFrame = savedStart;
      RenderEndFrame = savedEnd;
      // Cleared only after both restores, because RestoreParticles writes nothing back while
      // ParticlesInUse is 0.
      ParticlesInUse = 0;
      CurrentFrame = StoredFrameSavedFrame;
      // The keys are back at their own frames by now, so the scene is evaluated at the frame shown
      // before the render.
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(0);
      FieldRenderActive = 0;
      FinishRenderDisplay();
      RenderRunning = 0;
      RenderBusy = 0;
      ShowRenderProgress();
      if (!single && AnimationFramesStored > 1) {
        // The window names the animation after the project and shows it.
        StoredAnimationShown = 255;
        PlayerShownFrame = 1;
        if (RenderHookTable.showStoredAnimation) RenderHookTable.showStoredAnimation();
        // Only a traced animation counts as unsaved, and only when more than one frame was stored;
        // a stopped render with two frames or more counts too.
        if (traced) AnimationUnsaved = 255;
      }
    }
  }
  // K1, K2.
  if (traced) GenerateStarField(2);
  // The messages wait until the scene and the time axis are restored.
  ReportByErrorCode();
  UpdateRenderMenuState();
  if (randomTables) FreeRenderRandomTables();
  // Repeated for the ways that skipped the block above, such as a failed frame store or missing
  // memory for the stars.
  FieldRenderActive = 0;
  MotionBlurActive = 0;
  FrameStepDivisor = 1;
  ParticlesInUse = 0;
  ParticleFieldsActive = ParticleMotionBlurActive = 0;
  GeometryKeepSpareRoom = 0;
  MotionBlurSkipStore = 0;
}

}  // namespace hv
