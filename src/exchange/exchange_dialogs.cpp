// The dialog host of the exchange formats (exchange_dialogs.h).
#include "exchange/exchange_dialogs.h"

#include "ui/dialog_hosts.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

// Runs one modal exchange dialog on the shared DialogHostWindow, from opening to closing, and
// shortens long paths.
bool RunExchangeDialog(int dialogId, int titleSection, int width, int height, void (*build)(),
                       bool (*handle)(int message, int command)) {
  SetMousePointer(PointerNormal);
  LoadLanguageSection(titleSection, 1, 1);
  const std::string title = LanguageTexts[1];
  const int frame = DialogCaptionAndFrameHeight();
  // The frame height is added so that `height` stays the client height; on failure build() never
  // runs.
  if (OpenDialogHost(DialogHostWindow, dialogId, title, width, height + frame, MainWindowNumber) == 0)
    return false;
  build();
  RunDialogHostLoop(DialogHostWindow, ExchangeHelpContext, handle);
  CloseDialogHost(DialogHostWindow, dialogId, MainWindowNumber);
  return true;
}

// A length under 4 returns the path whole, because length - 3 must leave at least one character.
std::string ShortenPath(const std::string& path, std::size_t length) {
  if (path.size() <= length || length < 4) return path;
  // With length 10, "C:/scenes/a.dxf" keeps its last 7 characters and gives "...s/a.dxf".
  return "..." + path.substr(path.size() - (length - 3));
}

}  // namespace hv
