// The material at a hit: the group slot that applies, every layer of it
// evaluated and blended by its alpha, the bump of the layers, written into
// the thread's RayContext (SurfaceColour, Transparency, RefractionIndex,
// FresnelFactor, Reflection, HighlightColour, HighlightExponent,
// ReflectionAmount, Gleam and possibly a bumped Normal). Also the two
// quick transparency tests of the casters and the texture-space point.
//
// Every call writes only the calling thread's RayContext and its row of
// ShadowFilterList; materials, layers and images are read-only while the
// render runs.
#pragma once

#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

// `full` is set by the tracer; the transparency tests evaluate without
// bump. `distance` (-1 none) is the hit's distance for distance blur.
// `unitNormal`, when given, is `normal` made unit as the layers take it
// (divided by its length where that is above 1e-9), made once by a caller
// that needs it too.
void EvaluateHitMaterial(int thread, int object, int facet, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing,
                         const Coords3* unitNormal = nullptr);
bool IsHitFullyTransparentAtHit(int thread, int object, int facet, double distance,
                                const Coords3& point, const Coords3& normal, double facing);
bool IsShadowHitTransparentAtHit(int thread, int object, int facet, double distance,
                                 const Coords3& point, const Coords3& normal, double facing);
// TexturePoint, RestNormal and, for facet hits, the corner weights.
void ComputeTextureSpacePoint(int thread, int object, int facet, int sourceFacet, bool full,
                              const Coords3& point, const Coords3& normal, double facing);
// The material's own transparency (with index and Fresnel factor),
// reflection, highlight and gleam as the render switches allow them.
void SetMaterialPlainValues(int thread, int material, int object);
// The plain values of a volume material and its colour (patterns,
// landscape layers and bump through VolumePatternCall while textures are
// on).
void EvaluateVolumeLayer(int thread, const MaterialLayerEntry& entry, int object, int facet,
                         int sourceFacet, int material, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing);

// Aligned copies of every layer block for the length of a render: a block
// keeps its entries unaligned, and copying one out for every hit cost more
// than evaluating a plain layer. Made before the render's rays (the blocks
// are read-only until the render ends) and dropped after it; a block
// without a copy is read as before.
void CopyMaterialLayersForRender();
void DropMaterialLayerCopies();

// A hit on a particle copy (HitOnParticleInstance) takes the copy's
// intensity factor, the z of its ninth state point, on each colour channel
// (nothing when the factor is 1).
struct RayContext;
void ApplyParticleIntensity(RayContext& c);

// The image layers and the procedural patterns are evaluated by the
// texture code when it is installed. While unset a bitmap layer gives no
// channel (it is not blended) and a volume layer shows its first colour.
using LayerCall = void (*)(int thread, const MaterialLayerEntry& entry, int object, int facet,
                           int sourceFacet, int material, bool full, double distance,
                           const Coords3& point, const Coords3& normal, double facing);
inline LayerCall EvaluateBitmapLayerCall = nullptr;
inline LayerCall VolumePatternCall = nullptr;

}  // namespace hv
