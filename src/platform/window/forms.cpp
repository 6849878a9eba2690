// Forms: the numbered top-level windows, their geometry, activation and
// client bitmaps, and the update areas that become Paint events.
//
// Contents: state / canvases / geometry / opening and closing / showing /
// activation / painting

#include <algorithm>

#include "platform/system.h"
#include "platform/window/window_local.h"

namespace hv {
namespace win {

// ---- State -------------------------------------------------------------------

namespace {
// The owner of the form records, keyed by form number. OpenForm adds entries and DestroyFormRecord
// removes them. OpenForm refuses numbers below 1, so 0 can stand for "no form" in owner fields, in
// g_activeForm and in return values.
std::map<int, FormRecord> g_forms;
// 0 while no form is active. SetActive changes it and queues the matching events;
// DestroyFormRecord and ResetForms clear it directly, because the form that would be told is gone
// by then.
int g_activeForm = 0;
std::vector<int> g_zOrder;  // bottom first; the active or last shown form on top
// Null when the model runs without a desktop, so calls through it are guarded. It is borrowed:
// nothing here deletes it.
Backend* g_backend = nullptr;

// Removing the number before appending it keeps it in the list once. A number that was not listed
// is simply added on top.
void RaiseInZOrder(int number) {
  g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), number), g_zOrder.end());
  g_zOrder.push_back(number);
}

// Rectangles that do not meet give a right edge left of the left edge, or a bottom above the top,
// so the caller has to test the result with Empty() before using it.
RectI Intersect(const RectI& a, const RectI& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
// The bounding box of both, including any gap between them: (0,0,10,10) and (50,50,60,60) give
// (0,0,60,60).
RectI Union(const RectI& a, const RectI& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}
}  // namespace

void SetBackend(Backend* backend) { g_backend = backend; }
Backend* CurrentBackend() { return g_backend; }

// The pointer stays good while other forms are added or removed, because std::map does not move
// its nodes. It dangles once this form is destroyed, so look it up again after running code that
// may close forms.
FormRecord* FindForm(int number) {
  auto it = g_forms.find(number);
  return it == g_forms.end() ? nullptr : &it->second;
}
const std::map<int, FormRecord>& Forms() { return g_forms; }

// Forms and surface controls have a canvas; other controls and unknown ids give null. The painting
// functions below rely on this to ignore windows that have nothing to paint.
Canvas* CanvasOf(WindowId window) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form ? &form->canvas : nullptr;
  }
  ControlRecord* control = FindControlRecord(window);
  if (!control || control->kind != ControlSurface) return nullptr;
  return &control->canvas;
}

// ---- Canvases ----------------------------------------------------------------

// A zero-sized client still gets a 1x1 bitmap, so its context stays valid.
void CreateCanvas(Canvas* canvas, int width, int height) {
  canvas->bitmap = CreateBitmap(std::max(width, 1), std::max(height, 1));
  // When no bitmap could be made the context stays 0 as well, so the pair is not left with a
  // context that draws nowhere.
  canvas->dc = canvas->bitmap ? CreateBitmapDc(canvas->bitmap) : 0;
}

// The context goes first because it was created on the bitmap. The handles are zeroed afterwards,
// so a second call does nothing and ResizeCanvas can tell that it must create a new bitmap.
void FreeCanvas(Canvas* canvas) {
  if (canvas->dc) DeleteDc(canvas->dc);
  if (canvas->bitmap) DeleteObject(canvas->bitmap);
  canvas->dc = canvas->bitmap = 0;
  canvas->updatePending = false;
}

void ResizeCanvas(Canvas* canvas, int width, int height) {
  if (!canvas->bitmap) {
    CreateCanvas(canvas, width, height);
    return;
  }
  SizeI now = BitmapSize(canvas->bitmap);
  // The comparison uses the same minimum of 1 as CreateCanvas. A client of 0x0 already has a 1x1
  // bitmap and is therefore not resized again.
  if (now.width != std::max(width, 1) || now.height != std::max(height, 1))
    ResizeBitmap(canvas->bitmap, std::max(width, 1), std::max(height, 1));
}

// ---- Geometry ----------------------------------------------------------------

