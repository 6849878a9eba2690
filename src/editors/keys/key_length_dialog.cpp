// The animation length dialog (key_length_dialog.h).
#include "editors/keys/key_length_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "animation/evaluation.h"
#include "animation/key_editor.h"
#include "animation/retiming.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Lets the user set a new animation length either in frames or as minutes, seconds and tenths.
// Each field command stores its part, converts it at FramesPerSecond and rewrites the four fields,
// so both views show the same NewAnimationLength. The gadget loop feeds commands to
// HandleAnimationLengthCommand until that returns false; confirm retimes the animation first,
// while cancel and the close request leave without retiming.
constexpr int LengthDialogId = AnimLengthDialogId;
constexpr int LengthSection = 274;
constexpr int LengthHelpContext = 180;

// The four field commands are also the indices into g_fields, so they must stay below its size of
// 6.
enum LengthCommand : int { CmdFrames = 1, CmdMinutes = 3, CmdSeconds = 4, CmdTenths = 5, CmdCancel = 10, CmdConfirm = 11 };

int g_minutes = 0, g_seconds = 0;
// Held as a fraction of a second, not as a digit: a typed 3 is stored as 0.3 and multiplied by 10
// again for display.
double g_tenths = 0;
// Gadget ids by command number; 0 means the field does not exist and is skipped when values are
// shown.
int g_fields[6] = {};
bool g_done = false;

// Rounds to a whole number within the range; NaN and infinities give the low end. Clamping happens
// in double, so a huge entry cannot overflow the cast to int.
int Nearest(double v, int low, int high) {
  if (!std::isfinite(v)) return low;
  return int(std::clamp(std::nearbyint(v), double(low), double(high)));
}

// keepTenths is for an edit of the tenths themselves. Lengths are whole frames, and at 25 frames
// per second 0.3 s is 7.5 frames, so converting back could replace the tenth just typed.
void UpdateAnimationLengthFields(bool keepTenths) {
  int minutes = 0, seconds = 0;
  double tenths = 0;
  AnimationTimeOfLength(NewAnimationLength, FramesPerSecond, minutes, seconds, tenths);
  if (!keepTenths) g_tenths = tenths;
  g_minutes = minutes;
  g_seconds = seconds;
  auto show = [](int field, int value) {
    if (g_fields[field] != 0) SetFieldGadgetText(g_fields[field], std::to_string(value));
  };
  show(CmdFrames, NewAnimationLength);
  show(CmdMinutes, g_minutes);
  show(CmdSeconds, g_seconds);
  show(CmdTenths, int(std::floor(std::nearbyint(g_tenths * 10))));
}

void LengthFromTime() {
  NewAnimationLength = AnimationLengthFromTime(g_minutes, g_seconds, g_tenths, FramesPerSecond);
}

}  // namespace

bool HandleAnimationLengthCommand(int command, double value) {
  switch (command) {
    case CmdFrames:
      // An entry of 0 or less becomes 1 frame, and 12000 becomes 9999.
      NewAnimationLength = Nearest(value, 1, 9999);
      UpdateAnimationLengthFields(false);
      return true;
    case CmdMinutes:
      g_minutes = Nearest(value, 0, 99);
      LengthFromTime();
      // The time is derived again from the whole-frame length, so the fields show the length that
      // will be used and not just the entry.
      UpdateAnimationLengthFields(false);
      return true;
    case CmdSeconds:
      g_seconds = Nearest(value, 0, 59);
      LengthFromTime();
      UpdateAnimationLengthFields(false);
      return true;
    case CmdTenths:
      // A tenth is at least 1: 0 tenths are taken as 1.
      g_tenths = Nearest(value, 1, 9) / 10.0;
      LengthFromTime();
      UpdateAnimationLengthFields(true);
      return true;
    case CmdConfirm:
      SetMousePointer(PointerBusy);
      RetimeAnimation();
      SetMousePointer(PointerNormal);
      return false;
    case CmdCancel:
      return false;
    default:
      return true;
  }
}

