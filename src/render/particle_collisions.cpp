// Particle collisions (particle_collisions.h).
//
// The reflectors are gathered once per dynamics step: meshes and patches
// with their facet planes in world (display) coordinates and a box grown by
// one unit for the cull, grid planes as one unbounded plane. A cast walks
// the reflectors whose box the move meets and keeps the nearest facet hit
// within the move.
#include "render/particle_collisions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/maths.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "render/particle_dynamics.h"
#include "render/particles.h"

namespace hv {

namespace {

struct Reflector {
  int Object = 0;
  bool Plane = false;
  bool Open = false;
  Bounds6 Box{};
  Coords3 PlanePoint{}, PlaneNormal{};
};
std::vector<Reflector> Reflectors;

struct CastHit {
  bool Hit = false;
  double Distance = 0;
  Coords3 Point{}, Normal{};
};

bool SegmentMeetsBox(const Bounds6& b, const Coords3& o, const Coords3& u, double length) {
  double t0 = 0, t1 = length;
  for (int a = 0; a < 3; ++a) {
    const double lo = b[std::size_t(2 * a)], hi = b[std::size_t(2 * a + 1)], d = u[std::size_t(a)], p = o[std::size_t(a)];
    if (std::abs(d) < 1e-15) {
      if (p < lo || p > hi) return false;
      continue;
    }
    double ta = (lo - p) / d, tb = (hi - p) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta), t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// The nearest hit below `limit` that counts: met from the front, or any
// side of an open reflector.
void Cast(const Coords3& o, const Coords3& u, double limit, CastHit& best) {
  double nearest = limit;
  for (const Reflector& r : Reflectors) {
    if (r.Plane) {
      const Coords3& n = r.PlaneNormal;
      const double facing = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
      if (std::abs(facing) < 1e-15 || (facing > 0 && !r.Open)) continue;
      const double t = ((r.PlanePoint[0] - o[0]) * n[0] + (r.PlanePoint[1] - o[1]) * n[1] + (r.PlanePoint[2] - o[2]) * n[2]) / facing;
      if (t > 1e-9 && t < nearest) {
        nearest = t;
        best = {true, t, {o[0] + t * u[0], o[1] + t * u[1], o[2] + t * u[2]}, n};
      }
      continue;
    }
    if (!SegmentMeetsBox(r.Box, o, u, nearest)) continue;
    const int m = r.Object;
    for (std::int32_t f = ObjectFirstFacet[std::size_t(m)]; f <= ObjectLastFacet[std::size_t(m)]; ++f) {
      const std::int32_t a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
      const double ax = PointDisplayX[a], ay = PointDisplayY[a], az = PointDisplayZ[a];
      const double e1x = PointDisplayX[b] - ax, e1y = PointDisplayY[b] - ay, e1z = PointDisplayZ[b] - az;
      const double e2x = PointDisplayX[c] - ax, e2y = PointDisplayY[c] - ay, e2z = PointDisplayZ[c] - az;
      const double px = u[1] * e2z - u[2] * e2y, py = u[2] * e2x - u[0] * e2z, pz = u[0] * e2y - u[1] * e2x;
      const double det = e1x * px + e1y * py + e1z * pz;
      if (std::abs(det) < 1e-14) continue;
      const double inv = 1.0 / det;
      const double sx = o[0] - ax, sy = o[1] - ay, sz = o[2] - az;
      const double bu = (sx * px + sy * py + sz * pz) * inv;
      if (bu < 0 || bu > 1) continue;
      const double qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
      const double bv = (u[0] * qx + u[1] * qy + u[2] * qz) * inv;
      if (bv < 0 || bu + bv > 1) continue;
      const double t = (e2x * qx + e2y * qy + e2z * qz) * inv;
      if (!(t > 1e-9 && t < nearest)) continue;
      const double nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
      const double facing = nx * u[0] + ny * u[1] + nz * u[2];
      if (facing >= 0 && !r.Open) continue;
      nearest = t;
      best = {true, t, {o[0] + t * u[0], o[1] + t * u[1], o[2] + t * u[2]}, {nx, ny, nz}};
    }
  }
}

Coords3 Reflect(const Coords3& u, Coords3 n) {
  NormalizeVector(n[0], n[1], n[2]);
  const double d = 2 * (u[0] * n[0] + u[1] * n[1] + u[2] * n[2]);
  return {u[0] - d * n[0], u[1] - d * n[1], u[2] - d * n[2]};
}

double Mapping() { return std::max(CoordMapping, MinCoordMapping); }

}  // namespace

void PrepareParticleColliders(int mode) {
  Reflectors.clear();
  if (mode != 0) return;
  const std::size_t group = std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount));
  for (int o = 1; o <= ObjectCount; ++o) {
    const std::size_t i = std::size_t(o);
    if (!ObjectRecords[i].ParticleReflector || !ObjectShownInGroup[i][group] || ObjectFacetCount[i] <= 0) continue;
    Reflector r;
    r.Object = o;
    r.Open = ObjectOpen[i] != 0;
    const int kind = ObjectKind[i];
    if (kind == KindGridPlane) {
      // A grid plane stands for the unbounded plane of its first facet.
      const std::int32_t f = ObjectFirstFacet[i];
      const std::int32_t a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
      const double e1[3] = {PointDisplayX[b] - PointDisplayX[a], PointDisplayY[b] - PointDisplayY[a], PointDisplayZ[b] - PointDisplayZ[a]};
      const double e2[3] = {PointDisplayX[c] - PointDisplayX[a], PointDisplayY[c] - PointDisplayY[a], PointDisplayZ[c] - PointDisplayZ[a]};
      r.Plane = true;
      r.PlanePoint = {PointDisplayX[a], PointDisplayY[a], PointDisplayZ[a]};
      CrossProduct(e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], r.PlaneNormal[0], r.PlaneNormal[1], r.PlaneNormal[2]);
      NormalizeVector(r.PlaneNormal[0], r.PlaneNormal[1], r.PlaneNormal[2]);
    } else if (kind == KindMesh || kind == KindNurbsPatch) {
      const double g = ObjectRecords[i].PointSpheresOn ? ObjectRecords[i].PointSphereRadius + 1.0 : 1.0;
      const Bounds6& b = ObjectBoxDisplay[i];
      r.Box = {b[0] - g, b[1] + g, b[2] - g, b[3] + g, b[4] - g, b[5] + g};
    } else {
      continue;
    }
    Reflectors.push_back(r);
  }
}

