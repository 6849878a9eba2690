/*
 * Checks that camera and light angles convert to object axis frames and back, and that turning a
 * light carries its child objects along. Helpers build a frame as six axis ends plus an origin,
 * the routine under test reads or rebuilds it through global state, and the vectors or angles are
 * compared within small tolerances. Edit frames and display frames have separate routines and
 * separate results, so both are exercised. The tests also pin side effects: which routines leave
 * the loaded matrix alone and which leave their rotation in it for the caller.
 */
#include "core/camera_angles.h"
#include "edit/light_turn.h"
#include "environment/light_angles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/frames.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"

namespace hv {
namespace {

using V = Vector3;

V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Scaled(const V& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Takes its argument by value because NormalizeVector works in place; the caller's vector stays as
// it was.
V Unit(V a) {
  NormalizeVector(a.x, a.y, a.z);
  return a;
}
V Cross(const V& a, const V& b) {
  V r;
  CrossProduct(a.x, a.y, a.z, b.x, b.y, b.z, r.x, r.y, r.z);
  return r;
}
V Point(const AxisFrame& f, int p) { return {f[p][0], f[p][1], f[p][2]}; }
// `minusEnd` is 0, 2 or 4 for x, y or z. The result runs from the minus end to the plus end, so it
// is twice the half-axis: a half-length of 40 reads as 80.
V Axis(const AxisFrame& f, int minusEnd) { return Sub(Point(f, minusEnd + 1), Point(f, minusEnd)); }

void ExpectNear(const V& a, const V& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// An angle difference folded into (-180, 180].
double AngleGap(double a, double b) { return WrapAngle180(a - b); }

// A frame about `origin` with the three half-axes given.
void SetFrame(AxisFrame& f, const V& origin, const V& x, const V& y, const V& z) {
  const V axes[3] = {x, y, z};
  f[6] = {origin.x, origin.y, origin.z};
  // Axis k takes slots 2k (minus end) and 2k + 1 (plus end), which leaves slot 6 for the origin;
  // Axis and Point rely on this layout.
  for (int k = 0; k < 3; ++k) {
    f[2 * k] = {origin.x - axes[k].x, origin.y - axes[k].y, origin.z - axes[k].z};
    f[2 * k + 1] = {origin.x + axes[k].x, origin.y + axes[k].y, origin.z + axes[k].z};
  }
}

// A right-handed frame of half-length `half` whose z axis points along
// `direction` and whose x axis is as near to `xHint` as can be.
void AimFrame(AxisFrame& f, const V& origin, const V& direction, const V& xHint, double half) {
  // `xHint` must not be parallel to `direction`, or the first cross product is zero and gives no y
  // axis. The final x needs no normalising, being the product of two perpendicular unit vectors.
  // For direction +x and hint -z, y comes out as +y and x as -z.
  const V z = Unit(direction);
  const V y = Unit(Cross(z, xHint));
  const V x = Cross(y, z);
  SetFrame(f, origin, Scaled(x, half), Scaled(y, half), Scaled(z, half));
}

// Six objects in global tables: a camera, a parallel light, a spot light and three meshes. The
// tables outlive a test, so what one test changes in them has to be set again before the next.
class AnglesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectCount = 6;
    CurrentCamera = 1;
    ObjectKind[1] = KindCamera;
    for (int m = 2; m <= 6; ++m) ObjectKind[m] = KindMesh;
    ObjectKind[2] = KindLight;
    ObjectKind[3] = KindLight;
    LightMode[2] = LightParallel;
    LightMode[3] = LightSpot;
    for (int m = 1; m <= 6; ++m) {
      ObjectTreeOrder[m] = std::int16_t(m);
      ObjectTreeDepth[0][m] = 0;
      // A last point below the first makes an empty range, so the objects own no points until a
      // test gives them some.
      ObjectFirstPoint[m] = 1;
      ObjectLastPoint[m] = 0;
      for (int g = 0; g <= ObjectGroupCount; ++g) ObjectSelectedInGroup[m][g] = 0;
      SetFrame(ObjectAxisFrame[m], {0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 30});
      ObjectAxisFrameDisplay[m] = ObjectAxisFrame[m];
    }
    CurrentObjectGroup = 1;
  }
};

// The first two angles enter their matrices negated and the third as it is. A first angle of 30 is
// therefore a turn of -30 about axis 1, which lifts the +z view direction upwards. Table rows and
// columns count from 1.
void ExpectTablesForAngles(const std::array<MatrixTable, 3>& tables, double a1, double a2,
                           double a3) {
  const double angles[3] = {-a1, -a2, a3};
  for (int k = 0; k < 3; ++k) {
    MatrixTable want;
    SetAxisRotationMatrix(k + 1, angles[k] * DegreesToRadians, want);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(tables[k][i][j], want[i][j], 1e-12);
  }
}

TEST_F(AnglesTest, TheDefaultCameraLooksSlightlyDown) {
  const V position{0, 100, -1000};
  // The view direction is (0, -100, 1000), so the first angle is -atan(100 / 1000), about -5.71
  // degrees: negative means looking down.
  AimFrame(ObjectAxisFrame[1], position, Sub({0, 0, 0}, position), {1, 0, 0}, 40);
  ReadCameraAngles();
  EXPECT_NEAR(CameraAngle1, -5.710593, 1e-6);
  EXPECT_NEAR(CameraAngle2, 0, 1e-12);
  EXPECT_NEAR(CameraAngle3, 0, 1e-12);
  ExpectTablesForAngles(CameraRotation, CameraAngle1, CameraAngle2, CameraAngle3);
}

TEST_F(AnglesTest, CameraLookingAlongPlusXIsMinusNinetyBothWays) {
  SetFrame(ObjectAxisFrame[1], {5, 6, 7}, {0, 0, -40}, {0, 40, 0}, {40, 0, 0});
  ReadCameraAngles();
  EXPECT_NEAR(CameraAngle1, 0, 1e-12);
  EXPECT_NEAR(CameraAngle2, -90, 1e-12);
  EXPECT_NEAR(CameraAngle3, 0, 1e-12);

  // Only the origin survives the clearing, so the half-length of 40 found below must come from the
  // routine and not from the former frame.
  ObjectAxisFrame[1] = {};
  ObjectAxisFrame[1][6] = {5, 6, 7};
  SetCameraAxesFromAngles();
  ExpectNear(Axis(ObjectAxisFrame[1], 0), {0, 0, -80}, 1e-12);
  ExpectNear(Axis(ObjectAxisFrame[1], 2), {0, 80, 0}, 1e-12);
  ExpectNear(Axis(ObjectAxisFrame[1], 4), {80, 0, 0}, 1e-12);
  // The plus end of z lies 40 from the origin along +x: 5 + 40 = 45.
  ExpectNear(Point(ObjectAxisFrame[1], 5), {45, 6, 7}, 1e-12);
}

TEST_F(AnglesTest, BuildingTheCameraFrameLeavesItsRotationLoaded) {
  CameraAngle1 = 30, CameraAngle2 = 0, CameraAngle3 = 0;
  SetCameraAxesFromAngles();
  // Halving the end-to-end axis gives the half-axis: 40 sin 30 = 20 and 40 cos 30 = 34.64.
  ExpectNear(Scaled(Axis(ObjectAxisFrame[1], 4), 0.5), {0, 20, 34.641016151}, 1e-8);
  CameraAngle1 = 0, CameraAngle3 = 30;
  SetCameraAxesFromAngles();
  ExpectNear(Scaled(Axis(ObjectAxisFrame[1], 0), 0.5), {34.641016151, 20, 0}, 1e-8);
  // The half-axes stay in FrameToAxes and R is loaded.
  ExpectNear(FrameToAxes[0], {34.641016151, 20, 0}, 1e-8);
  // The unrotated y half-axis put through the loaded matrix must land on the built one, which
  // shows that the whole camera rotation is loaded.
  V p{0, 40, 0};
  TransformPoint(p.x, p.y, p.z);
  ExpectNear(p, FrameToAxes[1], 1e-12);
}

TEST_F(AnglesTest, CameraAnglesSurviveFrameAndBack) {
  // The first angle stops short of 90 either way, because looking straight up or down makes the
  // second and third angles turn about the same line and they can no longer be told apart.
  for (double a1 : {-89.0, -45.5, 0.0, 12.25, 89.0})
    for (double a2 : {-179.0, -90.0, 0.0, 33.0, 135.0, 180.0})
      for (double a3 : {-170.0, -20.0, 0.0, 64.0, 180.0}) {
        CameraAngle1 = a1, CameraAngle2 = a2, CameraAngle3 = a3;
        SetCameraAxesFromAngles();
        // Values outside the angle range make a read that stores nothing fail the comparisons.
        CameraAngle1 = CameraAngle2 = CameraAngle3 = 999;
        ReadCameraAngles();
        EXPECT_NEAR(AngleGap(CameraAngle1, a1), 0, 1e-9) << a1 << " " << a2 << " " << a3;
        EXPECT_NEAR(AngleGap(CameraAngle2, a2), 0, 1e-9) << a1 << " " << a2 << " " << a3;
        EXPECT_NEAR(AngleGap(CameraAngle3, a3), 0, 1e-9) << a1 << " " << a2 << " " << a3;
        // AngleGap treats -180 and 180 as equal, so the half-open range of the second angle needs
        // its own check.
        EXPECT_GT(CameraAngle2, -180);
        EXPECT_LE(CameraAngle2, 180);
      }
}

TEST_F(AnglesTest, ReadingLeavesTheLoadedMatrixAndTheDisplayFrameIsItsOwn) {
  CameraAngle1 = 10, CameraAngle2 = 20, CameraAngle3 = 30;
  SetCameraAxesFromAngles();
  // The display frame keeps 10, 20, 30 while the edit frame is rebuilt with -40 as its first
  // angle. A reader that used the wrong frame would return the other value.
  ObjectAxisFrameDisplay[1] = ObjectAxisFrame[1];
  CameraAngle1 = -40;
  SetCameraAxesFromAngles();
  // An unrelated rotation is loaded after the last build, so that any matrix the four reads left
  // behind would differ from it.
  SetAxisRotationMatrix(2, 0.3, TransformMatrix);
  LoadTransformMatrix();
  const MatrixTable table = TransformMatrix;
  const LoadedMatrix loaded = CurrentMatrix;

  ReadCameraAngles();
  ReadDerivedCameraAngles();
  ReadLightAngles(3, 0);
  ReadDerivedLightAngles(3);
  EXPECT_NEAR(CameraAngle1, -40, 1e-9);
  EXPECT_NEAR(CameraAngleDisplay[0], 10, 1e-9);
  EXPECT_NEAR(CameraAngleDisplay[1], 20, 1e-9);
  EXPECT_NEAR(CameraAngleDisplay[2], 30, 1e-9);
  ExpectTablesForAngles(CameraRotationDisplay, 10, 20, 30);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(TransformMatrix[i][j], table[i][j]);
  // For a turn about axis 2 these two entries hold the sines, so they are not zero and would show
  // a replaced matrix.
  EXPECT_EQ(CurrentMatrix.m13, loaded.m13);
  EXPECT_EQ(CurrentMatrix.m31, loaded.m31);
}

TEST_F(AnglesTest, LightDirectionsReadAsTheirTwoAngles) {
  // The first angle is the height above the horizontal plane, the second the heading from +x
  // towards +z. For (0, -2, -2) the drop equals the horizontal length, giving -45, and the heading
  // along -z is -90.
  struct Case {
    V direction, xAxis;
    double first, second;
  } cases[] = {
      {{1, 0, 0}, {0, 0, -1}, 0, 0},   {{0, 0, 1}, {1, 0, 0}, 0, 90},
      {{-1, 0, 0}, {0, 0, 1}, 0, 180}, {{0, 1, 0}, {1, 0, 0}, 90, -90},
      {{1, 1, 0}, {0, 0, -1}, 45, 0},  {{0, -2, -2}, {1, 0, 0}, -45, -90},
  };
  for (const Case& c : cases) {
    AimFrame(ObjectAxisFrame[3], {1, 2, 3}, c.direction, c.xAxis, 25);
    // With 0 as second argument the direction comes from the light's frame; with 1, as below, from
    // the three numbers passed.
    ReadLightAngles(3, 0);
    EXPECT_NEAR(LightObjectReals[3][LightAngle1], c.first, 1e-9);
    EXPECT_NEAR(LightObjectReals[3][LightAngle2], c.second, 1e-9);
    ExpectNear(V{LightDirection[3][0], LightDirection[3][1], LightDirection[3][2]},
               Unit(c.direction), 1e-9);
    // The same direction given outright, not normalised.
    ReadLightAngles(3, 1, 3 * c.direction.x, 3 * c.direction.y, 3 * c.direction.z);
    // A vertical direction has no heading, so without a frame only the size of the first angle is
    // checked.
    if (c.direction.x != 0 || c.direction.z != 0) {
      EXPECT_NEAR(LightObjectReals[3][LightAngle1], c.first, 1e-9);
      EXPECT_NEAR(LightObjectReals[3][LightAngle2], c.second, 1e-9);
    } else {
      EXPECT_NEAR(std::fabs(LightObjectReals[3][LightAngle1]), 90, 1e-9);
    }
  }
  // A zero vector has no direction; the angles become exactly 0 and 90.
  ReadLightAngles(3, 1, 0, 0, 0);
  EXPECT_EQ(LightObjectReals[3][LightAngle1], 0);
  EXPECT_EQ(LightObjectReals[3][LightAngle2], 90);
}

TEST_F(AnglesTest, LightFramesBuiltFromAnglesReadBackTheAngles) {
  SetAxisRotationMatrix(1, 0.7, TransformMatrix);
  LoadTransformMatrix();
  SetIdentityMatrix(TransformMatrix);  // loaded and table differ on purpose
  const LoadedMatrix loaded = CurrentMatrix;
  // The parallel light starts from a frame that is neither axis-aligned nor
  // 30 long: its frame is reset first.
  AimFrame(ObjectAxisFrame[2], {-4, 8, 2}, {1, 2, 3}, {0, 1, 0}, 7);
  for (double a1 : {-89.0, -30.0, 0.0, 45.0, 89.5})
    for (double a2 : {-180.0, -100.0, 0.0, 60.0, 179.0}) {
      SetLightAxesFromAngles(2, a1, a2);
      const double r1 = a1 * DegreesToRadians, r2 = a2 * DegreesToRadians;
      // For angles -30 and 60 this is (0.433, -0.5, 0.75). The frame's z axis must be 60 times
      // that, twice the reset half-length of 30.
      const V direction{std::cos(r1) * std::cos(r2), std::sin(r1), std::cos(r1) * std::sin(r2)};
      ExpectNear(Axis(ObjectAxisFrame[2], 4), Scaled(direction, 60), 1e-9);
      EXPECT_NEAR(std::sqrt(Dot(Axis(ObjectAxisFrame[2], 0), Axis(ObjectAxisFrame[2], 0))), 60,
                  1e-9);
      // The tolerance of zero requires the origin to stay exactly where it was through the reset
      // and the turn.
      ExpectNear(Point(ObjectAxisFrame[2], 6), {-4, 8, 2}, 0);
      ReadLightAngles(2, 0);
      EXPECT_NEAR(AngleGap(LightObjectReals[2][LightAngle1], a1), 0, 1e-9) << a1 << " " << a2;
      EXPECT_NEAR(AngleGap(LightObjectReals[2][LightAngle2], a2), 0, 1e-9) << a1 << " " << a2;
    }
  // The table must still be the identity and the loaded matrix still the 0.7 turn. Because they
  // differ, restoring one from the other would fail here.
  EXPECT_EQ(TransformMatrix[1][1], 1);
  EXPECT_EQ(TransformMatrix[2][3], 0);
  EXPECT_EQ(CurrentMatrix.m23, loaded.m23);
  EXPECT_EQ(CurrentMatrix.m32, loaded.m32);
}

TEST_F(AnglesTest, SpotFramesTurnAsTheyStandAndDisplayFramesAreReset) {
  // Half-axes of 10 that still measure 20 end to end afterwards show that the spot light's edit
  // frame was not reset.
  SetFrame(ObjectAxisFrame[3], {1, 1, 1}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10});
  SetLightAxesFromAngles(3, 0, 0);  // +z turned onto +x
  ExpectNear(Axis(ObjectAxisFrame[3], 4), {20, 0, 0}, 1e-12);
  ExpectNear(Axis(ObjectAxisFrame[3], 0), {0, 0, -20}, 1e-12);

