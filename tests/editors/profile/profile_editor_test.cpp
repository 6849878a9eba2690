// The profile editor without its window: point picking, adding, snapping,
// deleting and polygons, the panel's value rules, the grid columns, and the
// tube and pattern builds the editor's dialogs run.
#include <cmath>

#include "../../generators/generator_fixture.h"
#include "editors/profile/profile_dialogs.h"
#include "editors/profile/profile_editor.h"
#include "editors/profile/profile_viewport.h"
#include "environment/lights.h"
#include "environment/markers.h"
#include "generators/profile_tube.h"
#include "generators/spring.h"
#include "ui/alerts.h"
#include "ui/gadgets.h"
#include "ui/gesture_state.h"

namespace hv::testing {
namespace {

// Fixture that drives the editor through the globals its own handlers read: mouse position, gadget
// result, view size and origin. Each test starts with snapping off, straight new points, no
// current point and an empty alert queue.
class ProfileEditorTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    ProfileClientWidth = 805;
    ProfileClientHeight = 601;
    // Must follow the client size, from which the origin is worked out: 805 / 2 gives 402 and 601
    // / 2 gives 300. The column and row numbers in the tests below rest on these two values.
    UpdateProfileOrigin();  // origin (402, 300)
    ProfileGridSpacing = 10;
    ProfileSnapOn = 0;
    ProfileNewPointKind = 0;
    ProfileNewSplineSteps = 5;
    ProfileCurrentPoint = 0;
    AlertQueueCount = 0;
  }
  // These globals outlive the fixture, so they are put back before the base class tears down.
  void TearDown() override {
    ProfileSnapOn = 0;
    ProfileNewPointKind = 0;
    ProfileClientWidth = ProfileClientHeight = 0;
    AlertQueueCount = 0;
    GeneratorTest::TearDown();
  }
  // A click at profile coordinates (x, y).
  static void ClickAt(int x, int y) {
    MouseX = std::int16_t(ProfileOriginX + x);
    // Screen rows grow downwards while profile y grows upwards, hence the minus: profile y 50 is
    // row 250 with the origin at row 300.
    MouseY = std::int16_t(ProfileOriginY - y);
    PickOrAddProfilePoint();
  }
  // Moves whichever point is current, so a test has to have one picked or just added.
  static void DragTo(int x, int y) {
    MouseX = std::int16_t(ProfileOriginX + x);
    MouseY = std::int16_t(ProfileOriginY - y);
    MoveProfilePointToMouse();
  }
  // The command handler takes its number from GadgetResultNumber, so the value has to be stored
  // before the command runs.
  static void Typed(int command, double value) {
    GadgetResultNumber = value;
    HandleProfileEditorCommand(command);
  }
};

TEST_F(ProfileEditorTest, ClicksAddPointsAfterTheCurrentOneAndPickTheLowestIndexWithinReach) {
  ClickAt(0, 0);
  ClickAt(100, 0);
  ClickAt(100, 100);
  ASSERT_EQ(ProfilePointCount, 3);
  EXPECT_EQ(ProfileCurrentPoint, 3);
  // A click near point 1 selects it; the next click inserts after it.
  ClickAt(2, 2);
  EXPECT_EQ(ProfilePointCount, 3);
  EXPECT_EQ(ProfileCurrentPoint, 1);
  // Point 1 is current, so the new point becomes number 2 and the old point 2 at (100, 0) moves up
  // to 3, which the last check confirms.
  ClickAt(50, -50);
  ASSERT_EQ(ProfilePointCount, 4);
  EXPECT_EQ(ProfileCurrentPoint, 2);
  EXPECT_DOUBLE_EQ(ProfileX[2], 50);
  EXPECT_DOUBLE_EQ(ProfileY[2], -50);
  EXPECT_DOUBLE_EQ(ProfileX[3], 100);

  // Two points within reach: the lower stored index wins, not the nearer.
  ClearProfileStore();
  ClickAt(0, 0);
  // 4 away from point 1 and so beyond the reach of 3.1: this adds a second point instead of
  // picking the first.
  ClickAt(4, 0);
  ClickAt(100, 100);
  ClickAt(3, 0);  // 3 from point 1, 1 from point 2
  EXPECT_EQ(ProfileCurrentPoint, 1);
  EXPECT_EQ(ProfilePointCount, 3);
}

