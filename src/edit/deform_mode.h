// The deformation mode (main-loop state 9): a tool panel that edits the
// lattice deformer of one object (its axis, the bend, twist and taper
// pages with their modes and values), mouse drags in the viewports that
// change the page's value, and keys of the deformer track (5) at the
// current frame.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The object whose deformer the panel edits (0 none), and the page shown:
// 0 bend, 1 twist, 2 taper (kept between visits of the mode).
inline std::int32_t CurrentDeformObject = 0;
inline std::int16_t DeformPage = 0;
// A deformation drag changed a value (the release records its undo step).
inline std::uint8_t DeformDragDone = 0;

// The group's active object when it can be deformed: a mesh or NURBS
// patch, not a bone, with every other selected object below it and none
// a plane, an ambient or parallel light or the background; else 0.
int FindDeformObject();
// The deformer's axis (0 x, 1 y, 2 z); a bend about that same axis turns
// to bend about x (or y for the x axis).
void SetDeformAxis(int object, int axis);
// The page's value clamped (bend -1..1, taper 0.01..99.99) or wrapped
// (twist -180..180).
double LimitDeformValue(int page, double value);
// Stores the page's value for the current deform object when it differs
// (as a single-precision real) and there is key room, marks and keys the
// change; false when nothing was stored.
bool StoreDeformValue(int page, double value);
// One drag step of dx, dy pixels (dy upwards): the larger decides, 0.01 a
// pixel for bend and taper, a degree for twist. Returns the new value.
double DeformDragStep(int page, int dx, int dy);
// Marks the deform object's subtree changed and redraws; with keys, keys
// track 5 of the selected objects of its top-level tree.
void MarkDeformChangedAndKey(bool keys);

// The mode procedure, its viewport drag handler and its panel refresh.
void RunDeformMode();
void DragDeformParameter(WindowId window);
void RefreshDeformPanel();

}  // namespace hv
