// Axis-view wireframe, boxes and grid (axis_wireframe.h).
//
// Contents: shared walk of the facets / OpenGL and pixel sinks / boxes /
// grid and background
#include "viewport/axis_wireframe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "animation/evaluation.h"
#include "core/nurbs_layout.h"
#include "core/selection.h"
#include "core/scene.h"
#include "mesh/subdivision_cache.h"
#include "platform/surface.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/backgrounds.h"
#include "viewport/display_options.h"
#include "viewport/gl_draw.h"
#include "viewport/hooks.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Draws the axis views as wireframes or boxes, through OpenGL or into the pixel buffers, with
// background, grid and picture. The wireframe entry points prepare the surface and then walk the
// objects, relying on ObjectRenderFlag, PointScreenX/Y/Depth and PointMark as
// ProjectAxisViewPoints filled them for this view. WireSink hides the difference between the two
// paths from much of the walk. The current colour is shared state, so helpers that change it set
// the wire colour again before they return. Selected facets on the pixel path travel through the
// ScreenPoly arrays, which ClipScreenPolygon rewrites in place.
ViewportRecord& Record() {
  return ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
}

std::uint32_t ColourRef(const ColourBytes& c) { return std::uint32_t(Rgb(c[0], c[1], c[2])); }

// ---- The two drawing paths --------------------------------------------------------------

// What the walk asks of a path; the OpenGL path sends (x, -y, depth), the
// pixel path draws into the buffers with DepthBias where the rules say.
struct WireSink {
  bool gl = false;
  ColourReal wire{};         // OpenGL
  ColourBytes wireBytes{};   // pixels

  void UseColour(const ColourReal& c, const ColourBytes& b) const {
    if (gl) GlColour(c[0], c[1], c[2]);
    else UseRasterColour(b[0], b[1], b[2]);
  }
  void UseInterface(int k) const {
    const auto& c = InterfaceColours[std::size_t(k)];
    const auto& b = InterfaceColourBytes[std::size_t(k)];
    UseColour({c[0], c[1], c[2]}, {b[0], b[1], b[2]});
  }
  void UseWire() const { UseColour(wire, wireBytes); }

  // With OpenGL this just emits two vertices, so the caller must have begun a Lines primitive;
  // clip matters to the pixel path alone.
  void Edge(int p, int q, bool clip) const {
    const auto a = std::size_t(p), b = std::size_t(q);
    if (gl) {
      GlVertex(PointScreenX[a], -PointScreenY[a], PointScreenDepth[a]);
      GlVertex(PointScreenX[b], -PointScreenY[b], PointScreenDepth[b]);
      return;
    }
    RasterLineDepth(PointScreenX[a], PointScreenY[a], PointScreenDepth[a], PointScreenX[b],
                   PointScreenY[b], PointScreenDepth[b], clip ? 2 : 0);
  }
  void Square(int point, int half) const {
    const auto p = std::size_t(point);
    const std::int32_t x = PointScreenX[p], y = PointScreenY[p];
    if (gl) {
      // Larger depth is nearer, so the one added keeps the square in front of the lines that meet
      // at its point.
      GlSquare(x, y, half, PointScreenDepth[p] + 1);
      return;
    }
    RasterRectOutlineDepth(x - half, y - half, x + half, y + half, PointScreenDepth[p] + DepthBias);
  }
};

