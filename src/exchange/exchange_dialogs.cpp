// The dialog host of the exchange formats (exchange_dialogs.h).
#include "exchange/exchange_dialogs.h"

#include "persist/hooks.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

bool RunExchangeDialog(int dialogId, int titleSection, int width, int height, void (*build)(),
                       bool (*handle)(int message, int command)) {
  if (!PersistHookTable.openDialogHost || !PersistHookTable.runDialogHostLoop || !PersistHookTable.closeDialogHost)
    return false;
  SetMousePointer(PointerNormal);
  LoadLanguageSection(titleSection, 1, 1);
  const std::string title = LanguageTexts[1];
  const int frame = PersistHookTable.dialogCaptionAndFrameHeight ? PersistHookTable.dialogCaptionAndFrameHeight() : 0;
  if (PersistHookTable.openDialogHost(DialogHostWindow, dialogId, title, width, height + frame, MainWindowNumber) == 0)
    return false;
  build();
  PersistHookTable.runDialogHostLoop(DialogHostWindow, ExchangeHelpContext, handle);
  PersistHookTable.closeDialogHost(DialogHostWindow, dialogId, MainWindowNumber);
  return true;
}

std::string ShortenPath(const std::string& path, std::size_t length) {
  if (path.size() <= length || length < 4) return path;
  return "..." + path.substr(path.size() - (length - 3));
}

}  // namespace hv
