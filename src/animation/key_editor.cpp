// The key editor's state and key commands (key_editor.h).
#include "animation/key_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/evaluation.h"
#include "animation/hooks.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/tree_rows.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Holds the rules behind the key editor: which frames, objects and tracks a command touches, and
// what it does to their keys. CurrentFrame and MarkedFrame span the edit range, while
// AnimEditorSelected and the shown and selected track masks pick the tracks; TrackTakesPart joins
// these tests for most range commands. Object numbers start at 1, but key tables are indexed by
// object - 1, and key 0 is the base state that key deletion leaves in place. Commands draw nothing
// themselves: they collect bits in AnimEditorRefresh and set flags for undo and for a changed
// scene.
bool KeyedObject(int object) {
  return object >= 1 && object <= ObjectCount && object - 1 <= KeyObjectIndexMax;
}

std::int32_t& ShownMask(int object) { return ObjectRecords[object].ShownTrackMask; }
std::int32_t& SelectedMask(int object) { return ObjectRecords[object].SelectedTrackMask; }

// KeyCount is the index of the last key, so a track without further keys gives the frame of key 0.
int LastKeyFrame(int track, int index) { return ReadKeyHeader(track, index, KeyCount[track][index]).Frame; }

// For commands that change keys. Refresh bits are added, never replaced, so several commands can
// run before the next redraw.
void MarkEdit(std::uint32_t refresh) {
  AnimEditorRefresh |= refresh;
  AnimEditorUndoPending = 1;
  DialogChangedScene = 1;
}

void DeselectAll() {
  for (int o = 1; o <= ObjectCount; ++o) {
    AnimEditorSelected[o] = 0;
    SelectedMask(o) = 0;
  }
}

// Without a hook the render range falls back to frame 1 up to LastFrame.
int RenderStart() { return AnimationHookTable.renderStartFrame ? AnimationHookTable.renderStartFrame() : 1; }
int RenderEnd() { return AnimationHookTable.renderEndFrame ? AnimationHookTable.renderEndFrame() : LastFrame; }

}  // namespace

// ---- Range --------------------------------------------------------------------------

int EditRangeStart() { return std::min(CurrentFrame, MarkedFrame); }
int EditRangeEnd() { return std::max(CurrentFrame, MarkedFrame); }
bool EditRangeIsOneFrame() { return CurrentFrame == MarkedFrame; }

// All conditions must hold: the object is selected, and the track is asked for, shown and
// selected. Track t is bit 1 << t, so track 2 answers to mask value 4.
bool TrackTakesPart(int object, int track, int trackMask) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return false;
  if (AnimEditorSelected[object] != 1) return false;
  const std::int32_t bit = 1 << track;
  return (trackMask & bit) && (ShownMask(object) & bit) && (SelectedMask(object) & bit);
}

// ---- Geometry -----------------------------------------------------------------------

void UpdateKeyAreaScale(int keyAreaWidth) {
  KeyAreaWidth = static_cast<std::int16_t>(std::clamp(keyAreaWidth, 0, 32767));
  KeyAreaZoom = static_cast<std::int16_t>(std::clamp<int>(KeyAreaZoom, 1, 17));
  // Zoom 1 to 17 gives 4 to 20 pixels, so the divisions below never meet zero.
  PixelsPerFrame = static_cast<std::int16_t>(KeyAreaZoom + 3);
  RulerLabelStep = static_cast<std::int16_t>(PixelsPerFrame < 8 ? 10 : 5);
  const int cells = std::max(0, keyAreaWidth - NameColumnWidth) / PixelsPerFrame;
  // Whole groups of five plus one label step, which covers the partly visible end. With 643 pixels
  // of cells at 10 per frame, 64 cells become 60 + 5 = 65.
  VisibleFrameCount = static_cast<std::int16_t>(cells / 5 * 5 + RulerLabelStep);
  ClampKeyAreaFirstFrame();
}

