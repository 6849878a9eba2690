#include "viewport/facet_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/scene.h"
#include "ui/interface_scheme.h"
#include "viewport/camera_projection.h"
#include "viewport/fill_local.h"
#include "viewport/object_colours.h"
#include "viewport/polygon_fill.h"
#include "viewport/raster.h"
#include "viewport/scan_camera.h"
#include "viewport/shading_state.h"
#include "viewport/viewport_records.h"

namespace hv {

// Contents: depth and lighting / the two meshes / camera facets / axis facets /
// screen clipping

namespace {

using Vec = std::array<double, 3>;

// ---- Depth and lighting ------------------------------------------------------------

std::int32_t ClampDepth(double scaled) {
  if (!(scaled > -2147483647.0)) return -2147483647;
  if (scaled >= 2147483647.0) return 2147483647;
  return static_cast<std::int32_t>(std::llround(scaled));
}

std::int32_t BiasedDepth(std::int32_t z) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(z) + DepthBias, 2147483647));
}

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Unit(const Vec& v) {
  const double length = std::sqrt(Dot(v, v));
  if (length <= 1e-9) return {0, 0, 0};
  return {v[0] / length, v[1] / length, v[2] / length};
}

// The look of the last facet a thread asked for. The material's look
// depends on the object and the facet's flag word alone, and neighbouring
// facets mostly share both; the base colour hook is asked per facet.
struct KeptLook {
  std::uint32_t Serial = 0;
  int Source = -1;  // 0 the material, 1 the base colour, 2 neither
  std::int32_t Object = 0;
  std::uint32_t Key = 0;  // the flag word, or the facet for the base colour
  bool Plain = false;     // the view shows no bitmap of it
  ShadedFacetLook Look;
};
thread_local KeptLook LastLook;

// What facet f (flag word `flags`) of ShadedObject shows. The reference
// holds until the calling thread asks again.
const ShadedFacetLook& FacetLook(std::int32_t f, std::uint32_t flags) {
  KeptLook& kept = LastLook;
  const int source = ShadedFacetLookOf != nullptr ? 0 : ShadedBaseColour != nullptr ? 1 : 2;
  const std::uint32_t key = source == 0 ? flags : source == 1 ? std::uint32_t(f) : 0;
  const bool plain = ShadedWireOnly != 0 || ShadedTexturesOn == 0;
  if (kept.Serial == ShadedDrawSerial && kept.Serial != 0 && kept.Source == source && kept.Object == ShadedObject &&
      kept.Key == key && kept.Plain == plain && source != 1)
    return kept.Look;
  kept.Look = ShadedFacetLook{};
  if (source == 0) ShadedFacetLookOf(ShadedObject, flags, kept.Look);
  else if (source == 1) kept.Look.Colour = ShadedBaseColour(ShadedObject, f);
  if (plain) kept.Look.Textured = false;
  kept.Serial = ShadedDrawSerial, kept.Source = source, kept.Object = ShadedObject, kept.Key = key, kept.Plain = plain;
  return kept.Look;
}

// A light at the eye: what the views show while no light set is installed.
Vec Light(int thread, const Vec& position, const Vec& view, const Vec& normal, const Vec& colour,
          const ShadedFacetLook& look) {
  if (ShadedLighting != nullptr) return ShadedLighting(thread, position, view, normal, colour, look);
  const double facing = std::max(0.0, -Dot(normal, view));
  const double k = 0.25 + 0.75 * facing;
  return {std::min(colour[0] * k, 1.0), std::min(colour[1] * k, 1.0), std::min(colour[2] * k, 1.0)};
}

// ---- The two meshes -------------------------------------------------------------------
// A shader reads its facet from the object's own mesh (the scene arrays) or,
// in the subdivision pass, from the cached subdivided mesh the thread's
// ShadedSubdivision holds. Both give the corners in the view's space and a
// normal that is not of unit length.

// The unit normal a facet is lit with (turned round on the back of an open
// surface), made when first asked for: a smooth facet needs it only where a
// corner has no normal of its own, an unlit one never.
class FacetUnitNormal {
 public:
  FacetUnitNormal(const Vec& normal, bool flip) : normal_(normal), flip_(flip) {}
  const Vec& Get() const {
    if (!made_) {
      unit_ = Unit(normal_);
      if (flip_) unit_ = {-unit_[0], -unit_[1], -unit_[2]};
      made_ = true;
    }
    return unit_;
  }
  bool Flipped() const { return flip_; }

 private:
  Vec normal_;
  bool flip_;
  mutable bool made_ = false;
  mutable Vec unit_{};
};

// A corner's own normal is turned round with the facet's on the back of an
// open surface.
Vec UnitOrFacet(const Vec& n, const FacetUnitNormal& facetNormal) {
  if (n[0] == 0 && n[1] == 0 && n[2] == 0) return facetNormal.Get();
  const Vec u = Unit(n);
  return facetNormal.Flipped() ? Vec{-u[0], -u[1], -u[2]} : u;
}

