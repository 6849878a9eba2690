// Light symbols, world-limit area, axis indicator and camera frustum
// (overlays.h).
//
// Contents: shared helpers / axis-view lights / world limit / axis
// indicator / frustum / camera-view lights
#include "viewport/overlays.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "animation/evaluation.h"
#include "core/numbers.h"
#include "core/camera_angles.h"
#include "core/tree_rows.h"
#include "core/maths.h"
#include "environment/lights.h"
#include "platform/surface.h"
#include "raytrace/render_lights.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "viewport/gl_draw.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Draws the helper graphics of the viewports: light symbols with spot cones, the world limit, the
// axis indicator and the camera frustum. Axis-view lights are projected to screen pixels and drawn
// through OverlayLine, which picks OpenGL or the pixel buffers; camera-view lights are turned into
// camera space and handed to DrawCameraLine through SegmentStart and SegmentEnd. The frustum is
// drawn with GDI on CurrentDrawDc, as are the world limit and axis indicator while OpenGL is on.
// Colour and dash style are shared state set before the lines they apply to, and SpotConePoints
// must be built for a light before its cone is drawn.
constexpr double Pi = 3.14159265358979323846;

void UseColour(double r, double g, double b) {
  if (OpenGlOn != 0) GlColour(r, g, b);
  else UseRasterColour(RoundToInt32(255 * r), RoundToInt32(255 * g), RoundToInt32(255 * b));
}

// LineStyle is set in both display modes, the stipple only with OpenGL. The setting lasts until
// the next call, so a drawer that turns dashes on has to turn them off again.
void UseDashes(bool on) {
  if (OpenGlOn != 0) GlLineStipple(on);
  LineStyle = on ? 2 : 1;
}

// A screen line of an axis-view overlay, with a depth while OverlayDepthOn.
void OverlayLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t z) {
  if (OpenGlOn != 0) {
    GlBegin(GlPrimitive::Lines);
    if (OverlayDepthOn != 0) {
      // Screen y grows downwards, so it is negated for the OpenGL vertices here and in the branch
      // without depth.
      GlVertex(x1, -y1, z);
      GlVertex(x2, -y2, z);
    } else {
      GlVertex(x1, -y1);
      GlVertex(x2, -y2);
    }
    GlEnd();
    return;
  }
  if (OverlayDepthOn != 0) RasterLineDepth(x1, y1, z, x2, y2, z, 2);
  else RasterLine(x1, y1, x2, y2, 2);
}


// The range test comes first because the three lookups after it index by object. Lights whose mode
// is 1 or less get no symbol.
bool IsSymbolLight(int o) {
  return o >= 1 && o < ObjectSlotCount && ObjectKind[std::size_t(o)] == KindLight &&
         ObjectRecords[std::size_t(o)].HiddenInViewportRender == 0 && LightMode[std::size_t(o)] > 1;
}

// Only the group is range-checked; the object must already be valid, which callers ensure through
// IsSymbolLight or their own test.
bool ShownInGroup(int o) {
  const int group = CurrentObjectGroup;
  return group >= 1 && group <= ObjectGroupCount && ObjectShownInGroup[std::size_t(o)][std::size_t(group)] == 1;
}

}  // namespace

OverlayPoint ProjectOverlayPoint(const Coords3& p) {
  double x = 0, y = 0, z = 0;
  ProjectToAxisViewWithDepth(p[0], p[1], p[2], x, y, z);
  // DrawLampSymbol adds the same 1 to its rounded depth, so a lamp and its cone's apex lie at one
  // depth. Without OverlayDepthOn the depth is a plain 0.
  return {RoundToInt32(x), RoundToInt32(y), OverlayDepthOn != 0 ? RoundToInt32(z) + 1 : 0};
}

std::array<double, 3> LightSymbolColour(int light) {
  ColourReal c = ObjectWireColour(light);
  // A light that is a fire child fades with its parent's on/off keys rather than its own. If no
  // parent is found, the light's own number is used.
  const int owner = ObjectRecords[std::size_t(light)].IsFireChild != 0 ? ParentOfObject(light) : light;
  if (IsObjectHiddenAtFrame(owner > 0 ? owner : light)) c = FadedColour(c);
  return c;
}

