// A test dialog with one gadget of each kind, run by the gadget loop the
// way every dialog of the program runs: number, value and text fields with
// the edit box, push, default, check, radio, tab, flat, text and
// caption-coloured buttons, a dial, a slider, labels, a group box, texts,
// a text box, a picture, a separator and a colour ramp, with tooltips. The
// dialog applies its own limits to what the gadgets report and shows the
// last command in its status line. For looking at the toolkit on a real
// desktop (or under Xvfb for screenshots).
//
// gadget_demo [--x X --y Y]   (the dialog's top-left corner on the screen)

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/numbers.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"

namespace {

using namespace hv;

// main opens a main form and a dialog form, fills the dialog through BuildGadgets and hands it to
// RunGadgetLoop with HandleCommand as the receiver of reports. BuildGadgets keeps the numbers of
// the gadgets that are written to later in g, so it has to run before the first report.
// HandleCommand limits a reported value, writes it back into its gadget and names it in the status
// line. OK and Cancel set g_done and the close button sets g_closeRequested; either flag ends the
// loop, after which main takes everything down.
constexpr int MainForm = 1;
constexpr int DialogForm = 4;

// Numbering restarts at 20 for the buttons, so CommandSnap is 22 and CommandAccent 29. A command
// without its own case in HandleCommand shows up in the status line as that number.
enum Command : int {
  CommandWidth = 10, CommandDepth, CommandName, CommandAngle, CommandStrength,
  CommandOk = 20, CommandCancel, CommandSnap, CommandWire, CommandShaded, CommandTabShape,
  CommandTabLight, CommandReset, CommandHelp, CommandAccent,
};

struct Gadgets {
  int width = 0, depth = 0, name = 0, angle = 0, strength = 0;
  int status = 0, snap = 0, tabShape = 0, tabLight = 0, textBox = 0;
} g;

// The close handler sets the first flag, HandleCommand the second. They are only ever set, since
// the dialog runs once per start.
bool g_closeRequested = false;
bool g_done = false;
// Four bytes for each key, written by SetRampKey. The ramp gadget is given a pointer to this
// block, which lasts as long as the program.
std::array<std::uint8_t, RampBlockBytes> g_ramp{};

// A 24-bit BMP of a small sphere icon in a private temporary folder, so
// that the picture gadget has a file to load.
std::string WriteDemoIcon() {
  // mkdtemp replaces the X's in place with a unique ending, so this must be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/gadget_demo_XXXXXX";
  if (!mkdtemp(folder)) return "";
  const int w = 32, h = 32;
  // BMP rows are padded to a multiple of four bytes. At 32 pixels a row takes 96 bytes and needs
  // no padding, which makes the file 54 + 96 * 32 = 3126 bytes.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const int size = 54 + rowBytes * h;
  std::string bmp(std::size_t(size), '\0');
  // Stores v with its lowest byte first, the byte order of BMP headers, whatever the order of the
  // machine.
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[std::size_t(at + i)] = char((v >> (8 * i)) & 255);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, std::uint32_t(size));
  // The pixels start after the 14-byte file header and the 40-byte info header. Header fields that
  // are not set stay zero from the string's construction, which also means no compression.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A positive height in the header means that the bottom row is stored first, so y = 0 is the
      // lowest row and dy is turned round to grow downwards. The centre 15.5 lies between pixels
      // 15 and 16 of 0..31.
      const double dx = x - 15.5, dy = (h - 1 - y) - 15.5;
      const double d = std::sqrt(dx * dx + dy * dy);
      int r = 212, gr = 208, b = 200;
      if (d < 14) {
        // The bright spot sits 5 pixels left of and above the centre. There light is 1 and the
        // colour (220, 240, 255); it falls off linearly with the distance, to about 0.19 at the
        // opposite edge of the ball.
        const double light = std::clamp(1.0 - std::hypot(dx + 5, dy + 5) / 26.0, 0.0, 1.0);
        r = int(40 + 180 * light);
        gr = int(70 + 170 * light);
        b = int(140 + 115 * light);
      }
      const std::size_t at = std::size_t(54 + y * rowBytes + x * 3);
      // BMP stores a pixel as blue, green, red.
      bmp[at] = char(b);
      bmp[at + 1] = char(gr);
      bmp[at + 2] = char(r);
    }
  }
  const std::string path = std::string(folder) + "/sphere.bmp";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "";
  std::fwrite(bmp.data(), 1, bmp.size(), file);
  std::fclose(file);
  // The slash at the end belongs to the result: main appends the bare file name to it when it
  // removes the icon.
  return std::string(folder) + "/";
}