FrameInsets InsetsOf(const FormRecord& form) {
  FrameInsets insets;
  // A borderless form has no frame and no caption, even if the caption bit is also set in its
  // style.
  if (!(form.style & FormBorderless)) {
    int frameX = GetSystemMetric(MetricFrameWidth);
    int frameY = GetSystemMetric(MetricFrameHeight);
    insets.left = insets.right = frameX;
    insets.bottom = frameY;
    insets.top = frameY;
    if (form.style & FormCaption) insets.top += GetSystemMetric(MetricCaptionHeight);
  }
  // The menu bar counts for borderless forms too. With a frame of 4, a caption of 20 and a menu of
  // 19, the top inset is 4 + 20 + 19 = 43.
  if (form.menuBar) insets.top += GetSystemMetric(MetricMenuHeight);
  return insets;
}

namespace {

// Derives the client size and origin from the outer rectangle.
void ClientFromOuter(FormRecord* form) {
  FrameInsets insets = InsetsOf(*form);
  // Clamped because the outer rectangle may be smaller than its own frame: a width of 5 with 4 on
  // each side would give -3, and becomes 0. For an outer rectangle (10,20,310,220) with insets 4,
  // 24, 4, 4 the client is 292x172 and its origin (14,44).
  form->client.width = std::max(0, form->outer.Width() - insets.left - insets.right);
  form->client.height = std::max(0, form->outer.Height() - insets.top - insets.bottom);
  form->clientOrigin = {form->outer.left + insets.left, form->outer.top + insets.top};
}

// The outer rectangle keeps its corner and takes the client size plus the
// frame by the metrics.
void OuterFromClient(FormRecord* form) {
  // The reverse of ClientFromOuter: corner (10,20), client 292x172 and insets 4, 24, 4, 4 give
  // right 310 and bottom 220. The client origin is left as it is.
  FrameInsets insets = InsetsOf(*form);
  form->outer.right = form->outer.left + insets.left + form->client.width + insets.right;
  form->outer.bottom = form->outer.top + insets.top + form->client.height + insets.bottom;
}

void QueueFormEvent(EventKind kind, int number) {
  Event event;
  event.kind = kind;
  event.window = number;
  QueueEvent(event);
}

// The client size changed: the bitmap follows, then ReSize and a Paint of
// the whole client.
void ClientSizeChanged(FormRecord* form) {
  // The bitmap is resized before the events are queued, so a handler that draws in response finds
  // a bitmap of the new size. The caller must have stored the new client size already, since
  // Invalidate clips to it.
  ResizeCanvas(&form->canvas, form->client.width, form->client.height);
  QueueFormEvent(EventKind::Resize, form->number);
  Invalidate(form->number, nullptr, true);
}

// The single place where activation changes hands. Passing 0 deactivates without a successor, and
// repeating the current number queues nothing.
void SetActive(int number) {
  if (number == g_activeForm) return;
  int old = g_activeForm;
  // Stored before the events are queued, so ActiveForm already gives the new form when they are
  // handled. Deactivate for the old form goes into the queue ahead of Activate for the new one.
  g_activeForm = number;
  if (old && FindForm(old)) QueueFormEvent(EventKind::Deactivate, old);
  if (number) {
    RaiseInZOrder(number);
    QueueFormEvent(EventKind::Activate, number);
  }
}

}  // namespace

// The form's client size is recomputed from the outer rectangle, for
// instance after the menu bar came or went.
void RefreshFormClient(int number) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  SizeI old = form->client;
  ClientFromOuter(form);
  if (old.width != form->client.width || old.height != form->client.height)
    ClientSizeChanged(form);
  // Told even when the size stayed the same, as the client origin may still have moved.
  if (g_backend) g_backend->FormGeometryChanged(number);
}

// The desktop reports a new client size, so here the client leads and the outer rectangle follows.
// The backend is not called back, and a report of the size already stored ends early, so a size
// the program set itself does not produce a second ReSize.
void InputClientResized(int number, int width, int height) {
  FormRecord* form = FindForm(number);
  if (!form || width < 0 || height < 0) return;
  if (form->client.width == width && form->client.height == height) return;
  form->client = {width, height};
  OuterFromClient(form);
  ClientSizeChanged(form);
}

void InputFormMoved(int number, PointI clientOrigin, PointI outerTopLeft) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  // The corner is where the desktop put the frame, which is where the
  // program asked for it: a position read back and reused does not creep
  // by the difference between the desktop's frame and the metrics.
  form->clientOrigin = clientOrigin;
  form->outer.left = outerTopLeft.x;
  form->outer.top = outerTopLeft.y;
  // Right and bottom still belong to the old corner at this point and must be worked out again
  // from the client size.
  OuterFromClient(form);
}

