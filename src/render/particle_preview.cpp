// The particle systems in the viewports (particle_preview.h).
#include "render/particle_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/particle_systems.h"
#include "raytrace/face_clip.h"
#include "raytrace/render_buffers.h"
#include "render/particle_dynamics.h"
#include "render/particle_objects.h"
#include "render/particle_emission.h"
#include "render/particle_sprites.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "viewport/preview_lighting.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_redraw.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

// Whether a system of the kind (sprites, or copies) takes part.
bool AnySystem(bool twoD) {
  if (ParticleSystemOn == 0 || ParticleSystemCount <= 0) return false;
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s)
    if (ParticleSystemRecords[std::size_t(s)].On && (ParticleSystemRecords[std::size_t(s)].TwoD != 0) == twoD &&
        IsPlainObjectIndex(ParticleReferenceObject[std::size_t(s)]))
      return true;
  return false;
}

bool Busy = false;

// ---- Kept state -------------------------------------------------------------------

// A particle object as it stood after the last simulated frame, kept
// outside the scene until the next frame steps on from it.
struct KeptParticleObject {
  std::int16_t System = 0;
  std::string Name;
  std::vector<double> X, Y, Z, X0, Y0, Z0, DX, DY, DZ;
  std::vector<std::uint32_t> PointBits;
  std::vector<std::int32_t> V1, V2, V3;  // from the object's first point
  std::vector<std::uint8_t> EdgeLines, SmoothOff;
  std::vector<std::uint32_t> FacetBits;
  std::array<std::vector<float>, 6> UvA, UvB;
  Coords3 Centre{}, CentreDisplay{};
  Bounds6 Box{}, BoxDisplay{};
  BoxFrame Frame{}, FrameDisplay{};
  AxisFrame Axis{}, AxisDisplay{}, Axis0{}, OwnAxis{}, OwnAxis0{};
};
std::vector<KeptParticleObject> KeptObjects;
// What the kept state was simulated from and the run that simulated it;
// a different value starts over.
std::uint64_t KeptSignature = 0;
std::uint32_t KeptRun = 0;

template <class T>
void Keep(std::vector<T>& out, const GeometryArray<T>& from, std::int32_t first, std::int32_t last) {
  if (last < first) out.clear();
  else out.assign(from.data() + first, from.data() + last + 1);
}
template <class T>
void PutBack(const std::vector<T>& in, GeometryArray<T>& to, std::int32_t first) {
  std::copy(in.begin(), in.end(), to.data() + first);
}

KeptParticleObject KeepParticleObject(const ParticleObjectRow& row) {
  KeptParticleObject o;
  const int m = row.Object;
  const std::size_t mi = std::size_t(m);
  o.System = row.System;
  o.Name = ObjectName[mi];
  const std::int32_t p0 = ObjectFirstPoint[mi], p1 = ObjectLastPoint[mi];
  Keep(o.X, PointX, p0, p1), Keep(o.Y, PointY, p0, p1), Keep(o.Z, PointZ, p0, p1);
  Keep(o.X0, PointFrame0X, p0, p1), Keep(o.Y0, PointFrame0Y, p0, p1), Keep(o.Z0, PointFrame0Z, p0, p1);
  Keep(o.DX, PointDisplayX, p0, p1), Keep(o.DY, PointDisplayY, p0, p1), Keep(o.DZ, PointDisplayZ, p0, p1);
  Keep(o.PointBits, PointFlags, p0, p1);
  const std::int32_t f0 = ObjectFirstFacet[mi], f1 = ObjectLastFacet[mi];
  Keep(o.V1, FacetV1, f0, f1), Keep(o.V2, FacetV2, f0, f1), Keep(o.V3, FacetV3, f0, f1);
  for (std::size_t k = 0; k < o.V1.size(); ++k) o.V1[k] -= p0, o.V2[k] -= p0, o.V3[k] -= p0;
  Keep(o.EdgeLines, FacetEdgeLines, f0, f1), Keep(o.SmoothOff, FacetSmoothOff, f0, f1);
  Keep(o.FacetBits, FacetFlags, f0, f1);
  for (std::size_t u = 0; u < 6; ++u) Keep(o.UvA[u], FacetUvA[u], f0, f1), Keep(o.UvB[u], FacetUvB[u], f0, f1);
  o.Centre = ObjectCentre[mi], o.CentreDisplay = ObjectCentreDisplay[mi];
  o.Box = ObjectBox[mi], o.BoxDisplay = ObjectBoxDisplay[mi];
  o.Frame = ObjectBoxFrame[mi], o.FrameDisplay = ObjectBoxFrameDisplay[mi];
  o.Axis = ObjectAxisFrame[mi], o.AxisDisplay = ObjectAxisFrameDisplay[mi], o.Axis0 = ObjectAxisFrame0[mi];
  o.OwnAxis = ObjectOwnAxis[mi], o.OwnAxis0 = ObjectOwnAxis0[mi];
  return o;
}

