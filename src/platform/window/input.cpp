// Input: the entry points through which the backend and the test seam
// report the desktop's input, the capture, the keyboard focus, the key and
// button state, pointers, dropped files and the model's own edit box.
//
// Contents: state / mouse / keys / focus / window events / controls /
// drops / pointers and cursor / edit box emulation / public queries

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/testing.h"
#include "platform/window/window_local.h"

namespace hv {
namespace win {


// ---- State -------------------------------------------------------------------

namespace {
// The window that gets mouse input wherever the cursor is, or 0. InputMouse checks that it still
// exists before using it.
WindowId g_capture = 0;
// May hold a form as well as a control, but only controls get GotFocus and LostFocus events.
WindowId g_focus = 0;
int g_buttons = 0;
int g_modifiers = 0;
// In screen coordinates. ResetInput leaves it where it was.
PointI g_cursor;
// Virtual keys reported down and not yet up. A set makes repeated down reports harmless: one
// release removes the key.
std::set<int> g_keysDown;
int g_screenPointer = 0;

void QueueSimple(EventKind kind, WindowId window) {
  Event event;
  event.kind = kind;
  event.window = window;
  QueueEvent(event);
}

// Keeps the three modifier bits and drops anything else the caller packed into the value.
int ModifierKeys(int shift) { return shift & (ShiftKey | CtrlKey | AltKey); }
}  // namespace

PointI ModelCursor() { return g_cursor; }
int ModelButtons() { return g_buttons; }
int ModelModifiers() { return g_modifiers; }

// Clears the state without queueing LostFocus or other events, and has the backend refresh the
// pointer because the screen pointer was reset.
void ResetInput() {
  g_capture = 0;
  g_focus = 0;
  g_buttons = 0;
  g_modifiers = 0;
  g_keysDown.clear();
  g_screenPointer = 0;
  if (CurrentBackend()) CurrentBackend()->PointerChanged();
}

// Called while a window is being destroyed. Focus and capture are cleared silently, as a LostFocus
// event would name a window that no longer exists when it is handled.
void DropWindowState(WindowId window) {
  if (g_focus == window) g_focus = 0;
  if (g_capture == window) g_capture = 0;
  DropQueuedEventsOf(window);
  DropTimersOf(window);
}

// ---- Mouse -------------------------------------------------------------------

void InputMouse(WindowId window, int action, int button, int buttonsHeld, int shift, float x,
                float y) {
  // Buttons and modifiers are stored before any check, so the state queries stay right even when
  // the event itself is not delivered.
  g_buttons = buttonsHeld;
  g_modifiers = ModifierKeys(shift);
  if (!WindowExists(window)) return;
  PointI origin = ClientToScreen(window, {0, 0});
  g_cursor = {origin.x + int(x), origin.y + int(y)};
  WindowId target = window;
  // Under capture the event goes to the capturing window with the position converted to its client
  // area. With origins (100,100) and (40,60), point (5,5) becomes (65,45), and negative values are
  // possible.
  if (g_capture && g_capture != window && WindowExists(g_capture)) {
    PointI captureOrigin = ClientToScreen(g_capture, {0, 0});
    x += float(origin.x - captureOrigin.x);
    y += float(origin.y - captureOrigin.y);
    target = g_capture;
  }
  // Tested on the final target: a disabled capture window swallows the event, while a disabled
  // window under the cursor does not stop a capture elsewhere.
  if (!WindowTakesInput(target)) return;
  Event event;
  event.window = target;
  event.shift = ModifierKeys(shift);
  event.x = x;
  event.y = y;
  switch (action) {
    case MousePress:
      event.kind = EventKind::MouseDown;
      // A press carries all buttons now down, whether or not the report already included the new
      // one: held 1 and button 2 give 3.
      event.button = buttonsHeld | button;
      event.held = buttonsHeld | button;
      break;
    case MouseRelease:
      event.kind = EventKind::MouseUp;
      // A release carries just the released button, and the held mask has it removed: held 3 and
      // button 2 leave 1.
      event.button = button;
      event.held = buttonsHeld & ~button;
      break;
    case MouseDoubleClick:
      event.kind = EventKind::DoubleClick;
      event.button = button;
      event.delta = buttonsHeld | button;
      event.held = buttonsHeld | button;
      break;
    // Any other action counts as a move.
    default:
      event.kind = EventKind::MouseMove;
      event.button = buttonsHeld;
      event.held = buttonsHeld;
      break;
  }
  QueueEvent(event);
}

void InputWheel(WindowId window, int keys, int delta, float x, float y) {
  // The wheel's key flags supply Shift and Ctrl but not Alt, so the Alt bit is carried over from
  // the last known state.
  g_modifiers = ((keys & WheelShift) ? ShiftKey : 0) | ((keys & WheelCtrl) ? CtrlKey : 0) |
                (g_modifiers & AltKey);
  // Unlike InputMouse, the wheel ignores the capture and goes to the reported window.
  if (!WindowExists(window) || !WindowTakesInput(window) || delta == 0) return;
  Event event;
  event.kind = EventKind::Wheel;
  event.window = window;
  event.button = keys;
  event.delta = delta;
  event.x = x;
  event.y = y;
  QueueEvent(event);
}

void InputButtonsHeld(int buttons) { g_buttons = buttons; }
void InputCursor(PointI screen) { g_cursor = screen; }

// ---- Keys --------------------------------------------------------------------

void InputKey(WindowId window, bool down, int virtualKey, int shift, bool repeat, int character,
              int token) {
  // Recorded before the target is chosen, so a release with nowhere to go still takes the key out
  // of g_keysDown.
  g_modifiers = ModifierKeys(shift);
  if (down)
    g_keysDown.insert(virtualKey);
  else
    g_keysDown.erase(virtualKey);
  // Window 0 means the desktop named none: the focus window gets the key if it still exists,
  // otherwise the active form.
  if (!window) window = (g_focus && WindowExists(g_focus)) ? g_focus : ActiveForm();
  if (!window || !WindowExists(window) || !WindowTakesInput(window)) {
    // A key that cannot be delivered must still be finished, with false for not handled. In the
    // other case the token travels on with the key stroke.
    if (token && CurrentBackend()) CurrentBackend()->FinishKey(token, false);
    return;
  }
  InputKeyStroke(window, down, virtualKey, ModifierKeys(shift), repeat, character, token);
}

// ---- Focus -------------------------------------------------------------------

void InputFocus(WindowId window, bool gained) {
  if (gained) {
    if (g_focus == window || !WindowExists(window)) return;
    WindowId old = g_focus;
    g_focus = window;
    if (old && !IsFormId(old)) QueueSimple(EventKind::LostFocus, old);
    if (!IsFormId(window)) QueueSimple(EventKind::GotFocus, window);
  } else if (g_focus == window) {
    g_focus = 0;
    if (!IsFormId(window)) QueueSimple(EventKind::LostFocus, window);
  }
}

// ---- Window events -----------------------------------------------------------

void InputClose(int form) {
  // A disabled window's close box does nothing: kept, it would be carried
  // out after the dialog that disabled it closes.
  const FormRecord* record = FindForm(form);
  if (record && record->enabled) QueueSimple(EventKind::Close, form);
}

// Only forms with a handler for it get the event, while the two broadcasts below go to every form,
// hidden ones included.
void InputEndSession() {
  for (auto& [number, form] : Forms())
    if (form.events.endSession) QueueSimple(EventKind::EndSession, number);
}

void InputDisplayChange() {
  for (auto& [number, form] : Forms()) QueueSimple(EventKind::DisplayChange, number);
}

void InputSysColorChange() {
  for (auto& [number, form] : Forms()) QueueSimple(EventKind::SysColorChange, number);
}

// The event names no window, because it concerns the program as a whole.
void InputInstanceMessage(const std::string& file) {
  Event event;
  event.kind = EventKind::Instance;
  event.text = file;
  QueueEvent(event);
}

void InputMenuChoice(WindowId window, int itemId) {
  // Item 0 stands for no choice and posts nothing.
  if (itemId == 0 || !WindowExists(window)) return;
  PostMenuEvent(window, itemId);
}

// ---- Controls ----------------------------------------------------------------

void InputEditChanged(WindowId id, const std::string& text) {
  ControlRecord* control = FindControlRecord(id);
  // A report that repeats the stored text is dropped, so text the program has already stored does
  // not come back as a Change event.
  if (!control || control->kind != ControlEdit || control->text == text) return;
  control->text = text;
  QueueSimple(EventKind::Change, id);
}

void InputEditSelection(WindowId id, int start, int length) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || control->kind != ControlEdit) return;
  // Stored as reported, without a range check; EmulateEditKey clamps both values before it uses
  // them.
  control->selectionStart = start;
  control->selectionLength = length;
}

