// The least form of the scene tree's dialogs (object_dialogs.h).
#include "scenetree/object_dialogs.h"

#include "platform/controls.h"
#include "scenetree/side_panel_box.h"

namespace hv {

void ShowObjectPropertiesDialog() {}
void ShowParticleSystemsDialog() {}

void HideHierarchyBox() {
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) ShowControl(AusBoxFrame, false);
}

void ShowHierarchyBox() {
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) return;
  ShowControl(AusBoxFrame, true);
  ResizeHierarchyBox();
}

void ReleaseHierarchyBox() {
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) DestroyControl(AusBoxFrame);
  AusBoxFrame = 0;
}

}  // namespace hv
