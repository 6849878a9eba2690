// The tools' edit overlays (edit_overlays.h): crosshairs, per-object
// pivots, axis frames of the active and the other selected objects, the
// kinematics joints, the magnet rings and the material-layer gizmo.
#include <algorithm>
#include <cmath>

#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/edit_overlays.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_state.h"
#include "edit/overlay_pens.h"
#include "edit/tool_options.h"
#include "edit/viewport_mouse.h"
#include "materials/material_table.h"
#include "persist/view_combos.h"
#include "scenetree/hierarchy.h"
#include "ui/hooks.h"
#include "viewport/camera_projection.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

using namespace overlay;

// Draws edit marks into a device context, and in a camera view takes another path than in a flat
// one. With Camera() true, points go through WorldToCamera and are then clipped and projected, so
// a mark can drop out; otherwise Screen gives the pixels directly. Object and joint axes meet in
// DrawFrameAxis, fed from ObjectAxisFrame, whose seven points are the negative and positive end of
// each axis followed by the origin. Sizes are set in pixels and turned into world lengths at the
// origin's depth, so marks keep their size when the view zooms. Backdrops go down before the lines
// they set off.
constexpr Colour ShadowGrey = Rgb(164, 164, 164);
constexpr Colour OtherAxisGrey = Rgb(128, 128, 128);
constexpr Colour AxisColours[3] = {AxisColourX, AxisColourY, AxisColourZ};
constexpr const char* AxisLetters[3] = {"X", "Y", "Z"};

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
long Nearest(double v) { return std::lround(v); }