// The kept particle objects back at the end of the scene, as they were.
// False when one could not be made (the caller then starts over).
bool PutBackParticleObjects() {
  std::int64_t points = 0, facets = 0;
  for (const KeptParticleObject& o : KeptObjects) points += std::int64_t(o.X.size()), facets += std::int64_t(o.V1.size());
  if (points > 100000000 || facets > 100000000) return false;
  const std::int32_t lastPoint = ObjectCount > 0 ? ObjectLastPoint[std::size_t(ObjectCount)] : 0;
  const std::int32_t lastFacet = ObjectCount > 0 ? ObjectLastFacet[std::size_t(ObjectCount)] : 0;
  if ((lastPoint + points > PointCapacity() || lastFacet + facets > FacetCapacity()) &&
      !EnsureGeometryCapacity(std::int32_t(points), std::int32_t(facets)))
    return false;
  for (const KeptParticleObject& o : KeptObjects) {
    if (ObjectCount + 1 >= MaxObjectCount) return false;
    const int m = AppendParticleObject(o.System, o.Name);
    if (m == 0) return false;
    const std::size_t mi = std::size_t(m);
    const std::int32_t p0 = ObjectFirstPoint[mi], f0 = ObjectFirstFacet[mi];
    PutBack(o.X, PointX, p0), PutBack(o.Y, PointY, p0), PutBack(o.Z, PointZ, p0);
    PutBack(o.X0, PointFrame0X, p0), PutBack(o.Y0, PointFrame0Y, p0), PutBack(o.Z0, PointFrame0Z, p0);
    PutBack(o.DX, PointDisplayX, p0), PutBack(o.DY, PointDisplayY, p0), PutBack(o.DZ, PointDisplayZ, p0);
    PutBack(o.PointBits, PointFlags, p0);
    for (std::size_t k = 0; k < o.V1.size(); ++k) {
      const std::int32_t f = f0 + std::int32_t(k);
      FacetV1[f] = o.V1[k] + p0, FacetV2[f] = o.V2[k] + p0, FacetV3[f] = o.V3[k] + p0;
    }
    PutBack(o.EdgeLines, FacetEdgeLines, f0), PutBack(o.SmoothOff, FacetSmoothOff, f0);
    PutBack(o.FacetBits, FacetFlags, f0);
    for (std::size_t u = 0; u < 6; ++u) PutBack(o.UvA[u], FacetUvA[u], f0), PutBack(o.UvB[u], FacetUvB[u], f0);
    ObjectPointCount[mi] = std::int32_t(o.X.size());
    ObjectLastPoint[mi] = p0 + ObjectPointCount[mi] - 1;
    ObjectFacetCount[mi] = std::int32_t(o.V1.size());
    ObjectLastFacet[mi] = f0 + ObjectFacetCount[mi] - 1;
    ParticleFacetTotal += ObjectFacetCount[mi];
    ObjectCentre[mi] = o.Centre, ObjectCentreDisplay[mi] = o.CentreDisplay;
    ObjectBox[mi] = o.Box, ObjectBoxDisplay[mi] = o.BoxDisplay;
    ObjectBoxFrame[mi] = o.Frame, ObjectBoxFrameDisplay[mi] = o.FrameDisplay;
    ObjectAxisFrame[mi] = o.Axis, ObjectAxisFrameDisplay[mi] = o.AxisDisplay, ObjectAxisFrame0[mi] = o.Axis0;
    ObjectOwnAxis[mi] = o.OwnAxis, ObjectOwnAxis0[mi] = o.OwnAxis0;
  }
  return true;
}

// ---- Signature ----------------------------------------------------------------------

