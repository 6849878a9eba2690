// The mesh modelling operations on small fixtures: the removal engines and
// their range fixing, weld, merge and duplicate facets, subdivision with the
// Loop weights, the subdivision cache and its swap for renders and exports,
// crack filling and disconnect.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "../edit/mesh_fixture.h"
#include "edit/mesh_edit_state.h"
#include "edit/point_facet_commands.h"
#include "edit/subdivide_command.h"
#include "mesh/facet_removal.h"
#include "mesh/mesh_cleanup.h"
#include "mesh/mesh_cracks.h"
#include "mesh/subdivision.h"
#include "mesh/subdivision_cache.h"
#include "mesh/weld.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"

namespace hv::testing {
namespace {

class MeshModelling : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    WeldTolerance = 0.01;
    BooleanRunning = 0;
    SubdivKeepHardEdges = 0;
  }
  void TearDown() override {
    FreeAllSubdivisionCaches();
    MeshTest::TearDown();
  }
};

// ---- Removal ------------------------------------------------------------------

TEST_F(MeshModelling, RemovingPointsOfTheMiddleObjectRenumbersTheLastOne) {
  AddCube("a", 0, 10);
  const int b = AddCube("b", 20, 30);
  const int c = AddTetrahedron("c");
  const Point3 before = P(c, 3);
  Select(b);
  SelectionMode = 1;
  SelectPoints(b, {0});
  RemoveSelectedPoints(true);
  // Point 0 of a box has five facets around it... in this table 6 use it.
  EXPECT_EQ(ObjectPointCount[b], 7);
  int left = 0;
  for (const Corners& f : std::vector<Corners>{{0, 1, 3}, {0, 3, 2}, {4, 7, 5}, {4, 6, 7}, {0, 4, 5}, {0, 5, 1},
                                                {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}})
    left += (f.a != 0 && f.b != 0 && f.c != 0) ? 1 : 0;
  EXPECT_EQ(ObjectFacetCount[b], left);
  ExpectConsistentRanges();
  ExpectNear(P(c, 3), before);
  EXPECT_EQ(ObjectFirstPoint[c], 8 + 7 + 1);
  EXPECT_EQ(AnySubSelection, 0);
}

TEST_F(MeshModelling, FrameZeroAndDisplayCopiesMoveWithTheLaterObjects) {
  const int a = AddCube("a", 0, 10);
  const int b = AddTetrahedron("b");
  // The later object's frame-0 and display copies differ from its current points.
  for (int p = ObjectFirstPoint[b]; p <= ObjectLastPoint[b]; ++p) {
    PointFrame0X[p] = PointX[p] + 100;
    PointDisplayX[p] = PointX[p] + 200;
  }
  Select(a);
  SelectionMode = 1;
  SelectPoints(a, {7});
  RemoveSelectedPoints(true);
  for (int k = 0; k < 4; ++k) {
    const int p = ObjectFirstPoint[b] + k;
    EXPECT_EQ(PointFrame0X[p], PointX[p] + 100);
    EXPECT_EQ(PointDisplayX[p], PointX[p] + 200);
  }
}

TEST_F(MeshModelling, FacetRemovalInPointModeTakesOnlyFullySelectedFacets) {
  const int g = AddGrid("g", 1);  // 4 points, 2 facets: (0,1,3) and (0,3,2)
  Select(g);
  SelectionMode = 1;
  SelectPoints(g, {0, 1, 3});
  RemoveFacetsAndUnusedPoints(false);
  EXPECT_EQ(ObjectFacetCount[g], 1);
  // Point 1 was used only by the removed facet; 0 and 3 stay, deselected.
  EXPECT_EQ(ObjectPointCount[g], 3);
  for (int p = ObjectFirstPoint[g]; p <= ObjectLastPoint[g]; ++p) EXPECT_EQ(PointFlags[p] & 1u, 0u);
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, RemovingEveryFacetDeletesTheObject) {
  const int a = AddTetrahedron("a");
  AddCube("b", 0, 10);
  Select(a);
  SelectionMode = 2;
  SelectFacets(a, {0, 1, 2, 3});
  RemoveFacetsAndUnusedPoints(false);
  EXPECT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectName[1], "b");
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, UnusedPointsGoAndAnObjectOfOnlyPointsIsDeleted) {
  const int a = AddMesh("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
  const int b = AddMesh("b", {{0, 0, 0}, {1, 1, 1}}, {});
  Select(a);
  Select(b);
  RemoveIsolatedPoints();
  EXPECT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 3);
  EXPECT_EQ(UndoCount, 1);
  // Everything used: no step.
  RemoveIsolatedPoints();
  EXPECT_EQ(UndoCount, 1);
}

