// The edit mode (main-loop states 1 and 2): the mode procedure, its
// toolbars (state 1 the objects page, state 2 the view-centre bar), the
// command handler with the coordinate fields and Apply, and the actions
// that wait until the mouse buttons are released.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The axis choice kept per page and state.
inline std::int32_t EditAxisSystemSaved = 0;
inline std::int16_t EditWorldLockSaved = 0;
inline std::int16_t EditObjectLockSaved = 0;
inline std::int16_t ViewEditLockSaved = 0;
inline std::int32_t LayerAxisSystemSaved = 0;
inline std::int16_t LayerWorldLockSaved = 0;
inline std::int16_t LayerObjectLockSaved = 0;
// The selection mode before the material-layer page was opened.
inline std::int16_t SavedSelectionMode = 0;
// The active object's position key at the current frame (-1 for none),
// whose path smoothness the key-path slider sets; and the slider's undo
// step, recorded when the mouse button is released.
inline std::int32_t CurrentPathKey = -1;
inline std::uint8_t EditUndoDeferred = 0;
// 1 when the running toolbar was built at frame 0.
inline std::uint8_t BuiltAtFrameZero = 1;
// A coordinate field changed: its undo step (and the layer's offset) wait
// for the mouse buttons.
inline std::uint8_t EditFieldUndoPending = 0;

// The object's (or layer's) own-axes lock rows are shown in place of the
// world lock row.
inline std::uint8_t ObjectLockRowShown = 0;

// The gadget ids of the running edit toolbar (0 while not built).
struct EditToolbarIds {
  std::array<int, 4> selectionButtons{};  // 7, 4, 8, 18
  std::array<int, 2> axisButtons{};       // 20, 21
  std::array<int, 3> lockButtons{};       // 50..52
  std::array<int, 6> ownLockButtons{};    // 40..42, 44..46
  std::array<int, 9> boxPointButtons{};   // 32..39, 43
  int applyButton = 0;
  int dropButton = 0;
  int dropCombo = 0;                      // the drop choice's list (a control)
  std::array<int, 2> kinematicsButtons{};  // 13 forward, 14 inverse
  std::array<int, 2> tabs{};               // 1 objects page, 2 material-layer page
  std::array<int, 2> childrenButtons{};    // 54 with children, 55 parent only
  std::array<int, 2> keyMoveButtons{};     // 57 absolute, 58 relative keys
  int keyPathSlider = 0;                   // 26
};
inline EditToolbarIds EditToolbar;

void RunEditMode();
void BuildEditToolbar(bool build);
void UpdateEditToolbarState();
// The command handler (ids of the toolbars, 111, 1195, 1196).
void EditModeCommand(int command);
// The material-layer page: opening it (the tools then move the current
// layer's placement; facets become the selection), closing it (full: the
// old selection mode comes back; otherwise whole objects), and the layer
// list's choice.
void EnterLayerEditing();
void LeaveLayerEditing(bool full);
void LayerComboClick();
// Entering a material-layer page keeps the selection level and makes facets
// the selection; leaving brings the kept level back.
void SaveRestoreSelectionMode(bool enter);
// After a frame change: the objects page is built again for the frame, and
// at an animation frame the material-layer page closes and whole objects
// become the selection.
void RefreshEditToolbarForFrame();
// The key-path slider (26) and its state for the current frame.
void KeyPathCommand();
void UpdateKeyPathSlider();
// The coordinate fields (23, 25, 31) and Apply (27).
void CoordinateFieldCommand(int command);
void ApplyCommand();
// Sets AxisSystem and AxisLock from the values kept for the state.
void RestoreAxisLockForMode();
// The actions a pass runs once no mouse button is down.
void EditButtonUpActions();

}  // namespace hv