struct BaseMesh {
  static constexpr bool Subdivided = false;
  static Vec Corners(std::int32_t f, Vec p[3]) {
    const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    for (int k = 0; k < 3; ++k) p[k] = {PointDisplayX[corner[k]], PointDisplayY[corner[k]], PointDisplayZ[corner[k]]};
    return Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
  }
  static bool Flat(std::int32_t f) { return FacetSmoothOff[f] != 0; }
  // The corners' pixels, from the draw's projection of every point when
  // it made one.
  static void Screen(std::int32_t f, const Vec p[3], ScreenPoint s[3]) {
    if (ShadedCameraScreen == nullptr) {
      for (int k = 0; k < 3; ++k) s[k] = ProjectCameraPoint(p[k][0], p[k][1], p[k][2]);
      return;
    }
    s[0] = ShadedCameraScreen[FacetV1[f]], s[1] = ShadedCameraScreen[FacetV2[f]], s[2] = ShadedCameraScreen[FacetV3[f]];
  }
  static Vec CornerNormal(std::int32_t f, int k, const FacetUnitNormal& facetNormal) {
    return UnitOrFacet({FacetCornerNormals[3 * k][f], FacetCornerNormals[3 * k + 1][f], FacetCornerNormals[3 * k + 2][f]},
                       facetNormal);
  }
  // The camera's view of corner k at p, made where the corner is lit: a
  // table of every point's view, made before the draw, cost a pass over
  // every point and 24 bytes a point written and read back at every frame,
  // which took longer than the corners' own roots and divisions.
  static Vec CornerView(std::int32_t, int, const Vec& p) { return Unit(p); }
  static std::uint32_t Flags(std::int32_t f) { return FacetFlags[f]; }
  static double Uv(std::int32_t f, bool setB, int i) { return (setB ? FacetUvB : FacetUvA)[std::size_t(i)][std::size_t(f)]; }
  static std::uint8_t HiddenEdges(std::int32_t f) { return FacetEdgeLines[f]; }
};

struct SubdividedMesh {
  static constexpr bool Subdivided = true;
  static Vec Corners(std::int32_t f, Vec p[3]) {
    const SubdivisionShading& m = *ShadedSubdivision;
    const std::int32_t* corner = m.Corners(f);
    for (int k = 0; k < 3; ++k) {
      const double* q = m.Points + 3 * std::size_t(corner[k]);
      p[k] = {q[0], q[1], q[2]};
    }
    return Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
  }
  static bool Flat(std::int32_t f) { return ShadedSubdivision->Flat[f] != 0; }
  static void Screen(std::int32_t, const Vec p[3], ScreenPoint s[3]) {
    for (int k = 0; k < 3; ++k) s[k] = ProjectCameraPoint(p[k][0], p[k][1], p[k][2]);
  }
  static Vec CornerNormal(std::int32_t f, int k, const FacetUnitNormal& facetNormal) {
    const float* n = ShadedSubdivision->CornerNormals + 9 * std::size_t(f) + 3 * std::size_t(k);
    return UnitOrFacet({n[0], n[1], n[2]}, facetNormal);
  }
  static Vec CornerView(std::int32_t, int, const Vec& p) { return Unit(p); }
  static std::uint32_t Flags(std::int32_t f) { return ShadedSubdivision->Flags(f); }
  static double Uv(std::int32_t f, bool setB, int i) { return ShadedSubdivision->Uv(f)[(setB ? 6 : 0) + i]; }
  // The edge flags of the control mesh do not reach the subdivided facets.
  static std::uint8_t HiddenEdges(std::int32_t) { return 0; }
};

template <class Mesh>
bool Smooth(std::int32_t f) {
  return ShadedWireOnly == 0 && ShadedSmooth != 0 && !Mesh::Flat(f);
}

// A picked facet of the base pass whose pick is shown: with the bone
// tool's skin points, one whose three corners are all picked.
bool PickShown(std::int32_t f) {
  if (ShadedShowSubSelection == 0) return false;
  if (ShadedSkinPoints != 0) return (PointFlags[FacetV1[f]] & PointFlags[FacetV2[f]] & PointFlags[FacetV3[f]] & 1u) != 0;
  return (FacetFlags[f] & 1u) != 0;
}

RasterRgb InterfaceRgb(int k) {
  const auto& c = InterfaceColourBytes[std::size_t(k)];
  return {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])};
}

// A vertex of a polygon being built: position, colour (light factors when
// textured) and texture coordinates.
struct Vertex {
  Vec P;
  Vec Colour;
  double U = 0, V = 0;
};

// The colours of the three corners by the display mode: flat ones all
// alike, smooth ones lit at each corner. A picked facet takes the
// selected-facet colour and, lit, never falls below 0.3 of it.
template <class Mesh>
void LightCorners(int thread, std::int32_t f, const Vec corners[3], const FacetUnitNormal& normal,
                  bool smooth, bool camera, bool picked, const ShadedFacetLook& look, Vertex out[3]) {
  // A textured facet is lit white: the colours become the texels' light
  // factors.
  Vec base = look.Textured ? Vec{1, 1, 1} : look.Colour;
  if (picked) SelectedFacetColour(base[0], base[1], base[2]);
  const bool setB = look.SlotUv;
  for (int k = 0; k < 3; ++k) {
    out[k].P = corners[k];
    out[k].U = look.Textured ? Mesh::Uv(f, setB, 2 * k) : 0;
    out[k].V = look.Textured ? Mesh::Uv(f, setB, 2 * k + 1) : 0;
  }
  const bool lit = ShadedFlatUnlit == 0;
  if (!lit) {
    for (int k = 0; k < 3; ++k) out[k].Colour = base;
    return;
  }
  auto floored = [&](Vec c) {
    if (picked)
      for (std::size_t k = 0; k < 3; ++k) c[k] = std::max(c[k], base[k] * 0.3);
    return c;
  };
  if (!smooth) {
    const Vec centre{(corners[0][0] + corners[1][0] + corners[2][0]) * 0.33333333,
                     (corners[0][1] + corners[1][1] + corners[2][1]) * 0.33333333,
                     (corners[0][2] + corners[1][2] + corners[2][2]) * 0.33333333};
    const Vec view = camera ? Unit(centre) : AxisViewDirection;
    const Vec c = floored(Light(thread, centre, view, normal.Get(), base, look));
    for (int k = 0; k < 3; ++k) out[k].Colour = c;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const Vec view = camera ? Mesh::CornerView(f, k, corners[k]) : AxisViewDirection;
    out[k].Colour = floored(Light(thread, corners[k], view, Mesh::CornerNormal(f, k, normal), base, look));
  }
}