void InputSelect(WindowId id, int index, bool fire) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || (control->kind != ControlCombo && control->kind != ControlList)) return;
  // -1 means nothing selected. With three items, -1 to 2 are accepted. The cast matters: compared
  // with the unsigned size, -1 would become a huge number and be refused.
  if (index < -1 || index >= int(control->items.size())) return;
  control->selected = index;
  if (fire) QueueSimple(EventKind::Click, id);
}

void InputListDoubleClick(WindowId id, int index) {
  ControlRecord* control = FindControlRecord(id);
  if (!control || control->kind != ControlList) return;
  // An index outside the list leaves the selection alone, but the double click is still reported.
  if (index >= 0 && index < int(control->items.size())) control->selected = index;
  QueueSimple(EventKind::ListDoubleClick, id);
}

void InputScroll(WindowId id, int value, bool tracking) {
  ControlRecord* control = FindControlRecord(id);
  if (!control) return;
  if (control->kind != ControlHScroll && control->kind != ControlVScroll &&
      control->kind != ControlSlider)
    return;
  // std::clamp needs its lower bound not to exceed the upper one. With minimum 10 and maximum 5
  // the upper bound is raised to 10, and every value becomes 10.
  value = std::clamp(value, control->scroll.minimum,
                     std::max(control->scroll.minimum, control->scroll.maximum));
  control->scroll.value = value;
  Event event;
  event.kind = tracking ? EventKind::Scrolling : EventKind::Scroll;
  event.window = id;
  event.button = value;
  QueueEvent(event);
}

