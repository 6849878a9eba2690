// The NURBS patch dialog (generator_dialogs.h): columns, rows, resolution
// and open or closed, with the counts they give.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/scene.h"
#include "generators/dialog_frame.h"
#include "generators/generator_dialogs.h"
#include "mesh/nurbs.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Runs the dialog that chooses the size of the next NURBS patch and creates it. RunNurbsDialog
// loads the texts, opens the window, builds the gadgets and hands HandleNurbsDialogCommand to the
// dialog loop. The handler writes straight into the shared next-patch values, so changes remain
// even when the dialog is closed without creating. After each change the point and facet counts
// are worked out again from those values.
constexpr int NurbsDialogNumber = NurbsPatchDialogId;
constexpr int NurbsSection = 238;
constexpr int NurbsHelpContext = 91;
// The numbers are given to the gadgets when they are built and come back as the command in
// HandleNurbsDialogCommand.
enum NurbsCommand : int {
  ColumnsField = 1,
  RowsField = 2,
  OpenRadio = 5,
  ClosedRadio = 6,
  CloseButton = 10,
  CreateButton = 11,
  ResolutionSlider = 14,
  ResolutionField = 15,
};

// Gadget numbers, 0 while the gadget does not exist; the update functions test for 0 before they
// write.
int g_columns = 0, g_rows = 0, g_slider = 0, g_resolution = 0, g_pointText = 0, g_facetText = 0;
std::string g_pointCaption, g_facetCaption;

// A caption up to and including its first ":".
std::string CaptionHead(const std::string& text) {
  const std::size_t colon = text.find(':');
  // Text after the colon is cut because ShowNurbsCounts appends the real number; a text without a
  // colon gives an empty caption.
  return colon == std::string::npos ? "" : text.substr(0, colon + 1);
}

void ShowNurbsCounts() {
  const NurbsCounts counts = ComputeNurbsCounts(NurbsNewColumns, NurbsNewRows, NurbsNewResolution, NurbsNewClosed);
  if (g_pointText) SetTextGadgetTextAndSize(g_pointText, g_pointCaption + " " + std::to_string(counts.Points));
  if (g_facetText) SetTextGadgetTextAndSize(g_facetText, g_facetCaption + " " + std::to_string(counts.Facets));
}

void SetResolution(double value) {
  // Rounded first and then held to 0..15, so 15.6 becomes 16 and ends as 15.
  NurbsNewResolution = std::int16_t(std::clamp(std::nearbyint(value), 0.0, double(NurbsMaxResolution)));
  // Slider and field are both rewritten, whichever of them was used, so that they show the same
  // value.
  if (g_slider) SetSliderGadgetValue(g_slider, NurbsNewResolution);
  if (g_resolution) SetFieldGadgetText(g_resolution, std::to_string(NurbsNewResolution));
  ShowNurbsCounts();
}