// The cached subdivided mesh of object o, after its control mesh and
// points: every side of every facet clipped, the facets turned away left
// out with cull. Over the control mesh of the active or a selected object
// it is drawn lighter or darker, so that the two can be told apart.
void DrawSubdividedWireframe(const WireSink& sink, int o, bool cull) {
  CachedMeshView mesh;
  if (!CachedViewportMesh(o, &mesh)) return;
  struct Screen {
    std::int32_t x = 0, y = 0, depth = 0;
  };
  // Kept between calls so that its storage is reused from object to object; the loop below
  // overwrites every entry left after the resize.
  thread_local std::vector<Screen> screen;
  screen.resize(std::size_t(std::max(0, mesh.PointCount)));
  for (std::size_t p = 0; p < screen.size(); ++p)
    ProjectToAxisViewRounded(mesh.Xyz[3 * p], mesh.Xyz[3 * p + 1], mesh.Xyz[3 * p + 2], screen[p].x, screen[p].y,
                             screen[p].depth);
  if (ActiveOrSelected(o)) {
    // The real colour is derived from the bytes, so both paths get the same shade.
    const ColourBytes b = SubdivisionSurfaceColourBytes(sink.wireBytes);
    sink.UseColour({b[0] / 255.0, b[1] / 255.0, b[2] / 255.0}, b);
  }
  if (sink.gl) GlBegin(GlPrimitive::Lines);
  for (int f = 0; f < mesh.FacetCount; ++f) {
    const std::int32_t* c = mesh.Corners(f);
    const Screen& a = screen[std::size_t(c[0])];
    const Screen& b = screen[std::size_t(c[1])];
    const Screen& d = screen[std::size_t(c[2])];
    // The test of Facing on the locally projected points. A facet seen edge-on gives 0 and is left
    // out as well.
    if (cull && std::int64_t(b.x - a.x) * (d.y - b.y) - std::int64_t(d.x - b.x) * (b.y - a.y) <= 0) continue;
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &d}, std::pair{&d, &a}}) {
      if (sink.gl) {
        GlVertex(p->x, -p->y, p->depth);
        GlVertex(q->x, -q->y, q->depth);
      } else {
        RasterLineDepth(p->x, p->y, p->depth, q->x, q->y, q->depth, 2);
      }
    }
  }
  if (sink.gl) GlEnd();
  sink.UseWire();
}

struct FacetCorners {
  int a = 0, b = 0, c = 0;
};

// Tells whether the pixel path has to clip the facet's lines. It is no reason to skip the facet,
// since a side can cross the viewport with both its ends outside.
bool AnyOutside(const FacetCorners& f) {
  return PointMark[std::size_t(f.a)] == 255 || PointMark[std::size_t(f.b)] == 255 ||
         PointMark[std::size_t(f.c)] == 255;
}

// Positive for a facet turned to the viewer (screen y grows downwards).
std::int64_t Facing(const FacetCorners& f) {
  const auto a = std::size_t(f.a), b = std::size_t(f.b), c = std::size_t(f.c);
  // Corners (0, 0), (10, 0), (0, 10) give 10 * 10 - (-10) * 0 = 100; swapping the last two gives
  // -100. The first factor is widened so that the product is formed in 64 bits: 60000 * 60000
  // would not fit in 32.
  return std::int64_t(PointScreenX[b] - PointScreenX[a]) * (PointScreenY[c] - PointScreenY[b]) -
         std::int64_t(PointScreenX[c] - PointScreenX[b]) * (PointScreenY[b] - PointScreenY[a]);
}

