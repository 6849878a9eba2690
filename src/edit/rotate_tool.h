// The rotation of the selection about a pivot, as the rotate tool and the
// scene model (TurnLightAngle) call it.
#pragma once

#include <array>

namespace hv {

// The centre about which ApplyToolRotation turns objects; set from the
// tool's pivot by BuildToolRotationMatrix and by TurnLightAngle (to the
// light's origin).
inline std::array<double, 3> RotationPivot{};

// Does nothing unless HasEditTarget is 1. With LightTurnActive the turn is
// the one preset in TransformMatrix about RotationPivot; otherwise the
// rotate tool's typed angles (BuildToolRotationMatrix). With AxisFrameOnly
// only the current object's axis frame turns. The selection (whole objects
// with their hidden descendants, or the selected points) turns; a turn that
// would carry a box beyond the world bound is refused and leaves the scene
// exactly as it was. Returns false when nothing turned.
bool ApplyToolRotation();
// Turns the selection by the turn preset in TransformMatrix about
// RotationPivot, as a whole (no per-object pivots), whatever the tool's
// angles; refused at the world bound like the tool. False when nothing
// turned. New objects are aimed so (the bone tool's new bones).
bool ApplyPresetRotation();

}  // namespace hv