// A channel 0..1 as a byte, rounded as std::lround rounds it, without the
// library call at every facet.
std::uint8_t ChannelByte(double channel) {
  return std::uint8_t(fill::RoundNonNegative(std::clamp(channel, 0.0, 1.0) * 255));
}

[[gnu::always_inline]] inline void SetFacetColour(ShadeContext& c, const Vec& colour) {
  c.FacetColour = {ChannelByte(colour[0]), ChannelByte(colour[1]), ChannelByte(colour[2])};
}

// The facet's screen: see-through objects through pattern 2, a transparent
// untextured facet by its colour before it is lit (`screenColour`: the
// material's, or the selected-facet colour of a picked facet) and its
// transparency, a transparent textured one per texel in the fillers. The
// light does not thin the screen: a glass facet turned from the lights is
// as see-through as one facing them.
void SetPlainTransparency(ShadeContext& c, const ShadedFacetLook& look, const Vec& screenColour) {
  c.Flags = 0;
  c.StippleIndex = 0;
  if (DrawSeeThrough != 0) {
    c.Flags |= PolygonTransparent;
    c.StippleIndex = 2;
  } else if (look.Transparency > 0) {
    c.Flags |= PolygonTransparent;
    if (!look.Textured) {
      const double t = (screenColour[0] + screenColour[1] + screenColour[2]) * 0.33333333 * look.Transparency;
      c.StippleIndex = t >= 0.995 ? 6 : std::int32_t(std::lround(t * 5));
    }
  }
}

// The facet's part of the hand-over: transparency, the bitmap of a textured
// facet and the vertex values the fillers read. `flatColour` is the lit
// colour of a flat facet (its light factors when textured); an untextured
// flat fill reads the facet colour alone, a smooth one the vertex colours.
// A picked facet's screen follows the selected-facet colour.
void SetFacetLook(ShadeContext& c, const ShadedFacetLook& look, const Vertex* polygon, int n, const Vec& flatColour,
                  bool smooth, bool picked) {
  c.Texture = nullptr;
  c.AlphaMap = nullptr;
  c.TextureTransparency = 0;
  Vec screenColour = look.Colour;
  if (picked) SelectedFacetColour(screenColour[0], screenColour[1], screenColour[2]);
  SetPlainTransparency(c, look, screenColour);
  if (!look.Textured) {
    if (!smooth) {
      SetFacetColour(c, flatColour);
      return;
    }
    for (int k = 0; k < n; ++k) {
      c.Red[k] = polygon[k].Colour[0] * 255, c.Green[k] = polygon[k].Colour[1] * 255,
      c.Blue[k] = polygon[k].Colour[2] * 255;
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    c.Red[k] = polygon[k].Colour[0], c.Green[k] = polygon[k].Colour[1], c.Blue[k] = polygon[k].Colour[2];
    c.TextureU[k] = polygon[k].U, c.TextureV[k] = polygon[k].V;
  }
  c.FacetLight = flatColour;
  SetFacetTextureLook(c, look);
}

}  // namespace

void SetFacetTextureLook(ShadeContext& c, const ShadedFacetLook& look) {
  c.Texture = look.Texture;
  c.TextureWidth = look.TextureWidth;
  c.TextureHeight = look.TextureHeight;
  c.TextureTransparency = DrawSeeThrough != 0 ? 0 : look.Transparency;
  c.BaseTransparency = look.BaseTransparency;
  c.BaseColour = {look.BaseColour[0], look.BaseColour[1], look.BaseColour[2]};
  if (look.KeyOn) {
    c.Flags |= PolygonColourKey;
    c.KeyColour = {look.KeyColour[0], look.KeyColour[1], look.KeyColour[2]};
    c.KeyTolerance = look.KeyTolerance;
  }
  if (look.AlphaMap != nullptr) {
    c.Flags |= PolygonAlphaMap;
    c.AlphaMap = look.AlphaMap;
    c.AlphaWidth = look.AlphaWidth;
    c.AlphaHeight = look.AlphaHeight;
  }
  if (look.FadeOn) {
    c.Flags |= PolygonFadeToWhite;
    c.FadeAmount = look.Fade;
  }
}