// The normal of a selected facet: a square at the centre and a line along
// the face normal, 20 pixels long with OpenGL, 20 world units without.
void DrawFacetNormal(const WireSink& sink, const FacetCorners& f, const ColourReal& normalColour,
                     const ColourBytes& normalBytes) {
  const auto a = std::size_t(f.a), b = std::size_t(f.b), c = std::size_t(f.c);
  const double ux = PointDisplayX[b] - PointDisplayX[a], uy = PointDisplayY[b] - PointDisplayY[a],
               uz = PointDisplayZ[b] - PointDisplayZ[a];
  const double vx = PointDisplayX[c] - PointDisplayX[a], vy = PointDisplayY[c] - PointDisplayY[a],
               vz = PointDisplayZ[c] - PointDisplayZ[a];
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A facet without area has no direction to scale. The pixel path then draws nothing, while
  // OpenGL goes on with scale 1 and still shows the square at the centre.
  if (sink.gl || length > 1e-9) {
    // Dividing by ViewScale turns pixels into world units: at scale 2 the line is 10 units long,
    // which is 20 pixels when the normal lies parallel to the screen. A normal pointing at the
    // viewer looks shorter.
    const double scale = length > 1e-9 ? (sink.gl ? 20 / ViewScale / length : 20 / length) : 1;
    nx *= scale;
    ny *= scale;
    nz *= scale;
  } else {
    return;
  }
  const double cx = (PointDisplayX[a] + PointDisplayX[b] + PointDisplayX[c]) / 3;
  const double cy = (PointDisplayY[a] + PointDisplayY[b] + PointDisplayY[c]) / 3;
  const double cz = (PointDisplayZ[a] + PointDisplayZ[b] + PointDisplayZ[c]) / 3;
  if (sink.gl) {
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    ProjectToAxisViewWithDepth(cx, cy, cz, x0, y0, z0);
    ProjectToAxisViewWithDepth(cx + nx, cy + ny, cz + nz, x1, y1, z1);
    // The OpenGL path takes the floor where the pixel path below rounds, so a centre at 7.8 falls
    // on 7 here and on 8 there.
    const auto ix0 = std::int32_t(std::floor(x0)), iy0 = std::int32_t(std::floor(y0)),
               iz0 = std::int32_t(std::floor(z0));
    sink.UseInterface(7);
    GlSquare(ix0, iy0, 1, iz0);
    GlColour(normalColour[0], normalColour[1], normalColour[2]);
    GlBegin(GlPrimitive::Lines);
    GlVertex(ix0, -iy0, iz0);
    GlVertex(std::int32_t(std::floor(x1)), -std::int32_t(std::floor(y1)), std::int32_t(std::floor(z1)));
    GlEnd();
    sink.UseWire();
    return;
  }
  std::int32_t x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  ProjectToAxisViewRounded(cx, cy, cz, x0, y0, z0);
  ProjectToAxisViewRounded(cx + nx, cy + ny, cz + nz, x1, y1, z1);
  sink.UseInterface(7);
  RasterRectOutlineDepth(x0 - 1, y0 - 1, x0 + 1, y0 + 1, z0 + DepthBias);
  UseRasterColour(normalBytes[0], normalBytes[1], normalBytes[2]);
  RasterLineDepth(x0, y0, z0 + DepthBias, x1, y1, z1 + DepthBias, 2);
  sink.UseWire();
}

void DrawPointMarkers(const WireSink& sink, int o, bool marks, bool subsel, bool bound) {
  const auto object = std::size_t(o);
  const int first = ObjectFirstPoint[object], last = ObjectLastPoint[object];
  if (ObjectKind[object] == KindNurbsPatch) {
    for (int p = first; p <= last && p > 0; ++p) {
      // Its other points are its surface's, not points to pick.
      if (PointMark[std::size_t(p)] == 255 || !IsNurbsControlPoint(o, p)) continue;
      if ((PointFlags[std::size_t(p)] & 1) != 0) {
        // Both paths end with the outer square in interface colour 1 and the inner one in colour
        // 7; just the drawing order differs.
        sink.UseInterface(sink.gl ? 7 : 1);
        sink.Square(p, sink.gl ? 1 : 2);
        sink.UseInterface(sink.gl ? 1 : 7);
        sink.Square(p, sink.gl ? 2 : 1);
      } else if (SelectionMode == 1 || !sink.gl) {
        if (bound && BoundPointMarked(o, p)) sink.UseInterface(3);
        else sink.UseWire();
        sink.Square(p, 2);
        sink.Square(p, 1);
      } else {
        sink.UseWire();
        sink.Square(p, 1);
      }
    }
    sink.UseWire();
    return;
  }
  // In the other selection modes there is nothing to mark unless the object has a sub-selection or
  // shows bound points.
  if (SelectionMode != 1 && !subsel && !bound) return;
  for (int p = first; p <= last && p > 0; ++p) {
    const auto point = std::size_t(p);
    // With marks, 1 means that the facets walked at this point were all turned away, so the point
    // is left out. A 2 means at least one faces the viewer, and 0 that no facet walked uses the
    // point; both of these are drawn.
    if (PointMark[point] == 255 || (marks && PointVisibleMark[point] == 1)) continue;
    const bool selected = (PointFlags[point] & 1) != 0;
    if (selected && subsel && SelectionMode == 1) {
      sink.UseInterface(1);
      sink.Square(p, 2);
      sink.UseInterface(7);
      sink.Square(p, 1);
    } else if (selected && subsel && SelectionMode == 2) {
      sink.UseInterface(1);
      sink.Square(p, 1);
    } else if (bound && BoundPointMarked(o, p)) {
      sink.UseInterface(3);
      sink.Square(p, 1);
    } else if (SelectionMode == 1) {
      sink.UseWire();
      sink.Square(p, 1);
    }
  }
  sink.UseWire();
}

