// The point and facet selection below the object selection, and the named
// selection groups: up to 31 saved sets of points or facets per object, each
// with a name, its own material slot and optionally its own texture
// coordinates.
//
// Bit 0 of PointFlags and FacetFlags is the selection; bit g (1..31) is
// membership of the object's group g. The members of a facet group carry the
// bit on their corner points as well. In facet mode the corners of every
// selected facet are selected too. Every slot above an object's group count
// is empty: no name, no material block, mask 0, no texture-coordinate bit.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// ---- Selection state -------------------------------------------------------

// 1 when some object has selected points or facets.
inline std::int16_t AnySubSelection = 0;
// 0 objects, 1 points, 2 facets.
inline std::int16_t SelectionMode = 0;
// The point and facet of the last click of the point/facet tools (0 none).
inline std::int32_t PickedPointId = 0;
inline std::int32_t PickedFacetId = 0;
// The picked row of the hierarchy box: an object and a group (0: the object).
inline std::int32_t PickedGroupObject = 0;
inline std::int32_t PickedGroup = 0;
// The picked material layer of that box (the undo snapshots keep the five
// words as they stand): its object, group slot (0 the whole object),
// 1-based layer index (0: no layer picked) and material; and the object
// whose material-reference marker is picked (0: none).
inline std::array<std::int32_t, 5> PickedLayerWords{};
inline std::int32_t& PickedLayerObject = PickedLayerWords[0];
inline std::int32_t& PickedLayerSlot = PickedLayerWords[1];
inline std::int32_t& PickedLayerIndex = PickedLayerWords[2];
inline std::int32_t& PickedLayerMaterial = PickedLayerWords[3];
inline std::int32_t& PickedReferenceMarker = PickedLayerWords[4];

// ---- Point and facet selection ----------------------------------------------

// Makes object a the only selected object below it in the current group
// (objects 1..a-1 lose their selection and sub-selection), clears the picks
// and makes a the group's active object.
void SelectOnlyObject(int a);
// Clears every object's point/facet selection and the picks; with redraw
// the axis views are marked for redraw.
void ClearSubSelection(bool redraw);
// Clears bit 0 of the object's point and facet flag words.
void ClearObjectSubSelection(int object);
// Sets every flag word of the object to 0 and removes all its groups.
void ResetObjectSubSelection(int object);
// Clears the picked point and facet and raises AnySubSelection when some
// object has a sub-selection; it never lowers it.
void UpdateSubSelectionFlag();

// ---- Named groups --------------------------------------------------------------

// Menu command: a new group from the current selection of every mesh or
// patch that has one.
void CreateSelectionGroup();
// Selects (operation 0 replace, other values add) or deselects (operation
// 1) the members of group g of the object; true when the selection changed.
bool SelectGroupMembers(int object, int group, int operation);
// Menu command: stores the current selection of the active object (of a
// bone's skin in the bone mode) into its n-th group of the current kind.
// Does nothing when that group does not exist.
void SelectBoneSkinGroup(int n);
// Menu command: deletes group g (0: every group) of the active object (of a
// bone's skin in the bone mode). A g above the group count deletes nothing.
void DeleteSelectionGroup(int g);
// Deletes group g of the object and renumbers the groups above it; freed
// tells whether a material block was released.
void RemoveGroupBits(int object, int group, bool& freed);
// After points or facets of the object were removed: drops a selection that
// became empty (with check) and deletes every group without members.
void PruneSelectionGroups(int object, bool check);
// While the source is joined into the target: moves the source's groups
// onto the end of the target's and renumbers the group bits of the source's
// saved flag words in IndexList (points) and FacetRemap (facets).
void CopySelectionGroups(int target, int source);

}  // namespace hv