// Keys count from 1: key 1 fills bytes 0 to 3 and key 4 bytes 12 to 15. The position comes first,
// then red, green and blue; it is cut to one byte, so it must lie in 0..255.
void SetRampKey(int key, int position, Colour colour) {
  std::uint8_t* k = g_ramp.data() + 4 * (key - 1);
  k[0] = std::uint8_t(position);
  k[1] = std::uint8_t(RedOf(colour));
  k[2] = std::uint8_t(GreenOf(colour));
  k[3] = std::uint8_t(BlueOf(colour));
}

void ShowStatus(const std::string& text) { SetTextGadgetTextAndSize(g.status, text); }

std::string Number(double value) { return FormatReal(value, 3); }

// Rows on the left are placed with a running y that grows with UiLineHeight, while the right
// column and the bottom rows use fixed positions. A larger line height therefore moves only the
// left part down.
void BuildGadgets() {
  const int field = UiLineHeight + 4;
  int y = 12;
  CreateLabelGadget(DialogForm, 10, y, 300, 4 * field + 26, "Object", AlignLeft, LabelStyleGroupBox);
  y += UiLineHeight + 4;
  g.width = CreateNumberFieldGadget(DialogForm, CommandWidth, 0, 6, 22, y, 276, "&Width", "12.5", 0.5);
  GadgetTooltip[g.width] = "Width in units, 0.1 to 1000";
  y += field + 4;
  // The depth and name fields take the width field's number as an argument, so the width field has
  // to exist before them.
  g.depth = CreateTextFieldGadget(DialogForm, CommandDepth, 1, g.width, 8, 8, AlignRight, 0, y, "&Depth", "3",
                                  GadgetKindValueField, CharSetNumber);
  GadgetTooltip[g.depth] = "Depth (numbers only)";
  y += field + 4;
  g.name = CreateTextFieldGadget(DialogForm, CommandName, 0, g.width, 24, 22, AlignRight, 0, y, "&Name", "Cube",
                                 GadgetKindTextField, CharSetAny);
  GadgetTooltip[g.name] = "The object's name";
  y += field + 4;
  const int off = CreateNumberFieldGadget(DialogForm, 0, 0, 6, 22, y, 276, "Locked", "7", 1);
  SetGadgetEnabled(off, 0);

  // Dial and slider.
  g.angle = CreateDialGadget(DialogForm, CommandAngle, 322, 12, 96, 110, "Angle", "30", 0, DialArrow,
                             AlignCentre);
  GadgetTooltip[g.angle] = "Drag to turn";
  CreateTextGadget(DialogForm, 322, 132, "Strength");
  g.strength = CreateSliderGadget(DialogForm, CommandStrength, 322, 150, 120, 12, 0, 100, 40, 5, 0);
  GadgetTooltip[g.strength] = "Strength 0 to 100";

  // Options: check box, radio group, tabs.
  y = 4 * field + 48;
  g.snap = CreateButtonGadget(DialogForm, CommandSnap, 14, y, 0, UiLineHeight, "&Snap to grid",
                              ButtonStyleCheckBox | ButtonStyleChecked, 0, "", "");
  GadgetTooltip[g.snap] = "Snap points to the grid";
  // One group number is fetched and given to both radio buttons, which makes them one choice. A
  // fixed number could clash with another group on the form.
  const int group = GetFreeRadioGroupNumber(DialogForm);
  CreateButtonGadget(DialogForm, CommandWire, 150, y, 0, UiLineHeight, "Wi&re",
                     ButtonStyleRadio | ButtonStyleChecked, group, "", "");
  CreateButtonGadget(DialogForm, CommandShaded, 220, y, 0, UiLineHeight, "S&haded", ButtonStyleRadio,
                     group, "", "");
  y += UiLineHeight + 14;
  // Tabs get group 0, unlike the radio buttons, so HandleCommand itself has to check one tab and
  // uncheck the other.
  g.tabShape = CreateButtonGadget(DialogForm, CommandTabShape, 14, y, 80, UiLineHeight + 6, "Shape",
                                  ButtonStyleTab | ButtonStyleChecked, 0, "", "");
  g.tabLight = CreateButtonGadget(DialogForm, CommandTabLight, 96, y, 80, UiLineHeight + 6, "Light",
                                  ButtonStyleTab, 0, "", "");
  // Tabs are UiLineHeight + 6 high, so the panel begins one pixel below their lower edge.
  const int panelTop = y + UiLineHeight + 7;
  CreateLabelGadget(DialogForm, 10, panelTop, 300, 64, "", AlignLeft, LabelStylePlain);
  CreateLabelGadget(DialogForm, 18, panelTop + 8, 140, 22, "Framed label", AlignCentre,
                    LabelStyleFramed);
  // All four keys are written before the ramp gadget is created from the block, with their
  // positions in rising order.
  SetRampKey(1, 3, Rgb(20, 20, 120));
  SetRampKey(2, 40, Rgb(200, 40, 40));
  SetRampKey(3, 75, Rgb(250, 200, 40));
  SetRampKey(4, 100, Rgb(255, 255, 230));
  CreateColourRampGadget(DialogForm, 166, panelTop + 8, 136, 22, g_ramp.data());
  g.textBox = CreateTextBoxGadget(DialogForm, 18, panelTop + 38, 284, "A one-line text box");
  CreatePictureGadget(DialogForm, 352, 190, 48, 48, "sphere.bmp", "");

  // Flat items, a text button and a caption-coloured one.
  CreateTextGadget(DialogForm, 322, 250, "More:");
  const int flat = CreateButtonGadget(DialogForm, CommandReset, 322, 268, 0, UiLineHeight + 2,
                                      "Reset &all", ButtonStyleFlat, 0, "", "");
  GadgetTooltip[flat] = "Puts every value back";
  const int link = CreateButtonGadget(DialogForm, CommandHelp, 322, 294, 0, UiLineHeight,
                                      "Help page", ButtonStyleText, 0, "", "");
  GadgetTooltip[link] = "Opens the help";
  CreateButtonGadget(DialogForm, CommandAccent, 322, 318, 110, UiLineHeight + 6, "Accent",
                     ButtonStyleCaptionColoured, 0, "", "");

  // Status, separator, OK and Cancel.
  CreateSeparatorGadget(DialogForm, 10, 352, 430);
  g.status = CreateTextGadget(DialogForm, 14, 366, "Last command: none");
  const int ok = CreateButtonGadget(DialogForm, CommandOk, 262, 362, 82, UiLineHeight + 10, "OK",
                                    ButtonStyleDefault, 0, "", "");
  GadgetTooltip[ok] = "Keep the values (Enter)";
  CreateButtonGadget(DialogForm, CommandCancel, 356, 362, 82, UiLineHeight + 10, "&Cancel",
                     ButtonStylePush, 0, "", "");
}

