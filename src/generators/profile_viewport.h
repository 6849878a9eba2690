// The profile editor's drawing control "ExViewport" as the viewport events
// call it: its paint, the point pick and move of a press and drag, its back
// buffer and background picture, and the dot-pattern previews of its
// option dialog.
//
// This is the least form until the profile editor draws: the control is
// not made, its paint draws nothing and a press adds no point.
#pragma once

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// The control while the editor runs, else 0.
inline WindowId ProfileViewportWindow = 0;
// The back buffer the editor draws into (a bitmap of the control's client
// size) and its background picture, 0 when none.
inline Handle ProfileBackBuffer = 0;
inline Handle ProfileBackgroundBitmap = 0;

// Redraws the control (background picture, grid, profiles, point marks).
void RedrawProfileEditor();
// A left press: the point within 3.1 units of the mouse becomes current,
// else a new one is inserted.
void PickOrAddProfilePoint();
// Moves the current point to the mouse, kept inside the view.
void MoveProfilePointToMouse();
// Dot-pattern preview n (1..3) of the option dialog (dialog 19) into
// rectangle n of AnimEditorRects on host window 4.
void DrawOptionPreviewDots(int n);

}  // namespace hv
