// The animation's answers to the scene tree's hooks (scenetree/hooks.h):
// after rows moved, the bones' skin flags and the scene at the current
// frame follow.
#pragma once

namespace hv {

// Fills the scene tree's updateBoneSkinFlags and stepCurrentFrame hooks.
void InstallAnimationTreeHooks();

}  // namespace hv
