// Rendering control as the application frame calls it: the render request
// that the menu sets and the mode loop carries out, the render settings
// dialog, the render window and its frame player, the frame files of an
// animation render, and the stop word every render loop tests.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// The render the next DispatchRenderRequest runs: 841 draw the camera view
// into the render window, 843 ray-trace it, 802 and 803 the same for every
// frame of the animation.
enum RenderRequestKind : int {
  RenderDrawCameraView = 841,
  RenderRayTraceImage = 843,
  RenderDrawAnimation = 802,
  RenderRayTraceAnimation = 803,
};
inline std::int32_t RenderRequest = 0;
// "Q" stops every render loop at its next test. The text and the flag
// below change together, through RequestRenderStop and ClearRenderStop
// (main thread).
inline std::string RenderStopText;
// What the render loops test: the one word of the stop request that
// workers read while the main thread may set it.
inline std::atomic<bool> RenderStopRequested{false};
// Sets RenderStopText to "Q" and raises RenderStopRequested and the
// tracer's TraceStopRequested.
void RequestRenderStop();
// Empties RenderStopText and lowers both flags.
void ClearRenderStop();
// True when the user asked the render to stop (not the tracer's own stop
// for lack of memory).
inline bool RenderStoppedByUser() { return RenderStopRequested.load(std::memory_order_relaxed); }
// A render loop's test, on any thread. A relaxed load does: the loop only
// has to see the request soon, and reads nothing the request publishes.
inline bool RenderStopPending() { return RenderStopRequested.load(std::memory_order_relaxed); }

// Set while a render, the UV template image or an AVI export is being made:
// the main window's close box does nothing meanwhile, and Exit waits.
inline std::uint8_t RenderBusy = 0;

// 255 while the render window exists.
inline std::uint8_t RenderWindowOpen = 0;
// Set while the render window shows the gadgets of its frame player.
inline std::uint8_t FramePlayerGadgetsOn = 0;
// The colour, alpha and depth frame files of an animation render ("" for
// none); shutdown deletes those that exist.
inline std::array<std::string, 3> AnimationFrameFiles;
// The frames of that render: their size, how many are stored, the rate
// (frames per second) and its period, and the render window's title for
// them. The activity log keeps them for a restore.
inline std::int16_t AnimationFrameWidth = 0;
inline std::int16_t AnimationFrameHeight = 0;
inline std::int32_t AnimationFramesStored = 0;
inline std::int32_t AnimationFrameRate = 25;
inline double AnimationFrameSeconds = 1.0 / 25;
inline std::string AnimationWindowTitle;

// Runs the render that RenderRequest names: the checks, the buffers, the
// hiding of what a render does not show, the driver, and everything put
// back afterwards.
void DispatchRenderRequest();

// ---- Pre-render checks and visibility --------------------------------------

// The image maps the last load did not find are the texture loader's
// (TextureMapsMissing, MissingMapCount, MissingMapNames of
// raytrace/texture_maps.h); the next dispatch reloads while any is missing.
// The text of the missing-maps question (section 300 loaded).
std::string MissingTexturesMessage();
// True when the user declined to render with missing maps (asked only for
// the ray-traced requests while maps are missing).
bool ConfirmMissingTextures();
// Some light of the scene draws a glow, star, ring or flare spots.
bool HasLensFlareLights();
// Some shown object has a halo layer in its whole-object slot.
bool HasHaloObjects();

// Per object while a render runs: the shown byte saved, the light on in
// the render, and what the visibility keys hid.
inline PerObject<std::uint8_t> ObjectShownSaved{};
inline PerObject<std::int16_t> LightOnForRender{};
inline PerObject<std::uint8_t> HiddenByKeyForRender{};
inline std::uint8_t BackgroundShownSaved = 0;
inline std::int16_t BackgroundShownForRender = 0;
// Set by a viewport paint refused while a render ran: the dispatch
// repaints the viewports at its end.
inline std::uint8_t ViewportsNeedRepaint = 0;
// Mode 1 saves the shown bytes and hides what the render does not draw;
// mode 0 puts them back.
void SaveVisibilityForRender(int mode);
// The tracer's lights of the frame: those on for the render (the lights
// themselves are hidden as objects while it runs) and the area lights.
void CollectLightsForRender();
// Mode 0 hides the objects, lights and background whose visibility key is
// off at the current frame; mode 1 shows them again.
void ApplyVisibilityKeysForRender(int mode);

// ---- View projection and the single image ----------------------------------

// The focal factor of a w x h view: the lens over 100 times the zoom times
// min(w / 800, h / 600).
double ViewScaleFactor(int width, int height);
// Sets the projection of the render image (region 0 the whole image) for
// the tracer and the viewport drawing.
void SetupRenderProjection();
// Copies the render settings the tracer reads into its Trace word.
void CopyRenderSettingsToTrace();
// One image: the display-mode drawing (841) or the ray-tracing chain (843).
void RenderSingleImage();
// Mode 1 (before a traced image) moves the lamp of every fire that
// flickers by its noise at the current frame and changes its brightness,
// after saving both; mode 0 (after the image) puts them back.
void ApplyFireLampFlicker(int mode);
// Set while the scene is prepared, and for one refresh when tracing starts
// (the status strip reads them).
inline std::uint8_t RenderSetupPhase = 0;
inline std::uint8_t RenderTracePhase = 0;
// A finished render is in RenderBuffer.
inline std::uint8_t RenderImageReady = 0;
// StopFramePlayback is frame_files.h's; the render window's own calls
// (ShowRenderWindow, CloseRenderWindow) are editors/render/render_window.h's.

}  // namespace hv