// A hash over plain bytes, eight at a time (the views ask for it at every
// redraw, over every key and the rest geometry of large reflectors).
struct SignatureHash {
  std::uint64_t Value = 1469598103934665603ull;
  void Word(std::uint64_t w) {
    Value = (Value ^ w) * 0x9E3779B97F4A7C15ull;
    Value ^= Value >> 29;
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + k, 8);
      Word(w);
    }
    std::uint64_t tail = 0;
    if (k < size) std::memcpy(&tail, b + k, size - k);
    Word(tail ^ (std::uint64_t(size) << 56));
  }
  template <class T>
  void Plain(const T& v) {
    Bytes(&v, sizeof v);
  }
  template <class T>
  void Range(const GeometryArray<T>& a, std::int32_t first, std::int32_t last) {
    if (last >= first) Bytes(&a[first], sizeof(T) * std::size_t(last - first + 1));
  }
};

// Whether an object takes part in a simulation other than as a copy: an
// emitter, a reflector or a ground object.
bool TakesPart(int o) {
  const ObjectRecord& r = ObjectRecords[std::size_t(o)];
  if (r.ParticleReflector || r.ParticleGround) return true;
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s)
    if (ParticleReferenceObject[std::size_t(s)] == o) return true;
  return false;
}

// Everything a simulation starts from: the systems, the settings they read,
// the order of the tree, every key, and the rest geometry of the emitters,
// reflectors and ground objects. Edited between two frames, it differs.
std::uint64_t SimulationSignature() {
  SignatureHash h;
  h.Plain(ParticleSystemOn), h.Plain(ParticleSystemCount), h.Plain(MaxParticles2D), h.Plain(MaxParticles3D);
  h.Plain(CoordMapping), h.Plain(FramesPerSecond), h.Plain(RenderStartFrame), h.Plain(ObjectCount);
  h.Plain(CurrentObjectGroup);
  const int systems = std::clamp<int>(ParticleSystemCount, 0, ParticleSystemCapacity);
  h.Bytes(&ParticleSystemRecords[0], sizeof(ParticleSystemRecord) * std::size_t(systems + 1));
  // The table's values from the reference object on (its two texts come
  // first and play no part).
  const ParticleSystemArrayTable& v = ParticleSystemArrays;
  const auto* from = reinterpret_cast<const unsigned char*>(&v.ReferenceObject);
  const auto* to = reinterpret_cast<const unsigned char*>(&v.ReflexionVariance + 1);
  h.Bytes(from, std::size_t(to - from));
  const int objects = std::clamp<int>(ObjectCount, 0, HierarchyPositionMax);
  h.Bytes(&ObjectTreeOrder[0], sizeof(std::int16_t) * std::size_t(objects + 1));
  h.Bytes(&ObjectTreeDepth[0][0], sizeof(std::int16_t) * std::size_t(objects + 1));
  // Keys by object number minus 1; the copies' own slots beyond the scene
  // are left out.
  const std::size_t keyed = std::size_t(std::min(objects, KeyObjectIndexMax + 1));
  for (std::size_t t = 0; t < KeyCount.size(); ++t) h.Bytes(KeyCount[t].data(), sizeof(std::int16_t) * keyed);
  auto keys = [&](const auto& list, int track, std::size_t o) {
    const std::size_t n = std::min(list.size(), std::size_t(std::max(0, int(KeyCount[std::size_t(track)][o]))) + 1);
    if (n > 0) h.Bytes(list.data(), sizeof(list[0]) * n);
  };
  for (std::size_t o = 0; o < std::min(keyed, KeyStore.size()); ++o) {
    const ObjectKeyTracks& k = KeyStore[o];
    keys(k.Position, 0, o), keys(k.Rotation, 1, o), keys(k.Scale, 2, o), keys(k.Kind, 3, o);
    keys(k.OnOff, 4, o), keys(k.Deform, 5, o), keys(k.LayerMask, 6, o);
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectIsParticleInstance[std::size_t(o)] || !TakesPart(o)) continue;
    const std::size_t i = std::size_t(o);
    h.Plain(o), h.Plain(ObjectKind[i]), h.Plain(ObjectRecords[i].ParticleReflector), h.Plain(ObjectRecords[i].ParticleGround);
    h.Plain(ObjectShownInGroup[i]), h.Plain(ObjectAxisFrame0[i]), h.Plain(ObjectOwnAxis0[i]);
    h.Range(PointFrame0X, ObjectFirstPoint[i], ObjectLastPoint[i]);
    h.Range(PointFrame0Y, ObjectFirstPoint[i], ObjectLastPoint[i]);
    h.Range(PointFrame0Z, ObjectFirstPoint[i], ObjectLastPoint[i]);
    h.Range(FacetV1, ObjectFirstFacet[i], ObjectLastFacet[i]);
    h.Range(FacetV2, ObjectFirstFacet[i], ObjectLastFacet[i]);
    h.Range(FacetV3, ObjectFirstFacet[i], ObjectLastFacet[i]);
  }
  return h.Value;
}