// ---- The walk over the drawn objects -------------------------------------------------------

void DrawAxisWireframe(bool gl) {
  const ViewportRecord& view = Record();
  const int group = CurrentObjectGroup;
  // While a reduced view is pending, the pixel path sets the viewport's own settings aside: closed
  // objects are culled and hidden edges left out.
  const bool fallback = !gl && ViewportReducedPending != 0;
  const int mode = fallback ? 1 : view.DisplayMode;
  const int lines = fallback ? 2 : view.Lines;
  // Applies to the triangles that fill selected facets; it is set back to 0 after the last object.
  if (gl) GlPolygonStipple(5);
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0) continue;
    if ((view.BonesHidden != 0 && IsBoneObject(o)) || (view.SkinHidden != 0 && IsSkinObject(o))) continue;
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool boneMode = RunningEditorMode() == BoneEditorMode;
    const bool other = boneMode && !IsBoneObject(o) && !IsSkinObject(o);
    // The group range is tested before group is used as an index, so this order has to stay. Away
    // from frame 0 no sub-selection is shown.
    const bool subsel = CurrentFrame == 0 && AnySubSelection == 1 && group >= 1 && group <= ObjectGroupCount &&
                        ObjectSelectedInGroup[object][std::size_t(group)] == 1 && ObjectHasSubSelection[object] == 1;
    // An open object keeps its facets that are turned away, because its inside can be seen.
    const bool cull = mode == 1 && ObjectOpen[object] == 0;
    const bool bound = boneMode && BoundPointsShown(o);
    // The visible marks cost an extra pass over the points, so they are kept only where facets are
    // culled and DrawPointMarkers may need them.
    const bool marks = cull && (SelectionMode == 1 || subsel || bound);
    if (marks)
      for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object] && p > 0; ++p)
        PointVisibleMark[std::size_t(p)] = 0;
    const bool selfacets = subsel && (SelectionMode == 2 || bound);
    const bool normals = selfacets && view.Normals != 0;
    WireSink sink;
    sink.gl = gl;
    sink.wire = ObjectWireColour(o);
    sink.wireBytes = ObjectWireColourBytes(o);
    if (hidden) {
      sink.wire = FadedColour(sink.wire);
      sink.wireBytes = FadedColourBytes(sink.wireBytes);
    }
    ColourReal normalColour{};
    ColourBytes normalBytes{};
    for (std::size_t k = 0; k < 3; ++k) {
      // Normals are drawn in a lighter wire colour held to the top of its range: byte 100 becomes
      // 228 and 200 becomes 255. Adding 128 is the byte form of adding 0.5.
      normalColour[k] = std::min(sink.wire[k] + 0.5, 1.0);
      normalBytes[k] = std::min(sink.wireBytes[k] + 128, 255);
    }
    sink.UseWire();
    // A subdivided object shows its control mesh only while it is being
    // worked on; its subdivided surface follows its points.
    const bool subdivided = ObjectRecords[object].SubdivisionOn != 0;
    const bool ownFacets = !subdivided || ActiveOrSelected(o);
    for (int f = ObjectFirstFacet[object]; ownFacets && f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      // The value 7 hides all three sides, so the facet has nothing to draw unless lines is 3 or a
      // selected facet may have to be filled.
      if (!selfacets && FacetEdgeLines[facet] == 7 && lines != 3) continue;
      const FacetCorners c{FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      // Done before the culling so that points on facets turned away get their 1; the maximum
      // keeps a 2 left by an earlier facet.
      if (marks)
        for (const int p : {c.a, c.b, c.c})
          PointVisibleMark[std::size_t(p)] = std::max<std::uint8_t>(PointVisibleMark[std::size_t(p)], 1);
      if (cull && Facing(c) <= 0) continue;
      if (marks)
        for (const int p : {c.a, c.b, c.c}) PointVisibleMark[std::size_t(p)] = 2;
      // With bound points a facet counts as selected when all three of its corners are; otherwise
      // its own flag decides.
      const bool sel = selfacets && (bound ? ((PointFlags[std::size_t(c.a)] & PointFlags[std::size_t(c.b)] &
                                                PointFlags[std::size_t(c.c)] & 1u) != 0)
                                             : (FacetFlags[facet] & 1) != 0);
      const bool clip = AnyOutside(c);
      // Bits 1, 2 and 4 hide the sides a-b, b-c and c-a: a value of 5 leaves just b-c. A selected
      // facet shows its whole outline.
      const std::uint8_t hiddenEdges = (lines == 2 && !sel) ? FacetEdgeLines[facet] : 0;
      // A LineLoop always joins all its corners, so a facet with a hidden side is sent as separate
      // Lines instead.
      if (gl) GlBegin(hiddenEdges != 0 ? GlPrimitive::Lines : GlPrimitive::LineLoop);
      if (gl && hiddenEdges == 0) {
        for (const int p : {c.a, c.b, c.c})
          GlVertex(PointScreenX[std::size_t(p)], -PointScreenY[std::size_t(p)], PointScreenDepth[std::size_t(p)]);
      } else {
        if ((hiddenEdges & 1) == 0) sink.Edge(c.a, c.b, clip);
        if ((hiddenEdges & 2) == 0) sink.Edge(c.b, c.c, clip);
        if ((hiddenEdges & 4) == 0) sink.Edge(c.c, c.a, clip);
      }
      if (gl) GlEnd();
      if (sel) {
        sink.UseInterface(7);
        if (gl) {
          GlBegin(GlPrimitive::Triangles);
          for (const int p : {c.a, c.b, c.c})
            GlVertex(PointScreenX[std::size_t(p)], -PointScreenY[std::size_t(p)], PointScreenDepth[std::size_t(p)]);
          GlEnd();
        } else {
          std::array<std::int32_t, 3> xs{}, ys{}, zs{};
          std::size_t k = 0;
          for (const int p : {c.a, c.b, c.c}) {
            xs[k] = PointScreenX[std::size_t(p)];
            ys[k] = PointScreenY[std::size_t(p)];
            // The fill subtracts DepthBias where the point squares and normals add it, which puts
            // the facet's edges, drawn without it, between the two in depth.
            zs[k++] = PointScreenDepth[std::size_t(p)] - DepthBias;
          }
          FillSelectedFacet(xs, ys, zs);
        }
        sink.UseWire();
        // Drawn after the fill of its own facet, from display coordinates, because the length is
        // set in world space before projecting.
        if (normals) DrawFacetNormal(sink, c, normalColour, normalBytes);
      }
    }
    // Markers come after all facets of the object, when PointVisibleMark is complete. While bones
    // are edited, objects that are neither bone nor skin get none.
    const bool markers = !hidden && !other && !IsBoneObject(o) &&
                         (ObjectKind[object] == KindMesh || ObjectKind[object] == KindNurbsPatch);
    if (markers) DrawPointMarkers(sink, o, marks, subsel, bound);
    if (subdivided) DrawSubdividedWireframe(sink, o, cull);
  }
  if (gl) GlPolygonStipple(0);
}

}  // namespace

