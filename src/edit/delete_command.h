// The context Delete command (menu item and Delete key).
#pragma once

namespace hv {

// Deletes what the current context has selected and records an undo step
// titled by what was deleted.
void RunDeleteCommand();

}  // namespace hv