  // Here the half-axes of 3 must grow to 30: the expected z axis is 60 long, with a height of 60
  // sin 30 = 30.
  SetFrame(ObjectAxisFrameDisplay[3], {2, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3});
  SetDerivedLightAxesFromAngles(3, 30, 90);
  ExpectNear(Axis(ObjectAxisFrameDisplay[3], 4), {0, 30, 60 * std::cos(30 * DegreesToRadians)},
             1e-9);
  ReadDerivedLightAngles(3);
  EXPECT_NEAR(LightObjectReals[3][LightAngle1Display], 30, 1e-9);
  EXPECT_NEAR(LightObjectReals[3][LightAngle2Display], 90, 1e-9);
  ExpectNear(V{LightDirectionDisplay[3][0], LightDirectionDisplay[3][1],
               LightDirectionDisplay[3][2]},
             {0, 0.5, std::cos(30 * DegreesToRadians)}, 1e-9);
}

TEST_F(AnglesTest, TurningALightTurnsItsSubtreeAndKeepsTheSelection) {
  // Hierarchy: 1 camera, 3 spot light with children 4 and 5 (5 below 4),
  // then 6 at the top level again; 2 is a parallel light.
  const int order[] = {0, 1, 2, 3, 4, 5, 6};
  const int depth[] = {0, 0, 0, 0, 1, 2, 0};
  for (int p = 1; p <= 6; ++p) {
    ObjectTreeOrder[p] = std::int16_t(order[p]);
    ObjectTreeDepth[0][p] = std::int16_t(depth[p]);
  }
  // One point per object 3..6.
  PointX.assign(5, 0), PointY.assign(5, 0), PointZ.assign(5, 0);
  // Points count from 1, so entry 0 is only a filler and object m owns point m - 2.
  const V points[] = {{}, {10, 0, 0}, {10, 0, 40}, {10, 20, 0}, {0, 0, 0}};
  for (int m = 3; m <= 6; ++m) {
    ObjectFirstPoint[m] = ObjectLastPoint[m] = m - 2;
    PointX[m - 2] = points[m - 2].x, PointY[m - 2] = points[m - 2].y,
    PointZ[m - 2] = points[m - 2].z;
  }
  for (int m = 1; m < 3; ++m) ObjectFirstPoint[m] = 1, ObjectLastPoint[m] = 0;
  const V origin{10, 0, 0};
  SetFrame(ObjectAxisFrame[3], origin, {0, 0, -30}, {0, 30, 0}, {30, 0, 0});
  SetFrame(ObjectAxisFrame[4], {10, 0, 40}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5});
  // The stored angles are brought into line with the new frame before the turn; starting from 0,
  // the 90 below is a quarter turn.
  ReadLightAngles(3, 0);
  ASSERT_NEAR(LightObjectReals[3][LightAngle1], 0, 1e-12);
  ASSERT_NEAR(LightObjectReals[3][LightAngle2], 0, 1e-12);

