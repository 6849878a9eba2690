// State of the edit mode that other commands save, set and restore, and the
// selection services they call: selection bounds and centre, moving the
// selection onto the view centre, aiming the camera.
#pragma once

#include <array>
#include <cstdint>

#include "viewport/viewport_records.h"

namespace hv {

// The centre of the axis views (ViewCentre) is the viewport records'.
// 2: the view-centre commands move the selection; 1: they move the view.
inline std::int16_t EditModeVariant = 2;
inline std::uint8_t MoveRelative = 0;
// Set while a move must end without its bounds and field refresh.
inline std::uint8_t SuppressMoveRefresh = 0;
// 1 while the tools work on the current material layer instead of the
// selection.
inline std::int16_t LayerEditing = 0;
// 1 when there is a selection or an active material layer for the tools.
inline std::int32_t HasEditTarget = 0;
// Set by the selection-bounds computation when something is selected.
inline std::int32_t SelectionPresent = 0;
// Bounds (min x, max x, min y, max y, min z, max z) and centre of the
// current selection.
inline std::array<double, 6> SelectionBounds{};
inline std::array<double, 3> SelectionCentre{};

// Sets the running minima to WorldLimit and the maxima to -WorldLimit before
// a bounds scan over several objects.
void ResetBoundsAccumulator();

// Recomputes SelectionBounds and SelectionCentre: over the selected points
// (display coordinates) when points or facets are selected and SelectionMode
// is not 0, else over the selected objects of the current group that have a
// place (not the background, ambient or parallel lights).
void UpdateSelectionBounds();

// Variant 2: moves the selected objects by ViewCentre minus the selection
// centre, reduced so that the selection stays within +-WorldHalfLimit.
// Variant 1: moves ViewCentre onto the selection centre, kept within the
// same bound.
void AlignSelectionWithViewCentre();

// Centre of the bounding box of the selected points of the selected meshes
// and patches, or of the selected objects; false when nothing is selected.
bool ComputeSelectionCentre(double& x, double& y, double& z);

// Turns the view camera so that it looks at the point: heading
// (CameraAngle2) and pitch (CameraAngle1) in degrees.
void AimCameraAt(double x, double y, double z);

// Records keys at the current frame for the camera (and with the hierarchy
// option its subtree) when animating; the track mask names the tracks.
void SetCameraKeys(int trackMask);

}  // namespace hv
