// Naming a named point or facet group when it is made or refilled.
#pragma once

namespace hv {

// Asks for the name of group g of the object, showing the object's name and
// the point count (point mode) or facet count (facet mode). The default is
// "Selection" with a number unique among the object's group names for a new
// group ("Selektion" for the language code "D"), else the group's present
// name. The name is stored in slot g - 1 of ObjectGroupNames.
void NameSelectionGroup(int object, int group, int points, int facets, bool isNew);

}  // namespace hv
