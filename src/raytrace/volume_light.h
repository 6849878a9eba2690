// The visible light cones of spot lights: every traced ray asks how much
// light the cones scatter towards the viewer between its start and its
// hit. The cone of each volumetric spot is its light object's mesh; the
// ray's two crossings with it bound the segment that is sampled in steps,
// each sample lit by the spot (with an optional shadow ray). Any render
// thread: only the thread's own context is written.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// Copies of the render settings, set before the frame is traced.
inline std::int16_t VolumeLightShadowsOn = 0;
inline std::int16_t VolumeLightQuality = 80;  // 1..100

// True when at least one cone contributed along the ray from o along the
// unit d up to its hit at `distance` (2e13 after a miss); then colour is
// their sum, lightDistance the mean sample distance and q the point there.
bool VolumetricLightAlongRay(int thread, double distance, double& lightDistance,
                             const Coords3& o, Coords3& q, const Coords3& d, Coords3& colour);
// The spot's light arriving at x (camera space), black outside its cone.
Coords3 LightAtVolumeSample(int thread, int light, bool shadowTest, const Coords3& x);
// Samples of a cone segment of length l.
int VolumeSampleCount(double length, int quality, bool shadowTest);
// Sets the cone meshes open (they have no inside) before the workers start.
void OpenVolumetricConeMeshes();

}  // namespace hv
