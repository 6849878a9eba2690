// The extrusion, lathe and spring builders: counts, bounds and closedness
// of the meshes they make, and their refusals.
#include <array>
#include <cmath>

#include "generator_fixture.h"
#include "generators/extrusion.h"
#include "generators/spring.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

// Sets a profile and builder parameters in global tables, runs an extrusion, lathe or spring
// builder, and reads the resulting mesh back from the global object, point and facet tables.
// Objects, points and facets count from 1, and rings are stored one after another, so with n
// points a ring, ring r starts at the object's first point plus n * r. Tests that build several
// times clear the scene before each build, because they look for their mesh in object 1. Refusals
// are seen as an unchanged object count, mostly together with a queued alert.
class BuilderTest : public GeneratorTest {};

// One row of the table below: the parameters to set, then the expected counts, depth range and
// open flag. Bevels and caps are 0 or 1 and are narrowed to 16 bits when stored.
struct ExtrusionCase {
  const char* name;
  int segments;
  int frontBevel, backBevel;
  int frontCap, backCap;
  int points, facets;
  double minZ, maxZ;
  bool open;
};

TEST_F(BuilderTest, ExtrudedSquareCountsBoundsAndClosedness) {
  // A ring has 4 points and a band between two rings 4 * 2 facets; a square cap adds 2. Both
  // bevels on one segment make 4 rings and 3 bands: 16 points and 24 + 4 facets. Depth is per
  // segment, so three segments span 30, from -15 to 15. With no segments a single ring and one
  // cap's 2 facets remain, although both caps are asked for.
  const ExtrusionCase cases[] = {
      {"one segment, both caps", 1, 0, 0, 1, 1, 8, 12, -5, 5, false},
      {"flat", 0, 0, 0, 1, 1, 4, 2, 0, 0, true},
      {"three segments, no back cap", 3, 0, 0, 1, 0, 16, 2 + 24, -15, 15, true},
      {"both bevels", 1, 1, 1, 1, 1, 16, 4 + 24, -10, 10, false},
  };
  for (const ExtrusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    SetProfile({Square(20)});
    ExtrusionSegments = c.segments;
    ExtrusionFrontBevel = std::int16_t(c.frontBevel);
    ExtrusionBackBevel = std::int16_t(c.backBevel);
    ProfileFrontCap = std::int16_t(c.frontCap);
    ProfileBackCap = std::int16_t(c.backCap);
    BuildExtrudedObject();
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_EQ(ObjectPointCount[1], c.points);
    EXPECT_EQ(ObjectFacetCount[1], c.facets);
    EXPECT_DOUBLE_EQ(ObjectBox[1][4], c.minZ);
    EXPECT_DOUBLE_EQ(ObjectBox[1][5], c.maxZ);
    EXPECT_EQ(ObjectOpen[1] != 0, c.open);
    // Each bevel counts as a segment of its own, so one segment with both bevels reports 3.
    EXPECT_EQ(ObjectSegments[1], c.segments + c.frontBevel + c.backBevel);
    ExpectSoundFacets(1);
    if (!c.open) ExpectClosedMesh(1);
    ExpectConsistentRanges();
    // The store is given back as it was.
    EXPECT_EQ(ProfileTotalPoints, 4);
    EXPECT_EQ(ProfilePointCount, 4);
  }
}

// The rings run from front to back: front bevel, front of the body, back of the body, back bevel.
// A depth of 10 puts the body at -5 and 5, and a bevel depth of 5 puts the outer rings at -10 and
// 10.
TEST_F(BuilderTest, BevelRingsHoldTheInsetPointsAtTheirDepths) {
  SetProfile({Square(20)});
  ExtrusionFrontBevel = ExtrusionBackBevel = 1;
  ExtrusionDepth = 10;
  ExtrusionBevelDepth = 5;
  BuildExtrudedObject();
  ASSERT_EQ(ObjectCount, 1);
  const int first = ObjectFirstPoint[1];
  const double depths[4] = {-10, -5, 5, 10};
  for (int ring = 0; ring < 4; ++ring) EXPECT_DOUBLE_EQ(PointZ[first + 4 * ring], depths[ring]) << ring;
  // The bevelled rings are smaller: a corner moves in by 5 / sqrt(2) per axis.
  const double inset = 20 - 5 / std::sqrt(2.0);
  EXPECT_NEAR(std::fabs(PointX[first]), inset, 1e-9);
  EXPECT_NEAR(std::fabs(PointX[first + 4]), 20, 1e-9);
  EXPECT_NEAR(std::fabs(PointX[first + 12]), inset, 1e-9);
}