// Turns a point from the light's own frame, where the beam runs along +x, into world space: first
// by alpha in the x-y plane, then by beta in the x-z plane, and last by adding the centre. The
// order must stay, as the second turn works on the result of the first. For example {100, 0, 0}
// with alpha 90 and beta 0 lands 100 above the centre in y, and with alpha 0 and beta 90 it lands
// 100 along z.
Coords3 LightFrameToWorld(int light, const Coords3& p) {
  const auto& reals = LightObjectReals[std::size_t(light)];
  const double alpha = reals[LightAngle1Display] * DegreesToRadians;
  const double beta = reals[LightAngle2Display] * DegreesToRadians;
  const double x1 = p[0] * std::cos(alpha) - p[1] * std::sin(alpha);
  const double y1 = p[0] * std::sin(alpha) + p[1] * std::cos(alpha);
  const double z1 = p[2];
  const double x2 = x1 * std::cos(beta) - z1 * std::sin(beta);
  const double z2 = x1 * std::sin(beta) + z1 * std::cos(beta);
  const Coords3& c = ObjectCentreDisplay[std::size_t(light)];
  return {x2 + c[0], y1 + c[1], z2 + c[2]};
}

// ---- Axis-view lights ---------------------------------------------------------------------

void DrawLightSymbols() {
  // The light list counts from 1, and entries that fail the tests are skipped rather than ending
  // the loop.
  for (int i = 1; i <= RenderLightCount && i <= ObjectSlotCount; ++i) {
    const int o = RenderLightList[std::size_t(i)];
    if (!IsSymbolLight(o) || !ShownInGroup(o)) continue;
    const auto c = LightSymbolColour(o);
    DrawLampSymbol(o, c[0], c[1], c[2]);
    if (LightMode[std::size_t(o)] == LightSpot) {
      // SpotConePoints holds a single cone, so it is rebuilt for each spot light directly before
      // drawing.
      BuildSpotConeOutline(o);
      DrawSpotConeOutline(o, c[0], c[1], c[2]);
    }
  }
}

// Draws a cross and a circle twice around the projected centre: first the dashed halo, then the
// solid lamp over it. The radii are world lengths turned into pixels by ViewScale, and all lines
// share the centre's depth.
void DrawLampSymbol(int object, double r, double g, double b) {
  const Coords3& centre = ObjectCentreDisplay[std::size_t(object)];
  double x = 0, y = 0, depth = 0;
  ProjectToAxisViewWithDepth(centre[0], centre[1], centre[2], x, y, depth);
  const std::int32_t z = OverlayDepthOn != 0 ? RoundToInt32(depth) + 1 : 0;
  const LightRecord& light = LightRecords[std::size_t(object)];
  const double s = ViewScale;
  for (int pass = 0; pass < 2; ++pass) {
    const bool halo = pass == 0;
    UseDashes(halo);
    if (halo) {
      // The halo is a redder, darker shade of the light's colour. The pixel-buffer factors are the
      // same ones times 255: 229.5 is 0.9 * 255 and 178.5 is 0.7 * 255.
      if (OpenGlOn != 0) GlColour(0.9 * r, 0.7 * g, 0.7 * b);
      else UseRasterColour(RoundToInt32(229.5 * r), RoundToInt32(178.5 * g), RoundToInt32(178.5 * b));
    } else {
      UseColour(r, g, b);
    }
    // The lamp's cross arms are at least 5 units long so that a tiny light can still be found,
    // while the circle keeps the true radius: a LightRadius of 2 gives arms of 5 around a circle
    // of 2.
    const double k = halo ? light.HaloRadius : std::max<int>(light.LightRadius, 5);
    const double q = halo ? light.HaloRadius : light.LightRadius;
    const double u = k * s, radius = q * s;
    OverlayLine(RoundToInt32(x - u), RoundToInt32(y), RoundToInt32(x + u), RoundToInt32(y), z);
    OverlayLine(RoundToInt32(x), RoundToInt32(y - u), RoundToInt32(x), RoundToInt32(y + u), z);
    std::int32_t px = RoundToInt32(x + radius), py = RoundToInt32(y);
    // The halo's pieces are a few pixels long: a dash pattern begun afresh
    // on each would draw the circle nearly solid.
    const CarriedDashes dashes;
    // Twenty chords of 18 degrees close the circle at 360. The sine is subtracted because screen y
    // grows downwards, and each rounded end is reused as the next start so that no gaps appear.
    for (int step = 1; step <= 20; ++step) {
      const double a = step * 18 * Pi / 180;
      const std::int32_t nx = RoundToInt32(x + std::cos(a) * radius), ny = RoundToInt32(y - std::sin(a) * radius);
      OverlayLine(px, py, nx, ny, z);
      px = nx;
      py = ny;
    }
  }
  UseDashes(false);
}

