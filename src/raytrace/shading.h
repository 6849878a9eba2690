// Lighting of a surface point: the ray tracer's ShadeHitPoint (every light
// with its shadow rays, spot cones, soft shadows, area lights, highlights
// and gleam) and the viewports' preview lighting (the same light model
// without shadows).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/scene.h"

namespace hv {

// The 97 integer points with x^2 + y^2 <= 29, the soft-shadow grid.
extern const std::array<std::array<std::int8_t, 2>, 97> SoftShadowOffsets;
// Numbers the low-discrepancy samples of light discs and the sky dome.
inline std::atomic<std::uint32_t> LightSampleCounter{0};

// Colour and HitHighlight of the thread's context for the hit at p seen
// along the unit direction d, with the unit shading normal n. The material
// values must be in the context already.
void ShadeHitPoint(int thread, bool lightImagesAllowed, const Coords3& p, const Coords3& d,
                   const Coords3& n);
// Moves v (hit to light) across the light's disc.
void OffsetLightSampleGrid(int light, int sample, Coords3& v);
void OffsetLightSampleHalton(int light, Coords3& v);
// Sample `index` of `count` directions over the sky dome.
void SkyDomeSampleDirection(int count, int index, Coords3& v);
// Radical inverses in base 2 and 7.
double RadicalInverse2(std::uint32_t k);
double RadicalInverse7(std::uint32_t k);

// The photon-map light and the light images are added by their own code
// when it is installed; while unset they give nothing and the light
// colour.
inline Coords3 (*GatherPhotonsCall)(int thread, int object, const Coords3& p,
                                    const Coords3& n) = nullptr;
inline Coords3 (*PhotonLightContributionCall)(int thread, int light, double visible) = nullptr;
inline bool (*LightColourAtPointCall)(int thread, int light, const Coords3& p,
                                      Coords3& colour) = nullptr;

// ---- Preview lighting ----------------------------------------------------------
// The HighlightColour, HighlightExponent, ReflectionAmount and Gleam of the
// thread's context must hold the drawn material's values.

// The object the software rasterisers draw on this thread (its own area
// light shows only its colour); the shading threads draw different objects
// at once, so each keeps its own.
inline thread_local int PreviewLightingObject = 0;
void ComputePreviewLighting(int thread, int object, const Coords3& p, const Coords3& d,
                            const Coords3& n, const Coords3& s, Coords3& result);
void ComputePreviewLightingAlt(int thread, const Coords3& p, const Coords3& d, const Coords3& n,
                               const Coords3& s, Coords3& result);

}  // namespace hv
