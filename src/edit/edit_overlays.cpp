// The edit overlays (edit_overlays.h).
#include "edit/edit_overlays.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "animation/bones.h"
#include "animation/time_bar.h"
#include "core/maths.h"
#include "core/draw_utils.h"
#include "core/selection.h"
#include "edit/deform_mode.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/mesh_edit_state.h"
#include "edit/tool_options.h"
#include "edit/object_pick.h"
#include "edit/overlay_pens.h"
#include "edit/viewport_mouse.h"
#include "persist/view_combos.h"
#include "render/render_control.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "viewport/display_options.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

using namespace overlay;

// The pending move, read anew by each drawing. DrawSelectionBox adds it in axis views but not in
// camera views, and DrawRotatedBox adds it only in object edit mode.
Coords3 Offset() { return {PendingOffset[0], PendingOffset[1], PendingOffset[2]}; }

// Faces (corners in drawing order, their edges) of the shared corner order.
constexpr int FaceCorners[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 6, 2}, {4, 0, 3, 7}, {0, 4, 5, 1}, {3, 2, 6, 7}};
// Entry e of a face is the edge from its corner e to corner e + 1, wrapping at 4, so the two
// tables must change together. Face 1 has corners 5, 4, 7, 6, and its edges 4, 7, 6, 5 join 5-4,
// 4-7, 7-6 and 6-5. Edges 0 to 3 ring corners 0 to 3, edges 4 to 7 ring corners 4 to 7, and edges
// 8 to 11 join the two rings.
constexpr int FaceEdges[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {9, 5, 10, 1}, {8, 3, 11, 7}, {8, 4, 9, 0}, {2, 10, 6, 11}};
// Ticks per corner: the corner, its X, Y, Z edges, and which tick vectors
// are negated before the call.
struct TickCall {
  // The edge numbers are those of FaceEdges and serve as bit positions in the mask of drawn edges.
  int corner, ex, ey, ez;
  bool nx, ny, nz;
};
// The negations carry over from row to row, so the rows must stay in this order for the ticks to
// point into the box. Corner 0 uses +x, +y, +z; corner 1 flips x to give -x, +y; corner 2 flips y
// to give -x, -y; corner 3 flips x back; corner 4 flips y and z to give +x, +y, -z.
constexpr TickCall TickCalls[8] = {{0, 0, 3, 8, false, false, false}, {1, 0, 1, 9, true, false, false},
                                   {2, 2, 1, 10, false, true, false}, {3, 2, 3, 11, true, false, false},
                                   {4, 4, 7, 8, false, true, true},   {5, 4, 5, 9, true, false, false},
                                   {6, 6, 5, 10, false, true, false}, {7, 6, 7, 11, true, false, false}};