// A filled triangle without outline.
void FillTriangle(Handle dc, int x, int y, const int (&p)[6], Colour colour) {
  // The offsets in p are three x, y pairs relative to (x, y).
  const PointI points[3] = {{x + p[0], y + p[1]}, {x + p[2], y + p[3]}, {x + p[4], y + p[5]}};
  const Handle brush = CreateSolidBrush(colour);
  const Handle oldBrush = SelectObject(dc, brush);
  const Handle oldPen = SelectObject(dc, GetStockObject(NullPen));
  Polygon(dc, points, 3);
  SelectObject(dc, oldPen);
  // The old brush must be back in the context before the delete, because GDI does not free an
  // object that is still selected. The null pen is a stock object and needs no delete.
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// The crosshair's corner marks around (x, y): per quadrant a grey triangle,
// a smaller one in `fill` over it and a bar in `bar`.
void DrawCornerMarks(Handle dc, int x, int y, Colour fill, Colour bar) {
  struct Quadrant {
    int grey[6], coloured[6], bar[4];
  };
  // The quadrants are not exact mirror images: the upper left grey triangle spans -19 to -7, the
  // upper right one 8 to 20. A change to one cannot be carried to the others by flipping signs.
  static constexpr Quadrant quadrants[4] = {
      {{-7, -7, -19, -7, -7, -19}, {-8, -8, -15, -8, -8, -15}, {-16, -9, -8, -17}},
      {{8, -7, 20, -7, 8, -19}, {9, -8, 16, -8, 9, -15}, {16, -9, 8, -17}},
      {{-7, 8, -18, 8, -7, 20}, {-8, 9, -14, 9, -8, 16}, {-16, 9, -8, 17}},
      {{8, 8, 19, 8, 8, 19}, {9, 9, 15, 9, 9, 15}, {16, 9, 8, 17}},
  };
  const Stroke pen(dc, PenSolid, 1, bar);
  for (const Quadrant& q : quadrants) {
    // The order matters: the smaller triangle leaves a grey rim of the first visible, and the bar
    // crosses both.
    FillTriangle(dc, x, y, q.grey, ShadowGrey);
    FillTriangle(dc, x, y, q.coloured, fill);
    pen.Line(x + q.bar[0], y + q.bar[1], x + q.bar[2], y + q.bar[3]);
  }
}

// An inverted filled square of five by five pixels around (x, y).
void InvertSquare(Handle dc, int x, int y) {
  const Stroke pen(dc, PenSolid, 1, 0, true);
  // A line leaves out its end pixel, so x - 2 to x + 3 covers the five pixels x - 2 to x + 2.
  for (int row = y - 2; row <= y + 2; ++row) pen.Line(x - 2, row, x + 3, row);
}

enum class AxisStyle { Labelled, Blocked, Chosen, Grey };

// One axis of a frame at o: u points from o towards the negative end (already
// scaled to the half-length). Labelled: backdrop, solid positive half, dotted
// negative half, letter; Blocked: backdrop and an inverted line; Chosen and
// Grey: backdrop and a solid line in the axis colour or grey.
void DrawFrameAxis(Handle dc, const Coords3& o, const Coords3& u, int k, AxisStyle style) {
  // The positive end is the mirror image of the negative one, so only the frame's negative ends
  // decide the direction and both halves have equal length.
  const Coords3 n = Add(o, u), p = Sub(o, u);
  const Colour colour = style == AxisStyle::Grey ? OtherAxisGrey : AxisColours[k];
  if (Camera()) {
    const Coords3 cn = WorldToCamera(n), cp = WorldToCamera(p), co = WorldToCamera(o);
    std::int32_t x1, y1, x2, y2;
    // Nothing is drawn when no part of the axis survives clipping.
    if (!ProjectClippedCameraLine(cn[0], cn[1], cn[2], cp[0], cp[1], cp[2], x1, y1, x2, y2)) return;
    { Stroke(dc, PenSolid, 3, BackgroundColour()).Line(x1, y1, x2, y2); }
    if (style == AxisStyle::Blocked) {
      // The inversion works on the backdrop just drawn, so the line stands out against the
      // background colour whatever the scene shows beneath.
      Stroke(dc, PenSolid, 1, 0, true).Line(x1, y1, x2, y2);
    } else if (style == AxisStyle::Labelled) {
      { Stroke(dc, PenSolid, 1, colour).CameraLine(co, cp); }
      { Stroke(dc, PenDot, 1, colour).CameraLine(co, cn); }
      std::int32_t px, py;
      // The letter needs the positive end itself to project. After clipping, x2, y2 may only be
      // the place where the line was cut, and a letter there would mark no real end.
      if (ProjectCameraPoint(cp[0], cp[1], cp[2], px, py)) DrawLabel(dc, {x2, y2}, {x1, y1}, AxisLetters[k], colour);
    } else {
      Stroke(dc, PenSolid, 1, colour).Line(x1, y1, x2, y2);
    }
    return;
  }
  const auto sn = Screen(n), sp = Screen(p), so = Screen(o);
  { Stroke(dc, PenSolid, 3, BackgroundColour()).Line(sn.first, sn.second, sp.first, sp.second); }
  if (style == AxisStyle::Blocked) {
    Stroke(dc, PenSolid, 1, 0, true).Line(sn.first, sn.second, sp.first, sp.second);
  } else if (style == AxisStyle::Labelled) {
    { Stroke(dc, PenSolid, 1, colour).Line(so.first, so.second, sp.first, sp.second); }
    { Stroke(dc, PenDot, 1, colour).Line(so.first, so.second, sn.first, sn.second); }
    DrawLabel(dc, sp, sn, AxisLetters[k], colour);
  } else {
    Stroke(dc, PenSolid, 1, colour).Line(sn.first, sn.second, sp.first, sp.second);
  }
}

// The direction from the frame's origin to the negative end of axis k,
// scaled to `half`.
Coords3 FrameHalfAxis(const AxisFrame& f, int k, double half) {
  // For the Y axis, k = 1, this is f[2] - f[6]. Only the direction is taken from the frame; its
  // stored length has no effect.
  return ScaledTo(Sub(f[std::size_t(2 * k)], f[6]), half);
}

// The object's top-level tree holds more than its own row.
bool InHierarchy(int object) {
  const int pos = ListPositionOfObject(object);
  // An object without a row in the list counts as outside a hierarchy.
  if (pos < 1) return false;
  // A tree that ends on the row it starts with holds a single object.
  return TopLevelPosition(pos) != TopLevelTreeEnd(pos);
}

// A joint axis is free when one of its two range values is not 0.
bool JointAxisFree(int object, int k) {
  // Each axis has two neighbouring values, so Z reads r[4] and r[5]. Equal values other than 0,
  // such as 30 and 30, still count as free.
  const auto& r = ObjectJointLimits[object];
  return std::abs(r[std::size_t(2 * k)]) > 1e-9 || std::abs(r[std::size_t(2 * k + 1)]) > 1e-9;
}

// A joint's axes: full half-length `full` for free axes, `blocked` x that
// for blocked ones, then the inverted square at its origin.
void DrawJointFrame(Handle dc, int object, double pixels, double blocked) {
  const AxisFrame& f = ObjectAxisFrame[object];
  // Converting at the joint's own origin gives joints at different depths the same size in pixels.
  const double full = PixelsToWorld(f[6], pixels);
  for (int k = 0; k < 3; ++k) {
    const bool free = JointAxisFree(object, k);
    DrawFrameAxis(dc, f[6], FrameHalfAxis(f, k, free ? full : full * blocked), k,
                  free ? AxisStyle::Labelled : AxisStyle::Blocked);
  }
  if (Camera()) {
    const Coords3 c = WorldToCamera(f[6]);
    std::int32_t x, y;
    // In a camera view the square is left out when the origin does not project, even if parts of
    // the axes are visible.
    if (ProjectCameraPoint(c[0], c[1], c[2], x, y)) InvertSquare(dc, x, y);
  } else {
    const auto [x, y] = Screen(f[6]);
    InvertSquare(dc, x, y);
  }
}

// Whether the IK climb goes on from a joint to `parent`.
bool ChainCarriesOn(int parent) {
  const int g = CurrentObjectGroup;
  // The range test comes first because it guards the array reads. A selected parent continues the
  // chain; an unselected one does so only when it is not shown in the group and has a selected
  // ancestor. A shown but unselected parent ends it.
  return parent >= 1 && parent <= ObjectCount &&
         (ObjectSelectedInGroup[parent][std::size_t(g)] == 1 ||
          (ObjectShownInGroup[parent][std::size_t(g)] == 0 && IsAncestorSelected(parent)));
}

}  // namespace

