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
#include "viewport/facet_shading.h"
#include "viewport/gl_draw.h"
#include "viewport/motion_paths.h"
#include "viewport/object_colours.h"
#include "viewport/overlays.h"
#include "viewport/polygon_fill.h"
#include "viewport/preview_lighting.h"
#include "viewport/shaded_view.h"
#include "viewport/shading_state.h"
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
  // The nine lists run corner by corner, three axes each: corner 2's y is list 7, indexed by
  // facet. A zero normal is not transformed, because callers take exact zeros as the sign that
  // there is none.
  Coords3 n{FacetCornerNormals[std::size_t(3 * k)][f], FacetCornerNormals[std::size_t(3 * k + 1)][f],
            FacetCornerNormals[std::size_t(3 * k + 2)][f]};
  if (camera && (n[0] != 0 || n[1] != 0 || n[2] != 0)) TransformPoint(n[0], n[1], n[2]);
  return n;
}

// The drawing state handed from the draw loops to EmitShadedPolygon. The flags and wire colour are
// set once per object, except sel; base, transparency, texture, uvq and look are renewed by
// TakeFacetLook for each filled facet.
struct GlObjectDraw {
  int object = 0;
  bool lit = false, smooth = false, fill = true, seeThrough = false, sel = false;
  Coords3 base{};
  ColourReal wire{};
  // The facet in hand: its transparency (screened when untextured) and
  // its texture (0 none) with a texture position (u, v, 1 / distance) per
  // vertex.
  double transparency = 0;
  unsigned texture = 0;
  std::vector<Coords3> uvq;
  ShadedFacetLook look;  // the highlight and gleam the lit modes add
};

// The textures of one OpenGL draw: one per bitmap and look, each texel
// shown as the software fillers show it (the colour key, the alpha map
// and the fade baked in; what they screen out is left out by the alpha
// test, in the same screen-door pattern laid over the bitmap).
class GlTextureSet {
 public:
  GlTextureSet() = default;
  // The set owns its texture names and deletes them when the draw ends; a copy would delete the
  // same names again.
  GlTextureSet(const GlTextureSet&) = delete;
  GlTextureSet& operator=(const GlTextureSet&) = delete;
  ~GlTextureSet() {
    for (const Made& m : made_) GlDeleteTexture(m.name);
  }
  unsigned For(const ShadedFacetLook& look) {
    if (!look.Textured || look.Texture == nullptr || look.TextureWidth <= 0 || look.TextureHeight <= 0) return 0;
    for (const Made& m : made_)
      if (Same(m.look, look)) return m.name;
    made_.push_back({look, Make(look)});
    return made_.back().name;
  }

 private:
  struct Made {
    ShadedFacetLook look;
    unsigned name;
  };
  // Bitmaps are compared by address, not by content. A look field that alters the baked texels has
  // to be compared here, or two different looks would be given the same texture.
  static bool Same(const ShadedFacetLook& a, const ShadedFacetLook& b) {
    return a.Texture == b.Texture && a.TextureWidth == b.TextureWidth && a.TextureHeight == b.TextureHeight &&
           a.Transparency == b.Transparency && a.KeyOn == b.KeyOn && a.KeyColour == b.KeyColour &&
           a.KeyTolerance == b.KeyTolerance && a.AlphaMap == b.AlphaMap && a.AlphaWidth == b.AlphaWidth &&
           a.AlphaHeight == b.AlphaHeight && a.BaseColour == b.BaseColour &&
           a.BaseTransparency == b.BaseTransparency && a.FadeOn == b.FadeOn && a.Fade == b.Fade;
  }
  // The texel's position as the fillers' wrap rule reads it back.
  static double TexelPosition(int k, int size) {
    // For size 5, k = 2 gives 0.5, while k = 0 and k = 4 are held just inside 0 and 1. A size of 1
    // is handled apart, as it would divide by zero.
    return size > 1 ? std::clamp(double(k) / (size - 1), 1e-9, 1 - 1e-9) : 1e-9;
  }
  static unsigned Make(const ShadedFacetLook& look) {
    ShadeContext c{};
    c.Flags = 0;
    SetFacetTextureLook(c, look);
    // DrawSeeThrough is shared state, so it is switched off only for the bake and then put back.
    // See-through skins get their screen from the polygon stipple in EmitShadedPolygon instead of
    // from the texels.
    const std::uint8_t seeThrough = DrawSeeThrough;
    DrawSeeThrough = 0;
    const int w = look.TextureWidth, h = look.TextureHeight;
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TexturedPixel p = ShadeTexturedPixel(c, TexelPosition(x, w), TexelPosition(y, h), 1, 1, 1, x, y);
        std::uint8_t* out = &rgba[4 * (std::size_t(y) * std::size_t(w) + std::size_t(x))];
        out[0] = p.Colour.Red, out[1] = p.Colour.Green, out[2] = p.Colour.Blue;
        out[3] = p.Drawn ? 255 : 0;
      }
    DrawSeeThrough = seeThrough;
    return GlCreateTexture(rgba.data(), w, h);
  }
  std::vector<Made> made_;
};

