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

// ---- Rotation keys at an animation frame ------------------------------------

// The active object's rotation key at the current frame (0-based), -1 when
// there is none or the frame is 0.
int FindCurrentRotationKey();
// Turns the active object, with its children, about the axis of its
// rotation key at this frame through its origin, so that the key's angle
// becomes `degrees`. Nothing at frame 0 or without such a key; a turn
// refused at the world bound leaves the key's angle. False when nothing
// turned.
bool SetKeyRotationAngle(double degrees);
// The angle (radians) that reaches the same orientation turning the other
// way, keeping the whole turns: 0.5 becomes 0.5 - 2 pi, 0 becomes 2 pi.
double ReversedKeyAngle(double radians);
// The key at this frame takes its reversed angle; nothing turns now (the
// evaluation of the animation shows it). False without such a key.
bool ReverseKeyRotation();

}  // namespace hv