// The owner's side of every report: its own limits, then the value shown.
bool HandleCommand(int message, int command) {
  // Returning true keeps the dialog running, so messages other than a command pass through without
  // effect.
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case CommandWidth: {
      // Out-of-range entries are pulled to the nearest limit and written back, so the field shows
      // the value that counts: 5000 becomes 1000 and 0 becomes 0.1.
      const double width = std::clamp(GadgetResultNumber, 0.1, 1000.0);
      SetFieldGadgetText(g.width, Number(width));
      ShowStatus("Last command: width " + Number(width));
      break;
    }
    case CommandDepth:
      SetFieldGadgetText(g.depth, Number(std::clamp(GadgetResultNumber, 0.0, 50.0)));
      ShowStatus("Last command: depth");
      break;
    case CommandName:
      SetFieldGadgetText(g.name, GadgetResultText);
      ShowStatus("Last command: name \"" + GadgetResultText + "\"");
      break;
    case CommandAngle:
      // fmod keeps the sign of its first operand, so two full turns are added first: -30 gives 690
      // and then 330, and 360 gives 0. Reports from -720 upwards end in the range from 0 to below
      // 360.
      SetDialGadgetValue(g.angle, Number(std::fmod(GadgetResultNumber + 720.0, 360.0)));
      // The text is read back from the dial, so this must follow the call that sets it.
      ShowStatus("Last command: angle " + GadgetValueText[g.angle]);
      break;
    case CommandStrength:
      // No limit is applied here; the slider was created with its range of 0 to 100.
      SetSliderGadgetValue(g.strength, GadgetResultNumber);
      ShowStatus("Last command: strength " + Number(GadgetResultNumber));
      break;
    case CommandTabShape:
    case CommandTabLight:
      // Comparing with the command checks the tab that was clicked and unchecks the other in the
      // same step, so exactly one stays checked.
      SetGadgetChecked(g.tabShape, command == CommandTabShape, 0);
      SetGadgetChecked(g.tabLight, command == CommandTabLight, 0);
      Invalidate(DialogForm, nullptr, true);
      ShowStatus(command == CommandTabShape ? "Last command: tab Shape" : "Last command: tab Light");
      break;
    case CommandOk:
    case CommandCancel:
      g_done = true;
      return false;
    default:
      if (command >= 0) ShowStatus("Last command: " + std::to_string(command));
      break;
  }
  return true;
}

