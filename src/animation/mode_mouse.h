// The deformation and bone modes' mouse handlers as the viewport events
// call them, with the mode words those events read.
//
// This is the least form until the modes handle the mouse: a drag marks
// the gesture as a drag (DragMoved) and changes nothing else.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The deformation mode: a deformation drag ran, and the toolbar page it
// worked on (0 bend, 1 twist, 2 taper).
inline std::uint8_t DeformDragDone = 0;
inline std::int16_t DeformPage = 0;
// The bone mode: 1 while its skin-point sub-mode is on, and that sub-mode's
// point tool (0 none).
inline std::int16_t BoneSkinPointMode = 0;
inline std::int16_t BoneSkinTool = 0;

// Changes the bend amount, twist angle or taper factor by the drag.
void DragDeformParameter(WindowId window);
// Moves the 3-D cursor, or paints and selects skin points.
void BoneModeMouseDrag(WindowId window);
// Refreshes the selection and counts of the points bound to the bone.
void RefreshBoneBinding();

}  // namespace hv
