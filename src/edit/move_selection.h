// Every translation of scene content: the selection of the current object
// group by PendingOffset, one object by it, the boxes written from the
// running bounds, and the alignment of selection and view centre.
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// 1: at frame 0 an object whose ancestor is selected is not moved.
inline std::int16_t MoveChildrenOff = 0;
// 1: at an animation frame a moved root is keyed relatively (its later
// position keys shift too).
inline std::int16_t KeyMoveRelative = 0;
// Set by the camera follower around its move: the keys use CameraKeyTracks
// and no key room is reserved; CameraWasActive tells whether the camera was
// the active object before.
inline std::uint8_t CameraFollowMove = 0;
inline std::int32_t CameraKeyTracks = 1;
inline std::uint8_t CameraWasActive = 0;
// Set around moves whose caller refreshes the bounds and fields itself.
inline std::uint8_t AlignRefreshSuppressed = 0;
inline std::uint8_t DropInProgress = 0;
// Set when the toolbar state is to be brought in line once the mouse
// buttons are up.
inline std::uint8_t EditToolbarStateDeferred = 0;

// Moves the selection (whole objects with their hidden descendants, or the
// selected points) by PendingOffset, keys the moved roots at an animation
// frame and zeroes PendingOffset. When the key arrays cannot grow nothing
// moves, PendingOffset is zeroed all the same (so a later move does not
// apply it at once) and false is returned.
bool MoveSelectionByDelta();
// Moves one object by PendingOffset (left unchanged): whole, or with
// whole false and a point selection somewhere only its selected points.
// root false: it moves because an ancestor moves.
void MoveObjectByDelta(int object, bool whole, bool root);
// StoreObjectBoundingBox and StoreDerivedBoundingBox are in core/bounds.h.
// State 1 moves the selection's reference point onto the view centre (as
// far as the world bound allows), state 2 the view centre onto it.
void AlignSelectionWithViewCentre();

}  // namespace hv
