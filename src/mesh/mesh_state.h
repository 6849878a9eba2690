// The values the mesh operations read: the options the point and facet
// editing mode sets for them, the mark of a running boolean, and the two
// object tests every mesh operation uses. Main thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// The facet extrusion's depth and inset.
inline double ExtrudeDepth = 25;      // -999.99..999.99
inline double ExtrudeInset = 0;       // -999.99..999.99
// Two points coincide when x, y and z each differ by less (0.0001..99.9999).
inline double WeldTolerance = 0.01;
// Set while a boolean operation runs its clean-up: the weld records no undo
// step and skips the redraw, the removals keep the subdivision caches.
inline std::uint8_t BooleanRunning = 0;

// Selected in the current object group.
inline bool IsChosenObject(int object) {
  return ObjectSelectedInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1;
}
// A polygon mesh that is neither a helper object nor a bone.
inline bool IsPlainMesh(int object) {
  const ObjectRecord& r = ObjectRecords[std::size_t(object)];
  return ObjectKind[std::size_t(object)] == KindMesh && r.IsNullObject == 0 && r.BoneKind == 0;
}

}  // namespace hv
