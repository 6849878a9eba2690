// Light directions from their two angles.
#include "environment/lights.h"

#include <cmath>

namespace hv {

namespace {

void StoreDirection(Coords3& direction, double angle1, double angle2) {
  constexpr double kDegreesToRadians = 0.017453292519943295;
  const double a1 = angle1 * kDegreesToRadians;
  const double a2 = angle2 * kDegreesToRadians;
  direction = {std::cos(a1) * std::cos(a2), std::sin(a1), std::cos(a1) * std::sin(a2)};
}

}  // namespace

void SetLightDirection(int light, double angle1, double angle2) {
  if (light < 0 || light >= ObjectSlotCount) return;
  StoreDirection(LightDirection[light], angle1, angle2);
}

void SetDerivedLightDirection(int light, double angle1, double angle2) {
  if (light < 0 || light >= ObjectSlotCount) return;
  StoreDirection(LightDirectionDisplay[light], angle1, angle2);
}

}  // namespace hv