void ClampKeyAreaFirstFrame() {
  // Keeps the last visible frame at 9999 or below: with 65 frames shown the highest first frame is
  // 9935.
  const int highest = std::max(1, 10000 - VisibleFrameCount);
  KeyAreaFirstFrame = static_cast<std::int16_t>(std::clamp<int>(KeyAreaFirstFrame, 1, highest));
}

int FrameUnderKeyAreaX(int x) {
  // Guards the division in case no scale has been set yet.
  const int ppf = std::max<int>(1, PixelsPerFrame);
  const int offset = x - NameColumnWidth;
  // Left of the cells (the name column) the press means the first shown
  // frame: never frame 0 or below.
  const int f = (offset < 0 ? 0 : offset / ppf) + KeyAreaFirstFrame;
  return std::clamp(f, std::max<int>(1, KeyAreaFirstFrame), 9999);
}

// A plain click collapses the range to one frame. With shift 1 or 2 only the marked end moves, and
// a click on the current frame leaves the range alone.
void SetEditRangeFromClick(int frame, int shift) {
  frame = std::clamp(frame, 1, 9999);
  if (shift == 0) {
    CurrentFrame = frame;
    MarkedFrame = frame;
  } else if ((shift == 1 || shift == 2) && frame != CurrentFrame) {
    MarkedFrame = frame;
  }
}

void ApplyFrameClick(int frame, int shift) {
  frame = std::clamp(frame, 1, 9999);
  DialogChangedScene = 1;
  if (frame > LastFrame) {
    MarkedFrame = frame;
    // LastFrame must grow before UpdateAnimEditorFrameFields is called, because that call takes it
    // as the new render end.
    LastFrame = static_cast<std::int16_t>(frame);
    if (shift != 1 && shift != 2) CurrentFrame = frame;
    UpdateAnimEditorFrameFields(true);
  } else {
    SetEditRangeFromClick(frame, shift);
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea;
  AnimEditorUndoPending = 1;
}

void SelectWholeAnimation() {
  // The scene must follow the new current frame when the editor closes.
  if (CurrentFrame != 1) DialogChangedScene = 1;
  CurrentFrame = 1;
  // The current frame goes to the start and the mark to the end, so the next range command covers
  // every frame up to LastFrame.
  MarkedFrame = LastFrame;
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea;
  AnimEditorUndoPending = 1;
}

// ---- Selection -----------------------------------------------------------------------

void InitAnimEditorSelection() {
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount) continue;
    // Both flags count only for the group that is current now.
    const bool inGroup = ObjectShownInGroup[o][CurrentObjectGroup] == 1 && ObjectSelectedInGroup[o][CurrentObjectGroup] == 1;
    AnimEditorSelected[o] = (IsAncestorSelected(o) || inGroup) ? 1 : 0;
  }
}

// Run it after InitAnimEditorSelection, whose result decides which tracks start selected. A track
// is shown if it was shown before or has keys beyond key 0, and the count is rebuilt from the same
// test.
void InitAnimEditorTracks() {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!KeyedObject(o)) continue;
    SelectedMask(o) = 0;
    int count = 0;
    for (int t = 0; t < TrackCount; ++t) {
      const std::int32_t bit = 1 << t;
      if (!(ShownMask(o) & bit) && KeyCount[t][o - 1] <= 0) continue;
      ShownMask(o) |= bit;
      ++count;
      if (AnimEditorSelected[o] == 1) SelectedMask(o) |= bit;
    }
    // Only the bits of tracks 0 to 6 may stay in the mask.
    ShownMask(o) &= 127;
    ObjectRecords[o].ShownTrackCount = static_cast<std::uint8_t>(count);
  }
}

void SetObjectTrackSelection(int object, int flag) {
  if (object < 1 || object > ObjectCount) return;
  // Hidden tracks are never selected, so a command cannot change keys the user does not see.
  SelectedMask(object) = flag == 1 ? (ShownMask(object) & 127) : 0;
}

