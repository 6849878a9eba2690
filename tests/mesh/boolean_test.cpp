// The boolean operations: the facet-pair kernel, the cut's write-back, the
// inside classification and the commands' results measured as solids.
#include <gtest/gtest.h>

#include "boolean_fixture.h"
#include "core/capacity.h"
#include "edit/boolean_commands.h"
#include "edit/boolean_drivers.h"
#include "edit/boolean_progress.h"
#include "mesh/boolean_classify.h"
#include "mesh/boolean_cut.h"
#include "mesh/boolean_cut_pass.h"
#include "mesh/boolean_intersect.h"
#include "mesh/boolean_pieces.h"
#include "mesh/mesh_cleanup.h"
#include "platform/dialogs.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"

namespace hv::testing {
namespace {

constexpr int Join = 224, Union = 225, AMinusB = 226, BMinusA = 227, Intersection = 228, Split = 229;

class BooleanCommandTest : public BooleanTest {
 public:
  void SetUp() override {
    BooleanTest::SetUp();
    SetDialogResponder([this](const DialogRequest& request) {
      ++questions;
      DialogResult result;
      result.button = answer;
      (void)request;
      return result;
    });
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    BooleanTest::TearDown();
  }
  int questions = 0;
  int answer = 1;
};

// ---- Kernel ------------------------------------------------------------------

TEST(BooleanKernel, SegmentCrossingIsStrict) {
  const Vector3 v1{0, 0, 0}, v2{10, 0, 0}, v3{0, 10, 0};
  Vector3 n{};
  double d = 0;
  FacetPlaneFromPoints(v1, v2, v3, n, d);
  struct Case {
    Vector3 s, dir;
    bool crosses;
  } cases[] = {
      {{2, 2, -1}, {0, 0, 2}, true},     // through the inside
      {{2, 2, 0}, {0, 0, 2}, false},     // starts on the plane (t = 0)
      {{2, 2, -2}, {0, 0, 2}, false},    // ends on the plane (t = 1)
      {{0, 5, -1}, {0, 0, 2}, false},    // through an edge
      {{0, 0, -1}, {0, 0, 2}, false},    // through a corner
      {{8, 8, -1}, {0, 0, 2}, false},    // beside the triangle
      {{2, 2, 1}, {3, 0, 0}, false},     // parallel to the plane
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentCrossesFacet(c.s, c.dir, n, d, v1, v2, v3), c.crosses);
}

TEST(BooleanKernel, CutLineKindsAtTheCorners) {
  const Vector3 q{0, 0, 0}, r{10, 0, 0};
  double p = 0;
  int kind = -1;
  Vector3 point{};
  // Lines parallel to y crossing the x axis at x.
  struct Case {
    double x;
    bool crosses;
    int kind;
    double p;
  } cases[] = {{5, true, 0, 0.5}, {0.0005, true, 1, 0}, {9.9995, true, 2, 1}, {-0.01, false, 0, 0}, {10.5, false, 0, 0}};
  for (const Case& c : cases) {
    const bool crosses = CutLineCrossesEdge({c.x, 3, 0}, {0, 1, 0}, q, r, p, kind, point);
    ASSERT_EQ(crosses, c.crosses) << c.x;
    if (!crosses) continue;
    EXPECT_EQ(kind, c.kind) << c.x;
    EXPECT_NEAR(p, c.p, 1e-12);
  }
  EXPECT_FALSE(CutLineCrossesEdge({0, 3, 0}, {1, 0, 0}, q, r, p, kind, point));  // along the edge
}

// A work copy of one triangle (0,0,0) (10,0,0) (0,10,0) with texture values.
BooleanWorkCopy Triangle() {
  BooleanWorkCopy w;
  w.points.push_back({0, 0, 0});
  w.points.push_back({10, 0, 0});
  w.points.push_back({0, 10, 0});
  w.pointFlags = {0, 3, 3, 1};
  w.namedGroups = 0;
  BooleanWorkFacet f;
  f.corners = {1, 2, 3};
  f.uv = {0, 0, 1, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0.5f};
  f.flags = 6;
  f.edgeLines = 7;
  w.facets.push_back(f);
  w.aliveFacets = 1;
  return w;
}

TEST(BooleanKernel, SplitsKeepWindingAndInterpolateTexture) {
  struct Case {
    Vector3 l, c;
    int newFacets, newPoints;
  } cases[] = {
      {{5, 0, 0}, {0, 1, 0}, 3, 2},    // across edges 1 and 2: x = 5
      {{0, 0, 0}, {1, 1, 0}, 2, 1},    // through corner 1 and across edge 2
      {{3, -5, 0}, {0, 1, 0}, 3, 2},   // across edges 1 and 2 again, off centre
      {{0, 0, 0}, {1, 0, 0}, 0, 0},    // along edge 1: unchanged
      {{20, 0, 0}, {0, 1, 0}, 0, 0},   // misses the facet
  };
  for (const Case& c : cases) {
    BooleanWorkCopy w = Triangle();
    const bool replaced = RetriangulateWorkFacet(w, c.l, c.c, 1);
    ASSERT_EQ(replaced, c.newFacets > 0);
    EXPECT_EQ(w.aliveFacets, c.newFacets > 0 ? c.newFacets : 1);
    EXPECT_EQ(w.PointCount(), 3 + c.newPoints);
    if (!replaced) continue;
    double area = 0;
    for (int k = 2; k <= w.FacetSlots(); ++k) {
      const auto& f = w.facets[std::size_t(k)];
      const Vector3 &a = w.points[std::size_t(f.corners[0])], &b = w.points[std::size_t(f.corners[1])],
                    &d = w.points[std::size_t(f.corners[2])];
      const double z = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
      EXPECT_GT(z, 0) << "winding kept";
      area += z / 2;
      EXPECT_EQ(f.flags, 6u);
      EXPECT_EQ(f.edgeLines, 0);
      for (int s = 0; s < 3; ++s) {
        const Vector3& p = w.points[std::size_t(f.corners[std::size_t(s)])];
        EXPECT_FLOAT_EQ(f.uv[std::size_t(2 * s)], float(p[0] / 10));
        EXPECT_FLOAT_EQ(f.uv[std::size_t(2 * s + 1)], float(p[1] / 10));
        EXPECT_FLOAT_EQ(f.uv[std::size_t(6 + 2 * s)], float(p[0] / 20));
      }
    }
    EXPECT_NEAR(area, 50, 1e-9);
    // New points inherit the bits both corners of their edge share, up to
    // the owner's group count (0 here: the selection bit only).
    for (int p = 4; p <= w.PointCount(); ++p) EXPECT_EQ(w.pointFlags[std::size_t(p)], 1u);
  }
}

// ---- Cut ---------------------------------------------------------------------

TEST_F(BooleanTest, CutWritesBackBothOperandsAndMovesTheOthers) {
  const int before = AddBox("before", 100, 101, 100, 101, 100, 101);
  const int a = AddBox("a", 0, 10, 0, 10, 0, 10);
  const int between = AddBox("between", 200, 201, 200, 201, 200, 201);
  const int b = AddBox("b", 5, 15, 3, 13, 4, 14);
  const int after = AddBox("after", 300, 301, 300, 301, 300, 301);
  FacetUvA[0][ObjectFirstFacet[after]] = 0.25f;
  PointFrame0X[ObjectFirstPoint[after]] = 299;
  IntersectMeshes(a, b);
  ASSERT_EQ(BooleanCutMade, 255);
  EXPECT_GT(ObjectFacetCount[a], 12);
  EXPECT_GT(ObjectFacetCount[b], 12);
  ExpectConsistentRanges();
  EXPECT_NEAR(Volume(a), 1000, 1e-9);
  EXPECT_NEAR(Volume(b), 1000, 1e-9);
  for (int o : {before, between, after}) EXPECT_NEAR(Volume(o), 1, 1e-12) << ObjectName[o];
  EXPECT_EQ(FacetUvA[0][ObjectFirstFacet[after]], 0.25f);
  EXPECT_EQ(PointFrame0X[ObjectFirstPoint[after]], 299);  // rest state moved with the points
  for (int p = ObjectFirstPoint[a]; p <= ObjectLastPoint[a]; ++p) {
    EXPECT_EQ(PointFrame0X[p], PointX[p]);  // new points rest where they are
    EXPECT_EQ(PointFrame0Z[p], PointZ[p]);
  }
}

// The pass cuts each original facet's pieces on their own and merges them;
// the copy must come out as cutting every pair in cutter order leaves it,
// new point and facet numbers included. A box's large faces are cut again
// and again by the sphere (deep families); two spheres give many shallow
// ones.
TEST_F(BooleanTest, CutPassMatchesThePairByPairCut) {
  struct Case {
    const char* name;
    bool box;
  } cases[] = {{"box and sphere", true}, {"two spheres", false}};
  auto same = [](const BooleanWorkCopy& x, const BooleanWorkCopy& y, const std::string& what) {
    ASSERT_EQ(x.points.size(), y.points.size()) << what;
    ASSERT_EQ(x.facets.size(), y.facets.size()) << what;
    EXPECT_EQ(x.aliveFacets, y.aliveFacets) << what;
    EXPECT_EQ(x.points, y.points) << what;
    EXPECT_EQ(x.pointFlags, y.pointFlags) << what;
    for (std::size_t k = 1; k < x.facets.size(); ++k) {
      const BooleanWorkFacet &u = x.facets[k], &v = y.facets[k];
      ASSERT_TRUE(u.corners == v.corners && u.removed == v.removed && u.uv == v.uv && u.flags == v.flags)
          << what << " facet " << k;
    }
  };
  for (const Case& c : cases) {
    ClearScene();
    const int a = c.box ? AddBox("a", -8, 8, -8, 8, -8, 8) : AddSphere("a", 0, 0, 0, 10, 14, 24);
    const int b = AddSphere("b", 6.1, 2.3, 1.7, 10, 14, 24);
    for (int f = ObjectFirstFacet[b]; f <= ObjectLastFacet[b]; ++f) FacetUvA[0][f] = float(f % 7);
    BooleanWorkCopy expected;
    BuildBooleanWorkCopy(expected, b);
    for (int f = ObjectFirstFacet[a]; f <= ObjectLastFacet[a]; ++f) {
      const int end = expected.FacetSlots();
      for (int k = 1; k <= end; ++k) CutWorkFacet(SceneFacetCorners(f), expected, k);
    }
    ASSERT_GT(expected.PointCount(), ObjectPointCount[b] + 20) << c.name;
    Vector3 lo{}, hi{};  // the common box, as the intersection passes it
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = std::max(ObjectBox[a][2 * k], ObjectBox[b][2 * k]);
      hi[k] = std::min(ObjectBox[a][2 * k + 1], ObjectBox[b][2 * k + 1]);
    }
    for (int threads : {1, 4}) {
      RenderWorkerCount = threads;
      BooleanWorkCopy copy;
      BuildBooleanWorkCopy(copy, b);
      EXPECT_TRUE(CutWorkCopyByObject(a, copy, lo, hi));
      same(copy, expected, std::string(c.name) + " at " + std::to_string(threads));
    }
    RenderWorkerCount = 1;
  }
}

TEST_F(BooleanTest, CutWithoutCrossingChangesNothing) {
  struct Case {
    const char* name;
    double bx0, bx1;
  } cases[] = {{"apart", 20, 30}, {"touching", 10, 20}};
  for (const Case& c : cases) {
    ClearScene();
    const int a = AddBox("a", 0, 10, 0, 10, 0, 10);
    const int b = AddBox("b", c.bx0, c.bx1, 0, 10, 0, 10);
    const int points = ObjectLastPoint[ObjectCount], facets = ObjectLastFacet[ObjectCount];
    IntersectMeshes(a, b);
    EXPECT_EQ(BooleanCutMade, 0) << c.name;
    EXPECT_EQ(BooleanNestedOperands, 0) << c.name;
    EXPECT_EQ(AlertQueueCount, 1) << c.name;
    EXPECT_EQ(ObjectLastPoint[ObjectCount], points);
    EXPECT_EQ(ObjectLastFacet[ObjectCount], facets);
  }
}

TEST_F(BooleanTest, NestedOperandsAreFoundWithoutAMessage) {
  const int outer = AddBox("outer", 0, 10, 0, 10, 0, 10);
  const int inner = AddSphere("inner", 5, 5, 5, 3, 8, 12);
  IntersectMeshes(inner, outer);
  EXPECT_EQ(BooleanCutMade, 0);
  EXPECT_EQ(BooleanNestedOperands, 255);
  EXPECT_EQ(AlertQueueCount, 0);
  ClassifyFacetsInside(inner, outer);
  for (int f = ObjectFirstFacet[inner]; f <= ObjectLastFacet[inner]; ++f) EXPECT_EQ(PointMark[f], 1);
  for (int f = ObjectFirstFacet[outer]; f <= ObjectLastFacet[outer]; ++f) EXPECT_EQ(PointMark[f], 0);
}

TEST_F(BooleanTest, WeldBeforeALaterObjectMovesOnlyItsPoints) {
  // Two coincident corners in the first object; the second must keep its
  // points, and nothing past the last object's end is read.
  const int a = AddMesh("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 3, 2}});
  const int b = AddBox("b", 5, 6, 5, 6, 5, 6);
  const double x = PointX[ObjectLastPoint[b]];
  WeldObjectPoints(a);
  EXPECT_EQ(ObjectPointCount[a], 3);
  EXPECT_EQ(ObjectFirstPoint[b], 4);
  EXPECT_EQ(ObjectLastPoint[b], 11);
  EXPECT_EQ(PointX[ObjectLastPoint[b]], x);
  ExpectConsistentRanges();
  EXPECT_NEAR(Volume(b), 1, 1e-12);
}

// ---- Classification ----------------------------------------------------------

TEST_F(BooleanTest, RaysTellInsideFromOutside) {
  const int box = AddBox("box", 0, 10, 0, 10, 0, 10);
  struct Case {
    Vector3 c;
    bool inside;
  } cases[] = {{{5, 5, 5}, true}, {{1, 9, 2}, true}, {{15, 5, 5}, false}, {{-1, 5, 5}, false}, {{5, 5, 10.5}, false}};
  for (const Case& c : cases) EXPECT_EQ(PointInsideObject(c.c, box), c.inside) << c.c[0] << " " << c.c[2];
  // An inward-wound box is met from the front by every ray from inside.
  Flip(box);
  EXPECT_FALSE(PointInsideObject({5, 5, 5}, box));
}

// The mark each facet's own centre gets: 0 beyond the other's box, else
// the six rays.
std::uint8_t FacetRuleMark(int f, int o) {
  const auto corners = SceneFacetCorners(f);
  Vector3 c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = (corners[0][k] + corners[1][k] + corners[2][k]) / 3;
  for (std::size_t k = 0; k < 3; ++k)
    if (c[k] < ObjectBox[o][2 * k] - 0.001 || c[k] > ObjectBox[o][2 * k + 1] + 0.001) return 0;
  return PointInsideObject(c, o) ? 1 : 0;
}

// The classification casts the rays of a few facets per piece of surface;
// the marks must still be every facet's own. The pieces of a cut and
// welded sphere stop at the cut curve; a sphere crossing a box that was
// never cut is one piece on both sides of it, which its samples must
// reveal; a sphere held by a box is one piece on one side.
TEST_F(BooleanTest, PieceMarksAreEachFacetsOwn) {
  struct Case {
    const char* name;
    bool cut;
    bool box;
    double x0, x1;  // b's x range: a box's faces, a sphere's centre and radius
  } cases[] = {{"cut spheres", true, false, 7.3, 10},
               {"uncut crossing", false, true, 0, 20},
               {"held", false, true, -20, 20}};
  for (const Case& c : cases) {
    for (int threads : {1, 4}) {
      ClearScene();
      const int a = AddSphere("a", 0, 0, 0, 10, 10, 16);
      const int b = c.box ? AddBox("b", c.x0, c.x1, -20, 20, -20, 20) : AddSphere("b", c.x0, 2.1, 1.3, c.x1, 10, 16);
      if (c.cut) {
        Select(a);
        Select(b);
        IntersectMeshes(a, b);
        ASSERT_EQ(BooleanCutMade, 255) << c.name;
        WeldBooleanOperands();
        SurfacePieces pieces;
        FindSurfacePieces(pieces, a, b);
        EXPECT_TRUE(pieces.closed) << c.name;
        EXPECT_GE(pieces.count, 2) << c.name;
      }
      RenderWorkerCount = threads;
      ClassifyFacetsInside(a, b);
      RenderWorkerCount = 1;
      int inside = 0, wrong = 0;
      for (const auto& [x, o] : {std::pair{a, b}, std::pair{b, a}})
        for (int f = ObjectFirstFacet[x]; f <= ObjectLastFacet[x]; ++f) {
          inside += PointMark[f];
          wrong += PointMark[f] != FacetRuleMark(f, o);
        }
      EXPECT_EQ(wrong, 0) << c.name << " at " << threads;
      EXPECT_GT(inside, 0) << c.name;
    }
  }
}

// A box with faces left out gets new facets over each hole, wound with
// the rest, so that it closes on its old volume.
TEST_F(BooleanTest, HoleFillingClosesOpenBoxes) {
  const std::vector<Corners> all = {{0, 3, 1}, {0, 2, 3}, {4, 5, 7}, {4, 7, 6}, {0, 5, 4}, {0, 1, 5},
                                    {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};
  struct Case {
    const char* name;
    std::vector<int> leftOut;  // facets of `all`
  } cases[] = {{"one face", {0, 1}}, {"two opposite faces", {0, 1, 2, 3}}, {"half a face", {4}}};
  for (const Case& c : cases) {
    ClearScene();
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i) p.push_back({i & 1 ? 10.0 : 0.0, i & 2 ? 10.0 : 0.0, i & 4 ? 10.0 : 0.0});
    std::vector<Corners> kept;
    for (std::size_t f = 0; f < all.size(); ++f)
      if (std::find(c.leftOut.begin(), c.leftOut.end(), int(f)) == c.leftOut.end()) kept.push_back(all[f]);
    const int box = AddMesh("box", p, kept);
    FillBooleanHoles(box);
    EXPECT_EQ(ObjectFacetCount[box], 12) << c.name;
    EXPECT_NEAR(Volume(box), 1000, 1e-9) << c.name;
    ExpectClosedAndOriented(box);
  }
}

// ---- Commands ------------------------------------------------------------------

struct Solid {
  const char* name;
  int command;
  double volume, area;
};

TEST_F(BooleanCommandTest, OverlappingBoxesGiveExactSolids) {
  // A = [0,10]^3, B = [5,15] x [3,13] x [4,14]: the common block is 5 x 7 x 6.
  const Solid cases[] = {{"union", Union, 1790, 986},
                         {"a minus b", AMinusB, 790, 600},
                         {"b minus a", BMinusA, 790, 600},
                         {"intersection", Intersection, 210, 214}};
  for (const Solid& c : cases) {
    ClearScene();
    const int a = AddBox("A", 0, 10, 0, 10, 0, 10);
    const int b = AddBox("B", 5, 15, 3, 13, 4, 14);
    SelectOperands(a, b);
    RunBooleanCommand(c.command);
    ASSERT_EQ(ObjectCount, 1) << c.name;
    EXPECT_EQ(ObjectName[1], c.command == BMinusA ? "B" : "A") << c.name;
    EXPECT_NEAR(Volume(1), c.volume, 1e-6) << c.name;
    EXPECT_NEAR(Area(1), c.area, 1e-6) << c.name;
    ExpectClosedAndOriented(1);
    ExpectNoDegenerateFacet(1);
    EXPECT_EQ(UndoCount, 1) << c.name;
    EXPECT_EQ(BooleanRunning, 0);
  }
}

TEST_F(BooleanCommandTest, BoxesSharingFacePlanes) {
  // B = [5,15] x [3,13] x [0,10] shares the planes z = 0 and z = 10 with A.
  const Solid cases[] = {{"union", Union, 1650, 0}, {"a minus b", AMinusB, 650, 0}, {"intersection", Intersection, 350, 0}};
  for (const Solid& c : cases) {
    ClearScene();
    const int a = AddBox("A", 0, 10, 0, 10, 0, 10);
    const int b = AddBox("B", 5, 15, 3, 13, 0, 10);
    SelectOperands(a, b);
    RunBooleanCommand(c.command);
    ASSERT_EQ(ObjectCount, 1) << c.name;
    EXPECT_NEAR(Volume(1), c.volume, 1e-6) << c.name;
    ExpectClosedAndOriented(1);
    ExpectNoDegenerateFacet(1);
  }
}

TEST_F(BooleanCommandTest, BoxAndSphereMatchTheAnalyticSolids) {
  // A sphere of radius 30 whose centre lies 10 outside the box face z = 50:
  // the cap inside the box is 20 deep.
  const double r = 30, h = 20;
  const double cap = M_PI * h * h * (3 * r - h) / 3;
  const double sphere = 4.0 / 3.0 * M_PI * r * r * r;
  const double box = 100.0 * 100 * 100;
  const Solid cases[] = {{"union", Union, box + sphere - cap, 0},
                         {"box minus sphere", AMinusB, box - cap, 0},
                         {"intersection", Intersection, cap, 0}};
  for (const Solid& c : cases) {
    ClearScene();
    const int a = AddBox("box", -50, 50, -50, 50, -50, 50);
    const int b = AddSphere("sphere", 0.3, 0.7, 60, r, 24, 48);
    const double tessellation = sphere - Volume(b);
    ASSERT_GT(tessellation, 0);
    SelectOperands(a, b);
    RunBooleanCommand(c.command);
    ASSERT_EQ(ObjectCount, 1) << c.name;
    EXPECT_NEAR(Volume(1), c.volume, tessellation) << c.name;
    ExpectClosedAndOriented(1);
    ExpectNoDegenerateFacet(1);
  }
}

TEST_F(BooleanCommandTest, CrossingCylindersIntersect) {
  const int a = AddCylinder("x", 0, 20, 60, 32);
  const int b = AddCylinder("z", 2, 20, 60, 32);
  ASSERT_GT(Volume(a), 0);
  const double cylinder = Volume(a);
  SelectOperands(a, b);
  RunBooleanCommand(Intersection);
  ASSERT_EQ(ObjectCount, 1);
  // The Steinmetz solid of two radius-20 cylinders: 16 r^3 / 3.
  EXPECT_NEAR(Volume(1), 16.0 * 20 * 20 * 20 / 3, 0.03 * 16.0 * 8000 / 3);
  EXPECT_LT(Volume(1), cylinder);
  ExpectClosedAndOriented(1);
  ExpectNoDegenerateFacet(1);
}

TEST_F(BooleanCommandTest, OneOperandInsideTheOther) {
  const Solid cases[] = {{"union", Union, 1000, 600},
                         {"outer minus inner", BMinusA, 1000 - 8, 600 + 24},
                         {"intersection", Intersection, 8, 24}};
  for (const Solid& c : cases) {
    ClearScene();
    const int inner = AddBox("inner", 4, 6, 4, 6, 4, 6);
    const int outer = AddBox("outer", 0, 10, 0, 10, 0, 10);
    SelectOperands(inner, outer);
    RunBooleanCommand(c.command);
    ASSERT_EQ(ObjectCount, 1) << c.name;
    EXPECT_NEAR(Volume(1), c.volume, 1e-9) << c.name;
    EXPECT_NEAR(Area(1), c.area, 1e-9) << c.name;
    ExpectClosedAndOriented(1);
    EXPECT_EQ(UndoCount, 1) << c.name;
  }
  // Inner minus outer leaves nothing.
  ClearScene();
  const int inner = AddBox("inner", 4, 6, 4, 6, 4, 6);
  const int outer = AddBox("outer", 0, 10, 0, 10, 0, 10);
  SelectOperands(inner, outer);
  RunBooleanCommand(AMinusB);
  EXPECT_EQ(ObjectCount, 0);
}

TEST_F(BooleanCommandTest, DisjointOrTouchingOperandsStayAsTheyWere) {
  for (double x0 : {20.0, 10.0}) {
    ClearScene();
    const int a = AddBox("A", 0, 10, 0, 10, 0, 10);
    const int b = AddBox("B", x0, x0 + 10, 0, 10, 0, 10);
    SelectOperands(a, b);
    RunBooleanCommand(Union);
    EXPECT_EQ(ObjectCount, 2);
    EXPECT_EQ(ObjectFacetCount[a] + ObjectFacetCount[b], 24);
    EXPECT_EQ(AlertQueueCount, 1);
    EXPECT_EQ(UndoCount, 0);
  }
}

TEST_F(BooleanCommandTest, RefusedCommandsChangeNothing) {
  const int a = AddBox("A", 0, 10, 0, 10, 0, 10);
  const int b = AddBox("B", 5, 15, 3, 13, 4, 14);
  const int c = AddBox("C", 50, 60, 0, 10, 0, 10);
  SelectOperands(a, b);
  Select(c);
  RunBooleanCommand(Union);  // three selected: silently nothing
  EXPECT_EQ(ObjectCount, 3);
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(questions, 0);
  Select(c, false);
  answer = 2;  // declined
  RunBooleanCommand(Union);
  EXPECT_EQ(ObjectCount, 3);
  EXPECT_EQ(questions, 1);
  ObjectRecords[b].IsNullObject = 1;
  answer = 1;
  RunBooleanCommand(Union);
  EXPECT_EQ(ObjectCount, 3);
  EXPECT_EQ(AlertQueueCount, 1);  // the invalid-operand message
  EXPECT_EQ(ObjectFacetCount[a], 12);
}

TEST_F(BooleanCommandTest, ActiveSecondObjectReceivesTheUnion) {
  const int a = AddBox("first", 0, 10, 0, 10, 0, 10);
  const int b = AddBox("second", 5, 15, 3, 13, 4, 14);
  SelectOperands(a, b);
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = b;
  RunBooleanCommand(Union);
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectName[1], "second");
  EXPECT_NEAR(Volume(1), 1790, 1e-6);
}

TEST_F(BooleanCommandTest, SplitDividesBothAndJoinMerges) {
  const int a = AddBox("A", 0, 10, 0, 10, 0, 10);
  const int b = AddBox("B", 5, 15, 3, 13, 4, 14);
  SelectOperands(a, b);
  RunBooleanCommand(Split);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(questions, 0);
  for (int o : {a, b}) {
    EXPECT_GT(ObjectFacetCount[o], 12);
    EXPECT_NEAR(Volume(o), 1000, 1e-9);
    ExpectClosedAndOriented(o);
  }
  EXPECT_EQ(UndoCount, 1);
  RunBooleanCommand(Join);
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_NEAR(Volume(1), 2000, 1e-9);
  EXPECT_EQ(UndoCount, 2);
}

// The result of one command on two finely tessellated spheres: every
// point and every facet's corners, in order.
struct SphereResult {
  std::vector<double> coordinates;
  std::vector<std::int32_t> corners;
};

TEST_F(BooleanCommandTest, FineSpheresGiveTheSameSolidAtAnyThreadCount) {
  // Radius 30, centres 20.9 apart; 4,992 facets each, enough for the grids
  // of the cut and the classification to hold many cells and the rays to
  // be cast in many blocks.
  const double r = 30;
  const double cx = 20.3, cy = 4.1, cz = 2.7;
  const double d = std::sqrt(cx * cx + cy * cy + cz * cz);
  const double ball = 4.0 / 3.0 * M_PI * r * r * r;
  const double lens = M_PI * (4 * r + d) * (2 * r - d) * (2 * r - d) / 12;
  const Solid cases[] = {{"union", Union, 2 * ball - lens, 0}, {"intersection", Intersection, lens, 0}};
  for (const Solid& c : cases) {
    SphereResult results[2];
    for (int run = 0; run < 2; ++run) {
      const int threads = run == 0 ? 1 : 4;
      ClearScene();
      const int a = AddSphere("A", 0, 0, 0, r, 40, 64);
      const int b = AddSphere("B", cx, cy, cz, r, 40, 64);
      ASSERT_EQ(ObjectFacetCount[a], 4992);
      const double tessellation = 2 * (ball - Volume(a));
      SelectOperands(a, b);
      RenderWorkerCount = threads;
      RunBooleanCommand(c.command);
      RenderWorkerCount = 1;
      ASSERT_EQ(ObjectCount, 1) << c.name << " at " << threads;
      EXPECT_NEAR(Volume(1), c.volume, tessellation) << c.name << " at " << threads;
      ExpectClosedAndOriented(1);
      ExpectNoDegenerateFacet(1);
      for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p)
        results[run].coordinates.insert(results[run].coordinates.end(), {PointX[p], PointY[p], PointZ[p]});
      for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f)
        results[run].corners.insert(results[run].corners.end(), {FacetV1[f], FacetV2[f], FacetV3[f]});
    }
    EXPECT_EQ(results[0].coordinates, results[1].coordinates) << c.name;
    EXPECT_EQ(results[0].corners, results[1].corners) << c.name;
  }
}

