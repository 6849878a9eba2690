// The event queue and its dispatch: WaitEvent, PumpEvents, paints, timers,
// the key preview and the passing on of native keys.
//
// Input events are dispatched in arrival order. Paints come when no input
// waits, and timers after paints, as the desktop's own loop orders them. A
// handler may run a nested loop: the event it handles has left the queue,
// so the nested loop goes on with the ones behind it.
//
// Contents: state / queue / key strokes / delivery / paints / timers / loops

#include <algorithm>

#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window/window_local.h"

namespace hv {
namespace win {

// ---- State -------------------------------------------------------------------

namespace {

struct TimerRecord {
  WindowId window = 0;
  int id = 0;
  int interval = 0;
  std::uint32_t due = 0;
};

// A key press or release as the desktop sent it, followed through its key
// messages until the last one decides whether the native control gets it.
struct KeyStroke {
  WindowId window = 0;
  int nativeToken = 0;
  int virtualKey = 0;
  int character = 0;
  bool down = false;
  bool swallowed = false;
  bool changed = false;  // a KeyPress handler replaced the character
};

std::deque<Event> g_queue;
std::vector<TimerRecord> g_timers;
std::map<int, KeyStroke> g_strokes;
int g_nextStroke = 1;
KeyPreviewHandler g_keyPreview;
std::function<void(const std::string&)> g_instanceHandler;
// The buttons held after the last press or release dispatched.
int g_dispatchedButtons = 0;
IdleHook g_idleHook;

bool IsInputEvent(EventKind kind) {
  switch (kind) {
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseMove:
    case EventKind::DoubleClick:
    case EventKind::Wheel:
    case EventKind::KeyDown:
    case EventKind::KeyUp:
    case EventKind::Char:
      return true;
    default:
      return false;
  }
}

bool IsButtonEvent(EventKind kind) {
  return kind == EventKind::MouseDown || kind == EventKind::MouseUp ||
         kind == EventKind::DoubleClick;
}

bool IsDue(const TimerRecord& timer, std::uint32_t now) {
  return std::int32_t(now - timer.due) >= 0;
}

}  // namespace

// ---- Queue -------------------------------------------------------------------

void QueueEvent(Event event) {
  // Moves are merged as the desktop merges them: only the newest position
  // of a run of moves matters.
  if (event.kind == EventKind::MouseMove && !g_queue.empty()) {
    Event& last = g_queue.back();
    if (last.kind == EventKind::MouseMove && last.window == event.window) {
      last = event;
      return;
    }
  }
  g_queue.push_back(std::move(event));
}

// Events for a window that goes away are dropped with it, so a form opened
// again under the same number never sees its predecessor's input.
void DropQueuedEventsOf(WindowId window) {
  for (auto& event : g_queue) {
    if (event.window != window) continue;
    if (event.token && event.lastOfToken) {
      auto it = g_strokes.find(event.token);
      if (it != g_strokes.end()) {
        if (it->second.nativeToken && CurrentBackend())
          CurrentBackend()->FinishKey(it->second.nativeToken, false);
        g_strokes.erase(it);
      }
    }
  }
  g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                               [window](const Event& e) { return e.window == window; }),
                g_queue.end());
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [window](const TimerRecord& t) { return t.window == window; }),
                 g_timers.end());
}

int QueuedCount() { return int(g_queue.size()); }

void ResetEvents() {
  for (auto& [id, stroke] : g_strokes)
    if (stroke.nativeToken && CurrentBackend()) CurrentBackend()->FinishKey(stroke.nativeToken, false);
  g_queue.clear();
  g_timers.clear();
  g_strokes.clear();
  g_keyPreview = nullptr;
  g_instanceHandler = nullptr;
  g_dispatchedButtons = 0;
  g_idleHook = nullptr;
}

bool RunIdleHook(bool waiting) {
  // A copy: the hook may replace itself.
  if (!g_idleHook) return false;
  IdleHook hook = g_idleHook;
  return hook(waiting);
}

// ---- Key strokes -------------------------------------------------------------