TEST_F(MeshModelling, InsertedPointLeavesTheNextObjectsFacetsOnTheirCoordinates) {
  const int a = AddCube("a", 0, 10);
  const int b = AddTetrahedron("b");
  Select(a);
  GroupActiveObject[CurrentObjectGroup] = a;
  CursorPoint = {1, 2, 3};
  const int f = ObjectFirstFacet[b];
  const Point3 corner{PointX[FacetV2[f]], PointY[FacetV2[f]], PointZ[FacetV2[f]]};
  ASSERT_TRUE(InsertPointAtCursor());
  EXPECT_EQ(ObjectPointCount[a], 9);
  ExpectNear(P(a, 8), {1, 2, 3});
  ExpectNear({PointX[FacetV2[f]], PointY[FacetV2[f]], PointZ[FacetV2[f]]}, corner);
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, FacetFromPointsNeedsExactlyThree) {
  const int a = AddMesh("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
  Select(a);
  GroupActiveObject[CurrentObjectGroup] = a;
  SelectionMode = 1;
  SelectPoints(a, {0, 1, 2, 3});
  MakeFacetFromPoints();
  EXPECT_EQ(ObjectFacetCount[a], 1);
  ClearSubSelection(false);
  SelectPoints(a, {1, 2, 3});
  MakeFacetFromPoints();
  EXPECT_EQ(ObjectFacetCount[a], 2);
  EXPECT_EQ(UndoCount, 1);
  EXPECT_EQ(AnySubSelection, 0);
}

// ---- Weld, merge, duplicates -------------------------------------------------------

TEST_F(MeshModelling, WeldThresholdsFollowTheBoxTest) {
  struct Case {
    Point3 second;
    int pointsLeft;
  };
  const Case cases[] = {
      {{0.009, 0, 0}, 2},   // within 0.01: welded (plus the third corner)
      {{0.01, 0, 0}, 3},    // exactly the tolerance: kept
      {{0, 0.01, 0}, 3},
      {{0.009, 0.009, -0.009}, 2},
  };
  for (const Case& c : cases) {
    ClearScene();
    // Two long facets sharing no point; the near points weld.
    const int a = AddMesh("a", {{0, 0, 0}, c.second, {50, 50, 0}, {60, 0, 0}}, {{0, 3, 2}, {1, 2, 3}});
    Select(a);
    WeldSelection();
    EXPECT_EQ(ObjectPointCount[a], c.pointsLeft + 1) << c.second.x << " " << c.second.y;
    ExpectConsistentRanges();
  }
}

TEST_F(MeshModelling, WeldClustersAreNotChained) {
  const int a = AddMesh("a", {{0, 0, 0}, {0.006, 0, 0}, {0.012, 0, 0}, {50, 50, 0}},
                        {{0, 3, 1}, {1, 3, 2}});
  Select(a);
  WeldSelection();
  // The middle point joins the first; the third is 0.012 from the first.
  EXPECT_EQ(ObjectPointCount[a], 3);
}

TEST_F(MeshModelling, WeldRemovesFacetsThatBecameDegenerate) {
  // A thin facet whose corners 0 and 1 coincide within the tolerance.
  const int a = AddMesh("a", {{0, 0, 0}, {0.005, 0, 0}, {10, 10, 0}, {-10, 10, 0}},
                        {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
  Select(a);
  WeldSelection();
  EXPECT_EQ(ObjectPointCount[a], 3);
  EXPECT_EQ(ObjectFacetCount[a], 2);
  EXPECT_EQ(UndoCount, 1);
  ExpectConsistentRanges();
}

// The import weld by its rule, point against point: in the order of x
// (equal x by number), each point merges into the lowest-numbered earlier
// point not merged yet whose x, y and z all lie within 0.00001, or that
// point into it when it has the higher number. The corners a facet ends up
// with, by position, degenerate facets left out.
std::vector<std::array<Point3, 3>> WeldByPairs(const std::vector<Point3>& points, const std::vector<Corners>& facets) {
  const double d = 0.00001;
  const int n = int(points.size());
  std::vector<int> order(static_cast<std::size_t>(n)), target(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::iota(target.begin(), target.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[std::size_t(a)].x < points[std::size_t(b)].x; });
  for (int i = 1; i < n; ++i) {
    const Point3& p = points[std::size_t(order[std::size_t(i)])];
    int best = -1;
    for (int j = 0; j < i; ++j) {
      const int q = order[std::size_t(j)];
      const Point3& o = points[std::size_t(q)];
      if (p.x - o.x < d && target[std::size_t(q)] == q && std::fabs(p.y - o.y) < d && std::fabs(p.z - o.z) < d &&
          (best < 0 || q < best))
        best = q;
    }
    if (best < 0) continue;
    if (best < order[std::size_t(i)]) target[std::size_t(order[std::size_t(i)])] = best;
    else target[std::size_t(best)] = order[std::size_t(i)];
  }
  auto kept = [&](int k) {
    while (target[std::size_t(k)] != k) k = target[std::size_t(k)];
    return k;
  };
  std::vector<std::array<Point3, 3>> out;
  for (const Corners& f : facets) {
    const int a = kept(f.a), b = kept(f.b), c = kept(f.c);
    if (a == b || b == c || a == c) continue;
    out.push_back({points[std::size_t(a)], points[std::size_t(b)], points[std::size_t(c)]});
  }
  return out;
}

TEST_F(MeshModelling, ImportWeldMeetsThePairwiseRuleInColumnsClustersAndHugeCoordinates) {
  // Columns of equal x (as a grid's), chains of points each within the
  // distance of the next, and pairs just outside it; then the same far out,
  // where the weld compares point by point.
  for (const double offset : {0.0, 1e200}) {
    SCOPED_TRACE(offset);
    ClearScene();
    std::vector<Point3> points;
    unsigned seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int column = 0; column < 12; ++column)
      for (int row = 0; row < 40; ++row) {
        const double jitter = double(next() % 5) * 0.000004;  // 0 .. 0.000016
        points.push_back({offset + column * 0.5, row * 0.000006, 0.000012 + jitter});  // z across a cell edge
      }
    for (int k = 0; k < 60; ++k)
      points.push_back({offset + double(next() % 7) * 0.000007, 3 + double(next() % 3) * 0.00001, 0.0000099 * (k % 2)});
    std::vector<Corners> facets;
    for (int k = 0; k + 2 < int(points.size()); k += 1)
      facets.push_back({int(next() % points.size()), int(next() % points.size()), int(next() % points.size())});
    const std::vector<std::array<Point3, 3>> expected = WeldByPairs(points, facets);
    const int a = AddMesh("a", points, facets);
    WeldObjectPoints(a);
    ASSERT_EQ(ObjectFacetCount[a], int(expected.size()));
    for (int f = 0; f < ObjectFacetCount[a]; ++f) {
      const int facet = ObjectFirstFacet[a] + f;
      const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(PointX[corners[c]], expected[std::size_t(f)][std::size_t(c)].x) << "facet " << f;
        EXPECT_EQ(PointY[corners[c]], expected[std::size_t(f)][std::size_t(c)].y) << "facet " << f;
        EXPECT_EQ(PointZ[corners[c]], expected[std::size_t(f)][std::size_t(c)].z) << "facet " << f;
      }
    }
    ExpectConsistentRanges();
  }
}

TEST_F(MeshModelling, PointModeWeldsOnlySelectedPoints) {
  const int a = AddMesh("a", {{0, 0, 0}, {0.001, 0, 0}, {20, 0, 0}, {20.001, 0, 0}, {10, 10, 0}},
                        {{0, 2, 4}, {1, 3, 4}});
  Select(a);
  SelectionMode = 1;
  SelectPoints(a, {0, 1});
  WeldSelection();
  EXPECT_EQ(ObjectPointCount[a], 4);
}

TEST_F(MeshModelling, TightWeldRestoresToleranceAndLevel) {
  const int a = AddMesh("a", {{0, 0, 0}, {0.000001, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 2, 3}, {1, 3, 2}});
  Select(a);
  SelectionMode = 2;
  WeldTolerance = 5;
  WeldSelectedObjectsTight();
  EXPECT_EQ(WeldTolerance, 5);
  EXPECT_EQ(SelectionMode, 2);
  EXPECT_EQ(ObjectPointCount[a], 3);
}

TEST_F(MeshModelling, MergingATrianglesCornersRemovesIt) {
  const int a = AddMesh("a", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {9, 9, 9}}, {{0, 1, 2}, {1, 3, 2}});
  Select(a);
  SelectionMode = 1;
  SelectPoints(a, {0, 1, 2});
  MergePointsToMean();
  EXPECT_EQ(ObjectFacetCount[a], 0 + 1 - 1 + 0);  // both facets became degenerate
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, DuplicateReversedFacetLosesOneCopy) {
  const int a = AddMesh("a", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}});
  Select(a);
  RemoveDuplicateFacets();
  EXPECT_EQ(ObjectFacetCount[a], 1);
  EXPECT_EQ(ObjectPointCount[a], 3);
  EXPECT_EQ(UndoCount, 1);
  RemoveDuplicateFacets();
  EXPECT_EQ(UndoCount, 1);
}

