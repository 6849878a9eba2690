// The choices of the scale and rotate tools that the selection bounds and
// the edit overlays read: the axis buttons. Main thread only.
#pragma once

#include <cstdint>

// The pivot-per-object switches are the tools' own (transform_engine.h).
#include "edit/transform_engine.h"

namespace hv {

// Scale tool axes: 0 X, 1 Y, 2 Z, 3 X, Y and Z, 4 Y and Z, 5 X and Z, 6 X
// and Y. Rotate tool axes: 0 X, 1 Y, 2 Z.
inline std::int16_t ScaleAxisChoice = 3;
inline std::int16_t RotateAxisChoice = 2;

// The axes (X, Y, Z) that a scale or rotate axis choice names.
struct ChosenAxes {
  bool x = false, y = false, z = false;
};
inline ChosenAxes ScaleChoiceAxes(int choice) {
  switch (choice) {
    case 0: return {true, false, false};
    case 1: return {false, true, false};
    case 2: return {false, false, true};
    case 3: return {true, true, true};
    case 4: return {false, true, true};
    case 5: return {true, false, true};
    case 6: return {true, true, false};
    default: return {};
  }
}
inline ChosenAxes RotateChoiceAxes(int choice) {
  return choice >= 0 && choice <= 2 ? ScaleChoiceAxes(choice) : ChosenAxes{};
}

}  // namespace hv
