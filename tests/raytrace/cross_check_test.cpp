// The acceleration structures against brute force: random rays over a mixed
// scene (a mesh for the world tree, meshes for the cell grids and face by
// face, a mesh whose two big facets cross the whole grid, every analytic
// kind, point-sphere objects, a fire volume), with and without the
// small-object group, under a turned camera. The nearest hit found through
// the trees and grids must be the one found by testing every facet and
// every primitive: same object, same facet, the same distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "raytrace/primitives.h"
#include "raytrace/scene_cast.h"
#include "raytrace/shadow_rays.h"
#include "raytrace/small_object_grid.h"
#include "scene_fixture.h"

namespace hv {
namespace {

using testing::AddAnalytic;
using testing::AddObject;
using testing::CubeAround;
using testing::MeshData;
using testing::SphereMesh;

Coords3 Normalized(Coords3 v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

Coords3 CrossOf(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A cylinder box: base corner chosen so that the axis U runs through the
// middle of the V-W square, radius r.
BoxFrame CylinderBox(const Coords3& base, const Coords3& axis, double r) {
  const Coords3 a = Normalized(axis);
  const Coords3 helper = std::fabs(a[0]) < 0.9 ? Coords3{1, 0, 0} : Coords3{0, 1, 0};
  const Coords3 v = Normalized(CrossOf(a, helper)), w = CrossOf(a, v);
  const Coords3 V{2 * r * v[0], 2 * r * v[1], 2 * r * v[2]};
  const Coords3 W{2 * r * w[0], 2 * r * w[1], 2 * r * w[2]};
  return {Coords3{base[0] - (V[0] + W[0]) / 2, base[1] - (V[1] + W[1]) / 2,
                  base[2] - (V[2] + W[2]) / 2},
          axis, V, W};
}

// 48 small facets in one corner and two big ones across the whole box.
MeshData BigFacetMesh(const Coords3& c, double size) {
  MeshData m;
  for (int k = 0; k < 48; ++k) {
    const double x = c[0] - size + (k % 8) * 4, y = c[1] - size + (k / 8) * 4, z = c[2] - size;
    const int base = static_cast<int>(m.points.size());
    m.points.push_back({x, y, z});
    m.points.push_back({x + 3, y, z + 1});
    m.points.push_back({x, y + 3, z + 2});
    m.facets.push_back({base, base + 1, base + 2});
  }
  const int base = static_cast<int>(m.points.size());
  m.points.push_back({c[0] - size, c[1] - size, c[2] + size});
  m.points.push_back({c[0] + size, c[1] - size, c[2] - size});
  m.points.push_back({c[0] + size, c[1] + size, c[2] - size});
  m.points.push_back({c[0] - size, c[1] + size, c[2] + size});
  m.facets.push_back({base, base + 1, base + 2});
  m.facets.push_back({base, base + 2, base + 3});
  return m;
}

// With `floor`, a two-facet floor 40,000 wide goes last.
void BuildMixedScene(bool manySmallObjects, bool floor = false) {
  testing::ResetTraceScene(2);
  AddObject(KindMesh, SphereMesh({0, 0, 600}, 150, 30, 40));      // world tree
  AddObject(KindMesh, SphereMesh({-220, 120, 500}, 60, 10, 12));  // cell grid
  AddObject(KindMesh, BigFacetMesh({220, 160, 450}, 70));         // big facets in a grid
  AddObject(KindMesh, SphereMesh({200, -100, 380}, 30, 3, 6));    // face by face
  AddAnalytic(KindSphere, CubeAround({150, 150, 760}, 50));
  BoxFrame disc{Coords3{-190, -190, 650}, Coords3{80, 0, 0}, Coords3{0, 60, 30},
                Coords3{0, 0, 0}};
  AddAnalytic(KindDisc, disc);
  AddAnalytic(KindClosedCylinder, CylinderBox({-60, -220, 300}, {30, 40, 100}, 35));
  AddAnalytic(KindOpenCylinder, CylinderBox({260, 0, 700}, {-20, 90, 10}, 40));
  const int tube = AddAnalytic(KindTube, CylinderBox({-300, -20, 800}, {50, 0, 80}, 45));
  // The tube's wall: its first two points lie the wall thickness apart.
  PointDisplayX[ObjectFirstPoint[tube] + 1] = PointDisplayX[ObjectFirstPoint[tube]] + 12;
  PointDisplayY[ObjectFirstPoint[tube] + 1] = PointDisplayY[ObjectFirstPoint[tube]];
  PointDisplayZ[ObjectFirstPoint[tube] + 1] = PointDisplayZ[ObjectFirstPoint[tube]];
  MeshData plane;
  plane.points = {{-100, -300, -100}, {100, -300, -100}, {100, -300, 100}, {-100, -300, 100}};
  plane.facets = {{0, 1, 2}, {0, 2, 3}};
  AddObject(KindGridPlane, plane);
  const int dots = AddObject(KindMesh, SphereMesh({-100, 200, 400}, 50, 5, 6));
  ObjectRecords[dots].PointSpheresOn = 1;
  ObjectRecords[dots].PointSphereRadius = 12;
  ComputeObjectBoxFromPoints(dots);
  const int few = AddObject(KindMesh, SphereMesh({100, -220, 520}, 25, 2, 4));
  ObjectRecords[few].PointSpheresOn = 1;
  ObjectRecords[few].PointSphereRadius = 8;
  ComputeObjectBoxFromPoints(few);
  const int fire = AddAnalytic(KindClosedCylinder, CylinderBox({0, 250, 350}, {0, 60, 0}, 40));
  ObjectRecords[fire].FireObject = 1;
  if (manySmallObjects)
    for (int k = 0; k < 24; ++k)
      AddAnalytic(KindSphere, CubeAround({-350.0 + 30 * k, 300.0 - 25 * (k % 5), 300.0 + 20 * k}, 9));
  if (floor) {
    MeshData ground;
    ground.points = {{-20000, -280, -20000}, {20000, -280, -20000}, {20000, -280, 20000}, {-20000, -280, 20000}};
    ground.facets = {{0, 2, 1}, {0, 3, 2}};
    AddObject(KindMesh, ground);
  }
  // A turned camera behind the scene.
  const double a = 0.3, b = 0.2;
  LoadedMatrix m;
  m.m11 = std::cos(a); m.m12 = std::sin(a) * std::sin(b); m.m13 = -std::sin(a) * std::cos(b);
  m.m21 = 0;           m.m22 = std::cos(b);               m.m23 = std::sin(b);
  m.m31 = std::sin(a); m.m32 = -std::cos(a) * std::sin(b); m.m33 = std::cos(a) * std::cos(b);
  CurrentMatrix = m;
  ViewCameraPosX = 120;
  ViewCameraPosY = -40;
  ViewCameraPosZ = -150;
  testing::PrepareFrame();
}

struct Hit {
  int flag, object, face;
  double distance;
};

Hit HitOf(int thread) {
  const RayContext& c = RayContexts[thread];
  return {c.HitFlag, c.HitFlag ? c.HitObject : 0, c.HitFlag ? c.HitFace : 0,
          c.NearestDistance};
}

void StartRay(int thread, int skip) {
  RayContext& c = RayContexts[thread];
  c.HitFlag = 0;
  c.HitFace = 0;
  c.NearestDistance = NoHitDistance;
  c.SkipObject = skip;
}

Coords3 Point(int p) { return {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; }

// Every point sphere of the object, without its box or cells.
void BrutePointSpheres(int thread, int o, const Coords3& origin, const Coords3& d, bool primary) {
  const double rho2 = double{ObjectRecords[o].PointSphereRadius} * ObjectRecords[o].PointSphereRadius;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    const Coords3 c = Point(p);
    const Coords3 q{origin[0] - c[0], origin[1] - c[1], origin[2] - c[2]};
    const double b = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
    const double s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    if (primary && !(-b > 0)) continue;
    if (s - b * b > rho2) continue;
    const double h = std::sqrt(b * b - s + rho2);
    const double t1 = -b - h, t2 = h - b;
    const double t = t1 > 0.0001 ? t1 : t2;
    if (!(t > 0.0001)) continue;
    const Coords3 x{origin[0] + t * d[0], origin[1] + t * d[1], origin[2] + t * d[2]};
    OfferHit(thread, o, t, x, {x[0] - c[0], x[1] - c[1], x[2] - c[2]}, t == t1 ? -1 : 1);
  }
}

void BruteSecondary(int thread, const Coords3& origin, const Coords3& d) {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsShownInCurrentGroup(o)) continue;
    if (IsTracedMesh(o)) {
      for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
        IntersectFaceSecondary(thread, o, f, origin, d);
    } else if (ObjectKind[o] == KindMesh && ObjectRecords[o].PointSpheresOn) {
      BrutePointSpheres(thread, o, origin, d, false);
    } else {
      IntersectObjectSecondary(thread, o, origin, d);
    }
  }
}

void BrutePrimary(int thread, const Coords3& d) {
  const Coords3 origin{0, 0, 0};
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectRenderFlag[o] <= 0) continue;
    if (IsTracedMesh(o)) {
      for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
        if (FacetPlanes[f].Offset < 0) IntersectFacePrimary(thread, o, f, d);
    } else if (ObjectKind[o] == KindMesh && ObjectRecords[o].PointSpheresOn) {
      BrutePointSpheres(thread, o, origin, d, true);
    } else if (ObjectKind[o] == KindSphere) {
      IntersectSpherePrimary(thread, o, d);
    } else if (ObjectKind[o] == KindDisc) {
      IntersectDiscPrimary(thread, o, d);
    } else if (ObjectKind[o] == KindGridPlane) {
      IntersectPlanePrimary(thread, o, d);
    } else if (!ObjectRecords[o].FireObject) {
      IntersectCylinderPrimary(thread, o, d);
    }
  }
}