// Records the state without queueing an event; a size change arrives separately through
// InputClientResized.
void InputFormState(int number, bool minimised, bool maximised) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  // Some desktops report a minimised window as no longer maximised; it
  // still comes back maximised when it is restored.
  form->maximised = minimised ? (form->maximised || maximised) : maximised;
  form->minimised = minimised;
}

void InputActivate(int number, bool active) {
  if (active) {
    if (FindForm(number)) SetActive(number);
  } else if (number == g_activeForm) {
    SetActive(0);
  }
}

// Climbs from the window to its form; one hidden control on the way hides everything inside it. A
// minimised form still counts as showing, because its visible flag is separate.
bool WindowShowing(WindowId window) {
  while (window) {
    if (IsFormId(window)) {
      FormRecord* form = FindForm(window);
      return form && form->visible;
    }
    ControlRecord* control = FindControlRecord(window);
    if (!control || !control->visible) return false;
    window = control->parent;
  }
  return false;
}

// The same climb as WindowShowing, but over the enabled flags: a disabled form or container blocks
// the controls inside it although their own flags remain set.
bool WindowTakesInput(WindowId window) {
  while (window) {
    if (IsFormId(window)) {
      FormRecord* form = FindForm(window);
      return form && form->enabled;
    }
    ControlRecord* control = FindControlRecord(window);
    if (!control || !control->enabled) return false;
    window = control->parent;
  }
  return false;
}

// Forms close with their owned forms and controls; used by CloseForm and
// the reset of the tests.
void DestroyFormRecord(int number) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  // The numbers are collected first because the recursive calls erase entries from g_forms, which
  // would break an iteration over it.
  std::vector<int> owned;
  for (auto& [n, f] : g_forms)
    if (f.owner == number) owned.push_back(n);
  for (int n : owned) DestroyFormRecord(n);
  // Destroying one control may remove others from the list, so each id is looked up again.
  // Controls whose parent is another control are passed over here.
  for (WindowId control : FormControls(number))
    if (FindControlRecord(control) && ParentWindow(control) == number) DestroyControl(control);
  // The record is looked up again because the calls above may have run code that already closed
  // this form.
  form = FindForm(number);
  if (!form) return;
  // Takes focus, capture, queued events and timers away while the number still means this form.
  // Otherwise an old event could reach a later form opened under the same number.
  DropWindowState(number);
  int owner = form->owner;
  bool wasActive = g_activeForm == number;
  // The backend is told while the record and its canvas still exist, so it can look them up during
  // its own cleanup.
  if (g_backend) g_backend->FormDestroyed(number);
  FreeCanvas(&form->canvas);
  g_forms.erase(number);
  g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), number), g_zOrder.end());
  if (wasActive) {
    // Cleared first so that SetActive sees no previous form and queues only the owner's Activate.
    // If the owner is hidden, disabled or gone, no form is active afterwards.
    g_activeForm = 0;
    FormRecord* ownerForm = FindForm(owner);
    if (ownerForm && ownerForm->visible && ownerForm->enabled) SetActive(owner);
  }
}

// Starts again at the first entry on every pass, because destroying one form may take several
// owned forms out of the map and invalidate an iterator.
void ResetForms() {
  while (!g_forms.empty()) DestroyFormRecord(g_forms.begin()->first);
  g_activeForm = 0;
  g_zOrder.clear();
}

const std::vector<int>& FormZOrder() { return g_zOrder; }

}  // namespace win

using namespace win;

// ---- Opening and closing -----------------------------------------------------

WindowId OpenForm(int number, const std::string& title, int x, int y, int width, int height,
                  unsigned style, int ownerForm, Colour background) {
  // A number out of range returns 0 and changes nothing.
  if (number < 1 || number > MaxFormNumber) return 0;
  // Opening a number that already exists updates that form in place. Its controls, events,
  // visibility and bitmap are kept.
  auto [it, created] = g_forms.try_emplace(number);
  FormRecord& form = it->second;
  SizeI oldClient = form.client;
  form.number = number;
  form.title = title;
  form.style = style;
  // A form cannot own itself, and an owner that is not open counts as none.
  form.owner = (ownerForm == number || !FindForm(ownerForm)) ? 0 : ownerForm;
  form.canvas.background = background;
  // Width and height are those of the whole window, frame included. Negative sizes become 0.
  form.outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  ClientFromOuter(&form);
  if (created) {
    CreateCanvas(&form.canvas, form.client.width, form.client.height);
    // A new form starts at the bottom of the order; ShowForm raises it later.
    g_zOrder.insert(g_zOrder.begin(), number);
    Invalidate(number, nullptr, true);
    // Called last, when the record, the client size and the canvas are complete, since the backend
    // may read them from within the call.
    if (g_backend) g_backend->FormCreated(number);
    return number;
  }
  if (oldClient.width != form.client.width || oldClient.height != form.client.height)
    ClientSizeChanged(&form);
  else
    Invalidate(number, nullptr, true);
  if (g_backend) {
    g_backend->FormChanged(number);
    g_backend->FormGeometryChanged(number);
  }
  return number;
}

