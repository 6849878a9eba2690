// The deformation and bone modes' mouse handlers as the viewport events
// call them, with the mode words those events read.
//
// This is the least form until the modes handle the mouse: a drag marks
// the gesture as a drag (DragMoved) and changes nothing else.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The bone mode: 1 while its skin-point sub-mode is on, and that sub-mode's
// point tool (0 none).
inline std::int16_t BoneSkinPointMode = 0;
inline std::int16_t BoneSkinTool = 0;

// Moves the 3-D cursor, or paints and selects skin points.
void BoneModeMouseDrag(WindowId window);
// Refreshes the selection and counts of the points bound to the bone.
void RefreshBoneBinding();

}  // namespace hv