// The structure's hit must be the brute-force one; where two facets of one
// mesh are met at the same distance (a shared edge) either may win.
void ExpectSameHit(const Hit& fast, const Hit& slow, const char* what, int ray) {
  ASSERT_EQ(fast.flag, slow.flag) << what << " ray " << ray << " objects " << fast.object
                                  << " and " << slow.object << " kind "
                                  << ObjectKind[slow.object + fast.object] << " at "
                                  << slow.distance << " facet " << slow.face;
  if (!slow.flag) return;
  ASSERT_EQ(fast.object, slow.object) << what << " ray " << ray;
  EXPECT_NEAR(fast.distance, slow.distance, 1e-9 * slow.distance) << what << " ray " << ray;
  if (fast.face != slow.face) {
    EXPECT_NEAR(fast.distance, slow.distance, 1e-12 * slow.distance)
        << what << " ray " << ray << " facets " << fast.face << " and " << slow.face;
  }
}

// One primary ray through the walks and through every facet: 1 for a hit.
int CheckPrimaryRay(double x, double y, const char* what, int ray) {
  CastPrimaryRay(1, x, y);
  const Hit fast = HitOf(1);
  const Coords3 d =
      Normalized({x - View.ProjectionCentreX, View.ProjectionCentreY - y, View.FocalFactor});
  StartRay(1, 0);
  BrutePrimary(1, d);
  ExpectSameHit(fast, HitOf(1), what, ray);
  return int(fast.flag != 0);
}

