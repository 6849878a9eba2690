// The commands that move the selection onto the view centre, the view
// centre onto the selection, and turn the camera towards it. Each records
// its undo step.
#pragma once

namespace hv {

// Moves the selected objects onto the view centre, within the world bound
// (general text 4).
void MoveSelectionToViewCentre();
// Moves the view centre onto the selection (general text 3).
void CentreViewOnSelection();
// Turns the camera towards the centre of the selection (general text 21).
void AimCameraAtSelection();

}  // namespace hv
