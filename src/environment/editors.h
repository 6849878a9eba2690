// The light, ground-plane and background editors as the menus call them.
//
// This is the least form until the editors are built: they do not open.
#pragma once

namespace hv {

// Each runs its modal dialog; the light and background editors record an
// undo step on close when something changed.
void ShowLightEditor();
void ShowGroundPlaneDialog();
void ShowBackgroundEditor();

}  // namespace hv
