// The interface colours dialog (interface_colours_dialog.h).
#include "editors/library/interface_colours_dialog.h"

#include <cmath>
#include <string>

#include "persist/settings_file.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Lets the user edit the interface colours in a modal window and carries the result into the
// viewports. SwatchRows ties each row to a command and a colour index; building the controls
// records the gadget ids in g_swatch, and each command edits InterfaceColours and repaints the
// swatches concerned. EditInterfaceColors must take the snapshot InterfaceColoursAtOpen before the
// loop, because Restore copies from it. After the loop it refreshes the byte copies, saves the
// settings, closes the window and, if DialogChanged is set, redraws the viewports.
constexpr int ColoursSection = 83;

// The rows from the top: the label's text line and the swatch's command.
struct SwatchRow {
  int textLine;
  int command;
  int colour;
};
// Row order is screen order and is independent of the colour index; colour 5 has no row. The count
// of seven is repeated as a plain 7 in the height sums of BuildInterfaceColoursControls and
// EditInterfaceColors, so a new row has to change those too.
constexpr std::array<SwatchRow, 7> SwatchRows = {{
    {3, ColoursFacetsButton, 3},
    {4, ColoursSelectedFacetsButton, 7},
    {5, ColoursObjectWireButton, 1},
    {6, ColoursSelectedWireButton, 2},
    {7, ColoursActiveObjectButton, 6},
    {8, ColoursWindowButton, 4},
    {9, ColoursFrameWindowButton, 8},
}};

// The gadget of each swatch by colour, and of the check box.
std::array<int, InterfaceColourCount + 1> g_swatch{};
int g_facetOption = 0;
// The colour chooser's sixteen custom colours, kept between openings.
Colour g_customColours[16] = {};
// The swatches' common tooltip (the shared colour-button text).
std::string g_tooltip;

// Scales a 0..1 channel to 0..255: 0.5 gives floor(128.0), so 128, while 1.2 gives 306 and is cut
// to 255. The finite test comes before the conversion because turning NaN or infinity into an int
// is undefined; both become 0.
int HalfUpByte(double channel) {
  const double value = std::floor(channel * 255.0 + 0.5);
  if (!std::isfinite(value)) return 0;
  return int(value < 0 ? 0 : value > 255 ? 255 : value);
}

Colour ColourOf(int colour) {
  const auto& c = InterfaceColours[std::size_t(colour)];
  return Rgb(HalfUpByte(c[0]), HalfUpByte(c[1]), HalfUpByte(c[2]));
}

// Keeps index 0, which pads the arrays so that colours count from 1, and colour 5 out of the
// painting and the byte refresh.
bool Edited(int colour) { return colour >= 1 && colour <= InterfaceColourCount && colour != 5; }

bool HandleMessage(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  return HandleInterfaceColoursCommand(command);
}

}  // namespace

int InterfaceColourOfCommand(int command) {
  for (const SwatchRow& row : SwatchRows)
    if (row.command == command) return row.colour;
  return 0;
}

void RefreshInterfaceColourBytes() {
  for (int colour = 1; colour <= InterfaceColourCount; ++colour) {
    if (!Edited(colour)) continue;
    for (int c = 0; c < 3; ++c)
      InterfaceColourBytes[std::size_t(colour)][std::size_t(c)] =
          HalfUpByte(InterfaceColours[std::size_t(colour)][std::size_t(c)]);
  }
}

// With all false and the default colour 0 nothing is painted. A swatch whose id is 0 was not
// created and is skipped.
void ShowInterfaceColourSwatches(bool all, int colour) {
  for (int n = 1; n <= InterfaceColourCount; ++n) {
    if (!Edited(n) || (!all && n != colour)) continue;
    if (g_swatch[std::size_t(n)] != 0)
      SetGadgetColours(g_swatch[std::size_t(n)], std::int32_t(ColourOf(n)), DefaultGadgetColour, 1);
  }
}

