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
// Each object's halo is its material layers' blend (GetObjectGlow).
constexpr int MaxHaloRadius = 25;

// Installed as the driver's halo effect.
void ApplyObjectHalo();

}  // namespace hv