// ---- Entry points ------------------------------------------------------------------------

void DrawAxisWireframeGl() {
  const ViewportRecord& view = Record();
  GlSetAxisProjection(view.ClientWidth, view.ClientHeight);
  GlClearDepth();
  // Has to come before the walk: the fill covers the client area and would wipe out lines already
  // drawn.
  FillGlViewBackground(true);
  DrawAxisWireframe(true);
}

void DrawAxisWireframeRaster() {
  const ColourBytes w = WindowColourBytes();
  UseRasterColour(w[0], w[1], w[2]);
  DrawViewportBackground();
  ClearViewportDepth();
  DrawAxisWireframe(false);
}

// Works from ObjectBoxDisplay and the view origins alone, so it needs SetAxisViewOrigin but
// neither ObjectRenderFlag nor projected points.
void DrawObjectsAsBoxes() {
  const ViewportRecord& view = Record();
  if (OpenGlOn != 0) {
    GlSetAxisProjection(view.ClientWidth, view.ClientHeight);
    FillGlViewBackground(true);
  } else {
    const ColourBytes w = WindowColourBytes();
    UseRasterColour(w[0], w[1], w[2]);
    DrawViewportBackground();
  }
  const int kind = CurrentViewKind, group = CurrentObjectGroup;
  // The background is already drawn here, so a group out of range gives an empty view instead of
  // the previous picture. The check also guards the index into ObjectShownInGroup.
  if (group < 1 || group > ObjectGroupCount) return;
  const int h = AxisViewHorizontalAxis(kind), v = AxisViewVerticalAxis(kind);
  const double s = ViewScale;
  const double horizontalOrigin = h == 2 ? AxisViewOriginZ : AxisViewOriginX;
  const double verticalOrigin = v == 2 ? AxisViewOriginZ : AxisViewOriginY;
  const double sign = AxisViewMirrored(kind) ? -1 : 1;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectShownInGroup[object][std::size_t(group)] != 1 || ObjectKind[object] >= 111) continue;
    const Bounds6& box = ObjectBoxDisplay[object];
    // In a mirrored kind with origin 400 and scale 2, a box from 10 to 30 gives x1 = 380 and x2 =
    // 340. The y pair is reversed in every kind, so the pixel path sorts both pairs, while a line
    // loop takes them in either order.
    int x1 = int(std::lround(horizontalOrigin + sign * s * box[std::size_t(2 * h)]));
    int x2 = int(std::lround(horizontalOrigin + sign * s * box[std::size_t(2 * h + 1)]));
    int y1 = int(std::lround(verticalOrigin - s * box[std::size_t(2 * v)]));
    int y2 = int(std::lround(verticalOrigin - s * box[std::size_t(2 * v + 1)]));
    const bool hidden = IsObjectHiddenAtFrame(o);
    if (OpenGlOn != 0) {
      const ColourReal c = hidden ? FadedColour(ObjectWireColour(o)) : ObjectWireColour(o);
      GlColour(c[0], c[1], c[2]);
      GlBegin(GlPrimitive::LineLoop);
      GlVertex(x1, -y1);
      GlVertex(x2, -y1);
      GlVertex(x2, -y2);
      GlVertex(x1, -y2);
      GlEnd();
    } else {
      const ColourBytes c = hidden ? FadedColourBytes(ObjectWireColourBytes(o)) : ObjectWireColourBytes(o);
      UseRasterColour(c[0], c[1], c[2]);
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
      RasterRectOutline(x1, y1, x2, y2);
    }
  }
}

