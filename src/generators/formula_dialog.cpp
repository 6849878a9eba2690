// The formula surface dialog (generator_dialogs.h): the keypad, the grid
// fields and create.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/capacity.h"
#include "core/scene.h"
#include "generators/dialog_frame.h"
#include "generators/formula.h"
#include "generators/generator_dialogs.h"
#include "generators/profile_store.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

constexpr int FormulaDialogNumber = FormulaDialogId;
constexpr int FormulaSection = 73;
constexpr int FormulaHelpContext = 33;
enum FormulaCommand : int {
  XCountField = 32,
  ZCountField = 35,
  StartField = 38,
  StepField = 41,
  FitBox = 44,
  CreateButton = 99,
  CloseButton = 100,
};

// Gadget handles indexed by command id, so that HandleFormulaDialogCommand can write an accepted
// value back to the field it came from. Only the four number fields and the fit box are stored,
// and 0 means no gadget. The 101 entries take ids 0 to 100.
std::array<int, 101> g_gadget{};

// The id doubles as the command number of the button and as the key number handed to
// AppendFormulaKey. An id below 0 marks a filler entry, which the building loop skips.
struct KeypadKey {
  int id;
  const char* caption;
  int column;  // in character widths from the keypad's left
  int row;
  int width;   // in character widths
};

// Function keys in three columns, then the pad.
const std::array<KeypadKey, 35> Keys = {{
    {0, "log", 2, 0, 4},  {1, " ln", 8, 0, 4},  {2, "sqr", 14, 0, 4},  {3, "sin", 2, 1, 4},  {4, "cos", 8, 1, 4},
    {5, "tan", 14, 1, 4}, {6, "neg", 2, 2, 4},  {7, "abs", 8, 2, 4},   {8, "sgn", 14, 2, 4}, {42, "Floor", 2, 3, 5},
    {43, "Ceil", 8, 3, 5}, {9, "(", 2, 5, 2},   {10, ")", 5, 5, 2},    {11, "x", 8, 5, 2},   {12, "z", 11, 5, 2},
    {31, "&Clr", 14, 5, 4}, {13, "7", 2, 6, 2},  {14, "8", 5, 6, 2},    {15, "9", 8, 6, 2},   {16, "/", 11, 6, 2},
    {17, "4", 2, 7, 2},   {18, "5", 5, 7, 2},   {19, "6", 8, 7, 2},    {20, "*", 11, 7, 2},  {21, "1", 2, 8, 2},
    {22, "2", 5, 8, 2},   {23, "3", 8, 8, 2},   {24, "+", 11, 8, 2},   {25, "0", 2, 9, 2},   {26, ".", 5, 9, 2},
    {27, "^", 8, 9, 2},   {28, "-", 11, 9, 2},  {29, "&RAD", 2, 4, 5}, {30, "&DEG", 8, 4, 5}, {-1, "", 0, 0, 0},
}};

// Builds the display, the keypad, the grid fields and the two closing buttons. Key ids and field
// ids share one number range, so a new one must stay clear of 0 to 31, 42, 43 and the
// FormulaCommand values.
void BuildFormulaDialogGadgets() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(window, cw, lh, 41 * cw, 2 * lh, "", AlignLeft, LabelStyleFramed);
  FormulaDisplayGadget = CreateTextGadget(window, 2 * cw, lh + lh / 2, std::string(40, ' '));
  const int padTop = 4 * lh;
  CreateLabelGadget(window, cw, padTop, 18 * cw, 16 * lh, "", AlignLeft, LabelStyleFramed);
  const int group = GetFreeRadioGroupNumber(window);
  for (const KeypadKey& key : Keys) {
    if (key.id < 0) continue;
    // Column 1 lies at the left edge of the frame and each row is one and a half lines high. With
    // a line height of 16, the key "sin" (column 2, row 1) lands at x = 2 * cw and y = 64 + 8 + 24
    // = 96.
    const int x = cw + (key.column - 1) * cw, y = padTop + lh / 2 + int(key.row * 1.5 * lh);
    int style = ButtonStylePush;
    // The two angle keys form a radio pair. Comparing the two conditions checks DEG when
    // FormulaDegrees is 1 and RAD when it is not, so exactly one of them starts checked.
    if (key.id == 29 || key.id == 30)
      style = ButtonStyleRadio | ((key.id == 30) == (FormulaDegrees == 1) ? ButtonStyleChecked : 0);
    const int id = CreateButtonGadget(window, key.id, x, y, key.width * cw, lh + 6, key.caption, style,
                                      style & ButtonStyleRadio ? group : 0, "", "");
    if (id != 0 && (style & ButtonStyleChecked)) SelectRadioGadget(id, 0);
  }
  const int gridLeft = 20 * cw;
  CreateLabelGadget(window, gridLeft, padTop, 22 * cw, 10 * lh, "", AlignLeft, LabelStyleFramed);
  const int fieldX = gridLeft + cw, fieldWidth = 20 * cw;
  int y = padTop + lh;
  g_gadget[XCountField] = CreateNumberFieldGadget(window, XCountField, 0, 4, fieldX, y, fieldWidth, LanguageTexts[2],
                                                  std::to_string(FormulaXCount), 1);
  y += 2 * lh;
  g_gadget[ZCountField] = CreateNumberFieldGadget(window, ZCountField, 0, 4, fieldX, y, fieldWidth, LanguageTexts[3],
                                                  std::to_string(FormulaZCount), 1);
  y += 2 * lh;
  g_gadget[StartField] = CreateNumberFieldGadget(window, StartField, 0, 8, fieldX, y, fieldWidth, LanguageTexts[4],
                                                 TrimmedNumber(FormulaStart), 1);
  y += 2 * lh;
  g_gadget[StepField] = CreateNumberFieldGadget(window, StepField, 0, 6, fieldX, y, fieldWidth, LanguageTexts[5],
                                                TrimmedNumber(FormulaStep), 1);
  y += 2 * lh;
  g_gadget[FitBox] = CreateButtonGadget(window, FitBox, fieldX, y, fieldWidth, lh, LanguageTexts[6],
                                        ButtonStyleCheckBox | (FormulaFitToWindow ? ButtonStyleChecked : 0), 0, "", "");
  if (g_gadget[FitBox]) SetGadgetChecked(g_gadget[FitBox], FormulaFitToWindow ? 1 : 0, 0);
  const int buttonY = padTop + 11 * lh;
  CreateButtonGadget(window, CloseButton, gridLeft + cw, buttonY, 10 * cw, lh + 8, LanguageTexts[7], ButtonStyleDefault, 0,
                     "", "");
  CreateButtonGadget(window, CreateButton, gridLeft + 11 * cw, buttonY, 10 * cw, lh + 8, LanguageTexts[8], ButtonStylePush,
                     0, "", "");
  ShowFormula();
}

