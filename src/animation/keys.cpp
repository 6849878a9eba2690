// Key tracks: applicability, setting and copying keys, room checks and the
// clean tracks of new objects.
#include "animation/keys.h"

#include <algorithm>
#include <bit>

#include "animation/evaluation.h"
#include "core/requests.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "scenetree/hierarchy.h"
#include "ui/gadget_host.h"
#include "ui/hooks.h"

namespace hv {

namespace {

// Objects whose key slots exist (object numbers 1..5000).
bool KeyedObject(int object) {
  // Object numbers start at 1 and the key arrays at 0, hence the object - 1 here and in the
  // callers.
  return object >= 1 && object <= ObjectCount && object - 1 <= KeyObjectIndexMax;
}

bool TrackInMask(int track, int trackMask) {
  // Bit t stands for track t, so mask 5 names tracks 0 and 2. Mask 0 is valid and means the forced
  // tracks alone, which is how SetKeysForSelection calls down.
  const std::uint32_t bit = 1u << track;
  return (static_cast<std::uint32_t>(trackMask) & bit) || (ForcedTrackMask & bit);
}

// The light and material editors key only their own track: with the mask
// of exactly that track, the forced tracks are not added.
bool ExcludedByEditor(int track, int trackMask) {
  // Only the exact mask counts: 8 in the light editor excludes every track but 3, while 12
  // excludes nothing.
  if (CurrentDialogId == LightEditorDialogId && trackMask == 8 && track != 3) return true;
  if (CurrentDialogId == MaterialEditorDialogId && trackMask == 64 && track != 6) return true;
  return false;
}

// When every key is earlier this gives the last key, not one past it, so callers must read the
// frame of the result before using it.
int SearchKeyAtCurrentFrame(int track, int index) { return FirstKeyAtOrAfter(track, index, CurrentFrame); }

// The selection rule of the set-key command; ancestorSelected tells why an
// object was picked.
bool PickedBySelection(int object, bool& ancestorSelected) {
  ancestorSelected = false;
  if (IsAmbientOrParallelLight(object) || ObjectKind[object] == KindBackground) return false;
  ancestorSelected = IsAncestorSelected(object);
  const int g = CurrentObjectGroup;
  // An object not shown in the group is picked through its ancestor. ancestorSelected is also true
  // for an object selected itself under a selected ancestor, and callers then leave it out unless
  // children or tree tracks are forced.
  return ObjectSelectedInGroup[object][g] == 1 ||
         (ObjectShownInGroup[object][g] == 0 && ancestorSelected);
}

bool PassedOver(int object) {
  // Callers test this before PickedBySelection. That function also turns these objects down, but
  // its false would lead on to the whole-tree branch, which could still key them.
  return IsAmbientOrParallelLight(object) || ObjectKind[object] == KindBackground;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------

namespace {

// The search over one track's list, found once: a key the list does not
// hold reads as frame 0, as ReadKeyHeader gives it.
template <class Key>
int FirstInListAtOrAfter(const std::vector<Key>& keys, int count, int frame) {
  // count is the index of the last key, as key 0 is not counted, so the result lies in 0..count.
  // With frames 0, 10, 20 and count 2, frame 15 gives 2, and frame 25 also gives 2 though that key
  // is earlier.
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const std::int32_t at = std::size_t(mid) < keys.size() ? keys[std::size_t(mid)].Frame : 0;
    if (at < frame) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace

int FirstKeyAtOrAfter(int track, int objectIndex, int frame) {
  // A track or object out of range gives 0, the index of the base key, so the result alone does
  // not show that the arguments were refused.
  if (track < 0 || track >= TrackCount || objectIndex < 0 || objectIndex > KeyObjectIndexMax) return 0;
  // Frames ascend within a track: a binary search finds the same key as a
  // walk from key 0.
  const int count = KeyCount[track][objectIndex];
  const ObjectKeyTracks& t = ReadKeyTracks(objectIndex);
  switch (track) {
    case 0: return FirstInListAtOrAfter(t.Position, count, frame);
    case 1: return FirstInListAtOrAfter(t.Rotation, count, frame);
    case 2: return FirstInListAtOrAfter(t.Scale, count, frame);
    case 3: return FirstInListAtOrAfter(t.Kind, count, frame);
    case 4: return FirstInListAtOrAfter(t.OnOff, count, frame);
    case 5: return FirstInListAtOrAfter(t.Deform, count, frame);
    // The range test above leaves track 6 as the one case that gets here.
    default: return FirstInListAtOrAfter(t.LayerMask, count, frame);
  }
}

// ---- Applicability --------------------------------------------------------------

bool TrackAppliesToObject(int object, int track) {
  if (object < 1 || object > ObjectCount) return false;
  const int kind = ObjectKind[object];
  const ObjectRecord& record = ObjectRecords[object];
  // Objects without a place of their own lose tracks 0 to 2. The test says nothing about tracks 3
  // and 4: a parallel light can still have light values and on/off keys.
  const bool placeless = IsAmbientOrParallelLight(object) || record.IsFireChild == 1;
  switch (track) {
    case 0: return !(placeless || kind == KindBackground);
    case 1: return !(placeless || kind == KindBackground || kind == KindGridPlane);
    case 2:
      return !(placeless || kind == KindCamera || kind == KindBackground || kind == KindGridPlane);
    case 3:
      return kind == KindLight || record.AreaLightOn == 1 || kind == KindCamera ||
             kind == KindBackground || record.FireObject != 0;
    case 4: return !(kind == KindCamera || record.IsFireChild == 1 || record.IsNullObject == 1);
    case 5: return kind == KindMesh || kind == KindNurbsPatch;
    case 6:
      return !(kind == KindCamera || kind == KindLight || kind == KindBackground ||
               record.FireObject == 1 || record.IsNullObject == 1);
    default: return false;
  }
}

// ---- Setting keys -----------------------------------------------------------------

int SetKeysAtCurrentFrame(int object, int trackMask, bool movedDirectly) {
  if (!KeyedObject(object)) return 0;
  const int index = object - 1;
  int keyed = 0;
  for (int t = 0; t < TrackCount; ++t) {
    if (!TrackInMask(t, trackMask) || ExcludedByEditor(t, trackMask)) continue;
    if (!TrackAppliesToObject(object, t)) continue;
    // KeyCount is the index of the last key, so a track with just its base key has 0 here and its
    // first real key becomes number 1.
    const int last = KeyCount[t][index];
    const int j = SearchKeyAtCurrentFrame(t, index);
    // A key already at this frame is recorded again in place and keeps its ease values and path
    // spline. At frame 0 this is the base key.
    if (ReadKeyHeader(t, index, j).Frame == CurrentFrame) {
      RecordKeyFromObject(object, j, trackMask, t, movedDirectly, false);
      ++keyed;
      continue;
    }
    // A caller that skipped its room check must not push keys past the
    // arrays: grow them, or leave this track unkeyed.
    if (last + 1 > KeyCapacity &&
        !EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(last + 1), 0, false))
      continue;
    // The key goes before j when j is later, else behind it. With frames 0, 10, 20, frame 15 finds
    // j = 2 and inserts at 2; frame 25 also finds j = 2 but inserts at 3, and nothing has to move.
    const int inserted = ReadKeyHeader(t, index, j).Frame > CurrentFrame ? j : j + 1;
    // The keys move up from the last one down; in the other order each copy would overwrite the
    // next key before it was saved.
    for (int k = last; k >= inserted; --k) {
      KeyFrame(t, index, k + 1) = KeyFrame(t, index, k);
      CopyKeyData(object, k, k + 1, t);
    }
    // The frame and the count must be in place before the recording: the rotation key reads its
    // neighbours' frames and the count to divide the turn, and the carried changes run up to the
    // count.
    KeyFrame(t, index, inserted) = CurrentFrame;
    KeyCount[t][index] = static_cast<std::int16_t>(last + 1);
    RecordKeyFromObject(object, inserted, trackMask, t, movedDirectly, true);
    // The new key continues the path type of the key before it. The ease values are cleared
    // because the slot may still hold those of the key that moved up.
    if (t == 0) KeyPathSpline(index, inserted) = KeyPathSpline(index, inserted - 1);
    KeyEase(0, t, index, inserted) = 0;
    KeyEase(1, t, index, inserted) = 0;
    ++keyed;
  }
  return keyed;
}

void CopyKeyData(int object, int from, int to, int track) {
  if (!KeyedObject(object) || from < 0 || to < 0) return;
  const int i = object - 1;
  // Everything but the frame number is copied, so a caller that moves a key has to set KeyFrame as
  // well.
  KeyEase(0, track, i, to) = KeyEase(0, track, i, from);
  KeyEase(1, track, i, to) = KeyEase(1, track, i, from);
  switch (track) {
    case 0:
      for (int c = 0; c < 3; ++c) KeyPosition(c, i, to) = KeyPosition(c, i, from);
      KeyPathSpline(i, to) = KeyPathSpline(i, from);
      break;
    case 1:
      for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 4; ++row) KeyRotationFrame(c, row, i, to) = KeyRotationFrame(c, row, i, from);
      KeyRotationAngle(i, to) = KeyRotationAngle(i, from);
      for (int c = 0; c < 3; ++c) KeyJointAngles(c, i, to) = KeyJointAngles(c, i, from);
      break;
    case 2:
      for (int c = 0; c < 3; ++c) KeyScale(c, i, to) = KeyScale(c, i, from);
      break;
    case 3: {
      // The object's present kind decides which fields move. A field added to RecordKindKey must
      // be added to the matching branch here, or inserting a key would leave the old value behind
      // on the shifted keys.
      const int kind = ObjectKind[object];
      if (kind <= 110) {
        if (ObjectRecords[object].FireObject != 0) {
          for (int b = 0; b < 40; ++b) KeyKindBlock(b, i, to) = KeyKindBlock(b, i, from);
        } else {
          for (int c : {0, 2, 3}) KeyKindColours(c, i, to) = KeyKindColours(c, i, from);
        }
      } else if (kind == KindLight) {
        for (int c = 0; c < 4; ++c) KeyKindReals(c, i, to) = KeyKindReals(c, i, from);
        for (int c = 0; c < 4; ++c) KeyKindColours(c, i, to) = KeyKindColours(c, i, from);
        for (int c = 0; c < 7; ++c) KeyKindShorts(c, i, to) = KeyKindShorts(c, i, from);
        for (int c = 0; c < 3; ++c) KeyKindBytes(c, i, to) = KeyKindBytes(c, i, from);
        for (int b = 0; b < 40; ++b) KeyKindBlock(b, i, to) = KeyKindBlock(b, i, from);
      } else if (kind == KindCamera) {
        KeyCameraZoom(to) = KeyCameraZoom(from);
      } else if (kind == KindBackground) {
        // All 36 reals are moved, including the slots that recording leaves alone, so that their
        // contents stay with their key.
        for (int c = 0; c < 36; ++c) KeyBackgroundReals(c, to) = KeyBackgroundReals(c, from);
        for (int b = 0; b < 120; ++b) KeyBackgroundBytes(b, to) = KeyBackgroundBytes(b, from);
        // All ten layers move, even those above the last layer in use when the key was recorded.
        for (int v = 0; v < 12; ++v)
          for (int layer = 0; layer < 10; ++layer) KeyCloudLayers(v, layer, to) = KeyCloudLayers(v, layer, from);
      }
      break;
    }
    case 4:
      KeyOnOff(i, to) = KeyOnOff(i, from);
      break;
    case 5:
      for (int c = 0; c < 3; ++c) KeyDeformReals(c, i, to) = KeyDeformReals(c, i, from);
      break;
    case 6: {
      const int groups = std::min<int>(ObjectRecords[object].NamedGroupCount, MaterialSlotCount - 1);
      for (int slot = 0; slot <= groups; ++slot) KeyDeformValues(slot, i, to) = KeyDeformValues(slot, i, from);
      break;
    }
    default:
      break;
  }
}

int SetKeysForSelection() {
  // Room is checked for the whole selection before the first key is set, so a failed check leaves
  // the selection without new keys rather than keyed in part.
  EnsureKeyRoomForSelection(0, false);
  if (!KeyRoomAvailable) return 0;
  int keyed = 0;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (PassedOver(object)) continue;
    bool ancestor = false;
    if (PickedBySelection(object, ancestor)) {
      // An object under a selected ancestor moves along with it and needs no key of its own unless
      // the forcing flags ask for one. It is then passed as not moved directly, which makes a new
      // rotation key share the existing turn.
      if (!ancestor || ForceTrackChildren == 1 || ForceTrackTree == 1)
        keyed += SetKeysAtCurrentFrame(object, 0, !ancestor);
    } else if (ForceTrackTree != 0 && IsGroupSelected(object)) {
      // With tree forcing, IsGroupSelected also brings in objects the selection rule did not pick;
      // these count as not moved directly.
      keyed += SetKeysAtCurrentFrame(object, 0, false);
    }
  }
  // The toolbars of the edit and rotate modes show key states.
  const int mode = RunningEditorMode();
  if (mode == 1 || mode == 4) ModeRefreshRequest = 1;
  return keyed;
}

int SetKeysForTopLevelTree(int object, int trackMask) {
  const int position = ListPositionOfObject(object);
  if (position == 0) return 0;
  const int top = TopLevelPosition(position);
  const int end = SubtreeEndPosition(top);
  int keyed = 0;
  // A subtree is one unbroken run of list positions, so walking from the top-level row to its end
  // visits the whole tree. No room check is made first: SetKeysAtCurrentFrame grows the arrays
  // track by track and leaves out a track that cannot grow.
  for (int p = top; p <= end; ++p) {
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount || PassedOver(o)) continue;
    bool ancestor = false;
    if (PickedBySelection(o, ancestor)) {
      if (!ancestor || ForceTrackChildren == 1 || ForceTrackTree == 1)
        keyed += SetKeysAtCurrentFrame(o, trackMask, !ancestor);
    } else if (ForceTrackTree != 0 && IsGroupSelected(o)) {
      keyed += SetKeysAtCurrentFrame(o, trackMask, false);
    }
  }
  return keyed;
}

// ---- Room checks --------------------------------------------------------------------

bool EnsureKeyRoomForObject(int object, int trackMask) {
  KeyRoomAvailable = true;
  if (!KeyedObject(object)) {
    // An object without key slots counts as having no room. That ends the walks of the two
    // functions below, and SetKeysForSelection then sets nothing at all.
    KeyRoomAvailable = false;
    return false;
  }
  const int index = object - 1;
  // Only the tracks of the mask (TrackInMask's bits, walked in order): a
  // drag checks one or two of the seven.
  const std::uint32_t tracks =
      (static_cast<std::uint32_t>(trackMask) | ForcedTrackMask) & ((1u << TrackCount) - 1);
  // Clearing the lowest set bit each round visits just the named tracks: mask 5 gives track 0,
  // then 2, then ends. A failed growth ends the loop as well.
  for (std::uint32_t bits = tracks; bits != 0 && KeyRoomAvailable; bits &= bits - 1) {
    const int t = std::countr_zero(bits);
    if (!TrackAppliesToObject(object, t) || ExcludedByEditor(t, trackMask)) continue;
    const int count = KeyCount[t][index];
    // The full check starts one key before the arrays are full. With a capacity of 30, a count of
    // 28 passes at once and 29 goes on to the search.
    if (count < KeyCapacity - 1) continue;
    const int j = SearchKeyAtCurrentFrame(t, index);
    // A key already at the current frame will be rewritten in place and needs no new slot.
    if (ReadKeyHeader(t, index, j).Frame != CurrentFrame)
      KeyRoomAvailable = EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(count + 1), 0, false);
  }
  return KeyRoomAvailable;
}

