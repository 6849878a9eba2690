// The least form of the animation modes and the time bar
// (animation_modes.h).
#include "animation/animation_modes.h"

#include "animation/hooks.h"
#include "ui/mode_loop.h"

namespace hv {

namespace {

// The modes' command handler: nothing of their own yet, so they only leave.
void LeaveOnModeChange(int command) {
  if (command == ModeChangeCommand) ModeLoopMessage = 0;
}

}  // namespace

void RunBoneMode() { RunModeLoop({LeaveOnModeChange, {}, false, 1}); }

void ToggleDeformerDisplay(bool toggle) {
  if (!toggle) return;
  DeformerDisplayOn = DeformerDisplayOn ? 0 : 255;
  if (AnimationHookTable.postPaintToAllViewports) AnimationHookTable.postPaintToAllViewports();
}

void UpdateFrameSlider() {
  if (AnimationHookTable.timeBarFollowFrame) AnimationHookTable.timeBarFollowFrame();
}

}  // namespace hv