// The screen-door level of an untextured facet of colour c (0..1) and
// transparency t, as the software fillers choose it.
int TransparencyStipple(const Coords3& c, double t) {
  // White at transparency 0.6 gives a level near 0.6 and stipple 3, while a dark facet of 0.1 per
  // channel at 0.5 gives 0.25, rounded to 0, and stays solid. Only from a level of 0.995 up is 6
  // used. The negated test also sends NaN to 0.
  if (!(t > 0)) return 0;
  const double level = (c[0] + c[1] + c[2]) * 0.33333333 * t;
  return level >= 0.995 ? 6 : int(std::lround(level * 5));
}

// Fills the facet's look into s: colour, transparency, texture.
void TakeFacetLook(GlObjectDraw& s, int facet, GlTextureSet& textures) {
  ShadedFacetLook look;
  (ShadedFacetLookOf != nullptr ? ShadedFacetLookOf : ShadedFacetLookOfMaterial)(s.object, FacetFlags[std::size_t(facet)], look);
  // Has to come before textures.For, which returns 0 for an untextured look and so selects the
  // plain colour below.
  if (ShadedTexturesOn == 0) look.Textured = false;
  s.transparency = look.Transparency;
  s.look = look;
  s.texture = textures.For(look);
  // A textured facet starts from white, as its colour is already in the texels.
  s.base = s.texture != 0 ? Coords3{1, 1, 1} : Coords3{look.Colour[0], look.Colour[1], look.Colour[2]};
  s.uvq.clear();
  if (s.texture == 0) return;
  const auto& uv = look.SlotUv ? FacetUvB : FacetUvA;
  // The third value stays 1 for axis views; DrawOpenGlPreview replaces it with 1 / Z after
  // clipping.
  for (int k = 0; k < 3; ++k)
    s.uvq.push_back({uv[std::size_t(2 * k)][std::size_t(facet)], uv[std::size_t(2 * k + 1)][std::size_t(facet)], 1});
}

