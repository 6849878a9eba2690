// What the editing tools work on: the box of the selection, its centre and
// reference point, whether there is anything to work on, the box in the
// active object's own axes with its corners, and the move pivot that the
// move tool and the coordinate fields refer to. Recomputed after every
// change of the selection, the tool or the axis system.
//
// Box points (MovePivotPoint) and the corner arrays' order:
//   box point  x    y    z    corner
//   0          min  max  min  0
//   1          max  max  min  1
//   2          min  min  min  3
//   3          max  min  min  2
//   4          min  max  max  4
//   5          max  max  max  5
//   6          min  min  max  7
//   7          max  min  max  6
//   8          the centre
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// The selection's reference point as UpdateSelectionBounds stored it, and
// the stored box and reference moved by PendingOffset (the box as its two
// corners (min x, max y, min z) and (max x, min y, max z)).
inline Coords3 SelectionReference{};
inline std::array<Coords3, 2> DisplayedSelectionBox{};
inline Coords3 DisplayedSelectionReference{};
// 1 when the tools act on points or facets.
inline std::int32_t SubSelectionTarget = 0;
// 0 world axes, 1 the active object's own axes (or the current material
// layer's while LayerEditing).
inline std::int32_t AxisSystem = 0;
// Box point 0..8 of the move pivot.
inline std::int32_t MovePivotPoint = 8;
// The selection measured in the active object's axes about ToolPivot
// (min x, max x, min y, max y, min z, max z), its corners turned back into
// world coordinates, and the same corners of the box grown by one unit.
inline Bounds6 ObjectAxesBounds{};
inline std::array<Coords3, 8> PivotBoxCorners{};
inline std::array<Coords3, 8> RotatedBoxCorners{};
// The pivot of the scale and rotate tools, and whether the user fixed it.
inline Coords3 ToolPivot{};
inline std::uint8_t ToolPivotHeld = 0;
// Per object: 1 for objects with selected points during the last scan.
inline PerObject<std::int16_t> ObjectWorkMark{};

// The object's box; an object without points whose box was never set
// (a lamp, the camera's own marker) gets the box of its centre, the camera
// a 30-unit cube around it.
Bounds6 ObjectEditBox(int object);
// The corner of the arrays that a box point 0..7 names.
int CornerOfBoxPoint(int boxPoint);
// Box point 0..8 of an axis-aligned box (min x, max x, min y, max y, min z,
// max z).
Coords3 BoxPointOf(const Bounds6& box, int boxPoint);
// The eight corners of the box in the corner order above.
std::array<Coords3, 8> BoxCorners(const Bounds6& box);

// The scan: sets HasEditTarget, SubSelectionTarget, the running bounds
// (ObjectBoundsMin/Max*), SelectionCentre, ObjectAxesBounds and the corners.
void ComputeSelectionBounds();
// The scan, then SelectionBounds and SelectionReference are stored.
void UpdateSelectionBounds();
// DisplayedSelectionBox and DisplayedSelectionReference from the stored
// values and PendingOffset (when there is an edit target).
void UpdateGizmoExtents();
// Bounds of the selected objects' boxes with their whole subtrees (the
// ambient and parallel lights and the background left out); sets
// HasEditTarget when one counts. False when none.
bool SelectedObjectsBounds(Bounds6& box);
// The tools' pivot: in world axes the active object's centre (unless points
// or facets are selected), in its own axes the origin of its axis frame,
// else the selection centre; other axis systems leave it alone.
void ComputeToolPivot();
// The lowest-numbered grid plane selected in the current group becomes
// SelectedPlaneObject; false when there is none.
inline std::int16_t SelectedPlaneObject = 0;
bool FindSelectedPlane();
// The move pivot: box point MovePivotPoint plus PendingOffset; (0, 0, 0)
// without an edit target or an active object.
Coords3 ComputeMovePivot();

// ---- The coordinate fields ------------------------------------------------------

// The gadget ids of the X, Y and Z fields of the running edit toolbar (0
// while it is not built) and the values they were last given.
inline std::array<int, 3> CoordinateFieldIds{};
inline std::array<double, 3> ShownCoordinates{};
// A value as the coordinate fields show it: one decimal, no blanks.
std::string CoordinateText(double value);
// which 0 x, 1 y, 2 z, 3 all: the move pivot (or the origin of the
// material layer, or of the active object's axis frame, being edited).
void ShowSelectionCoordinates(int which);
// The same for ViewCentre + PendingOffset (state 2).
void ShowViewCentreFields(int which);

}  // namespace hv