void Collide2DParticle(int s, int particle) {
  (void)s;
  ParticleStepState& st = StepState;
  const Coords3 d = st.Move;
  const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (L <= 1e-9) return;
  const Coords3 u{d[0] / L, d[1] / L, d[2] / L};
  ParticleRecord& p = ParticleRecords[std::size_t(particle)];
  const Coords3 o{p.X, p.Y, p.Z};
  CastHit hit;
  Cast(o, u, L, hit);
  if (!hit.Hit) return;
  const Coords3 D = Reflect(u, hit.Normal);
  st.Move = {hit.Point[0] - 0.01 * u[0] - o[0], hit.Point[1] - 0.01 * u[1] - o[1], hit.Point[2] - 0.01 * u[2] - o[2]};
  const double v = p.Speed / Mapping();
  const double v1 = st.V0 + (hit.Distance / L) * (v - st.V0);
  p.Speed = float(p.Reflexion * v1 * Mapping());
  p.DirectionX = float(D[0]), p.DirectionY = float(D[1]), p.DirectionZ = float(D[2]);
}

bool CollideParticleCopy(int s, int state, int first, int last) {
  ParticleStepState& st = StepState;
  const Coords3 d = st.Move;
  const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (L <= 1e-9) return false;
  const Coords3 u{d[0] / L, d[1] / L, d[2] / L};
  const bool everyPoint = ParticleSystemArrays.CollisionTestMode[std::size_t(s)] == 1;
  double t = L;
  bool any = false;
  Coords3 normal{}, move{};
  auto test = [&](std::int32_t at) {
    const Coords3 x{PointDisplayX[at], PointDisplayY[at], PointDisplayZ[at]};
    CastHit hit;
    Cast(x, u, t, hit);
    if (!hit.Hit || hit.Distance >= t) return;
    any = true;
    t = hit.Distance;
    normal = hit.Normal;
    move = {hit.Point[0] - 0.01 * u[0] - x[0], hit.Point[1] - 0.01 * u[1] - x[1], hit.Point[2] - 0.01 * u[2] - x[2]};
  };
  if (everyPoint) {
    for (std::int32_t v = first; v <= last; ++v) test(v);
  } else {
    test(state + 9);
  }
  if (!any) return false;
  const Coords3 D = Reflect(u, normal);
  st.Move = move;
  const double v = PointDisplayZ[state] / Mapping();
  const double v1 = st.V0 + (t / L) * (v - st.V0);
  PointDisplayZ[state] = PointDisplayX[state + 8] * v1 * Mapping();
  PointDisplayX[state + 5] = D[0], PointDisplayY[state + 5] = D[1], PointDisplayZ[state + 5] = D[2];
  return true;
}

}  // namespace hv
