// The windowing model's own state and the seam to the backend. Only the
// model (src/platform/window) and the backend (src/platform/qt) include it.
//
// The model keeps the truth: forms, controls, menus, the event queue, the
// focus, the capture and the timers. The backend shows that state and turns
// the desktop's input into calls of the Input* procedures below, which queue
// model events exactly as the test seam does.
//
// Contents: records / the backend interface / model access / input entry
// points / helpers shared by the model's files
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace hv::win {

// ---- Records -----------------------------------------------------------------

// The part shared by forms and surface controls: a client bitmap and the
// area waiting for a Paint.
struct Canvas {
  Handle bitmap = 0;
  Handle dc = 0;
  bool updatePending = false;
  bool erase = false;
  RectI update;
  Colour background = 0;
};

struct FormRecord {
  int number = 0;
  std::string title;
  unsigned style = 0;
  int owner = 0;
  RectI outer;          // screen, as the program sees it (frame by the metrics)
  SizeI client;
  PointI clientOrigin;  // screen position of client pixel (0, 0)
  bool visible = false;
  bool enabled = true;
  bool minimised = false;
  bool maximised = false;
  bool acceptDrops = false;
  bool shownOnce = false;
  MenuHandle menuBar = 0;
  int pointer = 0;
  Canvas canvas;
  FormEvents events;
};

struct ControlRecord {
  WindowId id = 0;
  int kind = 0;
  std::string name;
  int index = 0;
  WindowId parent = 0;
  int form = 0;
  RectI rect;  // parent client coordinates, outer (border included)
  unsigned style = 0;
  bool visible = true;
  bool enabled = true;
  int pointer = 0;
  std::string tooltip;
  Canvas canvas;  // surfaces only
  ControlEvents events;
  // Values by kind.
  std::string text;  // edit text, label and button captions
  int maxLength = 0;
  int selectionStart = 0;
  int selectionLength = 0;
  std::vector<std::string> items;
  int selected = -1;
  int listHeight = 8;
  ScrollSettings scroll;
  int sliderSelectionStart = 0;
  int sliderSelectionLength = 0;
  int tickFrequency = 0;
  Colour textColour = 0;
  Colour labelBackground = 0;
  bool labelColoursSet = false;
  int alignment = LabelAlignLeft;
  int progressMaximum = 100;
  int progressValue = 0;
};

struct MenuItemRecord {
  int id = 0;
  std::string text;
  unsigned flags = 0;  // states and kind bits of MenuFlag, never the By* bits
  MenuHandle subMenu = 0;
  Handle bitmap = 0;
};

struct MenuRecord {
  bool bar = false;
  std::vector<MenuItemRecord> items;
};

enum class EventKind {
  Resize, Menu, MouseDown, MouseUp, MouseMove, DoubleClick, Wheel, KeyDown, KeyUp, Char,
  Close, Activate, Deactivate, DisplayChange, SysColorChange, EndSession, Drop, GotFocus,
  LostFocus, Change, Click, ListDoubleClick, Scroll, Scrolling, Instance,
};

struct Event {
  EventKind kind = EventKind::Resize;
  WindowId window = 0;
  int button = 0;   // mouse button or buttons, menu id, wheel keys, key code, value
  int shift = 0;
  int delta = 0;
  float x = 0, y = 0;
  int held = 0;     // mouse events: the buttons held once the event has happened
  int message = 0;  // key messages
  bool repeat = false;
  int token = 0;    // native key to pass on after the last message of it
  bool lastOfToken = false;
  std::string text;
};

// ---- The backend interface ---------------------------------------------------

// What the model asks of the windowing backend. Every call comes on the main
// thread; the records are already updated when it is made.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void FormCreated(int number) = 0;
  virtual void FormDestroyed(int number) = 0;
  virtual void FormChanged(int number) = 0;  // title, style, background, drops, enabled
  virtual void FormGeometryChanged(int number) = 0;
  virtual void FormShown(int number, int mode) = 0;
  virtual void FormHidden(int number) = 0;
  virtual void FormPrepared(int number) = 0;  // make the native window, unshown
  virtual void ActivateForm(int number) = 0;
  virtual bool FormIsForeground(int number) = 0;
  virtual void FormMenuChanged(int number) = 0;
  virtual void MenuChanged(MenuHandle menu) = 0;
  virtual void MenuDestroyed(MenuHandle menu) = 0;
  virtual int TrackPopup(MenuHandle menu, unsigned flags, int x, int y, WindowId owner,
                         const RectI* exclude) = 0;
  virtual void ControlCreated(WindowId control) = 0;
  virtual void ControlDestroyed(WindowId control) = 0;
  virtual void ControlChanged(WindowId control) = 0;  // values, place, visibility, enabled
  virtual void FocusChanged(WindowId window) = 0;
  // The native key of a token passed the key preview and the handlers
  // (deliver) or was swallowed (deliver false); either way it is done.
  virtual void FinishKey(int token, bool deliver) = 0;
  virtual void ShowPixels(WindowId window, const RectI& area) = 0;
  virtual void PointerChanged() = 0;
  virtual PointI CursorPosition() = 0;
  virtual void SetCursorPosition(PointI screen) = 0;
  virtual int MouseButtons() = 0;
  virtual int Modifiers() = 0;
  // The window under the screen point (0 when none of ours).
  virtual WindowId WindowAt(PointI screen) = 0;
  // Handles the desktop's events, waiting up to waitMs for one (-1: until
  // one comes, 0: not at all).
  virtual void ProcessNative(int waitMs) = 0;
  virtual void Shutdown() = 0;
};