namespace {

// Edges are drawn on request, and always round a facet drawn as edges
// alone or a picked one.
bool EdgesDrawn(bool picked) { return ShadedEdgesAll != 0 || picked || ShadedWireOnly != 0 || ShadedEdgesVisible != 0; }

template <class Mesh>
bool EdgeDrawn(std::int32_t f, int edge, bool picked) {
  if (ShadedEdgesAll != 0 || picked) return true;
  if (ShadedWireOnly == 0 && ShadedEdgesVisible == 0) return false;
  return (Mesh::HiddenEdges(f) >> edge & 1) == 0;
}

// The see-through highlight of a picked facet of a subdivided object's
// control mesh: the thread's polygon filled flat in the selected-facet
// colour through the half-tone screen.
void ScreenPickedControlFacet(ShadeContext& c) {
  c.Flags = PolygonTransparent;
  c.StippleIndex = 2;
  c.Texture = nullptr;
  c.AlphaMap = nullptr;
  c.FacetColour = InterfaceRgb(7);
}

// ---- Camera facets -------------------------------------------------------------------

// Cuts the triangle to the cone of the view being shaded (ShadedProjection)
// with the one clipper the render uses, each corner's colour and texture
// coordinates carried along; up to eight vertices remain. `hidden` holds
// the triangle's hidden edges on entry (bit i the edge from corner i to
// corner i + 1) and the polygon's on return: what is left of an edge keeps
// its bit, and an edge the clip makes along a plane is hidden. The cut
// moves corners deep along the facet's edges, so the edges of a cut facet
// are drawn at the depth of its plane (EdgePlaneDepth below).
int ClipToViewCone(const Vertex in[3], Vertex out[PolygonVertexMax], std::uint8_t& hidden) {
  ClipPolygon polygon;
  polygon.Count = 3;
  for (int k = 0; k < 3; ++k) {
    polygon.X[k] = in[k].P[0], polygon.Y[k] = in[k].P[1], polygon.Z[k] = in[k].P[2];
    for (int c = 0; c < 3; ++c) polygon.Carry3[k][c] = in[k].Colour[c];
    polygon.Carry2[k][0] = in[k].U, polygon.Carry2[k][1] = in[k].V;
  }
  polygon.EdgeMask = hidden;
  if (!ClipPolygonToViewCone(ShadedProjection, polygon)) return 0;
  const int n = std::min(polygon.Count, PolygonVertexMax);
  for (int k = 0; k < n; ++k) {
    out[k].P = {polygon.X[k], polygon.Y[k], polygon.Z[k]};
    out[k].Colour = {polygon.Carry3[k][0], polygon.Carry3[k][1], polygon.Carry3[k][2]};
    out[k].U = polygon.Carry2[k][0], out[k].V = polygon.Carry2[k][1];
  }
  hidden = polygon.EdgeMask;
  return n;
}

}  // namespace

std::int32_t CameraVertexDepth(double z) { return ClampDepth(-(z - 0.5) * DepthScale); }