// Looks for name and converts the word after it; the first match wins. A name that comes last has
// no value after it and gives the fallback, and a word that is not a number gives 0, as atoi does.
int ArgumentValue(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int x = ArgumentValue(argc, argv, "--x", 120);
  const int y = ArgumentValue(argc, argv, "--y", 80);
  if (!StartWindowBackend(&argc, argv)) {
    std::fprintf(stderr, "gadget_demo: no display could be opened.\n");
    return 1;
  }
  InitInterfaceTables();
  BuildColourScheme();
  IconFolder = WriteDemoIcon();

  // The main window stays behind the dialog, as the program's does.
  OpenForm(MainForm, "Gadget demo", 20, 20, 640, 480, FormMainStyle, 0, UiWindowBack);
  ShowForm(MainForm);
  // The measurement needs the main form's device context, so that form must be open already. It
  // comes before BuildGadgets, which places its rows by UiLineHeight.
  MeasureLayoutUnits(FormDc(MainForm));
  InstallKeyPreview();
  LoadTooltipForm();

  // Gadget positions count from the client area, which is to be 460 by 400. The frame on both
  // sides and the caption are added because OpenForm is given the outer size.
  const int width = 460 + 2 * GetSystemMetric(MetricFrameWidth);
  const int height = 400 + GetSystemMetric(MetricCaptionHeight) + 2 * GetSystemMetric(MetricFrameWidth);
  OpenForm(DialogForm, "Gadgets", x, y, width, height, FormDialogStyle, MainForm, UiWindowBack);
  FormEvents events;
  events.paint = [](const RectI& update) {
    Handle dc = FormDc(DialogForm);
    // Drawing is limited to the area that needs it, and the clip is lifted afterwards so that
    // later drawing on the same context is not cut off.
    SetClipRect(dc, &update);
    DrawWindowGadgets(DialogForm);
    SetClipRect(dc, nullptr);
  };
  // The close is cancelled and only noted, because the gadgets must be deleted while the form
  // still exists. The loop then ends through the flag and main closes the form itself.
  events.close = [](bool* cancel) {
    *cancel = true;
    g_closeRequested = true;
  };
  // The mouse handlers are added to the same record as paint and close, so this must happen before
  // the record is given to the form.
  AddGadgetMouseHandlers(DialogForm, &events);
  SetFormEvents(DialogForm, events);
  // Disabling the main form makes the dialog modal; it is enabled again as soon as the loop has
  // ended.
  EnableWindow(MainForm, false);
  BuildGadgets();
  GadgetLastEdited = 0;
  ShowForm(DialogForm);
  RunGadgetLoop(DialogForm, HandleCommand, [] { return !g_closeRequested && !g_done; });

  EnableWindow(MainForm, true);
  DeleteWindowGadgets(DialogForm);
  CloseForm(DialogForm);
  CloseTooltipForm();
  CloseForm(MainForm);
  if (!IconFolder.empty()) {
    // The file goes first, since rmdir removes only an empty folder.
    std::remove((IconFolder + "sphere.bmp").c_str());
    rmdir(IconFolder.c_str());
  }
  StopWindowBackend();
  return 0;
}
