// Gadget polling, the press state machine, the keyboard and the paint of
// every gadget of a window.
//
// Contents: helpers / polling / press / keyboard / paint
#include "ui/gadget_input.h"

#include <cmath>
#include <string>

#include "core/draw_utils.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- Helpers -------------------------------------------------------------------

double GadgetClockMs() { return std::round(TimerSeconds() * 1000.0); }

void ResetGadgetPressState() {
  GadgetPressHeld = 0;
  GadgetPressPart = 0;
  GadgetHeldId = 0;
  GadgetHeldWindow = 0;
  GadgetPressedDrawn = 0;
  GadgetEditPending = 0;
  GadgetButtonWasDown = 0;
  GadgetRepeatTime = 0;
  GadgetRepeatInterval = 0;
  GadgetRepeatCount = 0;
}

namespace {

bool IsRadio(int id) { return (GadgetStyle[id] & ButtonStyleRadio) != 0; }
bool IsCheckBox(int id) { return (GadgetStyle[id] & ButtonStyleCheckBox) != 0; }

bool Contains(int id, int x, int y) {
  return x >= GadgetLeft[id] && x <= GadgetRight[id] && y >= GadgetTop[id] && y <= GadgetBottom[id];
}

int RowCommand(int id) {
  int row = GadgetRegistryRow(id);
  return row ? GadgetRegistry[row][RegistryCommand] : 0;
}

// A field that Tab and the shortcut letters may open: enabled, and for a
// number field with a value box.
bool IsEditableField(int id) {
  if (!GadgetEnabled[id]) return false;
  const int kind = GadgetKind[id];
  if (kind == GadgetKindValueField || kind == GadgetKindTextField) return true;
  return kind == GadgetKindNumberField && !GadgetValueText[id].empty();
}

// Runs the edit of a field and reports a changed text: as text for a text
// field, as its number otherwise. An unchanged text is only shown again.
bool EditField(WindowId window, int id) {
  const std::string before = GadgetValueText[id];
  const std::string after = EditFieldGadgetText(window, id);
  if (after == before) {
    SetFieldGadgetText(id, before);
    return false;
  }
  if (GadgetKind[id] == GadgetKindTextField)
    GadgetResultText = after;
  else
    GadgetResultNumber = NumberOfText(after);
  GadgetLastEdited = id;
  GadgetPressPart = PressFieldEdited;
  return true;
}

// Starts a held press on a part; the repeating parts start their schedule.
void StartPress(WindowId window, int gadget, int command, int part) {
  GadgetHeldId = gadget;
  GadgetClickedCommand = std::int16_t(command);
  GadgetPressPart = std::int16_t(part);
  GadgetHeldWindow = window;
  GadgetPressHeld = 1;
  GadgetRepeatTime = GadgetClockMs();
  GadgetRepeatCount = 0;
  GadgetRepeatInterval = 0;
}

// Draws the held part in its normal look again.
void DrawHeldPartNormal(int part, bool keepCheckedButton) {
  const int id = GadgetHeldId;
  if (!GadgetIdInRange(id)) return;
  Handle dc = WindowDc(GadgetHeldWindow);
  if (!dc) return;
  switch (part) {
    case PressStepperDown:
    case PressStepperUp: DrawNumberFieldStepper(dc, id, part, DrawStateNormal); break;
    case PressDial: DrawDialGadgetFrame(dc, id, DrawStateNormal); break;
    case PressButton:
      if (!keepCheckedButton) DrawButtonGadget(dc, id, DrawStateNormal);
      break;
    default: break;
  }
}

// The press of one part with the button rule: a held press activates only
// on its own part; a new press starts and activates at once.
bool PressPart(WindowId window, int gadget, int command, int part, bool held) {
  if (held) return GadgetPressPart == part && gadget == GadgetHeldId;
  StartPress(window, gadget, command, part);
  return true;
}

// Draws the part pressed unless it is already, and unless another part is
// held.
template <typename Draw>
void ShowPressed(int part, bool held, Draw draw) {
  if (GadgetPressedDrawn || (held && GadgetPressPart != part)) return;
  draw();
  GadgetPressedDrawn = 1;
}

// The press on a number field at (x, y).
bool PressNumberField(WindowId window, int gadget, int command, int x, int y, bool held) {
  const GadgetRecord& record = GadgetRecords[gadget];
  if (x >= GadgetValueLeft[gadget] && x <= GadgetValueRight[gadget] && !held) {
    // An empty value text means no value box: nothing to edit.
    if (GadgetValueText[gadget].empty()) return false;
    if (!EditField(window, gadget)) return false;
    GadgetHeldId = gadget;
    GadgetClickedCommand = std::int16_t(command);
    GadgetHeldWindow = window;
    return true;
  }
  if (x < record.stepperLeft || x > record.stepperRight) return false;
  const bool inUp = y >= record.upArrowTop && y <= record.upArrowBottom;
  const bool inDown = y >= record.downArrowTop && y <= record.downArrowBottom;
  int part = -1;
  if (inUp && !inDown) part = PressStepperUp;
  else if (inDown) part = PressStepperDown;
  if (part < 0) return false;
  ShowPressed(part, held, [&] { DrawNumberFieldStepper(WindowDc(window), gadget, part, DrawStatePressed); });
  const bool activated = PressPart(window, gadget, command, part, held);
  if (activated && !GadgetValueText[gadget].empty()) {
    const double value = NumberOfText(GadgetValueText[gadget]);
    GadgetResultNumber = part == PressStepperUp ? value + record.step : value - record.step;
  }
  return activated;
}

bool PressSlider(WindowId window, int gadget, int command, int x, bool held) {
  const GadgetRecord& record = GadgetRecords[gadget];
  const int thumb = record.thumbLeft;
  if ((x >= thumb && x <= thumb + GadgetThumbWidth - 1) ||
      (held && GadgetPressPart == PressSliderThumb)) {
    const bool activated = PressPart(window, gadget, command, PressSliderThumb, held);
    if (activated) GadgetResultNumber = GetSliderValueAtPoint(gadget, x);
    return activated;
  }
  if (x > GadgetLeft[gadget] && x < thumb) {
    const bool activated = PressPart(window, gadget, command, PressSliderTrackLeft, held);
    if (activated) GadgetResultNumber = std::max(record.value - record.step, record.minimum);
    return activated;
  }
  if (x > thumb + GadgetThumbWidth - 1 && x < GadgetRight[gadget]) {
    const bool activated = PressPart(window, gadget, command, PressSliderTrackRight, held);
    if (activated) GadgetResultNumber = std::min(record.value + record.step, record.maximum);
    return activated;
  }
  return false;
}

bool IsRepeatingPart(int part) {
  return part == PressStepperDown || part == PressStepperUp || part == PressSliderTrackLeft ||
         part == PressSliderTrackRight;
}

// One step of the auto-repeat schedule: at once, again after 400 ms, then
// every 80 ms for ten steps, then every 40 ms. False while the wait runs.
bool TakeRepeatStep() {
  const double now = GadgetClockMs();
  if (GadgetRepeatInterval != 0 && now - GadgetRepeatTime <= GadgetRepeatInterval) return false;
  ++GadgetRepeatCount;
  if (GadgetRepeatCount == 1) GadgetRepeatInterval = 400;
  if (GadgetRepeatCount == 2) GadgetRepeatInterval = 80;
  if (GadgetRepeatCount > 11) {
    GadgetRepeatCount = 11;
    GadgetRepeatInterval = 40;
  }
  GadgetRepeatTime = now;
  return true;
}

}  // namespace