// ---- Subdivision ---------------------------------------------------------------------

TEST_F(MeshModelling, LoopWeightsOfTheWorkedValues) {
  EXPECT_DOUBLE_EQ(LoopBeta(3), 0.1875);
  EXPECT_DOUBLE_EQ(1 - 3 * LoopBeta(3), 0.4375);
  EXPECT_DOUBLE_EQ(LoopBeta(4), 0.12109375);
  EXPECT_DOUBLE_EQ(1 - 4 * LoopBeta(4), 0.515625);
  EXPECT_NEAR(LoopBeta(2), 0.3046875, 1e-15);
  EXPECT_NEAR(1 - 2 * LoopBeta(2), 0.390625, 1e-15);
}

TEST_F(MeshModelling, SmoothSubdivisionOfTheTetrahedron) {
  const int t = AddTetrahedron("t");
  Select(t);
  SubdivideSmoothed();
  EXPECT_EQ(ObjectPointCount[t], 4 + 6);
  EXPECT_EQ(ObjectFacetCount[t], 16);
  // Point 0 (origin) with neighbours (10,0,0), (0,10,0), (0,0,10):
  // 0.4375 * 0 + 0.1875 * 10 on each axis.
  ExpectNear(P(t, 0), {1.875, 1.875, 1.875});
  // Point 1 (10,0,0): 0.4375 * 10 on x, 0.1875 * 10 on y and z.
  ExpectNear(P(t, 1), {4.375 + 0, 1.875, 1.875});
  // Every edge point: 3/8 of its ends and 1/8 of the two opposite corners;
  // the edge points all lie at index 4.. in edge-list order.
  const Point3 original[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  for (int k = 4; k < 10; ++k) {
    const Point3 e = P(t, k);
    // Sum of the four originals is (10,10,10); an edge point is
    // 3/8 (A + B) + 1/8 (C + D) = 1/8 sum + 1/4 (A + B).
    bool found = false;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        const Point3 want{1.25 + 0.25 * (original[i].x + original[j].x), 1.25 + 0.25 * (original[i].y + original[j].y),
                          1.25 + 0.25 * (original[i].z + original[j].z)};
        found = found || (std::fabs(e.x - want.x) < 1e-9 && std::fabs(e.y - want.y) < 1e-9 &&
                          std::fabs(e.z - want.z) < 1e-9);
      }
    EXPECT_TRUE(found) << k;
  }
  EXPECT_EQ(ObjectRecords[t].SmoothShading, 1);
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, SmoothSubdivisionOfTheBoxMovesCornersByTheirValence) {
  const int b = AddCube("b", 0, 10);
  Select(b);
  SubdivideSmoothed();
  EXPECT_EQ(ObjectPointCount[b], 8 + 18);
  EXPECT_EQ(ObjectFacetCount[b], 48);
  // Corner 0 of the table has the neighbours 1, 2, 3, 4, 5, 6 (six edges):
  // 0.625 * 0 + 0.0625 * (sum of those).
  const double sx = 10 + 0 + 10 + 0 + 10 + 0, sy = 0 + 10 + 10 + 0 + 0 + 10, sz = 0 + 0 + 0 + 10 + 10 + 10;
  ExpectNear(P(b, 0), {0.0625 * sx, 0.0625 * sy, 0.0625 * sz});
  // Corner 1 (10,0,0) has neighbours 0, 3, 5, 7 (four edges).
  const double w = LoopBeta(4), self = 1 - 4 * w;
  ExpectNear(P(b, 1), {self * 10 + w * (0 + 10 + 10 + 10), w * (0 + 10 + 0 + 10), w * (0 + 0 + 10 + 10)});
}

