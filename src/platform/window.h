// Windows of the program: numbered forms, their events, the event loop, the
// program-wide key preview, keys, mouse, pointers, timers and dropped files.
//
// Every form and every surface control draws into a 32-bit bitmap of its
// own (surface.h); the windowing backend only shows those pixels. Forms and
// controls share one id space, so a window id names either: forms keep the
// program's numbers 1..999 (1 the main window, 4, 5 and 8 the dialog hosts,
// 6 the render window), controls get ids from 1000 (controls.h).
//
// Events are queued in arrival order and reach the handlers only inside
// WaitEvent or PumpEvents, on the main thread. Both may be called again from
// inside a handler (modal loops), which then dispatches the events that come
// after the one being handled.
//
// Contents: window ids / forms / painting / events / event loop / key
// preview and keys / mouse and capture / pointers / timers / drops and the
// single-instance messages / the backend
#pragma once

#include <functional>
#include <string>

#include "platform/surface.h"

namespace hv {

// ---- Window ids ------------------------------------------------------------

using WindowId = int;  // 0 is none
constexpr int MaxFormNumber = 999;
constexpr WindowId FirstControlId = 1000;

inline bool IsFormId(WindowId window) { return window >= 1 && window <= MaxFormNumber; }
// True for a form or a control that exists now.
bool WindowExists(WindowId window);
// The form a window lives on: a form is its own; 0 when it does not exist.
int FormOfWindow(WindowId window);

// ---- Forms -----------------------------------------------------------------

enum FormStyle : unsigned {
  FormCaption = 0x1,        // title bar with a close box
  FormSizable = 0x2,        // sizing frame
  FormMinimiseBox = 0x4,
  FormMaximiseBox = 0x8,
  FormToolWindow = 0x10,    // small caption, no task-bar entry
  FormBorderless = 0x20,    // no caption and no frame
  FormTopmost = 0x40,
  FormNoActivate = 0x80,    // never takes the activation (tooltips)
  FormMainStyle = FormCaption | FormSizable | FormMinimiseBox | FormMaximiseBox,
  FormDialogStyle = FormCaption,
};

// Mouse buttons as the handlers receive them (MouseDown reports every
// button held after the press, so a second button gives 3; MouseUp the
// button released; MouseMove the buttons held).
enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
// Modifier state of mouse and key events.
enum ShiftMask : int { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };
// Key state of wheel events.
enum WheelKeys : int {
  WheelLeft = 1, WheelRight = 2, WheelShift = 4, WheelCtrl = 8, WheelMiddle = 16,
};
constexpr int WheelNotch = 120;

// The event handlers of a form; any may be empty. Coordinates are client
// pixels. Key handlers receive the key after the key preview let it pass;
// a KeyPress handler may change the character (0 swallows it). A Close
// handler that sets *cancel keeps the form; without a handler the form
// closes.
struct FormEvents {
  std::function<void(const RectI& update)> paint;
  std::function<void()> resize;
  std::function<void(int itemId)> menu;
  std::function<void(int button, int shift, float x, float y)> mouseDown;
  std::function<void(int button, int shift, float x, float y)> mouseUp;
  std::function<void(int button, int shift, float x, float y)> mouseMove;
  std::function<void(int button, int shift, float x, float y)> doubleClick;
  std::function<void(int keys, int delta, float x, float y)> mouseWheel;
  std::function<void(int* keyCode, int shift)> keyDown;
  std::function<void(int* keyCode, int shift)> keyUp;
  std::function<void(int* character)> keyPress;
  std::function<void(bool* cancel)> close;
  std::function<void()> activate;
  std::function<void()> deactivate;
  std::function<void()> displayChange;
  std::function<void()> sysColorChange;
  std::function<void()> endSession;
  std::function<void(const std::string& path)> dropFile;
  std::function<void(int timerId)> timer;
};

// Opens form `number` hidden at the outer rectangle x, y, width, height
// (screen pixels, caption and frame included) and returns its id (the
// number), or 0 for a number outside 1..999. A form that is already open is
// moved, retitled and restyled instead. The client area is the outer size
// less the frame, the caption and the menu bar, as the metrics of system.h
// give them, whatever the desktop draws around it. The owner (0 for none)
// stays below it and takes its owned forms along when it closes.
WindowId OpenForm(int number, const std::string& title, int x, int y, int width, int height,
                  unsigned style, int ownerForm, Colour background);
void SetFormEvents(int number, FormEvents events);
bool FormExists(int number);
// Destroys the form, its controls and the forms it owns at once (no Close
// event).
void CloseForm(int number);
// Asks the form to close as its close box does: the Close handler runs at
// once and may refuse. True when the form is gone.
bool RequestCloseForm(int number);

enum ShowMode : int {
  ShowNormal = 0,       // shown, restored, activated
  ShowMaximised = 1,
  ShowMinimised = 2,
  ShowNoActivate = 3,   // shown as it is, without taking the activation
  ShowRestore = 4,      // restored from minimised or maximised
};
void ShowForm(int number, int mode = ShowNormal);
// Makes the desktop's window of a form not yet shown, so that its first
// ShowForm only maps it: a window that must follow another at once is made
// while the other is on the screen. Nothing changes in what the form holds.
void PrepareForm(int number);
void HideForm(int number);
bool FormVisible(int number);
bool FormIsMinimised(int number);
bool FormIsMaximised(int number);

// The outer rectangle in screen coordinates.
void MoveForm(int number, int x, int y, int width, int height);
RectI GetWindowRect(WindowId window);
void SetFormTitle(int number, const std::string& title);
std::string FormTitle(int number);
void SetFormBackground(int number, Colour colour);
Colour FormBackground(int number);
// The client area that the program draws: forms below their menu bar.
SizeI ClientSize(WindowId window);
PointI ClientToScreen(WindowId window, PointI point);
PointI ScreenToClient(WindowId window, PointI point);

// A disabled form or control takes no mouse or key input (the modal loops
// disable the main window while a dialog runs).
void EnableWindow(WindowId window, bool enabled);
bool WindowEnabled(WindowId window);

// Activation: the active form has the keyboard; the foreground form is the
// active one while the program has the desktop's focus.
void ActivateForm(int number);
int ActiveForm();  // 0 when none of ours is active
bool FormIsActive(int number);
bool FormIsForeground(int number);
// True when the cursor is over the window's client area and no other window
// of the program covers that point.
bool WindowUnderCursor(WindowId window);

// ---- Painting --------------------------------------------------------------

// A device context on the window's client bitmap, valid while the window
// lives (0 for a window without a bitmap).
Handle WindowDc(WindowId window);
inline Handle FormDc(int number) { return WindowDc(number); }
Handle WindowBitmap(WindowId window);

// Adds a client rectangle (nullptr: the whole client area) to the window's
// update area. One Paint event follows once the queue is empty, with the
// union as its update rectangle; erase fills the area with the background
// colour first.
void Invalidate(WindowId window, const RectI* rect = nullptr, bool erase = false);
// Removes the rectangle (nullptr: everything) from the update area.
void Validate(WindowId window, const RectI* rect = nullptr);
// Delivers a pending Paint at once.
void UpdateNow(WindowId window);
// The update area waiting for a Paint; false when none.
bool PendingUpdate(WindowId window, RectI* area);

// ---- Event loop --------------------------------------------------------------

// Blocks until at least one event reached a handler (or the key preview)
// or a mouse button was pressed or released, then returns true. Without a windowing backend it waits only for a timer
// that is due within its interval and returns false when nothing came.
bool WaitEvent();
// Dispatches the events that are waiting, up to and including the first
// that presses or releases a mouse button, and returns without blocking;
// true when any reached a handler or a button changed.
bool PumpEvents();
// Queues a menu event for the window as a menu choice does.
void PostMenuEvent(WindowId window, int itemId);

// ---- Key preview and keys ----------------------------------------------------

enum KeyMessageKind : int {
  MessageKeyDown = 256,
  MessageKeyUp = 257,
  MessageChar = 258,
  MessageSysKeyDown = 260,  // a key with Alt held, and F10
  MessageSysKeyUp = 261,
};

// Virtual-key codes as the program compares them; letters and digits are
// their upper-case characters ('A' 65, '0' 48).
enum VirtualKey : int {
  VkBack = 8, VkTab = 9, VkReturn = 13, VkShift = 16, VkControl = 17, VkMenu = 18,
  VkPause = 19, VkCapital = 20, VkEscape = 27, VkSpace = 32,
  VkPrior = 33, VkNext = 34, VkEnd = 35, VkHome = 36,
  VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40,
  VkSnapshot = 44, VkInsert = 45, VkDelete = 46,
  VkNumpad0 = 96, VkMultiply = 106, VkAdd = 107, VkSeparator = 108, VkSubtract = 109,
  VkDecimal = 110, VkDivide = 111,
  VkF1 = 112, VkF2 = 113, VkF3 = 114, VkF4 = 115, VkF5 = 116, VkF6 = 117,
  VkF7 = 118, VkF8 = 119, VkF9 = 120, VkF10 = 121, VkF11 = 122, VkF12 = 123,
  VkNumLock = 144, VkScroll = 145,
  VkOemSemicolon = 186, VkOemPlus = 187, VkOemComma = 188, VkOemMinus = 189,
  VkOemPeriod = 190, VkOemSlash = 191, VkOemTilde = 192, VkOemOpenBracket = 219,
  VkOemBackslash = 220, VkOemCloseBracket = 221, VkOemQuote = 222,
};

// One key message as the key preview sees it. code is the virtual key for
// key-down and key-up messages and the character for MessageChar (Ctrl plus
// a letter gives 1..26, Enter 13, Esc 27, Backspace 8, Tab 9; other
// characters in the Windows Western code page).
struct KeyEventInfo {
  WindowId window = 0;  // the form or control that has the keyboard
  int message = 0;
  int code = 0;
  int shift = 0;        // ShiftMask at the message
  bool repeat = false;  // auto-repeat of a held key
};
// Sees every key message of the program before its window or control; set
// *swallow to keep it from going further. A swallowed key never reaches the
// window's handlers nor an edit box.
using KeyPreviewHandler = std::function<void(const KeyEventInfo& key, bool* swallow)>;
void SetKeyPreview(KeyPreviewHandler handler);

// The live modifier state (ShiftMask), and whether a key is held now.
int ShiftState();
bool KeyIsDown(int virtualKey);

// ---- Mouse and capture -------------------------------------------------------

// Buttons held now (MouseButton bits).
int MouseButtonsDown();
// The buttons as the mouse events dispatched so far leave them. A pump
// stops after each event that presses or releases a button, so code that
// looks once per pass (the gadget polling) sees a press and its release
// that arrived together one after the other: no quick click is lost. With
// no such event waiting it is MouseButtonsDown.
int DispatchedMouseButtons();
PointI CursorPosition();  // screen
void SetCursorPosition(PointI screen);
// While a window holds the capture every mouse event goes to it, in its
// client coordinates, wherever the pointer is.
void SetCapture(WindowId window);
void ReleaseCapture();
WindowId CaptureWindow();

// ---- Pointers ----------------------------------------------------------------

// Pointer shapes by the program's numbers.
enum PointerShapeId : int {
  PointerDefault = 0, PointerArrow = 1, PointerCross = 2, PointerIBeam = 3, PointerIcon = 4,
  PointerSizeAll = 5, PointerSizeNeSw = 6, PointerSizeNS = 7, PointerSizeNwSe = 8,
  PointerSizeWE = 9, PointerUpArrow = 10, PointerBusy = 11, PointerNoDrop = 12,
  PointerArrowBusy = 13, PointerArrowQuestion = 14, PointerSizeAllArrows = 15,
};
// The pointer over a window (0 inherits from the form).
void SetWindowPointer(WindowId window, int shape);
int WindowPointer(WindowId window);
// The pointer over every window of the program; 0 removes the override.
void SetScreenPointer(int shape);
int ScreenPointer();

// ---- Timers ------------------------------------------------------------------

// A Timer event with the id reaches the window every interval milliseconds
// (of TickMs) while the queue is idle; late ticks are not piled up. Setting
// an existing id restarts it.
void SetTimer(WindowId window, int timerId, int intervalMs);
void KillTimer(WindowId window, int timerId);

// ---- Drops and the single-instance messages ----------------------------------

// Files dropped on an accepting form arrive as its DropFile event: the first
// local file only, at most MaxDroppedPathLength characters.
constexpr int MaxDroppedPathLength = 765;
void AcceptDrops(int number, bool accept);
bool FormAcceptsDrops(int number);

// A later start of the program hands its file here (system.h); the main
// window is raised first.
void SetInstanceMessageHandler(std::function<void(const std::string& file)> handler);

// ---- The backend ---------------------------------------------------------------

// Starts the Qt windowing backend (library hv_platform_qt) once; argc and argv
// must outlive it. Reports the screen to the metrics of system.h. False when
// no display can be opened.
bool StartWindowBackend(int* argc, char** argv);
// Closes every form and ends the backend.
void StopWindowBackend();
bool WindowBackendRunning();

}  // namespace hv
