// The time bar: its commands (1100..1119, the frame field 1150, the
// modelling and animation buttons 1195 and 1196), the slider and the timed
// playback. The gadgets are the application frame's; what the commands
// need of it travels through the animation hooks.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

constexpr int TimeBarFirstCommand = 1100;
constexpr int TimeBarFrameFieldCommand = 1150;
constexpr int TimeBarModellingCommand = 1195;
constexpr int TimeBarAnimationCommand = 1196;

// 0 play once, 1 loop, 2 ping-pong (for the run only).
inline std::int16_t PlayMode = 0;
// The animation frame left for the modelling state (1 with a new scene).
inline std::int32_t FrameBeforeModelling = 1;
inline std::uint8_t PlaybackRunning = 0;
// Set while the slider or a playback moves the frame (the shaded views then
// draw in a cheaper mode when slow).
inline std::uint8_t InteractiveRedraw = 0;

// The delta of a frame command, held so that the frame stays in 1..9999.
int ClampTimeBarDelta(int delta);
// The frame the frame field asks for: to the nearest integer (halves to
// even), within 1..9999.
int FrameFieldTarget(double entered);
// The distance to the previous (-1) or next (+1) key of the forced tracks
// of the active object, or 0.
int FindNeighbourKeyFrame(int direction);
// The next step of a playback pass, by PlayMode and the command (1108 the
// whole animation, 1109 the render range); `direction` persists between
// passes. Ping-pong never leaves 1..LastFrame (or the range).
int PlaybackStep(int command, int& direction, int renderStart, int renderEnd);

void HandleTimeBarCommand(int command);
// The slider moved to `value`: the frame follows within 1..LastFrame.
void FrameSliderMoved(int value);
// The timed playback of command 1108 or 1109 until a key or a mouse button
// stops it (play once also stops at the end).
void PlayAnimation(int command);

}  // namespace hv
