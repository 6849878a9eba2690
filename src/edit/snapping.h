// Snapping of dragged points while the snap switch is on: onto grid
// crossings or grid lines, object origins or centres, mesh points or points
// on facet edges, in the view plane or in space (SnapMode 0..9). SnapPoint
// is the one entry of every drag that snaps.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// What the drag moves (hence what the result is measured from): 0 the
// selected objects (the move pivot), 1 selected points (the selection's
// reference), 2 the material layer (its origin), 3 a point given
// absolutely (the snapped point itself is returned), 4 the active
// object's axis frame (its origin).
inline std::int32_t SnapKind = 0;
inline Coords3 SnapAnchor{};
inline Coords3 SnapDragTotal{};

// The reference point of SnapKind (kind 3: nothing).
void StoreSnapAnchor();
// Snaps SnapAnchor + SnapDragTotal by SnapMode in the view kind (0 camera)
// and returns the offset that carries the reference point onto it (the
// point itself for kind 3).
Coords3 SnapPoint(int viewKind);

// The modes on a point in place; each leaves it unchanged without a
// candidate.
void SnapToGridCrossing(int viewKind, Coords3& p);
void SnapToGridLines(int viewKind, Coords3& p);
void SnapToObjectPoint(int viewKind, Coords3& p, bool centres, bool inSpace);
void SnapToMeshPoint(int viewKind, Coords3& p, bool inSpace);
void SnapToEdge(int viewKind, Coords3& p, bool inSpace);

// The viewport whose display mode and line options the mesh modes read
// (CurrentViewport when 0).
inline int SnapViewport = 0;

}  // namespace hv