// ---- Model access ------------------------------------------------------------

void SetBackend(Backend* backend);
Backend* CurrentBackend();
FormRecord* FindForm(int number);
ControlRecord* FindControlRecord(WindowId id);
MenuRecord* FindMenu(MenuHandle menu);
Canvas* CanvasOf(WindowId window);
const std::map<int, FormRecord>& Forms();
const std::map<WindowId, ControlRecord>& Controls();
// The frame, caption and menu-bar sizes that separate a form's outer
// rectangle from its client area, by the metrics of system.h.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameInsets InsetsOf(const FormRecord& form);
// A window with all its parents visible.
bool WindowShowing(WindowId window);
// A window that takes input: it and its parents enabled, its form enabled.
bool WindowTakesInput(WindowId window);

// ---- Input entry points ------------------------------------------------------

// The backend and the test seam report the desktop's input here.
// Mouse input at a client point of the window that the desktop chose; the
// capture redirects it. buttonsHeld is the state after the event.
void InputMouse(WindowId window, int action, int button, int buttonsHeld, int shift, float x,
                float y);
void InputWheel(WindowId window, int keys, int delta, float x, float y);
// A key press (down) or release of the window with the keyboard; character
// is what it types (0 for none). token (0 for none) names the native key,
// which the backend passes on or drops at FinishKey.
void InputKey(WindowId window, bool down, int virtualKey, int shift, bool repeat, int character,
              int token);
void InputClientResized(int form, int width, int height);
void InputFormMoved(int form, PointI clientOrigin, PointI outerTopLeft);
void InputFormState(int form, bool minimised, bool maximised);
void InputClose(int form);
void InputActivate(int form, bool active);
void InputDrop(int form, const std::vector<std::string>& uris);
void InputFocus(WindowId window, bool gained);
void InputEditChanged(WindowId control, const std::string& text);
void InputEditSelection(WindowId control, int start, int length);
void InputSelect(WindowId control, int index, bool fire);
void InputListDoubleClick(WindowId control, int index);
void InputScroll(WindowId control, int value, bool tracking);
void InputButtonClick(WindowId control);
void InputMenuChoice(WindowId window, int itemId);
void InputEndSession();
void InputDisplayChange();
void InputSysColorChange();
void InputInstanceMessage(const std::string& file);
void InputCursor(PointI screen);
void InputButtonsHeld(int buttons);
// The buttons held as the last input reported them.
int ModelButtons();

// ---- Shared by the model's files ---------------------------------------------

void QueueEvent(Event event);
// Dispatches paints of every window that waits for one (used while a native
// modal dialog or menu runs, so the other windows keep painting).
void DispatchPendingPaints();
// Hands the dirty parts of every bitmap to the backend.
void Present();
void CreateCanvas(Canvas* canvas, int width, int height);
void FreeCanvas(Canvas* canvas);
void ResizeCanvas(Canvas* canvas, int width, int height);
// Model-side editing of an edit box when no backend does it.
void EmulateEditKey(ControlRecord* edit, int message, int code);
void DropWindowState(WindowId window);  // focus, capture, timers of a window going away
void DropQueuedEventsOf(WindowId window);
void DropTimersOf(WindowId window);
void InputKeyStroke(WindowId window, bool down, int virtualKey, int shift, bool repeat,
                    int character, int nativeToken);
void RefreshFormClient(int number);  // after the menu bar came or went
void DestroyFormRecord(int number);
const std::vector<int>& FormZOrder();  // bottom first
WindowId WindowAtPoint(PointI screen);
WindowId ModelWindowAt(PointI screen);  // the model's own hit test
PointI ModelCursor();
int ModelModifiers();
bool MenuChoosable(MenuHandle menu, int id);
int QueuedCount();
void ResetForms();
void ResetControls();
void ResetEvents();
// The test seam's idle hook (platform/testing.h); false when none is set.
bool RunIdleHook(bool waiting);
void ResetMenus();
void ResetInput();
// The character in the Windows Western code page of a Unicode code point,
// or -1 when it has none.
int CodePageFromUnicode(char32_t code);
std::string CodePageToUtf8(const std::string& text);
std::string Utf8ToCodePage(const std::string& text);

}  // namespace hv::win
