// The frame's answers to the animation's time-bar and evaluation hooks
// (animation/hooks.h): undo steps, settings, the time-bar buttons and
// field, the render range, playback in the focused viewport and the
// animated depth of field.
#pragma once

namespace hv {

void InstallTimeBarHooks();

}  // namespace hv