void SetFormEvents(int number, FormEvents events) {
  if (FormRecord* form = FindForm(number)) form->events = std::move(events);
}

bool FormExists(int number) { return FindForm(number) != nullptr; }

void CloseForm(int number) { DestroyFormRecord(number); }

// Returns whether the form is gone afterwards, not whether the handler agreed. A form that does
// not exist counts as closed.
bool RequestCloseForm(int number) {
  FormRecord* form = FindForm(number);
  if (!form) return true;
  bool cancel = false;
  if (form->events.close) {
    // A copy is called because a handler that replaces form->events would otherwise destroy the
    // function object while it is running.
    auto handler = form->events.close;  // the handler may replace the events
    handler(&cancel);
  }
  // The form pointer may dangle after the handler, so the number is used from here on. A handler
  // that cancels but has closed the form itself still gives true.
  if (cancel) return !FormExists(number);
  CloseForm(number);
  return true;
}

// ---- Showing -----------------------------------------------------------------

void ShowForm(int number, int mode) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  bool firstShow = !form->shownOnce;
  form->shownOnce = true;
  form->visible = true;
  // The maximised flag is left alone when minimising, so a later restore can bring the form back
  // maximised.
  if (mode == ShowMinimised) {
    form->minimised = true;
  } else if (mode == ShowMaximised) {
    form->minimised = false;
    // With a backend the rectangle is not touched here, and the real size comes in through
    // InputClientResized.
    if (!form->maximised && !g_backend) {
      // Without a desktop the screen is the work area.
      form->outer = {0, 0, GetSystemMetric(MetricScreenWidth), GetSystemMetric(MetricScreenHeight)};
      SizeI old = form->client;
      ClientFromOuter(form);
      if (old.width != form->client.width || old.height != form->client.height)
        ClientSizeChanged(form);
    }
    form->maximised = true;
  } else if (mode == ShowNormal || mode == ShowRestore) {
    // Restoring a minimised window returns it to the size it had before
    // (maximised stays); restoring a shown one makes it normal size.
    if (mode == ShowRestore && !form->minimised) form->maximised = false;
    form->minimised = false;
  }
  // The first showing queues a ReSize even if the size never changed, so layout code in that
  // handler runs at least once.
  if (firstShow) QueueFormEvent(EventKind::Resize, number);
  Invalidate(number, nullptr, true);
  if (g_backend) g_backend->FormShown(number, mode);
  // A disabled form, a no-activate style and the minimised and no-activate modes each prevent
  // activation; the form becomes visible all the same.
  bool activates = mode != ShowNoActivate && mode != ShowMinimised &&
                   !(form->style & FormNoActivate) && form->enabled;
  if (activates) {
    SetActive(number);
  } else {
    // Shown above the others without the keyboard.
    RaiseInZOrder(number);
    // The active form goes back on top. With the order 1, 2 and form 2 active, showing 1 gives 2,
    // 1 and then 1, 2.
    if (g_activeForm) RaiseInZOrder(g_activeForm);
  }
}

// Lets the backend get a hidden form ready ahead of ShowForm. The form's own record does not
// change, and visible forms are skipped.
void PrepareForm(int number) {
  FormRecord* form = FindForm(number);
  if (form && !form->visible && g_backend) g_backend->FormPrepared(number);
}

void HideForm(int number) {
  FormRecord* form = FindForm(number);
  if (!form || !form->visible) return;
  form->visible = false;
  if (g_backend) g_backend->FormHidden(number);
  // Checked after the backend call, which may already have moved the activation elsewhere. No
  // other form is chosen here.
  if (g_activeForm == number) SetActive(0);
}

bool FormVisible(int number) {
  FormRecord* form = FindForm(number);
  return form && form->visible;
}
bool FormIsMinimised(int number) {
  FormRecord* form = FindForm(number);
  return form && form->minimised;
}
bool FormIsMaximised(int number) {
  FormRecord* form = FindForm(number);
  return form && form->maximised;
}

