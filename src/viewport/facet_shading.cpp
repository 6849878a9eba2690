#include "viewport/facet_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/scene.h"
#include "ui/interface_scheme.h"
#include "viewport/camera_projection.h"
#include "viewport/object_colours.h"
#include "viewport/polygon_fill.h"
#include "viewport/raster.h"
#include "viewport/scan_camera.h"
#include "viewport/shading_state.h"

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

ShadedFacetLook FacetLook(std::int32_t f, std::uint32_t flags) {
  ShadedFacetLook look;
  if (ShadedFacetLookOf != nullptr) ShadedFacetLookOf(ShadedObject, flags, look);
  else if (ShadedBaseColour != nullptr) look.Colour = ShadedBaseColour(ShadedObject, f);
  if (ShadedWireOnly != 0 || ShadedTexturesOn == 0) look.Textured = false;
  return look;
}

// A light at the eye: what the views show while no light set is installed.
Vec Light(int thread, const Vec& position, const Vec& view, const Vec& normal, const Vec& colour) {
  if (ShadedLighting != nullptr) return ShadedLighting(thread, position, view, normal, colour);
  const double facing = std::max(0.0, -Dot(normal, view));
  const double k = 0.25 + 0.75 * facing;
  return {std::min(colour[0] * k, 1.0), std::min(colour[1] * k, 1.0), std::min(colour[2] * k, 1.0)};
}

// ---- The two meshes -------------------------------------------------------------------
// A shader reads its facet from the object's own mesh (the scene arrays) or,
// in the subdivision pass, from the cached subdivided mesh the thread's
// ShadedSubdivision holds. Both give the corners in the view's space and a
// normal that is not of unit length.

Vec UnitOrFacet(const Vec& n, const Vec& facetNormal) {
  return n[0] == 0 && n[1] == 0 && n[2] == 0 ? facetNormal : Unit(n);
}

struct BaseMesh {
  static constexpr bool Subdivided = false;
  static Vec Corners(std::int32_t f, Vec p[3]) {
    const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    for (int k = 0; k < 3; ++k) p[k] = {PointDisplayX[corner[k]], PointDisplayY[corner[k]], PointDisplayZ[corner[k]]};
    return Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
  }
  static bool Flat(std::int32_t f) { return FacetSmoothOff[f] != 0; }
  static Vec CornerNormal(std::int32_t f, int k, const Vec& facetNormal) {
    return UnitOrFacet({FacetCornerNormals[3 * k][f], FacetCornerNormals[3 * k + 1][f], FacetCornerNormals[3 * k + 2][f]},
                       facetNormal);
  }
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
  static Vec CornerNormal(std::int32_t f, int k, const Vec& facetNormal) {
    const float* n = ShadedSubdivision->CornerNormals + 9 * std::size_t(f) + 3 * std::size_t(k);
    return UnitOrFacet({n[0], n[1], n[2]}, facetNormal);
  }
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
void LightCorners(int thread, std::int32_t f, const Vec corners[3], const Vec& normal,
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
    const Vec c = floored(Light(thread, centre, view, normal, base));
    for (int k = 0; k < 3; ++k) out[k].Colour = c;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const Vec view = camera ? Unit(corners[k]) : AxisViewDirection;
    out[k].Colour = floored(Light(thread, corners[k], view, Mesh::CornerNormal(f, k, normal), base));
  }
}

void SetFacetColour(ShadeContext& c, const Vec& colour) {
  c.FacetColour = {std::uint8_t(std::lround(std::clamp(colour[0], 0.0, 1.0) * 255)),
                   std::uint8_t(std::lround(std::clamp(colour[1], 0.0, 1.0) * 255)),
                   std::uint8_t(std::lround(std::clamp(colour[2], 0.0, 1.0) * 255))};
}

