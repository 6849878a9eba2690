// Camera-view classification, boxes and wireframe (camera_view.h).
#include "viewport/camera_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "animation/evaluation.h"
#include "core/nurbs_layout.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "mesh/subdivision_cache.h"
#include "platform/gl_context.h"
#include "platform/imaging.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/viewport_redraw.h"
#include "viewport/axis_wireframe.h"
#include "viewport/backgrounds.h"
#include "viewport/camera_projection.h"
#include "viewport/gl_draw.h"
#include "viewport/hooks.h"
#include "viewport/motion_paths.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/overlays.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Decides which objects the camera sees and draws them as boxes or as wireframe. PrepareCameraView
// moves each drawable object's box into camera space and leaves a class in ObjectRenderFlag: 0 to
// skip, 1 for wholly inside, 16 for needing clipping. DrawWireframeView relies on those flags to
// choose the points to transform and between clipped and unchecked primitives, so classification
// must come first, with the view matrices loaded. Both passes set CurrentDrawObject for the line
// primitives and reset it to 0 at the end. Point transforms are spread over the shading threads.
ViewportRecord& Record() {
  return ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
}

// The twelve box edges in the order they are handled.
constexpr std::array<std::array<int, 2>, 12> BoxEdges = {{{0, 1}, {5, 1}, {2, 1}, {2, 6}, {2, 3}, {7, 3},
                                                          {0, 3}, {0, 4}, {5, 4}, {5, 6}, {7, 6}, {7, 4}}};

// Corners 0 to 3 go round one face starting at the frame's origin; 4 to 7 are the same corners
// shifted by the third edge, so i and i + 4 share an edge. BoxEdges depends on this numbering.
std::array<Coords3, 8> BoxCorners{};

Coords3 Add(const Coords3& a, const Coords3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

void DrawObjectBoxEdges() {
  ResetBoxCornerCache();
  for (const auto& edge : BoxEdges) {
    SegmentStart = BoxCorners[std::size_t(edge[0])];
    SegmentEnd = BoxCorners[std::size_t(edge[1])];
    DrawBoxEdge(edge[0], edge[1]);
  }
}

// Whether the eye (the camera-space origin) lies inside the box given by
// its camera-space origin and edges.
bool EyeInsideBox(const Coords3& origin, const std::array<Coords3, 3>& edges) {
  // Solve origin + a e1 + b e2 + c e3 = 0 for (a, b, c) by Cramer's rule.
  const Coords3 target{-origin[0], -origin[1], -origin[2]};
  auto det = [](const Coords3& u, const Coords3& v, const Coords3& w) {
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
           u[2] * (v[0] * w[1] - v[1] * w[0]);
  };
  const double d = det(edges[0], edges[1], edges[2]);
  // A box with a zero edge or with edges in one plane has no volume, and dividing by its
  // determinant would give meaningless fractions.
  if (std::abs(d) < 1e-12) return false;
  // The three values are the eye's position as fractions of the edges. With origin (-5, -5, -5)
  // and edges of 10 along the axes each is 0.5, so the eye is inside; with origin (5, 5, 5) each
  // is -0.5.
  const double a = det(target, edges[1], edges[2]) / d;
  const double b = det(edges[0], target, edges[2]) / d;
  const double c = det(edges[0], edges[1], target) / d;
  return a >= 0 && a <= 1 && b >= 0 && b <= 1 && c >= 0 && c <= 1;
}

bool Drawable(int o) {
  const auto object = std::size_t(o);
  const int group = CurrentObjectGroup;
  // The range test on group comes first because it guards the index into ObjectShownInGroup.
  const bool shown = group >= 1 && group <= ObjectGroupCount && ObjectShownInGroup[object][std::size_t(group)] == 1;
  if (!shown) return false;
  if (ObjectKind[object] >= KindCamera) return false;
  return !(ObjectKind[object] == KindLight && LightMode[object] < 2);
}

void PresentBoxes(WindowId window) {
  const ViewportRecord& view = Record();
  if (OpenGlOn != 0) {
    // The drawing is finished before the bitmap is copied to the window, so the copy holds the
    // complete frame.
    GlFinishView();
    GlDepthTest(false);
    if (view.Bitmap != 0) {
      const Handle source = CreateBitmapDc(view.Bitmap);
      BitBlt(WindowDc(window), 0, 0, view.ClientWidth, view.ClientHeight, source, 0, 0, RopSourceCopy);
      DeleteDc(source);
    }
    return;
  }
  if (view.ColourBuffer != nullptr)
    DrawRgbCrop(WindowDc(window), view.ColourBuffer, view.ClientWidth, view.ClientHeight, 0, 0, 0, 0,
                view.ClientWidth, view.ClientHeight);
}

void StartCameraFrame() {
  const ViewportRecord& view = Record();
  const int w = RegionWidth(DrawRegion[0]), h = RegionHeight(DrawRegion[0]);
  if (OpenGlOn != 0) {
    GlSetCameraProjection(w, h);
    GlDepthTest(true);
    GlClearDepth();
    FillGlViewBackground(false);
    return;
  }
  (void)view;
  const ColourBytes c = WindowColourBytes();
  // The colour has to be set before the background is drawn, because its gradient is built from
  // the current raster colour.
  UseRasterColour(c[0], c[1], c[2]);
  DrawViewportBackground();
  ClearViewportDepth();
}

// Valid only after TransformDrawnPointsToCamera, and only for points within DrawnPointRanges;
// other entries hold whatever an earlier pass left.
Coords3 CameraPoint(int p) {
  const auto i = std::size_t(p);
  return {PointCameraX[i], PointCameraY[i], PointCameraZ[i]};
}

}  // namespace