// Climbs from the object towards the root, so the list runs from child to parent. The object
// itself goes in without a selection test. With object 7, its selected parent 4 and 4's shown but
// unselected parent 2, the result is 7, 4. A number outside 1 to ObjectCount gives an empty list.
std::vector<int> InverseKinematicsChain(int object) {
  std::vector<int> chain;
  for (int j = object; j >= 1 && j <= ObjectCount;) {
    chain.push_back(j);
    const int parent = ParentOfObject(j);
    if (!ChainCarriesOn(parent)) break;
    j = parent;
  }
  return chain;
}

// Adds the range check that InHierarchy leaves to its caller.
bool ObjectInHierarchy(int object) { return object >= 1 && object <= ObjectCount && InHierarchy(object); }

void DrawCrosshair(Handle dc, const Coords3& point) {
  const DrawRegionRecord& r = DrawRegion[std::size_t(overlay::Viewport)];
  if (Camera()) {
    const Coords3 c = WorldToCamera(point);
    // The world length that covers half the smaller region side at the point's depth. Depth 10,
    // focal factor 500 and side 400 give 10 / 500 * 400 / 2 = 4 units, which project to 4 * 500 /
    // 10 = 200 pixels.
    const double v = c[2] / ViewportView.FocalFactor * RegionMin() / 2;
    for (int k = 0; k < 3; ++k) {
      Coords3 a = point, b = point;
      a[std::size_t(k)] -= v;
      b[std::size_t(k)] += v;
      Stroke(dc, PenSolid, 1, AxisColours[k]).CameraLine(WorldToCamera(a), WorldToCamera(b));
    }
    std::int32_t x, y;
    // The corner marks need a centre that projects and lies within the limit; the arms above are
    // clipped on their own and may appear without them.
    if (ProjectCameraPoint(c[0], c[1], c[2], x, y) && std::abs(x) < WorldHalfLimit && std::abs(y) < WorldHalfLimit)
      DrawCornerMarks(dc, x, y, ShadowGrey, AxisColourZ);
    return;
  }
  const auto exact = ScreenExact(point);
  const auto [x, y] = Screen(point);
  const ArmColours arms = ArmColoursOfKind(CurrentViewKind);
  {
    const Stroke pen(dc, PenSolid, 1, arms.horizontal);
    // The plain arms stop where the inverted middle begins. With x = 100 the left arm ends at
    // pixel 83, the middle covers 84 to 116 and the right arm starts at 117. The tests keep an arm
    // from running backwards when the centre is near or beyond the region's edge.
    if (r.XMin < x - 16) pen.Line(r.XMin, y, x - 16, y);
    if (x + 16 < r.XMax + 1) pen.Line(x + 17, y, r.XMax + 1, y);
  }
  { Stroke(dc, PenSolid, 1, arms.horizontal, true).Line(x - 16, y, x + 17, y); }
  {
    const Stroke pen(dc, PenSolid, 1, arms.vertical);
    if (r.YMin < y - 16) pen.Line(x, r.YMin, x, y - 16);
    if (y + 16 < r.YMax) pen.Line(x, y + 17, x, r.YMax);
  }
  { Stroke(dc, PenSolid, 1, arms.vertical, true).Line(x, y - 16, x, y + 17); }
  if (std::abs(std::round(exact.first)) < WorldHalfLimit && std::abs(std::round(exact.second)) < WorldHalfLimit)
    DrawCornerMarks(dc, x, y, arms.third, arms.third);
}

