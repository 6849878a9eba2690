// The current frame and the evaluation of the scene at it: base states,
// the placement of every object from its keys in hierarchy order (children
// follow their parents), skinning, the value tracks and the boxes, then the
// display copies. The key tracks are keys.h's.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "animation/keys.h"

namespace hv {

// 0 is the modelling state, 1..9999 an animation frame.
inline std::int32_t CurrentFrame = 0;
// The number of animation frames (at least 1) and the playback rate
// (1..50 frames a second; a value read from a file is clamped).
inline std::int16_t LastFrame = 1;
inline std::int16_t FramesPerSecond = 25;
// Key recording relative to the present values.
inline std::int32_t KeyRecordRelative = 0;

// Evaluate only the objects marked in ObjectChanged and skip the value
// tracks; with EvaluateChangedAngles still re-read camera and spot angles.
inline std::uint8_t EvaluateChangedOnly = 0;
inline std::uint8_t EvaluateChangedAngles = 0;
// The frame of the last evaluation (value tracks at frame 0 are applied
// only when coming back from an animation frame).
inline std::int32_t LastEvaluatedFrame = 0;

// Copies the object's current points, box frame, centre, axis frame, own
// axis and rest frame into the frame-0 copies (nothing for the background
// and ambient or parallel lights).
void StoreObjectBaseState(int object);
// Copies the frame-0 copies back and rebuilds ObjectBox from the points.
void RestoreObjectBaseState(int object);

// The whole scene at CurrentFrame: current-frame geometry and values, and
// ObjectChanged for what changed.
void EvaluateAnimationAtCurrentFrame();
// The hierarchy pass: placement, skinning and scale (frames above 0).
void EvaluateTransformTracks();
// Bounds, box, centre and (meshes, patches) box frame from the object's
// points; lights and the camera keep the centre and box frame that the
// placement carried with them.
void RebuildObjectBoxFromPoints(int object);

// Records key 0 of every track but on/off from the object's state (at
// frame 0: its base state), with the turn to key 1.
void RecordBaseKeys(int object);

// Moves CurrentFrame by delta (ignored when the result leaves 0..9999),
// extends LastFrame when passed, evaluates the scene and rebuilds the
// display copies of what changed. Leaving frame 0 records key 0 of every
// object from its base state first.
void StepCurrentFrame(int delta);
// Evaluates at CurrentFrame and rebuilds the display copies.
void EvaluateAndDisplay();

// The playback interval in milliseconds for a rate (guarded against 0).
int PlaybackIntervalMs(int framesPerSecond);

}  // namespace hv
