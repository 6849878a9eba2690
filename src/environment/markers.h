// The marker mesh of lights and the background: a 30-unit cube about the
// origin, as the extrusion of the square (-15, 15) .. (15, -15) along z.
#pragma once

namespace hv {

// Appends object ObjectCount + 1 of the kind with the marker cut into
// `segments` slices along z (4 points per ring, 8 facets per slice and 2
// per cap), its bounds, centre, box and axis frames (half-axes of 30) and
// their frame-0 copies. It is shown in the current object group unless it
// is the background. Returns the object, or 0 with the out-of-memory
// message queued at 5000 objects or without room for the geometry.
int AppendMarkerObject(int kind, int segments);

}  // namespace hv
