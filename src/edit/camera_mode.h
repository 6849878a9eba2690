// The camera mode (main-loop state 6): its toolbar column of angle,
// position, step and zoom fields with the navigation choice and the aim
// and move buttons, its command handler, and the refresh of its fields.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// The step of the angle, position and zoom steppers (never 0).
inline double NavigationStep = 5;
// An undo step waiting for the mouse buttons to be released.
inline std::uint8_t DeferredUndoPending = 0;
inline std::string DeferredUndoTitle;
inline std::uint8_t DeferredCameraRedraw = 0;
inline std::uint8_t FieldChangeUndoPending = 0;

// The gadget ids of the camera toolbar (0 while it is not built): the
// three angle fields, the step field, the position fields, the zoom field
// and the aim and move buttons.
struct CameraToolbarIds {
  std::array<int, 3> angleFields{};
  int stepField = 0;
  std::array<int, 3> positionFields{};
  int zoomField = 0;
  int aimButton = 0;
  int moveButton = 0;
  std::array<int, 3> selectionButtons{};
  std::array<int, 3> dials{};  // 1 pitch, 2 heading, 4 bank
  std::array<int, 3> navigationButtons{};
};
inline CameraToolbarIds CameraToolbar;

// The mode procedure; returns when the mode is left.
void RunCameraMode();
void BuildCameraToolbar(bool build);
// Selection bounds, the aim and move buttons' state and the fields.
void RefreshCameraModeNow();
void ShowCameraValues();
void ShowCameraPosition();
void RequestDeferredUndoStep(const std::string& title);
// The command handler of the mode (toolbar ids, 111, 1195, 1196).
void HandleCameraModeCommand(int command);
// What the shortcuts of every mode loop do with a character that no gadget
// took (the wheel's "+" and "-", the view and aim commands, the render
// keys); true when it took it.
bool HandleModeCharacter(int character);

// The scale, rotate and point tools' bounds refresh.
void UpdateSelectionBoundsForTools();

}  // namespace hv