// Each inset point is the bisector step of its two edges, every edge
// measured by hypot on its own, bit for bit; polygons of one and two
// points and uneven edges included.
TEST_F(BuilderTest, InsetPointsAreTheBisectorStepsOfTheirEdges) {
  // In the one-point polygon both neighbours are the point itself, so both lengths are 0 and the
  // point stays where it is. In the two-point polygon both neighbours are the same point, the
  // cross product is 0 and the sign is -1, so each end moves 1.7 away from the other.
  const std::vector<Polygon> profile{{{-20, 20}, {3.3, 21.7}, {20.1, 19.9}, {19, -20}, {-0.7, -1e-7}, {-20, -20}},
                                     {{1, 1}},
                                     {{-5, 5}, {-4, 5.5}},
                                     Reversed(Square(3, 7, 7))};
  SetProfile(profile);
  ExtrusionBevelDepth = 1.7;
  InsetProfile(true);
  // The inset table is numbered from 1 and runs on across polygons, so p is not reset between
  // them.
  int p = 1;
  for (const Polygon& polygon : profile) {
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i, ++p) {
      const auto& here = polygon[i];
      const auto& back = polygon[(i + n - 1) % n];
      const auto& ahead = polygon[(i + 1) % n];
      double u1x = back[0] - here[0], u1y = back[1] - here[1], u2x = ahead[0] - here[0], u2y = ahead[1] - here[1];
      const double l1 = std::hypot(u1x, u1y), l2 = std::hypot(u2x, u2y);
      if (l1 > 1e-9) u1x /= l1, u1y /= l1;
      if (l2 > 1e-9) u2x /= l2, u2y /= l2;
      double bx = u1x + u2x, by = u1y + u2y;
      const double lb = std::hypot(bx, by);
      // The factor 1.7 / lb is formed first and then multiplied in. The comparison below is exact,
      // so another order of these operations could differ in the last bit and fail.
      if (lb > 1e-9) bx *= 1.7 / lb, by *= 1.7 / lb;
      // The sign follows the turn at the corner. A convex corner of an outline steps inwards; the
      // reversed square turns the other way, so its corners step away from its centre and the hole
      // widens.
      const double sign = u1x * u2y - u2x * u1y > 0 ? 1 : -1;
      EXPECT_EQ(ProfileInsetPoints[0][p], here[0] + sign * bx) << p;
      EXPECT_EQ(ProfileInsetPoints[1][p], here[1] + sign * by) << p;
    }
  }
}

// Twist and taper both work about the profile's own centre at x = 30, not about the origin, which
// is why 30 is taken off before the angle is measured.
TEST_F(BuilderTest, TwistTurnsRingsByWholeDegreesAndTaperShrinksTheLast) {
  SetProfile({Square(10, 30, 0)});  // centred away from the origin
  ExtrusionSegments = 3;
  ExtrusionTwist = 10;
  BuildExtrudedObject();
  ASSERT_EQ(ObjectCount, 1);
  const int first = ObjectFirstPoint[1];
  for (int ring = 0; ring <= 3; ++ring) {
    const double ex = PointX[first + 4 * ring] - 30, ey = PointY[first + 4 * ring];
    // The first corner lies at (-10, 10) from the centre. Y is negated on both sides of the
    // difference, so a positive turn is clockwise with Y up; ring 2 must give 20 degrees. The
    // remainder below removes whole turns where atan2 wraps.
    const double turned = std::atan2(-ey, ex) * 180 / M_PI - std::atan2(-10.0, -10.0) * 180 / M_PI;
    EXPECT_NEAR(std::remainder(turned - 10 * ring, 360), 0, 1e-6) << ring;
  }

  ClearScene();
  QuietObjectCreation = 255;
  ResetBuilderParameters();
  SetProfile({Square(10, 30, 0)});
  ExtrusionSegments = 2;
  ExtrusionScale = 0.5;
  BuildExtrudedObject();
  // Two segments make three rings of 4, so the last ring starts 8 points on. Scaled by 0.5, its
  // first corner is 5 from the centre on each axis: (25, 5).
  const int last = ObjectFirstPoint[1] + 8;
  EXPECT_DOUBLE_EQ(PointX[last], 30 - 5.0);
  EXPECT_DOUBLE_EQ(PointY[last], 5.0);
}

