// Particle collisions (particle_collisions.h).
#include "render/particle_collisions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bounds.h"
#include "core/maths.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/object_bounds.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_setup.h"
#include "raytrace/scene_cast.h"
#include "raytrace/trace_ray.h"
#include "render/particle_dynamics.h"
#include "render/particles.h"

namespace hv {

namespace {

// A grid plane as it was before the step stretched it, to be put back
// exactly (its points, box and box frame).
struct StretchedPlane {
  int Object = 0;
  std::vector<Coords3> Points;
  Bounds6 Box{};
  BoxFrame Frame{};
};
std::vector<StretchedPlane> StretchedPlanes;

// The world boxes the reflectors' surfaces lie in, for the step prepared
// last: a particle whose move for the frame stays clear of all of them
// cannot meet any, and casts no ray. Only meshes and patches have one (a
// box round their points, grown as the tracer grows theirs); with any other
// reflector every move is cast.
std::vector<Bounds6> ReflectorBoxes;
// Starts true, so until a first preparation has filled the list, an empty ReflectorBoxes cannot be
// taken as proof that a move meets nothing.
bool EveryMoveCast = true;

// An object without points is left out, so the loop that bounds a reflector's points has at least
// one point to start from.
bool IsReflector(int o) {
  return ObjectRecords[std::size_t(o)].ParticleReflector && IsShownInCurrentGroup(o) &&
         ObjectPointCount[std::size_t(o)] > 0;
}

bool IsFacetObject(int o) { return ObjectKind[std::size_t(o)] == KindMesh || ObjectKind[std::size_t(o)] == KindNurbsPatch; }

// The copy is taken before ScalePlaneObject runs, because that call changes the display points
// that mode 1 later puts back.
void StretchPlane(int o) {
  StretchedPlane saved;
  saved.Object = o;
  for (std::int32_t p = ObjectFirstPoint[std::size_t(o)]; p <= ObjectLastPoint[std::size_t(o)]; ++p)
    saved.Points.push_back({PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
  saved.Box = ObjectBoxDisplay[std::size_t(o)];
  saved.Frame = ObjectBoxFrameDisplay[std::size_t(o)];
  StretchedPlanes.push_back(std::move(saved));
  ScalePlaneObject(o, 0);
}

// The box of a mesh or patch from its display box, grown on every side.
void SetGrownBoxFrame(int o) {
  const ObjectRecord& r = ObjectRecords[std::size_t(o)];
  // With point spheres of radius 3 the box grows by 4 on each side, without them by 1.
  const double g = r.PointSpheresOn ? r.PointSphereRadius + 1.0 : 1.0;
  const Bounds6& b = ObjectBoxDisplay[std::size_t(o)];
  const double x0 = b[0] - g, x1 = b[1] + g, y0 = b[2] - g, y1 = b[3] + g, z0 = b[4] - g, z1 = b[5] + g;
  // The frame is one corner and three edge vectors from it. A box of 0..10 on each axis, grown by
  // 1, gives the corner (-1, 11, -1) and the edges (0, -12, 0), (12, 0, 0) and (0, 0, 12).
  ObjectBoxFrameDisplay[std::size_t(o)] = {Coords3{x0, y1, z0}, Coords3{0, y0 - y1, 0}, Coords3{x1 - x0, 0, 0},
                                           Coords3{0, 0, z1 - z0}};
}

void PrepareFacetPlanes(int o) {
  for (std::int32_t f = ObjectFirstFacet[std::size_t(o)]; f <= ObjectLastFacet[std::size_t(o)]; ++f) {
    double nx = 0, ny = 0, nz = 0, d = 0;
    ComputeFacePlane(f, nx, ny, nz, d);
    FacetPlanes[f] = FacetPlane{nx, ny, nz, d};
  }
  if (ObjectFacetCount[std::size_t(o)] >= SpaceTreeFacetCount) ComputeFaceCentroidsAndRadii(o);
}

double Mapping() { return std::max(CoordMapping, MinCoordMapping); }

struct CastHit {
  bool Hit = false;
  double Distance = 0;
  Coords3 Point{}, Normal{};
};

// One collision ray from o along the unit u, within `limit`: a hit counts
// when it meets the front of a surface or any side of an open object.
CastHit CastCollisionRay(int thread, const Coords3& o, const Coords3& u, double limit) {
  RayContext& c = RayContexts[std::size_t(thread)];
  // NearestDistance goes in as the reach of the ray and comes back as the distance of the hit. The
  // context is reused from cast to cast, so what an earlier ray left in these fields has to be
  // reset first.
  c.NearestDistance = limit;
  c.HitObject = 0;
  c.SkipObject = 0;
  c.RayLevel = 0;
  CastSecondaryRay(thread, o, u);
  CastHit hit;
  if (!c.HitFlag || !(c.NearestDistance < limit)) return hit;
  // A negative FacingValue is a front hit. Zero or more counts only on an open object, so a ray
  // that starts inside a closed one passes out through its wall without a bounce.
  if (!(c.FacingValue < 0) && !ObjectOpen[std::size_t(c.HitObject)]) return hit;
  hit.Hit = true;
  hit.Distance = c.NearestDistance;
  hit.Point = c.HitPoint;
  hit.Normal = c.Normal;
  NormalizeVector(hit.Normal[0], hit.Normal[1], hit.Normal[2]);
  return hit;
}

Coords3 Reflected(const Coords3& u, const Coords3& n) {
  // ReflectDirection works in place, so it gets a copy; the callers still need the incoming u to
  // step back from the surface.
  Coords3 d = u;
  ReflectDirection(n, d);
  return d;
}

}  // namespace

void PrepareParticleColliders(int mode) {
  // Any mode but 0 only restores the saved planes and leaves. Mode 0 goes over one reflector list
  // in separate passes and sets ParticleRayMode last, when the boxes, masks and planes are ready.
  if (mode != 0) {
    for (const StretchedPlane& p : StretchedPlanes) {
      const int o = p.Object;
      std::int32_t at = ObjectFirstPoint[std::size_t(o)];
      for (const Coords3& v : p.Points) {
        PointDisplayX[at] = v[0], PointDisplayY[at] = v[1], PointDisplayZ[at] = v[2];
        ++at;
      }
      ObjectBoxDisplay[std::size_t(o)] = p.Box;
      ObjectBoxFrameDisplay[std::size_t(o)] = p.Frame;
    }
    StretchedPlanes.clear();
    ParticleRayMode = 0;
    return;
  }
  StretchedPlanes.clear();
  SizeRenderFacetArrays();
  std::vector<int> reflectors;
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsReflector(o)) reflectors.push_back(o);
  for (int o : reflectors) {
    if (ObjectKind[std::size_t(o)] == KindGridPlane) StretchPlane(o);
    else if (IsFacetObject(o)) SetGrownBoxFrame(o);
    // The rays run in world space, so the display frame also serves as the render frame, for the
    // reflectors left unchanged above as well.
    ObjectBoxFrameRender[std::size_t(o)] = ObjectBoxFrameDisplay[std::size_t(o)];
  }
  for (int o : reflectors) {
    if (!IsFacetObject(o) || ObjectFacetCount[std::size_t(o)] < CellGridFacetCount) continue;
    if (ObjectRecords[std::size_t(o)].PointSpheresOn) BuildPointCellMasks(o);
    else BuildFaceCellMasks(o);
  }
  for (int o : reflectors) {
    const Coords3& c = ObjectCentreDisplay[std::size_t(o)];
    SetupObjectBoundingBox(o, c[0], c[1], c[2]);
  }
  for (int o : reflectors) {
    if (IsFacetObject(o)) {
      if (!ObjectRecords[std::size_t(o)].PointSpheresOn) PrepareFacetPlanes(o);
    } else {
      PreparePrimitiveForRender(o);
    }
  }
  ReflectorBoxes.clear();
  // With no reflectors at all this stays false and the list stays empty, so 2-D moves return
  // without casting.
  EveryMoveCast = false;
  for (int o : reflectors) {
    if (!IsFacetObject(o)) {
      // One reflector without a box settles it for the step. The list may stay partly filled,
      // which does no harm because the flag turns the box test off.
      EveryMoveCast = true;
      break;
    }
    // Starts inside out, so the first point sets both sides on each axis.
    Bounds6 box{INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (std::int32_t p = ObjectFirstPoint[std::size_t(o)]; p <= ObjectLastPoint[std::size_t(o)]; ++p) {
      const double v[3] = {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]};
      for (std::size_t a = 0; a < 3; ++a) {
        box[2 * a] = std::min(box[2 * a], v[a]);
        box[2 * a + 1] = std::max(box[2 * a + 1], v[a]);
      }
    }
    // Grown past the point spheres and the facet tests' tolerances.
    const ObjectRecord& r = ObjectRecords[std::size_t(o)];
    for (std::size_t a = 0; a < 3; ++a) {
      // The last term grows with the coordinates to cover rounding. A side from -100 to 300
      // without spheres gets g = 1 + 1e-6 x 400 = 1.0004 and becomes -101.0004..301.0004.
      const double g = (r.PointSpheresOn ? double(r.PointSphereRadius) : 0.0) + 1.0 +
                       1e-6 * (std::fabs(box[2 * a]) + std::fabs(box[2 * a + 1]));
      box[2 * a] -= g;
      box[2 * a + 1] += g;
    }
    // A box that is not a number everywhere proves nothing.
    for (double v : box)
      if (!std::isfinite(v)) EveryMoveCast = true;
    ReflectorBoxes.push_back(box);
  }
  RayCellMasksOn = 255;
  ParticleRayMode = 1;
}

void Collide2DParticle(int s, int particle, int thread) {
  (void)s;
  ParticleStepState& st = StepState;
  const Coords3 d = st.Move;
  const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // So short a move has no usable direction, and dividing by L below would blow it up.
  if (L <= 1e-9) return;
  ParticleRecord& p = ParticleRecords[std::size_t(particle)];
  const Coords3 o{p.X, p.Y, p.Z};
  if (!EveryMoveCast) {
    bool near = false;
    // Compares the box round the whole move with each reflector box. A move in x from 0 to 5 is
    // apart from a box that starts at 6; one that just touches counts as near. Being near proves
    // no hit, it only lets the ray decide.
    for (const Bounds6& b : ReflectorBoxes) {
      const bool apart = std::min(o[0], o[0] + d[0]) > b[1] || std::max(o[0], o[0] + d[0]) < b[0] ||
                         std::min(o[1], o[1] + d[1]) > b[3] || std::max(o[1], o[1] + d[1]) < b[2] ||
                         std::min(o[2], o[2] + d[2]) > b[5] || std::max(o[2], o[2] + d[2]) < b[4];
      if (!apart) {
        near = true;
        break;
      }
    }
    if (!near) return;
  }
  const Coords3 u{d[0] / L, d[1] / L, d[2] / L};
  const CastHit hit = CastCollisionRay(thread, o, u, L);
  if (!hit.Hit) return;
  const Coords3 D = Reflected(u, hit.Normal);
  // The new move is measured from the particle's start and ends 0.01 before the hit point, so the
  // next ray does not begin on the surface. What was left of the move is not travelled this frame.
  st.Move = {hit.Point[0] - 0.01 * u[0] - o[0], hit.Point[1] - 0.01 * u[1] - o[1], hit.Point[2] - 0.01 * u[2] - o[2]};
  // Step2DParticle has already stored the speed at the end of the frame in p.Speed; V0 is the
  // speed at its start, and both are compared in the divided units.
  const double v = p.Speed / Mapping();
  // Speed at the moment of impact, taken as changing evenly along the move. From 2 to 4 with the
  // hit a quarter of the way gives 2.5, and a reflexion of 0.5 leaves 1.25.
  const double v1 = st.V0 + (hit.Distance / L) * (v - st.V0);
  p.Speed = float(p.Reflexion * v1 * Mapping());
  // The mirrored direction comes from the whole move, whirl and source movement included, and not
  // from the direction the particle held before.
  p.DirectionX = float(D[0]), p.DirectionY = float(D[1]), p.DirectionZ = float(D[2]);
}

bool CollideParticleCopy(int s, int state, int first, int last, int thread) {
  ParticleStepState& st = StepState;
  const Coords3 d = st.Move;
  const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (L <= 1e-9) return false;
  const Coords3 u{d[0] / L, d[1] / L, d[2] / L};
  const bool everyPoint = ParticleSystemArrays.CollisionTestMode[std::size_t(s)] == 1;
  // The reach shrinks to the nearest hit so far, so later points are searched only up to there and
  // a tie keeps the earlier one.
  double t = L;
  bool any = false;
  Coords3 normal{}, move{};
  auto test = [&](std::int32_t at) {
    const Coords3 x{PointDisplayX[at], PointDisplayY[at], PointDisplayZ[at]};
    const CastHit hit = CastCollisionRay(thread, x, u, t);
    if (!hit.Hit || hit.Distance >= t) return;
    any = true;
    t = hit.Distance;
    normal = hit.Normal;
    // Measured from the point that hit. The copy moves as one piece, so the point that meets a
    // surface first sets the move for the whole copy.
    move = {hit.Point[0] - 0.01 * u[0] - x[0], hit.Point[1] - 0.01 * u[1] - x[1], hit.Point[2] - 0.01 * u[2] - x[2]};
  };
  if (everyPoint) {
    for (std::int32_t v = first; v <= last; ++v) test(v);
  } else {
    // Without the per-point mode a single ray stands for the copy, from the point kept at state +
    // 9, which MoveParticleCopy carries along with the shape.
    test(state + 9);
  }
  if (!any) return false;
  const Coords3 D = Reflected(u, normal);
  st.Move = move;
  // State point 0 holds the speed in Z, already updated by this frame's forces. The reflexion is
  // read from X of state + 8, and the mirrored direction replaces the one at state + 5.
  const double v = PointDisplayZ[state] / Mapping();
  const double v1 = st.V0 + (t / L) * (v - st.V0);
  PointDisplayZ[state] = PointDisplayX[state + 8] * v1 * Mapping();
  PointDisplayX[state + 5] = D[0], PointDisplayY[state + 5] = D[1], PointDisplayZ[state + 5] = D[2];
  return true;
}

}  // namespace hv
