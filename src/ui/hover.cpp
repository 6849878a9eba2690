// The hover highlight and the tooltips.
//
// Contents: the tooltip form / hover looks / hover / tooltips
#include "ui/hover.h"

#include <algorithm>
#include <string>

#include "core/draw_utils.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- The tooltip form ---------------------------------------------------------------

namespace {
constexpr Colour TooltipBack = Rgb(255, 255, 225);
}  // namespace

void LoadTooltipForm() {
  if (TooltipWindow && FormExists(TooltipWindow)) return;
  TooltipWindow = OpenForm(TooltipFormNumber, "", 0, 0, 8, 8,
                           FormBorderless | FormTopmost | FormNoActivate | FormToolWindow,
                           0, TooltipBack);
  FormEvents events;
  events.paint = [](const RectI&) { frm1_Paint(); };
  SetFormEvents(TooltipFormNumber, std::move(events));
  HideForm(TooltipFormNumber);
}

void CloseTooltipForm() {
  if (TooltipVisible) HideGadgetTooltip();
  if (TooltipWindow && FormExists(TooltipWindow)) CloseForm(TooltipWindow);
  TooltipWindow = 0;
}

void frm1_Paint() {
  if (!TooltipWindow || !FormExists(TooltipWindow)) return;
  Handle dc = WindowDc(TooltipWindow);
  for (int row = 1; row <= GadgetCount; ++row)
    if (GadgetRegistry[row][RegistryWindow] == TooltipWindow)
      DrawGadgetTooltip(dc, GadgetRegistry[row][RegistryId]);
}

void DrawGadgetTooltip(Handle dc, int id) {
  if (!GadgetIdInRange(id)) return;
  const int left = GadgetLeft[id], top = GadgetTop[id];
  const int right = GadgetRight[id], bottom = GadgetBottom[id];
  DrawRectOutlineRgb(dc, PenSolid, 0, 0, 0, 0, 0, right + 2, bottom + 2);
  FillRectangle(dc, TooltipBack, left + 1, top + 1, right + 1, bottom + 1);
  // Drawn as measured: an "&" in a tooltip is a character.
  int oldMode = SetBackgroundMode(dc, Opaque);
  DrawTextInRect(dc, left + 1, top + 2, right + 1, bottom + 1, Rgb(0, 0, 0), TooltipBack,
                 GadgetCaption[id], TextCentre | TextNoPrefix | TextSingleLine);
  SetBackgroundMode(dc, oldMode);
}

// ---- Hover looks ------------------------------------------------------------------------