TEST_F(ProfileEditorTest, PickReachIsInclusiveAtThreePointOne) {
  // Mouse positions are whole pixels, so the tenth has to come from the stored point: from -0.1 to
  // a click at 3 is 3.1.
  SetProfile({{{-0.1, 0}, {100, 0}, {100, 100}}});
  ClickAt(3, 0);  // 3.1 away: still picked
  EXPECT_EQ(ProfilePointCount, 3);
  EXPECT_EQ(ProfileCurrentPoint, 1);
  ClickAt(4, 0);  // 4.1 away: a new point
  EXPECT_EQ(ProfilePointCount, 4);
}

TEST_F(ProfileEditorTest, SnapMovesToTheNearestGridColumnAndHalfwayGoesLeft) {
  // Origin column 402, spacing 10: columns at ..., 392, 402, 412, ...
  struct Case {
    // The offset is in pixels from the origin and the expected value is a profile coordinate.
    // Offset 14 is column 416, which lies nearer 412 than 422 and so gives 10; offset 5 is halfway
    // between 402 and 412 and gives 0.
    int offset;
    double expected;
  } cases[] = {{4, 0}, {6, 10}, {5, 0}, {-4, 0}, {-6, -10}, {14, 10}, {16, 20}};
  // Rows use the same rule on screen rows, which grow downwards: a click
  // 5 rows below a grid row snaps up to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // No case expects 99, so an output that is not written fails the check.
    double px = 99, py = 99;
    SnapToProfileGrid(ProfileOriginX + c.offset, ProfileOriginY + c.offset, &px, &py);
    EXPECT_DOUBLE_EQ(px, c.expected);
    // The same offset is applied downwards, so the sign turns: offset 6 is row 306, which snaps to
    // row 310 and reads as y -10.
    EXPECT_DOUBLE_EQ(py, -c.expected);
  }
  // Near the edges the result stays inside the view.
  double px = 0, py = 0;
  // The bottom left corner: column 0 lies left of the first grid column at 2, and row 600 is the
  // last of the 601 rows.
  SnapToProfileGrid(0, 600, &px, &py);
  EXPECT_GE(ProfileOriginX + px, 0);
  EXPECT_LE(ProfileOriginY - py, 600);
  // A snapped click lands on the grid.
  ProfileSnapOn = 1;
  // Column 426 snaps to 422, which is x 20; row 263 snaps to 260, which is y 40.
  ClickAt(24, 37);
  ASSERT_EQ(ProfilePointCount, 1);
  EXPECT_DOUBLE_EQ(ProfileX[1], 20);
  EXPECT_DOUBLE_EQ(ProfileY[1], 40);
}

TEST_F(ProfileEditorTest, GridColumnsPassThroughTheOrigin) {
  // Width 805, spacing 10: columns 2, 12, ..., 402, ..., 802.
  EXPECT_EQ(ProfileGridColumn(0, 402, 10, 0), 2);
  EXPECT_EQ(ProfileGridColumn(40, 402, 10, 0), 402);
  EXPECT_EQ(ProfileGridColumn(80, 402, 10, 0), 802);
  // An origin that is a multiple of the spacing starts at column 0, not one spacing further in.
  EXPECT_EQ(ProfileGridColumn(0, 400, 10, 0), 0);
}

TEST_F(ProfileEditorTest, TheLatheVariantMirrorsClicksLeftOfTheAxis) {
  // In variant 1 the profile stays on the positive side of the axis: a negative x is stored with
  // its sign turned, both when a point is added and when it is dragged.
  ProfileEditorVariant = 1;
  ClickAt(-30, 20);
  ASSERT_EQ(ProfilePointCount, 1);
  EXPECT_DOUBLE_EQ(ProfileX[1], 30);
  EXPECT_DOUBLE_EQ(ProfileY[1], 20);
  DragTo(-50, 10);
  EXPECT_DOUBLE_EQ(ProfileX[1], 50);
  EXPECT_DOUBLE_EQ(ProfileY[1], 10);
}

