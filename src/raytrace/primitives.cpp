// Analytic, cylinder-family, point-sphere and volume intersections
// (primitives.h).
//
// Contents: vectors / constants / hit conventions / sphere, disc, plane /
// cylinder family / point spheres / volume intervals
#include "raytrace/primitives.h"

#include <cmath>

#include "raytrace/object_bounds.h"
#include "raytrace/ray_context.h"

namespace hv {

// ---- Vectors ---------------------------------------------------------------

namespace {

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Coords3 Sub(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Coords3 Add(const Coords3& a, const Coords3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Coords3 Scaled(const Coords3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
// The point at parameter t of the ray. The solvers below take t as a distance, which holds only
// while d has unit length.
Coords3 Along(const Coords3& o, const Coords3& d, double t) {
  return {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
}
Coords3 Negated(const Coords3& a) { return {-a[0], -a[1], -a[2]}; }
// The camera in display coordinates. Primary tests start their rays here, which lets them drop the
// origin terms from their formulas.
constexpr Coords3 Origin{0, 0, 0};

}  // namespace

// ---- Constants -------------------------------------------------------------

void PreparePrimitiveForRender(int o) {
  const BoxFrame& box = ObjectBoxFrameRender[o];
  const Coords3 &p = box[0], &u = box[1], &v = box[2], &w = box[3];
  const Coords3& c = ObjectCentreDisplay[o];
  auto& k = PrimitiveConstants[o];
  switch (ObjectKind[o]) {
    case KindSphere:
      // The box edge u spans the diameter, so a quarter of its squared length is the squared
      // radius: an edge of length 4 gives 16 / 4 = 4, radius 2.
      k[0] = Dot(u, u) / 4;
      k[1] = std::sqrt(k[0]);
      k[2] = Dot(c, c);
      break;
    case KindDisc:
      // The normal u x v is left unnormalised. DiscCrossing divides its length out again, but the
      // stored hit normal and facing value keep that scale.
      k[0] = u[1] * v[2] - u[2] * v[1];
      k[1] = u[2] * v[0] - u[0] * v[2];
      k[2] = u[0] * v[1] - u[1] * v[0];
      k[3] = Dot(u, u) / 4;
      break;
    case KindClosedCylinder:
    case KindOpenCylinder:
    case KindTube: {
      // The centre of the base cap: the box corner moved half way along both cross edges. The axis
      // u runs from here to the top cap.
      const Coords3 b = Add(p, Scaled(Add(v, w), 0.5));
      k[0] = b[0];
      k[1] = b[1];
      k[2] = b[2];
      k[3] = Dot(v, v) / 4;
      k[4] = Dot(u, u);
      // With k[4] this turns a point X into its axial parameter (X . u - k[5]) / k[4], which is 0
      // at the base and 1 at the top.
      k[5] = Dot(u, b);
      // A box of zero height would divide by zero here. The cylinder tests likewise give up when
      // k[4] is not positive.
      const double along = k[4] > 0 ? k[5] / k[4] : 0;
      // The perpendicular offset of the display origin from the axis line: the base centre loses
      // its part along u and the rest is reversed.
      const Coords3 e = Negated(Sub(b, Scaled(u, along)));
      k[6] = e[0];
      k[7] = e[1];
      k[8] = e[2];
      k[9] = Dot(e, e);
      // The inner squared radius starts out equal to the outer one, so code that reads k[10] also
      // works for solid and open cylinders.
      k[10] = k[3];
      if (ObjectKind[o] == KindTube && ObjectPointCount[o] >= 2) {
        const int first = ObjectFirstPoint[o];
        const double dx = PointDisplayX[first + 1] - PointDisplayX[first];
        const double dy = PointDisplayY[first + 1] - PointDisplayY[first];
        const double dz = PointDisplayZ[first + 1] - PointDisplayZ[first];
        // The wall thickness of a tube is the distance between its first two points. An outer
        // radius of 5 and points 2 apart give an inner radius of 3, so k[10] = 9.
        const double inner = std::sqrt(k[3]) - std::sqrt(dx * dx + dy * dy + dz * dz);
        k[10] = inner * inner;
      }
      break;
    }
    default:
      break;
  }
}

// ---- Hit conventions -------------------------------------------------------

Offer OfferHit(int thread, int o, double t, const Coords3& x, const Coords3& n, double facing,
               bool askTransparency) {
  RayContext& c = RayContexts[thread];
  // An equal distance loses, so of two coinciding surfaces the first one offered stays. The
  // negated form also turns away a NaN distance.
  if (!(t < c.NearestDistance)) return Offer::NotNearer;
  // Particle rays skip the question, so they hit fully transparent surfaces too. Without an
  // installed hook every surface counts as visible.
  if (askTransparency && !ParticleRayMode && ObjectRecords[o].RenderTransparent && IsHitFullyTransparent != nullptr &&
      IsHitFullyTransparent(thread, o, 0, t, x, n, facing))
    return Offer::Dropped;
  c.HitFlag = 1;
  c.HitObject = o;
  c.HitPoint = x;
  c.Normal = n;
  c.FacingValue = facing;
  c.NearestDistance = t;
  return Offer::Recorded;
}

// Marks the shadow ray as blocked and remembers the blocker per thread, ray level and light. The
// cache is written only when level and light are within range; the blocked state is set in either
// case. The object number is narrowed to 16 bits.
void RecordShadowBlocker(int thread, int o, double t) {
  RayContext& c = RayContexts[thread];
  c.ShadowBlocked = 1;
  c.ShadowFilterRecorded = 0;
  c.BlockerDistance = t;
  if (c.RayLevel >= 0 && c.RayLevel <= ShadowCacheLevels && c.ShadowLight >= 0 &&
      c.ShadowLight < ObjectSlotCount)
    ShadowBlockerCache[thread][c.RayLevel][c.ShadowLight].Object = static_cast<std::int16_t>(o);
}

// Asks the material hook whether light passes at this hit; with no hook installed the hit blocks.
// Two distances travel together: cameraDistance goes to the hook, while t, measured from the
// shadow ray's origin, is recorded for the blocker.
void TestShadowHitMaterial(int thread, int o, double t, double cameraDistance, const Coords3& x,
                           const Coords3& n, double facing) {
  const bool passes = IsShadowHitTransparent != nullptr &&
                      IsShadowHitTransparent(thread, o, 0, cameraDistance, x, n, facing);
  if (!passes) RecordShadowBlocker(thread, o, t);
}

// Decides whether a shadow hit blocks outright or has its material asked. The material is asked
// only for an object whose RenderTransparent is exactly 1, whose caustic focus shares no bit with
// the ray's mask, and while fewer than 10 filters are counted; with 10 counted, the next
// transparent surface blocks like an opaque one.
void OfferShadowHit(int thread, int o, double t, const Coords3& origin, const Coords3& x,
                    const Coords3& n, double facing) {
  const RayContext& c = RayContexts[thread];
  if (ObjectRecords[o].RenderTransparent == 1 &&
      (c.CausticShadowMask & ObjectRecords[o].CausticFocus) == 0 && c.ShadowFilterCount < 10)
    TestShadowHitMaterial(thread, o, t, t + std::sqrt(Dot(origin, origin)), x, n, facing);
  else
    RecordShadowBlocker(thread, o, t);
}

// ---- Sphere, disc, plane ---------------------------------------------------

namespace {

// The two roots of the ray with the sphere of squared radius r2 about the
// centre; false when the ray passes beside it.
bool SphereRoots(const Coords3& origin, const Coords3& d, const Coords3& centre, double r2,
                 double& t1, double& t2) {
  const Coords3 q = Sub(origin, centre);
  // For a unit direction, s - b * b is the squared distance of the centre from the ray's line.
  // With the origin 5 before the centre and r2 = 4: s = 25, b = -5, h = 2, so t1 = 3 and t2 = 7.
  // Roots may be negative; callers sort out those behind the origin.
  const double s = Dot(q, q), b = Dot(q, d);
  if (s - b * b > r2) return false;
  const double h = std::sqrt(r2 + b * b - s);
  t1 = -b - h;
  t2 = h - b;
  return true;
}

// The near surface, or the far one when the near one is practically
// invisible (beyond farMinimum) or behind the origin.
void OfferNearThenFar(int thread, int o, const Coords3& origin, const Coords3& d,
                      const Coords3& centre, double t1, double t2, double farMinimum) {
  RayContext& c = RayContexts[thread];
  if (t1 > 0.0001) {
    // The far surface lies no nearer than t1, so when t1 loses neither can win and the
    // transparency hook need not be called.
    if (!(t1 < c.NearestDistance)) return;
    const Coords3 x = Along(origin, d, t1);
    // Only a dropped near surface opens the view to the far one, which is then seen from within:
    // same outward normal, facing 1.
    if (OfferHit(thread, o, t1, x, Sub(x, centre), -1) == Offer::Dropped && t2 > farMinimum) {
      const Coords3 x2 = Along(origin, d, t2);
      OfferHit(thread, o, t2, x2, Sub(x2, centre), 1);
    }
  } else if (t2 > 0.0001) {
    const Coords3 x = Along(origin, d, t2);
    OfferHit(thread, o, t2, x, Sub(x, centre), 1);
  }
}

// The shadow candidates of a sphere's two surfaces, stopping when blocked.
void OfferSphereShadow(int thread, int o, double limit, const Coords3& origin, const Coords3& d,
                       const Coords3& centre, double t1, double t2) {
  if (t1 > 0.0001 && t1 < limit) {
    const Coords3 x = Along(origin, d, t1);
    // A transparent near surface lets the test go on to the far one, so a single sphere can filter
    // the light twice.
    OfferShadowHit(thread, o, t1, origin, x, Sub(x, centre), -1);
    if (RayContexts[thread].ShadowBlocked) return;
  }
  if (t2 > 0.0001 && t2 < limit) {
    const Coords3 x = Along(origin, d, t2);
    OfferShadowHit(thread, o, t2, origin, x, Sub(x, centre), 1);
  }
}

}  // namespace

void IntersectSphereSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  double t1 = 0, t2 = 0;
  const Coords3& centre = ObjectCentreDisplay[o];
  if (SphereRoots(origin, d, centre, PrimitiveConstants[o][0], t1, t2))
    OfferNearThenFar(thread, o, origin, d, centre, t1, t2, 0.0001);
}

// The camera version of the sphere test. With the origin at zero, the squared centre distance k[2]
// is known beforehand and only centre . d depends on the ray.
void IntersectSpherePrimary(int thread, int o, const Coords3& d) {
  const auto& k = PrimitiveConstants[o];
  const Coords3& centre = ObjectCentreDisplay[o];
  const double cd = Dot(centre, d);
  // The camera is outside. A centre beside or behind it cannot be hit, and k[2] - cd * cd is the
  // squared distance of the centre from the ray. For a centre 10 ahead and radius 2, h = 2 and the
  // surfaces lie at 8 and 12. The near root is positive here, so it needs no test of its own.
  if (k[2] > k[0]) {
    if (!(cd > 0) || k[2] - cd * cd > k[0]) return;
    const double h = std::sqrt(k[0] + cd * cd - k[2]);
    const double t1 = cd - h, t2 = cd + h;
    const Coords3 x = Scaled(d, t1);
    if (OfferHit(thread, o, t1, x, Sub(x, centre), -1) == Offer::Dropped && t2 > 0) {
      const Coords3 x2 = Scaled(d, t2);
      OfferHit(thread, o, t2, x2, Sub(x2, centre), 1);
    }
    return;
  }
  // The camera is inside or on the sphere: the near root is not in front of it, so only the far
  // surface is offered, seen from within.
  const double h = std::sqrt(std::fmax(0.0, k[0] + cd * cd - k[2]));
  const double t2 = cd + h;
  if (t2 > 0) {
    const Coords3 x = Scaled(d, t2);
    OfferHit(thread, o, t2, x, Sub(x, centre), 1);
  }
}

void IntersectSphereShadow(int thread, int o, double limit, const Coords3& origin,
                           const Coords3& d) {
  double t1 = 0, t2 = 0;
  const Coords3& centre = ObjectCentreDisplay[o];
  if (SphereRoots(origin, d, centre, PrimitiveConstants[o][0], t1, t2))
    OfferSphereShadow(thread, o, limit, origin, d, centre, t1, t2);
}

namespace {

// The disc's crossing: false when the ray misses it.
bool DiscCrossing(int o, const Coords3& origin, const Coords3& d, double limit, double& t,
                  Coords3& x, double& u) {
  const auto& k = PrimitiveConstants[o];
  const Coords3 n{k[0], k[1], k[2]};
  const Coords3& centre = ObjectCentreDisplay[o];
  // A zero product means the ray runs parallel to the disc, and the division below would fail. The
  // sign of u tells which side is met, and callers hand -u on as facing to match the reversed
  // normal.
  u = Dot(n, d);
  if (u == 0) return false;
  // The length of n stands in both numerator and denominator and cancels, so t is a true distance
  // for a unit direction.
  t = Dot(n, Sub(centre, origin)) / u;
  if (!(t > 0.0001 && t < limit)) return false;
  x = Along(origin, d, t);
  const Coords3 r = Sub(x, centre);
  // The comparison is strict, so a crossing exactly on the rim misses.
  return Dot(r, r) < k[3];
}

Coords3 DiscNormal(int o) {
  const auto& k = PrimitiveConstants[o];
  return {-k[0], -k[1], -k[2]};
}

}  // namespace

void IntersectDiscSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  double t = 0, u = 0;
  Coords3 x{};
  if (DiscCrossing(o, origin, d, RayContexts[thread].NearestDistance, t, x, u))
    OfferHit(thread, o, t, x, DiscNormal(o), -u);
}

void IntersectDiscPrimary(int thread, int o, const Coords3& d) {
  IntersectDiscSecondary(thread, o, Origin, d);
}

void IntersectDiscShadow(int thread, int o, double limit, const Coords3& origin,
                         const Coords3& d) {
  double t = 0, u = 0;
  Coords3 x{};
  if (DiscCrossing(o, origin, d, limit, t, x, u))
    OfferShadowHit(thread, o, t, origin, x, DiscNormal(o), -u);
}

namespace {

// Solves n . X = D along the ray, with n and D taken from the first box face. For n = (0, 1, 0), D
// = 0, an origin at height 3 and a ray straight down: nd = -1 and t = -3 / -1 = 3. Rays within
// 1e-9 of parallel miss. Unlike the other shapes, a plane accepts any t above 0, not just those
// above 0.0001.
bool PlaneCrossing(int o, const Coords3& origin, const Coords3& d, double limit, double& t,
                   double& nd) {
  const Coords3& n = ObjectBoxNormal[o][0];
  nd = Dot(n, d);
  if (std::fabs(nd) <= 1e-9) return false;
  t = (ObjectBoxPlaneD[o][0] - Dot(n, origin)) / nd;
  return t > 0 && t < limit;
}

}  // namespace

void IntersectPlaneSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  double t = 0, nd = 0;
  // The final false keeps the transparency hook out of it: a nearer plane is recorded whatever its
  // material. The shadow version does go through the material check.
  if (PlaneCrossing(o, origin, d, RayContexts[thread].NearestDistance, t, nd))
    OfferHit(thread, o, t, Along(origin, d, t), Negated(ObjectBoxNormal[o][0]), -nd, false);
}

void IntersectPlanePrimary(int thread, int o, const Coords3& d) {
  IntersectPlaneSecondary(thread, o, Origin, d);
}

void IntersectPlaneShadow(int thread, int o, double limit, const Coords3& origin,
                          const Coords3& d) {
  double t = 0, nd = 0;
  if (PlaneCrossing(o, origin, d, limit, t, nd))
    OfferShadowHit(thread, o, t, origin, Along(origin, d, t), Negated(ObjectBoxNormal[o][0]), -nd);
}

// ---- Cylinder family -------------------------------------------------------

namespace {

// The ray in the cylinder's terms (notation of the side-wall solution).
struct CylinderRay {
  Coords3 axis, base;
  // a is d . axis and o is origin . axis; q is the squared length of the direction's part across
  // the axis. b and c are the coefficients, already divided by q, of t * t + 2 * b * t + c =
  // radius squared / q. The axis is not normalised.
  double a, q, o, b, c;
  // False when the ray runs practically along the axis. It then has no wall crossing, b and c stay
  // 0, and SideRoot must not be called because it divides by q.
  bool side;
};

// Removes the axial parts of direction and origin, which reduces the wall to a circle in the cross
// plane. It divides by k[4], so the caller must first check that this is positive. With base at
// zero, axis (0, 0, 4), origin (-5, 0, 2) and direction (1, 0, 0): q = 1, b = -5, c = 25; a
// squared radius of 4 then gives the roots 3 and 7.
CylinderRay DescribeCylinderRay(int obj, const Coords3& origin, const Coords3& d) {
  const auto& k = PrimitiveConstants[obj];
  CylinderRay r{};
  r.axis = ObjectBoxFrameRender[obj][1];
  r.base = {k[0], k[1], k[2]};
  r.a = Dot(d, r.axis);
  const Coords3 dp = Sub(d, Scaled(r.axis, r.a / k[4]));
  r.q = Dot(dp, dp);
  r.o = Dot(origin, r.axis);
  const Coords3 op = Sub(Sub(origin, r.base), Scaled(r.axis, (r.o - k[5]) / k[4]));
  r.side = r.q > 1e-15;
  if (r.side) {
    r.c = Dot(op, op) / r.q;
    r.b = Dot(dp, op) / r.q;
  }
  return r;
}

// Root far (or near) of the side wall for the squared radius; false when
// not defined.
bool SideRoot(const CylinderRay& r, double radiusSq, bool far, double& t) {
  const double disc = r.b * r.b + radiusSq / r.q;
  // Strict, so a ray that only touches the wall misses.
  if (!(disc > r.c)) return false;
  const double h = std::sqrt(disc - r.c);
  t = far ? -r.b + h : -r.b - h;
  return true;
}

// Axial parameter of the side point at t, when it lies on the wall.
bool OnWall(int obj, const CylinderRay& r, double t, double& s) {
  const auto& k = PrimitiveConstants[obj];
  // In the example of DescribeCylinderRay, a = 0 and o = 8, so s = 8 / 16 = 0.5, half way up. Both
  // ends count as wall.
  s = (t * r.a + r.o - k[5]) / k[4];
  return s >= 0 && s <= 1;
}

struct SideStep {
  bool inner;     // radius k10 instead of k3
  bool far;       // far root
  bool outward;   // normal X - axis point
  double facing;
};

// The steps run in the order the ray meets the walls, so the first one recorded is the nearest
// wall. The second step may use the inner radius because k[10] equals k[3] for these kinds.
constexpr SideStep ClosedSteps[] = {{false, false, true, -1}, {true, true, true, 1}};
// Through the tube: into the outer wall, out into the bore, into the wall again, out at the far
// side. The bore's normals point to the axis, and facing is -1 where the ray enters the material
// and 1 where it leaves.
constexpr SideStep TubeSteps[] = {{false, false, true, -1},
                                  {true, false, false, 1},
                                  {true, true, false, -1},
                                  {false, true, true, 1}};

// Calls offer(t, x, normal, facing) for each side and cap candidate below
// the limit, in order; offer returns true to stop.
template <class OfferFn>
void CylinderCandidates(int obj, const Coords3& origin, const Coords3& d, const double& limit,
                        bool stopAfterSideHit, OfferFn offer) {
  const auto& k = PrimitiveConstants[obj];
  if (!(k[4] > 0)) return;
  const CylinderRay r = DescribeCylinderRay(obj, origin, d);
  const int kind = ObjectKind[obj];
  if (r.side) {
    const bool tube = kind == KindTube;
    const SideStep* steps = tube ? TubeSteps : ClosedSteps;
    const int count = tube ? 4 : 2;
    for (int i = 0; i < count; ++i) {
      const SideStep& step = steps[i];
      double t = 0, s = 0;
      if (!SideRoot(r, step.inner ? k[10] : k[3], step.far, t)) continue;
      if (!(t > 0.0001 && t < limit) || !OnWall(obj, r, t, s)) continue;
      const Coords3 x = Along(origin, d, t);
      const Coords3 axisPoint = Add(r.base, Scaled(r.axis, s));
      const Coords3 n = step.outward ? Sub(x, axisPoint) : Sub(axisPoint, x);
      // For a nearest-hit ray a recorded wall ends the walls only, since a cap may still be
      // nearer. For a shadow ray, true means blocked and ends everything. A dropped transparent
      // wall returns false, and the next wall gets its turn.
      if (offer(t, x, n, step.facing)) {
        if (!stopAfterSideHit) return;  // the shadow ray is blocked
        break;
      }
    }
  }
  // Open cylinders have no caps, and a ray square to the axis never crosses a cap plane; its a of
  // 0 would also break the division below.
  if ((kind != KindClosedCylinder && kind != KindTube) || r.a == 0) return;
  for (int top = 0; top < 2; ++top) {
    const Coords3 centre = top ? Add(r.base, r.axis) : r.base;
    const double t = Dot(Sub(centre, origin), r.axis) / r.a;
    if (!(t > 0.0001 && t < limit)) continue;
    const Coords3 x = Along(origin, d, t);
    const Coords3 off = Sub(x, centre);
    const double rho = Dot(off, off);
    // A tube's cap is a ring: a crossing nearer the axis than the inner radius falls into the bore
    // and is no hit.
    if (!(rho <= k[3]) || (kind == KindTube && !(rho >= k[10]))) continue;
    // Both normals point outward, and facing is the matching product with the direction. A
    // nearest-hit ray tests both caps and lets OfferHit keep the nearer.
    if (offer(t, x, top ? r.axis : Negated(r.axis), top ? r.a : -r.a) && !stopAfterSideHit)
      return;
  }
}

}  // namespace

void IntersectCylinderSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  RayContext& c = RayContexts[thread];
  CylinderCandidates(o, origin, d, c.NearestDistance, true,
                     [&](double t, const Coords3& x, const Coords3& n, double f) {
                       // Only a recorded hit may stop the walls; stopping on Dropped would hide
                       // what lies behind a transparent wall.
                       return OfferHit(thread, o, t, x, n, f) == Offer::Recorded;
                     });
}

void IntersectCylinderPrimary(int thread, int o, const Coords3& d) {
  IntersectCylinderSecondary(thread, o, Origin, d);
}

void IntersectCylinderShadow(int thread, int o, double limit, const Coords3& origin,
                             const Coords3& d) {
  CylinderCandidates(o, origin, d, limit, false,
                     [&](double t, const Coords3& x, const Coords3& n, double f) {
                       OfferShadowHit(thread, o, t, origin, x, n, f);
                       return RayContexts[thread].ShadowBlocked != 0;
                     });
}

// ---- Point spheres ---------------------------------------------------------

namespace {

// The points to test: all, or with 40 or more facets those whose cells the
// ray crossed. False when the object is culled.
template <class PointFn>
void ForEachCandidatePoint(int thread, int o, PointFn test) {
  // RayCellMask is given no ray, only object and thread, so it relies on what was set up for the
  // current ray. Each caller runs IntersectRayObjectBox on a gridded object first; keep that
  // order.
  const bool gridded = ObjectFacetCount[o] >= CellGridFacetCount;
  CellMask ray = ~CellMask{0};
  if (gridded) {
    ray = RayCellMask(o, thread);
    if ((ray & ObjectCellMasks[o]) == 0) return;
  }
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    if (gridded && (CellMasks[p] & ray) == 0) continue;
    // A true result from test ends the walk. Shadow rays use this once blocked; nearest-hit rays
    // return false throughout, because a later point may be nearer.
    if (test(p)) return;
  }
}

// True when the ray can skip the object. For the object a ray must skip, the bounding sphere is
// left out and the box test is told the origin is inside; below the grid size such an object is
// not culled at all.
bool CullPointSpheres(int thread, int o, double limit, const Coords3& origin, const Coords3& d) {
  const bool gridded = ObjectFacetCount[o] >= CellGridFacetCount;
  if (RayContexts[thread].SkipObject == o) {
    return gridded && !IntersectRayObjectBox(thread, o, true, limit, origin, d);
  }
  std::uint8_t inside = 0;
  if (!IntersectRayBoundingSphere(o, inside, limit, origin, d)) return true;
  return !IntersectRayObjectBox(thread, o, inside != 0, limit, origin, d);
}

Coords3 PointOf(int p) { return {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; }

}  // namespace

void IntersectPointSpheresPrimary(int thread, int o, const Coords3& d) {
  RayContext& c = RayContexts[thread];
  const double rho2 = double{ObjectRecords[o].PointSphereRadius} * ObjectRecords[o].PointSphereRadius;
  if (ObjectFacetCount[o] >= CellGridFacetCount) {
    const Coords3& centre = ObjectCentreDisplay[o];
    const bool inside = Dot(centre, centre) <= ObjectBoundingRadiusSq[o];
    if (!IntersectRayObjectBox(thread, o, inside, c.NearestDistance, Origin, d)) return;
  }
  ForEachCandidatePoint(thread, o, [&](int p) {
    const Coords3 centre = PointOf(p);
    const double v = Dot(d, centre);
    if (!(v > 0)) return false;
    // WorkRealX[p] must hold the squared distance of point p from the camera, or the perpendicular
    // distance in the next line comes out wrong.
    const double s = WorkRealX[p];
    if (s - v * v > rho2) return false;
    const double w = std::sqrt(v * v - s + rho2);
    OfferNearThenFar(thread, o, Origin, d, centre, v - w, v + w, 0);
    return false;
  });
}

void IntersectPointSpheresSecondary(int thread, int o, const Coords3& origin, const Coords3& d) {
  RayContext& c = RayContexts[thread];
  if (CullPointSpheres(thread, o, c.NearestDistance, origin, d)) return;
  const double rho2 = double{ObjectRecords[o].PointSphereRadius} * ObjectRecords[o].PointSphereRadius;
  ForEachCandidatePoint(thread, o, [&](int p) {
    const Coords3 centre = PointOf(p);
    double t1 = 0, t2 = 0;
    if (SphereRoots(origin, d, centre, rho2, t1, t2))
      OfferNearThenFar(thread, o, origin, d, centre, t1, t2, 0);
    return false;
  });
}

void IntersectPointSpheresShadow(int thread, int o, double limit, const Coords3& origin,
                                 const Coords3& d) {
  if (CullPointSpheres(thread, o, limit, origin, d)) return;
  const double rho2 = double{ObjectRecords[o].PointSphereRadius} * ObjectRecords[o].PointSphereRadius;
  ForEachCandidatePoint(thread, o, [&](int p) {
    const Coords3 centre = PointOf(p);
    double t1 = 0, t2 = 0;
    if (SphereRoots(origin, d, centre, rho2, t1, t2))
      OfferSphereShadow(thread, o, limit, origin, d, centre, t1, t2);
    // Transparent spheres let the walk continue, so several points of one object can filter the
    // same ray.
    return RayContexts[thread].ShadowBlocked != 0;
  });
}

// ---- Volume intervals ------------------------------------------------------

void StoreVolumeCrossing(int thread, int o, int row, const Coords3& x, double t, int n) {
  VolumeInterval& v = VolumeIntervals[thread][row];
  if (n == 1) {
    v.Object = o;
    v.Entry = x;
    v.EntryDistance = t;
    return;
  }
  if (v.EntryDistance > t) {
    v.Exit = v.Entry;
    v.ExitDistance = v.EntryDistance;
    v.Entry = x;
    v.EntryDistance = t;
  } else {
    v.Exit = x;
    v.ExitDistance = t;
  }
}

// Finds the stretch of the ray inside the cylinder and stores it in the thread's row, cut to start
// at the origin and end at the surface hit. The row is valid only when true comes back, since a
// failing call may already have overwritten part of it. Row 0 is refused.
bool IntersectVolumeCylinder(int thread, int o, int row, const Coords3& origin,
                             double surfaceDistance, const Coords3& surfacePoint,
                             const Coords3& d, bool surfaceHit) {
  if (row < 1 || row >= VolumeIntervalRows) return false;
  const auto& k = PrimitiveConstants[o];
  if (!(k[4] > 0)) return false;
  const CylinderRay r = DescribeCylinderRay(o, origin, d);
  int n = 0;
  auto store = [&](double t) {
    ++n;
    StoreVolumeCrossing(thread, o, row, Along(origin, d, t), t, n);
  };
  if (r.side) {
    double t = 0, s = 0;
    // Negative roots are kept here, unlike in the surface tests, because a ray that starts inside
    // has its entry behind it.
    if (SideRoot(r, k[3], false, t) && OnWall(o, r, t, s)) store(t);
    if (SideRoot(r, k[10], true, t) && OnWall(o, r, t, s)) store(t);
  }
  // The caps close the volume whatever the cylinder's kind. The loop stops at two crossings, so a
  // ray through the rim, where wall and cap both count, cannot store a third.
  for (int top = 0; top < 2 && n < 2 && r.a != 0; ++top) {
    const Coords3 centre = top ? Add(r.base, r.axis) : r.base;
    const double t = Dot(Sub(centre, origin), r.axis) / r.a;
    const Coords3 off = Sub(Along(origin, d, t), centre);
    if (Dot(off, off) <= k[3]) store(t);
  }
  if (n < 2) return false;
  VolumeInterval& v = VolumeIntervals[thread][row];
  // An interval that begins behind the visible surface is hidden, and one that ends behind the
  // origin is already passed.
  if (surfaceHit && v.EntryDistance > surfaceDistance) return false;
  if (v.ExitDistance < 0) return false;
  // Entry -2, exit 6 and a surface at 4 become the interval 0 to 4. The points are replaced
  // together with the distances so that both stay in step.
  if (v.EntryDistance < 0) {
    v.Entry = origin;
    v.EntryDistance = 0;
  }
  if (surfaceHit && v.ExitDistance > surfaceDistance) {
    v.Exit = surfacePoint;
    v.ExitDistance = surfaceDistance;
  }
  return true;
}

}  // namespace hv
