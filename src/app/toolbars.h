// The main window's fixed controls outside the viewports: the two-row main
// toolbar with the zoom and snap combos and the tool-panel pair, the
// profile editor's toolbars, the time bar of the bottom band with its frame
// slider, a header bar over each viewport and the object-group toolbar of
// the side panel; and the icon and picture bitmaps of the menus and the
// scene tree.
//
// A toolbar button carries its command number as its gadget command:
// 1001..1047 stand for menu items (MenuItemOfCommand), 1091, 1093 and 1094
// for themselves, 1100..1119 and 1150 are the time bar's, 1195 and 1196 the
// tool-panel pair's and 1400 + 100 n + 1..3 the header buttons of viewport n.
//
// Contents: command words / gadget ids / combos and slider / values /
// bitmaps / procedures
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"
#include "persist/view_combos.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Command words -----------------------------------------------------------

constexpr int SnapCommand = 1091;
constexpr int SnapComboCommand = 1092;
constexpr int GridCommand = 1093;
constexpr int GridWidthCommand = 1094;
constexpr int FirstTimeBarCommand = 1100;  // 1100..1119
constexpr int FrameFieldCommand = 1150;
constexpr int ModellingCommand = 1195;
constexpr int AnimationCommand = 1196;
constexpr int ZoomComboId = 1197;
constexpr int SetComboId = 1198;
constexpr int AnimationEditorCommand = 1011;
// The header buttons of viewport n (1..4).
constexpr int ViewButtonCommand(int n) { return 1401 + 100 * n; }
constexpr int DisplayButtonCommand(int n) { return 1402 + 100 * n; }
constexpr int MaximiseButtonCommand(int n) { return 1403 + 100 * n; }

// The gadget id of the button that carries each command number (0 none).
inline std::array<std::int16_t, 1120> GadgetOfCommand{};

// ---- Gadget ids kept for later use ----------------------------------------------

// (AnimationButton, the tool panel's other button, is the button drawer's:
// ui/buttons.h.)
inline std::int16_t ModellingButton = 0;
inline std::int32_t UndoButton = 0;
inline std::int32_t UndoListButton = 0;
inline std::int32_t RedoButton = 0;
inline std::int32_t RedoListButton = 0;
inline std::int32_t SnapButton = 0;
inline std::int32_t GridButton = 0;
inline std::int16_t GridWidthField = 0;
inline std::int16_t AnimationEditorButton = 0;
inline std::int32_t FrameField = 0;
inline std::int16_t SidePanelHeaderLabel = 0;
inline std::int16_t SidePanelInfoBox = 0;
inline std::int16_t ProjectPathText = 0;
// The three info lines below the hierarchy box: [k][0] the label, [k][1]
// the count, [k][2] the second count (" - n" or " ").
inline std::array<std::array<std::int16_t, 3>, 3> SidePanelInfoTexts{};

// ---- Combos and the frame slider (controls of the windowing layer) ----------------

inline WindowId ZoomCombo = 0;
inline WindowId ZoomComboWindow = 0;
inline WindowId VPSnapCombo = 0;
inline WindowId SetCombo = 0;
inline WindowId SetComboWindow = 0;
inline WindowId NaviFrameSlider = 0;

// ---- Values shown by the toolbars ---------------------------------------------------

// Zoom of the axis views (1.0 = 100 %), always one of the zoom list's values
// once the toolbar is built: the project settings' ViewScale under the name
// the toolbar knows it by.
inline double& AxisViewZoom = ViewScale;

// The list entry for a zoom: the first whose value is not below it, the
// last when none is.
int ZoomListIndex(double zoom);

// The four cells of the time bar: slider, frame, play and key cell.
struct TimeBarCell {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0;
};
inline std::array<TimeBarCell, 4> TimeBarCells{};

// ---- Bitmaps -------------------------------------------------------------------------

constexpr int ObjectIconCount = 23;
// The scene tree's icons: row 0 normal, row 1 disabled; 0 where a file is
// missing.
inline std::array<std::array<Handle, ObjectIconCount>, 2> ObjectIcons{};
// Menu and pop-up pictures 0..30 (0 where a file is missing).
inline std::array<Handle, 31> MenuPictures{};
// The file names of ObjectIcons 0..22 (the disabled one has "d" in front).
extern const std::array<const char*, ObjectIconCount> ObjectIconFiles;

// Tooltips of a viewport's maximise button.
inline std::string MaximiseTooltipText;
inline std::string RestoreTooltipText;

// ---- Procedures ------------------------------------------------------------------------

// The bitmap of an icon file, 0 on any failure (nothing reported).
Handle LoadBitmapHandle(const std::string& path);
void LoadObjectIcons();
void LoadMenuPictures();
// Frees the icons and pictures (at exit).
void FreeToolbarBitmaps();

// create 1 builds, 0 deletes. Modes 5 and 8: the profile editor's toolbar;
// any other: the main toolbar with the time bar, that mode's button checked.
void BuildMainToolbar(int mode, int create);
// 1 build, 2 re-place after a resize, 0 delete.
void BuildTimeBar(int kind);
// The time bar (slider, frame field, its twenty buttons, the animation
// editor button) and the Animation keys menu item are usable only above
// frame 0, where the animation button is selected; at frame 0 they are
// greyed and the modelling button is selected. Above frame 0 the slider
// shows the frame, reaches LastFrame, marks the render range and ticks by
// the animation's length.
void ShowTimeBarFrameState();
// 1 build, 2 re-place after a relayout, 3 hide all, 0 delete.
void BuildViewportHeaders(int kind);
// 1 build, 2 re-place, 0 delete.
void BuildSetToolbar(int kind);

// The side panel's path line shows the project path, or the untitled text
// while the project has no file name.
void ShowProjectPathInSidePanel();
// The maximise button of viewport n shows "restore" (maximised) or
// "maximise", with its tooltip.
void SetMaximiseButtonLook(int n, bool maximised);

// The zoom and object-group combos show ZoomComboSelection and
// SetComboSelection (after a project was read).
void ShowToolbarComboSelections();
// Event subs of the main window's combos.
void VPSnapCombo_Click();
// The shared KeyPress sub of the program's combo and list boxes: every typed
// character reaches the box as a space.
void ComboBox_KeyPress(int* keyCode);

}  // namespace hv
