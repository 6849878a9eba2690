// The facet tools of the point and facet mode on small fixtures: flip,
// smoothing, edges by angle, the magnet brush, extrusion with walls and
// inset, detach and the delete command's point and facet cases.
#include <cmath>

#include "edit/delete_command.h"
#include "edit/extrude_drag.h"
#include "edit/facet_tools.h"
#include "edit/mesh_edit_state.h"
#include "mesh/detach.h"
#include "mesh/facet_extrusion.h"
#include "mesh/mesh_cleanup.h"
#include "mesh_fixture.h"

namespace hv::testing {
namespace {

class FacetTools : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    ExtrudeDepth = 25;
    ExtrudeInset = 0;
    MagnetStrength = 0.15;
    MagnetPoint = {0, 0, 0};
  }
};

TEST_F(FacetTools, FlippingTwiceRestoresCornersCoordinatesAndEdgeBits) {
  const int g = AddGrid("g", 1);
  Select(g);
  ObjectUvFlags[g] = 1;
  const int f = ObjectFirstFacet[g];
  for (int k = 0; k < 6; ++k) FacetUvA[k][f] = float(k), FacetUvB[k][f] = float(10 + k);
  FacetEdgeLines[f] = 1 | 4;
  const int v1 = FacetV1[f], v3 = FacetV3[f];
  ASSERT_TRUE(FlipSelectedFacets());
  EXPECT_EQ(FacetV1[f], v3);
  EXPECT_EQ(FacetV3[f], v1);
  EXPECT_EQ(FacetEdgeLines[f], 2 | 4);
  EXPECT_EQ(FacetUvA[0][f], 4.0f);
  EXPECT_EQ(FacetUvB[5][f], 11.0f);
  ASSERT_TRUE(FlipSelectedFacets());
  EXPECT_EQ(FacetV1[f], v1);
  EXPECT_EQ(FacetEdgeLines[f], 1 | 4);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(FacetUvA[k][f], float(k));
}

TEST_F(FacetTools, SmoothingTakesOnlySelectedFacets) {
  const int g = AddGrid("g", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {1});
  ASSERT_TRUE(SetFacetSmoothing(1));
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[g]], 0);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[g] + 1], 1);
  EXPECT_FALSE(SetFacetSmoothing(1));  // nothing left to change
}

TEST_F(FacetTools, EdgeAnglesHideCoplanarEdgesAndKeepBorders) {
  // Two facets of a square meeting flat, and a third folded up by 90
  // degrees along the square's right side.
  const int o = AddMesh("fold", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 5, 10}},
                        {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}});
  const int f = ObjectFirstFacet[o];
  FacetEdgeLines[f] = 1;  // border side 0-1: hidden, must stay so
  MarkEdgesByAngle(o, EdgeAngleThreshold(89), true);
  EXPECT_EQ(FacetEdgeLines[f] & 4u, 4u);      // diagonal 2-0 hidden (flat)
  EXPECT_EQ(FacetEdgeLines[f + 1] & 1u, 1u);  // the same edge in the other facet
  EXPECT_EQ(FacetEdgeLines[f] & 2u, 0u);      // side 1-2 against the fold: shown
  EXPECT_EQ(FacetEdgeLines[f] & 1u, 1u);      // the border keeps its bit
  MarkEdgesByAngle(o, EdgeAngleThreshold(0), true);
  EXPECT_EQ(FacetEdgeLines[f] & 4u, 0u);
  EXPECT_NEAR(EdgeAngleThreshold(89), 0.017450661373827104, 1e-15);
  EXPECT_NEAR(EdgeAngleThreshold(0), 1.0001, 1e-12);
}