// The facet's part of the hand-over: transparency, the bitmap of a textured
// facet and the vertex values the fillers read. `flatColour` is the lit
// colour of a flat facet (its light factors when textured).
void SetFacetLook(ShadeContext& c, const ShadedFacetLook& look, const Vertex* polygon, int n, const Vec& flatColour) {
  c.Flags = 0;
  c.StippleIndex = 0;
  c.Texture = nullptr;
  c.AlphaMap = nullptr;
  c.TextureTransparency = 0;
  const double transparency = DrawSeeThrough != 0 ? 1 : look.Transparency;
  if (DrawSeeThrough != 0) {
    c.Flags |= PolygonTransparent;
    c.StippleIndex = 2;
  } else if (transparency > 0) {
    c.Flags |= PolygonTransparent;
    if (!look.Textured) {
      const double t = (flatColour[0] + flatColour[1] + flatColour[2]) * 0.33333333 * transparency;
      c.StippleIndex = t >= 0.995 ? 6 : std::int32_t(std::lround(t * 5));
    }
  }
  if (!look.Textured) {
    for (int k = 0; k < n; ++k) {
      c.Red[k] = polygon[k].Colour[0] * 255, c.Green[k] = polygon[k].Colour[1] * 255,
      c.Blue[k] = polygon[k].Colour[2] * 255;
    }
    SetFacetColour(c, flatColour);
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

// Cuts the triangle at the plane z = 1 (one edge at a time); up to four
// vertices remain.
int ClipNearPlane(const Vertex in[3], Vertex out[4]) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const Vertex& s = in[i];
    const Vertex& e = in[(i + 1) % 3];
    const bool sIn = s.P[2] > 1, eIn = e.P[2] > 1;
    if (sIn) out[n++] = s;
    if (sIn != eIn) {
      const double t = (1 - s.P[2]) / (e.P[2] - s.P[2]);
      Vertex m;
      for (int k = 0; k < 3; ++k) {
        m.P[k] = s.P[k] + (e.P[k] - s.P[k]) * t;
        m.Colour[k] = s.Colour[k] + (e.Colour[k] - s.Colour[k]) * t;
      }
      m.U = s.U + (e.U - s.U) * t;
      m.V = s.V + (e.V - s.V) * t;
      m.P[2] = 1;
      out[n++] = m;
    }
  }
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

template <class Mesh>
void ShadeCamera(int thread, std::int32_t f) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  const double facing = Dot(p[0], normal);
  const bool open = ObjectOpen[ShadedObject] != 0;
  if (!open && !(facing < 0)) return;
  if (p[0][2] <= 1 && p[1][2] <= 1 && p[2][2] <= 1) return;
  const bool smooth = Smooth<Mesh>(f);
  const bool picked = !Mesh::Subdivided && PickShown(f);
  // The back of an open surface is lit as its front.
  Vec unit = Unit(normal);
  if (open && facing > 0) unit = {-unit[0], -unit[1], -unit[2]};
  const ShadedFacetLook look = FacetLook(f, Mesh::Flags(f));
  Vertex lit[3];
  LightCorners<Mesh>(thread, f, p, unit, smooth, true, picked, look, lit);
  Vertex polygon[4];
  int n = 3;
  const bool nearCut = p[0][2] <= 1 || p[1][2] <= 1 || p[2][2] <= 1;
  if (nearCut) n = ClipNearPlane(lit, polygon);
  else std::copy(lit, lit + 3, polygon);
  if (n < 3) return;

  ShadeContext& c = ShadeContexts[thread];
  for (int k = 0; k < n; ++k)
    c.CameraX[k] = polygon[k].P[0], c.CameraY[k] = polygon[k].P[1], c.CameraZ[k] = polygon[k].P[2];
  c.PlaneNormal = normal;
  c.PlaneD = facing;
  SetFacetLook(c, look, polygon, n, polygon[0].Colour);
  if (ShadedWireOnly == 0) FillCameraPolygon(thread, smooth, n, look.Textured);
  if (EdgesDrawn(picked)) {
    // Edges of the drawn polygon; the edges the near plane made stay
    // hidden unless every edge is asked for, or the facet is picked.
    const CameraScanProjection& pr = ShadedProjection;
    std::int32_t sx[4], sy[4], sz[4];
    for (int k = 0; k < n; ++k) {
      const double scale = pr.FocalFactor / polygon[k].P[2];
      sx[k] = static_cast<std::int32_t>(std::lround(std::clamp(polygon[k].P[0] * scale, -1e9, 1e9))) + pr.CentreX;
      sy[k] = pr.CentreY - static_cast<std::int32_t>(std::lround(std::clamp(polygon[k].P[1] * scale, -1e9, 1e9)));
      // Over its own surface a subdivided facet's lines lie a step nearer.
      sz[k] = CameraVertexDepth(polygon[k].P[2]) + (Mesh::Subdivided ? 1 : 0);
    }
    ThreadFacetColour[thread] = ShadedWireColour;
    for (int k = 0; k < n; ++k) {
      const int next = (k + 1) % n;
      const bool drawn = Mesh::Subdivided || picked ? true : nearCut ? ShadedEdgesAll != 0 : EdgeDrawn<Mesh>(f, k, false);
      if (drawn) RasterLineDepthThread(thread, sx[k], sy[k], sz[k], sx[next], sy[next], sz[next], 1);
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

// A picked facet's normal reaches 20 pixels (and its dot one more) beyond
// the facet's own rows.
std::int32_t ReachOf(std::int32_t f, bool subdivided) {
  return !subdivided && ShadedShowNormals != 0 && PickShown(f) ? 22 : 0;
}

template <class Mesh>
bool CameraRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last) {
  Vec p[3];
  const Vec normal = Mesh::Corners(f, p);
  if (!open && !(Dot(p[0], normal) < 0)) return false;
  if (p[0][2] <= 1 && p[1][2] <= 1 && p[2][2] <= 1) return false;
  if (p[0][2] <= 1 || p[1][2] <= 1 || p[2][2] <= 1) {
    // Cut by the near plane: the polygon left can reach any row.
    first = 0, last = height - 1;
    return height > 0;
  }
  const CameraScanProjection& pr = ShadedProjection;
  double low = INFINITY, high = -INFINITY;
  for (const Vec& q : p) {
    const double y = pr.CentreY - q[1] * (pr.FocalFactor / q[2]);
    low = std::min(low, y), high = std::max(high, y);
  }
  return RowsWithin(low, high, height, ReachOf(f, Mesh::Subdivided), first, last);
}

}  // namespace

void ShadeCameraFacet(int thread, std::int32_t f) { ShadeCamera<BaseMesh>(thread, f); }
void ShadeCameraSubdivFacet(int thread, std::int32_t f) { ShadeCamera<SubdividedMesh>(thread, f); }

bool CameraFacetRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last) {
  return ShadedSubdivision != nullptr ? CameraRows<SubdividedMesh>(f, open, height, first, last)
                                      : CameraRows<BaseMesh>(f, open, height, first, last);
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
  Vec unit = Unit(normal);
  if (open && facing > 0) unit = {-unit[0], -unit[1], -unit[2]};
  // A subdivided facet without a normal has no side to light.
  if (Mesh::Subdivided && unit[0] == 0 && unit[1] == 0 && unit[2] == 0) return;
  const ShadedFacetLook look = FacetLook(f, Mesh::Flags(f));
  Vertex lit[3];
  LightCorners<Mesh>(thread, f, p, unit, smooth, false, picked, look, lit);

  ShadeContext& c = ShadeContexts[thread];
  for (int k = 0; k < 3; ++k) c.ScreenX[k] = s[k].X, c.ScreenY[k] = s[k].Y, c.VertexDepth[k] = s[k].Depth;
  SetFacetLook(c, look, lit, 3, lit[0].Colour);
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