TEST_F(ProfileEditorTest, NewPointsAreRefusedAtTheCurvePointLimit) {
  // 745 curve points: five spline points of 149 steps.
  for (int k = 0; k < 5; ++k) {
    ProfileNewPointKind = 1;
    ProfileNewSplineSteps = 149;
    // Neighbouring clicks are at least 10 apart, well beyond the pick reach, so each one adds a
    // point instead of selecting an earlier one.
    ClickAt(10 * k, 10 * (k % 2) + 50);
  }
  ASSERT_EQ(CountProfileCurvePoints(), 745);
  // 745 + 255 makes 1000 curve points, which is refused; the 254 tried further down makes 999,
  // which is accepted. The total therefore has to stay below 1000.
  ProfileNewSplineSteps = 255;
  // Set as if the mouse button were held, to show that a refused point also ends the press.
  ViewportPressActive = 255;
  ClickAt(200, 200);
  EXPECT_EQ(ProfilePointCount, 5);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(ViewportPressActive, 0);
  ProfileNewSplineSteps = 254;
  ClickAt(200, 200);
  EXPECT_EQ(ProfilePointCount, 6);
}

TEST_F(ProfileEditorTest, DraggingOntoAnotherPointOfAClosedProfileIsRefused) {
  SetProfile({{{0, 0}, {100, 0}, {100, 100}}});
  CommitProfilePolygon();
  ProfileCurrentPoint = 3;
  DragTo(100, 0);
  // The whole move is dropped: the point keeps its old position instead of stopping somewhere
  // short of the other one.
  EXPECT_DOUBLE_EQ(ProfileY[3], 100);
  // Only the open flag differs from the refused drag, and now points 2 and 3 may coincide at (100,
  // 0).
  ProfileOpen = 1;
  DragTo(100, 0);
  EXPECT_DOUBLE_EQ(ProfileY[3], 0);
}

TEST_F(ProfileEditorTest, DeletingPointsAndPolygons) {
  // The middle of three: points 1 and 2 stay, 2 current.
  SetProfile({{{0, 0}, {50, 0}, {50, 50}}});
  ProfileCurrentPoint = 2;
  DeleteProfilePoint();
  ASSERT_EQ(ProfilePointCount, 2);
  EXPECT_EQ(ProfileCurrentPoint, 2);
  // The point behind the deleted one moves down, so number 2 now holds the former point 3 at (50,
  // 50).
  EXPECT_DOUBLE_EQ(ProfileX[2], 50);
  EXPECT_DOUBLE_EQ(ProfileY[2], 50);
  EXPECT_EQ(ProfileTotalPoints, 2);

  // The first of several polygons keeps at least three points.
  SetProfile({Square(100), Square(10)});
  ASSERT_TRUE(SelectProfilePoint(1));
  ASSERT_EQ(ProfileCurrentPolygon, 0);
  // This takes the outline from four points to three. The second deletion would leave two, so it
  // is refused with an alert and the count stays at 3.
  DeleteProfilePoint();
  ProfileCurrentPoint = 1;
  DeleteProfilePoint();
  EXPECT_EQ(ProfilePointCount, 3);
  EXPECT_EQ(AlertQueueCount, 1);
}

TEST_F(ProfileEditorTest, AnEmptiedLastPolygonStaysUntilAnotherPolygonIsPicked) {
  SetProfile({Square(100), {{0, 0}}});
  ProfileCurrentPoint = 1;
  CommitProfilePolygon();
  DeleteProfilePoint();
  EXPECT_EQ(ProfileLastPolygon, 1);
  EXPECT_EQ(ProfileCurrentPolygon, 1);
  EXPECT_EQ(ProfilePointCount, 0);
  // Only the outline's four points are left in the store; the empty polygon adds none, though it
  // still counts as the last polygon.
  EXPECT_EQ(ProfileTotalPoints, 4);
  ClickAt(100, -100);  // the outline's third point
  // Picking a point of polygon 0 drops the empty polygon 1, so the last polygon index falls back
  // to 0.
  EXPECT_EQ(ProfileLastPolygon, 0);
  EXPECT_EQ(ProfileCurrentPolygon, 0);
  EXPECT_EQ(ProfilePointCount, 4);
  EXPECT_EQ(ProfileCurrentPoint, 3);
}

