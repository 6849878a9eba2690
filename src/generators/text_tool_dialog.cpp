// The 3D text dialog (text_tool_dialog.h, generator_dialogs.h).
#include "generators/text_tool_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/draw_utils.h"
#include "core/scene.h"
#include "generators/dialog_frame.h"
#include "generators/generator_dialogs.h"
#include "generators/text_outlines.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/object_colours.h"

namespace hv {

namespace {

// Lets the user set the font, text, curve steps and bevels of a 3D text and turns them into a
// scene object. The settings live in the globals of text_outlines.h; a change of font, text or
// steps runs RefreshTextOutlines, which refills the shared outline arrays that the preview, the
// point count and the create button read. RunTextToolDialog opens the window, builds the gadgets
// and then hands over to HandleTextToolCommand until that returns false. g_gadget holds the gadget
// numbers while the dialog is open and zeros otherwise, and several functions test for zero before
// they touch a gadget.
constexpr int TextSection = 72;
constexpr int TextHelpContext = 58;
constexpr int OutlineFontHeight = -250;
// The numbers serve both as command numbers and as indexes into g_gadget, so the highest,
// CountLabel at 17, sets the array's size of 18.
enum TextCommand : int {
  FontButton = 0,
  FrontBevelBox = 1,
  BackBevelBox = 2,
  TextField = 3,
  ShowPointsBox = 8,
  CloseButton = 10,
  CreateButton = 11,
  BevelSlider = 13,
  StepsSlider = 14,
  StepsField = 15,
  BevelField = 16,
  CountLabel = 17,
};

std::array<int, 18> g_gadget{};
std::string g_fontCaption, g_countCaption;
RectI g_preview{};

// Keeps the text up to and including its first colon, so "Font: Arial" becomes "Font:" and the
// current value can be appended. A text without a colon comes back whole.
std::string CaptionHead(const std::string& text) {
  const std::size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(0, colon + 1);
}

// Strips spaces alone, not tabs. The result serves just to tell whether the text is blank; the
// extraction gets TextToolText with its spaces.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

void ShowTextPointCount() {
  if (g_gadget[CountLabel] != 0)
    SetTextGadgetTextAndSize(g_gadget[CountLabel], g_countCaption + " " + std::to_string(TextToolPointCount()));
}

void UpdateTextCreateButton() {
  // A text without a visible character has no outline to build.
  if (g_gadget[CreateButton] != 0) SetGadgetEnabled(g_gadget[CreateButton], !Trimmed(TextToolText).empty() && OutlinePointCount > 0);
}

// The outlines must be read first, since the count and the create button both depend on the new
// OutlinePointCount.
void RepaintPreview() {
  RefreshTextOutlines();
  Invalidate(DialogHostWindow, &g_preview, false);
  ShowTextPointCount();
  UpdateTextCreateButton();
}

// Expects the language section to be loaded and g_gadget to be zeroed. The gadgets take their
// start values from the settings globals, so the dialog reopens with the last choices of the run.
void BuildTextToolDialog() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(window, cw, lh, 58 * cw, 8 * lh + 5 * (lh / 2) + 206, "", AlignLeft, LabelStyleFramed);
  g_fontCaption = CaptionHead(LanguageTexts[2]);
  g_gadget[FontButton] = CreateButtonGadget(window, FontButton, 2 * cw, 2 * lh - 3, 56 * cw, lh + 6,
                                            g_fontCaption + " " + TextFontFace, ButtonStylePush, 0, "", "");
  const int boxY = 3 * lh + lh / 2;
  g_gadget[FrontBevelBox] = CreateButtonGadget(window, FrontBevelBox, 2 * cw, boxY, 12 * cw, lh, LanguageTexts[3],
                                               ButtonStyleCheckBox | (TextFrontBevel ? ButtonStyleChecked : 0), 0, "", "");
  g_gadget[BackBevelBox] = CreateButtonGadget(window, BackBevelBox, 15 * cw, boxY, 12 * cw, lh, LanguageTexts[4],
                                              ButtonStyleCheckBox | (TextBackBevel ? ButtonStyleChecked : 0), 0, "", "");
  g_gadget[ShowPointsBox] = CreateButtonGadget(window, ShowPointsBox, 32 * cw, boxY, 20 * cw, lh, LanguageTexts[5],
                                               ButtonStyleCheckBox | (TextShowPoints ? ButtonStyleChecked : 0), 0, "", "");
  for (int id : {FrontBevelBox, BackBevelBox, ShowPointsBox})
    if (g_gadget[id]) SetGadgetChecked(g_gadget[id], id == FrontBevelBox ? TextFrontBevel : id == BackBevelBox ? TextBackBevel : TextShowPoints, 0);
  const int previewTop = boxY + lh + lh / 2;
  // PaintTextToolPreview takes its whole geometry from this rectangle, which is 200 pixels high
  // and 56 characters wide.
  g_preview = RectI{2 * cw, previewTop, 58 * cw, previewTop + 200};
  int y = previewTop + 200 + lh / 2;
  CreateTextBoxGadget(window, 2 * cw, y, 56 * cw, LanguageTexts[6]);
  g_gadget[StepsSlider] = CreateSliderGadget(window, StepsSlider, 14 * cw, y, 16 * cw, lh, 1, 9, TextSplineSteps, 1, 0);
  g_gadget[StepsField] = CreateTextFieldGadget(window, StepsField, 0, 0, 1, 3, 31 * cw, 0, y, "",
                                               std::to_string(TextSplineSteps), GadgetKindValueField, CharSetNumber);
  g_countCaption = CaptionHead(LanguageTexts[7]);
  g_gadget[CountLabel] = CreateTintedTextGadget(window, 36 * cw, y, g_countCaption);
  y += lh + lh / 2 + 4;
  CreateTextBoxGadget(window, 2 * cw, y, 56 * cw, LanguageTexts[8]);
  g_gadget[BevelSlider] = CreateSliderGadget(window, BevelSlider, 14 * cw, y, 16 * cw, lh, 1, 25, TextBevelPercent, 1, 0);
  g_gadget[BevelField] = CreateTextFieldGadget(window, BevelField, 0, 0, 2, 3, 31 * cw, 0, y, "",
                                               std::to_string(TextBevelPercent), GadgetKindValueField, CharSetNumber);
  y += lh + lh / 2 + 4;
  g_gadget[TextField] = CreateTextFieldGadget(window, TextField, 0, 0, TextToolMaxLength, 45, 2 * cw, 56 * cw, y,
                                              LanguageTexts[9], TextToolText, GadgetKindTextField, CharSetAny);
  TextToolTextField = g_gadget[TextField];
  // Repeats the frame's height from the first label, plus its top margin and half a line. The
  // halves are whole-number divisions and must keep the same form in both places: with lh 15, 5 *
  // (15 / 2) is 35, not 37, and the buttons start at 383.
  const int buttonY = lh + 8 * lh + 5 * (lh / 2) + 206 + lh / 2;
  CreateButtonGadget(window, CloseButton, 6 * cw, buttonY, 23 * cw, lh + 8, LanguageTexts[10], ButtonStyleDefault, 0, "", "");
  g_gadget[CreateButton] = CreateButtonGadget(window, CreateButton, 31 * cw, buttonY, 23 * cw, lh + 8, LanguageTexts[11],
                                              ButtonStylePush, 0, "", "");
}

// Brings the setting, slider and field to one value, whichever of them the change came from.
void SetSteps(double value) {
  // A value that is not finite becomes 3 before the rounding, as clamp would let a NaN through to
  // the integer cast. 4.6 gives 5 and 12 gives 9.
  const auto steps = std::int32_t(std::clamp(std::nearbyint(std::isfinite(value) ? value : 3), 1.0, 9.0));
  const bool changed = steps != TextSplineSteps;
  TextSplineSteps = steps;
  if (g_gadget[StepsSlider]) SetSliderGadgetValue(g_gadget[StepsSlider], steps);
  if (g_gadget[StepsField]) SetFieldGadgetText(g_gadget[StepsField], std::to_string(steps));
  // New steps change the flattened curves, so the outlines are extracted again; an unchanged value
  // spares that work.
  if (changed) RepaintPreview();
}

// Unlike SetSteps this repaints nothing, because neither the preview nor the point count depends
// on the bevel percentage.
void SetBevel(double value) {
  TextBevelPercent = std::int32_t(std::clamp(std::nearbyint(std::isfinite(value) ? value : 10), 1.0, 25.0));
  if (g_gadget[BevelSlider]) SetSliderGadgetValue(g_gadget[BevelSlider], TextBevelPercent);
  if (g_gadget[BevelField]) SetFieldGadgetText(g_gadget[BevelField], std::to_string(TextBevelPercent));
}

// Returning false ends the dialog, which happens on close and after a successful create; messages
// other than gadget commands are passed over with true.
bool HandleTextToolCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case FontButton: {
      std::string family = TextFontFace;
      // The family goes in as the current face and is taken over only when the font dialog
      // succeeds with a name that is not empty.
      if (FontDialog(DialogHostWindow, &family) && !family.empty()) {
        TextFontFace = family;
        SetGadgetCaption(g_gadget[FontButton], g_fontCaption + " " + TextFontFace);
        InvalidateGadget(DialogHostWindow, g_gadget[FontButton]);
        RepaintPreview();
      }
      break;
    }
    case FrontBevelBox:
    case BackBevelBox:
      (command == FrontBevelBox ? TextFrontBevel : TextBackBevel) = std::int16_t(GadgetChecked[g_gadget[command]] ? 1 : 0);
      // A bevel adds a ring to the count but leaves the flat outline as it is, so no new
      // extraction is needed.
      ShowTextPointCount();
      break;
    case ShowPointsBox:
      TextShowPoints = std::int16_t(GadgetChecked[g_gadget[ShowPointsBox]] ? 1 : 0);
      Invalidate(DialogHostWindow, &g_preview, false);
      break;
    case TextField:
      TextToolText = GadgetResultText.substr(0, TextToolMaxLength);
      // Writes the text back so that the field shows what was kept after the cut to
      // TextToolMaxLength.
      SetFieldGadgetText(g_gadget[TextField], TextToolText);
      RepaintPreview();
      break;
    case CloseButton:
      return false;
    case CreateButton: {
      // BuildTextObject works from the last extraction, so that is brought up to date with the
      // font and text first.
      RefreshTextOutlines();
      const int before = ObjectCount;
      BuildTextObject();
      // A grown ObjectCount is the sign of success, and the new object is then the last one.
      // Otherwise the dialog stays open.
      if (ObjectCount > before) {
        CreatedObjectName = ObjectName[ObjectCount];
        return false;
      }
      break;
    }
    case BevelSlider:
      if (GadgetResultNumber != TextBevelPercent) SetBevel(GadgetResultNumber);
      break;
    case StepsSlider:
      if (GadgetResultNumber != TextSplineSteps) SetSteps(GadgetResultNumber);
      break;
    case StepsField:
      // Called even for an unchanged value, so that the field is rewritten: typing 12 while the
      // steps are 9 puts the 9 back.
      SetSteps(GadgetResultNumber);
      break;
    case BevelField:
      SetBevel(GadgetResultNumber);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void RepaintTextToolPreview() {
  // Can be called while no dialog is open; the zeroed count label then ends it at once. The
  // outlines are not read again here.
  if (g_gadget[CountLabel] == 0) return;
  Invalidate(DialogHostWindow, &g_preview, false);
  ShowTextPointCount();
  UpdateTextCreateButton();
}

// With 120 outline points this gives 240 without bevels, 360 with one and 480 with both.
int TextToolPointCount() { return OutlinePointCount * (2 + TextFrontBevel + TextBackBevel); }

void RefreshTextOutlines() {
  const Handle font = CreateFont(TextFontFace, OutlineFontHeight);
  if (!Trimmed(TextToolText).empty()) {
    ExtractTextOutlines(font, TextToolText);
  } else {
    // A blank text skips the extraction, so the previous outlines have to be emptied by hand or
    // the preview and count would still show them.
    OutlinePointCount = 0;
    LastContour = -1;
    TextCharCount = 0;
  }
  DeleteObject(font);
}

void PaintTextToolPreview(Handle dc) {
  const int width = g_preview.right - g_preview.left, height = g_preview.bottom - g_preview.top;
  if (width <= 0 || height <= 0) return;
  FillRectangle(dc, UiWindowBack, g_preview.left, g_preview.top, g_preview.right - 1, g_preview.bottom - 1);
  const std::uint32_t grid = GetViewportGridColour();
  const int gr = RedOf(grid), gg = GreenOf(grid), gb = BlueOf(grid);
  // The offset puts one grid line through the middle: a width of 448 starts at 4 and reaches 224
  // in steps of 20.
  for (int x = (width / 2) % 20; x < width; x += 20)
    DrawLineRgb(dc, 0, gr, gg, gb, g_preview.left + x, g_preview.top, g_preview.left + x, g_preview.bottom - 1);
  for (int y = (height / 2) % 20; y < height; y += 20)
    DrawLineRgb(dc, 0, gr, gg, gb, g_preview.left, g_preview.top + y, g_preview.right - 1, g_preview.top + y);
  if (OutlinePointCount < 1 || LastContour < 0) return;
  double maxX = 0;
  for (int p = 1; p <= OutlinePointCount; ++p) maxX = std::max(maxX, OutlineX[std::size_t(p)]);
  // The text is 1000 units high, so a 200-pixel preview with 10 pixels free at each edge gives
  // 0.18. A long text takes the smaller width factor instead: 428 pixels for a maxX of 4000 give
  // 0.107.
  const double k = std::min((height - 20) / 1000.0, maxX > 0 ? (width - 20) / maxX : 1.0);
  const double left = g_preview.left + (width - maxX * k) / 2;
  const double base = g_preview.bottom - 10;
  auto sx = [&](int p) { return int(std::lround(left + OutlineX[std::size_t(p)] * k)); };
  // Outline y grows upwards and window y downwards, hence the subtraction from the base line.
  auto sy = [&](int p) { return int(std::lround(base - OutlineY[std::size_t(p)] * k)); };
  for (int c = 0; c <= LastContour; ++c) {
    const int first = ContourFirst[std::size_t(c)], last = ContourLast[std::size_t(c)];
    for (int p = first; p <= last; ++p) {
      // The last point joins back to the first, as the closing point is not stored twice.
      const int q = p == last ? first : p + 1;
      DrawLineRgb(dc, 0, 0, 0, 160, sx(p), sy(p), sx(q), sy(q));
      if (TextShowPoints) FillRectangle(dc, Rgb(200, 0, 0), sx(p) - 1, sy(p) - 1, sx(p) + 1, sy(p) + 1);
    }
  }
}

void RunTextToolDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(TextSection, 1, 11);
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int height = 12 * lh + 5 * (lh / 2) + 214;
  RegisterDialogHandlers(TextToolDialogId, {.paintOver = PaintTextToolPreview});
  if (!OpenGeneratorDialog(TextToolDialogId, LanguageTexts[1], 60 * cw + 6, height)) return;
  g_gadget.fill(0);
  BuildTextToolDialog();
  // The extraction has to precede the count and the button state, which both read its result.
  RefreshTextOutlines();
  ShowTextPointCount();
  UpdateTextCreateButton();
  RunGeneratorDialog(TextHelpContext, HandleTextToolCommand);
  TextToolTextField = 0;
  // From here RepaintTextToolPreview does nothing, and the emptied rectangle makes a late paint
  // return early.
  g_gadget.fill(0);
  g_preview = {};
  CloseGeneratorDialog(TextToolDialogId);
  FinishGeneratorDialog();
}

}  // namespace hv