int CancelAtStep = -1;
void CancelOnStep(int step) {
  if (step == CancelAtStep) Bool_Cancel_Click();
}

TEST_F(BooleanCommandTest, CancelRestoresTheScene) {
  for (int step : {0, 1}) {  // during the cut, during the classification
    ClearScene();
    // A bystander between the operands moves with their ranges and must
    // come back to its place too.
    const int a = AddSphere("A", 0, 0, 0, 30, 12, 24);
    AddSphere("C", 200, 0, 0, 10, 6, 12);
    const int b = AddSphere("B", 20, 3, 1, 30, 12, 24);
    const int points = ObjectLastPoint[ObjectCount], facets = ObjectLastFacet[ObjectCount];
    std::vector<double> xs(PointX.data(), PointX.data() + points + 1);
    std::vector<std::int32_t> corners(FacetV2.data(), FacetV2.data() + facets + 1);
    SelectOperands(a, b);
    CancelAtStep = step;
    BooleanStepObserver = CancelOnStep;
    RunBooleanCommand(Union);
    BooleanStepObserver = nullptr;
    EXPECT_EQ(ObjectCount, 3) << step;
    ASSERT_EQ(ObjectLastPoint[ObjectCount], points) << step;
    ASSERT_EQ(ObjectLastFacet[ObjectCount], facets) << step;
    EXPECT_EQ(std::vector<double>(PointX.data(), PointX.data() + points + 1), xs) << step;
    EXPECT_EQ(std::vector<std::int32_t>(FacetV2.data(), FacetV2.data() + facets + 1), corners) << step;
    EXPECT_EQ(UndoCount, 0);
    EXPECT_EQ(BooleanCancelRequested, 0);
    EXPECT_EQ(GeometryReservations, 0) << step;  // the cancelled command's hold ended too
  }
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// A smooth sphere with its top cut off: the cut leaves a flat face of long
// triangles whose rim meets the sphere within the smoothing angle. Shaded
// smooth, the flat face keeps its own normal at every corner (a corner
// tilted towards the sphere would shade a dark wedge down a long
// triangle), while the sphere's facets still blend with each other and
// with the face at the rim.
TEST_F(BooleanCommandTest, AFlatFaceLeftByACutKeepsItsOwnNormalWhenShadedSmooth) {
  const int a = AddSphere("sphere", 0.3, 0.7, 0, 60, 24, 48);
  const int b = AddBox("box", -100, 100, 40, 100, -100, 100);
  SelectOperands(a, b);
  RunBooleanCommand(AMinusB);
  ASSERT_EQ(ObjectCount, 1);
  ObjectRecords[1].SmoothShading = 255;
  ObjectRecords[1].SmoothAngle = 60;  // a sphere's own; the rim's edge is about 48 degrees
  const TraceSettings saved = Trace;
  Trace.SmoothShadingOn = 255;
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p)
    PointDisplayX[p] = PointX[p], PointDisplayY[p] = PointY[p], PointDisplayZ[p] = PointZ[p];
  PrepareObjectForRender(1);
  auto NormalizeVector = [](double& x, double& y, double& z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    if (l > 1e-12) x /= l, y /= l, z /= l;
  };
  int face = 0, blended = 0, tilted = 0;
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) {
    Coords3 n = FacetNormal(f);
    NormalizeVector(n[0], n[1], n[2]);
    const bool onFace = n[1] > 1 - 1e-9;
    face += onFace;
    for (int k = 0; k < 3; ++k) {
      Coords3 c{FacetCornerNormals[3 * k][f], FacetCornerNormals[3 * k + 1][f], FacetCornerNormals[3 * k + 2][f]};
      NormalizeVector(c[0], c[1], c[2]);
      const double dot = c[0] * n[0] + c[1] * n[1] + c[2] * n[2];
      if (onFace && FacetSmoothOff[f] == 0 && dot < 1 - 1e-6) ++tilted;
      if (!onFace && FacetSmoothOff[f] == 0 && dot < 0.999) ++blended;
    }
  }
  EXPECT_GT(face, 20) << "the cut face";
  EXPECT_EQ(tilted, 0) << "corners of the flat face tilted towards the sphere";
  EXPECT_GT(blended, 1000) << "the sphere no longer shades smooth";
  Trace = saved;
}

}  // namespace
}  // namespace hv::testing