// Takes a position in the tree list, not an object number. Op 0 replaces the selection, 4 adds the
// subtree and 1 removes it; other values do nothing.
void SelectObjectSubtreeInAnimEditor(int position, int op) {
  if (position < 1 || position > ObjectCount) return;
  if (op != 0 && op != 1 && op != 4) return;
  if (op == 0) DeselectAll();
  // An object's descendants follow it directly in tree order, so one run of positions covers the
  // whole subtree.
  const int end = SubtreeEndPosition(position);
  for (int p = position; p <= end && p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount) continue;
    AnimEditorSelected[o] = op == 1 ? 0 : 1;
    SetObjectTrackSelection(o, op == 1 ? 0 : 1);
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea | RefreshTreeBox;
  AnimEditorUndoPending = 1;
}

void SelectAnimEditorFromMarkedRows(int mode, const std::vector<int>& positions) {
  // Asked for before the mode is checked, so the tree box is redrawn even when the mode is
  // refused.
  AnimEditorRefresh |= RefreshTreeBox;
  if (mode < 0 || mode >= 3) return;
  if (mode == 0) DeselectAll();
  for (int p : positions) {
    if (p < 1 || p > ObjectCount) continue;
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount) continue;
    // Mode 0 replaces the selection, 1 removes the rows and 2 adds them. Each object's tracks
    // follow its own flag.
    AnimEditorSelected[o] = mode == 1 ? 0 : 1;
    SetObjectTrackSelection(o, mode == 1 ? 0 : 1);
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea;
  AnimEditorUndoPending = 1;
}

void SelectAllInAnimEditor() {
  for (int o = 1; o <= ObjectCount; ++o) {
    AnimEditorSelected[o] = 1;
    SetObjectTrackSelection(o, 1);
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea | RefreshTreeBox;
  AnimEditorUndoPending = 1;
}

bool ObjectSelectedInAnimEditor(int object) {
  return object >= 1 && object <= ObjectCount && AnimEditorSelected[std::size_t(object)] != 0;
}

void SelectTrackRow(int object, int track, int shift) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return;
  const std::int32_t bit = 1 << track;
  bool boxChanged = false;
  // A plain click clears the track selection everywhere, this object's included, and drops the
  // other objects; the clicked track is then set again below.
  if (shift == 0) {
    for (int o = 1; o <= ObjectCount; ++o) {
      SelectedMask(o) = 0;
      if (o != object && AnimEditorSelected[o] != 0) {
        AnimEditorSelected[o] = 0;
        boxChanged = true;
      }
    }
  }
  if (shift == 0 || shift == 2) {
    SelectedMask(object) |= bit;
    if (AnimEditorSelected[object] != 1) boxChanged = true;
    AnimEditorSelected[object] = 1;
  } else if (shift == 1) {
    // Only the track is dropped: the object stays selected even when this was its last selected
    // track.
    SelectedMask(object) &= ~bit;
    boxChanged = true;
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea | (boxChanged ? RefreshTreeBox : 0u);
}

// ---- Track and key commands ------------------------------------------------------

bool ShowTracks(int trackMask) {
  // Shows tracks on the selected objects without making keys, which is why the scene is not marked
  // as changed. Tracks that do not apply to an object are passed over, and new ones start
  // selected.
  bool added = false;
  for (int t = 0; t < TrackCount; ++t) {
    const std::int32_t bit = 1 << t;
    if (!(trackMask & bit)) continue;
    for (int o = 1; o <= ObjectCount; ++o) {
      if (!KeyedObject(o) || AnimEditorSelected[o] == 0 || (ShownMask(o) & bit)) continue;
      if (!TrackAppliesToObject(o, t)) continue;
      ShownMask(o) |= bit;
      SelectedMask(o) |= bit;
      // Raised only for a bit that was not set before, which keeps the count equal to the bits in
      // the mask.
      ObjectRecords[o].ShownTrackCount = static_cast<std::uint8_t>(ObjectRecords[o].ShownTrackCount + 1);
      added = true;
    }
  }
  if (added) {
    AnimEditorRefresh |= RefreshRows | RefreshButtons | RefreshKeyArea | RefreshTreeBox;
    AnimEditorUndoPending = 1;
  }
  return added;
}

bool DeleteTracks(int trackMask) {
  bool changed = false;
  for (int t = 0; t < TrackCount; ++t) {
    const std::int32_t bit = 1 << t;
    if (!(trackMask & bit)) continue;
    for (int o = 1; o <= ObjectCount; ++o) {
      if (!KeyedObject(o) || AnimEditorSelected[o] == 0) continue;
      if (!(ShownMask(o) & bit) || !(SelectedMask(o) & bit)) continue;
      ShownMask(o) &= ~bit;
      SelectedMask(o) &= ~bit;
      if (ObjectRecords[o].ShownTrackCount > 0) --ObjectRecords[o].ShownTrackCount;
      // The keys are dropped by setting the count to 0; key 0 stays as the base state, at frame 0.
      KeyCount[t][o - 1] = 0;
      KeyFrame(t, o - 1, 0) = 0;
      changed = true;
    }
  }
  if (changed) MarkEdit(RefreshRows | RefreshButtons | RefreshKeyArea | RefreshTreeBox);
  return changed;
}

bool CreateKeysInEditRange(int trackMask) {
  // Room is made for one more key on the fullest track before anything is written, so a refusal
  // leaves all keys as they were. Without a matching track, most stays -1 and no growth is asked
  // for.
  int most = -1;
  for (int o = 1; o <= ObjectCount; ++o)
    for (int t = 0; t < TrackCount; ++t)
      if (TrackTakesPart(o, t, trackMask)) most = std::max<int>(most, KeyCount[t][o - 1]);
  if (most + 1 > KeyCapacity && !EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(most + 1), 29, false))
    return false;
  SetKeysForEditorSelection(trackMask);
  MarkEdit(RefreshButtons | RefreshKeyArea);
  return true;
}

