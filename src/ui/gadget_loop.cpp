// The loop protocol of the windows that own gadgets.
#include "ui/gadget_loop.h"

#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/hover.h"
#include "ui/key_record.h"
#include "ui/pointer.h"

namespace hv {

void ServiceAnimationPlayer() {
  if (UiHookTable.animationPlayerStep) UiHookTable.animationPlayerStep();
}

void AddGadgetMouseHandlers(WindowId window, FormEvents* events) {
  auto nothing = [](int, int, float, float) {};
  if (!events->mouseDown) events->mouseDown = nothing;
  if (!events->mouseUp) events->mouseUp = nothing;
  if (!events->mouseMove)
    events->mouseMove = [window](int, int, float, float) { UpdatePointerOverGadgets(window); };
}

bool GadgetLoopPass(WindowId window, bool firstPass, const GadgetMessageHandler& handle,
                    const GadgetKeyFilter& before) {
  // A field chosen by a key belongs to the loop that saw the key: a loop
  // that starts drops one left behind by a loop that has ended.
  if (firstPass) GadgetEditPending = 0;
  if (!GadgetEditPending) ClearKeyRecord();
  if (UiHookTable.reportLateFailures) UiHookTable.reportLateFailures();
  ShowQueuedAlerts();
  if (firstPass || GadgetPressHeld || LoopPollsWhileHeld || TooltipPending || FramePlaybackRunning) {
    // Nothing may block here, but an idle pass need not run flat out
    // either: the timings it serves are tens of milliseconds.
    if (!PumpEvents()) SleepMs(1);
  } else {
    WaitEvent();
  }
  ServiceAnimationPlayer();
  if (PollGadgetClick(window) && handle && !handle(GadgetCommandMessage, GadgetClickedCommand))
    return false;
  if (KeyMessage == MessageChar && before && before(KeyCode)) ClearKeyRecord();
  if (KeyMessage == MessageChar) {
    int message = 0;
    int command = -1;
    HandleGadgetKeys(window, &message, &command);
    if (message != 0 && handle && !handle(message, command)) return false;
  }
  return true;
}

void RunGadgetLoop(WindowId window, const GadgetMessageHandler& handle,
                   const GadgetPassCheck& check) {
  for (bool first = true;; first = false) {
    if (!GadgetLoopPass(window, first, handle)) return;
    if (check && !check()) return;
  }
}

}  // namespace hv