// Needed before every clamp below: std::clamp passes NaN through, and converting NaN to an integer
// is undefined.
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Handles one gadget message. The result is false after the close button and after a create that
// ran, and true in all other cases, including a create that was turned down.
bool HandleFormulaDialogCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  // Ids 29 to 31 lie outside this range because they set the angle unit or clear the text instead
  // of adding a token. Floor and Ceil are tested apart since their ids follow some of the field
  // ids.
  if ((command >= 0 && command <= 28) || command == FormulaKeyFloor || command == FormulaKeyCeil) {
    AppendFormulaKey(command);
  } else if (command == FormulaKeyRadians || command == FormulaKeyDegrees) {
    // Only the unit changes here; the typed text stays as it is, so the same formula can be built
    // again in the other unit.
    FormulaDegrees = command == FormulaKeyDegrees ? 1 : 0;
  } else if (command == FormulaKeyClear) {
    ClearFormula();
    ShowFormula();
  } else if (command == XCountField || command == ZCountField) {
    // Rounds to the nearest whole number and keeps at least two grid lines, the fewest that
    // enclose a cell. 4.6 gives 5, while 0 or a non-finite entry gives 2. The upper limit of 999
    // also fits the 16-bit count.
    const auto count = std::int16_t(std::clamp(std::floor(Finite(GadgetResultNumber, 2) + 0.5), 2.0, 999.0));
    (command == XCountField ? FormulaXCount : FormulaZCount) = count;
    // Writes the accepted count back, so the field shows the value in use even when the entry was
    // rounded or limited.
    SetFieldGadgetText(g_gadget[std::size_t(command)], std::to_string(count));
  } else if (command == StartField) {
    FormulaStart = std::clamp(Finite(GadgetResultNumber, 0), -double(WorldHalfLimit), double(WorldHalfLimit));
    SetFieldGadgetText(g_gadget[StartField], TrimmedNumber(FormulaStart));
  } else if (command == StepField) {
    // The lower limit keeps the step positive, so neighbouring grid lines cannot fall together or
    // run backwards.
    FormulaStep = std::clamp(Finite(GadgetResultNumber, 1), 0.01, 100.0);
    SetFieldGadgetText(g_gadget[StepField], TrimmedNumber(FormulaStep));
  } else if (command == FitBox) {
    FormulaFitToWindow = std::int16_t(GadgetChecked[g_gadget[FitBox]] ? 1 : 0);
  } else if (command == CreateButton) {
    // A full object table or an empty formula leaves the dialog open without a message.
    if (ObjectCount > MaxObjectCount - 1 || FormulaText.empty()) return true;
    // One point per grid crossing and two facets per cell: the default 5 by 5 grid asks for 25
    // points and 2 * 4 * 4 = 32 facets. The largest grid has 998001 points, which is why the
    // product is formed in 32 bits.
    if (!EnsureGeometryCapacity(std::int32_t(FormulaXCount) * FormulaZCount,
                                2 * std::int32_t(FormulaXCount - 1) * (FormulaZCount - 1))) {
      ReportOutOfMemory();
      LastErrorCode = 0;
      return true;
    }
    // These switches are shared with the profile builders; the lathe reads the same three. They
    // are not restored here, so they remain 0 after the create.
    ProfileOpen = ProfileFrontCap = ProfileBackCap = 0;
    SetMousePointer(PointerBusy);
    BuildFormulaSurface();
    SetMousePointer(PointerNormal);
    // The build completes the formula, so the display is refreshed to show the completed text.
    ShowFormula();
    return false;
  } else if (command == CloseButton) {
    return false;
  }
  return true;
}

}  // namespace

// Runs the dialog from opening to clean-up. The language section is loaded first because the title
// and the field labels come from it.
void RunFormulaSurfaceDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(FormulaSection, 1, 8);
  const int cw = UiCharWidth, lh = UiLineHeight;
  if (!OpenGeneratorDialog(FormulaDialogNumber, LanguageTexts[1], 43 * cw + 6, 21 * lh)) return;
  // Clears the handles of an earlier run before the new gadgets are stored.
  g_gadget.fill(0);
  BuildFormulaDialogGadgets();
  RunGeneratorDialog(FormulaHelpContext, HandleFormulaDialogCommand);
  // Cleared before the window closes, because a non-zero value tells ShowFormula that the display
  // still exists.
  FormulaDisplayGadget = 0;
  CloseGeneratorDialog(FormulaDialogNumber);
  FinishGeneratorDialog();
}

}  // namespace hv
