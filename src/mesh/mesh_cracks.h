// Filling the cracks of a mesh (a point lying inside an open edge of a
// facet splits that facet) and disconnecting the selected facets from the
// rest of the mesh. Main thread only.
#pragma once

#include <vector>

#include "mesh/subdivision.h"

namespace hv {

// Fill holes on every chosen mesh object; true when any gained facets.
bool FillHoles();
// Splits the object's facets at the points inside their open edges, in up
// to 21 passes (each splits a facet once). False when there was no room
// for the new facets (ReportOperationOutOfMemory queued).
bool CloseOpenBorders(int object);
// Marks each open edge with a point lying inside it (NewPoint, else -1);
// true when any was marked.
bool FindTJunctions(const std::vector<WorkPoint>& points, std::vector<WorkEdge>& edges);
// Each facet with a marked side becomes two (at its first marked side);
// empty when no facet is split.
std::vector<WorkFacet> SplitFacetsAtTJunctions(int object, const std::vector<WorkPoint>& points,
                                               const std::vector<WorkEdge>& edges,
                                               const std::vector<WorkFacet>& facets);

// Disconnect on every chosen mesh object with a sub-selection; true when
// any gained points. An object without room is reported (section 139).
bool DisconnectFacets();
// Gives the object's unselected facets their own copies of the points they
// share with selected facets. False when there was no room.
bool DisconnectObjectFacets(int object);

}  // namespace hv