void EnsureKeyRoomForHierarchy(int object, int trackMask) {
  KeyRoomAvailable = true;
  const int position = ListPositionOfObject(object);
  if (position == 0) {
    // An object that is not in the hierarchy list is checked alone, as it has no subtree to walk.
    EnsureKeyRoomForObject(object, trackMask);
    return;
  }
  int first = position;
  int last = position;
  // The current camera does not extend the check to its children. Tree forcing, tested next,
  // replaces this range with the whole tree, camera or not.
  if (ForceTrackChildren == 1 && object != CurrentCamera) last = SubtreeEndPosition(position);
  if (ForceTrackTree == 1) {
    first = TopLevelPosition(position);
    last = SubtreeEndPosition(first);
  }
  for (int p = first; p <= last && KeyRoomAvailable; ++p)
    EnsureKeyRoomForObject(ObjectTreeOrder[p], trackMask);
}

void EnsureKeyRoomForSelection(int trackMask, bool includeDescendants) {
  KeyRoomAvailable = true;
  // With a sub-selection no object is checked and the result stays true.
  if (AnySubSelection) return;
  for (int object = 1; object <= ObjectCount && KeyRoomAvailable; ++object) {
    if (PassedOver(object)) continue;
    // With descendants included a selected object is checked whatever its
    // ancestors: the walk up the tree is for the others only.
    if (includeDescendants && ObjectSelectedInGroup[object][CurrentObjectGroup] == 1) {
      EnsureKeyRoomForObject(object, trackMask);
      continue;
    }
    bool ancestor = false;
    if (PickedBySelection(object, ancestor)) {
      // Apart from includeDescendants this is the condition under which SetKeysForSelection sets
      // keys, so the two must change together or keys would be set that were never checked for
      // room.
      if (!ancestor || ForceTrackChildren == 1 || ForceTrackTree == 1 || includeDescendants)
        EnsureKeyRoomForObject(object, trackMask);
    } else if (ForceTrackTree != 0 && IsGroupSelected(object)) {
      EnsureKeyRoomForObject(object, trackMask);
    }
  }
}

