// The splash form and the About box (about.h).
//
// Contents: frames / splash / About box layout / About box loop / logo
// animation

#include "app/about.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/defaults.h"
#include "ui/dialog_hosts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "core/draw_utils.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

#ifndef HV_FILE_VERSION
#define HV_FILE_VERSION "12.0.0.5"
#endif

namespace hv {

namespace {

constexpr Colour PanelColour = Rgb(70, 80, 70);
constexpr Colour PanelTextColour = Rgb(236, 233, 216);
constexpr Colour LinkTextColour = Rgb(208, 208, 255);
constexpr int LogoAreaHeight = 111;

// The two panels of the box (rectangles 0 and 1 of the dialogs' table): the
// logo with the version lines, and the lower panel with the home-page
// button.
RectI Panel(int index) {
  const auto& r = AnimEditorRects[std::size_t(index)];
  return RectI{r[0], r[1], r[2], r[3]};
}

void SetPanel(int index, int left, int top, int right, int bottom) {
  AnimEditorRects[std::size_t(index)] = {std::int16_t(left), std::int16_t(top), std::int16_t(right),
                                         std::int16_t(bottom)};
}

// Draws a bitmap unscaled at (x, y) of the context.
void DrawBitmapAt(Handle dc, Handle bitmap, int x, int y) {
  if (!dc || !bitmap) return;
  const SizeI size = BitmapSize(bitmap);
  Handle source = CreateBitmapDc(bitmap);
  if (!source) return;
  BitBlt(dc, x, y, size.width, size.height, source, 0, 0, RopSourceCopy);
  DeleteDc(source);
}

// The two panels sunken and filled, and the logo area's frame inside the
// upper one (drawn under the gadgets).
void PaintAboutFrames(Handle dc) {
  for (int index = 0; index <= 1; ++index) {
    const auto& r = AnimEditorRects[std::size_t(index)];
    DrawSunkenFrame(dc, r[0], r[1], r[2], r[3]);
    FillRectangle(dc, PanelColour, r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1);
  }
  const auto& r = AnimEditorRects[0];
  DrawSunkenFrame(dc, r[0], r[1], r[2], r[1] + LogoAreaHeight);
}

void OpenHomePage() {
  // Only the built-in addresses of the two languages the program speaks.
  if (LanguageCode == "D" || LanguageCode == "GB") OpenAddress(HomePageAddress(LanguageCode));
}

}  // namespace

// ---- Frames --------------------------------------------------------------------

void DrawAboutLogoFrame(Handle dc) {
  if (AboutCurrentFrame < 1 || AboutCurrentFrame > AboutFrameCount) return;
  const RectI logo = Panel(0);
  DrawBitmapAt(dc, AboutLogoFrames[AboutCurrentFrame], logo.left + 1, logo.top + 1);
}

std::string AboutFrameName(int frame) {
  return frame < 10 ? ":bee0" + std::to_string(frame) : ":bee" + std::to_string(frame);
}

double AboutFrameDuration(int frame) {
  if (frame == 1 || frame == 91) return 2000;
  if (frame < 91) return (1 - std::sin(2.0 * frame * std::numbers::pi / 180.0)) * 70 + 30;
  return 60;
}

void LoadAboutLogoFrames(int mode) {
  for (int i = 1; i <= AboutFrameCount; ++i) {
    if (AboutLogoFrames[i]) DeleteObject(AboutLogoFrames[i]);
    AboutLogoFrames[i] = 0;
    if (mode == 1 && FileExists(AboutFrameName(i))) AboutLogoFrames[i] = LoadBitmapFile(AboutFrameName(i));
  }
}

// ---- Splash ----------------------------------------------------------------------

void frm2_Paint() {
  Handle dc = FormDc(SplashFormNumber);
  if (!dc) return;
  FillRectangle(dc, Rgb(64, 64, 96), 0, 0, SplashWidth, SplashHeight);
  DrawRaisedFrame(dc, 0, 0, SplashWidth - 1, SplashHeight - 1);
  if (SplashBitmapLoaded) DrawBitmapAt(dc, SplashBitmap, 1, 1);
}

void ShowSplashScreen(const std::function<void()>& whileShown, const std::function<void()>& whenDone) {
  SplashBitmapLoaded = 0;
  SplashBitmap = 0;
  if (FileExists(AboutFirstFrame)) {
    SplashBitmap = LoadBitmapFile(AboutFirstFrame);
    SplashBitmapLoaded = SplashBitmap ? 255 : 0;
  }
  const int screenWidth = GetSystemMetric(MetricScreenWidth);
  const int screenHeight = GetSystemMetric(MetricScreenHeight);
  OpenForm(SplashFormNumber, "", static_cast<int>(std::nearbyint((screenWidth - SplashWidth) / 2.0)),
           static_cast<int>(std::nearbyint((screenHeight - SplashHeight) / 2.0)), SplashWidth, SplashHeight,
           FormBorderless | FormTopmost | FormNoActivate, 0, UiWindowBack);
  static bool painted;
  painted = false;
  FormEvents events;
  events.paint = [](const RectI&) {
    frm2_Paint();
    painted = true;
  };
  SetFormEvents(SplashFormNumber, events);
  ShowForm(SplashFormNumber, ShowNoActivate);
  Invalidate(SplashFormNumber);
  const std::uint32_t start = TickMs();
  if (whileShown) {
    // The splash is on the screen before the work starts: painted, then one
    // more pass for the desktop to show what was painted.
    while (!painted && TickMs() - start < 100 && WindowBackendRunning())
      if (!PumpEvents()) SleepMs(1);
    PumpEvents();
    whileShown();
  }
  // The wait ends on the tick it is due, not up to a nap later: the main
  // window follows the splash at once.
  for (std::uint32_t shown = TickMs() - start; shown < static_cast<std::uint32_t>(SplashShowMs);
       shown = TickMs() - start) {
    if (!PumpEvents()) {
      if (!WindowBackendRunning()) break;  // nobody would see it
      SleepMs(int(std::min<std::uint32_t>(5, std::uint32_t(SplashShowMs) - shown)));
    }
  }
  if (whenDone) whenDone();
  CloseForm(SplashFormNumber);
  if (SplashBitmap) DeleteObject(SplashBitmap);
  SplashBitmap = 0;
  SplashBitmapLoaded = 0;
}

// ---- About box layout --------------------------------------------------------------

void BuildAboutBoxGadgets() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth;
  const int lh = UiLineHeight;
  const int m = cw * 2;
  // Lines 2..22 of section 192; the file is open from ShowAboutBox.
  std::string line[23];
  for (int n = 2; n <= 22; ++n) line[n] = LanguageLineText(ReadLanguageLine());