// Fills SpotConePoints in world space: 0..11 are the rim at 30-degree steps, 12 is the far end of
// the beam's axis.
void BuildSpotConeOutline(int object) {
  const double range = LightObjectReals[std::size_t(object)][LightSpotRange];
  double length = 0, radius = 80;
  if (range < 180) {
    // A narrower beam gets a longer cone. Range 90 gives length 62.5 and, with tan 45 = 1, radius
    // 62.5. Towards 180 the length shrinks to 0 while the radius nears 80, so the flat disc of
    // radius 80 used from 180 on joins without a visible jump; it also avoids the tangent at 90
    // degrees.
    length = (180 - range) * 0.6944444444;
    radius = std::tan(range / 2 * DegreesToRadians) * length;
  }
  for (int i = 0; i < 12; ++i) {
    const double a = 30.0 * i * DegreesToRadians;
    SpotConePoints[std::size_t(i)] = LightFrameToWorld(object, {length, radius * std::sin(a), radius * std::cos(a)});
  }
  SpotConePoints[12] = LightFrameToWorld(object, {3000, 0, 0});
}

// Expects SpotConePoints to hold this object's cone. The whole outline is drawn at the apex's
// depth, the rim's own depths being ignored.
void DrawSpotConeOutline(int object, double r, double g, double b) {
  UseColour(r, g, b);
  UseDashes(false);
  const OverlayPoint apex = ProjectOverlayPoint(ObjectCentreDisplay[std::size_t(object)]);
  SpotApexScreen = {apex.x, apex.y};
  OverlayPoint previous = ProjectOverlayPoint(SpotConePoints[0]);
  for (int i = 1; i <= 12; ++i) {
    // The remainder brings step 12 back to rim point 0, since element 12 is the axis end and not
    // part of the rim. Steps 3, 6, 9 and 12 also draw the four edges from the apex.
    const OverlayPoint rim = ProjectOverlayPoint(SpotConePoints[std::size_t(i % 12)]);
    OverlayLine(previous.x, previous.y, rim.x, rim.y, apex.z);
    if (i % 3 == 0) OverlayLine(apex.x, apex.y, rim.x, rim.y, apex.z);
    previous = rim;
  }
  UseDashes(true);
  const OverlayPoint tip = ProjectOverlayPoint(SpotConePoints[12]);
  OverlayLine(apex.x, apex.y, tip.x, tip.y, apex.z);
  UseDashes(false);
}

// ---- World limit ----------------------------------------------------------------------------

