// The dialog host windows: form 4 for the first-level dialogs, form 8 for a
// dialog opened from inside another one and form 5 for the small prompts.
// A host has no content of its own: the dialog that opens it fills it with
// gadgets and runs its own loop. The hosts' event subs repaint the gadgets,
// keep the pointer up to date, report the close box, and hand what a
// dialog draws beside its gadgets, pop-up menu choices and a few mouse
// events to the handlers the open dialog registered under its id.
//
// The protocol every dialog follows:
//   RegisterDialogHandlers - once, or before each opening: what the host
//                       calls for the dialog beyond drawing its gadgets
//                       (nothing to register when that is all);
//   OpenDialogHost    - title, size, the remembered or centred position,
//                       the host opened over its owner with the window
//                       background, the id set, the owner disabled and the
//                       host's close request cleared;
//   the dialog's loop - its gadgets and command handler; it ends on its own
//                       buttons or when TakeDialogCloseRequest says that
//                       its host's close box was pressed (a loop of its own
//                       calls RunDialogLoopPassHook at the end of a pass);
//   CloseDialogHost   - the owner enabled and activated, the gadgets
//                       deleted, the position remembered, the host closed,
//                       the handle and id back to 0.
//
// Each host keeps its own close request, and the loop that ends on it
// clears it: closing a nested dialog by its close box ends that dialog
// alone, never the one below it. Main thread only.
//
// Contents: hosts and ids / places / close requests / layout rectangles /
// handlers / event subs / the protocol
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"
#include "ui/dialog_ids.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- Hosts and ids -------------------------------------------------------------
// CurrentDialogId, the id of the dialog in form 4, lives with the toolkit's
// words (ui/gadget_host.h), which read it too; the ids are in
// ui/dialog_ids.h.

// Form 4 while a dialog is open in it, else 0.
inline WindowId CurrentDialogWindow = 0;
// The dialog in form 8 (0 none) and its window.
inline std::int16_t NestedDialogId = 0;
inline WindowId NestedDialogWindow = 0;
// Form 5 while a prompt is open in it (new-object and group names, the
// scene tree's duplicate-name prompt), else 0.
inline WindowId PromptWindow = 0;

// ---- Places --------------------------------------------------------------------------

constexpr std::int32_t DialogNotPlaced = -1111;
// Row 0 x, row 1 y of each dialog's remembered position; x = -1111 means
// the dialog has not been placed yet in this run (start-up's defaults set
// every one so).
inline std::array<std::array<std::int32_t, DialogIdMax + 1>, 2> DialogPosition{};

// ---- Close requests ----------------------------------------------------------------

// 0xFF while the close box of form 4 or 8 was pressed and the dialog's loop
// has not taken the request yet; DialogCloseHost says which host.
inline std::uint8_t DialogCloseRequested = 0;
inline int DialogCloseHost = 0;

// True once when the close box of `host` (4 or 8) was pressed: the request
// is cleared by this call, so the loop that ends on it leaves nothing for
// the dialog below it. A request of another host stays.
bool TakeDialogCloseRequest(int host);
// Drops a waiting request of the host (a dialog that starts).
void ClearDialogCloseRequest(int host);

// ---- Layout rectangles ---------------------------------------------------------------

// The preview area (left, top, right, bottom) of the light, material and
// background editors, set when they build their pages.
inline std::array<std::int32_t, 4> PreviewFrameRect{};
// The rectangle table of the dialogs with framed areas (left, top, right,
// bottom each): the About box fills 0 and 1, the profile options 1..3, the
// animation key editor its panels.
constexpr int DialogRectCount = 28;
inline std::array<std::array<std::int16_t, 4>, DialogRectCount> AnimEditorRects{};

// The preview image's place inside PreviewFrameRect and its size.
constexpr int PreviewImageOffsetX = 40;
constexpr int PreviewImageOffsetY = 30;
constexpr int PreviewImageWidth = 160;
constexpr int PreviewImageHeight = 120;

// ---- Handlers ----------------------------------------------------------------------------