void SetKeysForEditorSelection(int trackMask) {
  // Evaluates the scene at the current frame before any key is set.
  EvaluateAnimationAtCurrentFrame();
  const std::uint32_t savedForced = ForcedTrackMask;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (!KeyedObject(o) || AnimEditorSelected[o] == 0) continue;
    int tracks = trackMask & SelectedMask(o) & 127;
    if (tracks == 0) continue;
    // Cleared for every object, so that a rotation request from the previous one does not carry
    // over; the value found on entry is put back after the loop.
    ForcedTrackMask = 0;
    // Rotation (bit 2, track 1) is passed through ForcedTrackMask instead of the track argument.
    // The call below is made even if no other track is left.
    if (tracks & 2) {
      ForcedTrackMask = 2;
      tracks &= ~2;
    }
    SetKeysAtCurrentFrame(o, tracks, true);
  }
  ForcedTrackMask = savedForced;
}

void DeleteKeysInEditRange(int trackMask) {
  for (int o = 1; o <= ObjectCount; ++o)
    for (int t = 0; t < TrackCount; ++t)
      if (TrackTakesPart(o, t, trackMask)) DeleteTrackKeysInRange(o, t);
  // Fitted once, after all tracks have lost their keys.
  FitKeyCapacity();
  MarkEdit(RefreshButtons | RefreshKeyArea);
}