void DrawWorldLimitArea() {
  const int kind = CurrentViewKind;
  // Kinds 1 to 6 are the axis views; in other views the limit has no such rectangle and nothing is
  // drawn.
  if (kind < 1 || kind > 6) return;
  const DrawRegionRecord& region = DrawRegion[std::size_t(std::clamp<int>(CurrentViewport, 0, 4))];
  const int left = region.XMin, right = region.XMax, top = region.YMin, bottom = region.YMax;
  const double m = WorldHalfLimit;
  const int h = AxisViewHorizontalAxis(kind), v = AxisViewVerticalAxis(kind);
  // Projects a point lying on one world axis and returns the screen coordinate asked for, which
  // gives the position of one side of the limit.
  auto screenOf = [&](int axis, double value, bool horizontal) {
    Coords3 p{0, 0, 0};
    p[std::size_t(axis)] = value;
    double sx = 0, sy = 0;
    ProjectToAxisView(p[0], p[1], p[2], sx, sy);
    return RoundToInt32(horizontal ? sx : sy);
  };
  int gx = screenOf(h, -m, true), hx = screenOf(h, m, true);
  // A mirrored view puts the negative side on the right, so the two are swapped to keep gx the
  // left edge and hx the right one.
  if (gx > hx) std::swap(gx, hx);
  const int fy = screenOf(v, m, false), ey = screenOf(v, -m, false);
  const auto& shadow = UiShadowRgb;
  const auto& panel = UiFaceRgb;
  auto fill = [&](int l, int t, int r, int b) {
    if (OpenGlOn != 0) {
      const Handle brush = CreateSolidBrush(shadow);
      // FillRect leaves out the right and bottom edges, hence the + 1 on both to cover the
      // inclusive rectangle that is passed in.
      FillRect(CurrentDrawDc, RectI{l, t, r + 1, b + 1}, brush);
      DeleteObject(brush);
    } else {
      UseRasterColour(RedOf(shadow), GreenOf(shadow), BlueOf(shadow));
      FillViewportRect(l, t, r, b);
    }
  };
  // Shades up to four bands between the region's border and the limit. With a region from 0 to
  // 400, gx 100 and hx 300, the side bands are 0..100 and 300..400. The clamping keeps a band
  // inside the region when the limit lies wholly beyond it, and then the band covers the region.
  // Bands may overlap in the corners, which is harmless as they share one colour.
  if (left < gx) fill(left, top, std::min(right, gx), bottom);
  if (hx < right) fill(std::max(hx, left), top, right, bottom);
  if (top < fy) fill(left, top, right, std::min(bottom, fy));
  if (ey < bottom) fill(left, std::max(ey, top), right, bottom);
  auto line = [&](int x1, int y1, int x2, int y2) {
    if (OpenGlOn != 0) {
      const Handle pen = CreatePen(PenSolid, 1, panel);
      const Handle old = SelectObject(CurrentDrawDc, pen);
      MoveTo(CurrentDrawDc, x1, y1);
      LineTo(CurrentDrawDc, x2, y2);
      // A pen must be out of the device context before it can be deleted, so the old one is
      // selected back first.
      SelectObject(CurrentDrawDc, old);
      DeleteObject(pen);
    } else {
      UseRasterColour(RedOf(panel), GreenOf(panel), BlueOf(panel));
      RasterLine(x1, y1, x2, y2, 2);
    }
  };
  // An edge is drawn only when there is a band outside it, and its length is cut to the region.
  // The edges come after the fills, which would otherwise paint over them.
  if (hx < right) line(hx, std::max(fy, top), hx, std::min(ey, bottom));
  if (left < gx) line(gx, std::max(fy, top), gx, std::min(ey, bottom));
  if (top < fy) line(std::max(gx, left), fy, std::min(hx, right), fy);
  if (ey < bottom) line(std::max(gx, left), ey, std::min(hx, right), ey);
}

// ---- Axis indicator ----------------------------------------------------------------------------

