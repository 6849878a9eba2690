// The OpenGL shaded views of display modes 2..4 (camera_view.h): filled
// triangles, unlit in mode 2, lit flat in mode 3 and lit smooth in mode 4,
// see-through skins through a screen-door stipple, and the facet lines and
// point markers over them.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "animation/evaluation.h"
#include "core/maths.h"
#include "core/scene.h"
#include "core/selection.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/axis_wireframe.h"
#include "viewport/camera_projection.h"
#include "viewport/camera_view.h"
#include "viewport/display_options.h"
#include "viewport/gl_draw.h"
#include "viewport/motion_paths.h"
#include "viewport/object_colours.h"
#include "viewport/overlays.h"
#include "viewport/preview_lighting.h"
#include "viewport/view_state.h"
#include "viewport/viewport_draw.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

ViewportRecord& Record() {
  return ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
}

Coords3 Sub(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Coords3 Cross(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vertex normal of corner k of facet f as the render preparation left
// it (world space), turned into camera space for camera views; (0, 0, 0)
// when it has none.
Coords3 CornerNormal(std::size_t f, int k, bool camera) {
  Coords3 n{FacetCornerNormals[std::size_t(3 * k)][f], FacetCornerNormals[std::size_t(3 * k + 1)][f],
            FacetCornerNormals[std::size_t(3 * k + 2)][f]};
  if (camera && (n[0] != 0 || n[1] != 0 || n[2] != 0)) TransformPoint(n[0], n[1], n[2]);
  return n;
}

struct ShadedObject {
  int object = 0;
  bool lit = false, smooth = false, fill = true, seeThrough = false, sel = false;
  Coords3 base{};
  ColourReal wire{};
};

// One facet: world (axis) or camera positions of its polygon, the screen
// vertices to send, and whether the facet was turned away.
void EmitShadedPolygon(const ShadedObject& s, const std::vector<Coords3>& positions,
                       const std::vector<std::array<std::int32_t, 3>>& vertices,
                       const std::vector<Coords3>& normals, const Coords3& facetNormal,
                       const Coords3& towardsViewerAt0, bool camera) {
  const std::size_t count = vertices.size();
  if (s.seeThrough) GlPolygonStipple(2);
  GlBegin(count == 3 ? GlPrimitive::Triangles : GlPrimitive::Polygon);
  auto towards = [&](const Coords3& p) {
    return camera ? Coords3{-p[0], -p[1], -p[2]} : towardsViewerAt0;
  };
  auto floorSel = [&](Coords3 c) {
    if (s.sel)
      for (std::size_t k = 0; k < 3; ++k) c[k] = std::max(c[k], 0.3 * s.base[k]);
    return c;
  };
  if (!s.lit) {
    GlSmoothShading(false);
    GlColour(s.base[0], s.base[1], s.base[2]);
  } else if (!s.smooth) {
    GlSmoothShading(false);
    Coords3 centre{};
    for (const Coords3& p : positions)
      for (std::size_t k = 0; k < 3; ++k) centre[k] += p[k] / double(positions.size());
    const Coords3 c = floorSel(PreviewLitColour(centre, facetNormal, towards(centre), s.base));
    GlColour(c[0], c[1], c[2]);
  } else {
    GlSmoothShading(true);
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (s.lit && s.smooth) {
      const Coords3& n = normals[k];
      const bool zero = n[0] == 0 && n[1] == 0 && n[2] == 0;
      const Coords3 c = floorSel(PreviewLitColour(positions[k], zero ? facetNormal : n, towards(positions[k]), s.base));
      GlColour(c[0], c[1], c[2]);
    }
    GlVertex(vertices[k][0], vertices[k][1], vertices[k][2]);
  }
  GlEnd();
  GlSmoothShading(false);
  if (s.seeThrough) GlPolygonStipple(0);
  GlColour(s.wire[0], s.wire[1], s.wire[2]);
}

void EmitLines(const std::vector<std::array<std::int32_t, 3>>& v, std::uint8_t hiddenBits, bool all) {
  const std::size_t count = v.size();
  if (all) {
    GlBegin(GlPrimitive::LineLoop);
    for (const auto& p : v) GlVertex(p[0], p[1], p[2] + 1);
    GlEnd();
    return;
  }
  GlBegin(GlPrimitive::Lines);
  for (std::size_t k = 0; k < count; ++k) {
    if ((hiddenBits >> k) & 1) continue;
    const auto& a = v[k];
    const auto& b = v[(k + 1) % count];
    GlVertex(a[0], a[1], a[2] + 1);
    GlVertex(b[0], b[1], b[2] + 1);
  }
  GlEnd();
}

Coords3 AxisViewTowardsViewer(int kind) {
  switch (kind) {
    case 1: return {0, 0, -1};
    case 2: return {0, 1, 0};
    case 3: return {1, 0, 0};
    case 4: return {0, 0, 1};
    case 5: return {0, -1, 0};
    case 6: return {-1, 0, 0};
    default: return {0, 0, 1};
  }
}

bool Skipped(const ViewportRecord& view, int o) {
  return (view.BonesHidden != 0 && IsBoneObject(o)) || (view.SkinHidden != 0 && IsSkinObject(o));
}

void DrawShadedMarkers(int o, const ColourReal& wire) {
  if (SelectionMode != 1 || IsBoneObject(o)) return;
  const auto object = std::size_t(o);
  GlColour(wire[0], wire[1], wire[2]);
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object] && p > 0; ++p) {
    const auto i = std::size_t(p);
    if (PointMark[i] == 255) continue;
    GlSquare(PointScreenX[i], PointScreenY[i], 1, PointScreenDepth[i] + 2);
  }
}

}  // namespace