// ---- Grid and background on the device context ---------------------------------------------

void DrawAxisGrid() {
  const int kind = CurrentViewKind;
  // Lines closer than 5 pixels are left out: a width of 10 at scale 0.4 would put them 4 pixels
  // apart.
  if (GridOn == 0 || GridWidth <= 0 || GridWidth * ViewScale < 5 || kind < 1 || kind > 6) return;
  const ViewportRecord& view = Record();
  const int width = view.ClientWidth - 1, height = view.ClientHeight - 1;
  const int hw = width / 2, hh = height / 2;
  const double s = ViewScale, d = GridWidth;
  const double ch = ViewCentre[std::size_t(AxisViewHorizontalAxis(kind))];
  const double cv = ViewCentre[std::size_t(AxisViewVerticalAxis(kind))];
  const bool mirrored = AxisViewMirrored(kind);
  // World coordinates at the viewport's edges. With width 800, hw 400, s 2 and ch 50, h0 is (-400
  // + 100) / 2 = -150 and h1 is (399 + 100) / 2 = 249.5.
  double h0 = mirrored ? (hw + s * ch) / s : (-hw + s * ch) / s;
  double h1 = mirrored ? (-(width - hw - 1) + s * ch) / s : (width - hw - 1 + s * ch) / s;
  double v0 = (hh + s * cv) / s, v1 = (hh + s * cv - (height - 1)) / s;
  // The loops below count upwards. Mirrored kinds give h0 and h1 in falling order, and v0 starts
  // as the top edge, which is the larger value.
  if (h0 > h1) std::swap(h0, h1);
  if (v0 > v1) std::swap(v0, v1);
  ColourBytes colour = WindowColourBytes();
  // The shift changes direction above 225 so that a byte cannot wrap: 200 becomes 230, 240 becomes
  // 210.
  for (auto& c : colour) c = c <= 225 ? c + 30 : c - 30;
  const Handle pen = CreatePen(PenSolid, 1, ColourRef(colour));
  const Handle old = SelectObject(CurrentDrawDc, pen);
  const double verticalOrigin = (kind == 2 || kind == 5) ? AxisViewOriginZ : AxisViewOriginY;
  // Starts at the first multiple of d above v0: with v0 = -150 and d = 40 that is (-4 + 1) * 40 =
  // -120.
  for (double t = (std::floor(v0 / d) + 1) * d; t <= v1; t += d) {
    const int y = int(std::floor(verticalOrigin - t * s));
    if (y < 0 || y >= height) continue;
    MoveTo(CurrentDrawDc, 0, y);
    LineTo(CurrentDrawDc, width, y);
  }
  const double horizontalOrigin = (kind == 3 || kind == 6) ? AxisViewOriginZ : AxisViewOriginX;
  for (double t = (std::floor(h0 / d) + 1) * d; t <= h1; t += d) {
    const int x = int(std::floor(horizontalOrigin + (mirrored ? -t : t) * s));
    if (x < 0 || x >= width) continue;
    MoveTo(CurrentDrawDc, x, 0);
    LineTo(CurrentDrawDc, x, height);
  }
  // The old pen goes back first, since GDI must not delete a pen that is still selected into a
  // device context.
  SelectObject(CurrentDrawDc, old);
  DeleteObject(pen);
}

