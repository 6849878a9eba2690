// The full-window profile editor of main-loop states 5 (extrusion) and 8
// (lathe): its drawing control over the viewport area, the side panel of
// gadgets on the main window, its menu bar's items and the command handler
// that turns every gadget and item into an edit of the profile store, a
// build or one of the profile dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// ---- Menu items -------------------------------------------------------------------

// The items of the editor's menu bars (the same ids in both).
inline std::int16_t ProfileItemSaveTemplate = 100;
inline std::int16_t ProfileItemLoadTemplate = 101;
inline std::int16_t ProfileItem102 = 102;
inline std::int16_t ProfileItem103 = 103;
inline std::int16_t ProfileItem104 = 104;
inline std::int16_t ProfileItemLeaveEditor = 105;
inline std::int16_t ProfileItemAbout = 106;
inline std::int16_t ProfileItemExit = 107;
inline std::int16_t ProfileItem108 = 108;

// ---- Editor settings (kept from one opening to the next) ------------------------------

inline std::int32_t ProfileGridSpacing = 10;   // 5..100 units
inline std::int32_t ProfileGridOn = 1;
inline std::int32_t ProfileSnapOn = 0;
inline std::int32_t ProfileShowPoints = 1;
inline std::int32_t ProfileBackgroundOn = 0;
// Kind of new points (0 line, 1 spline) and steps of new spline points.
inline std::int16_t ProfileNewPointKind = 0;
inline std::uint8_t ProfileNewSplineSteps = 5;

// ---- Panel commands ------------------------------------------------------------------

enum ProfileEditorCommandId : int {
  ProfileCmdX = 2,
  ProfileCmdY = 5,
  ProfileCmdGrid = 7,
  ProfileCmdSnap = 8,
  ProfileCmdShowPoints = 9,
  ProfileCmdDeletePoint = 11,
  ProfileCmdStepPoint = 12,
  ProfileCmdClear = 13,
  ProfileCmdNewPolygon = 14,
  ProfileCmdSegments = 18,
  ProfileCmdGridSpacing = 19,
  ProfileCmdDepth = 21,
  ProfileCmdBackground = 22,
  ProfileCmdBackgroundName = 23,
  ProfileCmdScale = 24,
  ProfileCmdTwist = 27,
  ProfileCmdFrontCap = 31,
  ProfileCmdBackCap = 32,
  ProfileCmdLatheSegments = 35,
  ProfileCmdLatheAngle = 38,
  ProfileCmdLinePoints = 40,
  ProfileCmdSplinePoints = 41,
  ProfileCmdSplineSteps = 42,
  ProfileCmdFrontBevel = 43,
  ProfileCmdBackBevel = 44,
  ProfileCmdBevelDepth = 45,
  ProfileCmdOpen = 51,
  ProfileCmdBuild = 52,
  ProfileCmdLeave = 101,
  ProfileCmdEllipse = 108,
  ProfileCmdHelixOrSpring = 112,
  ProfileCmdPattern = 113,
  ProfileCmdTube = 114,
  ProfileCmdSaveTemplate = 121,
  ProfileCmdLoadTemplate = 122,
};

// The loop's command word: 273 while a command waits, 0 to leave.
inline std::int32_t ProfileEditorCommand = 0;

// ---- Frame ------------------------------------------------------------------------------

// Creates the editor's control over the viewport area and its back buffer.
void CreateProfileViewport();
// Deletes the control with its background picture and back buffer (at
// exit while the editor is open, and when the editor is left).
void DestroyProfileViewport();
// Runs the editor from entry to exit; ProfileEditorVariant chooses the kind.
void RunProfileEditor();
// 1 creates the panel gadgets on the main window, 0 deletes them.
void BuildProfileEditorPanel(int build);
// Executes `command` (a panel gadget or a mapped menu item); sets
// ProfileEditorCommand to 0 when the editor is to be left.
void HandleProfileEditorCommand(int command);
// The image file dialog for ExtrudeBitmap; true when the name changed.
bool ChooseProfileBackgroundImage();
// Refreshes the panel from the store (the point fields, the point kind,
// the spline steps and the curve-point count).
void UpdateProfilePanel();
// Enables or disables panel gadget `command` (nothing when the panel is not
// built), and checks or unchecks a check box.
void SetProfilePanelEnabled(int command, bool enabled);
void SetProfilePanelChecked(int command, bool checked);
// The lathe angle as the panel stores a typed value: brought into (0, 360].
double WrapLatheAngle(double value);
// The name shown on the background button: longer than 17 characters is
// "..." and the last 14.
std::string ShortProfileImageName(const std::string& name);

}  // namespace hv