void DrawAxisShadedGl() {
  const ViewportRecord& view = Record();
  const int mode = view.DisplayMode;
  const bool lit = mode == 3 || mode == 4;
  GlSetAxisProjection(view.ClientWidth, view.ClientHeight);
  GlClearDepth();
  FillGlViewBackground(true);
  if (lit) CollectPreviewLights(false);
  PrepareObjectsForViewport(PrepView(view, CurrentViewKind, false));
  const Coords3 towardsViewer = AxisViewTowardsViewer(CurrentViewKind);
  const int group = CurrentObjectGroup;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0 || Skipped(view, o)) continue;
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool other = RunningEditorMode() == BoneEditorMode && !IsBoneObject(o) && !IsSkinObject(o);
    ShadedObject s;
    s.object = o;
    s.lit = lit;
    s.smooth = lit && mode == 4 && ObjectRecords[object].SmoothShading != 0;
    s.fill = !hidden && !other;
    s.seeThrough = IsSkinObject(o) && (view.SkinTransparency != 0 || RunningEditorMode() == BoneEditorMode);
    s.wire = hidden ? FadedColour(ObjectWireColour(o)) : ObjectWireColour(o);
    const Coords3 base = PreviewBaseColour(o);
    const bool subsel = CurrentFrame == 0 && ObjectHasSubSelection[object] == 1 && group >= 1 &&
                        group <= ObjectGroupCount && ObjectSelectedInGroup[object][std::size_t(group)] == 1;
    const bool selfacets = subsel && SelectionMode == 2;
    GlColour(s.wire[0], s.wire[1], s.wire[2]);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      const auto a = std::size_t(corners[0]), b = std::size_t(corners[1]), c = std::size_t(corners[2]);
      const std::int64_t facing = std::int64_t(PointScreenX[b] - PointScreenX[a]) * (PointScreenY[c] - PointScreenY[b]) -
                                  std::int64_t(PointScreenX[c] - PointScreenX[b]) * (PointScreenY[b] - PointScreenY[a]);
      if (ObjectOpen[object] == 0 && facing <= 0) continue;
      s.sel = selfacets && (FacetFlags[facet] & 1) != 0;
      s.base = base;
      if (s.sel) SelectedFacetColour(s.base[0], s.base[1], s.base[2]);
      std::vector<Coords3> positions, normals;
      std::vector<std::array<std::int32_t, 3>> vertices;
      for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(corners[k]);
        positions.push_back({PointDisplayX[i], PointDisplayY[i], PointDisplayZ[i]});
        vertices.push_back({PointScreenX[i], -PointScreenY[i], PointScreenDepth[i]});
        normals.push_back(s.smooth && FacetSmoothOff[facet] == 0 ? CornerNormal(facet, k, false) : Coords3{});
      }
      const Coords3 facetNormal = Cross(Sub(positions[1], positions[0]), Sub(positions[2], positions[0]));
      if (s.fill) EmitShadedPolygon(s, positions, vertices, normals, facetNormal, towardsViewer, false);
      const bool all = view.ShadedLines == 3 || s.sel;
      if (all || view.ShadedLines == 2 || hidden || other)
        EmitLines(vertices, all ? 0 : FacetEdgeLines[facet], all);
    }
    if (!hidden && !other) DrawShadedMarkers(o, s.wire);
  }
}

