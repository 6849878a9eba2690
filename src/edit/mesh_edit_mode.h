// The point and facet editing mode: its side panel of mesh operations, its
// command handler and its loop. Main thread only.
#pragma once

namespace hv {

// Runs the mode until it is left (the mode procedure of state 7).
void RunMeshEditModeWithPanel();
// The mode's command handler (gadget ids of its panel).
void HandleMeshEditCommand(int command);
// Sets the selection level (0 objects, 1 points, 2 facets): the
// sub-selection is cleared when the level changes.
void SetMeshSelectionLevel(int level, bool fromPageTab);

}  // namespace hv