// A fan of 40 facets round one corner (sorted apart from the short lists),
// half of it flat and half folded steeply, an edge that three facets share
// and a facet with a repeated corner: each edge after the first with its
// corners is compared with that first one, and only those pairs change.
TEST_F(FacetTools, EdgeMarksFollowThePairwiseRuleOnFansAndSharedEdges) {
  std::vector<Point3> points = {{0, 0, 0}};
  std::vector<Corners> facets;
  constexpr int Fan = 40;
  for (int k = 0; k < Fan; ++k) {
    const double a = 2 * M_PI * k / Fan;
    points.push_back({100 * std::cos(a), 100 * std::sin(a), k >= Fan / 2 && k % 2 ? 80.0 : 0.0});
  }
  for (int k = 0; k < Fan; ++k) facets.push_back({0, 1 + k, 1 + (k + 1) % Fan});
  facets.push_back({0, 1, 3});   // a third facet on the edge 0-1, at an angle
  facets.push_back({1, 2, 1});   // corners repeated: two edges 1-2
  facets.push_back({2, 1, 21});  // the other side of 1-2
  const int o = AddMesh("fan", points, facets);
  const int first = ObjectFirstFacet[o], last = ObjectLastFacet[o];
  auto normal = [](int f) {
    const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
    const double u[3] = {PointX[b] - PointX[a], PointY[b] - PointY[a], PointZ[b] - PointZ[a]};
    const double v[3] = {PointX[c] - PointX[a], PointY[c] - PointY[a], PointZ[c] - PointZ[a]};
    std::array<double, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 1e-30) for (double& x : n) x /= length;
    return n;
  };
  // The rule by brute force: every edge against the first with its corners,
  // in facet and edge order; a steep pair clears the bits when the others
  // are shown, so an edge of three facets ends as its last pair says.
  const double cosine = EdgeAngleThreshold(30);
  int flatPairs = 0, steepPairs = 0;
  auto expected = [&](std::uint8_t start, bool showOthers) {
    std::vector<std::uint8_t> bits(std::size_t(last - first + 1), start);
    flatPairs = steepPairs = 0;
    for (int f = first; f <= last; ++f)
      for (int e = 0; e < 3; ++e) {
        const int corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
        const auto key = std::minmax(corners[e], corners[(e + 1) % 3]);
        int g = first, found = -1;
        for (; g <= f && found < 0; ++g) {
          const int others[3] = {FacetV1[g], FacetV2[g], FacetV3[g]};
          for (int d = 0; d < 3 && found < 0 && (g < f || d < e); ++d)
            if (std::minmax(others[d], others[(d + 1) % 3]) == key) found = d;
        }
        if (found < 0) continue;
        --g;
        const auto n1 = normal(f), n2 = normal(g);
        const bool flat = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2] > cosine;
        ++(flat ? flatPairs : steepPairs);
        auto& mine = bits[std::size_t(f - first)];
        auto& theirs = bits[std::size_t(g - first)];
        if (flat) {
          mine = std::uint8_t(mine | (1 << e));
          theirs = std::uint8_t(theirs | (1 << found));
        } else if (showOthers) {
          mine = std::uint8_t(mine & ~(1 << e));
          theirs = std::uint8_t(theirs & ~(1 << found));
        }
      }
    return bits;
  };
  for (const bool showOthers : {false, true}) {
    SCOPED_TRACE(showOthers);
    const std::uint8_t start = showOthers ? 7 : 0;
    const std::vector<std::uint8_t> bits = expected(start, showOthers);
    ASSERT_GT(flatPairs, 15);
    ASSERT_GT(steepPairs, 15);
    for (int f = first; f <= last; ++f) FacetEdgeLines[f] = start;
    MarkEdgesByAngle(o, cosine, showOthers);
    for (int f = first; f <= last; ++f) EXPECT_EQ(FacetEdgeLines[f], bits[std::size_t(f - first)]) << f - first;
  }
}