TEST_F(MeshModelling, OpenGridKeepsItsBorderWithHardEdges) {
  const int g = AddGrid("g", 2);
  Select(g);
  SubdivKeepHardEdges = 255;
  SubdivideSmoothed();
  // Border points stay; border edge points are midpoints (z stays 0 anyway,
  // so check a corner and an edge point on the border).
  ExpectNear(P(g, 0), {0, 0, 0});
  ExpectNear(P(g, 1), {10, 0, 0});
  // Include all edges. The corner (0,0) has two border neighbours, (10,0)
  // and (0,10): 0.390625 of itself plus 0.3046875 of each.
  ClearScene();
  const int h = AddGrid("h", 2);
  Select(h);
  SubdivKeepHardEdges = 0;
  SubdivideSmoothed();
  ExpectNear(P(h, 0), {LoopBeta(2) * 10, LoopBeta(2) * 10, 0}, 1e-12);
  // (10,0) meets the border points (0,0), (20,0) and, across a diagonal,
  // (20,10): every neighbour that is a border point counts, so m = 3.
  ExpectNear(P(h, 1), {0.4375 * 10 + 0.1875 * (0 + 20 + 20), 0.1875 * 10, 0}, 1e-12);
}

TEST_F(MeshModelling, FacetLevelSubdivisionSplitsTheSelectionAndClosesTheCrack) {
  const int g = AddGrid("g", 2);  // 8 facets
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0, 1});
  SubdivideSelectedObjects();
  // Two facets in four, and the neighbours across the new edge points split
  // by the crack filling so every inner edge has two facets.
  EXPECT_GT(ObjectFacetCount[g], 8 + 6);
  std::vector<WorkFacet> facets = CopyFacetsToWork(g);
  const std::vector<WorkEdge> edges = BuildEdgeList(facets);
  std::vector<WorkPoint> points = CopyPointsToWork(g);
  std::vector<WorkEdge> marked = edges;
  EXPECT_FALSE(FindTJunctions(points, marked));
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, PointLevelSmoothingMovesOnlySelectedPoints) {
  const int t = AddTetrahedron("t");
  Select(t);
  SelectionMode = 1;
  SelectPoints(t, {0});
  SubdivideSmoothed();
  EXPECT_EQ(ObjectFacetCount[t], 4);
  ExpectNear(P(t, 0), {1.875, 1.875, 1.875});
  ExpectNear(P(t, 1), {10, 0, 0});
}