// The box of eight world corners: faces turned to the viewer dotted, then
// the ticks of the drawn edges. extents: the box's size for the ticks.
void DrawBoxCorners(Handle dc, const std::array<Coords3, 8>& world, const Coords3& extents, bool cameraView) {
  std::array<Coords3, 8> c{};
  std::array<std::pair<int, int>, 8> s{};
  for (int i = 0; i < 8; ++i) {
    if (cameraView) c[std::size_t(i)] = WorldToCamera(world[std::size_t(i)]);
    else s[std::size_t(i)] = Screen(world[std::size_t(i)]);
  }
  // One bit for each edge already drawn. It keeps an edge shared by two faces from being drawn
  // twice, and later limits the ticks to edges that are on screen.
  int mask = 0;
  {
    Stroke pen(dc, PenDot, 1, SelectedObjectColour());
    for (int f = 0; f < 6; ++f) {
      const int* k = FaceCorners[f];
      double v = 0;
      if (cameraView) {
        auto r = [&](int i, int a) { return std::round(c[std::size_t(k[i])][std::size_t(a)]); };
        // This is the z part of the cross product of the face's first two sides; its sign gives
        // the winding and so the side that is seen. Coordinates are rounded first, so a face that
        // rounds to a line gives 0 and is left out. The wanted sign here is the opposite of the
        // one in the axis view branch.
        v = (r(1, 0) - r(0, 0)) * (r(2, 1) - r(1, 1)) - (r(2, 0) - r(1, 0)) * (r(1, 1) - r(0, 1));
        if (!(v < 0)) continue;
      } else {
        auto r = [&](int i) { return s[std::size_t(k[i])]; };
        v = double(r(1).first - r(0).first) * (r(2).second - r(1).second) -
            double(r(2).first - r(1).first) * (r(1).second - r(0).second);
        if (!(v > 0)) continue;
      }
      for (int e = 0; e < 4; ++e) {
        const int edge = FaceEdges[f][e];
        if (mask & (1 << edge)) continue;
        const int a = k[e], b = k[(e + 1) % 4];
        if (cameraView) {
          std::int32_t x1, y1, x2, y2;
          // An edge clipped away entirely leaves its bit unset, so it gets no ticks either.
          if (!ProjectClippedCameraLine(c[std::size_t(a)][0], c[std::size_t(a)][1], c[std::size_t(a)][2],
                                        c[std::size_t(b)][0], c[std::size_t(b)][1], c[std::size_t(b)][2], x1, y1, x2, y2))
            continue;
          pen.Line(x1, y1, x2, y2);
        } else {
          pen.Line(s[std::size_t(a)].first, s[std::size_t(a)].second, s[std::size_t(b)].first, s[std::size_t(b)].second);
        }
        mask |= 1 << edge;
      }
    }
  }
  // A box that is flat along an axis gets no ticks, which also keeps the divisions by the extents
  // below away from zero.
  if (!(std::abs(extents[0]) > 1e-9 && std::abs(extents[1]) > 1e-9 && std::abs(extents[2]) > 1e-9)) return;
  // Ticks are a fifth of the shortest extent on all three axes. For extents 10, 20 and 40, t is 2,
  // and the x side is scaled by 2 / 10 to a tick of length 2. This holds only while the extents
  // match the real side lengths of the corners passed in.
  const double t = std::min({extents[0], extents[1], extents[2]}) / 5;
  const std::array<Coords3, 8>& base = world;
  Coords3 tx = Scale(Sub(base[1], base[0]), t / extents[0]);
  Coords3 ty = Scale(Sub(base[3], base[0]), t / extents[1]);
  Coords3 tz = Scale(Sub(base[4], base[0]), t / extents[2]);
  Stroke pen(dc, PenSolid, 1, SelectedPointerColour());
  for (const TickCall& call : TickCalls) {
    if (call.nx) tx = Scale(tx, -1);
    if (call.ny) ty = Scale(ty, -1);
    if (call.nz) tz = Scale(tz, -1);
    const Coords3& p = base[std::size_t(call.corner)];
    const int edges[3] = {call.ex, call.ey, call.ez};
    const Coords3* ticks[3] = {&tx, &ty, &tz};
    for (int k = 0; k < 3; ++k) {
      if (!(mask & (1 << edges[k]))) continue;
      const Coords3 q = Add(p, *ticks[k]);
      if (cameraView) {
        pen.CameraLine(WorldToCamera(p), WorldToCamera(q));
      } else {
        const auto a = Screen(p), b = Screen(q);
        pen.Line(a.first, a.second, b.first, b.second);
      }
    }
  }
}

// Shared by both boxes: there must be an edit target and an active object, where 0 stands for no
// object.
bool BoxWanted() { return HasEditTarget == 1 && ActiveObject() != 0; }

// With SelectionMode 0 in the object edit or camera mode the box is worked out for the active
// object alone; otherwise the stored SelectionBounds are used. Either way the order is low and
// high x, then y, then z.
Bounds6 SelectionBoxBounds() {
  const int mode = RunningEditorMode();
  if (SelectionMode == 0 && (mode == StateEditObjects || mode == StateCamera)) return ObjectEditBox(ActiveObject());
  return SelectionBounds;
}

}  // namespace

// Moves a channel by 70 in whichever direction has room: 185 becomes 255 and 186 becomes 116, so
// an input of 0 to 255 stays in that range.
int ContrastChannel(int c) { return c <= 185 ? c + 70 : c - 70; }

