// The choices of the scale and rotate tools that the selection bounds and
// the edit overlays read: the axis buttons. Main thread only.
#pragma once

#include <cstdint>

// The pivot-per-object switches are the tools' own (transform_engine.h).
#include "edit/transform_engine.h"

namespace hv {

// The axis choices the tools remember per axis system; the running tool's
// choice is AxisLock. Own axes: scale 0 X, 1 Y, 2 Z, 3 X, Y and Z, 4 Y and
// Z, 5 X and Z, 6 X and Y; rotate 0 X, 1 Y, 2 Z. World axes (screen
// directions of the view the drag is in): scale 0 both, 1 across, 2 up and
// down, 3 uniform, 4 uniform in the view plane; rotate 0 both, 1 across,
// 2 up and down, 3 about the view axis.
inline std::int16_t ScaleObjectAxisChoice = 3;
inline std::int16_t ScaleWorldAxisChoice = 0;
inline std::int16_t RotateObjectAxisChoice = 2;
inline std::int16_t RotateWorldAxisChoice = 0;
// The axis system (0 world, 1 own axes) each tool chose last in its object
// layout, restored into AxisSystem when the tool is entered.
inline std::int32_t ScaleAxisSystem = 0;
inline std::int32_t RotateAxisSystem = 0;
// The rotate tool's axis system and choices in its material-layer layout.
inline std::int32_t RotateLayerAxisSystem = 0;
inline std::int16_t RotateLayerWorldAxisChoice = 0;
inline std::int16_t RotateLayerObjectAxisChoice = 0;
// What a scale drag does to a bitmap layer: 0 the image width's scale, 1
// the height's, 3 both by one ratio.
inline std::int16_t LayerScaleMode = 3;

// The choice a tool's axis button stores (-1: the id is no axis button of
// that set). Scale world buttons 50..54, own-axes buttons 40..46; rotate
// world buttons 50..52 and 43, own-axes buttons 40..42.
inline int ScaleAxisButtonChoice(int command, bool ownAxes) {
  if (ownAxes) return command >= 40 && command <= 46 ? command - 40 : -1;
  constexpr int world[5] = {0, 4, 1, 2, 3};
  return command >= 50 && command <= 54 ? world[command - 50] : -1;
}
inline int RotateAxisButtonChoice(int command, bool ownAxes) {
  if (ownAxes) return command >= 40 && command <= 42 ? command - 40 : -1;
  if (command == 43) return 3;
  return command >= 50 && command <= 52 ? command - 50 : -1;
}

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