TEST_F(BuilderTest, OpenProfileHasNoClosingWall) {
  // Three points have two edges when open; a closing edge from the last point to the first would
  // add two more facets.
  SetProfile({{{0, 0}, {10, 10}, {20, 0}}});
  ProfileOpen = 1;
  ProfileFrontCap = ProfileBackCap = 0;
  BuildExtrudedObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectFacetCount[1], 4);  // two edges, two facets each
  EXPECT_NE(ObjectOpen[1], 0);
}

TEST_F(BuilderTest, ProfileWithHoleGetsBridgedCapsAndSeparateWalls) {
  SetProfile({Square(20), Reversed(Square(5))});
  BuildExtrudedObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 16);
  // Each cap: an outline of 4 + 4 + 2 vertices gives 8 triangles; walls
  // run around both polygons.
  EXPECT_EQ(ObjectFacetCount[1], 2 * 8 + 2 * 4 + 2 * 4);
  ExpectSoundFacets(1);
  ExpectClosedMesh(1);
  // Outline edges of the cap stay visible, diagonals and bridges are hidden.
  int visible = 0;
  // The front cap's 8 triangles come first in the object. A set bit hides an edge. Of their 24
  // sides, 14 are the two sides of 7 diagonals and 2 are the bridge, which leaves the 4 + 4
  // outline edges showing.
  for (int f = ObjectFirstFacet[1]; f < ObjectFirstFacet[1] + 8; ++f)
    for (int bit = 0; bit < 3; ++bit) visible += (FacetEdgeLines[f] >> bit & 1) == 0;
  EXPECT_EQ(visible, 8);
}

// The back cap is the front cap seen from behind: each of its triangles
// has the corners of the front one's in reverse order on the last ring and
// the same edges hidden, when both caps are inset or neither is; with one
// bevel the caps lie on differently inset rings.
TEST_F(BuilderTest, BackCapMirrorsTheFrontCapOfTheSameRing) {
  struct Case {
    const char* name;
    int frontBevel, backBevel;
  };
  for (const Case c : {Case{"no bevels", 0, 0}, Case{"both bevels", 1, 1}, Case{"front bevel", 1, 0}}) {
    SCOPED_TRACE(c.name);
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    SetProfile({Square(20), Reversed(Square(5, 4, 3))});
    ExtrusionFrontBevel = std::int16_t(c.frontBevel);
    ExtrusionBackBevel = std::int16_t(c.backBevel);
    ExtrusionBevelDepth = 2;
    BuildExtrudedObject();
    ASSERT_EQ(ObjectCount, 1);
    ExpectSoundFacets(1);
    ExpectClosedMesh(1);
    // The facets are stored as front cap, back cap, then walls, so the back cap starts k facets
    // after the front one. CapTriangleCount still holds the count for one cap from the build just
    // made.
    const int k = CapTriangleCount, front = ObjectFirstFacet[1], back = front + k;
    ASSERT_EQ(k, 8);
    const double minZ = ObjectBox[1][4], maxZ = ObjectBox[1][5];
    auto xy = [](std::int32_t p) { return std::array<double, 2>{PointX[p], PointY[p]}; };
    bool mirrored = true;
    for (int i = 0; i < k; ++i) {
      const std::int32_t a[3] = {FacetV1[front + i], FacetV2[front + i], FacetV3[front + i]};
      const std::int32_t b[3] = {FacetV1[back + i], FacetV2[back + i], FacetV3[back + i]};
      for (int v = 0; v < 3; ++v) {
        EXPECT_DOUBLE_EQ(PointZ[a[v]], minZ);
        EXPECT_DOUBLE_EQ(PointZ[b[v]], maxZ);
        // Only X and Y are compared, since the caps lie at different depths. Corner v of the front
        // triangle must match corner 2 - v of the back one.
        mirrored = mirrored && xy(a[v]) == xy(b[2 - v]);
      }
      // Reversing the corners swaps the two sides that meet at the middle corner and keeps the
      // side between the first and last. Bits 1 and 2 therefore trade places while bit 4 stays.
      const int f = FacetEdgeLines[front + i], r = FacetEdgeLines[back + i];
      EXPECT_EQ((f & 1) != 0, (r & 2) != 0) << i;
      EXPECT_EQ((f & 2) != 0, (r & 1) != 0) << i;
      EXPECT_EQ((f & 4) != 0, (r & 4) != 0) << i;
    }
    // With a single bevel the match must fail: one cap lies on the inset ring and the other on the
    // full outline.
    EXPECT_EQ(mirrored, c.frontBevel == c.backBevel);
  }
}