namespace {

bool IsHoverCandidate(int id, int kind) {
  if (kind == GadgetKindDial) return true;
  if (kind != GadgetKindButton) return false;
  const int style = GadgetStyle[id];
  if (!(style & (ButtonStyleImage | ButtonStyleCaptionColoured | ButtonStyleText | ButtonStyleFlat)))
    return false;
  return !((style & ButtonStyleRadio) && GadgetChecked[id] == 1);
}

Colour OrDefault(std::int32_t colour, Colour fallback) {
  return colour == DefaultGadgetColour ? fallback : Colour(colour);
}

// The flat item's face with its caption, in the given colours.
void DrawFlatFace(Handle dc, int id, Colour back, Colour text) {
  const int left = GadgetLeft[id], top = GadgetTop[id];
  const int right = GadgetRight[id], bottom = GadgetBottom[id];
  FillRectangle(dc, back, left, top, right, bottom);
  int oldMode = SetBackgroundMode(dc, Transparent);
  DrawTextInRect(dc, left + UiCharWidth, top, right, bottom, text, back, GadgetCaption[id], TextLeft);
  SetBackgroundMode(dc, oldMode);
}

void DrawHighlight(Handle dc, int id) {
  const GadgetRecord& record = GadgetRecords[id];
  const int left = GadgetLeft[id], top = GadgetTop[id];
  const int right = GadgetRight[id], bottom = GadgetBottom[id];
  if (GadgetKind[id] == GadgetKindDial) {
    DrawRectOutline(dc, PenSolid, UiFaceRgb, left + 1, top + 1, right - 1, bottom - 1);
    return;
  }
  const int style = GadgetStyle[id];
  if (style & ButtonStyleFlat) {
    DrawFlatFace(dc, id, GetSystemColour(ColourHighlight), GetSystemColour(ColourHighlightText));
  } else if (style & ButtonStyleText) {
    DrawLine(dc, PenSolid, OrDefault(record.textColour, UiTextRgb), left, bottom, right, bottom);
  } else {
    DrawBitmapButtonGadget(id, dc, DrawStateNormal, false, true);
  }
}

void DrawWithoutHighlight(Handle dc, int id) {
  const GadgetRecord& record = GadgetRecords[id];
  const int left = GadgetLeft[id], top = GadgetTop[id];
  const int right = GadgetRight[id], bottom = GadgetBottom[id];
  if (GadgetKind[id] == GadgetKindDial) {
    DrawRaisedFrame(dc, left + 1, top + 1, right - 1, bottom - 1);
    return;
  }
  const int style = GadgetStyle[id];
  if (style & ButtonStyleFlat) {
    if (record.backColour == DefaultGadgetColour && record.textColour == DefaultGadgetColour)
      DrawFlatFace(dc, id, GetSystemColour(ColourButtonFace), GetSystemColour(ColourButtonText));
    else
      DrawFlatFace(dc, id, Colour(record.backColour), Colour(record.textColour));
  } else if (style & ButtonStyleText) {
    DrawLine(dc, PenSolid, OrDefault(record.backColour, UiFaceRgb), left, bottom, right, bottom);
  } else if (style & ButtonStyleImage) {
    DrawBitmapButtonGadget(id, dc, DrawStateNormal, false, false);
  } else {
    // A caption-coloured button has a face of its own, which the image
    // button's drawer does not make, and leaves its outermost ring to the
    // window: the ring gets the window's background back, the face its own
    // drawer.
    DrawRectOutline(dc, PenSolid, FormBackground(FormOfWindow(GadgetHoverWindow)), left, top, right,
                    bottom);
    DrawButtonGadget(dc, id, DrawStateNormal);
  }
}

// Removes the recorded highlight in its own window.
void RemoveHighlight() {
  const int id = GadgetHoverId;
  GadgetHoverActive = 0;
  if (!GadgetIdInRange(id) || !GadgetInUse[id] || GadgetRecords[id].hidden) return;
  Handle dc = WindowDc(GadgetHoverWindow);
  if (dc) DrawWithoutHighlight(dc, id);
}

}  // namespace

// ---- Hover ----------------------------------------------------------------------------------

void UpdateGadgetHighlight(WindowId window, int gadget, int kind, int buttons) {
  if (!GadgetHoverActive) {
    if (MenuCommandFromMenuBar || !GadgetIdInRange(gadget) || GadgetPressedDrawn ||
        GadgetPressHeld || !GadgetEnabled[gadget] || GadgetRecords[gadget].hidden)
      return;
    if (!IsHoverCandidate(gadget, kind)) return;
    Handle dc = WindowDc(window);
    if (!dc) return;
    // A radio selection that redraws takes the highlight away through this.
    if (!RemoveGadgetHoverHighlight) RemoveGadgetHoverHighlight = RemoveHighlight;
    GadgetHoverId = gadget;
    GadgetHoverWindow = window;
    DrawHighlight(dc, gadget);
    GadgetHoverActive = 1;
    return;
  }
  // The highlight stays while the mouse rests on its gadget with no button
  // down, or with a button that went down elsewhere.
  if (gadget == GadgetHoverId && !GadgetPressHeld && (buttons == 0 || GadgetButtonWasDown)) return;
  RemoveHighlight();
}

// ---- Tooltips -------------------------------------------------------------------------------