// ---- Polling -------------------------------------------------------------------------

bool PollGadgetClick(WindowId window) {
  const int buttons = DispatchedMouseButtons();
  int target = 0;
  int command = 0;
  int kind = 0;
  PointI screen;
  if (FormIsActive(FormOfWindow(window)) && WindowUnderCursor(window)) {
    screen = CursorPosition();
    PointI client = ScreenToClient(window, screen);
    PopupPoint = client;
    if (GadgetPressHeld && GadgetPressPart == PressSliderThumb && GadgetHeldWindow == window) {
      // A thumb drag keeps its slider wherever the pointer goes.
      target = GadgetHeldId;
      command = GadgetClickedCommand;
      kind = GadgetKindSlider;
    } else {
      for (int row = 1; row <= GadgetCount; ++row) {
        if (GadgetRegistry[row][RegistryWindow] != window) continue;
        const int id = GadgetRegistry[row][RegistryId];
        if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) continue;
        const int rowKind = GadgetRegistry[row][RegistryKind];
        if (!GadgetKindClickable(rowKind)) continue;
        if (!Contains(id, client.x, client.y)) continue;
        // A number field's caption does not react.
        if (rowKind == GadgetKindNumberField && client.x < GadgetCaptionRight[id]) continue;
        target = id;
        command = GadgetRegistry[row][RegistryCommand];
        kind = rowKind;
        break;
      }
    }
  }
  UpdateGadgetHighlight(window, target, kind, buttons);
  UpdateGadgetTooltip(window, target, screen.x, screen.y, buttons);
  if (!GadgetButtonWasDown &&
      ((buttons == ButtonLeft && target != 0) || GadgetPressHeld || GadgetEditPending))
    return HandleGadgetPress(window, target, command, kind, buttons);
  // A press that began where none could start holds off every press until
  // all buttons are up, so dragging onto a gadget starts nothing.
  GadgetButtonWasDown = buttons != 0 ? 1 : 0;
  return false;
}