TEST_F(ProfileEditorTest, AMiddlePolygonEmptiedMovesTheLaterOnesDown) {
  SetProfile({Square(100), {{0, 0}}, Square(10, 50, 50)});
  // Point numbers here run through all polygons: the outline has 1 to 4, the single point is 5 and
  // the hole has 6 to 9.
  ASSERT_TRUE(SelectProfilePoint(5));
  ASSERT_EQ(ProfileCurrentPolygon, 1);
  DeleteProfilePoint();
  CommitProfilePolygon();
  // The square hole is polygon 1 now, followed by an empty current polygon.
  EXPECT_EQ(ProfileLastPolygon, 2);
  EXPECT_EQ(ProfileCurrentPolygon, 2);
  // With the single point gone the hole moves from 6 to 9 down to 5 to 8, and both its range and
  // its coordinates have to follow.
  EXPECT_EQ(ProfilePolygonFirst[1], 5);
  EXPECT_EQ(ProfilePolygonLast[1], 8);
  // The hole is centred on (50, 50) with half side 10 and starts at its upper left corner, (50 -
  // 10, 50 + 10).
  EXPECT_DOUBLE_EQ(ProfileAllX[5], 40);
  EXPECT_DOUBLE_EQ(ProfileAllY[5], 60);
  EXPECT_EQ(ProfileTotalPoints, 8);
}

TEST_F(ProfileEditorTest, NewPolygonsNeedThreePointsAndLeavingOneNeedsThreeToo) {
  SetProfile({{{0, 0}, {50, 0}}});
  StartProfilePolygon();
  EXPECT_EQ(ProfileLastPolygon, 0);
  EXPECT_EQ(AlertQueueCount, 1);
  SetProfile({Square(100)});
  StartProfilePolygon();
  EXPECT_EQ(ProfileLastPolygon, 1);
  EXPECT_EQ(ProfileCurrentPolygon, 1);
  // The new polygon begins directly behind the outline, whose points fill 1 to 4.
  EXPECT_EQ(ProfilePolygonFirst[1], 5);
  ClickAt(0, 0);
  ClickAt(10, 0);
  // The refused start above left an alert in the queue; without this reset the count below would
  // not show the refused pick alone.
  AlertQueueCount = 0;
  // Picking a point of the outline would leave the hole with two points.
  EXPECT_FALSE(SelectProfilePoint(1));
  EXPECT_EQ(ProfileCurrentPolygon, 1);
  EXPECT_EQ(AlertQueueCount, 1);
}

TEST_F(ProfileEditorTest, StepWrapsAndClearKeepsTheOpenFlag) {
  SetProfile({Square(100)});
  ProfileCurrentPoint = 4;
  // A nonzero argument steps forwards, from 4 round to 1; zero steps backwards, from 1 round to 4.
  StepProfileCurrentPoint(1);
  EXPECT_EQ(ProfileCurrentPoint, 1);
  StepProfileCurrentPoint(0);
  EXPECT_EQ(ProfileCurrentPoint, 4);
  ProfileOpen = 1;
  ClearProfile();
  EXPECT_EQ(ProfileTotalPoints, 0);
  EXPECT_EQ(ProfilePointCount, 0);
  EXPECT_EQ(ProfileOpen, 1);
}

