// Field gadgets: layout, the value setter, the edit box loop and drawing.
//
// Contents: helpers / creators / value setter / edit box / drawers
#include "ui/fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/draw_utils.h"
#include "core/numbers.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"

namespace hv {

// ---- Helpers -------------------------------------------------------------------

namespace {

bool IsField(int id) {
  if (!GadgetIdInRange(id)) return false;
  int kind = GadgetKind[std::size_t(id)];
  return kind == GadgetKindNumberField || kind == GadgetKindValueField ||
         kind == GadgetKindTextField;
}

// The pixel width of a caption in layout units: one unit per character, the
// "&" of a shortcut letter not counted. Our interface font is wider for its
// average character than the one the units were made for, so a short
// caption of wide letters ("Name", "Max") would lose its last letter: the
// area then grows just enough for the text between its left margin and the
// caption's right edge, as the drawer places it.
int CaptionWidth(WindowId window, std::string_view caption) {
  if (caption.empty()) return 0;
  int length = int(caption.size());
  if (caption.find('&') != std::string_view::npos) --length;
  const int units = RoundToInt32(length * double(UiCharWidth) + 1);
  const int text = GetGadgetTextWidth(window, caption) - 2 * UiCharWidth;
  return std::max(units, UiCharWidth / 2 + text + 1);
}

// The x of a gadget W pixels wide placed against a reference gadget by an
// alignment and an offset in character widths.
int AlignedX(int referenceId, int alignment, double offset, int width) {
  const int refLeft = GadgetLeft[std::size_t(referenceId)];
  const int refWidth = GadgetRight[std::size_t(referenceId)] - refLeft + 1;
  switch (alignment) {
    case 1: return refLeft + (refWidth - width) / 2;
    case 2: return RoundToInt32(refLeft + refWidth - width - offset * UiCharWidth);
    default: return RoundToInt32(refLeft + offset * UiCharWidth);
  }
}

// The value box and the stepper of a number field from the running x
// (positions relative to the gadget); returns the new running x.
int LayOutValueBoxAndStepper(int id, int w, bool hasValueBox) {
  GadgetRecord& record = GadgetRecords[std::size_t(id)];
  if (hasValueBox) {
    GadgetValueLeft[std::size_t(id)] = std::int16_t(w + 2);
    w += RoundToInt32(2.0 * GetSystemMetric(MetricFrameWidth) + 2) +
         RoundToInt32(record.fieldLength * double(DigitTextWidth));
    GadgetValueRight[std::size_t(id)] = std::int16_t(w);
    w += 4;
  } else {
    GadgetValueLeft[std::size_t(id)] = std::int16_t(w);
    GadgetValueRight[std::size_t(id)] = std::int16_t(w);
    w += 1;
  }
  record.stepperLeft = w;
  w += UiLineHeight - 1;
  record.stepperRight = w;
  return w + 1;
}

// The arrow rows of a number field: each arrow n = (height - 2) / 2 rows,
// the down arrow one row lower when the height is odd, leaving a row for
// the line between them.
void LayOutArrows(int id) {
  GadgetRecord& record = GadgetRecords[std::size_t(id)];
  const int top = GadgetTop[std::size_t(id)];
  const int height = GadgetBottom[std::size_t(id)] - top + 1;
  const int n = (height - 2) / 2;
  record.upArrowTop = top + 1;
  record.upArrowBottom = top + n;
  record.downArrowTop = record.upArrowBottom + ((height % 2) ? 2 : 1);
  record.downArrowBottom = record.downArrowTop + n - 1;
}

void ShiftField(int id, int dx) {
  auto shift = [dx](auto& table, int i) { table[std::size_t(i)] = std::int16_t(table[std::size_t(i)] + dx); };
  shift(GadgetLeft, id);
  shift(GadgetRight, id);
  shift(GadgetCaptionLeft, id);
  shift(GadgetCaptionRight, id);
  shift(GadgetValueLeft, id);
  shift(GadgetValueRight, id);
  if (GadgetKind[std::size_t(id)] == GadgetKindNumberField) {
    GadgetRecords[std::size_t(id)].stepperLeft += dx;
    GadgetRecords[std::size_t(id)].stepperRight += dx;
  }
}

// Creation steps shared by the three kinds: the registry entry, the texts,
// the rows and the record fields every field has.
int BeginField(WindowId window, int command, int kind, int colourVariant, int fieldLength, int y,
               std::string_view caption, std::string_view valueText, int charSet) {
  int id = BeginGadget(window, command, kind);
  if (id == 0) return 0;
  GadgetCaption[std::size_t(id)] = std::string(caption);
  GadgetValueText[std::size_t(id)] = std::string(valueText);
  GadgetCharSet[std::size_t(id)] = charSet;
  GadgetRecord& record = GadgetRecords[std::size_t(id)];
  record.colourVariant = colourVariant;
  record.fieldLength = std::int16_t(fieldLength);
  GadgetTop[std::size_t(id)] = std::int16_t(y);
  GadgetBottom[std::size_t(id)] = std::int16_t(y + UiLineHeight + 3);
  GadgetLeft[std::size_t(id)] = 0;
  GadgetCaptionLeft[std::size_t(id)] = 1;
  return id;
}

Colour MeanColour(Colour a, Colour b) {
  auto mean = [](int x, int y) { return RoundToInt32((x + y) / 2.0); };
  return Rgb(mean(RedOf(a), RedOf(b)), mean(GreenOf(a), GreenOf(b)), mean(BlueOf(a), BlueOf(b)));
}

// The colour inside a field's value box: the window colour, or its tint for
// a non-zero colour variant; disabled number fields take the mean with the
// face colour, disabled value and text fields the face colour.
Colour ValueBoxColour(int id) {
  Colour enabled = GadgetRecords[std::size_t(id)].colourVariant ? UiWindowTint : UiWindowRgb;
  if (GadgetEnabled[std::size_t(id)]) return enabled;
  if (GadgetKind[std::size_t(id)] == GadgetKindNumberField) return MeanColour(enabled, UiFaceRgb);
  return UiFaceRgb;
}

// A number field created with an empty value text has a value box of no
// width and shows no value.
bool HasValueBox(int id) {
  if (GadgetKind[std::size_t(id)] != GadgetKindNumberField) return true;
  return GadgetValueRight[std::size_t(id)] > GadgetValueLeft[std::size_t(id)];
}

void DrawValueText(Handle dc, int id) {
  const int top = GadgetTop[std::size_t(id)];
  const int bottom = GadgetBottom[std::size_t(id)];
  const bool text = GadgetKind[std::size_t(id)] == GadgetKindTextField;
  const unsigned format = text ? (TextLeft | TextNoPrefix | TextSingleLine)
                               : (TextRight | TextSingleLine);
  const Colour colour = GadgetEnabled[std::size_t(id)] ? UiWindowTextRgb : UiShadowRgb;
  int oldMode = SetBackgroundMode(dc, Transparent);
  DrawTextInRect(dc, GadgetValueLeft[std::size_t(id)] + 1, top + 2,
                 GadgetValueRight[std::size_t(id)] - 1, bottom - 2, colour,
                 ValueBoxColour(id), GadgetValueText[std::size_t(id)], format);
  SetBackgroundMode(dc, oldMode);
}

}  // namespace

double NumberOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  std::size_t end = i;
  if (end == digits || (end == digits + 1 && text[digits] == '.')) return 0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      end = j;
    }
  }
  double value = 0;
  const char* first = text.data() + digits;
  auto result = std::from_chars(first, text.data() + end, value);
  if (result.ec != std::errc()) {
    // Out of range: the sign of infinity, as an overflowing conversion gives.
    if (result.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    else return 0;
  }
  return negative ? -value : value;
}

