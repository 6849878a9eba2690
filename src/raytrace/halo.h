// Object halo: objects whose material layers carry a halo glow around
// their silhouette in the finished image. Silhouette pixels are found
// through ObjectIdBuffer and DepthBuffer; each spreads a soft glow of the
// halo colour around it into RenderBuffer, behind nearer objects only where
// the depth allows. Glows of neighbouring pixels add up (at most 255).
//
// Main thread, after the workers have finished (a post effect).
#pragma once

#include "core/scene.h"

namespace hv {

// The largest halo radius of a material, pixels: the margin of the region.
constexpr int MaxHaloRadius = 25;

// The halo of an object: colour 0..1, radius in pixels (0 none) and
// whether it may cover the object's own pixels. From the first layer of
// its whole-object slot whose material has a halo on.
struct ObjectGlow {
  Coords3 Colour{};
  int Radius = 0;
  bool Overlay = false;
};
ObjectGlow GetObjectGlow(int object);

// Installed as the driver's halo effect.
void ApplyObjectHalo();

}  // namespace hv
