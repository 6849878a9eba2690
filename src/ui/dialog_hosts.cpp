// The dialog host windows (dialog_hosts.h).
//
// Contents: close requests / handlers / painting / mouse and menus /
// events / the protocol

#include "ui/dialog_hosts.h"

#include <cmath>
#include <utility>

#include "core/draw_utils.h"
#include "platform/system.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/pointer.h"

namespace hv {

// ---- Close requests ------------------------------------------------------------

bool TakeDialogCloseRequest(int host) {
  // One flag and one host number serve both hosts, so both are tested. While a request of the
  // nested host waits, a call for the dialog host returns false and leaves it in place for the
  // nested dialog's own loop.
  if (!DialogCloseRequested || DialogCloseHost != host) return false;
  DialogCloseRequested = 0;
  DialogCloseHost = 0;
  return true;
}

void ClearDialogCloseRequest(int host) {
  if (DialogCloseHost == host) {
    DialogCloseRequested = 0;
    DialogCloseHost = 0;
  }
}

// ---- Handlers ------------------------------------------------------------------------

namespace {

// Indexed by the dialog id itself, hence one slot more than DialogIdMax. Slot 0 stays empty, since
// registration accepts ids from 1 only.
std::array<DialogHandlers, DialogIdMax + 1> g_handlers{};

}  // namespace

void RegisterDialogHandlers(int dialogId, const DialogHandlers& handlers) {
  if (dialogId < 1 || dialogId > DialogIdMax) return;
  g_handlers[std::size_t(dialogId)] = handlers;
}

// Callers need to test only the member they want to call, not the id. That is what makes id 0
// harmless when an event reaches a host with no dialog in it. The reference points into the table,
// so a later registration for the same id shows through it.
const DialogHandlers& DialogHandlersOf(int dialogId) {
  static const DialogHandlers none;
  if (dialogId < 1 || dialogId > DialogIdMax) return none;
  return g_handlers[std::size_t(dialogId)];
}

void ClearDialogHandlers() { g_handlers.fill(DialogHandlers{}); }

// ---- Painting ----------------------------------------------------------------------

namespace {

// Draws the dialog open in the host with the window's context clipped to
// the update rectangle (removed afterwards): its frames, its gadgets, its
// previews.
void PaintDialog(int host, int dialogId, const RectI& update) {
  if (!FormExists(host)) return;
  const Handle dc = WindowDc(host);
  if (dc == 0) return;
  const DialogHandlers& handlers = DialogHandlersOf(dialogId);
  // Set before the first drawing call and removed after the last one. A clip left behind would
  // stay on the context for whatever draws through it next.
  SetClipRect(dc, &update);
  if (handlers.paintUnder) handlers.paintUnder(dc);
  DrawWindowGadgets(host);
  if (handlers.paintOver) handlers.paintOver(dc);
  SetClipRect(dc, nullptr);
}

}  // namespace

void DrawPreviewFrame(Handle dc) {
  const int x1 = PreviewFrameRect[0], y1 = PreviewFrameRect[1];
  const int x2 = PreviewFrameRect[2], y2 = PreviewFrameRect[3];
  DrawSunkenFrame(dc, x1, y1, x2, y2);
  FillRectangle(dc, Rgb(142, 142, 142), x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  const int px = x1 + PreviewImageOffsetX;
  const int py = y1 + PreviewImageOffsetY;
  const Colour shadow = Rgb(87, 87, 87);
  // The two strips start 3 pixels along the image's edges, which gives the shadow its offset. With
  // the frame's corner at (10, 10) the image starts at (50, 40); the right strip then runs from
  // (210, 43) to (212, 159) and the bottom one from (53, 160) to (212, 162).
  FillRectangle(dc, shadow, px + PreviewImageWidth, py + 3, px + PreviewImageWidth + 2,
                py + PreviewImageHeight - 1);
  FillRectangle(dc, shadow, px + 3, py + PreviewImageHeight, px + PreviewImageWidth + 2,
                py + PreviewImageHeight + 2);
}

void Win_4_Paint(const RectI& update) { PaintDialog(DialogHostWindow, CurrentDialogId, update); }

// Prompts have no id word, so 0 is passed: no handlers are found and only the gadgets are drawn.
void Win_5_Paint(const RectI& update) { PaintDialog(PromptHostWindow, 0, update); }

void Win_8_Paint(const RectI& update) { PaintDialog(NestedDialogHostWindow, NestedDialogId, update); }

// ---- Mouse and menus -----------------------------------------------------------------

void Win_4_Close(int host, bool* cancel) {
  // Refusing the close keeps the window alive until the dialog's loop takes the request, so
  // CloseDialogHost can still delete its gadgets and read its position. Escape passes null because
  // no close is under way to refuse.
  if (cancel) *cancel = true;
  DialogCloseRequested = 255;
  DialogCloseHost = host;
}

void Win_4_MouseDown(int button, int shift, float, float) {
  const DialogHandlers& handlers = DialogHandlersOf(CurrentDialogId);
  if (handlers.mouseDown) handlers.mouseDown(button, shift);
}

void Win_4_MouseMove() {
  UpdatePointerOverGadgets(DialogHostWindow);
  const DialogHandlers& handlers = DialogHandlersOf(CurrentDialogId);
  if (handlers.mouseMove) handlers.mouseMove();
}

void Win_4_MenuEvent(int item) {
  const DialogHandlers& handlers = DialogHandlersOf(CurrentDialogId);
  if (handlers.menu) handlers.menu(item);
}

void Win_5_MouseMove() { UpdatePointerOverGadgets(PromptHostWindow); }
void Win_8_MouseMove() { UpdatePointerOverGadgets(NestedDialogHostWindow); }

void Win_8_MenuEvent(int item) {
  const DialogHandlers& handlers = DialogHandlersOf(NestedDialogId);
  if (handlers.menu) handlers.menu(item);
}

// ---- Events ------------------------------------------------------------------------------

FormEvents DialogHostEvents(int host) {
  FormEvents events;
  if (host == DialogHostWindow) {
    events.paint = Win_4_Paint;
    events.mouseDown = Win_4_MouseDown;
    events.mouseMove = [](int, int, float, float) { Win_4_MouseMove(); };
    events.menu = Win_4_MenuEvent;
    events.close = [](bool* cancel) { Win_4_Close(DialogHostWindow, cancel); };
  } else if (host == NestedDialogHostWindow) {
    // A dialog opened in this host gets its paint and menu handlers called, but not its mouseDown
    // or mouseMove: a move here only updates the pointer.
    events.paint = Win_8_Paint;
    events.mouseMove = [](int, int, float, float) { Win_8_MouseMove(); };
    events.menu = Win_8_MenuEvent;
    events.close = [](bool* cancel) { Win_4_Close(NestedDialogHostWindow, cancel); };
  } else if (host == PromptHostWindow) {
    events.paint = Win_5_Paint;
    events.mouseMove = [](int, int, float, float) { Win_5_MouseMove(); };
    // A prompt is ended by its own buttons.
    events.close = [](bool* cancel) { *cancel = true; };
  }
  // Escape does what the close box does; a prompt keeps to its own buttons.
  if (host == DialogHostWindow || host == NestedDialogHostWindow) {
    // The host is captured by value because the handler outlives this call. Escape with a modifier
    // key held does nothing.
    events.keyDown = [host](int* keyCode, int shift) {
      if (*keyCode == VkEscape && shift == 0) Win_4_Close(host, nullptr);
    };
  }
  // Comes last, so it receives a set that already holds the host's own mouse handlers. Assigning
  // those fields after it would replace whatever it put there.
  AddGadgetMouseHandlers(host, &events);
  return events;
}

void AttachDialogHostEvents(int host) {
  if (FormExists(host)) SetFormEvents(host, DialogHostEvents(host));
}

// ---- The protocol ---------------------------------------------------------------------------

int DialogCaptionAndFrameHeight() {
  return GetSystemMetric(MetricCaptionHeight) + GetSystemMetric(MetricFrameHeight);
}

namespace {

// Null marks a number that is no host; opening and closing both return on it before they change
// anything.
WindowId* HostWindowWord(int host) {
  if (host == DialogHostWindow) return &CurrentDialogWindow;
  if (host == NestedDialogHostWindow) return &NestedDialogWindow;
  if (host == PromptHostWindow) return &PromptWindow;
  return nullptr;
}

void SetHostDialogId(int host, int dialogId) {
  if (host == DialogHostWindow) CurrentDialogId = std::int16_t(dialogId);
  else if (host == NestedDialogHostWindow) NestedDialogId = std::int16_t(dialogId);
}

// Also guards the index into DialogPosition. Id 0 has a place there, although it can have no
// handlers.
bool RemembersPosition(int dialogId) { return dialogId >= 0 && dialogId <= DialogIdMax; }

}  // namespace

WindowId OpenDialogHost(int host, int dialogId, const std::string& title, int outerWidth,
                        int outerHeight, int ownerForm) {
  WindowId* word = HostWindowWord(host);
  if (word == nullptr) return 0;
  int x = 0, y = 0;
  // Only x carries the not-placed mark. The range test must stay first, as it protects the lookup.
  if (RemembersPosition(dialogId) && DialogPosition[0][std::size_t(dialogId)] != DialogNotPlaced) {
    x = DialogPosition[0][std::size_t(dialogId)];
    y = DialogPosition[1][std::size_t(dialogId)];
  } else {
    const int screenWidth = GetSystemMetric(MetricScreenWidth);
    const int screenHeight = GetSystemMetric(MetricScreenHeight);
    // Dividing by 2.0 keeps the half pixel for the rounding, which by default takes a tie to the
    // even number: a 401 wide host on a 1280 wide screen gives 439.5 and so 440.
    x = int(std::nearbyint((screenWidth - outerWidth) / 2.0));
    y = int(std::nearbyint((screenHeight - outerHeight) / 2.0));
  }
  const int owner = FormExists(ownerForm) ? ownerForm : 0;
  const WindowId window =
      OpenForm(host, title, x, y, outerWidth, outerHeight, FormDialogStyle, owner, UiWindowBack);
  // Leaves before the words are set and the owner is disabled; otherwise a failed opening would
  // lock the owner with no dialog to release it.
  if (window == 0) return 0;
  SetFormEvents(host, DialogHostEvents(host));
  *word = window;
  SetHostDialogId(host, dialogId);
  if (owner != 0) EnableWindow(owner, false);
  // A request left from an earlier dialog in this host would end the new one's loop at once.
  ClearDialogCloseRequest(host);
  return window;
}

void CloseDialogHost(int host, int dialogId, int ownerForm) {
  WindowId* word = HostWindowWord(host);
  if (word == nullptr) return;
  // The owner is enabled before the host closes. Windows does not activate a disabled window, so
  // with the other order another program's window could come to the front.
  if (FormExists(ownerForm)) {
    EnableWindow(ownerForm, true);
    ActivateForm(ownerForm);
  }
  if (FormExists(host)) {
    DeleteWindowGadgets(host);
    if (RemembersPosition(dialogId)) {
      // Must be read while the window still exists. If the host is already gone, the earlier place
      // is kept and the words are still reset below.
      const RectI placed = GetWindowRect(host);
      DialogPosition[0][std::size_t(dialogId)] = placed.left;
      DialogPosition[1][std::size_t(dialogId)] = placed.top;
    }
    CloseForm(host);
  }
  *word = 0;
  SetHostDialogId(host, 0);
  ClearDialogCloseRequest(host);
}

void RunDialogHostLoop(int host, int helpContext,
                       const std::function<bool(int message, int command)>& handle,
                       const std::function<bool()>& onClose) {
  ClearDialogCloseRequest(host);
  bool shown = false;
  RunGadgetLoop(host, handle, [&]() {
    if (!shown && FormExists(host)) {
      ShowForm(host, ShowNormal);
      shown = true;
    }
    // Runs before the request is tested, so a close raised by the hook ends the loop in this same
    // pass.
    RunDialogLoopPassHook(host);
    if (helpContext != 0 && KeyMessage == MessageKeyDown && KeyCode == VkF1) ShowHelpContext(helpContext);
    // The request is cleared before onClose runs. If onClose returns true, the loop goes on until
    // the box is pressed again.
    if (TakeDialogCloseRequest(host)) return onClose ? onClose() : false;
    return FormExists(host);
  });
}

}  // namespace hv
