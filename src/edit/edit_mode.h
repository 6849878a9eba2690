// State of the edit mode that other commands save, set and restore, and the
// selection services they call: selection bounds and centre, moving the
// selection onto the view centre, aiming the camera.
#pragma once

#include <array>
#include <cstdint>

#include "edit/move_selection.h"     // the moves of the selection
#include "edit/selection_bounds.h"   // its bounds, pivot and fields
#include "viewport/viewport_records.h"

namespace hv {

// The main loop's states as the modes below the frame compare them with
// RunningEditorMode() (ui/hooks.h).
constexpr int StateEditObjects = 1;
constexpr int StateEditViews = 2;
constexpr int StateScaleTool = 3;
constexpr int StateRotateTool = 4;
constexpr int StateCamera = 6;
constexpr int StateMeshEdit = 7;
constexpr int StateDeform = 9;
constexpr int StateBones = 10;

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
// Set by the selection-bounds computation when an object is chosen in the
// current group, whether or not any of its points or facets is picked yet:
// a press at point or facet level needs a chosen object, not a picked point.
inline std::int32_t SelectionPresent = 0;
// Bounds (min x, max x, min y, max y, min z, max z) and centre of the
// current selection as last stored; they never include PendingOffset.
inline std::array<double, 6> SelectionBounds{};
inline std::array<double, 3> SelectionCentre{};

// Sets the running minima to WorldLimit and the maxima to -WorldLimit before
// a bounds scan over several objects.
void ResetBoundsAccumulator();

// Centre of the bounding box of the selected points of the selected meshes
// and patches, or of the selected objects' display boxes (without the
// camera, the ambient and parallel lights and the background); false when
// nothing counts.
bool ComputeSelectionCentre(double& x, double& y, double& z);

// Turns the view camera so that it looks at the point: heading
// (CameraAngle2) and pitch (CameraAngle1) in degrees.
void AimCameraAt(double x, double y, double z);

// Records keys at the current frame for the camera (and with the hierarchy
// option its top-level tree); the track mask names the tracks.
void SetCameraKeys(int trackMask);

}  // namespace hv