// What the host calls for an open dialog beyond drawing its gadgets; an
// entry left null is not called. The paints get the host's context clipped
// to the update rectangle: paintUnder before the gadgets (the frames they
// sit in), paintOver after them (previews).
struct DialogHandlers {
  void (*paintUnder)(Handle dc) = nullptr;
  void (*paintOver)(Handle dc) = nullptr;
  // A button press on the host's client area, outside the gadgets' own.
  void (*mouseDown)(int button, int shift) = nullptr;
  // A move over the host, after the pointer followed the gadgets.
  void (*mouseMove)() = nullptr;
  // The item chosen from a pop-up menu of the dialog.
  void (*menu)(int item) = nullptr;
};

// Registers (replaces) the handlers of the dialog with the id (1..DialogIdMax;
// others are ignored). The host looks them up by CurrentDialogId in form 4
// and by NestedDialogId in form 8, so a registration holds for every later
// opening.
void RegisterDialogHandlers(int dialogId, const DialogHandlers& handlers);
// The handlers registered for the id; an empty set for any other.
const DialogHandlers& DialogHandlersOf(int dialogId);
// Forgets every registration (a test that starts clean).
void ClearDialogHandlers();

// ---- Event subs --------------------------------------------------------------------------

// Paint of form 4 (by CurrentDialogId) or 8 (by NestedDialogId) clipped to
// the update rectangle: the dialog's paintUnder, its gadgets, its
// paintOver.
void Win_4_Paint(const RectI& update);
// The close box of form 4 or 8: the form stays (*cancel) and the host's
// close request is raised.
void Win_4_Close(int host, bool* cancel);
void Win_4_MouseDown(int button, int shift, float x, float y);
void Win_4_MouseMove();
void Win_4_MenuEvent(int item);
void Win_5_Paint(const RectI& update);
void Win_5_MouseMove();
void Win_8_Paint(const RectI& update);
void Win_8_MouseMove();
void Win_8_MenuEvent(int item);

// The preview frame of the light, material and background editors in
// form 4: a sunken frame, grey inside, and the preview's drop shadow.
void DrawPreviewFrame(Handle dc);

// The host's event subs as a form's events (AttachDialogHostEvents gives
// them to an open host; OpenDialogHost does it itself).
FormEvents DialogHostEvents(int host);
void AttachDialogHostEvents(int host);

// ---- The protocol ------------------------------------------------------------------------

// The system's caption height plus its frame height: what the dialogs add
// to their content height for the host's outer height.
int DialogCaptionAndFrameHeight();

// Opens the host (4, 8 or 5) for dialog `dialogId` (0..DialogIdMax; others
// are not remembered) with the title and outer size: at the dialog's remembered
// place, or centred on the screen the first time; owned by ownerForm, in
// UiWindowBack. Keeps the handle and id in the host's words, disables the
// owner and clears the host's close request. Returns the window, 0 on
// failure (nothing changed then).
WindowId OpenDialogHost(int host, int dialogId, const std::string& title, int outerWidth,
                        int outerHeight, int ownerForm);
// Ends the dialog: enables and activates the owner, deletes the host's
// gadgets, remembers its top-left corner under the dialog id, closes it
// and sets its words back to 0.
void CloseDialogHost(int host, int dialogId, int ownerForm);

// The dialog loop of a host: the gadget loop protocol until the handler
// ends it or the host's close box is pressed (which, when onClose is given,
// goes to it instead; it returns false to end the loop). F1 (a key-down of
// VkF1) opens the help context when it is not 0 (the toolkit's showHelp
// hook). The host is shown after the first pass.
void RunDialogHostLoop(int host, int helpContext,
                       const std::function<bool(int message, int command)>& handle,
                       const std::function<bool()>& onClose = nullptr);

// Runs at the end of every pass of RunDialogHostLoop, and of the editors'
// own loops (RunDialogLoopPassHook), with the host number. Tests click and
// close through it; the program leaves it empty.
inline std::function<void(int host)> DialogLoopPassHook;
inline void RunDialogLoopPassHook(int host) {
  if (DialogLoopPassHook) DialogLoopPassHook(host);
}

}  // namespace hv
