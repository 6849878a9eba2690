// The generator dialogs' shared frame (dialog_frame.h).
#include "generators/dialog_frame.h"

#include "core/numbers.h"
#include "generators/new_object.h"
#include "platform/window.h"
#include "ui/dialog_hosts.h"
#include "ui/hooks.h"
#include "ui/key_record.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {

// Frames a dialog through shared state: opening publishes its id and clears UndoStepPending, and a
// failed open takes the id back. After the loop and the close, FinishGeneratorDialog acts only if
// UndoStepPending was set in between, so a cancelled dialog leaves the selection alone.
bool OpenGeneratorDialog(int dialogId, const std::string& title, int width, int contentHeight) {
  const int frame = DialogCaptionAndFrameHeight();
  CurrentDialogId = std::int16_t(dialogId);
  UndoStepPending = 0;
  if (OpenDialogHost(DialogHostWindow, dialogId, title, width, contentHeight + frame, MainWindowNumber) != 0)
    return true;
  CurrentDialogId = 0;
  return false;
}

void RunGeneratorDialog(int helpContext, bool (*handle)(int message, int command)) {
  RunDialogHostLoop(DialogHostWindow, helpContext, handle);
}

void CloseGeneratorDialog(int dialogId) {
  CloseDialogHost(DialogHostWindow, dialogId, MainWindowNumber);
  CurrentDialogId = 0;
}

bool EditorLoopPassEnd(int host, int helpContext) {
  RunDialogLoopPassHook(host);
  // Help is handled before the close request, so a pass that has both still serves F1.
  if (KeyMessage == MessageKeyDown && KeyCode == VkF1) ShowHelpContext(helpContext);
  if (TakeDialogCloseRequest(host)) return false;
  return FormExists(host);
}

std::string TrimmedNumber(double value) {
  std::string text = FormatReal(value, 2);
  // Only a final ".0" is cut: "50.0" becomes "50", "2.5" stays. The size test keeps the compare
  // position from wrapping below zero.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

void FinishGeneratorDialog() {
  if (UndoStepPending) SelectAndRecordNewObject();
}

}  // namespace hv
