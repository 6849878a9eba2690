// Shadow rays: is the light blocked before `limit` along the unit
// direction d from o, and which transparent surfaces did the ray pass.
//
// The caller clears ShadowBlocked, ShadowFilterRecorded and
// ShadowFilterCount and sets SkipObject, RayLevel, CausticShadowMask and
// ShadowLight of the thread's RayContext before each ray. The last blocker
// of each (level, light, thread) is tried first; every pass stops at the
// first blocking surface. The world tree is walked from the ray's far end
// where any blocker will do (an opaque tree, the distance not weighed).
#pragma once

#include "core/scene.h"

namespace hv {

void CastShadowRay(int thread, int light, double limit, const Coords3& o, const Coords3& d);
// The world tree below `node` along a shadow ray, passing over the node
// `passed` (> 0) whose facets the ray has met already.
void WalkSpaceTreeShadow(int thread, int node, int light, double limit, const Coords3& o,
                         const Coords3& d, const Coords3& inverseD, std::int32_t passed = 0);
void ShadowRayObjectPass(int thread, int skip, int light, double limit, const Coords3& o,
                         const Coords3& d);
void IntersectObjectShadow(int thread, int object, int light, double limit, const Coords3& o,
                           const Coords3& d);
void IntersectFaceShadow(int thread, int object, int facet, double limit, const Coords3& o,
                         const Coords3& d);
void IntersectPrimitiveShadow(int thread, int object, double limit, const Coords3& o,
                              const Coords3& d);

}  // namespace hv