TEST_F(ProfileEditorTest, PanelValueRules) {
  struct AngleCase {
    // Angles wrap by whole turns, so -450 + 720 gives 270, but a full turn is kept as 360 and not
    // reduced to 0.
    double typed, stored;
  } angles[] = {{720, 360}, {-90, 270}, {400, 40}, {360, 360}, {-450, 270}, {90, 90}};
  for (const AngleCase& c : angles) EXPECT_DOUBLE_EQ(WrapLatheAngle(c.typed), c.stored) << c.typed;
  // A value that is not a number gives back the angle already set.
  EXPECT_DOUBLE_EQ(WrapLatheAngle(std::nan("")), LatheAngle);

  ProfileEditorVariant = 1;
  // Starts from a part turn with both caps on, so that the typed full turn visibly switches them
  // off; 720 wraps to 360 first.
  LatheAngle = 180;
  ProfileFrontCap = ProfileBackCap = 1;
  Typed(ProfileCmdLatheAngle, 720);
  EXPECT_DOUBLE_EQ(LatheAngle, 360);
  EXPECT_EQ(ProfileFrontCap, 0);
  EXPECT_EQ(ProfileBackCap, 0);
  Typed(ProfileCmdLatheSegments, 2);
  EXPECT_EQ(LatheSegments, 3);

  // No segments: caps on, bevels off, the profile closed; values kept when
  // the segments come back.
  ProfileEditorVariant = 0;
  ProfileOpen = 1;
  ProfileFrontCap = ProfileBackCap = 0;
  ExtrusionFrontBevel = 1;
  Typed(ProfileCmdSegments, 0);
  EXPECT_EQ(ExtrusionSegments, 0);
  EXPECT_EQ(ProfileOpen, 0);
  EXPECT_EQ(ProfileFrontCap, 1);
  EXPECT_EQ(ProfileBackCap, 1);
  EXPECT_EQ(ExtrusionFrontBevel, 0);
  // The count is rounded to 1. Leaving zero segments does not undo what zero forced, so the cap
  // stays on.
  Typed(ProfileCmdSegments, 1.4);
  EXPECT_EQ(ExtrusionSegments, 1);
  EXPECT_EQ(ProfileFrontCap, 1);
  // From here on each typed value lies outside its range and is stored as the nearest limit: 999
  // segments, scale 1, twist 0, grid spacing 5.
  Typed(ProfileCmdSegments, 5000);
  EXPECT_EQ(ExtrusionSegments, 999);
  Typed(ProfileCmdScale, 3);
  EXPECT_DOUBLE_EQ(ExtrusionScale, 1);
  Typed(ProfileCmdTwist, -5);
  EXPECT_DOUBLE_EQ(ExtrusionTwist, 0);
  Typed(ProfileCmdGridSpacing, 2);
  EXPECT_EQ(ProfileGridSpacing, 5);
  Typed(ProfileCmdDepth, std::nan(""));
  EXPECT_DOUBLE_EQ(ExtrusionDepth, 10);

  EXPECT_EQ(ShortProfileImageName("short.tga"), "short.tga");
  // A long name keeps its last 14 characters behind three dots, so the extension stays readable.
  EXPECT_EQ(ShortProfileImageName("a_very_long_picture_name.png"), "...cture_name.png");
}

TEST_F(ProfileEditorTest, TheKindButtonsChangeTheCurrentPoint) {
  SetProfile({Square(100)});
  ProfileCurrentPoint = 2;
  ProfileNewSplineSteps = 7;
  // The button turns the current point into a spline point and gives it the step count set for new
  // points, here 7.
  HandleProfileEditorCommand(ProfileCmdSplinePoints);
  EXPECT_EQ(ProfilePointKind[2], 1);
  EXPECT_EQ(ProfileSplineSteps[2], 7);
  Typed(ProfileCmdSplineSteps, 300);
  EXPECT_EQ(ProfileSplineSteps[2], 255);
  // The three straight points count one each and the spline point counts its steps, which were
  // limited from 300 to 255.
  EXPECT_EQ(CountProfileCurvePoints(), 3 + 255);
  HandleProfileEditorCommand(ProfileCmdLinePoints);
  EXPECT_EQ(ProfilePointKind[2], 0);
  // Turning the point back to a straight one also clears its steps, so the curve count does not
  // keep them.
  EXPECT_EQ(ProfileSplineSteps[2], 0);
}