void BuildInterfaceColoursControls() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int m = lh + lh / 2;
  const int pitch = m + 8;
  // With a line height of 16, m is 24, pitch 32 and this is 272; the bottom buttons then run from
  // 288 to 312. EditInterfaceColors repeats the sum for its content height, 328, which leaves one
  // line below them.
  const int rowsBottom = 2 * m + 7 * pitch;
  CreateLabelGadget(window, cw, lh, 27 * cw, rowsBottom - lh, "", AlignLeft, LabelStyleFramed);
  g_facetOption = CreateButtonGadget(window, ColoursFacetOption, 2 * cw, m, 25 * cw, lh,
                                     LanguageTexts[2], ButtonStyleCheckBox, 0, "", "");
  SetGadgetChecked(g_facetOption, FacetObjectColourOn != 0 ? 1 : 0, 0);
  g_swatch.fill(0);
  int y = 2 * m;
  for (const SwatchRow& row : SwatchRows) {
    CreateTextGadget(window, 2 * cw, y + 4, LanguageTexts[std::size_t(row.textLine)]);
    // A push face that shows the colour inside its frame.
    const int id = CreateButtonGadget(window, row.command, 15 * cw, y, 10 * cw, lh + 8, "",
                                      ButtonStylePush | ButtonStyleTintedFrame, 0, "", "");
    if (id != 0) GadgetTooltip[id] = g_tooltip;
    g_swatch[std::size_t(row.colour)] = id;
    y += pitch;
  }
  const int buttons = rowsBottom + lh;
  CreateButtonGadget(window, ColoursRestore, cw, buttons, 13 * cw, lh + 8, LanguageTexts[10],
                     ButtonStylePush, 0, "", "");
  CreateButtonGadget(window, ColoursOk, 15 * cw, buttons, 13 * cw, lh + 8, LanguageTexts[11],
                     ButtonStyleDefault, 0, "", "");
}

bool HandleInterfaceColoursCommand(int command) {
  if (command == ColoursOk) return false;
  if (command == ColoursFacetOption) {
    FacetObjectColourOn = std::int16_t(g_facetOption != 0 && GadgetChecked[g_facetOption] == 1 ? 1 : 0);
    DialogChanged = 1;
    return true;
  }
  if (command == ColoursRestore) {
    // Only the colours come back, not the facet option. DialogChanged stays as it was, so an
    // earlier change still leads to a redraw at close.
    InterfaceColours = InterfaceColoursAtOpen;
    ShowInterfaceColourSwatches(true);
    return true;
  }
  const int colour = InterfaceColourOfCommand(command);
  if (colour == 0) return true;
  Colour chosen = ColourOf(colour);
  if (!ColourDialog(DialogHostWindow, &chosen, g_customColours)) return true;
  auto& c = InterfaceColours[std::size_t(colour)];
  // Dividing by 255 survives the way back: byte 128 is stored as about 0.502, and HalfUpByte
  // returns 128 again.
  c = {RedOf(chosen) / 255.0, GreenOf(chosen) / 255.0, BlueOf(chosen) / 255.0};
  DialogChanged = 1;
  ShowInterfaceColourSwatches(false, colour);
  return true;
}

void RunInterfaceColoursLoop() {
  ShowInterfaceColourSwatches(true);
  // The close box acts as OK: the loop ends and the colours picked stay.
  RunDialogHostLoop(DialogHostWindow, InterfaceColoursHelpContext, HandleMessage);
}

void EditInterfaceColors() {
  LoadLanguageSection(130, 1, 4);
  // Copied now because the next load fills the same LanguageTexts lines.
  g_tooltip = LanguageTexts[4];
  LoadLanguageSection(ColoursSection, 1, 11);
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int m = lh + lh / 2;
  const int contentHeight = 2 * m + 7 * (m + 8) + 2 * lh + 8 + lh;
  const int frame = DialogCaptionAndFrameHeight();
  if (OpenDialogHost(DialogHostWindow, InterfaceColoursDialogId, LanguageTexts[1],
                                      29 * cw + 6, contentHeight + frame, MainWindowNumber) == 0)
    return;
  InterfaceColoursAtOpen = InterfaceColours;
  DialogChanged = 0;
  BuildInterfaceColoursControls();
  RunInterfaceColoursLoop();
  g_swatch.fill(0);
  g_facetOption = 0;
  // Has to precede the viewport update below, which reads the window colour from the byte copies.
  RefreshInterfaceColourBytes();
  SaveSettingsFile(0);
  CloseDialogHost(DialogHostWindow, InterfaceColoursDialogId, MainWindowNumber);
  if (!DialogChanged) return;
  const auto& window = InterfaceColourBytes[4];
  ViewportBackRgb = Rgb(window[0], window[1], window[2]);
  for (int n = 1; n <= ViewportRecordMax; ++n)
    if (const WindowId control = ViewportRecords[std::size_t(n)].Window; control != 0)
      SetSurfaceBackground(control, ViewportBackRgb);
  SetAllViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
}

}  // namespace hv
