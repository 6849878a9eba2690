// The windowing layer's test seam: input injected here takes the same path
// as the desktop's (capture, disabled windows, the key preview, edit boxes),
// so gadget, dialog and application tests can drive the program without a
// display. Works with and without the backend.
//
// Contents: reset / idle / mouse / keys / window events / controls / menus /
// reading back
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Reset -----------------------------------------------------------------

// Closes every form, destroys every menu, empties the queue and removes the
// key preview, the instance handler, the capture, the pointer override and
// the test responders: a clean slate for the next test.
void ResetWindowing();

// ---- Idle --------------------------------------------------------------------

// Called on the main thread, without a backend, each time the program asks
// for input and none is queued: `waiting` is true in WaitEvent (the program
// has nothing left to do) and false in PumpEvents (a loop polls between
// pieces of its work, a drag or a render). The hook may inject input and
// returns true when it did; the call then delivers it. ResetWindowing
// removes it; nullptr too.
using IdleHook = std::function<bool(bool waiting)>;
void SetIdleHook(IdleHook hook);

// ---- Mouse -------------------------------------------------------------------

enum MouseAction : int { MousePress = 1, MouseRelease = 2, MouseMotion = 3, MouseDoubleClick = 4 };
// Mouse input at a point of the window's client area. button is the button
// that changed (press, release, double click), or 0 for a move; the held
// buttons are tracked here as the desktop would report them. With
// `hitChildren`, a point of a form goes to the surface control under it.
void InjectMouse(WindowId window, int action, int button, int shift, float x, float y,
                 bool hitChildren = false);
void InjectWheel(WindowId window, int delta, int shift, float x, float y);
// Moves the cursor (screen) without an event.
void InjectCursorPosition(PointI screen);

// ---- Keys --------------------------------------------------------------------

// A key press of the window that has the keyboard, as the desktop sends it:
// the key-down, the character it types (if any, from the key and the
// modifiers) and, unless `hold`, the key-up. shift is a ShiftMask.
void InjectKey(int virtualKey, int shift = 0, bool hold = false);
void InjectKeyUp(int virtualKey, int shift = 0);
// Types each character (a key-down of its key, the character, a key-up).
void InjectText(const std::string& text);
// The character a key types with the modifiers, 0 for none (exposed so
// that tests of other layers type what the desktop types).
int CharacterOfKey(int virtualKey, int shift);

// ---- Window events -----------------------------------------------------------

// The close box.
void InjectClose(int form);
// The desktop resized the client area.
void InjectResize(int form, int clientWidth, int clientHeight);
// The desktop's report of the form's window state (minimised, maximised).
void InjectFormState(int form, bool minimised, bool maximised);
// Dropped addresses ("file:///tmp/a.qzo", "https://..."), in order.
void InjectDrop(int form, const std::vector<std::string>& uris);
void InjectEndSession();
void InjectActivate(int form);
void InjectDisplayChange();
void InjectSysColorChange();
// A later start of the program sent its file.
void InjectInstanceMessage(const std::string& file);

// ---- Controls ----------------------------------------------------------------

// The user's own changes, each firing the event a real change fires.
void InjectSelect(WindowId control, int index);          // combo, list: Click
void InjectListDoubleClick(WindowId control, int index);
void InjectScroll(WindowId control, int value, bool tracking);  // Scrolling / Scroll
void InjectButtonClick(WindowId control);

// ---- Menus -------------------------------------------------------------------

// Chooses an item of the form's menu bar (refused for a greyed or missing
// item, as the user cannot pick those); false when refused.
bool InjectMenuChoice(int form, int itemId);
// Answers TrackPopupMenu in place of the user: gets the menu, the screen
// point and the owner, returns the id to choose (0 cancels). nullptr
// restores the real pop-up.
using PopupResponder = std::function<int(MenuHandle menu, PointI at, WindowId owner)>;
void SetPopupResponder(PopupResponder responder);
// The items of the form's current menu bar, sub-menus flattened depth first.
struct MenuLine {
  int depth = 0;
  MenuItemInfo item;
};
std::vector<MenuLine> ListMenuLines(MenuHandle menu);

// ---- Reading back ------------------------------------------------------------

// The colour value (0x00BBGGRR) of a client pixel, InvalidColour outside.
Colour WindowPixel(WindowId window, int x, int y);
// Events waiting in the queue (paints and timers not counted).
int QueuedEventCount();

// ---- Backend checks (the Qt backend, hv_platform_qt) -------------------------

// Input sent to the real widgets, through the desktop's own path. Each is
// false without a backend or without the widget.
bool SendNativeKey(int virtualKey, int shift = 0);  // to the window with the keyboard
bool SendNativeMouse(WindowId window, int action, int button, int shift, int x, int y);
bool SendNativeWheel(WindowId window, int delta, int x, int y);
bool SendNativeClose(int form);
bool SendNativeResize(int form, int clientWidth, int clientHeight);
bool SendNativeMenuChoice(int form, int itemId);  // triggers the bar's action
// What the widgets show: a native control's text (edit, combo's current
// item, label, button), its index or value, the bar's titles in order.
std::string NativeText(WindowId control);
int NativeValue(WindowId control);
std::vector<std::string> NativeMenuBarTitles(int form);
// A pixel of the window as the widget paints it (0x00BBGGRR).
Colour NativePixel(WindowId window, int x, int y);
SizeI NativeClientSize(int form);
// The screen position of the form's client pixel (0, 0) as the widget lies.
PointI NativeClientOrigin(int form);
// The form whose native window the form's window is transient for (the
// desktop keeps it above that one), 0 for none or without a backend.
int NativeTransientOwner(int form);
// True when the form's native window is shown maximised.
bool NativeMaximised(int form);
// Whether the form's native window exists, and whether it is shown.
bool NativeWindowMade(int form);
bool NativeVisible(int form);

}  // namespace hv