void DrawObjectPivots(Handle dc) {
  const DrawRegionRecord& r = DrawRegion[std::size_t(overlay::Viewport)];
  const ArmColours arms = ArmColoursOfKind(CurrentViewKind);
  for (const int object : SelectedTopObjects()) {
    const Coords3& origin = ObjectAxisFrame[object][6];
    if (Camera()) {
      // The world length of 32 pixels at the origin's depth, which matches the arm length in the
      // flat views.
      const double b = WorldToCamera(origin)[2] / ViewportView.FocalFactor * 32;
      for (int k = 0; k < 3; ++k) {
        Coords3 a = origin, e = origin;
        a[std::size_t(k)] -= b;
        e[std::size_t(k)] += b;
        const Coords3 ca = WorldToCamera(a), ce = WorldToCamera(e);
        // The coloured line is tried only if its backdrop was drawn.
        if (Stroke(dc, PenSolid, 3, BackgroundColour()).CameraLine(ca, ce))
          Stroke(dc, PenSolid, 1, AxisColours[k]).CameraLine(ca, ce);
      }
      continue;
    }
    const auto [x, y] = Screen(origin);
    { Stroke(dc, PenSolid, 3, BackgroundColour()).Line(x - 32, y, x + 33, y); }
    {
      const Stroke pen(dc, PenSolid, 1, arms.horizontal);
      // Arms and middle together fill the backdrop exactly: 24 pixels, then 17 around the centre,
      // then 24, which makes the 65 from x - 32 to x + 32. An arm lying wholly outside the region
      // is skipped.
      if (r.XMin < x - 8) pen.Line(x - 32, y, x - 8, y);
      if (x + 8 < r.XMax + 1) pen.Line(x + 9, y, x + 33, y);
    }
    { Stroke(dc, PenSolid, 1, arms.horizontal, true).Line(x - 8, y, x + 9, y); }
    { Stroke(dc, PenSolid, 3, BackgroundColour()).Line(x, y - 32, x, y + 33); }
    {
      const Stroke pen(dc, PenSolid, 1, arms.vertical);
      if (r.YMin < y - 8) pen.Line(x, y - 32, x, y - 8);
      if (y + 8 < r.YMax) pen.Line(x, y + 9, x, y + 33);
    }
    { Stroke(dc, PenSolid, 1, arms.vertical, true).Line(x, y - 8, x, y + 9); }
  }
}

void DrawCurrentObjectAxes(Handle dc) {
  const int a = ActiveObject();
  // The active object's frame shows in its own axis system, or in object editing while the axis
  // frames are being edited.
  if (a == 0 || !(AxisSystem == 1 || (RunningEditorMode() == StateEditObjects && AxisEditing == 1))) return;
  const AxisFrame& f = ObjectAxisFrame[a];
  // A region whose smaller side is 600 pixels gives a half-length of 160 pixels.
  const double length = PixelsToWorld(f[6], RegionMin() / 3.75);
  for (int k = 0; k < 3; ++k) {
    const Coords3 u = FrameHalfAxis(f, k, length);
    // An axis of length 0 has no direction to draw along.
    if (Length(u) > 0) DrawFrameAxis(dc, f[6], u, k, AxisStyle::Labelled);
  }
}

void DrawOtherObjectAxes(Handle dc, int object, bool x, bool y, bool z, int divisor) {
  if (object < 1 || object > ObjectCount || divisor == 0) return;
  const AxisFrame& f = ObjectAxisFrame[object];
  // With a side of 600 and a divisor of 15, chosen axes reach 40 pixels from the origin and the
  // others 16. The check above keeps the divisor from being 0.
  const double length = PixelsToWorld(f[6], double(RegionMin()) / divisor);
  const bool chosen[3] = {x, y, z};
  for (int k = 0; k < 3; ++k)
    DrawFrameAxis(dc, f[6], FrameHalfAxis(f, k, chosen[k] ? length : 0.4 * length), k,
                  chosen[k] ? AxisStyle::Chosen : AxisStyle::Grey);
}

