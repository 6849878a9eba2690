// The least form of the interface colours dialog
// (interface_colours_dialog.h).
#include "persist/interface_colours_dialog.h"

namespace hv {

void EditInterfaceColors() {}

}  // namespace hv