void DrawAxisIndicator() {
  const int kind = CurrentViewKind;
  if (kind < 1 || kind > 6) return;
  const DrawRegionRecord& region = DrawRegion[std::size_t(std::clamp<int>(CurrentViewport, 0, 4))];
  const int cw = UiCharWidth, lh = UiLineHeight;
  // The origin sits in the region's lower left corner, with a margin that grows with the character
  // width.
  const int x0 = region.XMin + cw / 2 + 3, y0 = region.YMax - (cw / 2 + 3);
  const Colour axisColours[3] = {Rgb(128, 192, 255), Rgb(128, 255, 64), Rgb(255, 192, 128)};
  const char letters[3] = {'X', 'Y', 'Z'};
  const int h = AxisViewHorizontalAxis(kind), v = AxisViewVerticalAxis(kind);
  const bool mirrored = AxisViewMirrored(kind);
  // In a mirrored view the horizontal wedge points left, so the figure moves one character width
  // to the right to leave room for the letter at its tip.
  const int x1 = x0 + cw;
  struct Wedge {
    std::array<PointI, 3> corners;
    int axis;
  };
  // Wedge 0 lies along the screen's horizontal axis and wedge 1 along the vertical. Each is a thin
  // triangle 24 pixels long, and its axis number selects both colour and letter.
  const Wedge wedges[2] = {
      mirrored ? Wedge{{PointI{x1, y0}, PointI{x1 + 18, y0 - 6}, PointI{x1 + 24, y0}}, h}
               : Wedge{{PointI{x0, y0}, PointI{x0 + 6, y0 - 6}, PointI{x0 + 24, y0}}, h},
      mirrored ? Wedge{{PointI{x1 + 24, y0}, PointI{x1 + 18, y0 - 6}, PointI{x1 + 24, y0 - 24}}, v}
               : Wedge{{PointI{x0, y0}, PointI{x0, y0 - 24}, PointI{x0 + 6, y0 - 6}}, v}};
  for (int k = 0; k < 2; ++k) {
    const Colour colour = axisColours[wedges[k].axis];
    const char letter = letters[wedges[k].axis];
    if (OpenGlOn != 0) {
      const Handle brush = CreateSolidBrush(colour);
      // The null pen keeps Polygon from drawing an outline, so only the brush colour shows.
      const Handle pen = CreatePen(PenNull, 1, colour);
      const Handle oldBrush = SelectObject(CurrentDrawDc, brush);
      const Handle oldPen = SelectObject(CurrentDrawDc, pen);
      Polygon(CurrentDrawDc, wedges[k].corners.data(), 3);
      SelectObject(CurrentDrawDc, oldBrush);
      SelectObject(CurrentDrawDc, oldPen);
      DeleteObject(brush);
      DeleteObject(pen);
      // Saving and restoring the context undoes the background mode, text colour and font in one
      // step, leaving later GDI drawing unaffected.
      const int saved = SaveDc(CurrentDrawDc);
      SetBackgroundMode(CurrentDrawDc, Transparent);
      SetTextColour(CurrentDrawDc, colour);
      SelectObject(CurrentDrawDc, GetStockObject(DefaultGuiFont));
      // DrawText gets no length here, so the single letter needs a terminating zero.
      const char text[2] = {letter, 0};
      RectI box{};
      unsigned format = TextLeft;
      if (k == 0 && !mirrored) box = {x0 + 24, y0 - lh + 1, x0 + 24 + lh, y0 + 1};
      else if (k == 1 && !mirrored) box = {x0, y0 - 24 - lh, x0 + lh, y0 - 24};
      else if (k == 0) { box = {x1 - lh, y0 - lh + 1, x1, y0 + 1}; format = TextRight; }
      else box = {x1 + 24 - cw, y0 - 24 - lh, x1 + 24 + cw, y0 - 24};
      DrawText(CurrentDrawDc, text, &box, format | TextNoPrefix);
      RestoreDc(CurrentDrawDc, saved);
      continue;
    }
    UseRasterColour(RedOf(colour), GreenOf(colour), BlueOf(colour));
    std::array<std::int32_t, 3> xs{}, ys{};
    for (std::size_t c = 0; c < 3; ++c) {
      xs[c] = wedges[k].corners[c].x;
      ys[c] = wedges[k].corners[c].y;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      // The polygon filler takes its corners from these shared arrays, so they must be filled
      // before the call.
      ScreenPolyX[c] = xs[c];
      ScreenPolyY[c] = ys[c];
    }
    FillViewportPolygon(3);
    // The letters array has no terminator, so the view is given its length of 1 explicitly.
    const std::string_view text(&letters[wedges[k].axis], 1);
    if (k == 0 && !mirrored) DrawAxisLetter(x0 + 27, y0 - 11, text);
    else if (k == 1 && !mirrored) DrawAxisLetter(x0 + 3, y0 - 36, text);
    else if (k == 0) DrawAxisLetter(x1 - 10, y0 - 11, text);
    else DrawAxisLetter(x1 + 14, y0 - 36, text);
  }
}

// ---- Camera frustum ---------------------------------------------------------------------------