void InputKeyStroke(WindowId window, bool down, int virtualKey, int shift, bool repeat,
                    int character, int nativeToken) {
  int id = g_nextStroke++;
  KeyStroke stroke;
  stroke.window = window;
  stroke.nativeToken = nativeToken;
  stroke.virtualKey = virtualKey;
  stroke.character = down ? character : 0;
  stroke.down = down;
  g_strokes[id] = stroke;
  bool alt = (shift & AltKey) != 0;
  Event event;
  event.window = window;
  event.shift = shift;
  event.repeat = repeat;
  event.token = id;
  event.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
  event.button = virtualKey;
  if (down)
    event.message = (alt || virtualKey == VkF10) ? MessageSysKeyDown : MessageKeyDown;
  else
    event.message = (alt || virtualKey == VkF10) ? MessageSysKeyUp : MessageKeyUp;
  // Characters typed with Alt are menu mnemonics, not text.
  bool typesCharacter = down && character > 0 && !alt;
  event.lastOfToken = !typesCharacter;
  QueueEvent(event);
  if (typesCharacter) {
    Event charEvent = event;
    charEvent.kind = EventKind::Char;
    charEvent.message = MessageChar;
    charEvent.button = character;
    charEvent.lastOfToken = true;
    QueueEvent(charEvent);
  }
}