Coords3 RandomDirection(std::mt19937_64& random) {
  std::normal_distribution<double> normal;
  return Normalized({normal(random), normal(random), normal(random)});
}

struct CountedHits {
  int tree = 0, grid = 0, small = 0, analytic = 0, spheres = 0;
};

void CrossCheck(bool manySmallObjects) {
  BuildMixedScene(manySmallObjects);
  ASSERT_EQ(SmallObjectGroupOn, manySmallObjects ? 1 : 0);
  ASSERT_EQ(SpaceTreeOn, 255);
  ASSERT_EQ(ScreenTreeOn, 255);
  std::mt19937_64 random(manySmallObjects ? 7 : 11);
  std::uniform_real_distribution<double> across(-450, 450), depth(50, 1200);
  CountedHits counted;
  for (int ray = 0; ray < 1500; ++ray) {
    const Coords3 origin{across(random), across(random), depth(random)};
    const Coords3 d = RandomDirection(random);
    StartRay(1, 0);
    CastSecondaryRay(1, origin, d);
    const Hit fast = HitOf(1);
    const Coords3 hitPoint = RayContexts[1].HitPoint;
    StartRay(1, 0);
    BruteSecondary(1, origin, d);
    ExpectSameHit(fast, HitOf(1), "secondary", ray);
    if (!fast.flag) continue;
    const int kind = ObjectKind[fast.object];
    if (kind == KindMesh && ObjectRecords[fast.object].PointSpheresOn) ++counted.spheres;
    else if (kind == KindMesh && ObjectFacetCount[fast.object] >= SpaceTreeFacetCount) ++counted.tree;
    else if (kind == KindMesh && ObjectFacetCount[fast.object] >= CellGridFacetCount) ++counted.grid;
    else if (kind == KindMesh) ++counted.small;
    else ++counted.analytic;
    // A ray leaving the surface it hit.
    const Coords3 bounce = RandomDirection(random);
    StartRay(1, fast.object);
    CastSecondaryRay(1, hitPoint, bounce);
    const Hit next = HitOf(1);
    StartRay(1, fast.object);
    BruteSecondary(1, hitPoint, bounce);
    ExpectSameHit(next, HitOf(1), "leaving", ray);
  }
  EXPECT_GT(counted.tree, 20);
  EXPECT_GT(counted.grid, 5);
  EXPECT_GT(counted.small, 0);
  EXPECT_GT(counted.analytic, 20);
  EXPECT_GT(counted.spheres, 0);
  std::uniform_real_distribution<double> column(0, 320), row(0, 240);
  int primaryHits = 0;
  for (int ray = 0; ray < 1500; ++ray) {
    const double x = column(random), y = row(random);
    primaryHits += CheckPrimaryRay(x, y, "primary", ray);
  }
  EXPECT_GT(primaryHits, 300);
  // Whole rows in order, as the renderer casts them, so that each pixel
  // tests the list entries its row neighbour kept; then the same rows after
  // the frame is made again with the big sphere out of view, last row
  // first: the new tree must not be read from what the old one left behind.
  auto sweepRows = [](const char* what, bool lastFirst) {
    int hits = 0;
    for (int row = 0; row < 6; ++row)
      for (int x = 0; x < 320; ++x) {
        const int y = 20 + 37 * (lastFirst ? 5 - row : row);
        hits += CheckPrimaryRay(x, y, what, y * 320 + x);
      }
    return hits;
  };
  const int rowHits = sweepRows("row", false);
  EXPECT_GT(rowHits, 300);
  FreeRenderTrees();
  ObjectRenderFlag[1] = 0;
  PrepareSceneForRender();  // the scene is in camera space already
  RenderScene();
  const int hitsWithout = sweepRows("row without the big sphere", true);
  EXPECT_GT(hitsWithout, 100);
  EXPECT_LT(hitsWithout, rowHits);
}