void BuildNurbsDialogGadgets() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(window, cw, lh, 34 * cw, 10 * lh, "", AlignLeft, LabelStyleFramed);
  const int left = 2 * cw, top = 2 * lh;
  CreatePictureGadget(window, left, top, 50, 50, "ANURBS.BMP", "DANURBS.BMP");
  const int column = left + 60;
  // Both radio buttons join this group, so checking one releases the other.
  const int group = GetFreeRadioGroupNumber(window);
  CreateButtonGadget(window, OpenRadio, column, top, 7 * cw, lh, LanguageTexts[7],
                     ButtonStyleRadio | (NurbsNewClosed == 0 ? ButtonStyleChecked : 0), group, "", "");
  CreateButtonGadget(window, ClosedRadio, column + 8 * cw, top, 7 * cw, lh, LanguageTexts[8],
                     ButtonStyleRadio | (NurbsNewClosed == 1 ? ButtonStyleChecked : 0), group, "", "");
  // The terms reduce to 34 * cw - column, which ends the fields one character inside the frame's
  // right edge.
  const int fieldWidth = 34 * cw + cw - column - cw;
  g_columns = CreateNumberFieldGadget(window, ColumnsField, 0, 3, column, top + lh + 4, fieldWidth, LanguageTexts[2],
                                      std::to_string(NurbsNewColumns), 1);
  g_rows = CreateNumberFieldGadget(window, RowsField, 0, 3, column, top + 2 * (lh + 4), fieldWidth, LanguageTexts[3],
                                   std::to_string(NurbsNewRows), 1);
  const int resolutionY = top + 50 + lh;
  CreateTextBoxGadget(window, left, resolutionY, 31 * cw, LanguageTexts[4]);
  g_slider = CreateSliderGadget(window, ResolutionSlider, column + 4 * cw, resolutionY, 13 * cw, lh, 0,
                                NurbsMaxResolution, NurbsNewResolution, 1, 0);
  g_resolution = CreateTextFieldGadget(window, ResolutionField, 0, 0, 2, 2, column + 18 * cw, 0, resolutionY, "",
                                       std::to_string(NurbsNewResolution), GadgetKindValueField, CharSetNumber);
  // Kept apart from LanguageTexts, because the counts are rewritten for as long as the dialog is
  // open.
  g_pointCaption = CaptionHead(LanguageTexts[5]);
  g_facetCaption = CaptionHead(LanguageTexts[6]);
  // Created empty; the ShowNurbsCounts call at the end fills both in.
  g_pointText = CreateTextGadget(window, left, resolutionY + 2 * lh, "");
  g_facetText = CreateTextGadget(window, left + 14 * cw, resolutionY + 2 * lh, "");
  const int buttonY = 12 * lh;
  CreateButtonGadget(window, CloseButton, 3 * cw, buttonY, 14 * cw, lh + 8, LanguageTexts[9], ButtonStyleDefault, 0, "", "");
  CreateButtonGadget(window, CreateButton, 19 * cw, buttonY, 14 * cw, lh + 8, LanguageTexts[10], ButtonStylePush, 0, "", "");
  ShowNurbsCounts();
}

bool HandleNurbsDialogCommand(int message, int command) {
  // A result of true keeps the dialog open, false ends it.
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case ColumnsField:
    case RowsField: {
      // An unreadable entry counts as 3, the smallest size the patch operations accept. Entries
      // are held to 3..20 and written back, so typing 25 shows 20.
      const double value = std::isfinite(GadgetResultNumber) ? GadgetResultNumber : 3;
      const auto count = std::int16_t(std::clamp(std::nearbyint(value), 3.0, 20.0));
      (command == ColumnsField ? NurbsNewColumns : NurbsNewRows) = count;
      SetFieldGadgetText(command == ColumnsField ? g_columns : g_rows, std::to_string(count));
      ShowNurbsCounts();
      break;
    }
    case OpenRadio:
    case ClosedRadio:
      NurbsNewClosed = command == ClosedRadio ? 1 : 0;
      ShowNurbsCounts();
      break;
    case CloseButton:
      return false;
    case CreateButton: {
      const int before = ObjectCount;
      CreateNurbsObject();
      // The object count is the sign of success: the dialog ends when a patch was added and stays
      // open, with its values, when creation was refused.
      return ObjectCount == before;
    }
    case ResolutionSlider:
      // Slider messages that bring no new value are passed over, which saves rewriting the
      // gadgets.
      if (GadgetResultNumber != NurbsNewResolution) SetResolution(GadgetResultNumber);
      break;
    case ResolutionField:
      // An unreadable entry falls back to the current resolution, which also restores the field's
      // text.
      SetResolution(std::isfinite(GadgetResultNumber) ? GadgetResultNumber : NurbsNewResolution);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void RunNurbsDialog() {
  GadgetLastEdited = 0;
  // Loaded before opening, because the window title is the first of these texts.
  LoadLanguageSection(NurbsSection, 1, 10);
  const int cw = UiCharWidth, lh = UiLineHeight;
  if (!OpenGeneratorDialog(NurbsDialogNumber, LanguageTexts[1], 36 * cw + 6, 14 * lh)) return;
  BuildNurbsDialogGadgets();
  RunGeneratorDialog(NurbsHelpContext, HandleNurbsDialogCommand);
  CloseGeneratorDialog(NurbsDialogNumber);
  // Clears the gadget numbers once their window is gone, so a later update cannot write to them.
  g_columns = g_rows = g_slider = g_resolution = g_pointText = g_facetText = 0;
  FinishGeneratorDialog();
}

}  // namespace hv