TEST_F(BuilderTest, CrossingOutlineAndUnreachableHoleAreInvalidProfiles) {
  // The second hole spans x from 10 to 26 and so crosses the outline's edge at x = 20.
  const std::vector<std::vector<Polygon>> invalid = {
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},          // figure eight
      {Square(20), Reversed(Square(8, 18, 0))},         // hole across the outline
  };
  for (const auto& profile : invalid) {
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    SetProfile(profile);
    BuildExtrudedObject();
    EXPECT_EQ(ObjectCount, 0);
    EXPECT_EQ(AlertQueueCount, 1);
    EXPECT_EQ(ProfileBuildOk, 0);
  }
}

TEST_F(BuilderTest, NoRoomBuildsNothingAndSaysSo) {
  SetProfile({Square(20)});
  SetAvailableMemoryOverride(1);
  BuildExtrudedObject();
  // The limit is lifted before the checks so that ReserveBuildCapacity can succeed at the end,
  // which shows that the refused build does not block later ones.
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(ProfileBuildOk, 0);
  EXPECT_TRUE(ReserveBuildCapacity());  // room again
}

struct LatheCase {
  const char* name;
  Polygon profile;
  double angle;
  int frontCap, backCap;
  int points, facets;
  bool open;
};

TEST_F(BuilderTest, LatheCountsWeldsAndClosedness) {
  Polygon halfCircle;
  for (int i = 0; i <= 6; ++i) {
    const double t = (90 - i * 30) * M_PI / 180;
    // The end points get an exact 0, because 50 * cos(90 degrees) in floating point is a tiny
    // non-zero value and the poles are meant to lie on the axis.
    halfCircle.push_back({i == 0 || i == 6 ? 0 : 50 * std::cos(t), 50 * std::sin(t)});
  }
  // The sphere has 5 points off the axis on 10 rings plus 2 welded poles, with a fan of 10
  // triangles at each pole and 4 bands of 20 between. A full turn shares its first ring, giving 4
  // * 10 points; a half turn needs an eleventh ring, giving 44, and each cap adds 2 facets.
  const LatheCase cases[] = {
      {"sphere", halfCircle, 360, 0, 0, 5 * 10 + 2, 2 * 10 + 4 * 2 * 10, false},
      {"ring body", Square(10, 50, 0), 360, 0, 0, 40, 80, false},
      {"half turn with caps", Square(10, 50, 0), 180, 1, 1, 44, 84, false},
      {"half turn, back cap", Square(10, 50, 0), 180, 0, 1, 44, 82, true},
  };
  for (const LatheCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    ProfileEditorVariant = 1;
    SetProfile({c.profile});
    LatheAngle = c.angle;
    ProfileFrontCap = std::int16_t(c.frontCap);
    ProfileBackCap = std::int16_t(c.backCap);
    BuildLatheObject();
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_EQ(ObjectPointCount[1], c.points);
    EXPECT_EQ(ObjectFacetCount[1], c.facets);
    EXPECT_EQ(ObjectOpen[1] != 0, c.open);
    EXPECT_EQ(ObjectSegments[1], 10);
    ExpectSoundFacets(1);
    if (!c.open) ExpectClosedMesh(1);
  }
}

TEST_F(BuilderTest, LatheRingsFollowThePartialAngle) {
  ProfileEditorVariant = 1;
  SetProfile({Square(10, 50, 0)});
  LatheAngle = 90;
  LatheSegments = 3;
  ProfileFrontCap = ProfileBackCap = 0;
  BuildLatheObject();
  ASSERT_EQ(ObjectCount, 1);
  // Three segments over 90 degrees put four rings at 0, 30, 60 and 90 degrees, measured about the
  // Y axis from X towards Z.
  for (int ring = 0; ring <= 3; ++ring) {
    const int p = ObjectFirstPoint[1] + 4 * ring;
    EXPECT_NEAR(std::atan2(PointZ[p], PointX[p]) * 180 / M_PI, 30.0 * ring, 1e-9);
  }
}

