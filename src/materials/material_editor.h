// The material editor as the menus call it.
//
// This is the least form until the editor is built: it does not open.
#pragma once

namespace hv {

// Runs the modal material editor; records an undo step on close when
// something changed.
void ShowMaterialEditor();

}  // namespace hv