namespace {

// The normal of a picked facet: a dot at its centre in the selected-facet
// colour and a line 20 long along the normal in the normal colour.
void DrawPickedNormal(int thread, const Vec p[3], const Vec& normal) {
  const Vec centre{(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3,
                   (p[0][2] + p[1][2] + p[2][2]) / 3};
  ThreadFacetColour[thread] = InterfaceRgb(7);
  DrawCameraDotThread(thread, centre[0], centre[1], centre[2]);
  const double length = std::sqrt(Dot(normal, normal));
  if (!(length > 1e-9)) return;
  const double k = 20 / length;
  ThreadFacetColour[thread] = ShadedNormalColour;
  DrawCameraLineThread(thread, centre[0], centre[1], centre[2], centre[0] + normal[0] * k, centre[1] + normal[1] * k,
                       centre[2] + normal[2] * k);
}

// The rows and columns of the current viewport that the fill of an
// untextured polygon whose screen corners span `box` can write, cut to the
// calling thread's rows: the converters fill rows top..bottom - 1 between
// crossings that lie within the corners' columns.
struct ScreenBox {
  std::int32_t Left, Right, Top, Bottom;
};

ScreenBox BoxOf(const ScreenPoint s[3]) {
  return {std::min(std::min(s[0].X, s[1].X), s[2].X), std::max(std::max(s[0].X, s[1].X), s[2].X),
          std::min(std::min(s[0].Y, s[1].Y), s[2].Y), std::max(std::max(s[0].Y, s[1].Y), s[2].Y)};
}

// Asked twice of every facet a threaded view draws (as its strips are
// sorted and as it is shaded): kept in line with its callers.
[[gnu::always_inline]] inline bool FillsNothing(const ScreenBox& box) {
  const ShadedViewExtentRecord& v = ShadedViewExtent;
  if (box.Right < 0 || box.Left > v.Width - 1 || v.Width <= 0) return true;
  const std::int32_t first = std::max(std::max(box.Top, v.RowMin), std::max(std::int32_t(0), ThreadRowFirst));
  const std::int32_t last =
      std::min(std::min(std::min(box.Bottom, v.RowMax) - 1, v.Height - 1), ThreadRowLast);
  return last < first;
}

// Whether a facet's look is untextured whatever the material says.
bool LookIsPlain() { return ShadedWireOnly != 0 || ShadedTexturesOn == 0 || ShadedFacetLookOf == nullptr; }

// The shader's most common case, a facet drawn as its fill alone: in
// front of the near plane, untextured, neither picked nor outlined. The
// same colours, hand-over and fill as the general path below, without its
// vertex records; `box` holds the corners' pixels, already in the thread's
// polygon.
// Kept out of line so that a profile shows the lighting apart from the
// culling above it.
template <class Mesh>
[[gnu::noinline]] void ShadePlainCameraFacet(int thread, std::int32_t f, const Vec p[3], const Vec& normal, double facing, bool open,
                           const ScreenBox& box, const ShadedFacetLook& look) {
  ShadeContext& c = ShadeContexts[thread];
  const bool smooth = Smooth<Mesh>(f);
  const Vec& base = look.Colour;
  // The back of an open surface is lit as its front.
  const FacetUnitNormal unit(normal, open && facing > 0);
  Vec first = base;  // the colour of corner 1
  if (ShadedFlatUnlit == 0) {
    if (smooth) {
      // The corners' views and unit normals first: their divisions and
      // roots do not wait on one another's lighting.
      Vec view[3], normals[3];
      for (int k = 0; k < 3; ++k) view[k] = Mesh::CornerView(f, k, p[k]), normals[k] = Mesh::CornerNormal(f, k, unit);
      for (int k = 0; k < 3; ++k) {
        const Vec lit = Light(thread, p[k], view[k], normals[k], base, look);
        c.Red[k] = lit[0] * 255, c.Green[k] = lit[1] * 255, c.Blue[k] = lit[2] * 255;
        if (k == 0) first = lit;
      }
    } else {
      const Vec centre{(p[0][0] + p[1][0] + p[2][0]) * 0.33333333, (p[0][1] + p[1][1] + p[2][1]) * 0.33333333,
                       (p[0][2] + p[1][2] + p[2][2]) * 0.33333333};
      first = Light(thread, centre, Unit(centre), unit.Get(), base, look);
    }
  } else if (smooth) {
    for (int k = 0; k < 3; ++k) c.Red[k] = base[0] * 255, c.Green[k] = base[1] * 255, c.Blue[k] = base[2] * 255;
  }
  c.PlaneNormal = normal;
  c.PlaneD = facing;
  SetPlainTransparency(c, look, base);
  if (!smooth) SetFacetColour(c, first);
  FillProjectedCameraPolygon(thread, smooth, 3, box.Top, box.Bottom);
}

// The plane of a facet being shaded, for the depth of its edges.
struct EdgePlane {
  Vec Normal;
  double D;  // Normal . P for every point P of the plane
  const ViewProjection& View;
  std::int32_t Nearer;
};

// The depth of the plane's point seen at pixel (x, y), in front of it by
// the corner offset and Nearer steps; empty where the plane is seen edge on
// or behind the eye.
std::int32_t EdgePlaneDepth(const void* context, std::int32_t x, std::int32_t y) {
  const EdgePlane& e = *static_cast<const EdgePlane*>(context);
  const double f = e.View.FocalFactor;
  const double across = e.Normal[2] * f + e.Normal[0] * (x - e.View.ProjectionCentreX) +
                        e.Normal[1] * (e.View.ProjectionCentreY - y);
  if (!(std::abs(across) > 1e-9)) return EmptyDepth;
  const double z = e.D * f / across;
  if (!(z > 1e-5)) return EmptyDepth;
  return CameraVertexDepth(z) + e.Nearer;
}

template <class Mesh>
void ShadeCamera(int thread, std::int32_t f) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  const double facing = Dot(p[0], normal);
  const bool open = ObjectOpen[ShadedObject] != 0;
  if (!open && !(facing < 0)) return;
  if (p[0][2] <= 1 && p[1][2] <= 1 && p[2][2] <= 1) return;
  const bool picked = !Mesh::Subdivided && PickShown(f);
  const bool edges = EdgesDrawn(picked);
  const bool nearCut = p[0][2] <= 1 || p[1][2] <= 1 || p[2][2] <= 1;
  ShadeContext& c = ShadeContexts[thread];
  ScreenBox box{};
  // A facet in front of the near plane is drawn from its corners' pixels;
  // one whose fill would write no pixel and that shows no edge is done
  // before it is lit (a textured fill's pieces lie within the same box, but
  // it is not left out on that ground).
  if (!nearCut) {
    ScreenPoint s[3];
    Mesh::Screen(f, p, s);
    box = BoxOf(s);
    for (int k = 0; k < 3; ++k) c.ScreenX[k] = s[k].X, c.ScreenY[k] = s[k].Y;
    if (!edges) {
      const bool empty = FillsNothing(box);
      if (empty && LookIsPlain()) return;
      const ShadedFacetLook& look = FacetLook(f, Mesh::Flags(f));
      if (!look.Textured) {
        if (!empty) ShadePlainCameraFacet<Mesh>(thread, f, p, normal, facing, open, box, look);
        return;
      }
    }
  }
  const ShadedFacetLook& look = FacetLook(f, Mesh::Flags(f));
  const bool smooth = Smooth<Mesh>(f);
  // The back of an open surface is lit as its front.
  const FacetUnitNormal unit(normal, open && facing > 0);
  Vertex lit[3];
  LightCorners<Mesh>(thread, f, p, unit, smooth, true, picked, look, lit);
  Vertex clipped[PolygonVertexMax];
  const Vertex* polygon = lit;
  int n = 3;
  std::uint8_t hidden = Mesh::HiddenEdges(f);
  if (nearCut) {
    n = ClipToViewCone(lit, clipped, hidden);
    polygon = clipped;
  }
  if (n < 3) return;

  c.PlaneNormal = normal;
  c.PlaneD = facing;
  SetFacetLook(c, look, polygon, n, polygon[0].Colour, smooth, picked);
  // The untextured triangle is filled from the pixels found above; the
  // rest are projected (and textured ones cut) by the converters.
  const bool projected = !nearCut && !look.Textured;
  if (!projected || (picked && ShadedSubdivOn != 0))
    for (int k = 0; k < n; ++k)
      c.CameraX[k] = polygon[k].P[0], c.CameraY[k] = polygon[k].P[1], c.CameraZ[k] = polygon[k].P[2];
  if (ShadedWireOnly == 0) {
    if (projected) FillProjectedCameraPolygon(thread, smooth, 3, box.Top, box.Bottom);
    else FillCameraPolygon(thread, smooth, n, look.Textured);
  }
  if (edges) {
    // Edges of the drawn polygon; the edges the cut made stay hidden
    // unless every edge is asked for, or the facet is picked.
    const ViewProjection& pr = ShadedProjection;
    std::int32_t sx[PolygonVertexMax], sy[PolygonVertexMax], sz[PolygonVertexMax];
    for (int k = 0; k < n; ++k) {
      const double scale = pr.FocalFactor / polygon[k].P[2];
      sx[k] = static_cast<std::int32_t>(std::lround(std::clamp(polygon[k].P[0] * scale, -1e9, 1e9))) + pr.ProjectionCentreX;
      sy[k] = pr.ProjectionCentreY - static_cast<std::int32_t>(std::lround(std::clamp(polygon[k].P[1] * scale, -1e9, 1e9)));
      // Over its own surface a subdivided facet's lines lie a step nearer.
      sz[k] = CameraVertexDepth(polygon[k].P[2]) + (Mesh::Subdivided ? 1 : 0);
    }
    ThreadFacetColour[thread] = ShadedWireColour;
    // A cut facet's corners lie far apart in depth: its edges take the
    // depth of its plane at each pixel, as the fill does, and keep the half
    // unit in front of it that a corner's depth has.
    const EdgePlane plane{normal, facing, pr, Mesh::Subdivided ? 1 : 0};
    for (int k = 0; k < n; ++k) {
      const int next = (k + 1) % n;
      const bool drawn = Mesh::Subdivided || picked || ShadedEdgesAll != 0 || (hidden >> k & 1) == 0;
      if (!drawn) continue;
      if (nearCut) RasterLinePixelDepthThread(thread, sx[k], sy[k], sx[next], sy[next], 1, EdgePlaneDepth, &plane);
      else RasterLineDepthThread(thread, sx[k], sy[k], sz[k], sx[next], sy[next], sz[next], 1);
    }
  }
  if (!picked) return;
  if (ShadedSubdivOn != 0) {
    ScreenPickedControlFacet(c);
    FillCameraPolygon(thread, false, n, false);
    c.Flags = 0;
  }
  if (ShadedShowNormals != 0) DrawPickedNormal(thread, p, normal);
}

// Rows low..high of a facet's points, widened by a row each way for the
// rounding of the fillers and lines, and by `reach` more, cut to the
// buffer.
bool RowsWithin(double low, double high, std::int32_t height, std::int32_t reach, std::int32_t& first,
                std::int32_t& last) {
  if (!(high >= -1 - reach) || !(low <= height + reach)) return false;
  first = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(std::max(low, -2.0 - reach))) - 1 - reach);
  last = std::min<std::int32_t>(height - 1,
                                static_cast<std::int32_t>(std::ceil(std::min(high, double(height) + 1 + reach))) + 1 + reach);
  return first <= last;
}