void HideGadgetTooltip() {
  TooltipPending = 0;
  TooltipVisible = 0;
  TooltipHiddenTime = GadgetClockMs();
  TooltipDismissedGadget = TooltipGadget;
  if (TooltipWindow && FormExists(TooltipWindow)) HideForm(TooltipWindow);
  // The label's id may have been handed out anew after the tables were
  // cleared: only a label on the tooltip form is ours to delete.
  if (TooltipLabel && GetGadgetWindow(TooltipLabel) == TooltipWindow) DeleteGadget(TooltipLabel);
  TooltipLabel = 0;
}

namespace {

// Sizes the tooltip form to the text, places it below the pointer (above
// it near the bottom of the screen, left of it near the right edge) and
// shows it without taking the activation.
void ShowTooltip(int gadget, int screenX, int screenY) {
  if (!TooltipWindow || !FormExists(TooltipWindow)) LoadTooltipForm();
  const std::string& text = GadgetTooltip[gadget];
  Handle dc = WindowDc(TooltipWindow);
  SizeI extent = GetTextExtent(dc, text);
  const int w = extent.width + 8;
  const int h = extent.height + 4;
  int y = screenY + 20;
  if (screenY + h + 20 > GetSystemMetric(MetricFullScreenHeight)) y = screenY - 20;
  // A text wider than the screen starts at its left edge.
  const int x = std::max(0, std::min(screenX, GetSystemMetric(MetricScreenWidth) - w));
  MoveForm(TooltipWindow, x, y, w, h);
  Invalidate(TooltipWindow, nullptr, true);
  if (TooltipLabel && GetGadgetWindow(TooltipLabel) == TooltipWindow) DeleteGadget(TooltipLabel);
  TooltipLabel = CreateLabelGadget(TooltipWindow, 0, 0, w - 2, h - 2, text, AlignLeft,
                                   LabelStyleFramed);
  // With every gadget id taken there is no label to show: no empty box.
  if (TooltipLabel) ShowForm(TooltipWindow, ShowNoActivate);
}

}  // namespace

void UpdateGadgetTooltip(WindowId window, int gadget, int screenX, int screenY, int buttons) {
  (void)window;
  bool onTooltipGadget = false;
  const double now = GadgetClockMs();
  if (buttons == 0 && KeyMessage == 0 && !GadgetPressHeld) {
    if (GadgetIdInRange(gadget) && !GadgetRecords[gadget].hidden &&
        !GadgetTooltip[gadget].empty()) {
      onTooltipGadget = true;
      if (TooltipVisible) {
        if (now - TooltipTime > TooltipShowMs || TooltipGadget != gadget) HideGadgetTooltip();
      } else if (gadget == TooltipDismissedGadget) {
        // Shown once already: not again until the mouse has left.
      } else if (!TooltipPending) {
        TooltipPending = 1;
        TooltipGadget = gadget;
        // Right after another tooltip went, the next one comes quickly.
        TooltipTime = now - TooltipHiddenTime < TooltipQuickDelayMs
                          ? now - (TooltipDelayMs - TooltipQuickDelayMs)
                          : now;
      } else if (TooltipGadget == gadget) {
        if (now - TooltipTime >= TooltipDelayMs) {
          ShowTooltip(gadget, screenX, screenY);
          TooltipVisible = 1;
          TooltipTime = now;
        }
      } else {
        TooltipPending = 0;
      }
    } else {
      TooltipDismissedGadget = 0;
    }
  }
  if (TooltipVisible && !onTooltipGadget)
    HideGadgetTooltip();
  else if (!onTooltipGadget)
    TooltipPending = 0;
}

void ResetHoverState() {
  if (TooltipVisible || TooltipLabel) HideGadgetTooltip();
  TooltipPending = 0;
  TooltipVisible = 0;
  TooltipGadget = 0;
  TooltipTime = 0;
  TooltipDismissedGadget = 0;
  TooltipHiddenTime = -1e9;
  GadgetHoverActive = 0;
  GadgetHoverId = 0;
  GadgetHoverWindow = 0;
}

}  // namespace hv
