// Turning a light, with the objects of its subtree, by one of its angles.
#pragma once

#include <cstdint>

namespace hv {

// 0xff while TurnLightAngle turns a light: the object rotation then neither
// reads the turned light's angles back nor does the rotate tool's follow-up.
inline std::uint8_t LightTurnActive = 0;

// Turns the light and every object of its subtree about the light's origin
// by the rotation that changes one angle (which 0: the first, otherwise the
// second) by delta degrees, through the rotate tool's object rotation. The
// angles themselves are not stored (the caller does); the rotation is left
// in TransformMatrix and the object selection of the current group is put
// back as it was.
void TurnLightAngle(int light, int which, double delta);

}  // namespace hv
