// The profile editor's drawing control "ExViewport": its redraw (background
// picture, grid, axes, every profile polygon with straight and spline
// edges, point marks, the current point and, in the lathe variant, the
// mirror image), and every change the mouse and the panel make to the
// points: pick or add, drag, snap, delete, step, new polygon and clear.
//
// Editor coordinates are profile units, one unit a pixel, with the origin
// at the control's client centre and y growing upwards.
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// The control while the editor runs, else 0.
inline WindowId ProfileViewportWindow = 0;
// The back buffer the editor draws into (a bitmap of the control's client
// size) and its background picture, 0 when none.
inline Handle ProfileBackBuffer = 0;
inline Handle ProfileBackgroundBitmap = 0;
inline std::int32_t ProfileBackgroundWidth = 0, ProfileBackgroundHeight = 0;

// The client size the last redraw used (the drawing bounds are
// 0 .. width - 1 and 0 .. height - 1) and the origin it set.
inline std::int32_t ProfileClientWidth = 0, ProfileClientHeight = 0;
inline std::int32_t ProfileOriginX = 0, ProfileOriginY = 0;

// A stored point within this distance of a click is picked.
constexpr double ProfilePickRadius = 3.1;

// ---- Drawing ------------------------------------------------------------------------

// Redraws the control (nothing when it does not exist; the current polygon
// is committed first either way).
void RedrawProfileEditor();
// Sets the client size and origin (from the control when it exists).
void UpdateProfileOrigin();
// The grid columns (vertical lines) the editor draws over 0..width - 1:
// every column that differs from the origin by a multiple of the spacing.
int ProfileGridColumn(int index, int originX, int spacing, int left);
// Dot-pattern preview n (1..3) of the pattern dialog into the dialog host
// window, inside the rectangle given.
void DrawOptionPreviewDots(Handle dc, int n, int left, int top, int right, int bottom);

// ---- Point editing --------------------------------------------------------------------

// A left press at (MouseX, MouseY): the first stored point within 3.1
// units becomes current, else (after snapping) a new one is inserted.
void PickOrAddProfilePoint();
// Makes stored point n (ProfileAllX numbering) the current point; false
// when refused (the current polygon would be left with one or two points).
bool SelectProfilePoint(int n);
// Inserts a point at the mouse after the current point.
void AddProfilePoint();
// Moves the current point to the mouse, kept inside the view.
void MoveProfilePointToMouse();
// The grid point nearest to the mouse position, as profile coordinates.
void SnapToProfileGrid(int mx, int my, double* px, double* py);
void DeleteProfilePoint();
void StartProfilePolygon();
void ClearProfile();
// 1 the next point, 0 the previous one, both wrapping.
void StepProfileCurrentPoint(int next);
// Selects the last stored point when the current polygon is empty and
// other polygons exist, so that the empty polygon is dropped.
void DropEmptyCurrentPolygon();

}  // namespace hv