TEST_F(MeshModelling, ChildrenTakeMidpointTextureCoordinates) {
  const int a = AddMesh("a", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
  ObjectUvFlags[a] = 1;
  const int f = ObjectFirstFacet[a];
  const float uv[6] = {0, 0, 1, 0, 0, 1};
  for (int k = 0; k < 6; ++k) FacetUvA[k][f] = uv[k];
  Select(a);
  SubdivideSelectedObjects();
  ASSERT_EQ(ObjectFacetCount[a], 4);
  // Child 1: a, ab, ca.
  EXPECT_FLOAT_EQ(FacetUvA[0][f], 0);
  EXPECT_FLOAT_EQ(FacetUvA[2][f], 0.5f);
  EXPECT_FLOAT_EQ(FacetUvA[3][f], 0);
  EXPECT_FLOAT_EQ(FacetUvA[4][f], 0);
  EXPECT_FLOAT_EQ(FacetUvA[5][f], 0.5f);
}

TEST_F(MeshModelling, DegenerateFacetsAreCarriedOverUnsplit) {
  const int a = AddMesh("a", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}, {0, 0, 1}, {1, 2, 2}});
  std::vector<WorkFacet> facets = CopyFacetsToWork(a);
  const std::vector<WorkEdge> edges = BuildEdgeList(facets);
  EXPECT_EQ(edges.size(), 3u);
  LinkFacetEdges(edges, facets);
  for (int s = 0; s < 3; ++s) EXPECT_GE(facets[0].Edge[std::size_t(s)], 0);
  Select(a);
  SubdivideSelectedObjects();
  EXPECT_EQ(ObjectFacetCount[a], 4 + 2);
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, HelpersBonesAndUnchosenObjectsAreLeftAlone) {
  const int a = AddTetrahedron("a");
  const int b = AddTetrahedron("b");
  const int c = AddTetrahedron("c");
  ObjectRecords[a].IsNullObject = 1;
  ObjectRecords[b].BoneKind = 1;
  Select(a);
  Select(b);
  SubdivideSelectedObjects();
  EXPECT_EQ(ObjectFacetCount[a], 4);
  EXPECT_EQ(ObjectFacetCount[b], 4);
  EXPECT_EQ(ObjectFacetCount[c], 4);
}

TEST_F(MeshModelling, AreaLightSamplesFollowThePointCount) {
  std::vector<Point3> points;
  const int a = AddGrid("a", 30);  // 961 points
  ObjectRecords[a].AreaLightOn = 1;
  Select(a);
  SubdivideSelectedObjects();
  EXPECT_EQ(LightRecords[a].ShadowFeelers, 500);
}

// ---- Subdivision cache -------------------------------------------------------------

TEST_F(MeshModelling, CacheLevelsFollowTheSubdivisionCommand) {
  const int t = AddTetrahedron("t");
  const int u = AddTetrahedron("u");
  ObjectRecords[t].SubdivisionOn = 1;
  ObjectRecords[t].SubdivisionEditLevel = 2;    // renders
  ObjectRecords[t].SubdivisionRenderLevel = 1;  // viewports
  BuildSubdivisionCache(t);
  EXPECT_EQ(ObjectRecords[t].SubdivisionCachedLevels, 2);
  int points = 0, facets = 0;
  ASSERT_TRUE(SubdivisionLevelCounts(t, 1, &points, &facets));
  EXPECT_EQ(points, 10);
  EXPECT_EQ(facets, 16);
  ASSERT_TRUE(SubdivisionLevelCounts(t, 2, &points, &facets));
  EXPECT_EQ(facets, 64);
  EXPECT_EQ(points, 10 + 24);
  // Level 1 of the cache equals the smoothing command on a copy.
  Select(u);
  SubdivideSmoothed();
  const SubdivisionCacheLevel& one = ObjectSubdivCache[t]->Levels[1];
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(one.Points[std::size_t(k)].X, P(u, k).x, 1e-12);
    EXPECT_NEAR(one.Points[std::size_t(k)].Y, P(u, k).y, 1e-12);
  }
  ShownMeshCounts(t, &points, &facets);
  EXPECT_EQ(facets, 64);
}