// Must run before any part is drawn, since the parts project through the shared view state set
// here. The viewport number is not checked here; DrawEditOverlays does that first. The shared
// viewport and view kind are not put back afterwards.
void PrepareOverlayProjection(int v) {
  overlay::Viewport = v;
  CurrentViewport = std::int16_t(v);
  CurrentViewKind = ViewportRecords[std::size_t(v)].ViewKind;
  if (Camera()) {
    ComputeViewMatrices();
    SetupViewportProjection(v);
  } else {
    SetAxisViewOrigin(v);
  }
}

void DrawSelectionBox(Handle dc) {
  if (!BoxWanted()) return;
  Bounds6 b = SelectionBoxBounds();
  if (Camera()) {
    // Widening by one unit on each side gives even a flat or single-point selection an extent of
    // 2, so DrawBoxCorners does not drop its ticks.
    for (int k = 0; k < 3; ++k) {
      b[std::size_t(2 * k)] -= 1;
      b[std::size_t(2 * k + 1)] += 1;
    }
    const auto corners = BoxCorners(b);
    DrawBoxCorners(dc, corners, {b[1] - b[0], b[3] - b[2], b[5] - b[4]}, true);
    return;
  }
  const Coords3 o = Offset();
  const auto lo = Screen({b[0] + o[0], b[2] + o[1], b[4] + o[2]});
  const auto hi = Screen({b[1] + o[0], b[3] + o[1], b[5] + o[2]});
  // The low world corner may land to the right of or below the high one, so the screen sides are
  // sorted. The margin of one pixel makes each side at least 2 pixels long, even for a single
  // point.
  const int left = std::min(lo.first, hi.first) - 1, right = std::max(lo.first, hi.first) + 1;
  const int top = std::min(lo.second, hi.second) - 1, bottom = std::max(lo.second, hi.second) + 1;
  {
    Stroke pen(dc, PenDot, 1, SelectedObjectColour());
    pen.Line(left, top, right, top);
    pen.Line(right, top, right, bottom);
    pen.Line(right, bottom, left, bottom);
    pen.Line(left, bottom, left, top);
  }
  // Corner ticks take a fifth of the shorter side but at least 2 pixels: a box of 100 by 40 gets
  // 8, one of 6 by 6 gets 2.
  const int w = std::max(2, std::min(right - left, bottom - top) / 5);
  Stroke pen(dc, PenSolid, 1, SelectedPointerColour());
  pen.Line(left, std::min(top + w, bottom), left, top);
  pen.Line(left, top, std::min(left + w, right), top);
  pen.Line(left, std::max(bottom - w, top), left, bottom);
  pen.Line(left, bottom, std::min(left + w, right), bottom);
  pen.Line(right, std::min(top + w, bottom), right, top);
  pen.Line(right, top, std::max(right - w, left), top);
  pen.Line(right, std::max(bottom - w, top), right, bottom);
  pen.Line(right, bottom, std::max(right - w, left), bottom);
}

void DrawRotatedBox(Handle dc) {
  if (!BoxWanted()) return;
  // A copy, because the pending offset belongs to this drawing only and must not build up in the
  // shared corners.
  std::array<Coords3, 8> corners = RotatedBoxCorners;
  if (RunningEditorMode() == StateEditObjects)
    for (Coords3& c : corners) c = Add(c, Offset());
  // The corners may be turned in the world, so the tick sizes come from the bounds along the
  // object's own axes rather than from world differences of the corners.
  const Bounds6& e = ObjectAxesBounds;
  DrawBoxCorners(dc, corners, {e[1] - e[0], e[3] - e[2], e[5] - e[4]}, Camera());
}