void ShowAnimationLengthDialog(WindowId owner) {
  GadgetLastEdited = 0;
  LoadLanguageSection(LengthSection, 1, 7);
  const std::string title = LanguageTexts[1];
  const int cw = std::max(1, UiCharWidth), lh = std::max(1, UiLineHeight);
  const int width = 54 * cw + 6;
  const int frameWidth = width - 6 - 2 * cw;
  const int frameHeight = DialogCaptionAndFrameHeight();
  const int height = int(std::lround(frameHeight + lh + lh / 2 + 2 * lh + lh + 6 + (10 * lh + lh / 2)));
  const WindowId window = OpenDialogHost(NestedDialogHostWindow, LengthDialogId, title, width, height, owner);
  if (window == 0) return;
  // Starts from the scene's present length, and only once the host is open, so a failed opening
  // leaves the value alone.
  NewAnimationLength = LastFrame;
  CreateLabelGadget(window, cw, lh, frameWidth, 11 * lh, LanguageTexts[2], AlignCentre, LabelStyleFramed);
  const int y = lh + 8 * lh + lh / 2;
  const std::string captions[3] = {LanguageTexts[5], LanguageTexts[6], LanguageTexts[7]};
  g_fields[CmdFrames] = CreateNumberFieldGadget(window, CmdFrames, 0, 5, 2 * cw, y, 15 * cw, LanguageTexts[3],
                                                std::to_string(NewAnimationLength), 1);
  g_fields[CmdMinutes] = CreateNumberFieldGadget(window, CmdMinutes, 0, 2, 21 * cw, y, 9 * cw, LanguageTexts[4], "0", 1);
  g_fields[CmdSeconds] = CreateNumberFieldGadget(window, CmdSeconds, 0, 2, 31 * cw, y, 6 * cw, "", "0", 1);
  g_fields[CmdTenths] = CreateNumberFieldGadget(window, CmdTenths, 0, 1, 38 * cw, y, 5 * cw, "", "1", 1);
  CreateTextGadget(window, 25 * cw, y - lh - 2, captions[0]);
  CreateTextGadget(window, 31 * cw, y - lh - 2, captions[1]);
  CreateTextGadget(window, 38 * cw, y - lh - 2, captions[2]);
  const int buttonWidth = (frameWidth - 4 * cw) / 2;
  const int by = lh + 11 * lh + lh / 2;
  // This replaces LanguageTexts[2], so the texts of the dialog's own section must have been used
  // or copied before it.
  LoadLanguageSection(130, 1, 2);
  CreateButtonGadget(window, CmdCancel, 2 * cw, by, buttonWidth, lh + 6, LanguageTexts[2], ButtonStylePush, 0, "", "");
  CreateButtonGadget(window, CmdConfirm, cw + frameWidth - cw - buttonWidth, by, buttonWidth, lh + 6, AlertButtonText,
                     ButtonStyleDefault, 0, "", "");
  // Replaces the placeholder texts of the time fields, which needs all four ids in g_fields.
  UpdateAnimationLengthFields(false);
  g_done = false;
  ShowForm(NestedDialogHostWindow, ShowNormal);
  RunGadgetLoop(
      window,
      [](int message, int command) {
        if (message != GadgetCommandMessage || command < 0) return true;
        if (!HandleAnimationLengthCommand(command, GadgetResultNumber)) g_done = true;
        return !g_done;
      },
      [] {
        if (g_done) return false;
        if (KeyMessage == MessageKeyDown && KeyCode == VkF1) ShowHelpContext(LengthHelpContext);
        if (TakeDialogCloseRequest(NestedDialogHostWindow)) return false;
        return true;
      });
  // With the ids at 0, a later HandleAnimationLengthCommand call writes to no deleted field.
  for (int& id : g_fields) id = 0;
  CloseDialogHost(NestedDialogHostWindow, LengthDialogId, owner);
}

}  // namespace hv
