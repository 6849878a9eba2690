// The helper (null) object: a group marker with six marker points.
#pragma once

#include <cstdint>

namespace hv {

// Set while the group command creates its group object: the name is made
// unique and the creator neither selects the object nor records a step.
inline std::uint8_t GroupingInProgress = 0;

// Appends a null object (six marker points and facets, kind 0, null-object
// flag, flat shading) with its hierarchy row, named "Group" ("Hilfsobjekt"
// for the language code "D"). At 5000 objects, or without room for its
// points and facets, it reports ReportOutOfMemory and creates nothing.
void CreateHelperObject();

}  // namespace hv