// Expects ascending frames, which is why it may stop at the first key past the range. It starts at
// key 1, so the base state survives, and returns the number of keys removed.
int DeleteTrackKeysInRange(int object, int track) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return 0;
  const int index = object - 1;
  const int s = EditRangeStart();
  const int e = EditRangeEnd();
  int deleted = 0;
  int lastDeleted = 0;
  int i = 1;
  while (i <= KeyCount[track][index]) {
    const int f = ReadKeyHeader(track, index, i).Frame;
    if (f > e) break;
    if (f < s) {
      ++i;
      continue;
    }
    // The index is not advanced, since the next key has just moved into it.
    RemoveTrackKey(object, track, i);
    lastDeleted = i;
    ++deleted;
  }
  // The key after the gap now follows a different key, so its stored turn is out of date. With
  // keys at 5, 10, 15, 20 and range 10 to 15, the key at 20 becomes key 2 and is measured anew
  // from key 1. One call is enough, because the deleted keys lie side by side.
  if (track == 1 && deleted > 0 && lastDeleted <= KeyCount[1][index]) RecomputeKeyTurn(object, lastDeleted);
  return deleted;
}

bool DeleteFramesInEditRange(int trackMask) {
  bool any = false;
  for (int o = 1; o <= ObjectCount; ++o)
    for (int t = 0; t < TrackCount; ++t)
      if (TrackTakesPart(o, t, trackMask)) {
        DeleteTrackFrames(o, t);
        any = true;
      }
  if (!any) return false;
  // Must wait until all tracks are done: it collapses the range that each DeleteTrackFrames call
  // reads.
  PlaceFramesAfterDeletion(false);
  UpdateAnimEditorFrameFields(true);
  FitKeyCapacity();
  MarkEdit(RefreshButtons | RefreshKeyArea);
  return true;
}

void DeleteTrackFrames(int object, int track) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return;
  DeleteTrackKeysInRange(object, track);
  const int index = object - 1;
  const int s = EditRangeStart();
  const int length = EditRangeEnd() - s + 1;
  for (int k = 0; k <= KeyCount[track][index]; ++k) {
    std::int32_t& f = KeyFrame(track, index, k);
    // Keys inside the range are gone by now, so what lies after s lies after the whole range.
    // Deleting 10 to 14 moves a key from 15 to 10.
    if (f > s) f -= length;
  }
}

void PlaceFramesAfterDeletion(bool atStart) {
  const int latest = LatestKeyFrame();
  const int s = EditRangeStart();
  // Goes to the frame just before the cut, but never below 1: a cut at 10 gives 9, a cut at 2 or 1
  // gives 1.
  const int f = atStart ? s : (s > 2 ? s - 1 : 1);
  CurrentFrame = f;
  MarkedFrame = f;
  // LastFrame may shrink here, down to the latest key left on any track or the current frame,
  // whichever is later.
  LastFrame = static_cast<std::int16_t>(std::clamp(std::max(f, latest), 1, 9999));
}

bool InsertFramesAtCurrentFrame(int trackMask) {
  const int add = std::clamp<int>(FramesToInsert, 1, 9998);
  auto inserting = [&](int o, int t) {
    return KeyedObject(o) && AnimEditorSelected[o] == 1 && (trackMask & SelectedMask(o) & (1 << t));
  };
  // Every track is checked before the first key moves, so a refusal changes nothing.
  for (int o = 1; o <= ObjectCount; ++o)
    for (int t = 0; t < TrackCount; ++t)
      if (inserting(o, t) && LastKeyFrame(t, o - 1) + add > 9999) {
        ReportTooManyKeys();
        return false;
      }
  int latest = LastFrame;
  for (int o = 1; o <= ObjectCount; ++o)
    for (int t = 0; t < TrackCount; ++t) {
      if (!inserting(o, t)) continue;
      for (int k = 1; k <= KeyCount[t][o - 1]; ++k) {
        std::int32_t& f = KeyFrame(t, o - 1, k);
        // A key on the current frame moves too. Inserting 5 frames at 10 sends 10 to 15 and leaves
        // 9 alone; key 0 is outside the loop.
        if (f >= CurrentFrame) f += add;
        latest = std::max<int>(latest, f);
      }
    }
  LastFrame = static_cast<std::int16_t>(std::min(latest, 9999));
  UpdateAnimEditorFrameFields(true);
  MarkEdit(RefreshButtons | RefreshKeyArea);
  return true;
}