void DrawPivotMarker(Handle dc) {
  if (HasEditTarget != 1) return;
  const Coords3 p = ComputeMovePivot();
  int x = 0, y = 0;
  if (Camera()) {
    const Coords3 c = WorldToCamera(p);
    std::int32_t sx, sy;
    // A pivot that cannot be projected gets no marker at all.
    if (!ProjectCameraPoint(c[0], c[1], c[2], sx, sy)) return;
    x = sx;
    y = sy;
  } else {
    std::tie(x, y) = Screen(p);
  }
  {
    Stroke pen(dc, PenSolid, 1, MarkerBlue);
    pen.Line(x - 2, y - 2, x + 2, y - 2);
    pen.Line(x + 2, y - 2, x + 2, y + 2);
    pen.Line(x + 2, y + 2, x - 2, y + 2);
    pen.Line(x - 2, y + 2, x - 2, y - 2);
  }
  const Handle brush = CreateSolidBrush(MarkerFill);
  // Right and bottom are exclusive in a GDI fill, so this covers 3 by 3 pixels, just inside the
  // outline at 2 pixels from the centre.
  FillRect(dc, RectI{x - 1, y - 1, x + 2, y + 2}, brush);
  // The brush is owned here and freed at once; without this each redraw would leak a handle.
  DeleteObject(brush);
  {
    Stroke pen(dc, PenSolid, 1, MarkerBlue);
    pen.Line(x, y + 1, x + 2, y - 1);
    pen.Line(x - 1, y + 1, x + 2, y - 2);
  }
  const Colour b = BackgroundColour();
  const Colour contrast = Rgb(ContrastChannel(RedOf(b)), ContrastChannel(GreenOf(b)), ContrastChannel(BlueOf(b)));
  Stroke pen(dc, PenSolid, 1, contrast);
  // Nine points for eight sides: the last repeats the first to close the octagon.
  const int px[9] = {-3, -3, -1, 1, 3, 3, 1, -1, -3}, py[9] = {1, -1, -3, -3, -1, 1, 3, 3, 1};
  for (int i = 0; i < 8; ++i) pen.Line(x + px[i], y + py[i], x + px[i + 1], y + py[i + 1]);
}

namespace {

// The bone tool: the cursor, the line from the next bone's start to it
// with the start's dot, and the current bone's falloff shells.
void DrawSegment(Handle dc, const Stroke& pen, const Coords3& a, const Coords3& b) {
  (void)dc;
  if (Camera()) {
    pen.CameraLine(WorldToCamera(a), WorldToCamera(b));
  } else {
    const auto sa = Screen(a), sb = Screen(b);
    pen.Line(sa.first, sa.second, sb.first, sb.second);
  }
}

// The 16 directions of a falloff ring: (cos t, sin t, 0) for t in steps of
// 22.5 degrees, turned about y by the axis's tilt and then about z by its
// heading, so that z goes onto the axis (a zero axis leaves them flat).
std::array<Coords3, 16> RingDirections(const Coords3& axis) {
  // Only the direction of the axis matters, not its length, so the results are unit vectors that
  // callers scale by a radius. For the axis (1, 0, 0) the tilt is 90 degrees and the heading 0, so
  // entry 0 is (0, 0, -1) and entry 4 is (0, 1, 0): a ring in the y-z plane.
  const double theta = AngleOfVector(axis[2], std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]));
  const double phi = AngleOfVector(axis[0], axis[1]);
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  std::array<Coords3, 16> d{};
  for (std::size_t k = 0; k < 16; ++k) {
    const double t = double(k) * 3.141592653589793 / 8;
    const double x = std::cos(t) * ct, y = std::sin(t), z = -std::cos(t) * st;
    d[k] = {x * cp - y * sp, x * sp + y * cp, z};
  }
  return d;
}

