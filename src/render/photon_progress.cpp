// The photon-map progress window (photon_progress.h).
#include "render/photon_progress.h"

#include <string>

#include "platform/controls.h"
#include "platform/system.h"
#include "platform/window.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "render/render_display.h"
#include "ui/gadget_host.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {

namespace {

// Ids of the controls that change after opening; 0 stands for none, the state before Open and
// after Close.
struct ProgressControls {
  WindowId label = 0, bar = 0, cancel = 0, global = 0, caustic = 0, time = 0;
};
ProgressControls Controls;

// Asks for the form itself instead of keeping a flag, so the callbacks below do nothing when Open
// returned early or the window has gone.
bool Shown() { return FormExists(PhotonProgressFormNumber); }

// Builds the window and fills the texts that the photon code reads from PhotonProgress. A headless
// or preview render returns before either happens.
void Open() {
  if (RenderHeadless || Trace.PreviewRenderFlag) return;
  LoadLanguageSection(268, 1, 8);
  // The texts are copied out at once, because the shared table is overwritten by the next section
  // load.
  const std::string caption = LanguageTexts[1];
  PhotonProgress.ShootingText = LanguageTexts[2];
  PhotonProgress.PhotonsOfText = LanguageTexts[3];
  PhotonProgress.BalancingText = LanguageTexts[4];
  const std::string labels[3] = {LanguageTexts[5], LanguageTexts[6], LanguageTexts[7]};
  const std::string cancel = LanguageTexts[8];
  const int cw = UiCharWidth, lh = UiLineHeight + 6;
  const int width = 52 * cw, height = 9 * lh + 40;
  int x = 4 * cw, y = 4 * UiLineHeight;
  // With a render window open, the position is taken relative to its corner; otherwise the offsets
  // count from the screen origin.
  if (FormExists(RenderWindowNumber)) {
    const RectI r = GetWindowRect(RenderWindowNumber);
    x += r.left;
    y += r.top;
  }
  if (OpenForm(PhotonProgressFormNumber, caption, x, y, width, height, FormDialogStyle | FormToolWindow,
               FormExists(RenderWindowNumber) ? RenderWindowNumber : 0, GetSystemColour(ColourButtonFace)) == 0)
    return;
  FormEvents events;
  // Closing the window asks the same question as Cancel.
  events.close = [](bool* keep) {
    *keep = true;
    // The window stays open whatever is clicked; Close takes it down.
    AskRenderStopQuestion();
  };
  SetFormEvents(PhotonProgressFormNumber, events);
  const int form = PhotonProgressFormNumber, inner = width - 4 * cw;
  Controls.label = CreateControl(form, ControlLabel, "PhotonProgressLabel", 0, 2 * cw, lh / 2, inner, lh);
  Controls.bar = CreateControl(form, ControlProgress, "PhotonProgressBar", 0, 2 * cw, 2 * lh, inner, lh);
  const int valueX = 2 * cw + 20 * cw;
  const char* names[3] = {"lbl2", "lbl3", "lblTime"};
  // Captions take rows 4 to 6, and the value labels created below share those rows from column 22
  // on.
  for (int k = 0; k < 3; ++k)
    SetControlText(CreateControl(form, ControlLabel, names[k], 0, 2 * cw, (4 + k) * lh, 18 * cw, lh), labels[k]);
  Controls.global = CreateControl(form, ControlLabel, "LblGlobalPhotons", 0, valueX, 4 * lh, 20 * cw, lh);
  Controls.caustic = CreateControl(form, ControlLabel, "LblCausticPhotons", 0, valueX, 5 * lh, 20 * cw, lh);
  Controls.time = CreateControl(form, ControlLabel, "LblPhotonProcessingTime", 0, valueX, 6 * lh, 20 * cw, lh);
  Controls.cancel = CreateControl(form, ControlButton, "PhotonProgressCancel", 0, width - 16 * cw, 7 * lh + 4,
                                  12 * cw, lh + 4);
  SetControlText(Controls.cancel, cancel);
  ControlEvents click;
  click.click = [] {
    // The stop question of a render; its confirming answer stops the build.
    AskRenderStopQuestion();
  };
  SetControlEvents(Controls.cancel, click);
  SetControlText(Controls.time, "00:00:00");
  ShowForm(PhotonProgressFormNumber, ShowNormal);
  // Handles the pending events now, so that the window can appear before the long computation
  // starts.
  PumpEvents();
}

void SetLabel(const std::string& text) {
  if (Shown()) SetControlText(Controls.label, text);
}

void SetBar(int maximum, int value) {
  if (!Shown()) return;
  // The maximum goes first, so that the value is set against the new range.
  SetProgressMaximum(Controls.bar, maximum);
  SetProgressValue(Controls.bar, value);
}

void SetCounts(int global, int caustic, const std::string& elapsed) {
  if (!Shown()) return;
  // A negative global count leaves the number already shown; the caustic count and the time are
  // always replaced.
  if (global >= 0) SetControlText(Controls.global, std::to_string(global));
  SetControlText(Controls.caustic, std::to_string(caustic));
  SetControlText(Controls.time, elapsed);
}

// Events of the window and of the render window (Esc asks to stop there).
void Pump() {
  // Without the window, as in a preview render, the abort check still runs so the build can be
  // stopped. A headless render does neither.
  if (Shown()) PumpEvents();
  else if (!RenderHeadless) CheckRenderAbort();
}

void Close() {
  if (Shown()) CloseForm(PhotonProgressFormNumber);
  // Clears the ids, which would otherwise name controls of a closed form.
  Controls = ProgressControls{};
}

}  // namespace

bool PhotonProgressWindowOpen() { return Shown(); }

// Connects the window to the photon code, which reaches it only through these function pointers.
// Run it before a build that should show progress.
void InstallPhotonProgressWindow() {
  PhotonProgress.Open = Open;
  PhotonProgress.SetLabel = SetLabel;
  PhotonProgress.SetBar = SetBar;
  PhotonProgress.SetCounts = SetCounts;
  PhotonProgress.Pump = Pump;
  PhotonProgress.Close = Close;
  // Moves the bar by depth alone and leaves its maximum as last set through SetBar. It handles
  // events itself, so Cancel can respond during balancing.
  PhotonBalanceProgressCall = [](int depth) {
    if (!Shown()) return;
    SetProgressValue(Controls.bar, depth);
    PumpEvents();
  };
}

}  // namespace hv
