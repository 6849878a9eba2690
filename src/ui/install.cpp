// The toolkit's state owner and its entries of core's hook table
// (install.h).
#include "ui/install.h"

#include "core/hooks.h"
#include "core/state_owners.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

std::string GeneralText(int n) {
  if (n < 0 || n > GeneralTextMax) return {};
  return GeneralTexts[static_cast<std::size_t>(n)];
}

void Report(CoreReport report) {
  switch (report) {
    case CoreReport::OutOfMemory: ReportOutOfMemory(); break;
    case CoreReport::KeyArraysOutOfMemory: ReportKeyArraysOutOfMemory(); break;
    case CoreReport::NoRoomForKeys: ReportNoRoomForKeys(); break;
    case CoreReport::SelectionGroupLimit: ReportSelectionGroupLimit(); break;
  }
}

// A run starts with no alert waiting, no error reported and no command
// waiting for the mode loop.
void ResetForProgram() {
  AlertQueueCount = 0;
  LastErrorCode = 0;
  MenuCommandPending = MenuCommandFromMenuBar = 0;
  PendingMenuCommandId = 0;
}

}  // namespace

void InstallUiHooks() {
  CoreHookTable.GeneralText = GeneralText;
  CoreHookTable.Report = Report;
  CoreHookTable.ClearLastError = [] { LastErrorCode = 0; };
  CoreHookTable.SetBusyPointer = [](bool busy) { SetMousePointer(busy ? PointerBusy : PointerNormal); };
  StateOwner owner;
  owner.Name = "ui";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