void MoveForm(int number, int x, int y, int width, int height) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  SizeI old = form->client;
  form->outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // An explicit position ends the maximised state; minimised is left as it is.
  form->maximised = false;
  ClientFromOuter(form);
  if (old.width != form->client.width || old.height != form->client.height)
    ClientSizeChanged(form);
  if (g_backend) g_backend->FormGeometryChanged(number);
}

RectI GetWindowRect(WindowId window) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form ? form->outer : RectI{};
  }
  ControlRecord* control = FindControlRecord(window);
  if (!control) return {};
  // A control's rectangle is relative to its parent's client area, so it is the parent that
  // converts the corner to the screen.
  PointI origin = ClientToScreen(control->parent, {control->rect.left, control->rect.top});
  return {origin.x, origin.y, origin.x + control->rect.Width(),
          origin.y + control->rect.Height()};
}

void SetFormTitle(int number, const std::string& title) {
  FormRecord* form = FindForm(number);
  if (!form || form->title == title) return;
  form->title = title;
  if (g_backend) g_backend->FormChanged(number);
}

std::string FormTitle(int number) {
  FormRecord* form = FindForm(number);
  return form ? form->title : std::string();
}

void SetFormBackground(int number, Colour colour) {
  FormRecord* form = FindForm(number);
  if (!form) return;
  form->canvas.background = colour;
  if (g_backend) g_backend->FormChanged(number);
}

Colour FormBackground(int number) {
  FormRecord* form = FindForm(number);
  return form ? form->canvas.background : 0;
}

SizeI ClientSize(WindowId window) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form ? form->client : SizeI{};
  }
  ControlRecord* control = FindControlRecord(window);
  if (!control) return {};
  int border = ControlBorderWidth(window);
  return {std::max(0, control->rect.Width() - 2 * border),
          std::max(0, control->rect.Height() - 2 * border)};
}

// Climbs through the parents and adds each control's position and border, then the form's client
// origin. Point (3,4) in a control at (10,5) with border 1, on a form with client origin
// (100,200), becomes (14,10) and then (114,210). If a parent is missing, the sum so far is
// returned.
PointI ClientToScreen(WindowId window, PointI point) {
  while (window && !IsFormId(window)) {
    ControlRecord* control = FindControlRecord(window);
    if (!control) return point;
    int border = ControlBorderWidth(window);
    point.x += control->rect.left + border;
    point.y += control->rect.top + border;
    window = control->parent;
  }
  FormRecord* form = FindForm(window);
  if (!form) return point;
  return {point.x + form->clientOrigin.x, point.y + form->clientOrigin.y};
}

PointI ScreenToClient(WindowId window, PointI point) {
  // The conversion is a pure shift, so subtracting the screen position of the window's (0,0)
  // reverses it.
  PointI origin = ClientToScreen(window, {0, 0});
  return {point.x - origin.x, point.y - origin.y};
}

// Changes the window's own flag only. Controls inside keep theirs and are blocked through
// WindowTakesInput, and an active form stays active when disabled.
void EnableWindow(WindowId window, bool enabled) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    if (!form || form->enabled == enabled) return;
    form->enabled = enabled;
    if (g_backend) g_backend->FormChanged(window);
    return;
  }
  ControlRecord* control = FindControlRecord(window);
  if (!control || control->enabled == enabled) return;
  control->enabled = enabled;
  if (g_backend) g_backend->ControlChanged(window);
}

bool WindowEnabled(WindowId window) {
  if (IsFormId(window)) {
    FormRecord* form = FindForm(window);
    return form && form->enabled;
  }
  ControlRecord* control = FindControlRecord(window);
  return control && control->enabled;
}

// ---- Activation --------------------------------------------------------------

void ActivateForm(int number) {
  FormRecord* form = FindForm(number);
  if (!form || !form->visible || (form->style & FormNoActivate)) return;
  // The model changes before the backend is asked. When the desktop then reports the activation
  // through InputActivate, SetActive finds the number already current and queues no second
  // Activate.
  SetActive(number);
  if (g_backend) g_backend->ActivateForm(number);
}

int ActiveForm() { return g_activeForm; }
bool FormIsActive(int number) { return number != 0 && g_activeForm == number; }

// Active in the model is not enough when there is a desktop, which can have another program in
// front.
bool FormIsForeground(int number) {
  if (!FormIsActive(number)) return false;
  return g_backend ? g_backend->FormIsForeground(number) : true;
}

