// The display pipeline: lattice deformers and aim-at-target on the display
// copies.
#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixture.h"
#include "animation/animation_modes.h"
#include "animation/deform.h"
#include "animation/display_geometry.h"

namespace hv::testing {
namespace {

class Display : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    DeformerDisplayOn = 255;
    LastDerivedSelectionMode = 0;
  }
  static void Rebuild() {
    for (int o = 1; o <= ObjectCount; ++o) ObjectChanged[o] = 1;
    UpdateDerivedGeometry(1);
  }
  static Coords3 Shown(int p) { return {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; }
};

TEST_F(Display, NeutralValuesLeaveTheGeometryAlone) {
  const int cube = Cube("cube", 0, 10);
  ObjectDeform[cube].BendOptions = 8 | 4;
  ObjectDeform[cube].CurveMode = 8;
  EXPECT_FALSE(HasActiveDeform(cube));
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) PointDisplayX[p] = -99;
  Rebuild();
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) ExpectNear(Shown(p), Point(p), 0, "point");
  EXPECT_EQ(ObjectChanged[cube], 0);
}

TEST_F(Display, TaperAlongTheAxisKeepsTheLowerEndAndScalesTheUpper) {
  const int cube = Cube("cube", 0, 10);
  ObjectDeform[cube].CurveScale = 2;
  ObjectDeform[cube].CurveMode = 8;
  Rebuild();
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    const double factor = PointY[p] > 5 ? 2 : 1;
    EXPECT_NEAR(PointDisplayX[p], 5 + (PointX[p] - 5) * factor, 1e-9);
    EXPECT_NEAR(PointDisplayZ[p], 5 + (PointZ[p] - 5) * factor, 1e-9);
    EXPECT_NEAR(PointDisplayY[p], PointY[p], 1e-9);
  }
  // Recomputed from the reset copies: a second run gives the same result.
  const Coords3 once = Shown(ObjectLastPoint[cube]);
  Rebuild();
  EXPECT_EQ(Shown(ObjectLastPoint[cube]), once);
}

TEST_F(Display, TwistTurnsTheUpperEndAndKeepsTheLower) {
  const int cube = Cube("cube", 0, 10);
  ObjectDeform[cube].TwistAngle = 90;
  ObjectDeform[cube].TwistMode = 1;
  Rebuild();
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    if (PointY[p] < 5) {
      ExpectNear(Shown(p), Point(p), 1e-9, "lower end");
    } else {
      // The sign-reversed factor: +x goes towards -z... by -90 degrees.
      const double x = PointX[p] - 5, z = PointZ[p] - 5;
      const double a = -M_PI / 2;
      EXPECT_NEAR(PointDisplayX[p], 5 + std::cos(a) * x + std::sin(a) * z, 1e-9);
      EXPECT_NEAR(PointDisplayZ[p], 5 - std::sin(a) * x + std::cos(a) * z, 1e-9);
    }
  }
}

TEST_F(Display, BendTurnsBothHalvesOppositeWaysAndFlatObjectsMapSafely) {
  const int cube = Cube("cube", 0, 10);
  ObjectDeform[cube].BendScale = 1;
  ObjectDeform[cube].BendOptions = 8 | 4;
  Rebuild();
  double lowShift = 0, highShift = 0;
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    ASSERT_TRUE(std::isfinite(PointDisplayX[p]) && std::isfinite(PointDisplayY[p]));
    EXPECT_NEAR(PointDisplayZ[p], PointZ[p], 1e-9);  // the bend stays in the x-y plane
    (PointY[p] < 5 ? lowShift : highShift) += PointDisplayX[p] - PointX[p];
  }
  EXPECT_NEAR(lowShift, highShift, 1e-9);  // symmetric about the middle
  EXPECT_GT(std::fabs(lowShift), 1e-3);
  // A flat plate across the axis gets a lattice 2 units thick.
  const int plate = AddMesh("plate", {{0, 3, 0}, {10, 3, 0}, {0, 3, 10}}, {{0, 1, 2}});
  ResetObjectTracks(plate);
  ObjectDeform[plate].TwistAngle = 45;
  Rebuild();
  for (int p = ObjectFirstPoint[plate]; p <= ObjectLastPoint[plate]; ++p)
    EXPECT_TRUE(std::isfinite(PointDisplayX[p]) && std::isfinite(PointDisplayZ[p]));
}