// Takes the facets of the particle objects into PreviewCopyFacets, keeps
// the objects (when `keep`) and removes them from the scene again.
void TakeParticleObjectsOut(bool keep) {
  PreviewCopyFacets.clear();
  KeptObjects.clear();
  if (ParticleObjectCount <= 0) return;
  std::vector<int> rows;
  for (int k = 1; k <= ParticleObjectCount; ++k) {
    const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
    rows.push_back(k);
    const int m = row.Object;
    if (m < 1 || m > ObjectCount) continue;
    if (keep) KeptObjects.push_back(KeepParticleObject(row));
    const Coords3 colour = IsPlainObjectIndex(row.Source) ? PreviewBaseColour(row.Source) : Coords3{0.7, 0.7, 0.7};
    for (std::int32_t f = ObjectFirstFacet[std::size_t(m)]; f <= ObjectLastFacet[std::size_t(m)]; ++f) {
      PreviewCopyFacet c;
      const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int k2 = 0; k2 < 3; ++k2)
        c.Corners[std::size_t(k2)] = {PointDisplayX[corner[k2]], PointDisplayY[corner[k2]], PointDisplayZ[corner[k2]]};
      c.Colour = colour;
      c.HiddenEdges = FacetEdgeLines[f];
      PreviewCopyFacets.push_back(c);
    }
  }
  RemoveParticleObjects(std::move(rows));
  ParticleObjectsRemoved = 0;
}

// A copy facet on the screen of the current viewport: corner positions,
// depths (larger is nearer) and the head-light share of its shade.
struct ScreenFacet {
  std::array<double, 3> X{}, Y{}, Depth{};
  double Light = 1;
};

double HeadLight(const Coords3& e1, const Coords3& e2, const Coords3& towards) {
  const Coords3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double tl = std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2]);
  return nl > 0 && tl > 0 ? std::abs(n[0] * towards[0] + n[1] * towards[1] + n[2] * towards[2]) / (nl * tl) : 1.0;
}