// ---- Creators --------------------------------------------------------------------

namespace {

// The start of both number field creators: the registered field with its
// step and its arrows laid out; 0 when no gadget was free.
int BeginNumberField(WindowId window, int command, int colourVariant, int fieldLength, int y,
                     std::string_view caption, std::string_view valueText, double step) {
  const int id = BeginField(window, command, GadgetKindNumberField, colourVariant, fieldLength, y,
                            caption, valueText, CharSetNumber);
  if (id == 0) return 0;
  GadgetRecords[std::size_t(id)].step = step;
  LayOutArrows(id);
  return id;
}

}  // namespace

int CreateNumberFieldGadget(WindowId window, int command, int colourVariant, int fieldLength,
                            int x, int y, int width, std::string_view caption,
                            std::string_view valueText, double step) {
  const int id = BeginNumberField(window, command, colourVariant, fieldLength, y, caption, valueText, step);
  if (id == 0) return 0;
  int w = LayOutValueBoxAndStepper(id, 1, !valueText.empty());
  GadgetRight[std::size_t(id)] = std::int16_t(w);
  // The caption takes what the width leaves; the rest moves to the right
  // edge.
  const int offset = width - (w + 1);
  GadgetCaptionRight[std::size_t(id)] = 0;
  ShiftField(id, offset);
  GadgetLeft[std::size_t(id)] = 0;
  GadgetCaptionLeft[std::size_t(id)] = 1;
  GadgetCaptionRight[std::size_t(id)] = std::int16_t(offset);
  ShiftField(id, x);
  InvalidateGadget(window, id);
  return id;
}