void DrawCameraFrustum() {
  const int camera = CurrentCamera;
  if (camera < 1 || camera >= ObjectSlotCount || ObjectKind[std::size_t(camera)] != KindCamera) return;
  if (!ShownInGroup(camera)) return;
  const Coords3& position = ObjectCentreDisplay[std::size_t(camera)];
  // The distance to the image plane grows with the zoom while the half sizes 400 and 300 stay
  // fixed, so zooming in narrows the pyramid.
  const double f = CameraImageDistance / 100 * CameraZoom;
  std::array<Coords3, 5> vectors = {Coords3{-400, 300, f}, Coords3{400, 300, f}, Coords3{400, -300, f},
                                    Coords3{-400, -300, f}, Coords3{0, 0, 3000}};
  // Only the four corner rays are cut to length 100; the fifth vector is the view axis and keeps
  // its 3000. With f = 1200 a ray is 1300 long, so its corner ends at about 30.8, 23.1 and 92.3.
  // The symbol thus keeps its size in the world whatever the zoom.
  for (std::size_t k = 0; k < 4; ++k) {
    const double length = std::sqrt(vectors[k][0] * vectors[k][0] + vectors[k][1] * vectors[k][1] +
                                    vectors[k][2] * vectors[k][2]);
    if (length > 1e-9)
      for (auto& c : vectors[k]) c *= 100 / length;
  }
  // The rays are turned by gamma in the x-y plane, then alpha in the y-z plane, then beta in the
  // x-z plane. Swapping the steps would point the pyramid elsewhere.
  const double gamma = CameraAngleDisplay[2] * DegreesToRadians, alpha = CameraAngleDisplay[0] * DegreesToRadians,
               beta = CameraAngleDisplay[1] * DegreesToRadians;
  for (auto& p : vectors) {
    double x = p[0] * std::cos(gamma) - p[1] * std::sin(gamma);
    double y = p[0] * std::sin(gamma) + p[1] * std::cos(gamma);
    double z = p[2];
    // Both new values need the old y and z, so they are held aside until both are computed.
    const double y2 = y * std::cos(alpha) + z * std::sin(alpha);
    const double z2 = -y * std::sin(alpha) + z * std::cos(alpha);
    y = y2;
    z = z2;
    const double x3 = x * std::cos(beta) - z * std::sin(beta);
    const double z3 = x * std::sin(beta) + z * std::cos(beta);
    p = {x3, y, z3};
  }
  // Adds the camera's position to an already rotated offset and projects the sum; a zero offset
  // gives the apex.
  auto screen = [&](const Coords3& offset) {
    double sx = 0, sy = 0;
    ProjectToAxisView(position[0] + offset[0], position[1] + offset[1], position[2] + offset[2], sx, sy);
    return PointI{RoundToInt32(sx), RoundToInt32(sy)};
  };
  const ColourBytes c = ObjectWireColourBytes(camera);
  const Handle pen = CreatePen(PenSolid, 1, Rgb(c[0], c[1], c[2]));
  const Handle old = SelectObject(CurrentDrawDc, pen);
  const PointI apex = screen({0, 0, 0});
  std::array<PointI, 4> corners{};
  for (std::size_t k = 0; k < 4; ++k) corners[k] = screen(vectors[k]);
  for (std::size_t k = 0; k < 4; ++k) DrawClippedLine(apex.x, apex.y, corners[k].x, corners[k].y);
  for (std::size_t k = 0; k < 4; ++k)
    DrawClippedLine(corners[k].x, corners[k].y, corners[(k + 1) % 4].x, corners[(k + 1) % 4].y);
  // Two opposite corners of a cube reaching 15 world units each way are enough for its outline, as
  // it is not turned with the camera and shows as an upright rectangle in an axis view.
  const PointI a = screen({-15, -15, -15}), b = screen({15, 15, 15});
  DrawClippedLine(a.x, a.y, b.x, a.y);
  DrawClippedLine(b.x, a.y, b.x, b.y);
  DrawClippedLine(b.x, b.y, a.x, b.y);
  DrawClippedLine(a.x, b.y, a.x, a.y);
  const Handle dashed = CreatePen(PenDashDot, 1, Rgb(c[0], c[1], c[2]));
  SelectObject(CurrentDrawDc, dashed);
  // A context starts with an opaque background, which would fill the gaps
  // between the dashes and make the axis look solid.
  const int oldMode = SetBackgroundMode(CurrentDrawDc, Transparent);
  const PointI axisEnd = screen(vectors[4]);
  DrawClippedLine(apex.x, apex.y, axisEnd.x, axisEnd.y);
  // A result of 0 means that setting the mode failed, so there is no earlier mode to put back.
  if (oldMode != 0) SetBackgroundMode(CurrentDrawDc, oldMode);
  // The first pen goes back into the context before the deletes, because the dashed pen is still
  // selected at this point.
  SelectObject(CurrentDrawDc, old);
  DeleteObject(pen);
  DeleteObject(dashed);
}

// ---- Camera-view lights --------------------------------------------------------------------------

namespace {

// Which lights of a camera view get a symbol. The boxes of a drag are drawn
// before the lights are hidden: those shown in the group. After that, the
// wireframe and unlit views (and a render's frames) show the lights that
// take part in the view, the lit views every light that was shown when the
// view began, those switched off at the frame among them (drawn faded).
bool LightSymbolShown(int o, bool boxMode) {
  if (boxMode || CameraVisibilitySaved == 0) return ShownInGroup(o);
  const int mode = ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))].DisplayMode;
  if (mode <= 2 || DrawingRenderFrame != 0) return LightActive[std::size_t(o)] == 1;
  return ShownWhenViewBegan(o);
}

}  // namespace

