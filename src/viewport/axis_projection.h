// The orthographic axis views (kinds 1..6): projection of model points, the
// placement of the view, the world rectangle it shows, the bulk projection
// of the drawn objects' points, and the two 2-D line clippers (against the
// viewport, screen_clip.h, and against the world's half limit for GDI
// overlay lines).
//
//   kind  screen x grows with  screen y shrinks with  depth value
//   1     +x                   +y                     -z
//   2     +x                   +z                     +y   (from above)
//   3     +z                   +y                     +x
//   4     -x                   +y                     +z
//   5     -x                   +z                     -y   (from below)
//   6     -z                   +y                     -x
// The depth value is the coordinate times DepthScale; larger is nearer.
//
// Everything works on the viewport being drawn (CurrentViewport,
// CurrentViewKind, its DrawRegion and CurrentDrawDc). Main thread, except
// that ProjectToAxisViewRounded only reads and may run on shaded workers.
#pragma once

#include <array>
#include <cstdint>

#include "viewport/screen_clip.h"

namespace hv {

// For each world axis the screen coordinate at which that coordinate is 0
// in the current kind; the axis the kind drops keeps its old value.
inline double AxisViewOriginX = 0, AxisViewOriginY = 0, AxisViewOriginZ = 0;
// The world rectangle the current axis viewport shows: minimum and maximum
// along the kind's horizontal axis, then along its vertical axis.
inline std::array<double, 4> AxisViewBounds{};

// Model point to screen position in the current kind; a kind outside 1..6
// leaves the outputs as they were.
void ProjectToAxisView(double x, double y, double z, double& sx, double& sy);
void ProjectToAxisViewWithDepth(double x, double y, double z, double& sx, double& sy,
                                double& depth);
// The same, each result rounded to the nearest whole number.
void ProjectToAxisViewRounded(double x, double y, double z, std::int32_t& sx, std::int32_t& sy,
                              std::int32_t& depth);

// Places the current kind so that ViewCentre lands on viewport v's centre.
void SetAxisViewOrigin(int v);
// AxisViewBounds of CurrentViewport.
void ComputeAxisViewBounds();
// Sets ObjectRenderFlag of every object (16: drawn in this view) and
// projects the points of the drawn ones into PointScreenX/Y/Depth, with
// PointMark 255 for points outside the viewport.
void ProjectAxisViewPoints();
// ObjectRenderFlag of the object becomes 16 when its display box meets the
// view rectangle of the current kind (a touch of edges does not count).
void TestObjectInAxisView(int object, int kind);

// The viewport clippers ClipScreenLine and ClipScreenLineWithDepth are in
// screen_clip.h.
// Draws the line on CurrentDrawDc with its current pen, clipped to plus or
// minus WorldHalfLimit on both axes.
void DrawClippedLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// The Catmull-Rom value of the motion paths is in core/curves.h.

// The kind's horizontal and vertical world axes (0 x, 1 y, 2 z) and whether
// it is mirrored (kinds 4..6).
int AxisViewHorizontalAxis(int kind);
int AxisViewVerticalAxis(int kind);
inline bool AxisViewMirrored(int kind) { return kind >= 4 && kind <= 6; }

}  // namespace hv
