// The generator dialogs' shared frame (dialog_frame.h).
#include "generators/dialog_frame.h"

#include "core/numbers.h"
#include "generators/hooks.h"
#include "generators/new_object.h"
#include "platform/window.h"
#include "ui/key_record.h"
#include "persist/hooks.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {

bool OpenGeneratorDialog(int dialogId, const std::string& title, int width, int contentHeight) {
  const PersistHooks& hooks = PersistHookTable;
  if (!hooks.openDialogHost || !hooks.runDialogHostLoop || !hooks.closeDialogHost) return false;
  const int frame = hooks.dialogCaptionAndFrameHeight ? hooks.dialogCaptionAndFrameHeight() : 0;
  CurrentDialogId = std::int16_t(dialogId);
  UndoStepPending = 0;
  if (hooks.openDialogHost(DialogHostWindow, dialogId, title, width, contentHeight + frame, MainWindowNumber) != 0)
    return true;
  CurrentDialogId = 0;
  return false;
}

void RunGeneratorDialog(int helpContext, bool (*handle)(int message, int command)) {
  PersistHookTable.runDialogHostLoop(DialogHostWindow, helpContext, handle);
}

void CloseGeneratorDialog(int dialogId) {
  PersistHookTable.closeDialogHost(DialogHostWindow, dialogId, MainWindowNumber);
  CurrentDialogId = 0;
}

bool EditorLoopPassEnd(int host, int helpContext) {
  if (GeneratorsHookTable.dialogPass) GeneratorsHookTable.dialogPass(host);
  if (KeyMessage == MessageKeyDown && KeyCode == VkF1 && GeneratorsHookTable.showHelp)
    GeneratorsHookTable.showHelp(helpContext);
  if (GeneratorsHookTable.takeCloseRequest && GeneratorsHookTable.takeCloseRequest(host)) return false;
  return FormExists(host);
}

std::string TrimmedNumber(double value) {
  std::string text = FormatReal(value, 2);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

void FinishGeneratorDialog() {
  if (UndoStepPending) SelectAndRecordNewObject();
}

}  // namespace hv