  auto text = [&](int x, int y, const std::string& caption) {
    const int id = CreateTextGadget(window, x, y, caption);
    if (id) SetGadgetColours(id, PanelColour, PanelTextColour, 0);
    return id;
  };
  text(m, lh + 110, ProgramTitleText + " - Version " + HV_FILE_VERSION);
  text(m, lh * 2 + 110, line[2]);
  text(m, lh * 3 + 110, line[3]);
  if (LanguageCode == "GB") {
    text(m + cw * 29, lh * 2 + 110, "Translation:");
    text(m + cw * 29, lh * 3 + 110, line[4]);
  }

  SetPanel(0, cw, lh / 2, cw + 319, lh / 2 + 110 + lh * 4);
  const int lowerTop = Panel(0).bottom + lh / 2;
  SetPanel(1, cw, lowerTop, cw + 319, lowerTop + lh * 5 + 2);
  const RectI lower = Panel(1);

  // The lower panel: a line of text (line 18) and the home-page button.
  const int panelText = text(m, lower.top + lh / 2 + lh * 2, line[18]);
  int buttonX = m;
  if (panelText) buttonX = GadgetRight[panelText] + cw / 2;
  const int button = CreateButtonGadget(window, AboutHomePageCommand, buttonX, lower.top + lh / 2 + lh * 2,
                                        GetGadgetTextWidth(window, line[19]), lh, line[19], ButtonStyleText, 0, "", "");
  if (button) {
    GadgetTooltip[button] = line[20];
    SetGadgetColours(button, PanelColour, LinkTextColour, 0);
  }
  CreateButtonGadget(window, AboutCloseCommand, cw, lower.bottom + lh, 318, lh + 8, AlertButtonText,
                     ButtonStyleDefault, 0, "", "");
}