TEST_F(FacetTools, MagnetPushesWithinItsRadius) {
  // Distances 25 (moves 5), 0 (centre), 80 (beyond the radius of 75).
  const int o = AddMesh("m", {{25, 0, 0}, {0, 0, 0}, {0, 80, 0}}, {{0, 1, 2}});
  Select(o);
  for (int k = 0; k < 3; ++k) PointFlags[ObjectFirstPoint[o] + k] |= 1u;
  ObjectHasSubSelection[o] = 1;
  AnySubSelection = 1;
  ASSERT_TRUE(ApplyMagnetBrush());
  EXPECT_NEAR(P(o, 0).x, 30, 1e-9);
  EXPECT_EQ(P(o, 1).x, 0);
  EXPECT_EQ(P(o, 2).y, 80);
  EXPECT_EQ(MagnetUsed, 255);
  MagnetStrength = -0.15;
  ApplyMagnetBrush();
  EXPECT_NEAR(P(o, 0).x, 30 - 50 * 0.15 * (1 - 30 / 75.0), 1e-9);
}

TEST_F(FacetTools, OneFacetOfAGridRisesWithThreePairsOfWalls) {
  const int g = AddGrid("g", 2);  // 9 points, 8 facets
  const int after = AddGrid("after", 1, 5);
  const Point3 afterPoint = P(after, 3);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});  // corners 0, 1, 4
  ExtrudeDepth = 10;
  ASSERT_TRUE(ExtrudeSelectedFacets());
  EXPECT_EQ(ObjectFacetCount[g], 8 - 1 + 1 + 6);
  EXPECT_EQ(ObjectPointCount[g], 9 + 3);  // the old corners stay for the walls
  int caps = 0;
  for (int f = ObjectFirstFacet[g]; f <= ObjectLastFacet[g]; ++f)
    if ((FacetFlags[f] & 1u) != 0) {
      ++caps;
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) EXPECT_NEAR(PointZ[v], 10, 1e-9);
    }
  EXPECT_EQ(caps, 1);
  ExpectConsistentRanges();
  EXPECT_EQ(P(after, 3).x, afterPoint.x);
}

TEST_F(FacetTools, TwoAdjacentFacetsShareTheirNewPointsAndNoWall) {
  const int g = AddGrid("g", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0, 1});  // the whole grid
  ExtrudeDepth = 5;
  ASSERT_TRUE(ExtrudeSelectedFacets());
  // Four cap points (shared corners merged), 2 caps and 4 border sides
  // with two walls each.
  EXPECT_EQ(ObjectPointCount[g], 4 + 4);
  EXPECT_EQ(ObjectFacetCount[g], 2 + 8);
}

