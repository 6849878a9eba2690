// State of the point and facet editing mode that its operations share, and
// the two object tests every mesh operation uses. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

// Lower panel page: 0 extrusion, 1 3-D cursor, 2 magnet.
inline std::int16_t MeshEditPanelPage = 0;
inline std::int16_t MagnetActive = 0;
inline std::int16_t CursorActive = 0;
inline std::array<double, 3> CursorPoint{};
inline std::array<double, 3> MagnetPoint{};
inline double MagnetStrength = 0.15;  // -1..1, never 0
inline double ExtrudeDepth = 25;      // -999.99..999.99
inline double ExtrudeInset = 0;       // -999.99..999.99
// Two points coincide when x, y and z each differ by less (0.0001..99.9999).
inline double WeldTolerance = 0.01;
// The mode's own move-axis lock (0 both axes, 1 horizontal, 2 vertical),
// kept while other modes run and restored into AxisLock on entry.
inline std::int16_t MeshEditAxisLock = 0;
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
