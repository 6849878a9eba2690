// The render window's frame player: after an animation render its frames
// play from the colour frame file (render/frame_files.h) at the animation's rate,
// with play, pause and stop buttons and the frame slider in the status
// strip. The player has no thread or timer of its own: every event loop
// calls ServiceAnimationPlayer once per pass (the animationPlayerStep hook
// of ui/hooks.h), and between two frame times the next frame is read ahead
// so that a frame time costs only the drawing. Main thread only.
//
// Contents: state / showing the stored animation / stepping / commands
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "render/frame_files.h"

namespace hv {

// ---- State -------------------------------------------------------------------

// FramePlaybackRunning (ui/gadget_host.h) is set while the frames play;
// the colour frame file is then open on the player's channel.
// The player's file, the frame in RenderBuffer and the read position are
// render/frame_files.h's (PlayerFileChannel, PlayerLoadedFrame,
// PlayerFilePosition), so that a render can stop the player.
// When the last frame was shown (seconds of PlayerClock).
inline double PlayerLastTick = 0;
// The gadget ids of the three buttons (commands 1, 2, 3) and the slider.
inline std::int32_t PlayButtonId = 0, PauseButtonId = 0, StopButtonId = 0;
inline WindowId AVI_FrameSlider = 0;
enum PlayerCommand : int { PlayerPlay = 1, PlayerPause = 2, PlayerStop = 3 };
// The player's clock in seconds; tests set their own (nullptr: TimerSeconds).
inline double (*PlayerClock)() = nullptr;
// Frames read from the frame file since start (tests of the read-ahead).
inline std::int64_t PlayerFramesRead = 0;
// Seeks other than the sequential reads (wraps and slider moves).
inline std::int64_t PlayerSeeks = 0;

// ---- Showing the stored animation ----------------------------------------------

// The slider's left edge in the strip (right of the frame box), and its
// width in a client area this wide: 10 to 60 character widths, kept inside
// the window; 0 when not even three fit (the slider is left out).
int PlayerSliderLeft();
int PlayerSliderWidth(int clientWidth);
// Puts the stored animation into the render window: frame 1 shown, the
// player's gadgets made; with 6 frames or more it plays at once.
void ShowStoredAnimation();
// The three buttons (selected: 1 play, 2 pause, 3 stop) and the slider.
void CreatePlayerGadgets(int selected);
// Removes the buttons and the slider.
void DeletePlayerGadgets();
// The strip's player part: the frame number box beside the buttons.
void ShowPlayerStrip();
void ShowPlayerFrameNumber();
// The frame number box and the slider's place in the strip.
RectI PlayerFrameNumberBox();

// ---- Stepping -------------------------------------------------------------------

// What ServiceAnimationPlayer (ui/gadget_host.h) runs once per pass of
// every event loop: a player step, then the render window's own keys and
// buttons while it is the active window.
void ServiceFramePlayer();
// One player step: shows the next frame when it is due, else reads it.
void AdvanceAnimationPlayer();

// ---- Commands ------------------------------------------------------------------

// Play, pause or stop, as the buttons and keys give them.
void RunPlayerCommand(int command);
// The slider was moved to a frame: the player pauses there.
void AVI_FrameSlider_Scroll();
// StopFramePlayback, OpenPlayerFile and ClosePlayerFile
// (render/frame_files.h) stop playing, open and close the file.
// The player goes away: gadgets and slider removed, the colour frame file
// forgotten (it was deleted behind the player's back).
void EndFramePlayer();
bool PlayerFileOpen();
// Reads frame k (1-based) into RenderBuffer, seeking only when the read
// does not follow the last one.
bool ReadPlayerFrame(std::int32_t frame);

}  // namespace hv