namespace {
bool IsInside(WindowId outer, WindowId inner) {
  while (inner) {
    if (inner == outer) return true;
    // Forms end the climb, so an owned form does not count as inside its owner.
    if (IsFormId(inner)) return false;
    ControlRecord* control = FindControlRecord(inner);
    if (!control) return false;
    inner = control->parent;
  }
  return false;
}

}  // namespace

// The model's own hit test, when no desktop answers: the topmost visible
// form whose client area holds the point, then its innermost control.
WindowId win::ModelWindowAt(PointI screen) {
  // From the back of the list, where the topmost form is. Hidden and minimised forms let the point
  // through to the forms below.
  for (auto it = g_zOrder.rbegin(); it != g_zOrder.rend(); ++it) {
    FormRecord* form = FindForm(*it);
    if (!form || !form->visible || form->minimised) continue;
    PointI p = {screen.x - form->clientOrigin.x, screen.y - form->clientOrigin.y};
    if (p.x < 0 || p.y < 0 || p.x >= form->client.width || p.y >= form->client.height) continue;
    WindowId hit = form->number;
    // Each hit becomes the parent to search next, so the loop goes one level deeper at a time and
    // stops when no child holds the point. Among overlapping siblings the first one in the order
    // of Controls() wins.
    for (bool found = true; found;) {
      found = false;
      for (auto& [id, control] : Controls()) {
        if (control.parent != hit || !control.visible) continue;
        PointI local = ScreenToClient(hit, screen);
        if (local.x >= control.rect.left && local.x < control.rect.right &&
            local.y >= control.rect.top && local.y < control.rect.bottom) {
          hit = id;
          found = true;
        }
      }
    }
    return hit;
  }
  return 0;
}

WindowId win::WindowAtPoint(PointI screen) {
  return g_backend ? g_backend->WindowAt(screen) : ModelWindowAt(screen);
}

bool WindowUnderCursor(WindowId window) {
  if (!WindowExists(window)) return false;
  // Also true when the cursor is over a control inside the window, since the hit test gives the
  // innermost one.
  return IsInside(window, WindowAtPoint(CursorPosition()));
}

bool WindowExists(WindowId window) {
  return IsFormId(window) ? FindForm(window) != nullptr : FindControlRecord(window) != nullptr;
}

int FormOfWindow(WindowId window) {
  if (IsFormId(window)) return FindForm(window) ? window : 0;
  ControlRecord* control = FindControlRecord(window);
  return control ? control->form : 0;
}

// ---- Painting ----------------------------------------------------------------

Handle WindowDc(WindowId window) {
  Canvas* canvas = CanvasOf(window);
  return canvas ? canvas->dc : 0;
}

Handle WindowBitmap(WindowId window) {
  Canvas* canvas = CanvasOf(window);
  return canvas ? canvas->bitmap : 0;
}

void Invalidate(WindowId window, const RectI* rect, bool erase) {
  Canvas* canvas = CanvasOf(window);
  if (!canvas) return;
  SizeI size = ClientSize(window);
  RectI all = {0, 0, size.width, size.height};
  // Clipped to the client area, so a rectangle wholly outside it, or a client of size zero, leaves
  // no paint pending.
  RectI area = rect ? Intersect(*rect, all) : all;
  if (area.Empty()) return;
  // The stored rectangle has meaning only while updatePending is set; a leftover one from an
  // earlier paint must not be joined in.
  canvas->update = canvas->updatePending ? Union(canvas->update, area) : area;
  canvas->updatePending = true;
  // One request to erase is enough: later calls without it do not withdraw it, and it lasts until
  // Validate clears it.
  canvas->erase = canvas->erase || erase;
}

// A null rectangle clears everything. With (10,10,50,50) pending, (0,0,60,60) clears it, while
// (10,10,50,40) leaves the whole area pending.
void Validate(WindowId window, const RectI* rect) {
  Canvas* canvas = CanvasOf(window);
  if (!canvas || !canvas->updatePending) return;
  // Only a rectangle that covers the whole update area empties it: painting
  // a little more than needed is harmless, losing a part is not.
  if (rect && (rect->left > canvas->update.left || rect->top > canvas->update.top ||
               rect->right < canvas->update.right || rect->bottom < canvas->update.bottom))
    return;
  canvas->updatePending = false;
  canvas->erase = false;
}

// Reads the area without clearing it; that is left to Validate. The output is not written when the
// result is false.
bool PendingUpdate(WindowId window, RectI* area) {
  Canvas* canvas = CanvasOf(window);
  if (!canvas || !canvas->updatePending) return false;
  if (area) *area = canvas->update;
  return true;
}

}  // namespace hv