namespace {
void DrawToolAxes(Handle dc, ChosenAxes axes, int divisor) {
  const int a = ActiveObject();
  for (const int object : SelectedTopObjects())
    if (object != a) DrawOtherObjectAxes(dc, object, axes.x, axes.y, axes.z, divisor);
  // The active object comes last so that its axes lie over the others. DrawCurrentObjectAxes
  // applies its own conditions and may draw nothing.
  if (a != 0) DrawCurrentObjectAxes(dc);
}
}  // namespace

// The divisor sets the size of the other objects' axes: at a side of 600 pixels, 15 gives 40
// pixels here and 6 gives 100 for the rotate tool.
void DrawScaleToolAxes(Handle dc) { DrawToolAxes(dc, ScaleChoiceAxes(ScaleObjectAxisChoice), 15); }
void DrawRotateToolAxes(Handle dc) { DrawToolAxes(dc, RotateChoiceAxes(RotateObjectAxisChoice), 6); }

void DrawFKJointAxes(Handle dc) {
  const int a = ActiveObject();
  // A single object or a joint with its kinematics lock set shows no joint axes.
  if (a == 0 || !InHierarchy(a) || ObjectKinLock[a] != 0) return;
  DrawJointFrame(dc, a, RegionMin() / 3.75, 0.5);
}

void DrawIKChainAxes(Handle dc) {
  const int a = ActiveObject();
  if (a == 0 || !InHierarchy(a)) return;
  const std::vector<int> chain = InverseKinematicsChain(a);
  int previous = 0;
  for (const int joint : chain) {
    // A locked joint is passed over without changing `previous`, so the link spans it: in the
    // chain 7, 4, 2 with 4 locked, one line joins 2 and 7.
    if (ObjectKinLock[joint] != 0) continue;
    if (previous != 0) {
      const Stroke pen(dc, PenSolid, 2, 0, true);
      const Coords3& p = ObjectAxisFrame[joint][6];
      const Coords3& q = ObjectAxisFrame[previous][6];
      if (Camera()) {
        pen.CameraLine(WorldToCamera(p), WorldToCamera(q));
      } else {
        const auto sp = Screen(p), sq = Screen(q);
        pen.Line(sp.first, sp.second, sq.first, sq.second);
      }
    }
    previous = joint;
  }
  // The frames are drawn in a second pass so that they lie over all the links. Blocked axes get
  // 0.66 of the 40 pixels.
  for (const int joint : chain)
    if (ObjectKinLock[joint] == 0) DrawJointFrame(dc, joint, 40, 0.66);
}

// Each ring is the one before divided by 1.5 and rounded, from the largest inwards. In a flat view
// a strength of 1 starts at 500 and gives 333, 222, 148, 99, 66, 44, 29 and 19 units, scaled to
// pixels afterwards. The sign of the strength has no effect, and no radius falls below 1.
std::vector<int> MagnetRingRadii(double pixelsPerUnit, bool camera) {
  std::vector<int> radii;
  double r = double(std::abs(Nearest(500 * MagnetStrength)));
  // In a camera view the scaling comes first, so the rounding steps work in pixels.
  if (camera) r *= pixelsPerUnit;
  for (int i = 0; i < 8; ++i) {
    r = double(Nearest(r / 1.5));
    if (camera) {
      // Too large a ring is left out but still counts as a step: at 4 pixels per unit, 2000 gives
      // 1333, which is skipped, then 889, which is kept. The list can therefore hold fewer than
      // eight radii.
      if (r >= 1000) continue;
      radii.push_back(std::max(1, int(r)));
    } else {
      radii.push_back(std::max(1, int(Nearest(r * pixelsPerUnit))));
    }
  }
  return radii;
}

void DrawMagnetRings(Handle dc) {
  const Coords3 point{MagnetPoint[0], MagnetPoint[1], MagnetPoint[2]};
  int x = 0, y = 0;
  std::vector<int> radii;
  if (Camera()) {
    const Coords3 c = WorldToCamera(point);
    std::int32_t sx, sy;
    // The depth test must come before the division by c[2] below.
    if (!ProjectCameraPoint(c[0], c[1], c[2], sx, sy) || c[2] == 0) return;
    x = sx;
    y = sy;
    radii = MagnetRingRadii(ViewportView.FocalFactor / c[2], true);
  } else {
    std::tie(x, y) = Screen(point);
    radii = MagnetRingRadii(ViewScale, false);
  }
  const Stroke pen(dc, PenSolid, 1, 0, true);
  const Handle oldBrush = SelectObject(dc, GetStockObject(NullBrush));
  // Ellipse leaves out the right and bottom edge of its box, so the extra 1 centres the ring on
  // (x, y).
  for (const int r : radii) Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
  SelectObject(dc, oldBrush);
}

