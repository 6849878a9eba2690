// The colour seen along one ray: cast, material, lighting, reflection and
// refraction by recursion, the background on a miss. The result is the
// Colour and HitFlag of the thread's RayContext; a primary ray (RayLevel
// -1 on entry) also leaves PixelDepth, PixelObject and PrimaryHighlight.
#pragma once

#include "core/scene.h"

namespace hv {

// wantAlpha: write AlphaBuffer for this ray. reflectionLevel and
// transparencyLevel count the bounces above it; skip is the object the ray
// leaves from; origin and direction are ignored for a primary ray; weight
// is the ray's share of the pixel; medium the refraction index it travels
// in; travelled the distance from the camera before it. resume and
// volumeEntry continue a walk through fire volumes.
void TraceRay(int thread, bool wantAlpha, int reflectionLevel, int transparencyLevel, int skip,
              const Coords3& origin, const Coords3& direction, double weight, double medium,
              double travelled, bool resume, int volumeEntry);

// Reflects d about the unit normal n (unit result when d is not zero).
void ReflectDirection(const Coords3& n, Coords3& d);
// Bends d through a surface with shading normal n and geometric normal g;
// ratio is the new medium's index over the current one's. False under
// total internal reflection, d unchanged.
bool RefractDirection(double ratio, const Coords3& n, Coords3& d, const Coords3& g);

// Volumetric spot light seen along a ray, added by its own code when
// installed (the render setting VolumetricLightOn must be on as well).
inline bool (*VolumetricLightAlongRayCall)(int thread, double distance, double& lightDistance,
                                           const Coords3& origin, Coords3& point,
                                           const Coords3& direction, Coords3& colour) = nullptr;

}  // namespace hv