// The 16 directions of a falloff outline in one plane of the bone: from u0
// on, each turned by 22.5 degrees about w, the way that takes the first
// half ring (u0..u8) away from the bone's far end (along `away`).
std::array<Coords3, 16> OutlineDirections(const Coords3& u0, const Coords3& w, const Coords3& away) {
  auto turned = [&w](const Coords3& v, double angle) {
    // Rodrigues: v cos + (w x v) sin + w (w.v)(1 - cos), w of unit length.
    const double c = std::cos(angle), s = std::sin(angle), d = w[0] * v[0] + w[1] * v[1] + w[2] * v[2];
    const Coords3 x{w[1] * v[2] - w[2] * v[1], w[2] * v[0] - w[0] * v[2], w[0] * v[1] - w[1] * v[0]};
    return Add(Add(Scale(v, c), Scale(x, s)), Scale(w, d * (1 - c)));
  };
  constexpr double step = 3.141592653589793 / 8;
  // Tries where entry 4 would fall when turning by negative steps. If that points along `away` the
  // negative turn is kept, otherwise the turn is reversed. With u0 on x, w on z and `away` on -y,
  // the trial gives -y, so the steps are -22.5 degrees.
  const Coords3 quarter = turned(u0, -4 * step);
  const double sign = quarter[0] * away[0] + quarter[1] * away[1] + quarter[2] * away[2] > 0 ? 1 : -1;
  std::array<Coords3, 16> u{};
  u[0] = u0;
  for (std::size_t k = 1; k < 16; ++k) u[k] = turned(u[k - 1], -sign * step);
  return u;
}

// A ring of 16 segments about the axis through the centre.
void DrawFalloffRing(Handle dc, Colour colour, const Coords3& centre, const std::array<Coords3, 16>& d,
                     double radius) {
  Stroke pen(dc, PenSolid, 1, colour);
  for (std::size_t k = 0; k < 16; ++k)
    DrawSegment(dc, pen, Add(centre, Scale(d[k], radius)), Add(centre, Scale(d[(k + 1) % 16], radius)));
}

// The side view of a falloff capsule from p0 to p2 in one plane of the
// bone: a half ring round each end and the two side lines.
void DrawFalloffOutline(Handle dc, Colour colour, const Coords3& p0, const Coords3& p2,
                        const std::array<Coords3, 16>& u, double radius) {
  Stroke pen(dc, PenSolid, 1, colour);
  // The wrap lets the last segment, from 15 to 16, end on entry 0. Entries 0 and 8 lie opposite
  // each other, so the side lines drawn from them meet the ends of both half rings.
  auto at = [&](const Coords3& c, std::size_t k) { return Add(c, Scale(u[k % 16], radius)); };
  for (std::size_t k = 0; k < 8; ++k) DrawSegment(dc, pen, at(p0, k), at(p0, k + 1));
  for (std::size_t k = 8; k < 16; ++k) DrawSegment(dc, pen, at(p2, k), at(p2, k + 1));
  DrawSegment(dc, pen, at(p0, 0), at(p2, 0));
  DrawSegment(dc, pen, at(p0, 8), at(p2, 8));
}

}  // namespace

BoneFalloffColours FalloffShellColours() {
  // The inner colour keeps the pointer's red and dims green and blue; the outer blends each
  // channel with the background by weights that add up to 1, so neither leaves the channel range.
  // A pointer of (200, 100, 50) on black gives inner (200, 80, 35) and outer (140, 60, 25).
  const Colour pointer = SelectedPointerColour(), back = BackgroundColour();
  return {Rgb(RedOf(pointer), int(std::lround(0.8 * GreenOf(pointer))), int(std::lround(0.7 * BlueOf(pointer)))),
          Rgb(int(std::floor(0.7 * RedOf(pointer) + 0.3 * RedOf(back))),
              int(std::floor(0.6 * GreenOf(pointer) + 0.4 * GreenOf(back))),
              int(std::floor(0.5 * BlueOf(pointer) + 0.5 * BlueOf(back))))};
}