// In an axis view a picked facet's normal reaches 20 pixels (and its dot
// one more) beyond the facet's own rows.
std::int32_t ReachOf(std::int32_t f, bool subdivided) {
  return !subdivided && ShadedShowNormals != 0 && PickShown(f) ? 22 : 0;
}

// `quietFill`: a facet that is not picked shows no edge and its look is
// plain (!EdgesDrawn(false) && LookIsPlain()), which holds for a whole
// object; with MayPick false no facet of it shows a pick.
template <class Mesh, bool MayPick = true>
bool CameraRows(std::int32_t f, bool open, std::int32_t height, bool quietFill, std::int32_t& first,
                std::int32_t& last) {
  const bool picked = MayPick && !Mesh::Subdivided && PickShown(f);
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  if (!open && !(Dot(p[0], normal) < 0)) return false;
  if (p[0][2] <= 1 && p[1][2] <= 1 && p[2][2] <= 1) return false;
  if (p[0][2] <= 1 || p[1][2] <= 1 || p[2][2] <= 1) {
    // Cut by the near plane: the polygon left can reach any row.
    first = 0, last = height - 1;
    return height > 0;
  }
  ScreenPoint s[3];
  Mesh::Screen(f, p, s);
  const ScreenBox box = BoxOf(s);
  // As the shader leaves it out; the lines round halves away from zero
  // where the fill rounds them up, which the row either side covers.
  if (!picked && quietFill && FillsNothing(box)) return false;
  if (box.Bottom < -1 || box.Top > height) {
    first = height, last = -1;
  } else {
    first = std::max(0, std::max(box.Top, -2) - 1);
    last = std::min(height - 1, std::min(box.Bottom, height + 1) + 1);
  }
  if (picked && ShadedShowNormals != 0) {
    // The normal is 20 units of camera space long, not 20 pixels: its dot
    // and its line reach the rows of their projected ends (any row when an
    // end lies behind the near plane, where the line is cut).
    const Vec centre{(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3,
                     (p[0][2] + p[1][2] + p[2][2]) / 3};
    const double length = std::sqrt(Dot(normal, normal));
    const double k = length > 1e-9 ? 20 / length : 0;
    const Vec tip{centre[0] + normal[0] * k, centre[1] + normal[1] * k, centre[2] + normal[2] * k};
    if (!(centre[2] > 1) || !(tip[2] > 1)) {
      first = 0, last = height - 1;
    } else {
      const std::int32_t a = ProjectCameraPoint(centre[0], centre[1], centre[2]).Y;
      const std::int32_t b = ProjectCameraPoint(tip[0], tip[1], tip[2]).Y;
      first = std::max(0, std::min({first, a - 2, b - 2}));
      last = std::min(height - 1, std::max({last, a + 2, b + 2}));
    }
  }
  return first <= last;
}

}  // namespace

void ShadeCameraFacet(int thread, std::int32_t f) { ShadeCamera<BaseMesh>(thread, f); }
void ShadeCameraSubdivFacet(int thread, std::int32_t f) { ShadeCamera<SubdividedMesh>(thread, f); }

bool CameraFacetRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last) {
  const bool quietFill = !EdgesDrawn(false) && LookIsPlain();
  return ShadedSubdivision != nullptr ? CameraRows<SubdividedMesh>(f, open, height, quietFill, first, last)
                                      : CameraRows<BaseMesh>(f, open, height, quietFill, first, last);
}

