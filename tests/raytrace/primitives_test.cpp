// The intersection tables of each analytic kind: tangent rays, rays from
// inside and from the surface, rays along and across an axis, rims,
// degenerate sizes; the shadow and volume forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raytrace/primitives.h"
#include "raytrace/scene_cast.h"
#include "scene_fixture.h"

namespace hv {
namespace {

// Object 1 of the kind with the render box (camera space) given directly.
void MakePrimitive(std::int16_t kind, const BoxFrame& box) {
  // The box is stored after AddAnalytic, so it replaces whatever frame the object got there, and
  // PreparePrimitiveForRender comes last because it derives the constants the intersection
  // functions read. A test that changes the object's points afterwards has to prepare it again, as
  // the tube test does.
  testing::ResetTraceScene(1);
  const int n = testing::AddAnalytic(kind, box);
  ObjectBoxFrameRender[n] = box;
  SetupObjectBoundingBox(n, ObjectCentreDisplay[n][0], ObjectCentreDisplay[n][1],
                         ObjectCentreDisplay[n][2]);
  PreparePrimitiveForRender(n);
}

// Cylinder family along +z: base centre (0, 0, 10), height 4, radius r.
BoxFrame AxisCylinder(double r) {
  // A frame is a corner and three edges, and the axis must be the first edge. The corner is not
  // the base centre: with r = 1 it is (-1, -1, 10), and half of each of the other two edges leads
  // to (0, 0, 10). The solid then spans z = 10 to 14.
  return {Coords3{-r, -r, 10}, Coords3{0, 0, 4}, Coords3{2 * r, 0, 0}, Coords3{0, 2 * r, 0}};
}

// One ray and what it should meet. Distance and facing are compared only when a hit is expected,
// so the rows for misses just hold zeros there. Facing is negative where the ray meets the front
// or enters the solid, and positive where it meets the back or leaves it.
struct Case {
  const char* name;
  Coords3 origin, direction;
  bool hit;
  double distance;
  double facing;  // sign only
};

// Builds the primitive once and shoots every case at it through the general secondary-ray entry,
// so the choice of function by kind is tested too. A skip of 1 marks the object as the one the ray
// starts from.
void ExpectCases(std::int16_t kind, const BoxFrame& box, const std::vector<Case>& cases,
                 int skip = 0) {
  MakePrimitive(kind, box);
  for (const Case& c : cases) {
    RayContext& ray = RayContexts[1];
    // A fresh context for each case keeps an earlier case's hit flag and nearest distance from
    // deciding this one.
    ray = RayContext{};
    ray.SkipObject = skip;
    const double l = std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                               c.direction[2] * c.direction[2]);
    // Table directions may have any length; a unit direction makes the reported distance a length
    // in scene units.
    const Coords3 d{c.direction[0] / l, c.direction[1] / l, c.direction[2] / l};
    IntersectObjectSecondary(1, 1, c.origin, d);
    ASSERT_EQ(ray.HitFlag, c.hit ? 1 : 0) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(ray.NearestDistance, c.distance, 1e-9) << c.name;
    EXPECT_EQ(ray.FacingValue > 0, c.facing > 0) << c.name;
    EXPECT_EQ(ray.HitObject, 1) << c.name;
  }
}

// The sphere has radius 2 and spans z = 8 to 12. From (0, 0, 8) along +z the roots are 0 and 4:
// the one at the start is dropped and the back at 4 is taken. Along -z they are 0 and -4, so
// nothing is left. A tangent ray, whose two roots coincide, still counts as a hit.
TEST(SphereIntersection, Table) {
  ExpectCases(KindSphere, testing::CubeAround({0, 0, 10}, 2),
              {{"head on", {0, 0, 0}, {0, 0, 1}, true, 8, -1},
               {"tangent meets the near surface", {2, 0, 0}, {0, 0, 1}, true, 10, -1},
               {"from the centre", {0, 0, 10}, {1, 0, 0}, true, 2, 1},
               {"entering from its surface takes the back", {0, 0, 8}, {0, 0, 1}, true, 4, 1},
               {"leaving from its surface", {0, 0, 8}, {0, 0, -1}, false, 0, 0},
               {"passing beside", {2.001, 0, 0}, {0, 0, 1}, false, 0, 0},
               {"behind the origin", {0, 0, 20}, {0, 0, 1}, false, 0, 0}});
}

// The primary form takes no origin, as the ray starts at the camera in (0, 0, 0). This sphere
// spans z = 0 to 4 and so passes through the camera: the root at 0 is ignored and the far side at
// 4 is seen from within.
TEST(SphereIntersection, PrimaryCameraOnTheSurfaceCountsAsInside) {
  MakePrimitive(KindSphere, testing::CubeAround({0, 0, 2}, 2));
  RayContexts[1] = RayContext{};
  IntersectSpherePrimary(1, 1, {0, 0, 1});
  ASSERT_EQ(RayContexts[1].HitFlag, 1);
  EXPECT_NEAR(RayContexts[1].NearestDistance, 4, 1e-12);
  EXPECT_GT(RayContexts[1].FacingValue, 0);
}

// The callback calls each surface that faces the ray fully transparent, so the hit at 8 is refused
// and the search goes on to the back surface at 12.
TEST(SphereIntersection, PracticallyInvisibleNearSurfaceShowsTheFarOne) {
  MakePrimitive(KindSphere, testing::CubeAround({0, 0, 10}, 2));
  ObjectRecords[1].RenderTransparent = 1;
  IsHitFullyTransparent = [](int, int, int, double, const Coords3&, const Coords3&,
                             double facing) { return facing < 0; };
  RayContexts[1] = RayContext{};
  IntersectSphereSecondary(1, 1, {0, 0, 0}, {0, 0, 1});
  // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the callback set for later tests.
  IsHitFullyTransparent = nullptr;
  ASSERT_EQ(RayContexts[1].HitFlag, 1);
  EXPECT_NEAR(RayContexts[1].NearestDistance, 12, 1e-12);
  EXPECT_GT(RayContexts[1].FacingValue, 0);
}

TEST(DiscIntersection, Table) {
  // The third edge is zero, so the frame is flat: a disc of radius 2 around (0, 0, 10). Its front
  // is the side seen from smaller z. The rim itself is excluded, unlike the cap rim of a closed
  // cylinder.
  const BoxFrame disc{Coords3{-2, -2, 10}, Coords3{4, 0, 0}, Coords3{0, 4, 0}, Coords3{0, 0, 0}};
  ExpectCases(KindDisc, disc,
              {{"front", {0, 0, 0}, {0, 0, 1}, true, 10, -1},
               {"back", {0, 0, 20}, {0, 0, -1}, true, 10, 1},
               {"exactly on the rim is outside", {2, 0, 0}, {0, 0, 1}, false, 0, 0},
               {"parallel", {0, 0, 10}, {1, 0, 0}, false, 0, 0},
               {"just inside the rim", {1.999, 0, 0}, {0, 0, 1}, true, 10, -1}});
  // A ray leaving the disc does not test it again.
  ExpectCases(KindDisc, disc, {{"own disc", {0, 0, 0}, {0, 0, 1}, false, 0, 0}}, 1);
}

// The frame covers only x and z from -1 to 1 at y = -5, but the plane is unbounded, so a ray at x
// = 500, z = 900 still hits it. The almost parallel ray would meet it at a distance of about 5e12
// and is treated as a miss.
TEST(PlaneIntersection, Table) {
  const double m = 1;
  const BoxFrame plane{Coords3{-m, -5, m}, Coords3{0, 0, -2 * m}, Coords3{2 * m, 0, 0},
                       Coords3{0, 0, 0}};
  ExpectCases(KindGridPlane, plane,
              {{"down onto it", {0, 0, 0}, {0, -1, 0}, true, 5, -1},
               {"far outside its modelled square", {500, 0, 900}, {0, -1, 0}, true, 5, -1},
               {"from below", {0, -10, 0}, {0, 1, 0}, true, 5, 1},
               {"starting on it", {0, -5, 0}, {0, -1, 0}, false, 0, 0},
               {"almost parallel", {0, 0, 0}, {1, -1e-12, 0}, false, 0, 0}});
}

// The cylinder has radius 1 and spans z = 10 to 14, so from z = 20 the top cap is 6 away. Points
// exactly on a rim belong to the surface, but a ray that only touches the wall misses, unlike a
// tangent ray at a sphere.
TEST(CylinderIntersection, ClosedTable) {
  ExpectCases(KindClosedCylinder, AxisCylinder(1),
              {{"along the axis meets the base cap", {0, 0, 0}, {0, 0, 1}, true, 10, -1},
               {"along the axis from above meets the top", {0, 0, 20}, {0, 0, -1}, true, 6, -1},
               {"across the axis meets the wall", {-5, 0, 12}, {1, 0, 0}, true, 4, -1},
               {"wall rim at the base counts", {-5, 0, 10}, {1, 0, 0}, true, 4, -1},
               {"cap rim counts", {1, 0, 0}, {0, 0, 1}, true, 10, -1},
               {"from inside meets the far wall", {0, 0, 12}, {1, 0, 0}, true, 1, 1},
               {"from inside up meets the top cap", {0, 0, 12}, {0, 0, 1}, true, 2, 1},
               {"tangent to the wall", {-5, 1, 12}, {1, 0, 0}, false, 0, 0},
               {"beside the caps", {1.001, 0, 0}, {0, 0, 1}, false, 0, 0}});
}

TEST(CylinderIntersection, OpenShowsTheInsideThroughItsEnd) {
  // At z = 10 the ray is at x = 0.9, inside the open base. It reaches x = 1 at z = 10 / 0.9 =
  // 11.11, below the top at 14, so it meets the inner wall at sqrt(1 + 11.11^2), about 11.16.
  const double z = 10, x = 0.9;  // through the open base, onto the inner wall
  ExpectCases(KindOpenCylinder, AxisCylinder(1),
              {{"along the axis passes through", {0, 0, 0}, {0, 0, 1}, false, 0, 0},
               {"inner wall", {0, 0, 0}, {x, 0, z}, true, std::sqrt(1 + 1 / (0.09 * 0.09)), 1},
               {"outer wall", {-5, 0, 12}, {1, 0, 0}, true, 4, -1}});
}

// With outer radius 2 and a wall of 1, the hole has radius 1. Facing is relative to the solid
// wall, not to the axis: a ray going from the hole into the wall enters (negative), and one going
// from the wall into the hole leaves (positive).
TEST(CylinderIntersection, TubeTable) {
  MakePrimitive(KindTube, AxisCylinder(2));
  // The wall is the distance of the proxy's first two points.
  const int first = ObjectFirstPoint[1];
  PointDisplayX[first + 1] = PointDisplayX[first] + 1;
  PointDisplayY[first + 1] = PointDisplayY[first];
  PointDisplayZ[first + 1] = PointDisplayZ[first];
  // The constants were derived from the old points, so they must be computed again after the
  // second point moves.
  PreparePrimitiveForRender(1);
  EXPECT_NEAR(PrimitiveConstants[1][10], 1, 1e-12);
  struct TubeCase {
    const char* name;
    Coords3 origin, direction;
    bool hit;
    double distance, facing;
  };
  const TubeCase cases[] = {
      {"through the hole along the axis", {0, 0, 0}, {0, 0, 1}, false, 0, 0},
      {"onto the ring cap", {1.5, 0, 0}, {0, 0, 1}, true, 10, -1},
      {"outer wall", {-5, 0, 12}, {1, 0, 0}, true, 3, -1},
      {"from the outer wall into the hole", {-2, 0, 12}, {1, 0, 0}, true, 1, 1},
      {"from the hole into the wall", {0, 0, 12}, {1, 0, 0}, true, 1, -1},
      {"inside the wall, leaving outward", {1.5, 0, 12}, {1, 0, 0}, true, 0.5, 1}};
  for (const TubeCase& c : cases) {
    RayContexts[1] = RayContext{};
    // Called directly, since ExpectCases would rebuild the primitive and lose the wall set above.
    // The directions here are already of unit length.
    IntersectCylinderSecondary(1, 1, c.origin, c.direction);
    ASSERT_EQ(RayContexts[1].HitFlag, c.hit ? 1 : 0) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(RayContexts[1].NearestDistance, c.distance, 1e-9) << c.name;
    EXPECT_EQ(RayContexts[1].FacingValue > 0, c.facing > 0) << c.name;
  }
}

// A closed cylinder without height or without radius has no surface at all: even a ray straight at
// the place of its caps finds nothing.
TEST(CylinderIntersection, DegenerateSizesMissEverything) {
  const BoxFrame flat{Coords3{-1, -1, 10}, Coords3{0, 0, 0}, Coords3{2, 0, 0}, Coords3{0, 2, 0}};
  ExpectCases(KindClosedCylinder, flat, {{"zero height", {0, 0, 0}, {0, 0, 1}, false, 0, 0}});
  const BoxFrame thin{Coords3{0, 0, 10}, Coords3{0, 0, 4}, Coords3{0, 0, 0}, Coords3{0, 0, 0}};
  ExpectCases(KindClosedCylinder, thin,
              {{"zero radius across", {-5, 0, 12}, {1, 0, 0}, false, 0, 0}});
}

TEST(ShadowIntersection, BlocksBeforeTheLightOnlyAndPassesTransparentSurfaces) {
  MakePrimitive(KindSphere, testing::CubeAround({0, 0, 10}, 2));
  RayContexts[1] = RayContext{};
  IntersectSphereShadow(1, 1, 8, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 0) << "a surface at the light's distance";
  IntersectSphereShadow(1, 1, 8.5, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 1);
  EXPECT_NEAR(RayContexts[1].BlockerDistance, 8, 1e-12);

  // Static, so that the lambda can count without a capture. The separate assignment resets it when
  // the test runs more than once in a process, as the initialiser runs only the first time.
  static int filters = 0;
  filters = 0;
  ObjectRecords[1].RenderTransparent = 1;
  IsShadowHitTransparent = [](int, int, int, double, const Coords3&, const Coords3&, double) {
    ++filters;
    return true;
  };
  RayContexts[1] = RayContext{};
  IntersectSphereShadow(1, 1, 100, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 0);
  EXPECT_EQ(filters, 2) << "entering and leaving surface";
  // The callback would still let both surfaces through, but a ray that has already recorded ten
  // filters no longer gets that choice.
  RayContexts[1].ShadowFilterCount = 10;
  IntersectSphereShadow(1, 1, 100, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 1) << "ten filters recorded: every surface blocks";
  IsShadowHitTransparent = nullptr;
}

// The ray crosses the wall at 4 and at 6; the blocker recorded is the one at 4.
TEST(ShadowIntersection, CylinderStopsAtTheFirstBlockingSurface) {
  MakePrimitive(KindClosedCylinder, AxisCylinder(1));
  RayContexts[1] = RayContext{};
  IntersectCylinderShadow(1, 1, 100, {-5, 0, 12}, {1, 0, 0});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 1);
  EXPECT_NEAR(RayContexts[1].BlockerDistance, 4, 1e-12);
}

