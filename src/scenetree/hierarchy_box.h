// The side panel's hierarchy box and the pick of its rows.
#pragma once

namespace hv {

// Rebuilds the visible rows of the main hierarchy box and redraws it.
void RefreshHierarchyBox();
// Redraws hierarchy box 1..4 from its present rows.
void DrawHierarchyBox(int box);
// Clears the picked material-layer row when its object is no longer
// selected in the current group or, in facet mode, when it no longer matches
// PickedGroupObject and PickedGroup; true when it cleared the pick.
bool DropStaleLayerPick();

}  // namespace hv