TEST_F(FacetTools, AClosedBoxSelectedWholeBecomesItsOffset) {
  const int c = AddCube("c", 0, 10);
  Select(c);
  SelectionMode = 2;
  SelectFacets(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ExtrudeDepth = 1;
  ASSERT_TRUE(ExtrudeSelectedFacets());
  EXPECT_EQ(ObjectFacetCount[c], 12);
  EXPECT_EQ(ObjectPointCount[c], 8);
  // Corner (10, 10, 10) has two facets on each of its faces: it moves
  // along the diagonal (inwards: the fixture's facets face inwards); every
  // old point is gone.
  const double s = 1 / std::sqrt(3.0);
  int diagonal = 0, old = 0;
  for (int k = 0; k < 8; ++k) {
    const Point3 q = P(c, k);
    diagonal += std::fabs(q.x - 10 + s) < 1e-9 && std::fabs(q.y - 10 + s) < 1e-9 && std::fabs(q.z - 10 + s) < 1e-9;
    old += (q.x == 0 || q.x == 10) && (q.y == 0 || q.y == 10) && (q.z == 0 || q.z == 10);
  }
  EXPECT_EQ(diagonal, 1);
  EXPECT_EQ(old, 0);
}

TEST_F(FacetTools, InsetShrinksTheCapsInTheirPlane) {
  const int g = AddGrid("g", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  ExtrudeDepth = 0;
  ExtrudeInset = 2;
  ASSERT_TRUE(ExtrudeSelectedFacets());
  int selected = 0;
  for (int f = ObjectFirstFacet[g]; f <= ObjectLastFacet[g]; ++f)
    if ((FacetFlags[f] & 1u) != 0) {
      selected = f;
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
        EXPECT_NEAR(PointZ[v], 0, 1e-9);
        EXPECT_GT(PointX[v], 0.1);  // every corner moved inwards
        EXPECT_LT(PointX[v], 9.9);
      }
    }
  EXPECT_NE(selected, 0);
}

TEST_F(FacetTools, ZeroDepthAndInsetChangeNothing) {
  const int g = AddGrid("g", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  ExtrudeDepth = 0;
  ExtrudeInset = 0;
  EXPECT_FALSE(ExtrudeSelectedFacets());
  EXPECT_EQ(ObjectFacetCount[g], 2);
  EXPECT_GT(AlertQueueCount, 0);
}

TEST_F(FacetTools, DragStepsDeepenTheCapAndJumpOverZero) {
  const int g = AddGrid("g", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  DragExtrudeDepth(true, 0, 0);
  EXPECT_EQ(ExtrudeDepth, 1);
  DragExtrudeDepth(false, 0.5, 3);  // up deepens by the larger movement
  EXPECT_NEAR(ExtrudeDepth, 4, 1e-9);
  double top = -1;
  for (int p = ObjectFirstPoint[g]; p <= ObjectLastPoint[g]; ++p) top = std::max(top, PointZ[p]);
  EXPECT_NEAR(top, 4, 1e-9);
  DragExtrudeDepth(false, 0, -4);  // to exactly 0: over it by 0.1
  EXPECT_NEAR(ExtrudeDepth, -0.1, 1e-9);
}

TEST_F(FacetTools, DetachMovesTheFacetsIntoANamedObject) {
  const int g = AddGrid("grid", 2);
  const int after = AddGrid("after", 1);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0, 1});  // the first square, sharing two sides with the rest
  ASSERT_TRUE(DetachSelectionToObject());
  const int n = ObjectCount;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ObjectName[n], "grid_2");
  EXPECT_EQ(ObjectFacetCount[n], 2);
  EXPECT_EQ(ObjectPointCount[n], 4);
  EXPECT_EQ(ObjectFacetCount[g], 6);
  // Point 0 belonged only to the detached square and was selected: gone.
  EXPECT_EQ(ObjectPointCount[g], 8);
  EXPECT_EQ(ObjectOpen[g], 1);
  EXPECT_EQ(AnySubSelection, 0);
  ExpectConsistentRanges();
  EXPECT_EQ(ObjectFacetCount[after], 2);
  // Every facet or none: no object.
  Select(g);
  SelectFacets(g, {0, 1, 2, 3, 4, 5});
  EXPECT_FALSE(DetachSelectionToObject());
  EXPECT_EQ(ObjectCount, 3);
}

TEST_F(FacetTools, DeleteRemovesSelectedFacetsOrPoints) {
  const int g = AddGrid("g", 2);
  Select(g);
  SelectionMode = 2;
  SelectFacets(g, {0});
  const int steps = UndoCount;
  RunDeleteCommand();
  EXPECT_EQ(ObjectFacetCount[g], 7);
  EXPECT_EQ(UndoCount, steps + 1);
  SelectionMode = 1;
  for (int p = ObjectFirstPoint[g]; p <= ObjectLastPoint[g]; ++p) PointFlags[p] &= ~1u;
  PointFlags[ObjectFirstPoint[g] + 4] |= 1u;  // the middle point
  ObjectHasSubSelection[g] = 1;
  AnySubSelection = 1;
  const int points = ObjectPointCount[g];
  RunDeleteCommand();
  EXPECT_EQ(ObjectPointCount[g], points - 1);
  // Only the two corner facets away from the middle are left.
  EXPECT_EQ(ObjectFacetCount[g], 2);
  EXPECT_EQ(UndoCount, steps + 2);
  ExpectConsistentRanges();
}

}  // namespace
}  // namespace hv::testing
