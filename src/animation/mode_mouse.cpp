// The least form of the deformation and bone modes' mouse handlers
// (mode_mouse.h).
#include "animation/mode_mouse.h"

#include "ui/gesture_state.h"

namespace hv {

void BoneModeMouseDrag(WindowId) {
  if (SubPickClickCall) return;
  DragMoved = 255;
  FirstDragStep = 0;
}

void RefreshBoneBinding() {}

}  // namespace hv