namespace {

// The last message of a stroke decides: a swallowed or replaced key is
// dropped, a passed one reaches the native control (or the model's own
// edit box when the key did not come from the desktop).
void FinishStroke(int id) {
  auto it = g_strokes.find(id);
  if (it == g_strokes.end()) return;
  KeyStroke stroke = it->second;
  g_strokes.erase(it);
  bool deliver = !stroke.swallowed && !stroke.changed;
  Backend* backend = CurrentBackend();
  if (stroke.nativeToken) {
    if (backend) backend->FinishKey(stroke.nativeToken, deliver);
    return;
  }
  ControlRecord* control = FindControlRecord(stroke.window);
  if (!deliver || !stroke.down || !control || control->kind != ControlEdit) return;
  std::string before = control->text;
  EmulateEditKey(control, MessageKeyDown, stroke.virtualKey);
  if (stroke.character) EmulateEditKey(control, MessageChar, stroke.character);
  if (backend) backend->ControlChanged(control->id);
  if (control->text != before) {
    Event change;
    change.kind = EventKind::Change;
    change.window = control->id;
    QueueEvent(change);
  }
}

// ---- Delivery ----------------------------------------------------------------

template <typename Handler, typename... Args>
bool Call(const Handler& handler, Args&&... args) {
  if (!handler) return false;
  Handler copy = handler;  // the handler may close its own window
  copy(std::forward<Args>(args)...);
  return true;
}

bool DeliverKey(const Event& event) {
  auto strokeIt = g_strokes.find(event.token);
  bool handled = false;
  bool swallow = false;
  if (g_keyPreview) {
    KeyEventInfo info;
    info.window = event.window;
    info.message = event.message;
    info.code = event.button;
    info.shift = event.shift;
    info.repeat = event.repeat;
    KeyPreviewHandler preview = g_keyPreview;
    preview(info, &swallow);
    handled = true;
  }
  if (swallow) {
    if (strokeIt != g_strokes.end()) strokeIt->second.swallowed = true;
  } else {
    int code = event.button;
    if (IsFormId(event.window)) {
      FormRecord* form = FindForm(event.window);
      if (form) {
        if (event.kind == EventKind::KeyDown) handled |= Call(form->events.keyDown, &code, event.shift);
        if (event.kind == EventKind::KeyUp) handled |= Call(form->events.keyUp, &code, event.shift);
        if (event.kind == EventKind::Char) handled |= Call(form->events.keyPress, &code);
      }
    } else if (ControlRecord* control = FindControlRecord(event.window)) {
      if (event.kind == EventKind::KeyDown) handled |= Call(control->events.keyDown, &code, event.shift);
      if (event.kind == EventKind::KeyUp) handled |= Call(control->events.keyUp, &code, event.shift);
      if (event.kind == EventKind::Char) handled |= Call(control->events.keyPress, &code);
    }
    strokeIt = g_strokes.find(event.token);
    if (strokeIt != g_strokes.end() && code != event.button) {
      if (code == 0) strokeIt->second.swallowed = true;
      else strokeIt->second.changed = true;
    }
  }
  if (event.lastOfToken) FinishStroke(event.token);
  return handled;
}

// The events that forms and controls share, under handlers of the same
// names. *shared is false for any other kind.
template <typename Handlers>
bool DeliverShared(const Event& event, const Handlers& h, bool* shared) {
  *shared = true;
  switch (event.kind) {
    case EventKind::Resize: return Call(h.resize);
    case EventKind::Menu: return Call(h.menu, event.button);
    case EventKind::MouseDown: return Call(h.mouseDown, event.button, event.shift, event.x, event.y);
    case EventKind::MouseUp: return Call(h.mouseUp, event.button, event.shift, event.x, event.y);
    case EventKind::MouseMove: return Call(h.mouseMove, event.button, event.shift, event.x, event.y);
    case EventKind::DoubleClick:
      if (h.doubleClick) return Call(h.doubleClick, event.button, event.shift, event.x, event.y);
      return Call(h.mouseDown, event.delta, event.shift, event.x, event.y);
    case EventKind::Wheel: return Call(h.mouseWheel, event.button, event.delta, event.x, event.y);
    default: *shared = false; return false;
  }
}

bool DeliverToForm(const Event& event, FormRecord* form) {
  FormEvents& h = form->events;
  int number = form->number;
  bool shared = false;
  const bool handled = DeliverShared(event, h, &shared);
  if (shared) return handled;
  switch (event.kind) {
    case EventKind::Close: {
      bool cancel = false;
      bool handled = Call(h.close, &cancel);
      if (!cancel) CloseForm(number);
      return handled;
    }
    case EventKind::Activate: return Call(h.activate);
    case EventKind::Deactivate: return Call(h.deactivate);
    case EventKind::DisplayChange: return Call(h.displayChange);
    case EventKind::SysColorChange: return Call(h.sysColorChange);
    case EventKind::EndSession: return Call(h.endSession);
    case EventKind::Drop: return Call(h.dropFile, event.text);
    default: return false;
  }
}

bool DeliverToControl(const Event& event, ControlRecord* control) {
  ControlEvents& h = control->events;
  bool shared = false;
  const bool handled = DeliverShared(event, h, &shared);
  if (shared) return handled;
  switch (event.kind) {
    case EventKind::GotFocus: return Call(h.gotFocus);
    case EventKind::LostFocus: return Call(h.lostFocus);
    case EventKind::Change: return Call(h.change);
    case EventKind::Click: return Call(h.click);
    case EventKind::ListDoubleClick: return Call(h.listDoubleClick);
    case EventKind::Scroll: return Call(h.scroll, event.button);
    case EventKind::Scrolling: return Call(h.scrolling, event.button);
    default: return false;
  }
}

bool Deliver(const Event& event) {
  if (event.kind == EventKind::Instance) {
    if (FormRecord* main = FindForm(1)) {
      if (main->minimised) ShowForm(1, ShowRestore);
      ActivateForm(1);
    }
    return Call(g_instanceHandler, event.text);
  }
  if (!WindowExists(event.window)) {
    if (event.token && event.lastOfToken) FinishStroke(event.token);
    return false;
  }
  // A disabled window takes no input, even input that was already queued
  // when a modal loop disabled it.
  if (IsInputEvent(event.kind) && !WindowTakesInput(event.window)) {
    if (event.token) {
      auto it = g_strokes.find(event.token);
      if (it != g_strokes.end()) it->second.swallowed = true;
      if (event.lastOfToken) FinishStroke(event.token);
    }
    return false;
  }
  if (event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp ||
      event.kind == EventKind::Char)
    return DeliverKey(event);
  if (IsFormId(event.window)) return DeliverToForm(event, FindForm(event.window));
  return DeliverToControl(event, FindControlRecord(event.window));
}

// ---- Paints ------------------------------------------------------------------

bool DeliverPaint(WindowId window) {
  Canvas* canvas = CanvasOf(window);
  if (!canvas || !canvas->updatePending) return false;
  // The window may have shrunk since the area was added.
  SizeI size = ClientSize(window);
  RectI area = canvas->update;
  area.right = std::min(area.right, size.width);
  area.bottom = std::min(area.bottom, size.height);
  bool erase = canvas->erase;
  canvas->updatePending = false;
  canvas->erase = false;
  if (area.Empty()) return false;
  if (erase && canvas->dc) {
    Handle brush = CreateSolidBrush(canvas->background);
    FillRect(canvas->dc, area, brush);
    DeleteObject(brush);
  }
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form && Call(form->events.paint, area);
  }
  ControlRecord* control = FindControlRecord(window);
  return control && Call(control->events.paint, area);
}