TEST_F(ProfileEditorTest, BuildingTwiceMakesTwoObjectsAndKeepsTheProfile) {
  SetProfile({Square(20)});
  ExtrusionSegments = 1;
  HandleProfileEditorCommand(ProfileCmdBuild);
  // The second build works from the same profile, so the first must leave both the stored points
  // and the current polygon untouched.
  HandleProfileEditorCommand(ProfileCmdBuild);
  EXPECT_EQ(ObjectCount, 2);
  EXPECT_EQ(ProfileTotalPoints, 4);
  EXPECT_EQ(ProfilePointCount, 4);
  // Too few points: a message and nothing built.
  SetProfile({{{0, 0}, {10, 0}}});
  HandleProfileEditorCommand(ProfileCmdBuild);
  EXPECT_EQ(ObjectCount, 2);
  EXPECT_EQ(AlertQueueCount, 1);
  // The tube needs one polygon.
  SetProfile({Square(20), Square(5)});
  AlertQueueCount = 0;
  HandleProfileEditorCommand(ProfileCmdTube);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(ObjectCount, 2);
}

// ---- Tube ---------------------------------------------------------------------

class TubeTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    // The number of points round each ring of the tube. With four, ring k, counted from 0, starts
    // at first + 4 * k, which the tests below rely on.
    SpringSegments = 4;
    TubeRadius = 10;
    TubeCaps = 1;
    AlertQueueCount = 0;
  }
  void TearDown() override {
    SpringSegments = 16;
    TubeRadius = 10;
    TubeCaps = 1;
    AlertQueueCount = 0;
    GeneratorTest::TearDown();
  }
};