void DrawCameraViews(WindowId window) {
  ComputeViewMatrices();
  PrepareCameraView(window);
}

void PrepareCameraView(WindowId window) {
  if (CameraBoxesOnly != 0) StartCameraFrame();
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    CurrentDrawObject = std::int16_t(o);
    // Cleared before the Drawable test, so an object that is skipped cannot keep a class from an
    // earlier view.
    ObjectRenderFlag[object] = 0;
    if (!Drawable(o)) continue;
    if (CameraBoxesOnly != 0) {
      const ColourReal c = ObjectWireColour(o);
      const ColourBytes b = ObjectWireColourBytes(o);
      if (OpenGlOn != 0) GlColour(c[0], c[1], c[2]);
      else UseRasterColour(b[0], b[1], b[2]);
    }
    BoxFrame& frame = ObjectBoxFrameDisplay[object];
    const int kind = ObjectKind[object];
    if (kind == KindMesh || kind == KindNurbsPatch || kind == KindLight) {
      const Bounds6& box = ObjectBoxDisplay[object];
      // The box grows by at least one unit on each side, plus the radius of any point spheres. A
      // flat plane with z from 0 to 0 becomes -1 to 1, which gives it the volume that EyeInsideBox
      // needs.
      const double grow = 1 + (ObjectRecords[object].PointSpheresOn != 0 ? ObjectRecords[object].PointSphereRadius : 0);
      const double x0 = box[0] - grow, x1 = box[1] + grow, y0 = box[2] - grow, y1 = box[3] + grow,
                   z0 = box[4] - grow, z1 = box[5] + grow;
      // The frame is a corner followed by three edge vectors; the corner lies at the high y end,
      // so the first edge runs towards lower y. Objects of other kinds keep the frame they already
      // have.
      frame = {Coords3{x0, y1, z0}, Coords3{0, y0 - y1, 0}, Coords3{x1 - x0, 0, 0}, Coords3{0, 0, z1 - z0}};
    }
    // Into camera space: the origin as a point, the edges as vectors.
    const Coords3 origin = WorldToCamera(frame[0]);
    const Coords3 eyeZero = WorldToCamera(ViewPosition);
    std::array<Coords3, 3> edges{};
    for (std::size_t k = 0; k < 3; ++k) {
      // WorldToCamera subtracts the eye, which is wrong for a direction. Adding the eye first and
      // then taking away the transformed eye leaves the edge with the rotation alone.
      const Coords3 tip = WorldToCamera(Add(ViewPosition, frame[k + 1]));
      edges[k] = {tip[0] - eyeZero[0], tip[1] - eyeZero[1], tip[2] - eyeZero[2]};
    }
    ObjectBoxFrameRender[object] = {origin, edges[0], edges[1], edges[2]};
    BoxCorners[0] = origin;
    BoxCorners[1] = Add(origin, edges[0]);
    BoxCorners[2] = Add(BoxCorners[1], edges[1]);
    BoxCorners[3] = Add(origin, edges[1]);
    BoxCorners[4] = Add(origin, edges[2]);
    BoxCorners[5] = Add(BoxCorners[4], edges[0]);
    BoxCorners[6] = Add(BoxCorners[5], edges[1]);
    BoxCorners[7] = Add(BoxCorners[4], edges[1]);
    DrawObjectBoxEdges();
    // A box around the eye (a room, a big plane face-on) has no edge in the
    // cone and would vanish; it is drawn with clipping instead.
    if (ObjectRenderFlag[object] == 0 && EyeInsideBox(origin, edges)) ObjectRenderFlag[object] = 16;
    // A light's box is drawn with the others in boxes-only display, but clearing its flag
    // afterwards keeps it out of the wireframe pass, where DrawLightSymbolsCameraView shows it.
    if (kind == KindLight) ObjectRenderFlag[object] = 0;
  }
  CurrentDrawObject = 0;
  // Without boxes-only display the pass ends here, having produced just the flags and box frames.
  if (CameraBoxesOnly == 0) return;
  DrawLightSymbolsCameraView(true);
  if (window != 0) PresentBoxes(window);
}