// The interval is the part of the ray inside the volume, cut at the ray's start and at the surface
// hit. Across the axis the ray is inside from 4 to 6: a surface at 5 leaves 4 to 5, and one at 3
// leaves nothing. Without a surface hit the given distance of 0 is no limit, as the caps case
// shows with 10 to 14.
TEST(VolumeInterval, Table) {
  MakePrimitive(KindClosedCylinder, AxisCylinder(1));
  struct VolumeCase {
    const char* name;
    Coords3 origin, direction;
    bool surfaceHit;
    double surfaceDistance;
    bool interval;
    double entry, exit;
  };
  const VolumeCase cases[] = {
      {"from inside", {0, 0, 12}, {1, 0, 0}, false, 0, true, 0, 1},
      {"surface inside the volume", {-5, 0, 12}, {1, 0, 0}, true, 5, true, 4, 5},
      {"surface in front", {-5, 0, 12}, {1, 0, 0}, true, 3, false, 0, 0},
      {"along the axis: the caps", {0, 0, 0}, {0, 0, 1}, false, 0, true, 10, 14},
      {"missing the radius", {5, 0, 0}, {0, 0, 1}, false, 0, false, 0, 0},
      {"behind the origin", {0, 0, 20}, {0, 0, 1}, false, 0, false, 0, 0},
      {"tangent", {-5, 1, 12}, {1, 0, 0}, false, 0, false, 0, 0}};
  for (const VolumeCase& c : cases) {
    // The surface point has to agree with the surface distance, so it is worked out from the same
    // ray.
    const Coords3 surface{c.origin[0] + c.surfaceDistance * c.direction[0],
                          c.origin[1] + c.surfaceDistance * c.direction[1],
                          c.origin[2] + c.surfaceDistance * c.direction[2]};
    VolumeIntervals[1][1] = VolumeInterval{};
    const bool got =
        IntersectVolumeCylinder(1, 1, 1, c.origin, c.surfaceDistance, surface, c.direction,
                                c.surfaceHit);
    ASSERT_EQ(got, c.interval) << c.name;
    if (!got) continue;
    EXPECT_NEAR(VolumeIntervals[1][1].EntryDistance, c.entry, 1e-12) << c.name;
    EXPECT_NEAR(VolumeIntervals[1][1].ExitDistance, c.exit, 1e-12) << c.name;
  }
}