// Windows waiting for a paint, forms first, each in id order.
std::vector<WindowId> WindowsToPaint() {
  std::vector<WindowId> windows;
  for (auto& [number, form] : Forms())
    if (form.canvas.updatePending && form.visible) windows.push_back(number);
  for (auto& [id, control] : Controls())
    if (control.canvas.updatePending && WindowShowing(id)) windows.push_back(id);
  return windows;
}

// ---- Timers ------------------------------------------------------------------

bool DeliverTimer(std::size_t index, std::uint32_t now) {
  TimerRecord timer = g_timers[index];
  g_timers[index].due = now + std::uint32_t(timer.interval);
  if (IsFormId(timer.window)) {
    FormRecord* form = FindForm(timer.window);
    return form && Call(form->events.timer, timer.id);
  }
  ControlRecord* control = FindControlRecord(timer.window);
  return control && Call(control->events.timer, timer.id);
}

// Milliseconds until the next timer is due, -1 when there is none.
int MsToNextTimer() {
  if (g_timers.empty()) return -1;
  std::uint32_t now = TickMs();
  int best = -1;
  for (auto& timer : g_timers) {
    int wait = std::max(0, int(std::int32_t(timer.due - now)));
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

// Takes the queue's front and delivers it; true when it pressed or released
// a button. The button state moves on even when no handler takes the event
// (a disabled window), as the buttons did change.
bool DeliverFront(bool* handled) {
  Event event = std::move(g_queue.front());
  g_queue.pop_front();
  const bool button = IsButtonEvent(event.kind);
  if (button) g_dispatchedButtons = event.held;
  *handled = Deliver(event);
  return button;
}

// One event: the queue's front, else a paint, else a due timer. False when
// there was nothing; *button tells a press or a release.
bool DispatchOne(bool* handled, bool* button) {
  *handled = false;
  *button = false;
  if (!g_queue.empty()) {
    *button = DeliverFront(handled);
    return true;
  }
  std::vector<WindowId> paints = WindowsToPaint();
  if (!paints.empty()) {
    *handled = DeliverPaint(paints.front());
    return true;
  }
  std::uint32_t now = TickMs();
  for (std::size_t i = 0; i < g_timers.size(); ++i) {
    if (IsDue(g_timers[i], now)) {
      *handled = DeliverTimer(i, now);
      return true;
    }
  }
  return false;
}

// Stops at a press or a release too, handled or not, so that the caller's
// poll sees it before the next one changes the buttons again.
bool DispatchUntilHandled() {
  bool handled = false;
  bool button = false;
  while (DispatchOne(&handled, &button))
    if (handled || button) return true;
  return false;
}

}  // namespace

void DispatchPendingPaints() {
  for (WindowId window : WindowsToPaint()) DeliverPaint(window);
  Present();
}

void Present() {
  Backend* backend = CurrentBackend();
  if (!backend) return;
  RectI area;
  for (auto& [number, form] : Forms())
    if (form.canvas.bitmap && TakeBitmapDirty(form.canvas.bitmap, &area))
      backend->ShowPixels(number, area);
  for (auto& [id, control] : Controls())
    if (control.canvas.bitmap && TakeBitmapDirty(control.canvas.bitmap, &area))
      backend->ShowPixels(id, area);
}

void DropTimersOf(WindowId window) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [window](const TimerRecord& t) { return t.window == window; }),
                 g_timers.end());
}