TEST_F(MeshModelling, UpdateFollowsMovedPointsWithoutRebuildingEdges) {
  const int t = AddTetrahedron("t");
  ObjectRecords[t].SubdivisionOn = 1;
  BuildSubdivisionCache(t);
  const void* edges = ObjectSubdivCache[t]->Levels[0].Edges.data();
  PointDisplayX[ObjectFirstPoint[t]] = -10;
  UpdateSubdivisionCache(t, true, true, false);
  EXPECT_EQ(ObjectSubdivCache[t]->Levels[0].Edges.data(), edges);
  EXPECT_LT(ObjectSubdivCache[t]->Levels[1].Points[0].X, 0);
  // A level count above the cache makes the update do nothing.
  ObjectRecords[t].SubdivisionRenderLevel = 5;
  PointDisplayX[ObjectFirstPoint[t]] = 0;
  UpdateSubdivisionCache(t, true, true, false);
  EXPECT_LT(ObjectSubdivCache[t]->Levels[1].Points[0].X, 0);
}

TEST_F(MeshModelling, AFacetRefreshKeepsEveryLevelLinkedToItsEdges) {
  // Refreshing the facets of a three-level cache splits levels 1 and 2
  // again; they must stay linked to their edges so the next level can be
  // split through them, and come out as a cache built anew does.
  const int t = AddTetrahedron("t");
  ObjectRecords[t].SubdivisionOn = 1;
  ObjectRecords[t].SubdivisionEditLevel = 3;
  ObjectRecords[t].SubdivisionRenderLevel = 3;
  BuildSubdivisionCache(t);
  ASSERT_TRUE(ObjectSubdivCache[t]);
  auto corners = [&](int level) {
    std::vector<std::array<std::int32_t, 3>> out;
    for (const WorkFacet& f : ObjectSubdivCache[t]->Levels[std::size_t(level)].Facets) out.push_back(f.Corner);
    return out;
  };
  const auto built = corners(3);
  UpdateSubdivisionCache(t, true, true, false);
  for (int level = 1; level < 3; ++level)
    for (const WorkFacet& f : ObjectSubdivCache[t]->Levels[std::size_t(level)].Facets)
      for (std::int32_t e : f.Edge) EXPECT_GE(e, 0) << "level " << level;
  EXPECT_EQ(corners(3), built);
}

TEST_F(MeshModelling, HardEdgesKeepTheGridBorderInEveryLevel) {
  const int g = AddGrid("g", 2);
  ObjectRecords[g].SubdivisionOn = 1;
  ObjectRecords[g].SubdivisionHardEdges = 1;
  ObjectRecords[g].SubdivisionEditLevel = 3;
  BuildSubdivisionCache(g);
  const SubdivisionCacheLevel& top = ObjectSubdivCache[g]->Levels[3];
  // Every point on the border of the 20 x 20 square stays on it.
  int onBorder = 0;
  for (const Vec3d& p : top.Points)
    if (std::fabs(p.Y) < 1e-9) {
      ++onBorder;
      EXPECT_GE(p.X, -1e-9);
      EXPECT_LE(p.X, 20 + 1e-9);
    }
  EXPECT_EQ(onBorder, 2 * 8 + 1);
  EXPECT_NEAR(top.Points[0].X, 0, 1e-12);
  EXPECT_NEAR(top.Points[2].X, 20, 1e-12);
}