void DrawOpenGlPreview() {
  const ViewportRecord& view = Record();
  const int mode = view.DisplayMode;
  const bool lit = mode == 3 || mode == 4;
  const int w = RegionWidth(DrawRegion[0]), h = RegionHeight(DrawRegion[0]);
  GlSetCameraProjection(w, h);
  GlDepthTest(true);
  GlClearDepth();
  FillGlViewBackground(false);
  GlPointSize(3);
  // World-space normals: OpenGL turns them with the camera.
  PrepareObjectsForViewport(PrepView(view, -1, false));
  TransformDrawnPointsToCamera();
  if (lit) CollectPreviewLights(true);
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0 || Skipped(view, o)) continue;
    if (ObjectRecords[object].InvisibleToCamera != 0 || ObjectRecords[object].HiddenInViewportRender != 0) continue;
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool ghost = RunningEditorMode() == BoneEditorMode && !IsBoneObject(o) && !IsSkinObject(o);
    ShadedObject s;
    s.object = o;
    s.lit = lit;
    s.smooth = lit && mode == 4 && !hidden && !ghost && ObjectRecords[object].SmoothShading != 0;
    s.fill = !hidden && !ghost;
    s.seeThrough = IsSkinObject(o) && (view.SkinTransparency != 0 || RunningEditorMode() == BoneEditorMode);
    s.wire = hidden ? FadedColour(ObjectWireColour(o)) : ObjectWireColour(o);
    s.base = PreviewBaseColour(o);
    GlColour(s.wire[0], s.wire[1], s.wire[2]);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      std::vector<Coords3> in, normalsIn;
      for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(corners[k]);
        in.push_back({PointCameraX[i], PointCameraY[i], PointCameraZ[i]});
        normalsIn.push_back(s.smooth && FacetSmoothOff[facet] == 0 ? CornerNormal(facet, k, true) : Coords3{});
      }
      if (!(in[0][2] > 1) && !(in[1][2] > 1) && !(in[2][2] > 1)) continue;
      const Coords3 n = Cross(Sub(in[1], in[0]), Sub(in[2], in[0]));
      const double d = n[0] * in[0][0] + n[1] * in[0][1] + n[2] * in[0][2];
      if (ObjectOpen[object] == 0 && !(d < 0)) continue;
      // Cut at the near plane; the cut edges are never drawn as lines.
      std::vector<Coords3> positions, normals;
      std::uint8_t edgeBits = 0;
      const std::uint8_t facetBits = FacetEdgeLines[facet];
      for (std::size_t k = 0; k < 3; ++k) {
        const Coords3& p = in[k];
        const Coords3& q = in[(k + 1) % 3];
        const bool pIn = p[2] >= 1.001, qIn = q[2] >= 1.001;
        if (pIn) {
          positions.push_back(p);
          normals.push_back(normalsIn[k]);
          if ((facetBits >> k) & 1) edgeBits = std::uint8_t(edgeBits | (1u << (positions.size() - 1)));
        }
        if (pIn != qIn) {
          const double t = (1.001 - p[2]) / (q[2] - p[2]);
          positions.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), 1.001});
          normals.push_back(normalsIn[k]);
          // The edge leaving the crossing: along the old edge when entering, a
          // cut edge when leaving.
          if (pIn || ((facetBits >> k) & 1)) edgeBits = std::uint8_t(edgeBits | (1u << (positions.size() - 1)));
        }
      }
      if (positions.size() < 3) continue;
      std::vector<std::array<std::int32_t, 3>> vertices;
      for (const Coords3& p : positions) {
        std::int32_t sx = 0, sy = 0;
        ProjectCameraPointUnchecked(p[0], p[1], p[2], sx, sy);
        vertices.push_back({sx, -sy, 1 - std::int32_t(std::nearbyint(p[2]))});
      }
      if (s.fill) EmitShadedPolygon(s, positions, vertices, normals, n, {0, 0, 0}, true);
      const bool all = view.ShadedLines == 3;
      if (all || view.ShadedLines == 2 || hidden || ghost) EmitLines(vertices, all ? 0 : edgeBits, all);
    }
  }
  DrawLightSymbolsCameraView(false);
  DrawMotionPathsCameraView();
  GlDepthTest(false);
  GlFinishView();
}

}  // namespace hv
