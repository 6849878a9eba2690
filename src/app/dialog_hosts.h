// The dialog host windows: form 4 for the first-level dialogs, form 8 for a
// dialog opened from inside another one and form 5 for the small prompts.
// A host has no content of its own: the dialog that opens it fills it with
// gadgets and runs its own loop. The hosts' event subs only repaint, keep
// the pointer up to date, report the close box and hand pop-up menu
// choices and a few mouse events to the dialog that is open (by its id).
//
// The protocol every dialog follows:
//   OpenDialogHost    - title, size, the remembered or centred position,
//                       the host opened over its owner with the window
//                       background, the id set, the owner disabled and the
//                       host's close request cleared;
//   the dialog's loop - its gadgets and command handler; it ends on its own
//                       buttons or when TakeDialogCloseRequest says that
//                       its host's close box was pressed;
//   CloseDialogHost   - the owner enabled and activated, the gadgets
//                       deleted, the position remembered, the host closed,
//                       the handle and id back to 0.
//
// Each host keeps its own close request, and the loop that ends on it
// clears it: closing a nested dialog by its close box ends that dialog
// alone, never the one below it.
//
// app/ is the top layer, so only the application's own files include this
// header. A dialog of any lower folder reaches the hosts through its
// folder's hook table (open, run the loop, close), which the application's
// start-up fills. Main thread only.
//
// Contents: hosts and ids / close requests / layout rectangles / event subs
// / the protocol
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "animation/keys.h"
#include "persist/project_browser.h"
#include "platform/window.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- Hosts and ids -------------------------------------------------------------
// CurrentDialogId, the id of the dialog in form 4, lives with the toolkit's
// words (ui/gadget_host.h), which read it too. Ids the dialogs set: 9 light
// editor, 12 render settings, 13 material editor, 19 profile options,
// 24 About, 25 project information, 28 background editor, 35 animation key
// editor, 37 landscape generator, 45 3D text, 46 particle systems, 50 NURBS
// patch, 51 Options, 53 object properties, 56 project browser.

// Form 4 while a dialog is open in it, else 0.
inline WindowId CurrentDialogWindow = 0;
// The dialog in form 8 (0 none): 43 merge options, 47 object picker,
// 48 animation length, 54 colour-map editor, 55 the light editor's
// sub-dialog; and its window.
inline std::int16_t NestedDialogId = 0;
inline WindowId NestedDialogWindow = 0;
// Form 5 while a prompt is open in it (new-object and group names, the
// scene tree's duplicate-name prompt), else 0.
inline WindowId PromptWindow = 0;

// LightEditorDialogId and MaterialEditorDialogId are the animation keys'
// (they decide which tracks a key in those editors may take).
constexpr int ProfileOptionsDialogId = 19;
constexpr int BackgroundEditorDialogId = 28;
constexpr int LandscapeDialogId = 37;
// ProjectBrowserDialogId (56) is the project browser's (persist/project_browser.h).
constexpr int ColourMapEditorDialogId = 54;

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

// ---- Event subs --------------------------------------------------------------------------

// Paint of form 4 clipped to the update rectangle, by CurrentDialogId.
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

// Opens the host (4, 8 or 5) for dialog `dialogId` (0..56; others are not
// remembered) with the title and outer size: at the dialog's remembered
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
// VkF1) opens the help context when it is not 0. The host is shown after
// the first pass.
void RunDialogHostLoop(int host, int helpContext,
                       const std::function<bool(int message, int command)>& handle,
                       const std::function<bool()>& onClose = nullptr);

// Runs at the end of every pass of RunDialogHostLoop with the host number.
// Tests click and close through it; the program leaves it empty.
inline std::function<void(int host)> DialogLoopPassHook;

}  // namespace hv