TEST(StructureCrossCheck, NearestHitsMatchBruteForceObjectByObject) { CrossCheck(false); }

TEST(StructureCrossCheck, NearestHitsMatchBruteForceThroughTheSmallObjectGroup) {
  CrossCheck(true);
}

// Shadow rays through the small-object group, with a floor so wide that the
// group's box is mostly floor: the walk takes the objects in list order, and
// among them every object whose own test blocks the ray, from anywhere,
// along any direction (axis-parallel ones too) and from the floor itself.
TEST(StructureCrossCheck, ShadowRaysMeetEveryBlockerOfTheSmallObjectGroupInListOrder) {
  BuildMixedScene(true, true);
  const int ground = ObjectCount;
  ASSERT_EQ(SmallObjectGroupOn, 1);
  ASSERT_EQ(SmallObjectTreeReady, 1);
  std::vector<int> position(static_cast<std::size_t>(ObjectCount) + 1, 0);
  for (std::int32_t p = 1; p <= SmallObjectPositionCount; ++p) position[static_cast<std::size_t>(SmallObjectCellList[p])] = p;
  ASSERT_GT(position[static_cast<std::size_t>(ground)], 0);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> across(-450, 450), depth(50, 1200), unit(0, 1);
  const Coords3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  int blockers = 0, fromFloor = 0;
  for (int ray = 0; ray < 3000; ++ray) {
    Coords3 origin{across(random), across(random), depth(random)};
    Coords3 d = ray % 5 == 0 ? axes[ray % 6] : RandomDirection(random);
    int skip = 0;
    if (ray % 3 == 0) {
      // From the floor (in camera space), upwards: the floor is the ray's own surface.
      const int p = FacetV1[ObjectFirstFacet[ground]];
      const Coords3 n = Normalized(FacetNormal(ObjectFirstFacet[ground]));
      const Coords3 corner = Point(p);
      const double h = (origin[0] - corner[0]) * n[0] + (origin[1] - corner[1]) * n[1] + (origin[2] - corner[2]) * n[2];
      for (int k = 0; k < 3; ++k) origin[k] -= h * n[k];
      if ((d[0] * n[0] + d[1] * n[1] + d[2] * n[2] < 0) == (h > 0)) d = {-d[0], -d[1], -d[2]};
      skip = ground;
      ++fromFloor;
    }
    const double limit = ray % 2 == 0 ? NoHitDistance : 50 + 600 * unit(random);
    RayContext& c = RayContexts[1];
    c.RayLevel = -1;
    c.SkipObject = skip;
    c.ShadowLight = 0;
    c.CausticShadowMask = 0;
    std::vector<int> visited;
    ForEachSmallGroupObject(limit, origin, d, [&](int o) {
      visited.push_back(o);
      return false;
    });
    for (std::size_t k = 1; k < visited.size(); ++k)
      ASSERT_LT(position[static_cast<std::size_t>(visited[k - 1])], position[static_cast<std::size_t>(visited[k])])
          << "ray " << ray;
    bool anyBlocks = false;
    for (std::int32_t p = 1; p <= SmallObjectPositionCount; ++p) {
      const int o = SmallObjectCellList[p];
      c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
      IntersectObjectShadow(1, o, 0, limit, origin, d);
      if (!c.ShadowBlocked) continue;
      anyBlocks = true;
      ++blockers;
      EXPECT_NE(std::find(visited.begin(), visited.end(), o), visited.end())
          << "ray " << ray << " misses object " << o << " of kind " << ObjectKind[o];
    }
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    ShadowRayObjectPass(1, 0, 0, limit, origin, d);
    EXPECT_EQ(c.ShadowBlocked != 0, anyBlocks) << "ray " << ray;
  }
  EXPECT_GT(blockers, 300);
  EXPECT_GT(fromFloor, 500);
  FreeRenderTrees();
}