void FillGlViewBackground(bool grid) {
  const ViewportRecord& view = Record();
  // The picture is centred, so one larger than the client area both ways hides the fill. One of
  // equal size does not count as covering.
  const bool pictureCovers = view.PictureOn != 0 && view.PictureBitmap != 0 &&
                             view.PictureWidth > view.ClientWidth && view.PictureHeight > view.ClientHeight;
  if (!pictureCovers) {
    const Handle brush = CreateSolidBrush(ColourRef(WindowColourBytes()));
    FillRect(CurrentDrawDc, RectI{0, 0, view.ClientWidth, view.ClientHeight}, brush);
    DeleteObject(brush);
  }
  // The grid goes under the picture, which is copied over it.
  if (grid) DrawAxisGrid();
  DrawViewportPicture();
}

// Cuts the polygon in the ScreenPoly arrays at the right, bottom, left and top edges in turn, the
// result of one edge being the input of the next. Returns the new corner count, or 0 when fewer
// than three corners remain, in which case the arrays keep their old contents.
int ClipScreenPolygon(int n) {
  const ViewportRecord& view = Record();
  const std::int32_t right = view.ClientWidth - 1, bottom = view.ClientHeight - 1;
  struct Vertex {
    std::int32_t x, y, z;
  };
  // A convex polygon gains at most one corner per edge, so a triangle grows to seven at most and
  // nine corners to thirteen.
  std::array<Vertex, 16> in{}, out{};
  n = std::clamp(n, 0, 9);
  for (int i = 0; i < n; ++i)
    in[std::size_t(i)] = {ScreenPolyX[std::size_t(i)], ScreenPolyY[std::size_t(i)], ScreenPolyDepth[std::size_t(i)]};
  for (int edge = 1; edge <= 4 && n >= 3; ++edge) {
    auto inside = [&](const Vertex& v) {
      switch (edge) {
        case 1: return v.x <= right;
        case 2: return v.y <= bottom;
        case 3: return v.x >= 0;
        default: return v.y >= 0;
      }
    };
    const bool alongX = edge == 1 || edge == 3;
    const std::int32_t limit = edge == 1 ? right : (edge == 2 ? bottom : 0);
    auto crossing = [&](const Vertex& a, const Vertex& b) {
      // Called when a and b lie on different sides of the edge, so the divisor is never 0. With
      // the limit at 799, a.x = 779 and b.x = 859 give t = 20 / 80 = 0.25, a quarter of the way in
      // y and depth too.
      const double t = alongX ? double(limit - a.x) / double(b.x - a.x) : double(limit - a.y) / double(b.y - a.y);
      Vertex c{};
      if (alongX) {
        c.x = limit;
        c.y = a.y + std::int32_t(std::lround((b.y - a.y) * t));
      } else {
        c.y = limit;
        c.x = a.x + std::int32_t(std::lround((b.x - a.x) * t));
      }
      c.z = a.z + std::int32_t(std::lround((double(b.z) - a.z) * t));
      return c;
    };
    int count = 0;
    for (int i = 0; i < n; ++i) {
      const Vertex& a = in[std::size_t(i)];
      const Vertex& b = in[std::size_t((i + 1) % n)];
      const bool ia = inside(a), ib = inside(b);
      // A corner inside is kept, and a crossing is added where the side to the next corner changes
      // sides. This keeps the corners in order around the polygon.
      if (ia) out[std::size_t(count++)] = a;
      if (ia != ib && count < int(out.size())) out[std::size_t(count++)] = crossing(a, b);
    }
    in = out;
    n = count;
  }
  if (n < 3) return 0;
  n = std::min(n, 9);
  for (int i = 0; i < n; ++i) {
    ScreenPolyX[std::size_t(i)] = in[std::size_t(i)].x;
    ScreenPolyY[std::size_t(i)] = in[std::size_t(i)].y;
    ScreenPolyDepth[std::size_t(i)] = in[std::size_t(i)].z;
  }
  return n;
}