// ---- Press ------------------------------------------------------------------------------

bool HandleGadgetPress(WindowId window, int gadget, int command, int kind, int buttons) {
  bool activated = false;
  const bool held = GadgetPressHeld != 0;

  if (GadgetEditPending) {
    // The field may have gone with its window since the key chose it.
    const int id = GadgetHeldId;
    const bool live = GadgetIdInRange(id) && GadgetInUse[id] && GetGadgetWindow(id) == GadgetHeldWindow;
    if (live && GadgetEnabled[id] && EditField(GadgetHeldWindow, id)) {
      GadgetClickedCommand = std::int16_t(RowCommand(id));
      activated = true;
    }
    GadgetEditPending = 0;
  } else if (((held && GadgetPressPart == PressButton) || buttons == ButtonLeft) &&
             GadgetIdInRange(gadget) && GadgetEnabled[gadget] &&
             (!held || gadget == GadgetHeldId)) {
    const int x = PopupPoint.x;
    const int y = PopupPoint.y;
    Handle dc = WindowDc(window);
    switch (kind) {
      case GadgetKindNumberField:
        activated = PressNumberField(window, gadget, command, x, y, held);
        break;
      case GadgetKindValueField:
      case GadgetKindTextField:
        if (!held && x >= GadgetValueLeft[gadget] && x <= GadgetValueRight[gadget] &&
            EditField(window, gadget)) {
          GadgetHeldId = gadget;
          GadgetClickedCommand = std::int16_t(command);
          GadgetHeldWindow = window;
          activated = true;
        }
        break;
      case GadgetKindButton:
        activated = PressPart(window, gadget, command, PressButton, held);
        ShowPressed(PressButton, held, [&] {
          GadgetPressedDrawn = 1;
          DrawButtonGadget(dc, gadget, DrawStatePressed);
        });
        break;
      case GadgetKindDial:
        activated = PressPart(window, gadget, command, PressDial, held);
        GadgetResultNumber = GetDialAngleAtPoint(gadget, x, y);
        ShowPressed(PressDial, held, [&] {
          GadgetPressedDrawn = 1;
          DrawDialGadgetFrame(dc, gadget, DrawStatePressed);
        });
        break;
      case GadgetKindSlider:
        activated = PressSlider(window, gadget, command, x, held);
        break;
      default: break;
    }
  }

  // The normal look comes back when the pointer left the part or the
  // button was released.
  if (GadgetPressedDrawn && GadgetPressHeld && (!activated || buttons == 0)) {
    GadgetPressedDrawn = 0;
    const int id = GadgetHeldId;
    const bool releasingMark = activated && buttons == 0 && GadgetPressPart == PressButton &&
                               GadgetIdInRange(id) && (IsRadio(id) || IsCheckBox(id));
    DrawHeldPartNormal(GadgetPressPart, releasingMark);
  }

  // A button reports on release only.
  if (buttons != 0 && GadgetPressHeld && GadgetPressPart == PressButton) activated = false;

  if (buttons == 0 && GadgetPressHeld) {
    GadgetPressHeld = 0;
    if (GadgetPressPart != PressButton) {
      // Steppers, sliders and dials report while held, not on release.
      activated = false;
    } else if (activated && GadgetIdInRange(GadgetHeldId)) {
      if (IsRadio(GadgetHeldId))
        SelectRadioGadget(GadgetHeldId, 1);
      else if (IsCheckBox(GadgetHeldId))
        ToggleGadgetChecked(GadgetHeldId, 1);
    }
  }

  if (GadgetPressHeld && activated && IsRepeatingPart(GadgetPressPart) && !TakeRepeatStep())
    activated = false;
  return activated;
}

