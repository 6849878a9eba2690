// What the animation asks of the layers above it. One table, filled by the
// frame at start-up (InstallAllHooks); a hook left null means nobody
// installed it and the call does nothing.
#pragma once

namespace hv {

struct AnimationHooks {
  // Marks every viewport for a new drawing and posts each a paint.
  void (*postPaintToAllViewports)() = nullptr;
  // The frame's time bar and its Animation keys item follow CurrentFrame:
  // usable above frame 0, greyed at frame 0 (UpdateFrameSlider).
  void (*timeBarFollowFrame)() = nullptr;
};

inline AnimationHooks AnimationHookTable;

}  // namespace hv
