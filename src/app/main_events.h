// The event subs of the main window (form 1). They do little themselves:
// the menu event and the close box only post the command that the running
// mode loop hands to the dispatcher; the others repaint, relayout, start
// and end the splitter drags, follow system colour and display changes and
// open dropped files. The key record and the program-wide key preview are
// in ui/key_record.h.
//
// Busy times: while a render, the UV template image or an AVI export is
// made (RenderBusy), while a modal dialog runs or a field is being edited,
// the close box posts nothing, the end of the desktop session does not run
// the Exit command at once (it stops a render and posts Exit for the mode
// loop to run once the work has unwound) and dropped files are refused, so
// that nothing replaces or saves the scene under work in progress.
//
// Main thread only; every sub runs inside the event wait of a loop.
//
// Contents: event subs / display change / install
#pragma once

#include <string>

#include "platform/surface.h"

namespace hv {

// ---- Event subs ------------------------------------------------------------

void Win_1_MenuEvent(int itemId);
// Pumps waiting events until no mouse button is down.
void Win_1_Activate();
void Win_1_Deactivate();
void Win_1_Paint(const RectI& update);
void Win_1_SysColorChange();
void Win_1_DisplayChange();
// The close is always cancelled; the Exit item is posted unless the
// program is busy.
void Win_1_Close(bool* cancel);
void Win_1_EndSession();
void Win_1_MouseDown(int button, int shift, float x, float y);
void Win_1_MouseUp(int button, int shift, float x, float y);
void Win_1_MouseMove(int button, int shift, float x, float y);
void Win_1_ReSize();
// A file dropped on the main window (the first one of a drop).
void Win_1_DropFile(const std::string& path);

// True while the main window must not start a file command or the Exit
// command itself: a render, UV template or AVI export busy, a modal dialog
// or prompt open, or a field being edited.
bool MainWindowBusy();
// The Exit item of the running state's menu bar (the profile editor's in
// states 5 and 8).
int ExitItemOfState();

// ---- Display change ------------------------------------------------------------

// The viewports' drawing surfaces freed by the state at entry and made anew
// for the new one (a bitmap with OpenGL, else colour and depth buffers),
// pictures reloaded, every viewport marked for a redraw.
void RebuildViewportSurfaces(bool openGlWasOn);

// ---- Install ----------------------------------------------------------------------

// The subs as the main window's events; set as AttachMainWindowEvents
// (app/main_window.h) by InstallMainWindowEvents.
void AttachMainWindowEventSubs();
// Installs the main window's and the viewports' event subs (before the main
// window is made).
void InstallMainWindowEvents();

}  // namespace hv