// The camera view (the view projection lent as the tracer's): false when a
// corner lies behind or at the eye.
bool ProjectToCamera(const PreviewCopyFacet& facet, ScreenFacet& out) {
  std::array<Coords3, 3> c{};
  for (std::size_t k = 0; k < 3; ++k) {
    c[k] = WorldToCamera(facet.Corners[k]);
    const Coords3& p = c[k];
    if (!(p[2] > 1)) return false;
    out.X[k] = View.ProjectionCentreX + p[0] * View.FocalFactor / p[2];
    out.Y[k] = View.ProjectionCentreY - p[1] * View.FocalFactor / p[2];
    out.Depth[k] = -std::min(p[2] * DepthScaleFactor, 2147483647.0);
  }
  const Coords3 e1{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  const Coords3 e2{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
  const Coords3 mid{(c[0][0] + c[1][0] + c[2][0]) / 3, (c[0][1] + c[1][1] + c[2][1]) / 3, (c[0][2] + c[1][2] + c[2][2]) / 3};
  out.Light = HeadLight(e1, e2, mid);
  return true;
}

// The axis view of CurrentViewKind, seen along its depth axis.
void ProjectToAxis(const PreviewCopyFacet& facet, ScreenFacet& out) {
  const std::array<Coords3, 3>& c = facet.Corners;
  for (std::size_t k = 0; k < 3; ++k) {
    ProjectToAxisViewWithDepth(c[k][0], c[k][1], c[k][2], out.X[k], out.Y[k], out.Depth[k]);
    out.Depth[k] = std::clamp(out.Depth[k], -2147483646.0, 2147483647.0);
  }
  const Coords3 e1{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  const Coords3 e2{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
  const int kind = CurrentViewKind;
  const Coords3 along = kind == 1 || kind == 4 ? Coords3{0, 0, 1} : kind == 2 || kind == 5 ? Coords3{0, 1, 0} : Coords3{1, 0, 0};
  out.Light = HeadLight(e1, e2, along);
}

std::uint8_t ColourByte(double v) { return std::uint8_t(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)); }

// A shaded view: the facet filled in its colour, lit by a head-light, into
// the current viewport's colour and depth buffers.
void FillCopyFacet(const PreviewCopyFacet& facet, const ScreenFacet& s, int width, int height) {
  const double shade = 0.25 + 0.75 * s.Light;
  SetRasterColour(ColourByte(facet.Colour[0] * shade), ColourByte(facet.Colour[1] * shade), ColourByte(facet.Colour[2] * shade));
  const double y0 = std::max(0.0, std::ceil(std::min({s.Y[0], s.Y[1], s.Y[2]})));
  const double y1 = std::min(double(height - 1), std::floor(std::max({s.Y[0], s.Y[1], s.Y[2]})));
  for (double y = y0; y <= y1; ++y) {
    // Where the row crosses the three edges: the span between the outer two.
    double xa = 1e300, xb = -1e300, za = 0, zb = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t j = (k + 1) % 3;
      const double ya = s.Y[k], yb = s.Y[j];
      if ((y < ya && y < yb) || (y > ya && y > yb) || ya == yb) continue;
      const double t = (y - ya) / (yb - ya);
      const double x = s.X[k] + t * (s.X[j] - s.X[k]);
      const double z = s.Depth[k] + t * (s.Depth[j] - s.Depth[k]);
      if (x < xa) xa = x, za = z;
      if (x > xb) xb = x, zb = z;
    }
    if (xa > xb) continue;
    const double x1 = std::max(0.0, std::ceil(xa)), x2 = std::min(double(width - 1), std::floor(xb));
    if (x1 > x2) continue;
    auto depthAt = [&](double x) { return xb > xa ? za + (x - xa) / (xb - xa) * (zb - za) : za; };
    FillSpanDepth(std::int32_t(y), std::int32_t(x1), std::int32_t(depthAt(x1)), std::int32_t(x2), std::int32_t(depthAt(x2)));
  }
}

// A wireframe view: the facet's edges in its colour, depth-tested; those
// marked hidden stay out where the view shows visible edges only.
void DrawCopyFacetEdges(const PreviewCopyFacet& facet, const ScreenFacet& s, bool visibleOnly) {
  SetRasterColour(ColourByte(facet.Colour[0]), ColourByte(facet.Colour[1]), ColourByte(facet.Colour[2]));
  auto at = [](double v) { return std::int32_t(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0)); };
  for (std::size_t k = 0; k < 3; ++k) {
    if (visibleOnly && (facet.HiddenEdges & (1u << k))) continue;
    const std::size_t j = (k + 1) % 3;
    RasterLineDepth(at(s.X[k]), at(s.Y[k]), at(s.Depth[k]), at(s.X[j]), at(s.Y[j]), at(s.Depth[j]), 2);
  }
}

// Every copy facet into the current viewport, as its display mode shows
// objects: wire edges or lit facets.
void DrawCopyFacets(const ViewportRecord& r, bool axis) {
  const bool wire = r.DisplayMode <= 1;
  ScreenFacet s;
  for (const PreviewCopyFacet& f : PreviewCopyFacets) {
    if (axis) ProjectToAxis(f, s);
    else if (!ProjectToCamera(f, s)) continue;
    if (wire) DrawCopyFacetEdges(f, s, r.Lines == 2);
    else FillCopyFacet(f, s, r.ClientWidth, r.ClientHeight);
  }
}

}  // namespace

void ResetParticlePreview() {
  if (ParticlePreviewFrame >= 0) {
    ClearParticles();
    ParticlesInUse = 0;
  }
  PreviewCopyFacets.clear();
  KeptObjects.clear();
  ParticlePreviewFrame = -1;
}

