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

// True at facet level when a chosen mesh has picked facets.
bool HasFacetTarget();
// The panel's enabling rules, with CursorActive and MagnetActive by the
// page, the selection level and the chosen objects; the cursor fields show
// zeros when the cursor goes off.
void UpdateMeshEditButtons();
// The cursor fields show CursorPoint (nothing off page 1).
void ShowMeshEditCursorFields();
// The depth field shows ExtrudeDepth (nothing off page 0).
void ShowExtrusionDepthField();
// A band or click changed the selection: the targets and states follow.
void AfterMeshEditBand();

}  // namespace hv