// Fills the points in the order of an axis frame: negative and positive end for X, Y and Z, then
// the origin. On false, `points` is left as it was.
bool MaterialLayerGizmo(std::array<Coords3, 7>& points) {
  const int a = ActiveObject();
  MaterialLayerEntry e;
  if (a == 0 || HasEditTarget != 1 || CurrentLayerObject[0] != a || !GetCurrentLayerPlacement(e)) return false;
  Coords3 o = e.Origin;
  if (RunningEditorMode() == StateEditObjects) o = Add(o, {PendingOffset[0], PendingOffset[1], PendingOffset[2]});
  const int material = e.Material;
  // A material number outside the table is treated like one of kind 0.
  const bool image = material >= 0 && std::size_t(material) < MaterialRecords.size() &&
                     MaterialRecords[std::size_t(material)].Kind != 0;
  const double w = LayerImageWidth, h = LayerImageHeight;
  double l[3];
  if (!image) {
    l[0] = l[1] = l[2] = w / 2 * e.Scale;
  } else {
    l[0] = w / 2 * e.BitmapScale1;
    l[1] = h / 2 * e.BitmapScale2;
    // The third half-length is the mean of the other two: an image of 200 by 100 at scales of 1
    // gives 100, 50 and 75.
    l[2] = (w * e.BitmapScale1 + h * e.BitmapScale2) / 4;
  }
  const Coords3* axes[3] = {&e.Axis1, &e.Axis2, &e.Axis3};
  for (int k = 0; k < 3; ++k) {
    points[std::size_t(2 * k)] = Sub(o, Scale(*axes[k], l[k]));
    points[std::size_t(2 * k + 1)] = Add(o, Scale(*axes[k], l[k]));
  }
  points[6] = o;
  return true;
}

void DrawMaterialLayerAxes(Handle dc) {
  std::array<Coords3, 7> p{};
  if (!MaterialLayerGizmo(p)) return;
  const bool camera = Camera();
  // The points are converted once, and the grid is then built from their differences. This works
  // because a camera transform keeps straight lines and equal spacing.
  if (camera)
    for (Coords3& q : p) q = WorldToCamera(q);
  auto segment = [&](const Stroke& pen, const Coords3& a, const Coords3& b) {
    if (camera) {
      pen.CameraLine(a, b);
    } else {
      const auto sa = Screen(a), sb = Screen(b);
      pen.Line(sa.first, sa.second, sb.first, sb.second);
    }
  };
  // Eighths of the full axis, so 4 is the grid's edge. 0 is missing because the coloured axis
  // itself runs through the centre.
  static constexpr int Steps[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
  { segment(Stroke(dc, PenSolid, 1, 0, true), p[5], p[6]); }
  { segment(Stroke(dc, PenSolid, 1, AxisColourY), p[2], p[3]); }
  const Coords3 d = Sub(p[1], p[0]), e = Sub(p[3], p[2]);
  {
    const Stroke pen(dc, PenSolid, 1, 0, true);
    // These lines run along Y and are shifted along X; with an X axis 200 long they stand 25
    // apart, from -100 to 100. The second grid loop swaps the roles.
    for (const int k : Steps) segment(pen, Add(p[2], Scale(d, k / 8.0)), Add(p[3], Scale(d, k / 8.0)));
  }
  { segment(Stroke(dc, PenSolid, 1, AxisColourX), p[0], p[1]); }
  {
    const Stroke pen(dc, PenSolid, 1, 0, true);
    for (const int k : Steps) segment(pen, Add(p[0], Scale(e, k / 8.0)), Add(p[1], Scale(e, k / 8.0)));
  }
  for (int k = 0; k < 3; ++k) {
    const Coords3& n = p[std::size_t(2 * k)];
    const Coords3& q = p[std::size_t(2 * k + 1)];
    if (camera) {
      std::int32_t px, py, x1, y1, x2, y2;
      // As in DrawFrameAxis, a clipped positive end gets no letter.
      if (ProjectCameraPoint(q[0], q[1], q[2], px, py) &&
          ProjectClippedCameraLine(n[0], n[1], n[2], q[0], q[1], q[2], x1, y1, x2, y2))
        DrawLabel(dc, {x2, y2}, {x1, y1}, AxisLetters[k], AxisColours[k]);
    } else {
      DrawLabel(dc, Screen(q), Screen(n), AxisLetters[k], AxisColours[k]);
    }
  }
}

}  // namespace hv