TEST_F(TubeTest, MeshCountsAndClosedness) {
  // Points are path points times segments, and each edge of the path takes two triangles per
  // segment. The closed square has 4 * 4 points and 4 * 4 * 2 facets, with no caps although they
  // are on. The open path has 3 * 8 points and 2 * 8 * 2 facets, and each cap splits its
  // eight-sided ring into 6 triangles, giving 12 more.
  struct Case {
    const char* name;
    bool open;
    int caps, segments, points, facets;
    bool objectOpen;
  } cases[] = {
      {"closed square", false, 1, 4, 16, 32, false},
      {"open path with caps", true, 1, 8, 24, 32 + 12, false},
      {"open path without caps", true, 0, 8, 24, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    if (c.open) SetProfile({{{0, 0}, {100, 0}, {100, 100}}});
    else SetProfile({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    ProfileOpen = c.open ? 1 : 0;
    // Set after ResetBuilderParameters, so that the reset cannot overwrite the values of the case.
    TubeCaps = std::int16_t(c.caps);
    SpringSegments = std::int16_t(c.segments);
    BuildProfileTubeObject();
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_EQ(ObjectPointCount[1], c.points);
    EXPECT_EQ(ObjectFacetCount[1], c.facets);
    EXPECT_EQ(ObjectOpen[1] != 0, c.objectOpen);
    ExpectSoundFacets(1);
    if (!c.objectOpen) ExpectClosedMesh(1);
    ExpectConsistentRanges();
  }
}

TEST_F(TubeTest, TheClosedTubeIsCutAtTheMitreOfTheFirstCorner) {
  SetProfile({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  BuildProfileTubeObject();
  ASSERT_EQ(ObjectCount, 1);
  const int first = ObjectFirstPoint[1];
  // Ring 1 lies in the plane through (0, 0) that bisects the corner
  // between the closing edge and the first one (x = y); ring 2 on the mitre
  // at (100, 0) (x + y = 100).
  for (int j = 0; j < 4; ++j) {
    const int p = first + j;
    EXPECT_NEAR(PointX[p] - PointY[p], 0, 1e-9) << j;
    const int q = first + 4 + j;
    EXPECT_NEAR(PointX[q] + PointY[q], 100, 1e-9) << j;
  }
  // The ring's points lie R from the corner across the tube: the cut
  // widens them by the mitre, the z extent stays R.
  double zMax = 0;
  for (int j = 0; j < 4; ++j) zMax = std::max(zMax, std::fabs(PointZ[first + j]));
  EXPECT_NEAR(zMax, 10, 1e-9);
}

TEST_F(TubeTest, TaperHalvesEachRing) {
  // A straight path, so no mitre widens a ring and only the taper changes its size.
  SetProfile({{{0, 0}, {100, 0}, {200, 0}}});
  ProfileOpen = 1;
  ExtrusionScale = 0.5;
  BuildProfileTubeObject();
  ASSERT_EQ(ObjectCount, 1);
  const int first = ObjectFirstPoint[1];
  // The path runs along x, so the largest distance from z = 0 measures the radius of a ring.
  auto spread = [&](int ring) {
    double z = 0;
    for (int j = 0; j < 4; ++j) z = std::max(z, std::fabs(PointZ[first + ring * 4 + j]));
    return z;
  };
  EXPECT_NEAR(spread(0), 10, 1e-9);
  EXPECT_NEAR(spread(1), 5, 1e-9);
  // The scale is applied again at each path point, 10 * 0.5 * 0.5, and not spread over the whole
  // length.
  EXPECT_NEAR(spread(2), 2.5, 1e-9);
}

TEST_F(TubeTest, ZeroLengthEdgesAreRefusedAndSmoothingFollowsTheSegments) {
  // Points 2 and 3 coincide, so the edge between them has no direction to sweep along.
  SetProfile({{{0, 0}, {100, 0}, {100, 0}, {0, 100}}});
  BuildProfileTubeObject();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);

  // Both sides of the threshold: up to five segments the smoothing angle is 40, from six on it is
  // 80.
  for (int s : {5, 6}) {
    ClearScene();
    QuietObjectCreation = 255;
    SetProfile({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    SpringSegments = std::int16_t(s);
    BuildProfileTubeObject();
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_FLOAT_EQ(ObjectRecords[1].SmoothAngle, s > 5 ? 80.0f : 40.0f) << s;
  }
}

TEST_F(TubeTest, ThePatternRangeStartsWithTheWholeProfile) {
  SetProfile({{{0, 50}, {40, 40}, {40, -40}, {0, -50}}});
  ProfilePointKind[2] = 1;
  ProfileSplineSteps[2] = 6;
  CommitProfilePolygon();
  LatheSegments = 4;
  PatternPeriod = 9;
  // The period of 9 and the range of 3 to 3 are leftovers the reset has to replace.
  PatternRange = {3, 3};
  ResetPatternRange();
  EXPECT_EQ(PatternPeriod, 4);
  EXPECT_EQ(PatternRange[0], 1);
  // Three straight points count one each and the spline point counts its 6 steps, so the range
  // ends at curve point 9 and not at point 4.
  EXPECT_EQ(PatternRange[1], 4 + 5);
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// The finishing of a new light gives it the defaults of the kind asked for.
class NewLightTest : public GeneratorTest {};

TEST_F(NewLightTest, ALightTakesTheDefaultsOfItsMode) {
  struct Case {
    int mode;
    float interpolation;
    std::int16_t feelers;
    std::uint8_t noShadow;
    std::int32_t photons;
  } cases[] = {{LightAmbient, 0.0f, 35, 1, 50000}, {LightParallel, 0.0f, 1, 0, 100000}, {LightSpot, 0.35f, 1, 0, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const int n = AppendMarkerObject(KindLight, 1);
    ASSERT_GT(n, 0);
    LightRecords[n] = LightRecord{};
    // No mode has 7 as its default, so the check fails if the feelers are left as they were.
    LightRecords[n].ShadowFeelers = 7;
    // The creator kind and the light mode are inputs of InitNewObjectAttributes, so both are set
    // before the call. The kind goes back to 0 straight after it, so that it does not leak into
    // the next pass.
    ProfileCreatorKind = KindLight;
    NewLightMode = std::int16_t(c.mode);
    InitNewObjectAttributes(1);
    ProfileCreatorKind = 0;
    EXPECT_FLOAT_EQ(LightRecords[n].SpotInterpolation, c.interpolation);
    EXPECT_EQ(LightRecords[n].ShadowFeelers, c.feelers);
    EXPECT_EQ(LightRecords[n].LightNoShadow, c.noShadow);
    EXPECT_EQ(LightRecords[n].PhotonNumber, c.photons);
  }
  NewLightMode = 0;
}

}  // namespace
}  // namespace hv::testing