void InputButtonClick(WindowId id) {
  ControlRecord* control = FindControlRecord(id);
  // The click is dropped if the button, a container around it or its form is disabled.
  if (control && control->kind == ControlButton && WindowTakesInput(id))
    QueueSimple(EventKind::Click, id);
}

// ---- Drops -------------------------------------------------------------------

namespace {

// Returns -1 for a character that is not a hex digit, which LocalPathOfUri uses to recognise a
// malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of a "file:" address ("file:///a/b", "file://localhost/a/b"
// or "file:/a/b"), percent escapes decoded; "" for any other address.
std::string LocalPathOfUri(std::string uri) {
  // Lists of addresses are commonly separated by CR LF, so line ends may still cling to an entry.
  while (!uri.empty() && (uri.back() == '\r' || uri.back() == '\n' || uri.back() == ' '))
    uri.pop_back();
  if (uri.size() < 6) return "";
  std::string scheme = uri.substr(0, 5);
  // Schemes are compared without regard to case. The lambda takes unsigned char because
  // std::tolower is undefined for negative values.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (scheme != "file:") return "";
  std::string rest = uri.substr(5);
  // Two slashes introduce a host, which ends at the next slash. In "//localhost/a" that slash is
  // at 11, the host is the 9 characters from 2, and "/a" remains. In "///a" the host is empty.
  if (rest.rfind("//", 0) == 0) {
    std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return "";
    std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && host != "localhost") return "";
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return "";
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. An incomplete or malformed escape is copied as it
    // stands. Since the decoded character is not examined again, an escaped "?" stays in the path
    // while a plain one ends it.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      path += char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else if (rest[i] == '?' || rest[i] == '#') {
      break;
    } else {
      path += rest[i];
    }
  }
  // An escaped NUL would cut the path short in every later call.
  if (path.find('\0') != std::string::npos) return "";
  return path;
}

}  // namespace

// Only the first local file counts; addresses of other kinds are skipped,
// and a path too long for the program's buffer is refused rather than cut.
void InputDrop(int number, const std::vector<std::string>& uris) {
  FormRecord* form = FindForm(number);
  if (!form || !form->acceptDrops || !form->enabled) return;
  for (const std::string& uri : uris) {
    std::string path = LocalPathOfUri(uri);
    if (path.empty()) continue;
    // This ends the whole drop: later files are not tried in place of the one that was too long.
    // The length is counted in bytes.
    if (int(path.size()) > MaxDroppedPathLength) return;
    Event event;
    event.kind = EventKind::Drop;
    event.window = number;
    event.text = path;
    QueueEvent(event);
    return;
  }
}

// ---- Edit box emulation ------------------------------------------------------