void TransformDrawnPointsToCamera() {
  if (ObjectCount < 1) return;
  // Points are numbered from 1, so a last point of 120 needs 121 entries. This relies on the last
  // object holding the highest point numbers.
  const std::size_t n = std::size_t(std::max(ObjectLastPoint[std::size_t(ObjectCount)], 0)) + 1;
  // Growing must be complete before the threads start, since a resize can move the arrays they
  // write to. The arrays are never shrunk here.
  if (PointCameraX.size() < n) {
    PointCameraX.resize(n);
    PointCameraY.resize(n);
    PointCameraZ.resize(n);
  }
  // Each point writes only its own entries, so separate ranges need no locking. The view matrix
  // and eye are shared, however, and must not change until the call has finished.
  RunRangesOnShadingThreads(DrawnPointRanges(), [](std::int32_t first, std::int32_t last) {
    for (std::int32_t p = first; p <= last; ++p) {
      const auto i = std::size_t(p);
      const Coords3 c = WorldToCamera({PointDisplayX[i], PointDisplayY[i], PointDisplayZ[i]});
      PointCameraX[i] = c[0];
      PointCameraY[i] = c[1];
      PointCameraZ[i] = c[2];
    }
  });
}

std::vector<IndexRange> DrawnPointRanges() {
  std::vector<IndexRange> ranges;
  const int group = CurrentObjectGroup;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    // The points of an area light light the view from wherever it lies.
    const bool emitter = ObjectRecords[object].AreaLightOn && ObjectKind[object] != KindLight && group >= 1 &&
                         group <= ObjectGroupCount && ObjectShownInGroup[object][std::size_t(group)] != 0;
    if (ObjectRenderFlag[object] == 0 && !emitter) continue;
    // Raising the start to 1 keeps entry 0 out: an object with first and last point both 0 gives
    // the range 1..0, which the point loops pass over.
    ranges.push_back({std::max(ObjectFirstPoint[object], 1), ObjectLastPoint[object]});
  }
  return ranges;
}

// Exchanges the two sets of coordinates, so a second call restores them. The ranges are worked out
// afresh on each call; the flags, object group and area light settings must therefore be the same
// both times. The camera arrays must already have been sized and filled by
// TransformDrawnPointsToCamera.
void SwapDrawnPointsWithCameraSpace() {
  RunRangesOnShadingThreads(DrawnPointRanges(), [](std::int32_t first, std::int32_t last) {
    for (std::int32_t p = first; p <= last; ++p) {
      const auto i = std::size_t(p);
      std::swap(PointDisplayX[i], PointCameraX[i]);
      std::swap(PointDisplayY[i], PointCameraY[i]);
      std::swap(PointDisplayZ[i], PointCameraZ[i]);
    }
  });
}

