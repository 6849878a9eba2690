// The drop command: the selected objects (or the selected points) move
// straight down (along -y) until they rest on the objects below them, as
// one block or each top-level hierarchy by itself. Contact is found with
// vertical rays from the dropped points down onto the targets' facets and,
// without a point selection, from the targets' points up onto the dropped
// objects, so that peaks of a target between the dropped points count too.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// 0 the selection drops as one block; 1 each top-level hierarchy drops by
// itself.
inline std::int32_t DropChoice = 0;

// The command: one undo step (general text 6) when anything moved.
void DropSelectionOntoObjects();

// The boxes' x and z intervals overlap (touching counts).
bool BoxFootprintsOverlap(const Bounds6& a, const Bounds6& b);
// The nearest hit of a vertical ray from the origin (direction (0, dy, 0),
// dy = -1 down or +1 up) on the object's facets at a distance below best;
// best becomes it.
bool CastVerticalRayAtObject(int object, const Coords3& origin, double dy, double& best);
// The smallest gap from the source's points (selected ones while points or
// facets are selected) down to the target, and (up = true) from the
// target's points up to the source; best is lowered to the gap - 0.001.
void CastDropRays(int source, int target, int direction, double& best);

// Drops the build-once caches of the last command (the tests' scenes
// change between calls).
void ResetDropCaches();

}  // namespace hv