// ---- Keyboard ---------------------------------------------------------------------------

namespace {

// The upper case of a character of the Western code page.
int UpperCase(int c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x9F;
  return c;
}

// The shortcut letter of a caption: the character after its first "&",
// 0 for none.
int ShortcutOf(const std::string& caption) {
  std::size_t amp = caption.find('&');
  if (amp == std::string::npos || amp + 1 >= caption.size()) return 0;
  return UpperCase(static_cast<unsigned char>(caption[amp + 1]));
}

void OpenFieldByKeyboard(WindowId window, int id) {
  GadgetEditPending = 1;
  GadgetHeldId = id;
  GadgetHeldWindow = window;
}

// Tab: the next editable field of the window after the one edited last
// (backwards with Shift), wrapping round; a lone field follows itself.
bool OpenNextField(WindowId window) {
  int start = 0;
  if (GadgetLastEdited) {
    int row = GadgetRegistryRow(GadgetLastEdited);
    if (row && GadgetRegistry[row][RegistryWindow] == window) start = row;
  }
  GadgetLastEdited = 0;
  auto candidate = [window](int row) {
    if (row < 1 || row > GadgetCount || GadgetRegistry[row][RegistryWindow] != window) return 0;
    const int id = GadgetRegistry[row][RegistryId];
    return GadgetIdInRange(id) && IsEditableField(id) ? id : 0;
  };
  int found = 0;
  if (ShiftDown) {
    for (int row = start - 1; row >= 1 && !found; --row) found = candidate(row);
    for (int row = GadgetCount; row >= start && !found; --row) found = candidate(row);
  } else {
    for (int row = start + 1; row <= GadgetCount && !found; ++row) found = candidate(row);
    for (int row = 1; row <= start && !found; ++row) found = candidate(row);
  }
  if (!found) return false;
  OpenFieldByKeyboard(window, found);
  return true;
}

}  // namespace

