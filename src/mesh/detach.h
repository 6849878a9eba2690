// Detaching the selected facets of mesh objects into objects of their own.
// Main thread only.
#pragma once

namespace hv {

// For every chosen plain mesh with a sub-selection (those existing at the
// start): the detached facets (point level: all three corners selected;
// facet level: the selected ones) move into a new object named after the
// source with "_2"; the points they share with the rest stay in both. An
// object whose every facet, or none, would go is left alone. Ends with no
// sub-selection; true when an object was made. At the object limit or
// without room the out-of-memory message ends the walk.
bool DetachSelectionToObject();

}  // namespace hv
