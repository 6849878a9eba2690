// Adding single points and facets to the active mesh object by hand, the
// point and facet mode's commands. Main thread only.
#pragma once

namespace hv {

// Inserts a point at the 3-D cursor into the active object (the caller
// records the step). False when there was no room (reported).
bool InsertPointAtCursor();

// Makes a facet of the active object's three selected points and records
// the step. Nothing unless exactly three points are selected.
void MakeFacetFromPoints();

}  // namespace hv