namespace {

// The cached subdivided mesh of object o in the camera view, every side of
// every facet (the edge flags do not reach the subdivided facets), the
// facets turned away left out with cull. Over the control mesh of the
// active or a selected object the pixel path draws it lighter or darker.
void DrawSubdividedMesh(int o, bool cull, bool clip) {
  CachedMeshView mesh;
  if (!CachedViewportMesh(o, &mesh)) return;
  // Kept per thread so that its storage is reused from one object to the next; every entry in use
  // is rewritten below.
  thread_local std::vector<Coords3> camera;
  camera.resize(std::size_t(std::max(0, mesh.PointCount)));
  for (std::size_t p = 0; p < camera.size(); ++p)
    camera[p] = WorldToCamera({mesh.Xyz[3 * p], mesh.Xyz[3 * p + 1], mesh.Xyz[3 * p + 2]});
  if (OpenGlOn == 0 && ActiveOrSelected(o)) {
    const auto b = SubdivisionSurfaceColourBytes({RasterColour.Red, RasterColour.Green, RasterColour.Blue});
    UseRasterColour(b[0], b[1], b[2]);
  }
  for (int f = 0; f < mesh.FacetCount; ++f) {
    const std::int32_t* c = mesh.Corners(f);
    const Coords3& a = camera[std::size_t(c[0])];
    const Coords3& b = camera[std::size_t(c[1])];
    const Coords3& d = camera[std::size_t(c[2])];
    if (cull) {
      const Coords3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      const Coords3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      // The eye is the origin, so corner a is also the direction of sight. For a = (0, 0, 10), b =
      // (1, 0, 10), d = (0, 1, 10) the normal is (0, 0, 1) and the product 10, so the facet is
      // left out; swapping b and d gives -10 and it is drawn. A facet without area gives 0 and is
      // left out too.
      if (!(n[0] * a[0] + n[1] * a[1] + n[2] * a[2] < 0)) continue;
    }
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&a, &d}, std::pair{&b, &d}}) {
      SegmentStart = *p;
      SegmentEnd = *q;
      clip ? DrawObjectCameraLine() : DrawObjectCameraLineUnchecked();
    }
  }
}

}  // namespace

