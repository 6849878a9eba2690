// The current frame and the evaluation of the scene at it: base states of
// the objects and stepping frames. The key tracks are keys.h's.
#pragma once

#include <cstdint>

#include "animation/keys.h"

namespace hv {

// 0 is the modelling state, 1..9999 an animation frame.
inline std::int32_t CurrentFrame = 0;
// The number of animation frames (at least 1) and the playback rate.
inline std::int16_t LastFrame = 1;
inline std::int16_t FramesPerSecond = 25;
// Key recording relative to the present values.
inline std::int32_t KeyRecordRelative = 0;

// Copies the object's current points, box frame, centre, axis frame, own
// axis and rest frame into the frame-0 copies.
void StoreObjectBaseState(int object);
// Copies the frame-0 points, box frame, centre and axis frames back.
void RestoreObjectBaseState(int object);

// Moves CurrentFrame by delta (ignored beyond 9999), extends LastFrame when
// passed, and evaluates the scene again: current and display points, centres
// and frames of every object.
void StepCurrentFrame(int delta);

}  // namespace hv
