// Keys of old project files (format versions below 10.05): one key list per
// object for all tracks, each key holding the object's whole world frame.
// After an object's animation block the reader converts them into keys per
// track relative to the parent's frames, moves the object onto its first
// key, gives it its rest frame, shifts every track one frame later with a
// copy of key 0 at frame 1, and removes redundant keys.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// The world frame of one old key: row 0 the origin, rows 1, 2, 3 the X, Y
// and Z axis vectors, each as long as the whole axis (end to end).
using LoadedKeyFrame = std::array<Coords3, 4>;

// Per object index, the frames the reader found (">KEY_OBJECT_DATA"), one
// per key 0..n; they exist only while an old file is read.
inline std::vector<std::vector<LoadedKeyFrame>> LoadedKeyFrames;
// Key k of the object index, growing the lists (a key never read is zero).
LoadedKeyFrame& LoadedKeyFrameOf(int objectIndex, int key);
void ReleaseLoadedKeyFrames();

// Set to 0xff when a track of a converted object was shifted one frame on:
// the reader then moves the frames it restores one frame later too.
inline std::uint8_t LoadedKeysShifted = 0;

// Converts the objects at the hierarchy-list positions first..last in list
// order (a parent, being earlier, is converted before its children).
void ConvertLoadedKeyMatrices(int first, int last);
// The same for one object (the reader's call for the object just read).
void ConvertLoadedObjectKeys(int object);

// Removes the redundant keys of one track: of a run of equal position,
// scale or deformer keys (within 1e-9), or of rotation keys without a turn,
// only the first and the last remain, and a run that reaches the end keeps
// only its first; on/off keys that do not change the state go. Tracks 3
// and 6 are left alone; key 0 always stays.
void RemoveRedundantKeys(int object, int track);

// Moves the object's points, centre, axis frame, box and box frame by the
// loaded matrix (CurrentMatrix, applied as TransformPoint does) from the
// source origin to the target origin: p' = M (p - source) + target.
void TransformObjectWithMatrix(int object, const Coords3& source, const Coords3& target);

}  // namespace hv