int CreateAlignedNumberFieldGadget(WindowId window, int command, int colourVariant,
                                   int referenceId, int fieldLength, int placement,
                                   double offset, int y, std::string_view caption,
                                   std::string_view valueText, double step) {
  const int id = BeginNumberField(window, command, colourVariant, fieldLength, y, caption, valueText, step);
  if (id == 0) return 0;
  GadgetCaptionRight[std::size_t(id)] = std::int16_t(CaptionWidth(window, caption));
  LayOutValueBoxAndStepper(id, GadgetCaptionRight[std::size_t(id)] + 1, !valueText.empty());
  GadgetRight[std::size_t(id)] = std::int16_t(GadgetRecords[std::size_t(id)].stepperRight + 1);
  int x = placement;
  if (referenceId != 0 && GadgetIdInRange(referenceId))
    x = AlignedX(referenceId, placement, offset, GadgetRight[std::size_t(id)] + 1);
  ShiftField(id, x);
  InvalidateGadget(window, id);
  return id;
}

int CreateTextFieldGadget(WindowId window, int command, int colourVariant, int referenceId,
                          int fieldLength, double valueWidth, int placement, double extent,
                          int y, std::string_view caption, std::string_view valueText, int kind,
                          int charSet) {
  if (kind != GadgetKindValueField) kind = GadgetKindTextField;
  int id = BeginField(window, command, kind, colourVariant, fieldLength, y, caption, valueText,
                      charSet);
  if (id == 0) return 0;
  int w = CaptionWidth(window, caption);
  GadgetCaptionRight[std::size_t(id)] = std::int16_t(w);
  w += 1;
  GadgetValueLeft[std::size_t(id)] = std::int16_t(w + 2);
  const bool hasReference = referenceId != 0 && GadgetIdInRange(referenceId);
  if (!hasReference && extent != 0) {
    GadgetRight[std::size_t(id)] = std::int16_t(RoundToInt32(extent) - 1);
    GadgetValueRight[std::size_t(id)] = std::int16_t(GadgetRight[std::size_t(id)] - 1);
  } else {
    GadgetValueRight[std::size_t(id)] =
        std::int16_t(w + RoundToInt32(valueWidth * UiCharWidth + 1));
    GadgetRight[std::size_t(id)] = std::int16_t(GadgetValueRight[std::size_t(id)] + 2);
  }
  int x = placement;
  if (hasReference) x = AlignedX(referenceId, placement, extent, GadgetRight[std::size_t(id)] + 1);
  ShiftField(id, x);
  InvalidateGadget(window, id);
  return id;
}

// ---- Value setter -----------------------------------------------------------------

void SetFieldGadgetText(int id, std::string_view text) {
  if (!IsField(id)) return;
  GadgetValueText[std::size_t(id)] = std::string(text);
  if (GadgetRecords[std::size_t(id)].hidden || !HasValueBox(id)) return;
  WindowId window = GetGadgetWindow(id);
  Handle dc = window > 0 ? WindowDc(window) : 0;
  if (!dc) return;
  FillRectangle(dc, ValueBoxColour(id), GadgetValueLeft[std::size_t(id)],
                GadgetTop[std::size_t(id)] + 2, GadgetValueRight[std::size_t(id)],
                GadgetBottom[std::size_t(id)] - 2);
  DrawValueText(dc, id);
}

// ---- Edit box ----------------------------------------------------------------------

void EBed1_Change() {
  if (EditLiveUpdate && UiHookTable.textToolLiveText) UiHookTable.textToolLiveText(EditBoxText());
}

void EBed1_LostFocus() { EditEndRequested = 1; }

std::string EditBoxText() { return EditBoxWindow ? EditText(EditBoxWindow) : std::string(); }