// One facet: world (axis) or camera positions of its polygon, the screen
// vertices to send, and whether the facet was turned away.
void EmitShadedPolygon(const GlObjectDraw& s, const std::vector<Coords3>& positions,
                       const std::vector<std::array<std::int32_t, 3>>& vertices,
                       const std::vector<Coords3>& normals, const Coords3& facetNormal,
                       const Coords3& towardsViewerAt0, bool camera) {
  const std::size_t count = vertices.size();
  const bool textured = s.texture != 0 && s.uvq.size() == count;
  Coords3 centre{};
  for (const Coords3& p : positions)
    for (std::size_t k = 0; k < 3; ++k) centre[k] += p[k] / double(positions.size());
  // The lighting's direction from the eye to a point.
  auto view = [&](const Coords3& p) {
    // In camera space the eye is the origin, so the point itself is the direction. Axis views look
    // the same way everywhere, against towardsViewerAt0.
    const Coords3 d = camera ? p : Coords3{-towardsViewerAt0[0], -towardsViewerAt0[1], -towardsViewerAt0[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return length > 1e-9 ? Coords3{d[0] / length, d[1] / length, d[2] / length} : Coords3{0, 0, 1};
  };
  // The back of an open surface is lit as its front.
  const Coords3 viewAtCentre = view(centre);
  // A positive product means the normal points away from the viewer: a view of (0, 0, 1) and a
  // normal of (0, 0, 2) give 2, and the normal is reversed. The sign is found once at the centre
  // and used for the corner normals too, so the corners of a facet turn together.
  const double side = facetNormal[0] * viewAtCentre[0] + facetNormal[1] * viewAtCentre[1] + facetNormal[2] * viewAtCentre[2];
  const double turn = side > 0 ? -1 : 1;
  auto turned = [&](const Coords3& n) { return Coords3{n[0] * turn, n[1] * turn, n[2] * turn}; };
  auto floorSel = [&](Coords3 c) {
    // A selected facet keeps at least 30% of its base colour in each channel, so it stays visible
    // where little light falls.
    if (s.sel)
      for (std::size_t k = 0; k < 3; ++k) c[k] = std::max(c[k], 0.3 * s.base[k]);
    return c;
  };
  auto lit = [&](const Coords3& p, const Coords3& n) {
    return floorSel(PreviewLitColour(1, s.object, p, view(p), turned(n), s.base, s.look));
  };
  const Coords3 flat = s.lit ? lit(centre, facetNormal) : s.base;
  // The screen follows the colour before the light, as in the software
  // views.
  const int stipple = s.seeThrough ? 2 : textured ? 0 : TransparencyStipple(s.base, s.transparency);
  // See-through skins use level 2 even when textured; otherwise a textured facet has no stipple,
  // because its transparency is baked into the texels.
  if (stipple != 0) GlPolygonStipple(stipple);
  if (textured) GlTexturing(s.texture);
  // A facet without corner normals (no smooth neighbour) is lit flat, as
  // the software path lights it.
  const bool smooth = s.lit && s.smooth && std::any_of(normals.begin(), normals.end(), [](const Coords3& n) {
    return n[0] != 0 || n[1] != 0 || n[2] != 0;
  });
  // The shade model is set outside the primitive: GL ignores it inside.
  GlSmoothShading(smooth);
  // Clipping can leave more than three vertices. They still form a convex polygon, which OpenGL's
  // polygon primitive requires.
  GlBegin(count == 3 ? GlPrimitive::Triangles : GlPrimitive::Polygon);
  if (!smooth) GlColour(flat[0], flat[1], flat[2]);
  for (std::size_t k = 0; k < count; ++k) {
    // OpenGL attaches the current texture coordinate and colour to a vertex when it is sent, so
    // both are set before GlVertex.
    if (textured) GlTexCoord(s.uvq[k][0], s.uvq[k][1], s.uvq[k][2]);
    if (smooth) {
      const Coords3& n = normals[k];
      const bool zero = n[0] == 0 && n[1] == 0 && n[2] == 0;
      const Coords3 c = lit(positions[k], zero ? facetNormal : n);
      GlColour(c[0], c[1], c[2]);
    }
    GlVertex(vertices[k][0], vertices[k][1], vertices[k][2]);
  }
  GlEnd();
  GlSmoothShading(false);
  if (textured) GlTexturing(0);
  if (stipple != 0) GlPolygonStipple(0);
  // EmitLines sets no colour of its own, so the wire colour is put back for the lines that follow
  // the fill.
  GlColour(s.wire[0], s.wire[1], s.wire[2]);
}

void EmitLines(const std::vector<std::array<std::int32_t, 3>>& v, std::uint8_t hiddenBits, bool all) {
  const std::size_t count = v.size();
  if (all) {
    GlBegin(GlPrimitive::LineLoop);
    // Depth grows towards the viewer, so the + 1 lifts the line just in front of its own facet.
    for (const auto& p : v) GlVertex(p[0], p[1], p[2] + 1);
    GlEnd();
    return;
  }
  GlBegin(GlPrimitive::Lines);
  for (std::size_t k = 0; k < count; ++k) {
    // Bit k hides the edge from vertex k to the next, the last one closing the loop: for a
    // triangle, a mask of 5 leaves only the edge from 1 to 2.
    if ((hiddenBits >> k) & 1) continue;
    const auto& a = v[k];
    const auto& b = v[(k + 1) % count];
    GlVertex(a[0], a[1], a[2] + 1);
    GlVertex(b[0], b[1], b[2] + 1);
  }
  GlEnd();
}

// Unit vector from the scene to the viewer. Kinds three apart look from opposite sides, and a kind
// outside 1 to 6 is treated as 4.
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
    // Two depth steps forward put the markers in front of the facet lines, which are raised by
    // one.
    GlSquare(PointScreenX[i], PointScreenY[i], 1, PointScreenDepth[i] + 2);
  }
}

}  // namespace

