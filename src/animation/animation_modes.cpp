// The deformer display switch and the time bar's slider (animation_modes.h).
#include "animation/animation_modes.h"

#include "animation/hooks.h"

namespace hv {

void ToggleDeformerDisplay(bool toggle) {
  if (!toggle) return;
  DeformerDisplayOn = DeformerDisplayOn ? 0 : 255;
  if (AnimationHookTable.postPaintToAllViewports) AnimationHookTable.postPaintToAllViewports();
}

void UpdateFrameSlider() {
  if (AnimationHookTable.timeBarFollowFrame) AnimationHookTable.timeBarFollowFrame();
}

}  // namespace hv