namespace {

// The windowing layer's edit control "EBed1" over the value box, holding
// the text, taking at most maxLength characters, with the keyboard focus. A
// numeric box shows its text right-aligned and starts with all of it
// selected; a text box starts with the caret after the text.
WindowId OpenEditControl(WindowId parent, int x, int y, int width, int height,
                         const std::string& text, int maxLength, bool numeric) {
  WindowId edit = CreateControl(parent, ControlEdit, "EBed1", 0, x, y, width, height,
                                numeric ? ControlNumeric : 0u);
  if (!edit) return 0;
  ControlEvents events;
  events.change = EBed1_Change;
  events.lostFocus = EBed1_LostFocus;
  SetControlEvents(edit, std::move(events));
  SetEditMaxLength(edit, maxLength);
  SetEditText(edit, text);
  const int length = int(text.size());
  if (numeric)
    SetEditSelection(edit, 0, length);
  else
    SetEditSelection(edit, length, 0);
  SetFocus(edit);
  return edit;
}

// Gives the keyboard back to the focused viewport, or to the window when
// there is none.
void GiveKeyboardToViewport(WindowId window) {
  const WindowId viewport = FocusedViewportOfProgram();
  if (viewport && WindowExists(viewport))
    SetFocus(viewport);
  else if (WindowExists(window))
    SetFocus(window);
}

std::string TrimSpaces(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// True when the left button is down at a point of the window outside the
// value box: a click elsewhere ends the edit, one inside the box moves the
// caret.
bool ClickedOutsideValueBox(WindowId window, int id) {
  if ((DispatchedMouseButtons() & ButtonLeft) == 0) return false;
  PointI p = ScreenToClient(window, CursorPosition());
  return p.y < GadgetTop[std::size_t(id)] + 1 || p.y > GadgetBottom[std::size_t(id)] - 1 ||
         p.x < GadgetValueLeft[std::size_t(id)] || p.x > GadgetValueRight[std::size_t(id)];
}

}  // namespace

std::string EditFieldGadgetText(WindowId window, int id) {
  if (!IsField(id)) return std::string();
  if (!WindowExists(window)) return GadgetValueText[std::size_t(id)];
  const int top = GadgetTop[std::size_t(id)];
  const int bottom = GadgetBottom[std::size_t(id)];
  const int valueLeft = GadgetValueLeft[std::size_t(id)];
  const int valueRight = GadgetValueRight[std::size_t(id)];
  const std::string before = GadgetValueText[std::size_t(id)];
  EditEndRequested = 0;
  GadgetLastEdited = id;
  if (CurrentDialogId == TextToolDialogId && id == TextToolTextField) EditLiveUpdate = 1;

  // Our edit control repaints nothing of the window it sits on when it
  // comes or goes, so nothing of the window needs validating around it.
  const bool numeric = GadgetKind[std::size_t(id)] != GadgetKindTextField;
  WindowId edit = OpenEditControl(window, valueLeft, top + 2, valueRight - valueLeft + 1,
                                  bottom - top - 3, before, GadgetRecords[std::size_t(id)].fieldLength,
                                  numeric);
  EditBoxWindow = edit;
  EditCharSet = std::int16_t(GadgetCharSet[std::size_t(id)]);
  EditBoxActive = 1;

  while (!EditEndRequested) {
    if (FramePlaybackRunning)
      PumpEvents();
    else
      WaitEvent();
    ServiceAnimationPlayer();
    // The box or its window may be gone (the window closed under it):
    // nothing is left to edit.
    if (!WindowExists(edit) || !WindowExists(window)) break;
    if (ClickedOutsideValueBox(window, id)) break;
    if (ExitCommandPending()) break;
    if (EditLoopPassHook) EditLoopPassHook();
  }

  ClearKeyRecord();
  std::string result = WindowExists(edit) ? TrimSpaces(EditText(edit)) : before;
  DestroyControl(edit);
  EditBoxWindow = 0;
  if (FormOfWindow(window) == MainWindowNumber && !ProfileEditorShown())
    GiveKeyboardToViewport(window);
  else if (ActiveForm())
    SetFocus(ActiveForm());
  EditBoxActive = 0;
  EditLiveUpdate = 0;
  return result;
}

// ---- Drawers ------------------------------------------------------------------------

namespace {

// Caption area, caption and the frame around the value box: the part every
// field kind draws the same way.
void DrawFieldCaptionAndFrame(Handle dc, int id) {
  const int left = GadgetLeft[std::size_t(id)];
  const int top = GadgetTop[std::size_t(id)];
  const int right = GadgetRight[std::size_t(id)];
  const int bottom = GadgetBottom[std::size_t(id)];
  const int captionLeft = GadgetCaptionLeft[std::size_t(id)];
  const int captionRight = GadgetCaptionRight[std::size_t(id)];
  const bool enabled = GadgetEnabled[std::size_t(id)] != 0;

  DrawSunkenFrame(dc, GadgetValueLeft[std::size_t(id)] - 2, top, right, bottom);
  DrawLine(dc, PenSolid, UiHighlightRgb, left, top, captionRight + 1, top);
  if (enabled)
    FillHalfGradient(dc, UiTint, UiTintLight1, left, top + 1, captionRight, bottom, false);
  else
    FillHalfGradient(dc, UiTintPale, UiFaceRgb, left, top + 1, captionRight, bottom, false);
  SetPixel(dc, left, top, UiFaceRgb);
  SetPixel(dc, left, top + 1, UiFaceRgb);
  SetPixel(dc, left, bottom, UiFaceRgb);

  const std::string& caption = GadgetCaption[std::size_t(id)];
  if (caption.empty()) return;
  const int textLeft = captionLeft + UiCharWidth / 2;
  int oldMode = SetBackgroundMode(dc, Transparent);
  if (enabled) {
    DrawTextInRect(dc, textLeft, top + 2, captionRight - 1, bottom - 2, UiTintText, UiTint, caption,
                   TextLeft | TextSingleLine);
  } else {
    // Engraved: a light copy one pixel right and down under the text.
    DrawTextInRect(dc, textLeft + 1, top + 3, captionRight, bottom - 1, UiFaceRgb, UiTintPale,
                   caption, TextLeft | TextSingleLine);
    DrawTextInRect(dc, textLeft, top + 2, captionRight - 1, bottom - 2, UiTintPaleShade, UiTintPale,
                   caption, TextLeft | TextSingleLine);
  }
  SetBackgroundMode(dc, oldMode);
}

// The value box's background and text, and the edge right of it.
void DrawValueBox(Handle dc, int id) {
  const int top = GadgetTop[std::size_t(id)];
  const int bottom = GadgetBottom[std::size_t(id)];
  const int valueLeft = GadgetValueLeft[std::size_t(id)];
  const int valueRight = GadgetValueRight[std::size_t(id)];
  const bool enabled = GadgetEnabled[std::size_t(id)] != 0;
  const bool number = GadgetKind[std::size_t(id)] == GadgetKindNumberField;
  const GadgetRecord& record = GadgetRecords[std::size_t(id)];

  if (record.colourVariant == 0 && (enabled || number)) {
    DrawRectOutline(dc, PenSolid, UiFaceRgb, valueLeft - 1, top + 1, valueRight + 1, bottom - 1);
    FillRectangle(dc, ValueBoxColour(id), valueLeft, top + 2, valueRight, bottom - 2);
  } else {
    FillRectangle(dc, ValueBoxColour(id), valueLeft - 1, top + 1, valueRight + 1, bottom - 1);
  }
  DrawValueText(dc, id);
  DrawLine(dc, PenSolid, enabled ? UiHighlightRgb : UiFaceLight, valueRight + 2, top + 1,
           valueRight + 2, bottom);
  if (number) DrawLine(dc, PenSolid, UiShadowRgb, valueRight + 3, top + 1, valueRight + 3, bottom);
}

}  // namespace

void DrawNumberFieldGadget(Handle dc, int id) {
  if (!IsField(id) || GadgetRecords[std::size_t(id)].hidden) return;
  DrawFieldCaptionAndFrame(dc, id);
  const int top = GadgetTop[std::size_t(id)];
  const int bottom = GadgetBottom[std::size_t(id)];
  const GadgetRecord& record = GadgetRecords[std::size_t(id)];
  if (HasValueBox(id))
    DrawValueBox(dc, id);
  else
    DrawLine(dc, PenSolid, UiShadowRgb, GadgetValueRight[std::size_t(id)], top + 1,
             GadgetValueRight[std::size_t(id)], bottom);
  const int height = bottom - top + 1;
  if (height % 2)
    DrawLine(dc, PenSolid, UiShadowRgb, record.stepperLeft, top + height / 2,
             record.stepperRight + 1, top + height / 2);
  DrawNumberFieldStepper(dc, id, StepperDown, DrawStateNormal);
  DrawNumberFieldStepper(dc, id, StepperUp, DrawStateNormal);
}

void DrawTextFieldGadget(Handle dc, int id) {
  if (!IsField(id) || GadgetRecords[std::size_t(id)].hidden) return;
  DrawFieldCaptionAndFrame(dc, id);
  const bool emptyDisabledValue = GadgetKind[std::size_t(id)] == GadgetKindValueField &&
                                  !GadgetEnabled[std::size_t(id)] &&
                                  GadgetValueText[std::size_t(id)].empty();
  if (!emptyDisabledValue) {
    DrawValueBox(dc, id);
    return;
  }
  // No box: the area inside the frame takes the face colour.
  FillRectangle(dc, UiFaceRgb, GadgetValueLeft[std::size_t(id)] - 1, GadgetTop[std::size_t(id)] + 1,
                GadgetRight[std::size_t(id)] - 1, GadgetBottom[std::size_t(id)] - 1);
}

namespace {

// The chevron of an arrow: rows of 1, 3, 2 + 2 and 2 + 2 pixels, the halves
// of the lower rows one pixel further apart on each row. Offsets from the
// apex, row 0 at the apex.
struct ChevronPixel {
  int dx, row;
};
constexpr ChevronPixel Chevron[] = {
    {0, 0}, {-1, 1}, {0, 1}, {1, 1}, {-2, 2}, {-1, 2}, {1, 2}, {2, 2}, {-3, 3}, {-2, 3}, {2, 3}, {3, 3},
};

bool InChevron(int dx, int row) {
  for (const ChevronPixel& p : Chevron)
    if (p.dx == dx && p.row == row) return true;
  return false;
}

}  // namespace

void DrawNumberFieldStepper(Handle dc, int id, int part, int state) {
  if (!IsField(id) || GadgetKind[std::size_t(id)] != GadgetKindNumberField ||
      GadgetRecords[std::size_t(id)].hidden)
    return;
  const GadgetRecord& record = GadgetRecords[std::size_t(id)];
  const bool up = part == StepperUp;
  const int left = record.stepperLeft;
  const int right = record.stepperRight;
  const int top = up ? record.upArrowTop : record.downArrowTop;
  const int bottom = up ? record.upArrowBottom : record.downArrowBottom;
  const bool enabled = GadgetEnabled[std::size_t(id)] != 0;
  const bool pressed = state == DrawStatePressed;

  if (pressed) {
    FillRectangle(dc, UiTintLight3, left, top, right, bottom);
    FillRectangle(dc, UiTintLight2, left + 1, top + 2, right - 2, bottom - 1);
    DrawLine(dc, PenSolid, UiTintLight4, left, top, right + 1, top);
    DrawLine(dc, PenSolid, UiTintLight4, right, top, right, bottom + 1);
    SetPixel(dc, left + 1, top + 1, UiTintLight4);
  } else if (enabled) {
    FillRectangle(dc, UiTintLight2, left, top, right, bottom);
    FillRectangle(dc, UiTint, left + 2, top + 2, right - 1, bottom - 2);
    DrawLine(dc, PenSolid, UiTintLight3, left, top, right + 1, top);
    DrawLine(dc, PenSolid, UiTintLight3, right, top, right, bottom + 1);
    SetPixel(dc, left + 1, top + 1, UiTintLight3);
    if (!up) DrawLine(dc, PenSolid, UiTintLight3, left, bottom, right + 1, bottom);
  } else {
    FillHalfGradient(dc, UiTintPale, UiFaceRgb, left + 1, top + 1, right, bottom, false);
    DrawLine(dc, PenSolid, UiFaceLight, left, top, left, bottom + 1);
    DrawLine(dc, PenSolid, UiFaceLight, left, top, right + 1, top);
    SetPixel(dc, right, top, UiFaceRgb);
    SetPixel(dc, left, bottom, UiFaceRgb);
  }

  // The chevron, centred in the box, pointing up or down; pressed it moves
  // one pixel right and down.
  const int shift = pressed ? 1 : 0;
  const int cx = (left + right) / 2 + shift;
  const int firstRow = top + (bottom - top + 1 - 4) / 2 + shift;
  auto rowY = [&](int row) { return up ? firstRow + row : firstRow + 3 - row; };
  const Colour mark = enabled ? UiTintText : UiShadowRgb;
  if (enabled && !pressed) {
    // The shade lies on the side the arrow points to, where the chevron
    // has no pixel of its own.
    for (const ChevronPixel& p : Chevron)
      if (!InChevron(p.dx, p.row - 1))
        SetPixel(dc, cx + p.dx, up ? rowY(p.row) - 1 : rowY(p.row) + 1, UiTintDark);
  }
  for (const ChevronPixel& p : Chevron) SetPixel(dc, cx + p.dx, rowY(p.row), mark);
}

}  // namespace hv
