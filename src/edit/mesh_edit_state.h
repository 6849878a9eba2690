// State of the point and facet editing mode: its panel page, 3-D cursor,
// magnet and axis lock. The options it sets for the mesh operations (the
// extrusion depth and inset, the weld tolerance) and the two object tests
// are in mesh/mesh_state.h. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "mesh/mesh_state.h"

namespace hv {

// Lower panel page: 0 extrusion, 1 3-D cursor, 2 magnet.
inline std::int16_t MeshEditPanelPage = 0;
inline std::int16_t MagnetActive = 0;
inline std::int16_t CursorActive = 0;
inline std::array<double, 3> CursorPoint{};
inline std::array<double, 3> MagnetPoint{};
inline double MagnetStrength = 0.15;  // -1..1, never 0
// The mode's own move-axis lock (0 both axes, 1 horizontal, 2 vertical),
// kept while other modes run and restored into AxisLock on entry.
inline std::int16_t MeshEditAxisLock = 0;

}  // namespace hv
