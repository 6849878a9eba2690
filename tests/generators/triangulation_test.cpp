// Orientation, collinear points, bridges, the outline check and ear
// clipping of profile polygons.
#include "generator_fixture.h"

namespace hv::testing {
namespace {

class TriangulationTest : public GeneratorTest {};

TEST_F(TriangulationTest, WindingOfClockwiseAndCounterClockwisePolygons) {
  const Polygon square = Square(10);
  const struct {
    Polygon polygon;
    bool positive;
  } cases[] = {{square, true}, {Reversed(square), false}, {{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}}, true}};
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.polygon.size(); ++i) {
      ProfileX[int(i) + 1] = c.polygon[i][0];
      ProfileY[int(i) + 1] = c.polygon[i][1];
    }
    EXPECT_EQ(HasPositiveWinding(int(c.polygon.size())), c.positive);
  }
}

TEST_F(TriangulationTest, OrientationReversesAWrongOutlineAndKeepsAHole) {
  SetProfile({Reversed(Square(20)), Reversed(Square(5))});
  OrientProfilePolygons();
  EXPECT_EQ(ProfileReversed, 255);
  // The outline now runs as Square(20); the hole was already right.
  EXPECT_DOUBLE_EQ(ProfileAllX[1], -20);
  EXPECT_DOUBLE_EQ(ProfileAllY[1], 20);
  EXPECT_DOUBLE_EQ(ProfileAllX[5], -5);
  EXPECT_DOUBLE_EQ(ProfileAllY[5], -5);
  OrientProfilePolygons();
  EXPECT_EQ(ProfileReversed, 0);
}

TEST_F(TriangulationTest, CollinearPointsGoExceptFromTriangles) {
  SetProfile({{{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}}});
  EXPECT_TRUE(RemoveCollinearPoints());
  EXPECT_EQ(ProfileTotalPoints, 4);
  EXPECT_EQ(ProfilePointCount, 4);
  EXPECT_DOUBLE_EQ(ProfileAllX[3], 10);

  SetProfile({{{0, 0}, {5, 0}, {10, 0}}});
  EXPECT_FALSE(RemoveCollinearPoints());
  EXPECT_EQ(ProfileTotalPoints, 3);
}

TEST_F(TriangulationTest, OutlineCheck) {
  const struct {
    Polygon polygon;
    int open;
    int ok;
  } cases[] = {
      {Square(10), 0, 1},
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, 0},            // figure eight
      {{{0, 0}, {5, 0}, {10, 0}}, 0, 0},                       // all edges parallel
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 1, 0},            // still crossing when open
      {{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 12}}, 1, 0},   // crosses the top edge
      {{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 8}}, 1, 1},    // touches nothing
  };
  for (const auto& c : cases) {
    SetProfile({c.polygon});
    ProfileOpen = std::int16_t(c.open);
    CheckProfileOutline();
    EXPECT_EQ(ProfileBuildOk, c.ok);
  }
  ProfileOpen = 0;
}

TEST_F(TriangulationTest, BridgeJoinsTheHoleWithTwoDuplicates) {
  SetProfile({Square(20), Reversed(Square(5))});
  ASSERT_TRUE(BridgeHoles());
  EXPECT_EQ(ProfileTotalPoints, 10);  // 4 + 4 + the two bridge ends again
  EXPECT_EQ(ProfilePointCount, 10);
  EXPECT_EQ(ProfilePolygonLast[0], 10);
  // The outline vertex and the hole vertex of the bridge each occur twice.
  int repeats = 0;
  for (int i = 1; i <= 10; ++i)
    for (int j = i + 1; j <= 10; ++j) repeats += ProfileX[i] == ProfileX[j] && ProfileY[i] == ProfileY[j];
  EXPECT_EQ(repeats, 2);
  CheckProfileOutline();
  EXPECT_EQ(ProfileBuildOk, 1);
}

TEST_F(TriangulationTest, NoAdmissibleBridgeEndsTheSearch) {
  // Every outline vertex is repeated, so none may start a bridge; the search
  // used to run for ever here.
  SetProfile({{{0, 0}, {0, 30}, {30, 0}, {0, 0}, {0, 30}, {30, 0}}, Reversed(Square(2, 8, 8))});
  EXPECT_FALSE(BridgeHoles());
  SetProfile({{{0, 0}, {0, 30}, {30, 0}, {0, 0}, {0, 30}, {30, 0}}, Reversed(Square(2, 8, 8))});
  BuildExtrudedObject();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);
}

TEST_F(TriangulationTest, EarClippingCutsNMinusTwoTriangles) {
  const std::vector<Polygon> polygons = {
      Square(10),
      {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}},                     // L shape
      {{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}},                            // a collinear point
      {{0, 0}, {0, 10}, {3, 4}, {6, 10}, {10, 10}, {10, 0}},                    // a notch
  };
  for (const Polygon& polygon : polygons) {
    std::vector<double> x, y;
    for (const auto& p : polygon) x.push_back(p[0]), y.push_back(p[1]);
    const auto triangles = EarClipPolygon(x, y);
    EXPECT_EQ(triangles.size(), polygon.size() - 2);
    double area = 0;
    for (const auto& t : triangles) {
      const double ax = x[t[0]], ay = y[t[0]], bx = x[t[1]], by = y[t[1]], cx = x[t[2]], cy = y[t[2]];
      area += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
    }
    double polygonArea = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const std::size_t j = (i + 1) % x.size();
      polygonArea += x[i] * y[j] - x[j] * y[i];
    }
    EXPECT_NEAR(area, std::fabs(polygonArea) / 2, 1e-9);
  }
}

TEST_F(TriangulationTest, SplinesFlattenAndCount) {
  // A closed triangle of three spline points with 5 steps each: 15 points.
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 15);
  FlattenProfileSplines();
  EXPECT_EQ(ProfileTotalPoints, 15);
  EXPECT_EQ(ProfilePointCount, 15);
  // The curve runs through its control points.
  EXPECT_DOUBLE_EQ(ProfileAllX[6], 0);
  EXPECT_DOUBLE_EQ(ProfileAllY[6], 10);

  // Open: the last point adds nothing; two points never curve.
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  ProfileOpen = 1;
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 11);
  ProfileOpen = 0;
  SetProfile({{{0, 0}, {0, 10}}});
  ProfilePointKind[1] = ProfilePointKind[2] = 1;
  ProfileSplineSteps[1] = ProfileSplineSteps[2] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 2);
}

TEST_F(TriangulationTest, ExtrusionFromTheEditorGivesBackItsSplineProfile) {
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  ProfileBuildFromEditor = 255;
  BuildExtrudedObject();
  ProfileBuildFromEditor = 0;
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 30);
  EXPECT_EQ(ProfileTotalPoints, 3);
  EXPECT_EQ(ProfilePointKind[2], 1);
}

}  // namespace
}  // namespace hv::testing