void DrawWireframeView() {
  StartCameraFrame();
  // Must precede the object loop, which reads corners and points from the camera arrays only.
  TransformDrawnPointsToCamera();
  const ViewportRecord& view = Record();
  const bool fallback = ViewportReducedPending != 0;
  // While a reduced redraw is pending, facets turned away are dropped whatever the display mode,
  // and the all-edges setting is ignored.
  const bool cull = fallback || view.DisplayMode == 1;
  const bool allEdges = !fallback && view.Lines == 3;
  const int group = CurrentObjectGroup;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0) continue;
    if (ObjectRecords[object].InvisibleToCamera != 0 || ObjectRecords[object].HiddenInViewportRender != 0) continue;
    if ((view.BonesHidden != 0 && IsBoneObject(o)) || (view.SkinHidden != 0 && IsSkinObject(o))) continue;
    CurrentDrawObject = std::int16_t(o);
    // Saved because the line primitives overwrite the flag: an unchecked line sets it to 8, for
    // example. It is put back after the object is drawn, so the classification survives for later
    // users.
    const std::int16_t classification = ObjectRenderFlag[object];
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool ghost = RunningEditorMode() == BoneEditorMode && !IsBoneObject(o) && !IsSkinObject(o);
    const bool bound = BoundPointsShown(o);
    const bool selected = group >= 1 && group <= ObjectGroupCount && ObjectSelectedInGroup[object][std::size_t(group)] == 1;
    const bool subsel = CurrentFrame == 0 && AnySubSelection == 1 && selected && ObjectHasSubSelection[object] == 1;
    // An open object can show the inside of its surface, so its facets are kept whichever way they
    // face.
    const bool cullBack = cull && ObjectOpen[object] == 0;
    const bool markPoints = cullBack && (bound || subsel || SelectionMode == 1);
    ColourReal wire = ObjectWireColour(o);
    ColourBytes wireBytes = ObjectWireColourBytes(o);
    if (hidden) {
      wire = FadedColour(wire);
      wireBytes = FadedColourBytes(wireBytes);
    }
    auto useWire = [&] {
      if (OpenGlOn != 0) GlColour(wire[0], wire[1], wire[2]);
      else UseRasterColour(wireBytes[0], wireBytes[1], wireBytes[2]);
    };
    auto useInterface = [&](int k) {
      if (OpenGlOn != 0) return;  // OpenGL draws an object's markers in its wire colour
      const auto& b = InterfaceColourBytes[std::size_t(k)];
      UseRasterColour(b[0], b[1], b[2]);
    };
    useWire();
    // Class 1 takes the unchecked primitives and 16 the clipped ones; the 8 left by unchecked
    // lines also falls on the unchecked side.
    const bool clip = classification >= 9;
    auto line = [&](const Coords3& a, const Coords3& b) {
      SegmentStart = a;
      SegmentEnd = b;
      clip ? DrawObjectCameraLine() : DrawObjectCameraLineUnchecked();
    };
    auto dot = [&](const Coords3& p) { clip ? DrawCameraDot(p[0], p[1], p[2]) : DrawCameraDotUnchecked(p[0], p[1], p[2]); };
    auto square = [&](const Coords3& p) {
      clip ? DrawCameraSquare(2, p[0], p[1], p[2]) : DrawCameraSquareUnchecked(2, p[0], p[1], p[2]);
    };
    const bool subdivided = ObjectRecords[object].SubdivisionOn != 0;
    // A subdivided object shows its control mesh only while it is being
    // worked on.
    const bool controlMesh = !subdivided || ActiveOrSelected(o);
    const bool facetsShown = subsel && (bound || SelectionMode == 2);
    const bool normals = view.Normals != 0 && facetsShown;
    // Marks start at 0, become 1 when only facets turned away use the point, and 2 once a facing
    // one does. A point that no facet uses stays 0 and can still get a marker.
    if (controlMesh && markPoints)
      for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object] && p > 0; ++p) PointVisibleMark[std::size_t(p)] = 0;
    for (int f = ObjectFirstFacet[object]; controlMesh && f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      // With all three edge bits set the facet has no line to draw, so it is passed over unless
      // all edges are wanted or its selection may have to be shown.
      if (FacetEdgeLines[facet] == 7 && !allEdges && !facetsShown) continue;
      const int ia = FacetV1[facet], ib = FacetV2[facet], ic = FacetV3[facet];
      const Coords3 a = CameraPoint(ia), b = CameraPoint(ib), c = CameraPoint(ic);
      const Coords3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const Coords3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const bool facing = !cullBack || (n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) < 0;
      if (!facing) {
        // The test for 2 makes the result independent of facet order: a point on the outline,
        // shared by a facing and a turned-away facet, ends at 2 and keeps its marker.
        if (markPoints)
          for (const int p : {ia, ib, ic})
            if (PointVisibleMark[std::size_t(p)] != 2) PointVisibleMark[std::size_t(p)] = 1;
        continue;
      }
      if (markPoints)
        for (const int p : {ia, ib, ic}) PointVisibleMark[std::size_t(p)] = 2;
      // With bound points shown, a facet counts as selected only if bit 1 is set on all three
      // corners: flags 1, 1, 0 combine to 0. Otherwise the facet's own flag decides.
      const bool sel = facetsShown && (bound ? (PointFlags[std::size_t(ia)] & PointFlags[std::size_t(ib)] &
                                                 PointFlags[std::size_t(ic)] & 1u) != 0
                                              : (FacetFlags[facet] & 1) != 0);
      // A set bit hides an edge: 1 for a-b, 2 for b-c, 4 for a-c. A value of 5 thus leaves only
      // b-c, while a selected facet shows all three.
      const std::uint8_t bits = (sel || allEdges) ? 0 : FacetEdgeLines[facet];
      if ((bits & 1) == 0) line(a, b);
      if ((bits & 4) == 0) line(a, c);
      if ((bits & 2) == 0) line(b, c);
      // The half-tone fill goes through the pixel buffers only; OpenGL shows
      // selected facets by their edges.
      if (sel && OpenGlOn == 0 && a[2] > 1 && b[2] > 1 && c[2] > 1) {
        std::array<std::int32_t, 3> xs{}, ys{}, zs{};
        std::size_t k = 0;
        for (const Coords3* p : {&a, &b, &c}) {
          // The unchecked projection is allowed because all three depths were tested above.
          // Corners may still fall outside the viewport; FillSelectedFacet cuts those.
          ProjectCameraPointUnchecked((*p)[0], (*p)[1], (*p)[2], xs[k], ys[k]);
          zs[k++] = CameraDepth((*p)[2]);
        }
        useInterface(7);
        FillSelectedFacet(xs, ys, zs);
        useWire();
      }
      if (sel && normals) {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Scales the normal to 20 units whatever the facet's size: a cross product of length 50 is
        // multiplied by 0.4. A facet with almost no area keeps factor 1, which avoids dividing by
        // nearly zero.
        const double scale = length > 1e-9 ? 20 / length : 1;
        const Coords3 centre{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        useInterface(7);
        dot(centre);
        ColourBytes normalBytes = wireBytes;
        // The normal is drawn in a lighter wire colour, capped at the byte limit: 50 becomes 178
        // and 200 becomes 255.
        for (auto& channel : normalBytes) channel = std::min(channel + 128, 255);
        if (OpenGlOn == 0) UseRasterColour(normalBytes[0], normalBytes[1], normalBytes[2]);
        line(centre, {centre[0] + n[0] * scale, centre[1] + n[1] * scale, centre[2] + n[2] * scale});
        useWire();
      }
    }
    const int kind = ObjectKind[object];
    // Patches get markers without any selection mode, whereas a mesh needs bound points, a
    // sub-selection or SelectionMode 1. Hidden objects, bones and objects dimmed by the bone
    // editor get none.
    const bool markers = controlMesh && !IsBoneObject(o) && !ghost && !hidden &&
                         (kind == KindMesh || kind == KindNurbsPatch) &&
                         (kind == KindNurbsPatch || bound || subsel || SelectionMode == 1);
    for (int p = ObjectFirstPoint[object]; markers && p <= ObjectLastPoint[object] && p > 0; ++p) {
      const auto point = std::size_t(p);
      // A patch's other points are its surface's, not points to pick.
      if (kind == KindNurbsPatch && !IsNurbsControlPoint(o, p)) continue;
      // Only mark 1 hides a point. The marks are current only when markPoints is set, hence the
      // order of the test.
      if (markPoints && PointVisibleMark[point] == 1) continue;
      const Coords3 q = CameraPoint(p);
      const bool pointSelected = (PointFlags[point] & 1) != 0;
      const bool pointBound = bound && BoundPointMarked(o, p);
      // A patch's control point gets both a square and a dot whether or not it is selected; only
      // the colours differ. Mesh points go through the branches below, where the first match wins,
      // so a selected point in sub-selection is not also drawn as bound.
      if (kind == KindNurbsPatch) {
        if (pointSelected) {
          useInterface(1);
          square(q);
          useInterface(7);
          dot(q);
        } else {
          if (pointBound) useInterface(3);
          else useWire();
          square(q);
          dot(q);
        }
      } else if (pointSelected && subsel && SelectionMode == 1) {
        useInterface(1);
        square(q);
        useInterface(7);
        dot(q);
      } else if (pointSelected && subsel && SelectionMode == 2) {
        useInterface(1);
        dot(q);
      } else if (pointBound) {
        useInterface(3);
        dot(q);
      } else if (SelectionMode == 1) {
        useWire();
        dot(q);
      }
      // Restores the wire colour that a marker may have replaced, so the next point or the
      // subdivided mesh starts from it.
      useWire();
    }
    // Comes after the control mesh and its markers, and inherits the culling and clipping chosen
    // for the object.
    if (subdivided) DrawSubdividedMesh(o, cullBack, clip);
    useWire();
    ObjectRenderFlag[object] = classification;
  }
  CurrentDrawObject = 0;
  // Light symbols and motion paths are drawn after the objects but before GlFinishView, so that
  // they belong to the same OpenGL frame.
  DrawLightSymbolsCameraView(false);
  DrawMotionPathsCameraView();
  if (OpenGlOn != 0) {
    GlDepthTest(false);
    GlFinishView();
  }
}

}  // namespace hv
