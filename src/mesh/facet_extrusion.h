// Extrusion of the selected facets: each selected facet becomes a cap moved
// by ExtrudeDepth along the averaged normals of its corners, walls join the
// caps to the rest of the mesh along the border of the selection, and the
// inset moves the caps' corners across the caps. Works at the facet level
// only. Main thread only.
#pragma once

namespace hv {

// Extrudes the selected facets of every chosen plain mesh. True when some
// object changed. Depth and inset both 0: the message and no change; no room
// or a point beyond the world bound: that object keeps its mesh and the
// command ends. The caller shows the busy pointer and redraws (the drag of
// the depth is edit/extrude_drag.h).
bool ExtrudeSelectedFacets();
// Moves the selected points of the objects with selected facets by the
// distance along their normalised sums of the selected facets' normals.
void MoveSelectedAlongNormals(double distance);

}  // namespace hv