TEST(PointSpheres, NearestSphereAndTheFarSideFromInside) {
  testing::ResetTraceScene(1);
  testing::MeshData dots;
  // The points are deliberately not in order of depth: the nearest one, at z = 12, is second,
  // which tells a search for the nearest from one that stops at the first hit.
  dots.points = {{0, 0, 20}, {0, 0, 12}, {0, 0, 30}};
  dots.facets = {{0, 1, 2}};
  const int n = testing::AddObject(KindMesh, dots);
  ObjectRecords[n].PointSpheresOn = 1;
  ObjectRecords[n].PointSphereRadius = 1;
  ComputeObjectBoxFromPoints(n);
  testing::PrepareFrame();
  RayContexts[1] = RayContext{};
  IntersectPointSpheresSecondary(1, n, {0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(RayContexts[1].HitFlag, 1);
  EXPECT_NEAR(RayContexts[1].NearestDistance, 11, 1e-12);
  RayContexts[1] = RayContext{};
  // The ray starts at the centre of the first sphere, so its only surface ahead is the far side,
  // one radius away; the sphere at z = 30 starts at 9.
  IntersectPointSpheresSecondary(1, n, {0, 0, 20}, {0, 0, 1});
  ASSERT_EQ(RayContexts[1].HitFlag, 1);
  EXPECT_NEAR(RayContexts[1].NearestDistance, 1, 1e-12) << "far side of the sphere it is in";
  EXPECT_GT(RayContexts[1].FacingValue, 0);
  RayContexts[1] = RayContext{};
  // A shadow ray only needs some blocker, so the search ends at the first point, giving 20 - 1 =
  // 19, although the sphere at z = 12 blocks at 11. BlockerDistance is therefore not the nearest
  // one here.
  IntersectPointSpheresShadow(1, n, 100, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(RayContexts[1].ShadowBlocked, 1);
  EXPECT_NEAR(RayContexts[1].BlockerDistance, 19, 1e-12) << "the first point in index order";
}

}  // namespace
}  // namespace hv
