// The main window (form 1): its creation and its title. The layout units
// it measures (UiCharWidth, UiLineHeight, DigitTextWidth) live with the
// interface scheme (ui/interface_scheme.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- The main window ---------------------------------------------------------

constexpr int MainFormNumber = 1;
// The main window's id (its form number once it is open, 0 before).
inline WindowId MainWindow = 0;
// Memory contexts made like the main window's: the viewport drawing's (black
// background, yellow text, the main window's font) and a second one for
// blits of bitmaps and pictures.
inline Handle ViewportMemoryDc = 0;
inline Handle BlitMemoryDc = 0;
// Set once the main window is fully built; resizes before it do nothing.
inline std::uint8_t MainWindowReady = 0;

// Gives the main window its event subs (paint, resize, mouse, menu, close,
// ...); set by the main window's event handling before the window is made.
// Unset, the window gets DefaultMainWindowEvents.
inline std::function<void()> AttachMainWindowEvents;
// What the window and the viewports get while nobody attached their own:
// the frame painted under the gadgets, relayout on resizing, the splitter
// drags, menu choices and the close box posted as the pending command, and
// viewports that paint, follow the focus and open their menus.
void AttachDefaultMainWindowEvents();
void AttachDefaultViewportEvents(WindowId control, int index);

// Builds the main window with its menu bar, toolbars, viewports and side
// panel; called once at start-up. The splash is shown first; the main
// window's form is made while it is on the screen, after `behindSplash`,
// start-up work that no window needs before the main window's.
void CreateMainWindow(const std::function<void()>& behindSplash = {});
// " " + program title + "  -  " + the project's name (or the untitled text).
void UpdateMainWindowTitle();
std::string MainWindowTitle();

}  // namespace hv