TEST_F(BuilderTest, MiddleAxisPointIsNudgedOffTheAxisAndNotWelded) {
  ProfileEditorVariant = 1;
  SetProfile({{{0, 50}, {40, 25}, {0, 0}, {40, -25}, {0, -50}}});
  ProfileOpen = 1;
  BuildLatheObject();
  ASSERT_EQ(ObjectCount, 1);
  // Two poles welded, the middle point's ten ring copies kept.
  EXPECT_EQ(ObjectPointCount[1], 2 + 2 * 10 + 10);
  // All three points on the axis are counted, though only the two end ones are welded. The table
  // starts at 1, so entry 3 is the middle point, moved out to x = 0.0001.
  EXPECT_EQ(AxisPointCount, 3);
  EXPECT_DOUBLE_EQ(ProfileAllX[3], 0.0001);
}

TEST_F(BuilderTest, PatternWavesMoveTheChosenRange) {
  ProfileEditorVariant = 1;
  SetProfile({Square(10, 50, 0)});
  PatternLatheActive = 1;
  PatternMode = 0;
  PatternPeriod = 3;
  PatternAmplitude = 10;
  PatternRange = {1, 4};
  BuildLatheObject();
  // Switched off before the assertion, which would leave the test early and keep the pattern on.
  PatternLatheActive = 0;
  ASSERT_EQ(ObjectCount, 1);
  // The values are 10 * |sin(60 degrees * ring)|: a period of 3 rings covers half a sine wave.
  // Ring 4 would be -8.66 with a signed sine, but it too moves outwards. The first corner's
  // unmoved radius is 50 - 10 = 40.
  const double expected[5] = {0, 8.660254, 8.660254, 0, 8.660254};
  for (int ring = 0; ring < 5; ++ring) {
    const int p = ObjectFirstPoint[1] + 4 * ring;
    EXPECT_NEAR(std::hypot(PointX[p], PointZ[p]) - 40, expected[ring], 1e-5) << ring;
  }
}

TEST_F(BuilderTest, SpringWithDefaultsHasItsSectionAndCaps) {
  BuildSpringObject();
  ASSERT_EQ(ObjectCount, 1);
  // Sixteen segments make 17 rings of a three-cornered section, 51 points; each of the two caps is
  // a single triangle.
  EXPECT_EQ(ObjectPointCount[1], 51);
  EXPECT_EQ(ObjectFacetCount[1], 16 * 3 * 2 + 2);
  const int first = ObjectFirstPoint[1];
  EXPECT_DOUBLE_EQ(PointY[first], 25);
  // The section has radius 5 with corners 120 degrees apart. The first corner is level with the
  // section's centre, so the last ring's first corner, 48 points on, lies the full height of 50
  // below it.
  EXPECT_NEAR(PointY[first + 1], 25 - 5 * std::sin(120 * M_PI / 180), 1e-9);
  EXPECT_NEAR(PointY[first + 48], 25 - 50, 1e-9);
  EXPECT_EQ(ObjectRecords[1].SmoothAngle, 80);
  ExpectSoundFacets(1);
  ExpectClosedMesh(1);
}

TEST_F(BuilderTest, SpringModeSweepsTheProfileAlongTheHelix) {
  SetProfile({Square(5)});
  ExtrusionSweepMode = 1;
  BuildExtrudedObject();
  ExtrusionSweepMode = 0;
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 4 * 17);
  const int first = ObjectFirstPoint[1];
  EXPECT_DOUBLE_EQ(PointY[first], PointY[first + 4]);  // the first step does not drop
  // As the first of the 16 steps is level, the other 15 drop 50 / 16 each, 46.875 in all, unlike
  // the spring builder's full 50.
  EXPECT_NEAR(PointY[first + 4 * 16], PointY[first] - (50 - 50.0 / 16), 1e-9);
  ExpectSoundFacets(1);
}