// ---- Object tracks ----------------------------------------------------------------------

void InitObjectAnimation(int object) {
  if (!KeyedObject(object)) return;
  // A bulk load skips this growth, so during one the arrays must already reach this object when
  // its tracks are reset below.
  if (!BulkLoadActive) EnsureKeyCapacity(object, static_cast<std::int16_t>(KeyCapacity - 1), 29, false);
  if (CurrentFrame != 0 || ProfileEditorShown()) StoreObjectBaseState(object);
  ResetObjectTracks(object);
}

void ResetObjectTracks(int object) {
  if (!KeyedObject(object)) return;
  const int index = object - 1;
  // Leftover carry flags belong to an earlier edit and must not act while the base keys are
  // recorded.
  KeyCarryFlags = 0;
  KeyTracksOf(index) = ObjectKeyTracks{};
  const int kind = ObjectKind[object];
  // Tracks 0 to 2 do not all apply to these objects, yet their base key is still recorded so that
  // position, axes and lengths can be read from key 0.
  const bool keepsPlace = ObjectRecords[object].IsFireChild == 1 || kind == KindGridPlane;
  for (int t = 0; t < TrackCount; ++t) {
    // The count is cleared before the recording, so the rotation key finds neither a predecessor
    // nor a later key and no turn is computed.
    KeyCount[t][index] = 0;
    KeyFrame(t, index, 0) = 0;
    KeyEase(0, t, index, 0) = 0;
    KeyEase(1, t, index, 0) = 0;
    if (t == 4) {
      // The base state is on. It is set here because RecordKeyFromObject does nothing for key 0 of
      // this track.
      KeyOnOff(index, 0) = 1;
      continue;
    }
    // 111 is 1 + 2 + 4 + 8 + 32 + 64, every track but 4. Bit 2 together with movedDirectly is what
    // makes RecordRotationKey write a key that is not new.
    if (TrackAppliesToObject(object, t) || (t <= 2 && keepsPlace))
      RecordKeyFromObject(object, 0, 111, t, true, false);
  }
  KeyPathSpline(index, 0) = 0;
}

void ClearObjectTrack(int object, int track) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return;
  const int index = object - 1;
  // Key 0 keeps its recorded values, and only its frame and ease are reset. The later keys' data
  // is not erased but falls outside the count.
  KeyCount[track][index] = 0;
  KeyFrame(track, index, 0) = 0;
  KeyEase(0, track, index, 0) = 0;
  KeyEase(1, track, index, 0) = 0;
}

}  // namespace hv
