// Rendering control as the application frame calls it: the render request
// that the menu sets and the mode loop carries out, the render settings
// dialog, the render window and its frame player, the frame files of an
// animation render, and the stop word every render loop tests.
//
// This is the least form until the renderer and its window are built: a
// request is taken and dropped, no window opens and no frame file exists.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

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
// Sets RenderStopText to "Q" and raises RenderStopRequested.
void RequestRenderStop();
// Empties RenderStopText and lowers RenderStopRequested.
void ClearRenderStop();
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

// Runs the render that RenderRequest names.
void DispatchRenderRequest();
// The modal render settings dialog.
void RunRenderSettingsDialog();
// Restores, raises or opens the render window.
void ShowRenderWindow();
// Stops the frame player and closes the frame file it reads.
void StopFramePlayback();
// Closes the render window (and deletes its frame player's gadgets).
void CloseRenderWindow();

}  // namespace hv
