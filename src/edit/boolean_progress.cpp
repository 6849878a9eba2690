// The boolean progress window (boolean_progress.h).
#include "edit/boolean_progress.h"

#include <chrono>

#include "core/parallel.h"
#include "core/requests.h"
#include "core/scene.h"
#include "edit/hooks.h"
#include "platform/controls.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "ui/dialog_hosts.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {

namespace {

// Non-zero only while a window waits to be enabled again by CloseBooleanProgress.
WindowId DisabledWindow = 0;
WindowId ProgressBar = 0;
WindowId ActionLabel = 0;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Leaves section 234 in LanguageTexts. Both difference ids put a first, so for 227 the caller has
// to pass the operands in the order of subtraction. An id outside 225..228 gets the section's
// first text.
std::string BooleanProgressTitle(int id, const std::string& a, const std::string& b) {
  LoadLanguageSection(234, 1, 5);
  const std::string join = LanguageTexts[2];
  switch (id) {
    case 225: return LanguageTexts[3] + Quoted(a) + join + Quoted(b);
    case 226:
    case 227: return LanguageTexts[4] + Quoted(a) + " - " + Quoted(b);
    case 228: return LanguageTexts[5] + Quoted(a) + join + Quoted(b);
    default: return LanguageTexts[1] + Quoted(a) + join + Quoted(b);
  }
}

void OpenBooleanProgress(int id, int a, int b) {
  // Each section is loaded into the same LanguageTexts entries, so the title, the step texts and
  // the button text are copied out before the next load replaces them.
  const std::string title = BooleanProgressTitle(id, ObjectName[a], ObjectName[b]);
  LoadLanguageSection(235, 1, 3);
  BooleanStepTexts[0] = LanguageTexts[1];
  BooleanStepTexts[1] = LanguageTexts[2];
  LoadLanguageSection(130, 1, 2);
  const std::string cancel = LanguageTexts[2];

  const bool inDialog = ModeRefreshRequest != 0 && CurrentDialogWindow != 0;
  const WindowId behind = inDialog ? CurrentDialogWindow : EditMainWindow();
  int cornerX = 0, cornerY = 0;
  if (behind != 0) {
    const RectI r = GetWindowRect(behind);
    cornerX = r.left;
    cornerY = r.top;
  }
  if (!inDialog) {
    // h is UiLineHeight + 7 but at least 33: a line height of 20 gives 33 and moves the corner
    // down by 66, one of 30 gives 37 and 74.
    const int h = UiLineHeight + 6 > 32 ? UiLineHeight + 7 : 33;
    cornerX += 19 * UiCharWidth + 1;
    cornerY += 2 * h;
  }
  const int width = 40 * UiCharWidth;
  const int height = 7 * UiLineHeight + 40;
  OpenForm(BooleanProgressForm, title, cornerX + 4 * UiCharWidth, cornerY + 3 * UiLineHeight, width, height,
           FormDialogStyle, behind == EditMainWindow() ? int(behind) : 0, UiWindowBack);
  // When the form could not be opened nothing has been disabled yet, so the window behind stays
  // usable and the run goes on without a display.
  if (!FormExists(BooleanProgressForm)) return;
  const SizeI client = ClientSize(BooleanProgressForm);
  const int margin = UiCharWidth;
  ActionLabel = CreateControl(BooleanProgressForm, ControlLabel, "BP_Action", 0, margin, margin,
                              client.width - 2 * margin, UiLineHeight + 4);
  SetControlText(ActionLabel, "");
  ProgressBar = CreateControl(BooleanProgressForm, ControlProgress, "BP_Progress", 0, margin,
                              2 * margin + UiLineHeight + 4, client.width - 2 * margin, UiLineHeight + 4);
  const int buttonWidth = 12 * UiCharWidth;
  const WindowId button =
      CreateControl(BooleanProgressForm, ControlButton, "Bool_Cancel", 0, (client.width - buttonWidth) / 2,
                    client.height - margin - UiLineHeight - 10, buttonWidth, UiLineHeight + 10);
  SetControlText(button, cancel);
  ControlEvents events;
  events.click = Bool_Cancel_Click;
  SetControlEvents(button, events);
  ShowForm(BooleanProgressForm);
  // Gives the new form a chance to paint before the long work begins.
  PumpEvents();
  DisabledWindow = behind;
  if (DisabledWindow != 0) EnableWindow(DisabledWindow, false);
}

void CloseBooleanProgress() {
  // Enabled before the form closes, so that the window behind can take the activation back. The
  // control ids are cleared because they end with the form.
  if (DisabledWindow != 0) EnableWindow(DisabledWindow, true);
  DisabledWindow = 0;
  ProgressBar = ActionLabel = 0;
  if (FormExists(BooleanProgressForm)) CloseForm(BooleanProgressForm);
}

void SetBooleanStep(const std::string& text, int maximum) {
  if (!FormExists(BooleanProgressForm)) return;
  SetControlText(ActionLabel, text);
  // An empty step still gets a maximum of 1, which keeps the bar's range from being empty.
  SetProgressMaximum(ProgressBar, maximum > 0 ? maximum : 1);
  SetProgressValue(ProgressBar, 0);
}

bool PollBooleanProgress(int value) {
  // The bar and the Cancel button are served a few dozen times a second;
  // pumping the events on every poll would cost more than the work polled.
  static std::chrono::steady_clock::time_point lastPump{};
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPump >= std::chrono::milliseconds(40) && FormExists(BooleanProgressForm)) {
    lastPump = now;
    SetProgressValue(ProgressBar, value);
    PumpEvents();
  }
  // Read on every poll, also when no events were pumped or no form exists. A click handled by
  // PumpEvents just above is therefore reported by the same call.
  return BooleanCancelRequested != 0;
}

// Only raises the flag: the work stops when its next poll returns true.
void Bool_Cancel_Click() { BooleanCancelRequested = 255; }

}  // namespace hv