// ---- About box loop -------------------------------------------------------------------

void ShowAboutBox(int) {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth;
  const int lh = UiLineHeight;
  GadgetLastEdited = 0;
  OpenLanguageFile();
  MoveToLanguageSection(192);
  const std::string title = LanguageLineText(ReadLanguageLine()) + ProgramTitleText;

  const int width = cw * 2 + 326 + 2 * GetSystemMetric(MetricBorderWidth);
  const int height = DialogCaptionAndFrameHeight() + (lh / 2 + 110 + lh * 4 + lh / 2) + (lh * 5 + 2) +
                     (lh * 2 + 8) + lh;
  const int owner = MainWindow != 0 && FormExists(MainFormNumber) ? MainFormNumber : 0;
  // The logo is drawn again with its frames: a repaint between two frame
  // changes would leave the area empty for up to two seconds.
  RegisterDialogHandlers(AboutDialogId, {.paintUnder = [](Handle dc) {
                                           PaintAboutFrames(dc);
                                           DrawAboutLogoFrame(dc);
                                         }});
  if (!OpenDialogHost(window, AboutDialogId, title, width, height, owner)) {
    CloseLanguageFile();
    return;
  }
  MenuCommandFromMenuBar = 0;

  LoadAboutLogoFrames(1);
  AboutCurrentFrame = 91;
  BuildAboutBoxGadgets();
  CloseLanguageFile();

  for (int pass = 0;; ++pass) {
    int command = 0;
    if (!GadgetEditPending) ClearKeyRecord();
    ShowQueuedAlerts();
    // Never wait: the logo must move.
    if (!PumpEvents() && WindowBackendRunning()) SleepMs(2);
    ServiceAnimationPlayer();
    if (PollGadgetClick(window)) command = GadgetClickedCommand;
    if (pass > 0) AdvanceAboutLogoFrame();
    else ShowForm(window);
    if (KeyMessage == MessageChar) {
      int message = 0;
      int keyCommand = -1;
      HandleGadgetKeys(window, &message, &keyCommand);
      if (message != 0 && keyCommand > 0) command = keyCommand;
    }
    if (AboutPassHook) AboutPassHook(pass);
    // The close box acts as the close button.
    if (TakeDialogCloseRequest(window)) command = AboutCloseCommand;
    if (command == AboutHomePageCommand) OpenHomePage();
    if (command == AboutCloseCommand || !FormExists(window)) break;
  }

  LoadAboutLogoFrames(0);
  CloseDialogHost(window, AboutDialogId, owner);
}

// ---- Logo animation ----------------------------------------------------------------------

bool AdvanceAboutLogoFrame() {
  const double now = static_cast<double>(TickMs());
  if (now - AboutFrameTime < AboutFrameDuration(AboutCurrentFrame)) return false;
  AboutCurrentFrame = AboutCurrentFrame >= AboutFrameCount ? 1 : AboutCurrentFrame + 1;
  AboutFrameTime = now;
  if (FormExists(DialogHostWindow)) DrawAboutLogoFrame(FormDc(DialogHostWindow));
  return true;
}

}  // namespace hv
