// How the axis views (kinds 1..6) map the world onto the screen, shared by
// every pick, band, drag and snap of the editing modes, and the view
// centre's drag and clamps.
//
//   kind  horizontal  vertical  depth axis  depth sign  seen from
//   1     +x          +y        z           -1          the -z side
//   4     -x          +y        z           +1          the +z side
//   2     +x          +z        y           +1          above
//   5     -x          +z        y           -1          below
//   3     +z          +y        x           +1          the +x side
//   6     -z          +y        x           -1          the -x side
//
// A coordinate c on the depth axis is nearer the viewer when sign x c is
// larger. Screen rows grow downwards; ViewCentre is drawn at the centre of
// the viewport's DrawRegion and ViewScale is pixels per world unit.
// Main thread only.
#pragma once

#include <array>

#include "core/scene.h"
#include "platform/window.h"

namespace hv {

struct ViewAxes {
  int horizontal = 0;       // world axis 0 x, 1 y, 2 z
  int vertical = 1;
  int depth = 2;
  int horizontalSign = 1;   // -1 in the mirrored kinds 4..6
  int depthSign = -1;
};
// The axes of an axis view kind; kinds outside 1..6 give kind 1's.
ViewAxes AxesOfViewKind(int kind);
inline bool IsAxisViewKind(int kind) { return kind >= 1 && kind <= 6; }

// The world position of a pixel of an axis view of the given centre pixel,
// scale and view centre. part 0 writes both in-plane axes, 1 only the
// horizontal one, 2 only the vertical one; the other coordinates keep the
// values passed in.
void PixelToWorld(int kind, int part, double mx, double my, double cx, double cy, double scale,
                  const Coords3& centre, Coords3& point);
// The same for the mouse (MouseX, MouseY of the viewport events) in the
// window's viewport; returns the view kind (0 for a camera view, -1 for a
// window that is no viewport), and writes nothing for a camera view.
int ProjectMouseToWorld(WindowId window, int part, double& x, double& y, double& z);
int ProjectPixelToWorld(WindowId window, int part, double mx, double my, double& x, double& y,
                        double& z);
// Whether the pixel (mx, my) of the window's axis view lies within reach
// pixels, both across and down (reach itself still counts), of the point's
// projection rounded to whole pixels. False in a camera view and for a
// window that is no viewport.
bool PixelNearPoint(WindowId window, double mx, double my, const Coords3& point, int reach);

// An axis-view band in world units: horizontal minimum and maximum (also in
// the mirrored kinds), vertical maximum (the top row) and minimum.
struct WorldBand {
  double hMin = 0, hMax = 0, vMax = 0, vMin = 0;
};
WorldBand PixelBandToWorld(int kind, int left, int top, int right, int bottom, double cx, double cy,
                           double scale, const Coords3& centre);

// ---- The view centre --------------------------------------------------------------

// Adds delta to PendingOffset on the axis (0..2) and clamps it.
void OffsetViewCentre(int axis, double delta);
// Keeps ViewCentre + PendingOffset within +-WorldHalfLimit on the axis and,
// in state 2, shows it in the coordinate fields.
void ClampPendingOffset(int axis);
// One mouse step of a view-centre drag (the mouse in MouseX, MouseY; the
// previous step in PrevMouseX, PrevMouseY): the scene follows the mouse
// along the axes AxisLock leaves free (1 only horizontal, 2 only vertical).
void DragViewCentre(WindowId window);
// The same step from pixel deltas, for any caller that has them.
void StepViewCentre(int kind, double dxPixels, double dyPixels);

}  // namespace hv