// Refuses key 0 and numbers past the last key. It does not renew the turn of a following rotation
// key; DeleteTrackKeysInRange does that once at the end.
void RemoveTrackKey(int object, int track, int key) {
  if (!KeyedObject(object) || track < 0 || track >= TrackCount) return;
  const int index = object - 1;
  const int last = KeyCount[track][index];
  if (key < 1 || key > last) return;
  for (int k = key + 1; k <= last; ++k) {
    KeyFrame(track, index, k - 1) = KeyFrame(track, index, k);
    CopyKeyData(object, k, k - 1, track);
    // Flipping the later keys keeps on and off alternating. From on, off, on, off, removing key 1
    // leaves on, off, on; without the flip the first two would be equal.
    if (track == 4) KeyOnOff(index, k - 1) = KeyOnOff(index, k - 1) ? 0 : 1;
  }
  KeyCount[track][index] = static_cast<std::int16_t>(last - 1);
}

// Looks at all tracks, selected or not, because the animation must last as long as any key.
int LatestKeyFrame() {
  int latest = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!KeyedObject(o)) continue;
    for (int t = 0; t < TrackCount; ++t) latest = std::max(latest, LastKeyFrame(t, o - 1));
  }
  return latest;
}

// ---- Dragging -----------------------------------------------------------------------

KeyDragSpan FindKeyDragSpan() {
  KeyDragSpan span;
  const int s = EditRangeStart();
  const int e = EditRangeEnd();
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!KeyedObject(o) || AnimEditorSelected[o] != 1 || SelectedMask(o) == 0) continue;
    for (int t = 0; t < TrackCount; ++t) {
      if (!TrackTakesPart(o, t, 127)) continue;
      for (int k = 1; k <= KeyCount[t][o - 1]; ++k) {
        const int f = ReadKeyHeader(t, o - 1, k).Frame;
        if (f < s) span.Before = std::max(span.Before, f);
        else if (f > e) span.After = std::min(span.After, f);
        else span.Any = true;
      }
    }
  }
  return span;
}

bool MoveRangeKeys(KeyDragSpan& span, int d) {
  const int s = EditRangeStart();
  const int e = EditRangeEnd();
  // Strict comparisons keep keys from meeting or passing a neighbour. With the range 10 to 12 and
  // neighbours at 8 and 20, d may run from -1 to 7.
  if (!span.Any || d == 0 || !(span.Before < s + d) || !(e + d < span.After)) return false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!KeyedObject(o) || AnimEditorSelected[o] != 1) continue;
    for (int t = 0; t < TrackCount; ++t) {
      if (!TrackTakesPart(o, t, 127)) continue;
      for (int k = 1; k <= KeyCount[t][o - 1]; ++k) {
        std::int32_t& f = KeyFrame(t, o - 1, k);
        if (f >= s && f <= e) f += d;
      }
    }
  }
  // The range moves with its keys, but only after the loop has tested them against the old ends.
  // The neighbours have not moved, so the same span serves the next drag step.
  CurrentFrame += d;
  MarkedFrame += d;
  const int top = std::max(CurrentFrame, MarkedFrame);
  if (LastFrame < top) {
    // Has to be asked before LastFrame changes: only a render range that ended at the old last
    // frame is stretched.
    const bool endFollows = RenderEnd() == LastFrame;
    LastFrame = static_cast<std::int16_t>(top);
    if (endFollows && AnimationHookTable.setRenderRange)
      AnimationHookTable.setRenderRange(std::min(RenderStart(), top), top);
  }
  AnimEditorRefresh |= RefreshFrameFields | RefreshKeyArea;
  DialogChangedScene = 1;
  return true;
}

// ---- Buttons and fields ---------------------------------------------------------------