// Camera-space counterpart of DrawLightSymbols. The cross and circle are laid out in camera x and
// y at the light's own depth, so they face the viewer, and their radii stay in world units without
// ViewScale.
void DrawLightSymbolsCameraView(bool boxMode) {
  for (int i = 1; i <= RenderLightCount && i <= ObjectSlotCount; ++i) {
    const int o = RenderLightList[std::size_t(i)];
    if (!IsSymbolLight(o) || !LightSymbolShown(o, boxMode)) continue;
    const auto c = LightSymbolColour(o);
    const Coords3 p = WorldToCamera(ObjectCentreDisplay[std::size_t(o)]);
    const LightRecord& light = LightRecords[std::size_t(o)];
    for (int pass = 0; pass < 2; ++pass) {
      const bool halo = pass == 0;
      UseDashes(halo);
      if (halo) {
        if (OpenGlOn != 0) GlColour(0.9 * c[0], 0.7 * c[1], 0.7 * c[2]);
        else UseRasterColour(RoundToInt32(229.5 * c[0]), RoundToInt32(178.5 * c[1]), RoundToInt32(178.5 * c[2]));
      } else {
        UseColour(c[0], c[1], c[2]);
      }
      // The same minimum arm length of 5 applies as in the axis views, and the circle again keeps
      // the true radius.
      const double crossRadius = halo ? light.HaloRadius : std::max<int>(light.LightRadius, 5);
      const double circleRadius = halo ? light.HaloRadius : light.LightRadius;
      SegmentStart = {p[0] - crossRadius, p[1], p[2]};
      SegmentEnd = {p[0] + crossRadius, p[1], p[2]};
      DrawCameraLine();
      SegmentStart = {p[0], p[1] - crossRadius, p[2]};
      SegmentEnd = {p[0], p[1] + crossRadius, p[2]};
      DrawCameraLine();
      // The circle's start at angle 0 has to be set after the cross, whose lines use the same two
      // segment variables.
      SegmentStart = {p[0] + circleRadius, p[1], p[2]};
      // Lives until the end of the pass, so the dash pattern runs on across the twenty short
      // chords.
      const CarriedDashes dashes;
      for (int k = 1; k <= 20; ++k) {
        const double a = 18.0 * k * DegreesToRadians;
        SegmentEnd = {p[0] + circleRadius * std::cos(a), p[1] + circleRadius * std::sin(a), p[2]};
        DrawCameraLine();
        SegmentStart = SegmentEnd;
      }
    }
    // The lamp pass is over, and the cone that may follow starts with solid lines.
    UseDashes(false);
    if (LightMode[std::size_t(o)] == LightSpot) DrawSpotConeCameraView(o, p[0], p[1], p[2], c[0], c[1], c[2]);
  }
}

// The position passed in is the apex in camera space. Unlike DrawSpotConeOutline, this builds the
// cone itself, overwriting SpotConePoints.
void DrawSpotConeCameraView(int object, double x, double y, double z, double r, double g, double b) {
  UseColour(r, g, b);
  BuildSpotConeOutline(object);
  std::array<Coords3, 13> points{};
  // Converts the twelve rim points and the axis end at index 12 together.
  for (std::size_t k = 0; k < 13; ++k) points[k] = WorldToCamera(SpotConePoints[k]);
  const Coords3 apex{x, y, z};
  for (std::size_t i = 0; i < 12; ++i) {
    SegmentStart = points[i];
    // The remainder joins point 11 to point 0, keeping the axis end out of the rim.
    SegmentEnd = points[(i + 1) % 12];
    DrawCameraLine();
    // Rim points 0, 3, 6 and 9 get an edge to the apex. Both segment ends are set afresh for each
    // line because the variables are shared with the rim's.
    if (i % 3 == 0) {
      SegmentStart = points[i];
      SegmentEnd = apex;
      DrawCameraLine();
    }
  }
  // The beam's axis is dashed to set it apart from the cone's edges, and solid lines are restored
  // for whatever is drawn next.
  UseDashes(true);
  SegmentStart = apex;
  SegmentEnd = points[12];
  DrawCameraLine();
  UseDashes(false);
}

}  // namespace hv