void FillSelectedFacet(const std::array<std::int32_t, 3>& x, const std::array<std::int32_t, 3>& y,
                       const std::array<std::int32_t, 3>& depth) {
  const ViewportRecord& view = Record();
  bool outside = false;
  for (std::size_t k = 0; k < 3; ++k) {
    ScreenPolyX[k] = x[k];
    ScreenPolyY[k] = y[k];
    ScreenPolyDepth[k] = depth[k];
    outside = outside || x[k] < 0 || y[k] < 0 || x[k] > view.ClientWidth - 1 || y[k] > view.ClientHeight - 1;
  }
  // A triangle wholly inside skips the clipper. Otherwise n may be 0, or more than 3 where corners
  // were cut off.
  const int n = outside ? ClipScreenPolygon(3) : 3;
  if (n < 3) return;
  // The stipple index is shared with other polygon fills, so the caller's value is put back
  // afterwards.
  const std::int32_t saved = PolygonStippleIndex;
  PolygonStippleIndex = 2;
  FillScreenPolygonDepth(n);
  PolygonStippleIndex = saved;
}

void DrawViewportPicture() {
  const ViewportRecord& view = Record();
  if (OpenGlOn == 0 || view.PictureOn == 0 || view.PictureBitmap == 0) return;
  const Handle source = CreateBitmapDc(view.PictureBitmap);
  // Centres the picture. One wider than the view gets a negative offset: 1000 pixels in 800 start
  // at -100 and lose 100 on either side.
  BitBlt(CurrentDrawDc, (view.ClientWidth - view.PictureWidth) / 2,
         (view.ClientHeight - view.PictureHeight) / 2, view.PictureWidth, view.PictureHeight, source, 0,
         0, RopSourceCopy);
  DeleteDc(source);
}

}  // namespace hv