void DrawBoneFalloffShells(Handle dc) {
  const int a = ActiveObject();
  if (a == 0 || ObjectRecords[std::size_t(a)].BoneKind == 0) return;
  const auto [inner, outer] = FalloffShellColours();
  const ObjectRecord& r = ObjectRecords[std::size_t(a)];
  const double r1 = r.BoneInnerRadius, r2 = r.BoneOuterRadius;
  // The frame holds the negative and positive end of x, y and z in entries 0 to 5 and the origin
  // in 6, so 2 * k + 1 is the positive end of axis k.
  const AxisFrame& f = ObjectAxisFrame[std::size_t(a)];
  if (r.BoneKind == 2) {
    // Three rings of each radius round the centre, across the bone's axes.
    const Coords3 c = ObjectCentre[std::size_t(a)];
    for (std::size_t k = 0; k < 3; ++k) {
      const std::array<Coords3, 16> d = RingDirections(Sub(f[2 * k + 1], f[6]));
      DrawFalloffRing(dc, inner, c, d, r1);
      DrawFalloffRing(dc, outer, c, d, r2);
    }
    return;
  }
  // The ends of the bone are its first and third points; with fewer than three, i0 + 2 would read
  // a point outside this object.
  if (ObjectPointCount[std::size_t(a)] < 3) return;
  const int i0 = ObjectFirstPoint[std::size_t(a)], i2 = i0 + 2;
  const Coords3 p0{PointX[i0], PointY[i0], PointZ[i0]}, p2{PointX[i2], PointY[i2], PointZ[i2]};
  const Coords3 axis = Sub(p2, p0);
  const std::array<Coords3, 16> d = RingDirections(axis);
  DrawFalloffRing(dc, inner, p0, d, r1);
  DrawFalloffRing(dc, inner, p2, d, r1);
  DrawFalloffRing(dc, outer, p0, d, r2);
  DrawFalloffRing(dc, outer, p2, d, r2);
  // The capsules' outlines in the bone's X-Y plane (about its Z axis) and
  // its Y-Z plane (about its minus X axis).
  const Coords3 x = ScaledTo(Sub(f[1], f[6]), 1), z = ScaledTo(Sub(f[5], f[6]), 1), minusX = ScaledTo(Sub(f[0], f[6]), 1);
  // Points from the far end p2 to p0, because the first half ring of each outline is drawn round
  // p0 and has to bulge away from p2.
  const Coords3 away = Sub(p0, p2);
  for (const auto& [u0, w] : {std::pair{x, z}, std::pair{z, minusX}}) {
    const std::array<Coords3, 16> u = OutlineDirections(u0, w, away);
    DrawFalloffOutline(dc, inner, p0, p2, u, r1);
    DrawFalloffOutline(dc, outer, p0, p2, u, r2);
  }
}

namespace {

void DrawBoneJointLine(Handle dc) {
  const int a = ActiveObject();
  Coords3 s{};
  // A start that has been set wins over the active bone's joint; with neither, nothing is drawn.
  if (BoneStartSet == 1) {
    s = BoneStartPoint;
  } else if (a != 0 && ObjectRecords[std::size_t(a)].BoneKind != 0) {
    // The next bone starts at the current one's joint.
    s = GetBoneJoint(ViewCentre);
    // Also stored in the shared start point. BoneStartSet is left as it is, so while it is not 1
    // the next drawing takes the joint afresh.
    BoneStartPoint = s;
  } else {
    return;
  }
  const Coords3 e{CursorPoint[0], CursorPoint[1], CursorPoint[2]};
  const Colour object = SelectedObjectColour(), pointer = SelectedPointerColour();
  std::int32_t x0 = 0, y0 = 0;
  bool dot = true;
  if (Camera()) {
    const Coords3 c = WorldToCamera(s);
    // When the start cannot be projected only the dot is dropped; the line to the cursor is still
    // attempted.
    dot = ProjectCameraPoint(c[0], c[1], c[2], x0, y0);
  } else {
    std::tie(x0, y0) = Screen(s);
  }
  if (dot)
    FillCircleRgb(dc, PenSolid, RedOf(pointer), GreenOf(pointer), BlueOf(pointer), RedOf(object),
                  GreenOf(object), BlueOf(object), x0, y0, 5);
  { DrawSegment(dc, Stroke(dc, PenSolid, 3, object), s, e); }
  { DrawSegment(dc, Stroke(dc, PenSolid, 1, pointer), s, e); }
}

}  // namespace