namespace {

// The strips of facets first..last as CameraFacetStrips gives them, with
// what holds for the whole object asked once.
template <class Mesh, bool MayPick>
void CameraStripsOf(std::int32_t first, std::int32_t last, bool open, std::int32_t height,
                    std::int32_t stripRows, std::uint32_t* strips, std::int32_t* stripCounts) {
  const bool quietFill = !EdgesDrawn(false) && LookIsPlain();
  for (std::int32_t f = first; f <= last; ++f, ++strips) {
    std::int32_t top = 0, bottom = 0;
    if (!CameraRows<Mesh, MayPick>(f, open, height, quietFill, top, bottom)) {
      *strips = FacetNoStrips;
      continue;
    }
    const std::int32_t s0 = top / stripRows, s1 = bottom / stripRows;
    *strips = std::uint32_t(s0) | std::uint32_t(s1) << 16;
    if (s1 <= s0 + 1) ++stripCounts[s0];
    else
      for (std::int32_t strip = s0; strip <= s1; ++strip) ++stripCounts[strip];
  }
}

}  // namespace

void CameraFacetStrips(std::int32_t first, std::int32_t last, bool open, std::int32_t height,
                       std::int32_t stripRows, std::uint32_t* strips, std::int32_t* stripCounts) {
  if (ShadedSubdivision != nullptr)
    CameraStripsOf<SubdividedMesh, false>(first, last, open, height, stripRows, strips, stripCounts);
  else if (ShadedShowSubSelection != 0)
    CameraStripsOf<BaseMesh, true>(first, last, open, height, stripRows, strips, stripCounts);
  else CameraStripsOf<BaseMesh, false>(first, last, open, height, stripRows, strips, stripCounts);
}

// ---- Axis facets ----------------------------------------------------------------------

namespace {

struct AxisPoint {
  std::int32_t X, Y, Depth;
};

// The kind's two screen axes (horizontal, vertical) and their signs.
AxisPoint ProjectAxis(const Vec& p) {
  const AxisScanProjection& a = ShadedAxisProjection;
  const double s = a.Scale;
  double sx = 0, sy = 0;
  switch (a.ViewKind) {
    case 1: sx = a.OriginX + p[0] * s, sy = a.OriginY - p[1] * s; break;
    case 2: sx = a.OriginX + p[0] * s, sy = a.OriginZ - p[2] * s; break;
    case 3: sx = a.OriginZ + p[2] * s, sy = a.OriginY - p[1] * s; break;
    case 4: sx = a.OriginX - p[0] * s, sy = a.OriginY - p[1] * s; break;
    case 5: sx = a.OriginX - p[0] * s, sy = a.OriginZ - p[2] * s; break;
    default: sx = a.OriginZ - p[2] * s, sy = a.OriginY - p[1] * s; break;
  }
  return {static_cast<std::int32_t>(std::lround(std::clamp(sx, -1e9, 1e9))),
          static_cast<std::int32_t>(std::lround(std::clamp(sy, -1e9, 1e9))),
          ClampDepth(-Dot(p, AxisViewDirection) * DepthScale)};
}

template <class Mesh>
bool AxisRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last) {
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  if (!open && !(Dot(normal, AxisViewDirection) < 0)) return false;
  double low = INFINITY, high = -INFINITY;
  for (const Vec& q : p) {
    const double y = ProjectAxis(q).Y;
    low = std::min(low, y), high = std::max(high, y);
  }
  return RowsWithin(low, high, height, ReachOf(f, Mesh::Subdivided), first, last);
}

// The normal of a picked facet in an axis view: 20 pixels long at any
// zoom, a square round its centre in the selected-facet colour.
void DrawPickedAxisNormal(int thread, const Vec p[3], const Vec& normal) {
  const double length = std::sqrt(Dot(normal, normal));
  if (!(length > 1e-9)) return;
  const double k = 20 / std::max(ShadedAxisProjection.Scale, 1e-9) / length;
  const Vec centre{(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3,
                   (p[0][2] + p[1][2] + p[2][2]) / 3};
  const AxisPoint a = ProjectAxis(centre);
  const AxisPoint b = ProjectAxis({centre[0] + normal[0] * k, centre[1] + normal[1] * k, centre[2] + normal[2] * k});
  ThreadFacetColour[thread] = InterfaceRgb(7);
  RasterRectOutlineDepthThread(thread, a.X - 1, a.Y - 1, a.X + 1, a.Y + 1, BiasedDepth(a.Depth));
  ThreadFacetColour[thread] = ShadedNormalColour;
  RasterLineDepthThread(thread, a.X, a.Y, BiasedDepth(a.Depth), b.X, b.Y, BiasedDepth(b.Depth), 2);
}

template <class Mesh>
void ShadeAxis(int thread, std::int32_t f) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  const double facing = Dot(normal, AxisViewDirection);
  const bool open = ObjectOpen[ShadedObject] != 0;
  if (!open && !(facing < 0)) return;
  AxisPoint s[3];
  for (int k = 0; k < 3; ++k) s[k] = ProjectAxis(p[k]);
  // A facet under two pixels across is shaded flat even when smooth.
  const bool wide = std::max({s[0].X, s[1].X, s[2].X}) - std::min({s[0].X, s[1].X, s[2].X}) >= 2 ||
                    std::max({s[0].Y, s[1].Y, s[2].Y}) - std::min({s[0].Y, s[1].Y, s[2].Y}) >= 2;
  const bool smooth = Smooth<Mesh>(f) && wide;
  const bool picked = !Mesh::Subdivided && PickShown(f);
  const FacetUnitNormal unit(normal, open && facing > 0);
  // A subdivided facet without a normal has no side to light.
  if (Mesh::Subdivided && unit.Get()[0] == 0 && unit.Get()[1] == 0 && unit.Get()[2] == 0) return;
  const ShadedFacetLook look = FacetLook(f, Mesh::Flags(f));
  Vertex lit[3];
  LightCorners<Mesh>(thread, f, p, unit, smooth, false, picked, look, lit);

  ShadeContext& c = ShadeContexts[thread];
  for (int k = 0; k < 3; ++k) c.ScreenX[k] = s[k].X, c.ScreenY[k] = s[k].Y, c.VertexDepth[k] = s[k].Depth;
  SetFacetLook(c, look, lit, 3, lit[0].Colour, smooth, picked);
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  bool outside = false;
  for (const AxisPoint& q : s)
    outside = outside || q.X < 0 || q.Y < 0 || q.X >= r.ClientWidth || q.Y >= r.ClientHeight;
  const int n = outside ? ClipThreadScreenPolygon(thread, smooth, look.Textured) : 3;
  if (n < 3) return;
  if (ShadedWireOnly == 0) FillAxisPolygon(thread, n, smooth, look.Textured);
  if (EdgesDrawn(picked)) {
    ThreadFacetColour[thread] = ShadedWireColour;
    for (int k = 0; k < 3; ++k) {
      if (!EdgeDrawn<Mesh>(f, k, picked)) continue;
      const AxisPoint& a = s[k];
      const AxisPoint& b = s[(k + 1) % 3];
      RasterLineDepthThread(thread, a.X, a.Y, BiasedDepth(a.Depth), b.X, b.Y, BiasedDepth(b.Depth),
                            outside || Mesh::Subdivided ? 2 : 0);
    }
  }
  if (!picked) return;
  if (ShadedSubdivOn != 0) {
    ScreenPickedControlFacet(c);
    FillAxisPolygon(thread, n, false, false);
    c.Flags = 0;
  }
  if (ShadedShowNormals != 0) DrawPickedAxisNormal(thread, p, normal);
}

}  // namespace

