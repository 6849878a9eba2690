// Hiding, showing and releasing the side panel's box (object_dialogs.h).
#include "scenetree/object_dialogs.h"

#include "platform/controls.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"

namespace hv {


// Hides, shows and destroys the side panel's box frame and its two scroll bars (index 1 of each
// bar array). Each handle is tested for zero and for a live window before it is used, so a control
// that was not created or is already gone is skipped.
void HideHierarchyBox() {
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) ShowControl(AusBoxFrame, false);
  if (AusBoxVScroll[1] != 0 && WindowExists(AusBoxVScroll[1])) ShowControl(AusBoxVScroll[1], false);
  if (AusBoxHScroll[1] != 0 && WindowExists(AusBoxHScroll[1])) ShowControl(AusBoxHScroll[1], false);
}

void ShowHierarchyBox() {
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) return;
  ShowControl(AusBoxFrame, true);
  ResizeHierarchyBox();
}

void ReleaseHierarchyBox() {
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) DestroyControl(AusBoxFrame);
  if (AusBoxVScroll[1] != 0 && WindowExists(AusBoxVScroll[1])) DestroyControl(AusBoxVScroll[1]);
  if (AusBoxHScroll[1] != 0 && WindowExists(AusBoxHScroll[1])) DestroyControl(AusBoxHScroll[1]);
  // Zeroed handles make a later hide, show or release skip these controls.
  AusBoxFrame = 0;
  AusBoxVScroll[1] = 0;
  AusBoxHScroll[1] = 0;
  ReleaseHierarchyIcons();
}

}  // namespace hv