void SetInstanceHandler(std::function<void(const std::string&)> handler) {
  g_instanceHandler = std::move(handler);
}

}  // namespace win

using namespace win;

void SetIdleHook(IdleHook hook) { g_idleHook = std::move(hook); }

// ---- Loops -------------------------------------------------------------------

bool WaitEvent() {
  Backend* backend = CurrentBackend();
  for (;;) {
    Present();
    if (backend) backend->ProcessNative(0);
    if (DispatchUntilHandled()) {
      Present();
      return true;
    }
    if (!backend && RunIdleHook(true)) continue;
    int wait = MsToNextTimer();
    if (!backend) {
      // Nothing can arrive from outside: wait for a timer only.
      if (wait < 0) return false;
      if (wait > 0) SleepMs(std::min(wait, 1000));
      bool handled = DispatchUntilHandled();
      Present();
      return handled;
    }
    Present();
    backend->ProcessNative(wait);
  }
}

bool PumpEvents() {
  Backend* backend = CurrentBackend();
  if (backend) backend->ProcessNative(0);
  else if (g_queue.empty()) RunIdleHook(false);
  bool any = false;
  // Only what waits now: events queued by the handlers wait for the next
  // call, so a handler that keeps posting cannot hold the pump.
  // A press or a release ends the input of this call: the rest waits for
  // the next, so a poll between the two sees each button change.
  std::size_t waiting = g_queue.size();
  bool inputWaits = false;
  for (std::size_t i = 0; i < waiting && !g_queue.empty(); ++i) {
    bool handled = false;
    const bool button = DeliverFront(&handled);
    any |= handled || button;
    if (button) {
      inputWaits = i + 1 < waiting && !g_queue.empty();
      break;
    }
  }
  // Paints and timers come when the input that waited is done.
  if (!inputWaits) {
    for (WindowId window : WindowsToPaint()) any |= DeliverPaint(window);
    std::uint32_t now = TickMs();
    for (std::size_t i = 0; i < g_timers.size(); ++i)
      if (IsDue(g_timers[i], now)) any |= DeliverTimer(i, now);
  }
  Present();
  return any;
}

void PostMenuEvent(WindowId window, int itemId) {
  Event event;
  event.kind = EventKind::Menu;
  event.window = window;
  event.button = itemId;
  QueueEvent(event);
}

void UpdateNow(WindowId window) {
  if (WindowShowing(window)) DeliverPaint(window);
  Present();
}

void SetKeyPreview(KeyPreviewHandler handler) { g_keyPreview = std::move(handler); }

int DispatchedMouseButtons() {
  // A release that never came as an event (the button let go outside every
  // window) must not leave a press held for ever: with no press or release
  // waiting, the dispatched state is the live one.
  for (const Event& event : g_queue)
    if (IsButtonEvent(event.kind)) return g_dispatchedButtons;
  return ModelButtons();
}

void SetTimer(WindowId window, int timerId, int intervalMs) {
  if (!WindowExists(window)) return;
  intervalMs = std::max(intervalMs, 1);
  std::uint32_t due = TickMs() + std::uint32_t(intervalMs);
  for (auto& timer : g_timers) {
    if (timer.window == window && timer.id == timerId) {
      timer.interval = intervalMs;
      timer.due = due;
      return;
    }
  }
  g_timers.push_back({window, timerId, intervalMs, due});
}

void KillTimer(WindowId window, int timerId) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [&](const TimerRecord& t) {
                                  return t.window == window && t.id == timerId;
                                }),
                 g_timers.end());
}

void SetInstanceMessageHandler(std::function<void(const std::string& file)> handler) {
  SetInstanceHandler(std::move(handler));
}

}  // namespace hv
