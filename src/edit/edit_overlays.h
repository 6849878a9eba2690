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
#include <vector>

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
// that PrepareOverlayProjection set up.
void DrawSelectionBox(Handle dc);
void DrawRotatedBox(Handle dc);
void DrawPivotMarker(Handle dc);
// The tools' crosshair at a world point: arms across the viewport with an
// inverted centre and corner marks (axis views), or three world-axis arms
// half the viewport long (camera views).
void DrawCrosshair(Handle dc, const Coords3& point);
// A small cross at the origin of every topmost selected object.
void DrawObjectPivots(Handle dc);
// The labelled axis frame of the active object.
void DrawCurrentObjectAxes(Handle dc);
// The scale or rotate tool's axes: every other topmost selected object gets
// short axes (the chosen ones long and coloured, the others grey), then the
// active object its labelled frame.
void DrawScaleToolAxes(Handle dc);
void DrawRotateToolAxes(Handle dc);
void DrawOtherObjectAxes(Handle dc, int object, bool x, bool y, bool z, int divisor);
// The kinematics handles: the active joint's axes (forward), or the chain
// of joints with their links (inverse); blocked axes short and inverted.
void DrawFKJointAxes(Handle dc);
void DrawIKChainAxes(Handle dc);
// The joints an inverse-kinematics drag of the object turns, from the object
// up (locked joints included).
std::vector<int> InverseKinematicsChain(int object);
// The object's top-level tree has more than one row.
bool ObjectInHierarchy(int object);
// The magnet's eight inverted rings around its brush point, and their pixel
// radii (camera: pixelsPerUnit = focal factor / depth; rings of 1000 pixels
// or more are left out).
void DrawMagnetRings(Handle dc);
std::vector<int> MagnetRingRadii(double pixelsPerUnit, bool camera);
// The current material layer's placement: axes, a 9 x 9 grid over its
// rectangle and labels; and its seven points (negative and positive end of
// each axis, then the origin), false when there is no gizmo.
void DrawMaterialLayerAxes(Handle dc);
bool MaterialLayerGizmo(std::array<Coords3, 7>& points);
// The bone tool's points page: the active bone's falloff, a ring of each
// radius round the centre across each of its axes (a bone jointed at its
// centre), else rings round both ends and the capsules' outlines in two of
// its planes; the inner radius in the inner colour, the outer in the outer
// (the pointer colour and the pointer colour mixed with the background).
struct BoneFalloffColours {
  Colour inner, outer;
};
BoneFalloffColours FalloffShellColours();
void DrawBoneFalloffShells(Handle dc);
// Prepares the projection of viewport v (axis origin or camera view).
void PrepareOverlayProjection(int viewport);
// The pivot marker's octagon colour for a background channel.
int ContrastChannel(int c);

}  // namespace hv