bool AxisFacetRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last) {
  return ShadedSubdivision != nullptr ? AxisRows<SubdividedMesh>(f, open, height, first, last)
                                      : AxisRows<BaseMesh>(f, open, height, first, last);
}

void ShadeAxisFacet(int thread, std::int32_t f) { ShadeAxis<BaseMesh>(thread, f); }
void ShadeAxisSubdivFacet(int thread, std::int32_t f) { ShadeAxis<SubdividedMesh>(thread, f); }

// ---- Screen clipping ------------------------------------------------------------------------

int ClipThreadScreenPolygon(int thread, bool smooth, bool textured) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  ShadeContext& c = ShadeContexts[thread];
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  const std::int32_t right = r.ClientWidth - 1, bottom = r.ClientHeight - 1;
  // Each boundary can add one vertex: 3 + 4 fit the hand-over's 8.
  struct V {
    std::int32_t X, Y, Depth;
    double Red, Green, Blue, U, V;
  };
  V poly[PolygonVertexMax + 1];
  int n = 3;
  for (int k = 0; k < 3; ++k)
    poly[k] = {c.ScreenX[k], c.ScreenY[k], c.VertexDepth[k], c.Red[k], c.Green[k], c.Blue[k], c.TextureU[k], c.TextureV[k]};
  for (int boundary = 1; boundary <= 4; ++boundary) {
    const bool acrossX = boundary == 1 || boundary == 3;
    const std::int32_t limit = boundary == 1 ? right : boundary == 2 ? bottom : 0;
    auto inside = [&](const V& v) {
      const std::int32_t a = acrossX ? v.X : v.Y;
      return boundary <= 2 ? a <= limit : a >= limit;
    };
    V out[PolygonVertexMax + 1];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const V& s = poly[i];
      const V& e = poly[(i + 1) % n];
      const bool sIn = inside(s), eIn = inside(e);
      if (sIn && m <= PolygonVertexMax) out[m++] = s;
      if (sIn == eIn || m > PolygonVertexMax) continue;
      const double as = acrossX ? s.X : s.Y, ae = acrossX ? e.X : e.Y;
      const double t = (limit - as) / (ae - as);
      V x = s;
      const std::int32_t other = static_cast<std::int32_t>(
          std::lround(((acrossX ? double(e.Y) : double(e.X)) - (acrossX ? s.Y : s.X)) * t));
      if (acrossX) x.X = limit, x.Y = s.Y + other;
      else x.Y = limit, x.X = s.X + other;
      x.Depth = s.Depth + static_cast<std::int32_t>(std::lround((double(e.Depth) - s.Depth) * t));
      if (smooth) {
        x.Red = s.Red * (1 - t) + e.Red * t;
        x.Green = s.Green * (1 - t) + e.Green * t;
        x.Blue = s.Blue * (1 - t) + e.Blue * t;
      }
      if (textured) {
        x.U = s.U * (1 - t) + e.U * t;
        x.V = s.V * (1 - t) + e.V * t;
      }
      out[m++] = x;
    }
    if (m < 3) return 0;
    n = std::min(m, PolygonVertexMax);
    std::copy(out, out + n, poly);
  }
  for (int k = 0; k < n; ++k) {
    c.ScreenX[k] = poly[k].X, c.ScreenY[k] = poly[k].Y, c.VertexDepth[k] = poly[k].Depth;
    c.Red[k] = poly[k].Red, c.Green[k] = poly[k].Green, c.Blue[k] = poly[k].Blue;
    c.TextureU[k] = poly[k].U, c.TextureV[k] = poly[k].V;
  }
  return n;
}

}  // namespace hv