void HandleGadgetKeys(WindowId window, int* message, int* command) {
  *message = 0;
  *command = -1;
  if (KeyMessage != MessageChar) return;
  bool done = false;
  if (KeyCode == VkReturn) {
    for (int row = 1; row <= GadgetCount && !done; ++row) {
      if (GadgetRegistry[row][RegistryWindow] != window) continue;
      const int id = GadgetRegistry[row][RegistryId];
      if (!GadgetIdInRange(id) || GadgetKind[id] != GadgetKindButton || !GadgetEnabled[id] ||
          !(GadgetStyle[id] & ButtonStyleDefault))
        continue;
      *command = GadgetRegistry[row][RegistryCommand];
      FlashButtonGadget(id);
      done = true;
    }
  } else if (KeyCode == VkTab) {
    done = OpenNextField(window);
  } else {
    const int key = UpperCase(KeyCode);
    for (int row = 1; row <= GadgetCount && !done; ++row) {
      if (GadgetRegistry[row][RegistryWindow] != window) continue;
      const int id = GadgetRegistry[row][RegistryId];
      if (!GadgetIdInRange(id) || !GadgetEnabled[id]) continue;
      const int kind = GadgetKind[id];
      const bool field = kind == GadgetKindNumberField || kind == GadgetKindValueField ||
                         kind == GadgetKindTextField;
      if (kind != GadgetKindButton && !field) continue;
      const int letter = ShortcutOf(GadgetCaption[id]);
      if (letter == 0 || letter != key) continue;
      if (kind == GadgetKindButton) {
        *command = GadgetRegistry[row][RegistryCommand];
        if (IsRadio(id))
          SelectRadioGadget(id, 1);
        else if (IsCheckBox(id))
          ToggleGadgetChecked(id, 1);
        else
          FlashButtonGadget(id);
        done = true;
      } else if (IsEditableField(id)) {
        // A number field without a value box has nothing to edit.
        OpenFieldByKeyboard(window, id);
        done = true;
      }
    }
  }
  if (done) *message = GadgetCommandMessage;
}

// ---- Paint --------------------------------------------------------------------------------

void DrawWindowGadgets(WindowId window) {
  if (GadgetCount == 0) return;
  Handle dc = WindowDc(window);
  if (!dc) return;
  for (int row = 1; row <= GadgetCount; ++row) {
    if (GadgetRegistry[row][RegistryWindow] != window) continue;
    const int id = GadgetRegistry[row][RegistryId];
    if (!GadgetIdInRange(id)) continue;
    switch (GadgetRegistry[row][RegistryKind]) {
      case GadgetKindNumberField: DrawNumberFieldGadget(dc, id); break;
      case GadgetKindValueField:
      case GadgetKindTextField: DrawTextFieldGadget(dc, id); break;
      case GadgetKindSlider: DrawSliderGadget(dc, id); break;
      case GadgetKindDial: DrawDialGadget(dc, id); break;
      case GadgetKindLabel: DrawLabelGadget(dc, id); break;
      case GadgetKindSeparator: DrawSeparatorGadget(dc, id); break;
      case GadgetKindColourRamp: DrawColourRampGadget(dc, id); break;
      case GadgetKindText: DrawTextGadget(dc, id); break;
      case GadgetKindTextBox: DrawTextBoxGadget(dc, id); break;
      case GadgetKindPicture: DrawPictureGadget(dc, id); break;
      case GadgetKindButton: DrawButtonGadget(dc, id, DrawStateNormal); break;
      default: break;
    }
  }
  // A checked tab is open toward the panel below it.
  int tabs = 0;
  for (int row = 1; row <= GadgetCount && tabs < 2; ++row) {
    const int id = GadgetRegistry[row][RegistryId];
    if (GadgetRegistry[row][RegistryWindow] != window || !GadgetIdInRange(id)) continue;
    if (GadgetKind[id] != GadgetKindButton || !(GadgetStyle[id] & ButtonStyleTab) ||
        GadgetChecked[id] != 1)
      continue;
    ++tabs;
    const int left = GadgetLeft[id];
    const int right = GadgetRight[id];
    const int bottom = GadgetBottom[id];
    DrawLine(dc, PenSolid, UiFaceRgb, left + 2, bottom + 1, right, bottom + 1);
    DrawLine(dc, PenSolid, UiFaceRgb, left + 2, bottom + 2, right, bottom + 2);
    SetPixel(dc, left + 1, bottom + 1, UiHighlightRgb);
  }
  if (GadgetHoverActive) UpdateGadgetHighlight(GadgetHoverWindow, 0, 0, 0);
}

}  // namespace hv
