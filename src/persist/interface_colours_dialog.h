// The interface colours dialog: the eight InterfaceColours with their
// defaults, repainted and saved on OK.
//
// This is the least form until the dialog is built: it does not open.
#pragma once

namespace hv {

void EditInterfaceColors();

}  // namespace hv
