// The lights of one render: which take part, the area-light meshes, and
// their camera-space positions and directions (render-time copies made on
// the way into camera space, never moved back).
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "environment/lights.h"

namespace hv {

// 1 when the light takes part in this frame (shown in the current group).
inline PerObject<std::int16_t> LightActive{};
// The area-light meshes of the frame, entries 1..RenderEmitterCount.
inline std::array<std::int16_t, ObjectSlotCount + 1> RenderEmitterList{};
inline std::int32_t RenderEmitterCount = 0;
// Camera space. Ambient: the world's up direction; parallel: a position
// far out against the direction; lamp and spot: the centre.
inline PerObject<Coords3> LightRenderPosition{};
inline PerObject<Coords3> LightRenderDirection{};

// Distance factor of the far position of a parallel light (per unit of the
// camera's image distance).
constexpr double ParallelLightFarFactor = 536870.912;

// LightActive of every listed light and the emitter list, from the shown
// flags of the current object group.
void CollectRenderLights();
// The render control installs its own collector when the animation hides
// objects at the current frame; while unset CollectRenderLights runs.
inline void (*CollectRenderLightsCall)() = nullptr;

// A spot of this render with its volumetric light on: its points become
// the light cone that lights the air it crosses.
inline bool IsVolumetricSpot(int light) {
  return light >= 1 && light < ObjectSlotCount && LightActive[light] == 1 && LightMode[light] == LightSpot &&
         LightRecords[light].VolumetricOn;
}

}  // namespace hv