void DrawEditOverlays(int v, Handle dc) {
  // The range check guards the indexing of ViewportRecords in PrepareOverlayProjection.
  if (RenderBusy || ToolOverlaysOff || ProgramBusy || dc == 0 || v < 1 || v > ViewportRecordMax) return;
  const int mode = RunningEditorMode();
  if (mode == StateBones) {
    // The shared drawing context is saved before the projection is prepared and put back on each
    // way out from here, so the caller finds it unchanged.
    const Handle kept = CurrentDrawDc;
    PrepareOverlayProjection(v);
    // Nothing while the animation plays; the bones page shows the cursor
    // and the line from the next bone's start to it, the points page the
    // current bone's falloff shells.
    if (PlaybackRunning) {
    } else if (BoneModePage == 0) {
      DrawCrosshair(dc, {CursorPoint[0], CursorPoint[1], CursorPoint[2]});
      DrawBoneJointLine(dc);
    } else {
      DrawBoneFalloffShells(dc);
    }
    CurrentDrawDc = kept;
    return;
  }
  const bool tool = mode == StateEditObjects || mode == StateScaleTool || mode == StateRotateTool;
  if (!tool && mode != StateMeshEdit && mode != StateDeform) return;
  const Handle kept = CurrentDrawDc;
  PrepareOverlayProjection(v);
  const bool active = ActiveObject() != 0;
  // While a material layer is edited its axes replace the boxes, pivots and object axes of all
  // three tools.
  if (tool && LayerEditing == 1) {
    DrawMaterialLayerAxes(dc);
  } else if (mode == StateEditObjects && LayerEditing == 0) {
    // The box is left out while the axis frame itself is edited, and during interactive redraws in
    // a kinematics mode when objects are shown as boxes.
    if (!(ShowAsBox == 1 && InteractiveRedraw && KinematicsMode != 0) && AxisEditing != 1) {
      if (AxisSystem == 1 && active) DrawRotatedBox(dc);
      else DrawSelectionBox(dc);
    }
    if (KinematicsMode == 0 && active && (AxisSystem == 1 || AxisEditing == 1)) DrawCurrentObjectAxes(dc);
    if (KinematicsMode == 1) DrawFKJointAxes(dc);
    else if (KinematicsMode == 2) DrawIKChainAxes(dc);
    if (AxisEditing != 1) DrawPivotMarker(dc);
  } else if (mode == StateScaleTool && LayerEditing == 0) {
    if (AxisSystem == 1) {
      // In the object's own axes, a selection below the object level shows just the active
      // object's frame, while SelectionMode 0 shows the axes of the selected objects too.
      if (SelectionMode != 0 && active) DrawCurrentObjectAxes(dc);
      else if (HasEditTarget == 1) DrawScaleToolAxes(dc);
    } else if (HasEditTarget == 1) {
      if (ScalePivotPerObject != 0) DrawObjectPivots(dc);
      else DrawCrosshair(dc, ToolPivot);
    }
    if (HasEditTarget == 1) {
      if (AxisSystem == 1 && active) DrawRotatedBox(dc);
      else DrawSelectionBox(dc);
    }
  } else if (mode == StateRotateTool && LayerEditing == 0) {
    if (AxisSystem == 1) {
      // Editing the axis frame forces the single labelled frame even when each object turns about
      // its own pivot.
      if (active && (RotatePivotPerObject == 0 || AxisEditing == 1)) DrawCurrentObjectAxes(dc);
      else if (RotatePivotPerObject == 1 && HasEditTarget == 1) DrawRotateToolAxes(dc);
    } else if (HasEditTarget == 1) {
      if (RotatePivotPerObject != 0) DrawObjectPivots(dc);
      else DrawCrosshair(dc, ToolPivot);
    }
    // Unlike the scale tool, the rotate tool draws the turned box under either axis system.
    if (AxisEditing != 1) DrawRotatedBox(dc);
  } else if (mode == StateMeshEdit) {
    // The magnet's rings take the place of the crosshair, so the two are never drawn together.
    if (HasEditTarget == 1 && MagnetActive != 0) DrawMagnetRings(dc);
    else if (MeshEditActiveOnly != 0) DrawCrosshair(dc, {CursorPoint[0], CursorPoint[1], CursorPoint[2]});
  } else if (mode == StateDeform && CurrentDeformObject != 0) {
    DrawCurrentObjectAxes(dc);
    DrawRotatedBox(dc);
  }
  CurrentDrawDc = kept;
}

}  // namespace hv