// An extrusion appended to the last object holds the points and facets
// the same extrusion built as the next object holds, where that object's
// would lie, and grows the last object's ranges by them.
TEST_F(BuilderTest, AppendedExtrusionIsTheNextObjectsMeshInPlace) {
  const std::vector<Polygon> first = {Square(10, 50, 0)};
  const std::vector<Polygon> second = {Square(20, -40, 5), Reversed(Square(8, -40, 5))};
  // The two low bits of the counter are the front and back bevel, so the loop covers all four
  // combinations.
  for (int bevels = 0; bevels <= 3; ++bevels) {
    SCOPED_TRACE(bevels);
    ExtrusionFrontBevel = bevels & 1;
    ExtrusionBackBevel = bevels >> 1 & 1;
    ExtrusionBevelDepth = 2;
    // The builder parameters are not reset here, so the bevels set above hold for both objects and
    // for both ways of building.
    auto build = [&](bool append) {
      ClearScene();
      QuietObjectCreation = 255;
      SetProfile(first);
      BuildExtrudedObject();
      SetProfile(second);
      if (append) {
        EXPECT_TRUE(AppendExtrusionToLastObject());
      } else {
        BuildExtrudedObject();
      }
    };
    build(false);
    ASSERT_EQ(ObjectCount, 2);
    const int points = ObjectLastPoint[2], facets = ObjectLastFacet[2];
    // Copies are needed because the second build clears the scene and writes the same tables
    // again.
    std::vector<std::array<double, 3>> plainPoints;
    std::vector<std::array<std::int64_t, 5>> plainFacets;
    for (int p = ObjectFirstPoint[2]; p <= points; ++p)
      plainPoints.push_back({PointX[p], PointY[p], PointZ[p]});
    for (int f = ObjectFirstFacet[2]; f <= facets; ++f)
      plainFacets.push_back({FacetV1[f], FacetV2[f], FacetV3[f], FacetEdgeLines[f], FacetFlags[f]});
    const std::int32_t segments = ObjectSegments[1];
    build(true);
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_EQ(ObjectLastPoint[1], points);
    EXPECT_EQ(ObjectLastFacet[1], facets);
    // The last point number doubles as the count, since object 1 starts at point 1. The segment
    // count must stay that of the first extrusion.
    EXPECT_EQ(ObjectPointCount[1], points);
    EXPECT_EQ(ObjectFacetCount[1], facets);
    EXPECT_EQ(ObjectSegments[1], segments);
    EXPECT_EQ(ObjectOpen[1], 0);
    const int from = points - int(plainPoints.size()) + 1;
    for (std::size_t i = 0; i < plainPoints.size(); ++i) {
      const int p = from + int(i);
      EXPECT_EQ((std::array<double, 3>{PointX[p], PointY[p], PointZ[p]}), plainPoints[i]) << p;
    }
    const int fromFacet = facets - int(plainFacets.size()) + 1;
    for (std::size_t i = 0; i < plainFacets.size(); ++i) {
      const int f = fromFacet + int(i);
      // Corners are compared as global point numbers, which can agree only because the appended
      // points take the very places the second object's points had.
      EXPECT_EQ(
          (std::array<std::int64_t, 5>{FacetV1[f], FacetV2[f], FacetV3[f], FacetEdgeLines[f], FacetFlags[f]}),
          plainFacets[i])
          << f;
    }
    ExpectSoundFacets(1);
    ExpectConsistentRanges();
  }
  // Nothing to append to, or a sweep the append does not make.
  ClearScene();
  SetProfile(first);
  EXPECT_FALSE(AppendExtrusionToLastObject());
  BuildExtrudedObject();
  ExtrusionSweepMode = 1;
  EXPECT_FALSE(AppendExtrusionToLastObject());
  ExtrusionSweepMode = 0;
  EXPECT_EQ(ObjectCount, 1);
}

TEST_F(BuilderTest, BuildersRefuseTheObjectAfterTheLast) {
  ObjectCount = MaxObjectCount;
  // The count is raised without making objects, so the last slot gets slot 0's end point, for a
  // builder that looks up where the existing points end.
  ObjectLastPoint[MaxObjectCount] = ObjectLastPoint[0];
  SetProfile({Square(10, 50, 0)});
  BuildExtrudedObject();
  BuildLatheObject();
  BuildSpringObject();
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_GE(AlertQueueCount, 1);
  // The count is put back because no objects stand behind it; the checks above do not stop the
  // test, so this line is reached even when one fails.
  ObjectCount = 0;
}

}  // namespace
}  // namespace hv::testing
