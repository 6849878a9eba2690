// The animation key editor's working state and its key commands: which
// objects and tracks take part, the edit range, selection by row and by
// subtree, showing and deleting tracks, setting and deleting keys in the
// range, cutting and inserting frames, dragging the range's keys in time,
// the ease values of the one key at the current frame, and the frame and
// time texts. The window that draws all this calls these; they change the
// key arrays and this state only and leave the redraws to the window
// (AnimEditorRefresh).
//
// A track takes part in a command when its object has AnimEditorSelected 1
// and the track is in both the object's ShownTrackMask and its
// SelectedTrackMask; commands take a track mask (bit t = track t, 127 all).
//
// Main thread only.
//
// Contents: state / range and geometry / selection / track and key
// commands / dragging / buttons and fields
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scene.h"

namespace hv {

// ---- State ------------------------------------------------------------------------

// 1: the object is selected in the editor (its track rows take part).
inline std::array<std::int16_t, ObjectSlotCount> AnimEditorSelected{};
// The other end of the edit range (CurrentFrame is the first).
inline std::int32_t MarkedFrame = 1;
// The key area's view: the frame of the first cell (at least 1), the zoom
// step 1..17, and what follows from them (UpdateKeyAreaScale).
inline std::int16_t KeyAreaFirstFrame = 1;
inline std::int16_t KeyAreaZoom = 2;
inline std::int16_t PixelsPerFrame = 5;
inline std::int16_t RulerLabelStep = 10;
inline std::int16_t VisibleFrameCount = 100;
inline std::int16_t NameColumnWidth = 64;
// Client width of the key area (set by UpdateKeyAreaScale).
inline std::int16_t KeyAreaWidth = 800;
// Window x of the key area (the splitter); 0 until the editor first opens.
inline std::int16_t KeyAreaLeft = 0;
// Frames the insert command adds (1..9998).
inline std::int16_t FramesToInsert = 10;
// Set by every change of keys or animation settings while the editor is
// open; the editor's close then evaluates the scene and records a step.
inline std::uint8_t DialogChangedScene = 0;
// An editor undo step is due once the mouse buttons are up.
inline std::uint8_t AnimEditorUndoPending = 0;
// The key area is to be redrawn once the mouse buttons are up.
inline std::uint8_t MouseUpActionPending = 0;
// The clipboard file holds copied keys (enables the paste buttons).
inline std::uint8_t KeyClipboardFull = 0;
// The frame CurrentFrame had when the editor opened: a close evaluates
// whenever it moved, even by a command that marked nothing else.
inline std::int32_t AnimEditorOpeningFrame = 0;

// The one key whose ease values the ease fields show (object 0: none).
struct EaseEditKeyRef {
  int Object = 0;
  int Key = 0;
  int Track = 0;
};
inline EaseEditKeyRef EaseEditKey;

// What the editor window has to bring up to date after a command.
enum AnimEditorRefreshBits : std::uint32_t {
  RefreshButtons = 1,
  RefreshKeyArea = 2,
  RefreshTreeBox = 4,
  RefreshFrameFields = 8,  // with RenderEndFollows when the render end follows
  RefreshRows = 16,        // the tree box's visible rows are built anew
  RenderEndFollows = 32,
  RefreshPanelValues = 64,  // frame rate and motion blur fields (after an undo step)
};
inline std::uint32_t AnimEditorRefresh = 0;

// The first and last frame of the edit range (both inclusive).
int EditRangeStart();
int EditRangeEnd();
bool EditRangeIsOneFrame();
// The track takes part in a command of the mask.
bool TrackTakesPart(int object, int track, int trackMask);

// ---- Range and geometry ----------------------------------------------------------

// From KeyAreaZoom and the key area's client width: PixelsPerFrame,
// RulerLabelStep, VisibleFrameCount; then keeps KeyAreaFirstFrame inside
// 1..10000 - VisibleFrameCount.
void UpdateKeyAreaScale(int keyAreaWidth);
void ClampKeyAreaFirstFrame();
// The frame of the cell under x (key-area coordinates). Over the name
// column this is never below the first shown frame nor below 1, and never
// above 9999.
int FrameUnderKeyAreaX(int x);
// Shift 0 sets both ends of the range; 1 (Shift) or 2 (Ctrl) only the
// marked end, when the frame differs from CurrentFrame.
void SetEditRangeFromClick(int frame, int shift);
// A release after a press in the cells, or a click on the ruler: past
// LastFrame the animation grows to the frame (the render end follows),
// otherwise the range is set from the click.
void ApplyFrameClick(int frame, int shift);
// A double click: the range becomes the whole animation, starting at 1.
void SelectWholeAnimation();

// ---- Selection -----------------------------------------------------------------------

// At opening: objects selected (or under a selected ancestor) in the scene
// are selected in the editor; every track with keys gets a row, selected
// with its object.
void InitAnimEditorSelection();
void InitAnimEditorTracks();
// SelectedTrackMask = 0, or with flag 1 every shown track.
void SetObjectTrackSelection(int object, int flag);
// A click on hierarchy row `position` of the editor's tree box with the
// held keys op (Shift 1, Ctrl 4, Alt 8 added): 0 selects that subtree
// alone, 4 adds it, 1 removes it; any other op changes nothing.
void SelectObjectSubtreeInAnimEditor(int position, int op);
// After a row drag that marked the list positions: mode 0 selects their
// objects alone, 2 adds them, 1 removes them (3 and above only redraw).
void SelectAnimEditorFromMarkedRows(int mode, const std::vector<int>& positions);
void SelectAllInAnimEditor();
// Whether the object (1..ObjectCount) is selected in the editor.
bool ObjectSelectedInAnimEditor(int object);
// A click on a track name: shift 0 selects that track alone (every other
// object deselected), 2 (Ctrl) adds it, 1 (Shift) takes it out.
void SelectTrackRow(int object, int track, int shift);

// ---- Track and key commands -------------------------------------------------------

// Gives the selected objects rows for the tracks of the mask they can
// carry. Returns whether any row was added.
bool ShowTracks(int trackMask);
// Removes the taking-part tracks with all their keys.
bool DeleteTracks(int trackMask);
// Sets keys at CurrentFrame on the taking-part tracks (a one-frame range);
// false when the key arrays cannot grow (reported) and nothing was keyed.
bool CreateKeysInEditRange(int trackMask);
void SetKeysForEditorSelection(int trackMask);
// Deletes the keys of the range on the taking-part tracks.
void DeleteKeysInEditRange(int trackMask);
// Deletes the track's keys inside the range; later keys slide down, on the
// on/off track each inverts its state, and the rotation key behind the
// last deletion gets its turn from its new predecessor. Returns the number
// deleted.
int DeleteTrackKeysInRange(int object, int track);
// Cuts the range's frames out of the taking-part tracks.
bool DeleteFramesInEditRange(int trackMask);
// The range's keys go and every later key moves the range's length earlier.
void DeleteTrackFrames(int object, int track);
// After frames were cut: the range shrinks to one frame (the range start
// with the flag, else the frame before it) and LastFrame follows the latest
// key of any track.
void PlaceFramesAfterDeletion(bool atStart);
// Moves the keys at and after CurrentFrame FramesToInsert frames later on
// the taking-part tracks; refused (reported, nothing changed) when a key
// would pass frame 9999.
bool InsertFramesAtCurrentFrame(int trackMask);
// Removes key `key` (1..KeyCount) of the track: later keys slide down one
// index with their data, on the on/off track each inverting its state.
void RemoveTrackKey(int object, int track, int key);
// The latest key frame of all tracks of all objects (0 without keys).
int LatestKeyFrame();

// ---- Dragging keys in time ------------------------------------------------------------

// The span a drag of the range's keys may use: the nearest key frame
// before the range (0 at least) and after it (9999 at most), over the
// taking-part tracks; Any is false when no key lies in the range.
struct KeyDragSpan {
  int Before = 0;
  int After = 9999;
  bool Any = false;
};
KeyDragSpan FindKeyDragSpan();
// One step of the drag by d frames: the range's keys, both range ends and
// LastFrame (and the render end with it) move when the range stays strictly
// between the span's ends. Returns whether it moved.
bool MoveRangeKeys(KeyDragSpan& span, int d);

// ---- Buttons and fields -------------------------------------------------------------------

struct AnimEditorButtonStates {
  bool SetKeys = false;      // 56 and insert frames 5: a one-frame range
  bool CutCopy = false;      // 33, 34, 35: a track takes part
  bool Paste = false;        // 36, 37: the clipboard holds keys
  bool EaseIn = false;       // 29 (also needs CurrentFrame >= 2)
  bool EaseOut = false;      // 30
  double EaseInValue = 0;    // shown in the fields
  double EaseOutValue = 0;
};
// Finds EaseEditKey and the panel's button states.
AnimEditorButtonStates UpdateAnimEditorButtons();
// The ease field (0 in, 1 out) of EaseEditKey entered as value: clamped
// to -1..1 and stored in hundredths. Returns the value shown.
double SetEaseEditValue(int which, double value);
// "mm:ss.t" of LastFrame at the frame rate (a rate below 1 counts as 1).
std::string AnimationTimeText(int frames, int framesPerSecond);
// With renderEndFollows the render end becomes LastFrame; the render start
// stays at most the end (through the animation hooks).
void UpdateAnimEditorFrameFields(bool renderEndFollows);

}  // namespace hv
