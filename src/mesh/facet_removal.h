// Removing points and facets from mesh objects with every reference into
// the geometry arrays kept consistent. The removal engines are shared by the
// delete command, the weld, merge and duplicate-facet commands and the
// booleans; adding single points and facets by hand is the point and facet
// mode's (edit/point_facet_commands.h). Main thread only.
#pragma once

namespace hv {

// Removes the selected points of every chosen object with a sub-selection,
// and every facet that used one; an object left without facets is deleted.
// NURBS patches only lose their sub-selection. Ends with no sub-selection;
// quiet skips the redraw marks.
void RemoveSelectedPoints(bool quiet);

// Removes the facets to go (facet level: the selected facets; point level:
// facets whose three corners are selected) and then the points no remaining
// facet uses that were selected. An object losing every facet is deleted.
// The second argument is not used.
void RemoveFacetsAndUnusedPoints(bool redraw, int unused = 0);

// The unused-points command: deletes the points of the chosen mesh objects
// that no facet uses; records its undo step. Nothing when every point is
// used.
void RemoveIsolatedPoints();

// The common end of a mesh command: marks the scene modified, redraws the
// hierarchy box (rebuilt when the object count changed from objectsBefore),
// refreshes the viewports and records the step under general text `title`,
// or 46 when objects were deleted.
void FinishMeshCommand(int objectsBefore, int title);

}  // namespace hv
