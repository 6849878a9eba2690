// The edit overlays: thin drawings laid over a finished viewport picture
// while the user edits (the selection box, the box in the active object's
// own axes, the move pivot marker, the tools' crosshair and the active
// object's axis frame). The viewport display calls DrawEditOverlays after
// every drawing of a viewport window (viewport/hooks.h). Inverted strokes
// use MixNot, so drawing one twice restores the picture; every overlay
// leaves the device context's pen, mix and background modes as it found
// them. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "platform/surface.h"

namespace hv {

// The fixed axis colours.
constexpr Colour AxisColourX = Rgb(128, 192, 255);
constexpr Colour AxisColourY = Rgb(128, 255, 64);
constexpr Colour AxisColourZ = Rgb(255, 192, 128);
constexpr Colour MarkerBlue = Rgb(0, 57, 189);
constexpr Colour MarkerFill = Rgb(132, 231, 247);

// The overlays of the running mode for viewport v into the window's device
// context; nothing while a render runs or the overlays are suppressed.
void DrawEditOverlays(int viewport, Handle dc);

// The parts, for their tests; each draws into the context of the viewport
// DrawEditOverlays prepared (or the one given).
void DrawSelectionBox(Handle dc);
void DrawRotatedBox(Handle dc);
void DrawPivotMarker(Handle dc);
void DrawCrosshair(Handle dc, const Coords3& point);
void DrawCurrentObjectAxes(Handle dc);
// Prepares the projection of viewport v (axis origin or camera view).
void PrepareOverlayProjection(int viewport);
// The pivot marker's octagon colour for a background channel.
int ContrastChannel(int c);

}  // namespace hv