// Draws an axis view object by object, with back faces judged on the projected points. The lights
// are collected and the objects prepared before the loop, because the loop reads the screen
// positions, depths and normals that preparation leaves.
void DrawAxisShadedGl() {
  const ViewportRecord& view = Record();
  const int mode = view.DisplayMode;
  const bool lit = mode == 3 || mode == 4;
  GlSetAxisProjection(view.ClientWidth, view.ClientHeight);
  GlClearDepth();
  GlFillsBehindLines(true);
  FillGlViewBackground(true);
  if (lit) CollectPreviewLights(false);
  PrepareObjectsForViewport(PrepView(view, CurrentViewKind, false), RunOnShadingThreads);
  const Coords3 towardsViewer = AxisViewTowardsViewer(CurrentViewKind);
  const int group = CurrentObjectGroup;
  ShadedTexturesOn = view.Textures != 0 ? 1 : 0;
  GlTextureSet textures;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0 || Skipped(view, o)) continue;
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool other = RunningEditorMode() == BoneEditorMode && !IsBoneObject(o) && !IsSkinObject(o);
    GlObjectDraw s;
    s.object = o;
    s.lit = lit;
    s.smooth = lit && mode == 4 && ObjectRecords[object].SmoothShading != 0;
    // Hidden objects, and those that are neither bone nor skin while bones are edited, are shown
    // by their lines alone.
    s.fill = !hidden && !other;
    s.seeThrough = IsSkinObject(o) && (view.SkinTransparency != 0 || RunningEditorMode() == BoneEditorMode);
    s.wire = hidden ? FadedColour(ObjectWireColour(o)) : ObjectWireColour(o);
    const bool subsel = CurrentFrame == 0 && ObjectHasSubSelection[object] == 1 && group >= 1 &&
                        group <= ObjectGroupCount && ObjectSelectedInGroup[object][std::size_t(group)] == 1;
    const bool selfacets = subsel && SelectionMode == 2;
    GlColour(s.wire[0], s.wire[1], s.wire[2]);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      const auto a = std::size_t(corners[0]), b = std::size_t(corners[1]), c = std::size_t(corners[2]);
      // Twice the signed screen area: (0, 0), (10, 0), (10, 10) give 100 and are kept, while (10,
      // -10) as third corner gives -100. Closed objects lose back and edge-on facets here; open
      // ones keep both sides.
      const std::int64_t facing = std::int64_t(PointScreenX[b] - PointScreenX[a]) * (PointScreenY[c] - PointScreenY[b]) -
                                  std::int64_t(PointScreenX[c] - PointScreenX[b]) * (PointScreenY[b] - PointScreenY[a]);
      if (ObjectOpen[object] == 0 && facing <= 0) continue;
      s.sel = selfacets && (FacetFlags[facet] & 1) != 0;
      if (s.fill) TakeFacetLook(s, f, textures);
      // Follows TakeFacetLook, which would otherwise overwrite the selection colour in base.
      if (s.sel) SelectedFacetColour(s.base[0], s.base[1], s.base[2]);
      std::vector<Coords3> positions, normals;
      std::vector<std::array<std::int32_t, 3>> vertices;
      for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(corners[k]);
        positions.push_back({PointDisplayX[i], PointDisplayY[i], PointDisplayZ[i]});
        // Screen y counts downwards and OpenGL's upwards, hence the sign.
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
  GlFillsBehindLines(false);
}