AnimEditorButtonStates UpdateAnimEditorButtons() {
  AnimEditorButtonStates states;
  const bool one = EditRangeIsOneFrame();
  states.SetKeys = one;
  for (int o = 1; o <= ObjectCount && !states.CutCopy; ++o)
    for (int t = 0; t < TrackCount; ++t)
      if (TrackTakesPart(o, t, 127)) {
        states.CutCopy = true;
        break;
      }
  states.Paste = KeyClipboardFull != 0;
  // Ease fields need exactly one key on the current frame, so the search ends at the second.
  // On/off keys are passed over.
  int found = 0;
  if (one) {
    for (int o = 1; o <= ObjectCount && found < 2; ++o) {
      if (!KeyedObject(o) || AnimEditorSelected[o] != 1 || ObjectRecords[o].ShownTrackCount == 0) continue;
      for (int t = 0; t < TrackCount && found < 2; ++t) {
        if (t == 4 || !TrackTakesPart(o, t, 127)) continue;
        for (int k = 1; k <= KeyCount[t][o - 1] && found < 2; ++k) {
          if (ReadKeyHeader(t, o - 1, k).Frame != CurrentFrame) continue;
          if (found == 0) EaseEditKey = {o, k, t};
          ++found;
        }
      }
    }
  }
  if (found == 1) {
    const KeyHeader& key = ReadKeyHeader(EaseEditKey.Track, EaseEditKey.Object - 1, EaseEditKey.Key);
    // At frame 1 there is no earlier interval to ease in from.
    states.EaseIn = CurrentFrame >= 2;
    states.EaseOut = true;
    // Eases are stored in hundredths, so 25 is shown as 0.25.
    if (states.EaseIn) states.EaseInValue = key.Ease[0] * 0.01;
    states.EaseOutValue = key.Ease[1] * 0.01;
  } else {
    // Cleared so that a later ease edit cannot reach a key chosen earlier.
    EaseEditKey = {};
  }
  return states;
}

double SetEaseEditValue(int which, double value) {
  // A value that is not finite counts as 0. The clamped value is returned even when no key is
  // written, so the field can show it.
  const double clamped = std::clamp(std::isfinite(value) ? value : 0.0, -1.0, 1.0);
  const EaseEditKeyRef key = EaseEditKey;
  // Checked again because keys may have been removed since the buttons were last updated.
  if (!KeyedObject(key.Object) || key.Track < 0 || key.Track >= TrackCount || key.Key < 1 ||
      key.Key > KeyCount[key.Track][key.Object - 1] || (which != 0 && which != 1))
    return clamped;
  std::int16_t& stored = KeyEase(which, key.Track, key.Object - 1, key.Key);
  const auto signClass = [](int v) { return (v > 0) - (v < 0); };
  const int before = signClass(stored);
  stored = static_cast<std::int16_t>(std::nearbyint(clamped * 100));
  // Only a change between negative, zero and positive asks for the mouse-up action; going from 0.2
  // to 0.5 does not.
  if (signClass(stored) != before) MouseUpActionPending = 1;
  AnimEditorUndoPending = 1;
  DialogChangedScene = 1;
  return clamped;
}

std::string AnimationTimeText(int frames, int framesPerSecond) {
  const int fps = std::max(1, framesPerSecond);
  frames = std::max(0, frames);
  const int seconds = frames / fps;
  // Cut off rather than rounded, so it stays within 0 to 9: 100 frames at 24 per second leave 4
  // frames, 40 / 24 gives 1, and the text is 00:04.1.
  const int tenths = (frames % fps) * 10 / fps;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d.%d", seconds / 60, seconds % 60, tenths);
  return text;
}

void UpdateAnimEditorFrameFields(bool renderEndFollows) {
  int start = RenderStart();
  int end = RenderEnd();
  if (renderEndFollows) end = LastFrame;
  // Keeps the range from turning round when the end has moved before the start.
  start = std::min(start, end);
  if (AnimationHookTable.setRenderRange) AnimationHookTable.setRenderRange(start, end);
  AnimEditorRefresh |= RefreshFrameFields;
}

}  // namespace hv