TEST_F(Display, AChildLightRidesRigidlyAndTheSwitchTurnsItOff) {
  const int cube = Cube("cube", 0, 10);
  const int light = AddLight("lamp", 2);
  MakeChildOfRowAbove(light);
  ObjectDeform[cube].CurveScale = 3;
  ObjectDeform[cube].CurveMode = 8;
  ObjectCentre[light] = {10, 10, 5};
  Rebuild();
  // The upper end is three times as wide: a centre on the top edge moves out.
  EXPECT_NEAR(ObjectCentreDisplay[light][0], 5 + 5 * 3, 1e-9);
  DeformerDisplayOn = 0;
  Rebuild();
  EXPECT_EQ(ObjectCentreDisplay[light], ObjectCentre[light]);
  const int top = ObjectLastPoint[cube];
  ExpectNear(Shown(top), Point(top), 0, "switched off");
}

TEST_F(Display, AnAimedObjectPointsItsZAxisAtTheTarget) {
  const int aimer = Cube("aimer", 0, 10);
  const int target = Cube("target", 100, 102);
  MoveFrame(target, {0, 50, 30});
  ObjectRecords[aimer].AimOn = 1;
  ObjectRecords[aimer].AimTarget = target;
  Rebuild();
  const AxisFrame& f = ObjectAxisFrameDisplay[aimer];
  Coords3 z = {f[5][0] - f[6][0], f[5][1] - f[6][1], f[5][2] - f[6][2]};
  Coords3 v = {ObjectAxisFrame[target][6][0] - f[6][0], ObjectAxisFrame[target][6][1] - f[6][1],
               ObjectAxisFrame[target][6][2] - f[6][2]};
  NormalizeVector(z[0], z[1], z[2]);
  NormalizeVector(v[0], v[1], v[2]);
  ExpectNear(z, v, 1e-9, "+Z");
  // Yaw only: the compass direction follows, the tilt stays.
  ObjectRecords[aimer].AimVerticalAxisOnly = 1;
  Rebuild();
  const AxisFrame& g = ObjectAxisFrameDisplay[aimer];
  EXPECT_NEAR(g[5][1] - g[6][1], 0, 1e-9);
  const double heading = std::atan2(g[5][0] - g[6][0], g[5][2] - g[6][2]);
  EXPECT_NEAR(heading, std::atan2(v[0], v[2]), 1e-9);
  // A target straight above leaves the orientation alone.
  ObjectRecords[aimer].AimVerticalAxisOnly = 0;
  MoveFrame(target, {5 - ObjectAxisFrame[target][6][0], 0, 5 - ObjectAxisFrame[target][6][2]});
  Rebuild();
  ExpectNear(ObjectAxisFrameDisplay[aimer][5], ObjectAxisFrame[aimer][5], 1e-12, "straight above");
}

TEST_F(Display, PlaceableObjects) {
  const int cube = Cube("cube", 0, 10);
  const int ambient = AddLight("ambient", 0);
  const int spot = AddLight("spot", 3);
  EXPECT_FALSE(IsPlaceableObject(0));
  EXPECT_FALSE(IsPlaceableObject(ObjectCount + 1));
  EXPECT_FALSE(IsPlaceableObject(ambient));
  EXPECT_TRUE(IsPlaceableObject(spot));
  EXPECT_TRUE(IsPlaceableObject(cube));
}

}  // namespace
}  // namespace hv::testing
