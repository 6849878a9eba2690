// The dialog host windows (dialog_hosts.h).
//
// Contents: close requests / painting / mouse and menus / events /
// the protocol

#include "app/dialog_hosts.h"

#include <cmath>
#include <utility>

#include "app/about.h"
#include "app/defaults.h"
#include "app/help.h"
#include "app/startup.h"
#include "core/draw_utils.h"
#include "editors/keys/key_editor_window.h"
#include "editors/colour_map/colour_map_editor.h"
#include "editors/background/background_editor.h"
#include "editors/profile/profile_dialogs.h"
#include "editors/profile/profile_viewport.h"
#include "generators/text_tool_dialog.h"
#include "editors/landscape/landscape_tool.h"
#include "landscape/landscape_file.h"
#include "app/material_editor.h"
#include "persist/project_library.h"
#include "platform/system.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/pointer.h"

namespace hv {

// ---- Close requests ------------------------------------------------------------

bool TakeDialogCloseRequest(int host) {
  // A request for another host is left pending, so closing a nested dialog does not also end the
  // dialog beneath it. A matching request is consumed and reported once.
  if (!DialogCloseRequested || DialogCloseHost != host) return false;
  DialogCloseRequested = 0;
  DialogCloseHost = 0;
  return true;
}

// Drops a request unreported, but only one aimed at this host.
void ClearDialogCloseRequest(int host) {
  if (DialogCloseHost == host) {
    DialogCloseRequested = 0;
    DialogCloseHost = 0;
  }
}

// ---- Painting ----------------------------------------------------------------------

namespace {

// Runs the drawing with the window's context clipped to the update
// rectangle, and removes the clip afterwards.
template <typename Draw>
void PaintClipped(int host, const RectI& update, Draw draw) {
  if (!FormExists(host)) return;
  const Handle dc = WindowDc(host);
  if (dc == 0) return;
  SetClipRect(dc, &update);
  draw(dc);
  SetClipRect(dc, nullptr);
}

// A sunken frame around a rectangle of the table.
void FrameRect(Handle dc, int index) {
  const auto& r = AnimEditorRects[std::size_t(index)];
  DrawSunkenFrame(dc, r[0], r[1], r[2], r[3]);
}

// Rectangles 0 and 1 are those BuildAboutBoxGadgets stores through SetPanel. The fill is inset by
// one on each side so that it does not cover the frame just drawn.
void PaintAboutFrames(Handle dc) {
  const Colour inside = Rgb(70, 80, 70);
  for (int index = 0; index <= 1; ++index) {
    const auto& r = AnimEditorRects[std::size_t(index)];
    DrawSunkenFrame(dc, r[0], r[1], r[2], r[3]);
    FillRectangle(dc, inside, r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1);
  }
  const auto& r = AnimEditorRects[0];
  // Drawn after the fills, which would otherwise cover its lower edge. With a line height of 16
  // the upper panel runs from y 8 to 182 and the logo frame from 8 to 119.
  DrawSunkenFrame(dc, r[0], r[1], r[2], r[1] + 111);
}

}  // namespace

// Draws the surround of the preview, not the image: a sunken frame, a grey fill and a shadow to
// the right of and below the image area. The image offsets count from the frame's top left corner.
void DrawPreviewFrame(Handle dc) {
  const int x1 = PreviewFrameRect[0], y1 = PreviewFrameRect[1];
  const int x2 = PreviewFrameRect[2], y2 = PreviewFrameRect[3];
  DrawSunkenFrame(dc, x1, y1, x2, y2);
  FillRectangle(dc, Rgb(142, 142, 142), x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  const int px = x1 + PreviewImageOffsetX;
  const int py = y1 + PreviewImageOffsetY;
  const Colour shadow = Rgb(87, 87, 87);
  // With px at 10 and a width of 100, this strip spans x 110 to 112. It starts 3 below the image's
  // top and stops just above the bottom strip, which covers the corner.
  FillRectangle(dc, shadow, px + PreviewImageWidth, py + 3, px + PreviewImageWidth + 2,
                py + PreviewImageHeight - 1);
  FillRectangle(dc, shadow, px + 3, py + PreviewImageHeight, px + PreviewImageWidth + 2,
                py + PreviewImageHeight + 2);
}

// CurrentDialogId selects what is drawn besides the gadgets, and the order decides what ends up on
// top: previews go over the gadgets, backgrounds under them.
void Win_4_Paint(const RectI& update) {
  PaintClipped(DialogHostWindow, update, [](Handle dc) {
    switch (CurrentDialogId) {
      case LightEditorDialogId:
      case MaterialEditorDialogId:
      case BackgroundEditorDialogId:
        DrawWindowGadgets(DialogHostWindow);
        if (PreviewResolution != 0) DrawPreviewFrame(dc);
        break;
      case ProfileOptionsDialogId:
        DrawWindowGadgets(DialogHostWindow);
        PaintPatternDialogPreviews(dc);
        break;
      // The panels come first because their fill would cover the logo and the gadgets.
      case AboutDialogId:
        // The logo is drawn again with its frames: a repaint between two
        // frame changes would leave the area empty for up to two seconds.
        PaintAboutFrames(dc);
        DrawAboutLogoFrame(dc);
        DrawWindowGadgets(DialogHostWindow);
        break;
      case AnimKeyEditorDialogId:
        PaintAnimEditorFrame(DialogHostWindow);
        DrawWindowGadgets(DialogHostWindow);
        break;
      case TextToolDialogId:
        DrawWindowGadgets(DialogHostWindow);
        PaintTextToolPreview(dc);
        break;
      default:
        DrawWindowGadgets(DialogHostWindow);
        break;
    }
  });
}

void Win_5_Paint(const RectI& update) {
  PaintClipped(PromptHostWindow, update, [](Handle) { DrawWindowGadgets(PromptHostWindow); });
}

void Win_8_Paint(const RectI& update) {
  PaintClipped(NestedDialogHostWindow, update, [](Handle) {
    switch (NestedDialogId) {
      case 43:
      case 47:
      case 48:
      case 55:
        DrawWindowGadgets(NestedDialogHostWindow);
        break;
      case ColourMapEditorDialogId:
        DrawWindowGadgets(NestedDialogHostWindow);
        DrawColorRange();
        break;
      default:
        break;  // a dialog of another id draws itself
    }
  });
}

// ---- Mouse and menus -----------------------------------------------------------------

void Win_4_Close(int host, bool* cancel) {
  // The window's own closing is cancelled and only a request is left, so the dialog's loop can end
  // in order and CloseDialogHost can save the position and enable the owner. Escape passes a null
  // cancel. There is room for one request: a later one from another host replaces it.
  if (cancel) *cancel = true;
  DialogCloseRequested = 255;
  DialogCloseHost = host;
}

void Win_4_MouseDown(int button, int shift, float, float) {
  if (CurrentDialogId == AnimKeyEditorDialogId) HandleAnimRulerClick(button, shift);
}

void Win_4_MouseMove() {
  UpdatePointerOverGadgets(DialogHostWindow);
  if (CurrentDialogId != LandscapeDialogId) return;
  // The landscape tool's preview leaves its slow work for the first move
  // that reaches the host, once the mouse has left the preview.
  if (LandscapePreviewPending) {
    // The preview is rendered before the snapshot is pushed. A pending snapshot is looked at only
    // here, so it waits until a preview is pending as well.
    RenderLandscapePreview(0);
    LandscapePreviewPending = 0;
    if (LandscapeSnapshotPending) {
      LandscapeSnapshotPending = 0;
      PushLandscapeSnapshot();
    }
  }
  if (LandscapeHeightPending) {
    ShowLandscapeHeightAtCursor(0, 0, 0);
    LandscapeHeightPending = 0;
  }
}

// The item number means something only to the dialog now on the host, so it is routed by dialog
// id; dialogs without a menu ignore it.
void Win_4_MenuEvent(int item) {
  switch (CurrentDialogId) {
    case AnimKeyEditorDialogId: HandleAnimEditorMenu(item); break;
    case ProjectBrowserDialogId: SelectRecentProjectFolder(item); break;
    case BackgroundEditorDialogId: SelectRecentBackgroundFolder(item); break;
    case MaterialEditorDialogId: SelectRecentMaterialFolder(item); break;
    case LandscapeDialogId: SelectRecentLandscapeFolder(item); break;
    default: break;
  }
}

void Win_5_MouseMove() { UpdatePointerOverGadgets(PromptHostWindow); }
void Win_8_MouseMove() { UpdatePointerOverGadgets(NestedDialogHostWindow); }

void Win_8_MenuEvent(int item) {
  if (NestedDialogId == ColourMapEditorDialogId) SelectRecentColorMapFolder(item);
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
    events.paint = Win_8_Paint;
    events.mouseMove = [](int, int, float, float) { Win_8_MouseMove(); };
    events.menu = Win_8_MenuEvent;
    // The nested host shares Win_4_Close but passes its own number, which keeps its request apart
    // from the main host's.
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
    // does nothing here, and the key code is left unchanged.
    events.keyDown = [host](int* keyCode, int shift) {
      if (*keyCode == VkEscape && shift == 0) Win_4_Close(host, nullptr);
    };
  }
  AddGadgetMouseHandlers(host, &events);
  return events;
}

// Gives an already open host its handlers again; OpenDialogHost sets them itself for a new window.
void AttachDialogHostEvents(int host) {
  if (FormExists(host)) SetFormEvents(host, DialogHostEvents(host));
}

// ---- The protocol ---------------------------------------------------------------------------

int DialogCaptionAndFrameHeight() {
  // OpenDialogHost takes outer sizes, so a caller adds this to the height of its content, as
  // ShowAboutBox does.
  return GetSystemMetric(MetricCaptionHeight) + GetSystemMetric(MetricFrameHeight);
}

namespace {

// A null result means the number is no dialog host; opening and closing then do nothing.
WindowId* HostWindowWord(int host) {
  if (host == DialogHostWindow) return &CurrentDialogWindow;
  if (host == NestedDialogHostWindow) return &NestedDialogWindow;
  if (host == PromptHostWindow) return &PromptWindow;
  return nullptr;
}

// The prompt host has no dialog id, so for it the call has no effect.
void SetHostDialogId(int host, int dialogId) {
  if (host == DialogHostWindow) CurrentDialogId = std::int16_t(dialogId);
  else if (host == NestedDialogHostWindow) NestedDialogId = std::int16_t(dialogId);
}

// Guards the indexing of DialogPosition. A dialog with an id outside the range is centred at each
// opening and its place is not saved.
bool RemembersPosition(int dialogId) { return dialogId >= 0 && dialogId <= DialogIdMax; }

}  // namespace

// Opens the host at its remembered or centred place and disables the owner, which makes the dialog
// modal. The caller then builds the gadgets, shows the window and ends with CloseDialogHost using
// the same owner. A return of 0 leaves the owner enabled and the host's state as it was.
WindowId OpenDialogHost(int host, int dialogId, const std::string& title, int outerWidth,
                        int outerHeight, int ownerForm) {
  WindowId* word = HostWindowWord(host);
  if (word == nullptr) return 0;
  int x = 0, y = 0;
  if (RemembersPosition(dialogId) && DialogPosition[0][std::size_t(dialogId)] != DialogNotPlaced) {
    x = DialogPosition[0][std::size_t(dialogId)];
    y = DialogPosition[1][std::size_t(dialogId)];
  } else {
    const int screenWidth = ScreenWidth > 0 ? ScreenWidth : GetSystemMetric(MetricScreenWidth);
    const int screenHeight = ScreenHeight > 0 ? ScreenHeight : GetSystemMetric(MetricScreenHeight);
    // An outer width of 400 on a screen 1920 wide gives x = 760.
    x = int(std::nearbyint((screenWidth - outerWidth) / 2.0));
    y = int(std::nearbyint((screenHeight - outerHeight) / 2.0));
  }
  const int owner = FormExists(ownerForm) ? ownerForm : 0;
  const WindowId window =
      OpenForm(host, title, x, y, outerWidth, outerHeight, FormDialogStyle, owner, UiWindowBack);
  if (window == 0) return 0;
  SetFormEvents(host, DialogHostEvents(host));
  *word = window;
  // Set before events are pumped again, since the paint and menu handlers choose by this id.
  SetHostDialogId(host, dialogId);
  if (owner != 0) EnableWindow(owner, false);
  // A request left from an earlier dialog on this host would end the new one at once.
  ClearDialogCloseRequest(host);
  return window;
}

void CloseDialogHost(int host, int dialogId, int ownerForm) {
  WindowId* word = HostWindowWord(host);
  if (word == nullptr) return;
  // The owner is enabled before the host goes away: Windows does not activate a disabled window
  // and could bring another program to the front instead.
  if (FormExists(ownerForm)) {
    EnableWindow(ownerForm, true);
    ActivateForm(ownerForm);
  }
  if (FormExists(host)) {
    DeleteWindowGadgets(host);
    if (RemembersPosition(dialogId)) {
      // Read while the window still exists; left and top return as x and y at the next opening.
      const RectI placed = GetWindowRect(host);
      DialogPosition[0][std::size_t(dialogId)] = placed.left;
      DialogPosition[1][std::size_t(dialogId)] = placed.top;
    }
    CloseForm(host);
  }
  *word = 0;
  // The state is reset even if the window was already gone, so no handler takes the old dialog for
  // the current one.
  SetHostDialogId(host, 0);
  ClearDialogCloseRequest(host);
}

void RunDialogHostLoop(int host, int helpContext,
                       const std::function<bool(int message, int command)>& handle,
                       const std::function<bool()>& onClose) {
  ClearDialogCloseRequest(host);
  bool shown = false;
  RunGadgetLoop(host, handle, [&]() {
    // The window is shown on the first pass, after the caller has built its gadgets, so it does
    // not appear half filled.
    if (!shown && FormExists(host)) {
      ShowForm(host, ShowNormal);
      shown = true;
    }
    if (DialogLoopPassHook) DialogLoopPassHook(host);
    if (helpContext != 0 && KeyMessage == MessageKeyDown && KeyCode == VkF1)
      ShowHelp(HelpContextCode, helpContext);
    // Without onClose a close request ends the loop; with it, the callback's result decides.
    if (TakeDialogCloseRequest(host)) return onClose ? onClose() : false;
    return FormExists(host);
  });
}

}  // namespace hv
