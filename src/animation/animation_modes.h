// The animation subsystem as the application frame calls it: the deformer
// display switch and the time bar's commands (the key editor window is
// editors/keys/key_editor_window.h; the deformation mode and the bone tool
// are edit's: edit/deform_mode.h, edit/bone_mode.h).
//
// The time bar's commands are time_bar.h's.
#pragma once

#include <cstdint>

#include "animation/time_bar.h"

namespace hv {

// 255 while deformations are shown (the default).
inline std::uint8_t DeformerDisplayOn = 255;

// Switches DeformerDisplayOn and refreshes the current mode.
void ToggleDeformerDisplay(bool toggle);
// Brings the time bar in line with CurrentFrame and LastFrame.
void UpdateFrameSlider();

}  // namespace hv