// Draws the camera view, clipping and projecting each facet inside the loop. The display points
// hold camera space between the two swaps, so a return added between them would have to swap back
// first.
void DrawOpenGlPreview() {
  const ViewportRecord& view = Record();
  const int mode = view.DisplayMode;
  const bool lit = mode == 3 || mode == 4;
  const int w = RegionWidth(DrawRegion[0]), h = RegionHeight(DrawRegion[0]);
  GlSetCameraProjection(w, h);
  GlDepthTest(true);
  GlClearDepth();
  GlFillsBehindLines(true);
  FillGlViewBackground(false);
  GlPointSize(3);
  // World-space normals: OpenGL turns them with the camera.
  PrepareObjectsForViewport(PrepView(view, -1, false), RunOnShadingThreads);
  TransformDrawnPointsToCamera();
  if (lit) CollectPreviewLights(true);
  // Camera space in the display points meanwhile, as the lighting reads
  // an area light's points there.
  SwapDrawnPointsWithCameraSpace();
  ShadedTexturesOn = view.Textures != 0 ? 1 : 0;
  GlTextureSet textures;
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    if (ObjectRenderFlag[object] == 0 || Skipped(view, o)) continue;
    if (ObjectRecords[object].InvisibleToCamera != 0 || ObjectRecords[object].HiddenInViewportRender != 0) continue;
    const bool hidden = IsObjectHiddenAtFrame(o);
    const bool ghost = RunningEditorMode() == BoneEditorMode && !IsBoneObject(o) && !IsSkinObject(o);
    GlObjectDraw s;
    s.object = o;
    s.lit = lit;
    s.smooth = lit && mode == 4 && !hidden && !ghost && ObjectRecords[object].SmoothShading != 0;
    s.fill = !hidden && !ghost;
    s.seeThrough = IsSkinObject(o) && (view.SkinTransparency != 0 || RunningEditorMode() == BoneEditorMode);
    s.wire = hidden ? FadedColour(ObjectWireColour(o)) : ObjectWireColour(o);
    GlColour(s.wire[0], s.wire[1], s.wire[2]);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object] && f > 0; ++f) {
      const auto facet = std::size_t(f);
      const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      std::vector<Coords3> in, normalsIn;
      for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(corners[k]);
        in.push_back({PointDisplayX[i], PointDisplayY[i], PointDisplayZ[i]});
        normalsIn.push_back(s.smooth && FacetSmoothOff[facet] == 0 ? CornerNormal(facet, k, true) : Coords3{});
      }
      // Dropped only when all three corners lie at or behind z = 1; a facet that crosses the plane
      // goes on to the clipper.
      if (!(in[0][2] > 1) && !(in[1][2] > 1) && !(in[2][2] > 1)) continue;
      const Coords3 n = Cross(Sub(in[1], in[0]), Sub(in[2], in[0]));
      // The eye is the origin, so a negative product means the facet faces it: (0, 0, 10), (0, 1,
      // 10), (1, 0, 10) have normal (0, 0, -1) and give -10. Screen positions cannot serve here,
      // as a corner may lie behind the eye.
      const double d = n[0] * in[0][0] + n[1] * in[0][1] + n[2] * in[0][2];
      if (ObjectOpen[object] == 0 && !(d < 0)) continue;
      if (s.fill) TakeFacetLook(s, f, textures);
      // The coordinates are set aside because the clipped polygon may have another vertex count,
      // and uvq must match it for texturing to stay on.
      const std::vector<Coords3> uvIn = s.uvq;
      s.uvq.clear();
      // Cut to the view cone by the one clipper, the corner normals and
      // texture coordinates carried; the edges the cut makes are never
      // drawn as lines.
      const bool withUv = uvIn.size() == 3;
      ClipPolygon cut;
      cut.Count = 3;
      for (int k = 0; k < 3; ++k) {
        cut.X[k] = in[std::size_t(k)][0], cut.Y[k] = in[std::size_t(k)][1], cut.Z[k] = in[std::size_t(k)][2];
        for (int c = 0; c < 3; ++c) cut.Carry3[k][c] = normalsIn[std::size_t(k)][std::size_t(c)];
        cut.Carry2[k][0] = withUv ? uvIn[std::size_t(k)][0] : 0;
        cut.Carry2[k][1] = withUv ? uvIn[std::size_t(k)][1] : 0;
      }
      cut.EdgeMask = FacetEdgeLines[facet];
      if (!ClipPolygonToViewCone(ViewportView, cut)) continue;
      std::vector<Coords3> positions, normals;
      const std::uint8_t edgeBits = cut.EdgeMask;
      for (int k = 0; k < cut.Count; ++k) {
        positions.push_back({cut.X[k], cut.Y[k], cut.Z[k]});
        normals.push_back({cut.Carry3[k][0], cut.Carry3[k][1], cut.Carry3[k][2]});
        // The vertices are sent already projected, so the distance goes along separately; Z = 4
        // gives 0.25. The clipped Z is used, as new vertices have distances of their own.
        if (withUv) s.uvq.push_back({cut.Carry2[k][0], cut.Carry2[k][1], 1 / cut.Z[k]});
      }
      if (positions.size() < 3) continue;
      std::vector<std::array<std::int32_t, 3>> vertices;
      for (const Coords3& p : positions) {
        std::int32_t sx = 0, sy = 0;
        ProjectCameraPointUnchecked(p[0], p[1], p[2], sx, sy);
        // Nearer points get larger depths: Z = 50 gives -49 and Z = 100 gives -99.
        vertices.push_back({sx, -sy, 1 - std::int32_t(std::nearbyint(p[2]))});
      }
      if (s.fill) EmitShadedPolygon(s, positions, vertices, normals, n, {0, 0, 0}, true);
      const bool all = view.ShadedLines == 3;
      if (all || view.ShadedLines == 2 || hidden || ghost) EmitLines(vertices, all ? 0 : edgeBits, all);
    }
  }
  // Undoes the swap made before the loop, so the light symbols and motion paths find the display
  // points as they were.
  SwapDrawnPointsWithCameraSpace();
  GlFillsBehindLines(false);
  DrawLightSymbolsCameraView(false);
  DrawMotionPathsCameraView();
  GlDepthTest(false);
  GlFinishView();
}

}  // namespace hv
