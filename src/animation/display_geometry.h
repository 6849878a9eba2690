// The display copies of the scene: the one pipeline that turns current-frame
// geometry into what the viewports, picking and the renderer read. For the
// objects marked in ObjectChanged, and the deformed or aimed subtrees that
// hold a marked object, it copies the current geometry over the display
// copies, applies the deformers and the aims, refreshes their boxes and
// clears the marks.
//
// Main thread only.
#pragma once

#include "scenetree/object_pick.h"  // IsPlaceableObject

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// The selection mode at the previous run (0 when that run was forced).
inline std::int16_t LastDerivedSelectionMode = 0;

// flags bit 0: force object mode (renders and previews).
void UpdateDerivedGeometry(int flags);
// The current geometry of one object into its display copies.
void ResetDisplayGeometry(int object);
// Moves the display copies of the object rigidly.
void TranslateDisplayObject(int object, const Coords3& offset);
// Aims the marked objects that have a target, in hierarchy order.
void ApplyAimsToChanged();
// Turns the subtree at `position` so that the object's +Z points at the
// target's pivot.
void AimSubtree(int position, int object, int target);
// The rotation (matrix times column vector) that turns direction d at pivot
// o towards the target's display pivot; the identity when the horizontal
// parts are too short.
Matrix3x3 ComputeAimRotation(int object, int target, const Coords3& o, const Coords3& d);
// Turns every copy of a particle instance object about its pivot so that
// the copy's z axis points at the target's pivot, and sets the object's
// display box and centre from the turned copies.
void AimParametricObject(int object, int target);

}  // namespace hv