// Rays that cross the big facets of the grid mesh inside cells that none of
// their edges and medians reach still find them.
TEST(StructureCrossCheck, BigFacetIsFoundFromEveryCellItCrosses) {
  testing::ResetTraceScene(1);
  const int mesh = AddObject(KindMesh, BigFacetMesh({0, 0, 500}, 100));
  testing::PrepareFrame();
  const int big = ObjectLastFacet[mesh];
  EXPECT_GT(std::popcount(CellMasks[big]), 8);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> across(-0.95, 0.95);
  for (int ray = 0; ray < 400; ++ray) {
    // A point on the big quad, approached along its normal from outside.
    const double u = across(random), v = across(random);
    const Coords3 onQuad{100 * u, 100 * v, 500 - 100 * u};
    const Coords3 n = Normalized({1, 0, 1});
    const Coords3 origin{onQuad[0] + 300 * n[0], onQuad[1], onQuad[2] + 300 * n[2]};
    StartRay(1, 0);
    CastSecondaryRay(1, origin, {-n[0], -n[1], -n[2]});
    ASSERT_EQ(RayContexts[1].HitFlag, 1) << ray;
    EXPECT_GE(RayContexts[1].HitFace, big - 1) << ray;
    EXPECT_NEAR(RayContexts[1].NearestDistance, 300, 1e-6) << ray;
  }
}

// A far, finely cut sphere whose facets are smaller than a pixel: rays at
// every quarter pixel over it, and rays through the projected corners of
// its facets, where a facet's screen rectangle is at its tightest, find
// what testing every facet finds.
TEST(StructureCrossCheck, PrimaryRaysFindFacetsSmallerThanAPixel) {
  testing::ResetTraceScene(1);
  AddObject(KindMesh, SphereMesh({0, 0, 2000}, 60, 30, 40));
  testing::PrepareFrame();
  ASSERT_EQ(ScreenTreeOn, 255);
  int narrow = 0;
  for (std::int32_t k = 0; k < ScreenFaceCount; ++k) {
    const ScreenRect& r = FacetScreenRects[ScreenFaceList[k]];
    narrow += r.MaxX - r.MinX <= 1 && r.MaxY - r.MinY <= 1;
  }
  EXPECT_GT(narrow, ScreenFaceCount / 4);
  int hits = 0;
  const int x0 = static_cast<int>(View.ProjectionCentreX) - 10,
            y0 = static_cast<int>(View.ProjectionCentreY) - 10;
  for (int k = 0; k < 80 * 80; ++k)
    hits += CheckPrimaryRay(x0 + (k % 80) / 4.0, y0 + (k / 80) / 4.0, "small facets", k);
  EXPECT_GT(hits, 80 * 80 / 2);
  for (std::int32_t k = 0; k < ScreenFaceCount; ++k) {
    const int f = ScreenFaceList[k];
    for (int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
      const double scale = View.FocalFactor / PointDisplayZ[p];
      CheckPrimaryRay(PointDisplayX[p] * scale + View.ProjectionCentreX,
                      View.ProjectionCentreY - PointDisplayY[p] * scale, "facet corner", f);
    }
  }
  FreeRenderTrees();
}

}  // namespace
}  // namespace hv