TEST_F(MeshModelling, SwapAndRestoreLeaveEveryRangeAsBefore) {
  const int a = AddTetrahedron("a");
  const int plain = AddCube("plain", 20, 30);
  const int b = AddTetrahedron("b");
  for (int o : {a, b}) {
    ObjectRecords[o].SubdivisionOn = 1;
    ObjectRecords[o].SubdivisionEditLevel = 2;
    ObjectRecords[o].SubdivisionRenderLevel = 1;
    BuildSubdivisionCache(o);
  }
  // Flags and edge lines the swap must not lose.
  PointFlags[ObjectFirstPoint[a] + 1] = 6;
  FacetEdgeLines[ObjectFirstFacet[b] + 2] = 5;
  const int plainFirst = ObjectFirstPoint[plain];
  const double plainX = PointDisplayX[plainFirst + 7];
  ASSERT_TRUE(SwapInSubdividedMeshes(false, false));
  EXPECT_NE(SubdivMeshesSwapped, 0);
  EXPECT_EQ(ObjectFacetCount[a], 64);
  EXPECT_EQ(ObjectFirstPoint[plain], plainFirst + 30);
  EXPECT_EQ(PointDisplayX[ObjectFirstPoint[plain] + 7], plainX);
  ExpectConsistentRanges();
  // The shown group changes while the render runs: the restore still puts
  // back exactly what was swapped.
  ObjectShownInGroup[b][CurrentObjectGroup] = 0;
  EndSubdividedSwap(false);
  EXPECT_EQ(SubdivMeshesSwapped, 0);
  EXPECT_EQ(ObjectPointCount[a], 4);
  EXPECT_EQ(ObjectFacetCount[b], 4);
  EXPECT_EQ(ObjectFirstPoint[plain], plainFirst);
  EXPECT_EQ(PointFlags[ObjectFirstPoint[a] + 1], 6u);
  EXPECT_EQ(FacetEdgeLines[ObjectFirstFacet[b] + 2], 5);
  EXPECT_EQ(PointDisplayX[plainFirst + 7], plainX);
  ExpectConsistentRanges();
}

TEST_F(MeshModelling, ViewportSwapShowsTheViewLevelAndKeepsLaterEdits) {
  const int a = AddTetrahedron("a");
  const int plain = AddCube("plain", 20, 30);
  const int b = AddTetrahedron("b");
  for (int o : {a, b}) {
    ObjectRecords[o].SubdivisionOn = 1;
    ObjectRecords[o].SubdivisionEditLevel = 3;    // renders
    ObjectRecords[o].SubdivisionRenderLevel = 1;  // viewports
    BuildSubdivisionCache(o);
  }
  // b is being edited at the point level: it keeps its own mesh.
  SelectPoints(b, {0});
  // A point of a moved after the cache was built (the derived pass has not
  // run yet): the restore must give back the moved point, not the cached one.
  const int moved = ObjectFirstPoint[a] + 2;
  PointDisplayX[moved] = PointFrame0X[moved] = 3.5;
  const int plainFirst = ObjectFirstPoint[plain];
  ASSERT_TRUE(SwapInViewportSubdivision());
  EXPECT_EQ(ObjectFacetCount[a], 16);
  EXPECT_EQ(ObjectFacetCount[b], 4);
  EXPECT_EQ(ObjectFirstPoint[plain], plainFirst + ObjectPointCount[a] - 4);
  ExpectConsistentRanges();
  // A render's swap is not stacked on the viewports' one.
  EXPECT_FALSE(SwapInViewportSubdivision());
  RestoreViewportSubdivision();
  EXPECT_EQ(SubdivMeshesSwapped, 0);
  EXPECT_EQ(ObjectFacetCount[a], 4);
  EXPECT_EQ(ObjectFirstPoint[plain], plainFirst);
  EXPECT_EQ(PointDisplayX[moved], 3.5);
  EXPECT_EQ(PointFrame0X[moved], 3.5);
  ExpectConsistentRanges();
}

// Subdivision switched on after the side panel counted the plain mesh: the
// first shaded draw builds the levels, and the panel's counts follow them
// without waiting for the tree to be drawn again.
TEST_F(MeshModelling, LevelsBuiltForTheViewsBringTheSidePanelCountsUpToDate) {
  const int a = AddTetrahedron("a");
  AddCube("plain", 20, 30);
  static int shown = 0;
  SceneTreeHookTable.showStatistics = [] { ++shown; };
  RefreshSidePanelStatistics();
  const HierarchyStatistics plain = SidePanelStatistics;
  ObjectRecords[a].SubdivisionOn = 1;
  ObjectRecords[a].SubdivisionEditLevel = ObjectRecords[a].SubdivisionRenderLevel = 1;
  shown = 0;
  ASSERT_TRUE(SwapInViewportSubdivision());
  RestoreViewportSubdivision();
  RefreshStaleSidePanelStatistics();  // where the viewport drawing ends
  EXPECT_EQ(shown, 1);
  // One step of the tetrahedron: a point on each of its six edges, four
  // facets for each of its four.
  EXPECT_EQ(SidePanelStatistics.Points, plain.Points + 6);
  EXPECT_EQ(SidePanelStatistics.Facets, plain.Facets + 12);
  // Later draws build nothing and leave the panel alone.
  shown = 0;
  ASSERT_TRUE(SwapInViewportSubdivision());
  RestoreViewportSubdivision();
  RefreshStaleSidePanelStatistics();
  EXPECT_EQ(shown, 0);
  SceneTreeHookTable.showStatistics = nullptr;
}

