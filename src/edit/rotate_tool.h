// The rotate tool's object rotation, as the scene model calls it: the pivot
// and the step that turns the selected objects by TransformMatrix.
#pragma once

#include <array>

namespace hv {

// The centre about which ApplyToolRotation turns objects; set by the rotate
// tool and by TurnLightAngle (to the light's origin).
inline std::array<double, 3> RotationPivot{};

// Does nothing unless HasEditTarget is 1. Otherwise loads TransformMatrix and
// turns every object selected in the current object group (its points, axis
// frame, own axis and centre) about RotationPivot. A turned camera has its
// angles read back (ReadCameraAngles), a turned spot light too
// (ReadLightAngles, source 0) unless LightTurnActive is set.
void ApplyToolRotation();

}  // namespace hv
