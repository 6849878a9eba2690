// The subdivide commands of the point and facet mode: the busy pointer, the
// smoothing variant's pop-up and the redraw around the subdivision
// (mesh/subdivision.h). The caller records the undo step. Main thread only.
#pragma once

namespace hv {

// The plain subdivision of the chosen mesh objects under the busy pointer.
void SubdivideSelection();
// The smoothing variant with redraw.
void SubdivideSmoothed();
// The two-item pop-up of the smoothing subdivision at a main-window client
// point; true when an item was chosen (the subdivision has then run).
bool ShowSubdivideMenu(int x, int y);

}  // namespace hv