void EmulateEditKey(ControlRecord* edit, int message, int code) {
  std::string& text = edit->text;
  int length = int(text.size());
  // The stored selection may be out of date after the text changed. With 5 characters, a start of
  // 9 becomes 5 and the count 0, so the edits below stay within the string.
  int start = std::clamp(edit->selectionStart, 0, length);
  int count = std::clamp(edit->selectionLength, 0, length - start);
  auto eraseSelection = [&]() {
    text.erase(std::size_t(start), std::size_t(count));
    count = 0;
  };
  if (message == MessageKeyDown) {
    switch (code) {
      // With a selection, Left goes to its start and Right to its end without moving further;
      // otherwise they move by one and stop at the ends of the text.
      case VkLeft: start = count ? start : std::max(0, start - 1); count = 0; break;
      case VkRight: start = count ? start + count : std::min(length, start + 1); count = 0; break;
      case VkHome: start = 0; count = 0; break;
      case VkEnd: start = length; count = 0; break;
      case VkDelete:
        if (count) eraseSelection();
        else if (start < length) text.erase(std::size_t(start), 1);
        break;
      default: break;
    }
  } else if (message == MessageChar) {
    if (code == VkBack) {
      if (count) {
        eraseSelection();
      } else if (start > 0) {
        text.erase(std::size_t(start - 1), 1);
        --start;
      }
    } else if (code >= 32 && code != 127 && code < 256) {
      // The typed character replaces the selection, so that is subtracted first: 10 characters
      // with 3 selected give 8, which a limit of 8 still allows. A limit of 0 or less means none.
      int after = length - count + 1;
      if (edit->maxLength <= 0 || after <= edit->maxLength) {
        // Erased before inserting, so the new character lands where the selection began; start is
        // still a valid position afterwards.
        eraseSelection();
        text.insert(text.begin() + start, char(code));
        ++start;
      }
    }
  }
  edit->selectionStart = start;
  edit->selectionLength = count;
}

}  // namespace win

using namespace win;

// ---- Public queries ----------------------------------------------------------

void SetCapture(WindowId window) {
  // An unknown window leaves the present capture in place.
  if (WindowExists(window)) g_capture = window;
}
void ReleaseCapture() { g_capture = 0; }
WindowId CaptureWindow() { return g_capture; }

int MouseButtonsDown() { return g_buttons; }

PointI CursorPosition() {
  // The desktop's answer is preferred, since the cursor can move without an event reaching the
  // model.
  return CurrentBackend() ? CurrentBackend()->CursorPosition() : g_cursor;
}

void SetCursorPosition(PointI screen) {
  g_cursor = screen;
  if (CurrentBackend()) CurrentBackend()->SetCursorPosition(screen);
}

int ShiftState() { return CurrentBackend() ? CurrentBackend()->Modifiers() : g_modifiers; }

// Shift, Ctrl and Alt are answered from the modifier state, which mouse and wheel reports also
// update; other keys come from the recorded presses.
bool KeyIsDown(int virtualKey) {
  int shift = ShiftState();
  if (virtualKey == VkShift) return shift & ShiftKey;
  if (virtualKey == VkControl) return shift & CtrlKey;
  if (virtualKey == VkMenu) return shift & AltKey;
  return g_keysDown.count(virtualKey) != 0;
}

// The program's own request for focus. Both events are queued here and the backend is told
// afterwards; if it reports the gain back, InputFocus finds the window already in focus and adds
// no second GotFocus.
void SetFocus(WindowId window) {
  if (!WindowExists(window) || window == g_focus) return;
  WindowId old = g_focus;
  g_focus = window;
  if (old && !IsFormId(old) && WindowExists(old)) QueueSimple(EventKind::LostFocus, old);
  if (!IsFormId(window)) QueueSimple(EventKind::GotFocus, window);
  if (CurrentBackend()) CurrentBackend()->FocusChanged(window);
}

WindowId FocusWindow() { return g_focus; }

void SetWindowPointer(WindowId window, int shape) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    if (!form || form->pointer == shape) return;
    form->pointer = shape;
  } else {
    ControlRecord* control = FindControlRecord(window);
    if (!control || control->pointer == shape) return;
    control->pointer = shape;
  }
  // The call carries no window, so the backend has to work out for itself which pointer applies
  // now. An unchanged shape returns before this.
  if (CurrentBackend()) CurrentBackend()->PointerChanged();
}

int WindowPointer(WindowId window) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form ? form->pointer : 0;
  }
  ControlRecord* control = FindControlRecord(window);
  return control ? control->pointer : 0;
}

void SetScreenPointer(int shape) {
  if (g_screenPointer == shape) return;
  g_screenPointer = shape;
  if (CurrentBackend()) CurrentBackend()->PointerChanged();
}

int ScreenPointer() { return g_screenPointer; }

void AcceptDrops(int number, bool accept) {
  FormRecord* form = FindForm(number);
  if (!form || form->acceptDrops == accept) return;
  // InputDrop checks this flag too, so a drop reported after it was switched off is ignored.
  form->acceptDrops = accept;
  if (CurrentBackend()) CurrentBackend()->FormChanged(number);
}

bool FormAcceptsDrops(int number) {
  FormRecord* form = FindForm(number);
  return form && form->acceptDrops;
}

}  // namespace hv
