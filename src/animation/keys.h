// Key tracks: which of the seven tracks an object may carry, setting a key
// at the current frame, copying one key onto another, the room checks that
// grow the key arrays before a key is added, and the clean tracks of a new
// object. The arrays themselves are the scene's (core/scene.h); a track
// number is also its bit in every track mask (bit t = 1 << t).
//
// Tracks: 0 position, 1 rotation, 2 scale, 3 kind data (lights, area
// lights, fire objects, camera, background), 4 on/off, 5 deformer values,
// 6 material-layer masks. A track with KeyCount n holds keys 0..n with
// strictly ascending frames; key 0 at frame 0 is the base state.
//
// Main thread only, except the reading section, which any thread may call.
//
// Contents: switches / applicability / reading / setting keys / room checks /
// object tracks / recording
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "ui/dialog_ids.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- Switches ------------------------------------------------------------------

// Tracks keyed together with any key that is set (">FORCETRACKS").
inline std::uint32_t ForcedTrackMask = 0;
// Keys set for an object also go to its subtree (">ISFORCETRACKCHILDS"),
// or to its whole top-level tree (">ISFORCETRACKTREE", which wins).
inline std::int32_t ForceTrackChildren = 0;
inline std::int32_t ForceTrackTree = 0;
// Result of the last room check; each check sets it true first.
inline bool KeyRoomAvailable = true;
// Set by a project load or a mesh import, which size the key arrays
// themselves: new objects then make no room of their own.
inline std::uint8_t BulkLoadActive = 0;
// The dialogs that key only their own track are told by CurrentDialogId
// (LightEditorDialogId, MaterialEditorDialogId: ui/dialog_ids.h).

// ---- Applicability ---------------------------------------------------------------

// Whether the track (0..6) can be keyed for the object: decided by its kind,
// its light mode and its fire-child, null-object, fire and area-light flags.
bool TrackAppliesToObject(int object, int track);

// ---- Reading (any thread) ----------------------------------------------------------

// The first key of the track (0..KeyCount) whose frame is at least `frame`,
// or the last key when all lie before it; 0 for an object index outside the
// key arrays. Reads through the read-only accessors only.
int FirstKeyAtOrAfter(int track, int objectIndex, int frame);

// ---- Setting keys ----------------------------------------------------------------

// For every track in the mask or in ForcedTrackMask that applies (and that
// an open light or material editor does not exclude): updates the key at
// CurrentFrame or inserts one there, recording the object's state. The
// caller makes room first with the same mask; a track that still has no
// room for a new key is left unkeyed rather than written past the arrays.
// Returns the number of keys set or updated.
// movedDirectly: the object itself, not only an ancestor, was edited.
int SetKeysAtCurrentFrame(int object, int trackMask, bool movedDirectly);
// Copies every value of key `from` of the track onto key `to` of the same
// object and track, both ease values included, the frame excluded.
void CopyKeyData(int object, int from, int to, int track);
// The time bar's set-key command: keys the forced tracks of every object
// that the selection rule picks. Returns the number of keys set or updated.
int SetKeysForSelection();
// The same rule over the top-level tree that holds the object only (the
// deformation mode keys its deformer track so).
int SetKeysForTopLevelTree(int object, int trackMask);

// ---- Room checks -------------------------------------------------------------------

// Grows the key arrays when a key that SetKeysAtCurrentFrame with the same
// mask would add does not fit; the answer is also left in KeyRoomAvailable.
bool EnsureKeyRoomForObject(int object, int trackMask);
// The same for the object and, by the force switches, its subtree or its
// top-level tree, in hierarchy order, stopping at the first failure.
void EnsureKeyRoomForHierarchy(int object, int trackMask);
// The same for every object the selection rule picks; succeeds at once
// while points or facets are selected.
void EnsureKeyRoomForSelection(int trackMask, bool includeDescendants);

// ---- Object tracks -------------------------------------------------------------------

// A new or loaded object: room for its number (unless BulkLoadActive), its
// base state when created while animating, and clean tracks with key 0.
void InitObjectAnimation(int object);
// Empties all seven tracks and records key 0 from the object's state.
void ResetObjectTracks(int object);
// Empties one track; the values of key 0 stay.
void ClearObjectTrack(int object, int track);

// ---- Recording -----------------------------------------------------------------------

// Carry bits of the edit that sets keys next: 1 the move, 2 the rotation,
// 4 the scale is carried into every later key (cleared at reset). The edit
// leaves what it applies beside them: the move vector (world), the
// rotation loaded for TransformPoint (CurrentMatrix) about KeyCarryPivot,
// and the scale factors.
inline std::int32_t KeyCarryFlags = 0;
inline Coords3 KeyCarryMove{};
inline Coords3 KeyCarryPivot{};
inline Coords3 KeyCarryScale{1, 1, 1};

// Stores the object's state into key k of track t. newKey: k was just
// inserted. With the carry bits the later keys of the track take the same
// move, turn or scale.
void RecordKeyFromObject(int object, int key, int trackMask, int track, bool movedDirectly,
                         bool newKey);
// Track 0: the live origin in rest-frame coordinates.
void RecordPositionKey(int object, int key);
// Track 1: the live axes in rest-frame coordinates and the turns to and
// from the neighbouring keys (a key inserted between two splits the later
// key's turn by time), then the joint angles.
void RecordRotationKey(int object, int key, int trackMask, bool movedDirectly, bool newKey);
// Carry bit 2: the rotation loaded for TransformPoint about KeyCarryPivot
// turns every position key and every rotation key after the current frame.
void CarryRotationIntoPositionKeys(int object);
void CarryRotationIntoRotationKeys(int object);
// Stores the turn from key - 1 to key again (after keys were removed).
void RecomputeKeyTurn(int object, int key);
// Whether the object's scale track at the current frame gives it another
// scale than its base state: then `base` and `now` hold the two, both
// above zero on every axis.
bool AnimatedScaleAtFrame(int object, Coords3& base, Coords3& now);
// At an animation frame, takes the animated scale of the object's scaled
// ancestors out of a world vector (each along the ancestor's own axes, base
// length over current length), so that a move of the object by the result
// shows as the vector once the ancestors scale it again. Unchanged at frame
// 0, for a top-level object and past degenerate lengths.
void ApplyParentScalesToPoint(int object, Coords3& vector);
// The axis and angle (radians) of the turn that carries the rows `from`
// onto `to`, for rows taken as row vectors times SetArbitraryAxisRotation.
void TurnBetweenRows(const std::array<Coords3, 3>& from, const std::array<Coords3, 3>& to, double& angle,
                     Coords3& axis);

}  // namespace hv