void BringParticlesToCurrentFrame() {
  // An animation render runs its own simulation; a nested evaluation
  // below comes back here.
  if (Busy || ParticleSimulationActive) return;
  const int target = CurrentFrame;
  const bool sprites = AnySystem(true), copies = AnySystem(false);
  if (target <= 0 || (!sprites && !copies)) {
    ResetParticlePreview();
    return;
  }
  const std::uint64_t signature = SimulationSignature();
  if (target == ParticlePreviewFrame && signature == KeptSignature && KeptRun == ParticleRunCount) return;
  Busy = true;
  // While particle objects exist the simulation counts as running (they
  // share their source's material layers). They are taken out of the
  // scene after each frame so that nothing else ever meets them, and put
  // back for the next.
  ParticleSpritesOnly = copies ? 0 : 1;
  ParticleSimulationActive = copies ? 1 : 0;
  // Particle objects keep their points only where the object mode is
  // forced, as in a render.
  const int derived = copies ? 1 : 0;
  const bool resume = ParticlePreviewFrame >= 0 && target > ParticlePreviewFrame && signature == KeptSignature &&
                      KeptRun == ParticleRunCount && ParticlesInUse && (!copies || PutBackParticleObjects());
  int from = ParticlePreviewFrame + 1;
  if (!resume) {
    if (ParticleObjectCount > 0) TakeParticleObjectsOut(false);
    ClearParticles();
    PrepareParticleEmitters();
    ParticleSimulationActive = copies ? 1 : 0;
    from = ParticlePreRollStartFrame(target);
  }
  for (int f = from; f < target; ++f) {
    CurrentFrame = f;
    EvaluateAnimationAtCurrentFrame();
    UpdateDerivedGeometry(derived);
    StepParticleFrame();
    ++ParticlePreviewFramesStepped;
  }
  CurrentFrame = target;
  // The scene stands at the target already unless frames were stepped on
  // the way; the copies need it in the object mode.
  if (from < target || copies) {
    EvaluateAnimationAtCurrentFrame();
    UpdateDerivedGeometry(derived);
  }
  StepParticleFrame();
  ++ParticlePreviewFramesStepped;
  if (copies) {
    TakeParticleObjectsOut(true);
    UpdateDerivedGeometry(0);  // the edited scene as its mode shows it
  }
  ParticleSimulationActive = 0;
  ParticleSpritesOnly = 0;
  ParticlePreviewFrame = target;
  KeptSignature = signature;
  KeptRun = ParticleRunCount;
  Busy = false;
}

void DrawViewportParticles(int v) {
  BringParticlesToCurrentFrame();
  if ((ParticleCount <= 0 && PreviewCopyFacets.empty()) || v < 1 || v > ViewportRecordMax) return;
  ViewportRecord& r = ViewportRecords[std::size_t(v)];
  if (r.ColourBuffer == nullptr || r.DepthBuffer == nullptr) return;
  const std::int16_t savedViewport = CurrentViewport;
  const std::int32_t savedKind = CurrentViewKind;
  if (IsAxisView(r.ViewKind)) {
    CurrentViewport = std::int16_t(v);
    CurrentViewKind = r.ViewKind;
    SetAxisViewOrigin(v);
    ShadedOverlayOn = 0;
    DrawCopyFacets(r, true);
    DrawParticlesInViewport(true);
    CurrentViewport = savedViewport;
    CurrentViewKind = savedKind;
    return;
  }
  if (r.ViewKind != 0) return;
  // The sprite drawer reads camera-space positions and the trace view's
  // projection: both are lent for the drawing.
  const auto savedView = View;
  DrawRegion[0] = DrawRegion[std::size_t(v)];
  SetupViewportProjection(0);
  ComputeViewMatrices();
  View = ViewportView;
  View.DrawRegion = savedView.DrawRegion;
  std::vector<Coords3> world(std::size_t(ParticleCount) + 1);
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    world[std::size_t(i)] = {p.X, p.Y, p.Z};
    const Coords3 c = WorldToCamera({p.X, p.Y, p.Z});
    p.X = c[0], p.Y = c[1], p.Z = c[2];
  }
  CurrentViewport = std::int16_t(v);
  ShadedOverlayOn = 0;
  DrawCopyFacets(r, false);
  DrawParticlesInViewport(false);
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    p.X = world[std::size_t(i)][0], p.Y = world[std::size_t(i)][1], p.Z = world[std::size_t(i)][2];
  }
  CurrentViewport = savedViewport;
  View = savedView;
}

}  // namespace hv