  // Selected before: 2 and 6; 6 is the group's active object.
  ObjectSelectedInGroup[2][1] = ObjectSelectedInGroup[6][1] = 1;
  GroupActiveObject[1] = 6;
  AnySubSelection = 1;

  TurnLightAngle(3, 1, 90);  // the second angle from 0 to 90: +x onto +z

  EXPECT_EQ(LightTurnActive, 0);
  EXPECT_EQ(AnySubSelection, 1);
  EXPECT_EQ(GroupActiveObject[1], 6);
  for (int m = 1; m <= 6; ++m)
    EXPECT_EQ(ObjectSelectedInGroup[m][1], m == 2 || m == 6 ? 1 : 0) << m;
  // The light now shines along +z; its angles were not stored by the turn.
  ExpectNear(Unit(Axis(ObjectAxisFrame[3], 4)), {0, 0, 1}, 1e-12);
  EXPECT_NEAR(LightObjectReals[3][LightAngle2], 0, 1e-12);
  ReadLightAngles(3, 0);
  EXPECT_NEAR(LightObjectReals[3][LightAngle2], 90, 1e-9);
  // Children turn about the light's origin by the same quarter turn;
  // object 6, outside the subtree, stays.
  ExpectNear({PointX[1], PointY[1], PointZ[1]}, {10, 0, 0}, 1e-9);
  // The offset from the light is (0, 0, 40). The quarter turn that takes +x to +z takes +z to -x,
  // so the offset becomes (-40, 0, 0) and the point 10 - 40 = -30.
  ExpectNear({PointX[2], PointY[2], PointZ[2]}, {-30, 0, 0}, 1e-9);
  // This point lies straight above the light, on the line the turn goes about, and so does not
  // move.
  ExpectNear({PointX[3], PointY[3], PointZ[3]}, {10, 20, 0}, 1e-9);
  ExpectNear({PointX[4], PointY[4], PointZ[4]}, {0, 0, 0}, 0);
  ExpectNear(Point(ObjectAxisFrame[4], 6), {-30, 0, 0}, 1e-9);
  // The child's frame turns as well as moves: its z axis, 10 from end to end, now points along -x.
  ExpectNear(Axis(ObjectAxisFrame[4], 4), {-10, 0, 0}, 1e-9);
  // The turn stays in TransformMatrix.
  V x{1, 0, 0};
  TransformPoint(x.x, x.y, x.z);
  ExpectNear(x, {0, 0, 1}, 1e-12);
}

}  // namespace
}  // namespace hv