TEST_F(MeshModelling, TheShortCountLimitPicksTheHighestFittingLevel) {
  const int g = AddGrid("g", 40);  // 3200 facets: level 2 51,200, level 3 204,800
  ObjectRecords[g].SubdivisionOn = 1;
  ObjectRecords[g].SubdivisionEditLevel = 3;
  BuildSubdivisionCache(g);
  ASSERT_TRUE(SwapInSubdividedMeshes(true, true));
  EXPECT_EQ(ObjectFacetCount[g], 3200 * 16);
  EXPECT_FALSE(SwapExceededShortCounts());
  EndSubdividedSwap(true);
  EXPECT_EQ(ObjectFacetCount[g], 3200);
}

TEST_F(MeshModelling, FailedSwapReplacesNothing) {
  const int t = AddTetrahedron("t");
  ObjectRecords[t].SubdivisionOn = 1;
  BuildSubdivisionCache(t);
  SetAvailableMemoryOverride(0);
  EXPECT_FALSE(SwapInSubdividedMeshes(false, false));
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  EXPECT_EQ(SubdivMeshesSwapped, 0);
  EXPECT_EQ(ObjectFacetCount[t], 4);
  EndSubdividedSwap(false);
  EXPECT_EQ(ObjectFacetCount[t], 4);
}

TEST_F(MeshModelling, EditsFreeTheCacheAndTheNextPassRebuildsIt) {
  const int t = AddTetrahedron("t");
  ObjectRecords[t].SubdivisionOn = 1;
  BuildSubdivisionCache(t);
  Select(t);
  SelectionMode = 2;
  SelectFacets(t, {0});
  RemoveFacetsAndUnusedPoints(false);
  EXPECT_EQ(ObjectRecords[t].SubdivisionCachedLevels, 0);
  EXPECT_EQ(ObjectSubdivCache[t], nullptr);
  RefreshSubdivisionAfterChange(t);
  EXPECT_EQ(ObjectRecords[t].SubdivisionCachedLevels, 2);
}

// ---- Cracks and disconnect ------------------------------------------------------------

TEST_F(MeshModelling, FillHolesSplitsAtAPointInsideAnOpenEdge) {
  // Facet (0,1,2) whose side 0-1 has point 3 in its middle; the other side
  // of the crack is two facets using 3.
  const int a = AddMesh("a", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {5, 0, 0}, {5, -10, 0}},
                        {{0, 1, 2}, {0, 4, 3}, {3, 4, 1}});
  ObjectUvFlags[a] = 1;
  const int f = ObjectFirstFacet[a];
  FacetUvA[0][f] = 0;
  FacetUvA[2][f] = 1;
  Select(a);
  EXPECT_TRUE(FillHoles());
  EXPECT_EQ(ObjectFacetCount[a], 4);
  // The first child (a, K, c) has K's texture coordinate halfway.
  EXPECT_EQ(FacetV2[f] - ObjectFirstPoint[a], 3);
  EXPECT_FLOAT_EQ(FacetUvA[2][f], 0.5f);
  EXPECT_FALSE(FillHoles());
}

TEST_F(MeshModelling, CollinearPointsOutsideTheEdgeMarkNothing) {
  const int a = AddMesh("a", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {15, 0, 0}, {15, -10, 0}},
                        {{0, 1, 2}, {1, 4, 3}});
  Select(a);
  EXPECT_FALSE(FillHoles());
}

TEST_F(MeshModelling, DisconnectGivesTheRestTheirOwnPoints) {
  const int g = AddGrid("g", 2);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  EXPECT_TRUE(DisconnectFacets());
  // Facet 0 uses points 0, 1, 4; 0 is used by facet 1 too, 1 by facets 2, 3,
  // 4 by many: all three get copies.
  EXPECT_EQ(ObjectPointCount[g], 9 + 3);
  const int f0 = ObjectFirstFacet[g];
  for (int f = f0 + 1; f <= ObjectLastFacet[g]; ++f)
    for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]})
      for (int w : {FacetV1[f0], FacetV2[f0], FacetV3[f0]}) EXPECT_NE(v, w);
  ExpectConsistentRanges();
  // All selected: nothing.
  ClearSubSelection(false);
  SelectFacets(g, {0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_FALSE(DisconnectFacets());
}

TEST_F(MeshModelling, DisconnectWithoutRoomReportsAndChangesNothing) {
  const int g = AddGrid("g", 2);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  AlertQueueCount = 0;
  SetAvailableMemoryOverride(0);
  EXPECT_FALSE(DisconnectFacets());
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  EXPECT_EQ(ObjectPointCount[g], 9);
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv::testing
