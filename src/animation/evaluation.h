// The current frame and the evaluation of the scene at it: base states of
// the objects, stepping frames, and key room for the tracks of a hierarchy.
#pragma once

#include <cstdint>

namespace hv {

// 0 is the modelling state, 1..9999 an animation frame.
inline std::int32_t CurrentFrame = 0;
inline std::int16_t LastFrame = 0;
// Key recording relative to the present values.
inline std::int32_t KeyRecordRelative = 0;
// Result of EnsureKeyRoomForHierarchy (false when memory is short).
inline bool KeyRoomAvailable = true;

// Copies the object's current points, box frame, centre, axis frame and own
// axis into the frame-0 copies.
void StoreObjectBaseState(int object);
// Copies the frame-0 points, box frame, centre and axis frames back.
void RestoreObjectBaseState(int object);
// Clears the object's seven tracks and records key 0 from its current state.
void ResetObjectTracks(int object);

// Moves CurrentFrame by delta (ignored beyond 9999), extends LastFrame when
// passed, and evaluates the scene again: current and display points, centres
// and frames of every object.
void StepCurrentFrame(int delta);

// Grows the key arrays where a track of the object (in trackMask) has no
// room for a key at the current frame; leaves the answer in KeyRoomAvailable.
void EnsureKeyRoomForHierarchy(int object, int trackMask);

}  // namespace hv
