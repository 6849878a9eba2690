// The menu-command dispatcher: the one place where a command id becomes an
// action. Ids come from the main menu bar, its shortcut keys and the side
// panel (as the pending command the mode loop hands over), from the
// toolbars' snap, grid and grid-width controls, from the viewports' header
// buttons, and directly from the pop-up menus of the viewports and the
// hierarchy box.
//
// Render, undo, redo and mode changes are only flagged here (modes.h) and
// carried out by the mode loop after the call; every other command runs
// inside the call, so modal dialogs run nested in the mode loop's pass.
// An id that no command has does nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// Set while the OpenGL item switches the display over.
inline std::uint8_t OpenGlToggleRequest = 0;

// The grid width the field may set: 0.1 .. 1000.
constexpr double GridWidthMin = 0.1;
constexpr double GridWidthMax = 1000.0;

void HandleMenuCommand(int id);

}  // namespace hv
