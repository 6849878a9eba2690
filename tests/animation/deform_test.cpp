// The display pipeline: lattice deformers and aim-at-target on the display
// copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim_fixture.h"
#include "animation/animation_modes.h"
#include "animation/deform.h"
#include "animation/display_geometry.h"
#include "core/particle_systems.h"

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

// A particle instance of two copies of a small triangle: each copy is
// turned about its own pivot until its z axis points at the target's
// pivot; a copy right under the target keeps its orientation, and no state
// point but the axes changes.
TEST_F(Display, ParticleCopiesEachTurnTheirZAxisTowardsTheTarget) {
  constexpr int Shape = 3, Block = Shape + CopyStatePoints;
  const Coords3 pivots[2] = {{0, 0, 0}, {200, 0, 300}};
  std::vector<Point3> points;
  for (const Coords3& o : pivots) {
    points.push_back({o[0], o[1], o[2] + 10});
    points.push_back({o[0] + 4, o[1], o[2]});
    points.push_back({o[0], o[1] + 4, o[2]});
    points.push_back({1, 1, 0});  // life
    points.push_back({o[0], o[1], o[2]});
    points.push_back({1, 0, 0});
    points.push_back({0, 1, 0});
    points.push_back({0, 0, 1});
    for (int k = 5; k < CopyStatePoints; ++k) points.push_back({double(k), 0.5, 7});
  }
  points.push_back({2, Block, 0});
  for (int k = 1; k < ObjectStatePoints; ++k) points.push_back({0, 0, 0});
  const int copies = AddMesh("POB_1", points, {{0, 1, 2}, {Block, Block + 1, Block + 2}});
  ObjectIsParticleInstance[copies] = 1;
  const int target = AddCube("target", 195, 205, 80, 90, 295, 305);
  const Coords3 aim = ObjectAxisFrameDisplay[target][6];
  ASSERT_NEAR(aim[0], 200, 1e-9);
  const int first = ObjectFirstPoint[copies];
  std::vector<Coords3> before;
  for (int p = first; p <= ObjectLastPoint[copies]; ++p) before.push_back(Shown(p));

  AimParametricObject(copies, target);
  auto distance = [](const Coords3& a, const Coords3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  };
  // Copy 1 now looks at the target along its z axis, turned rigidly.
  const int state = first + Shape;
  Coords3 z = Shown(state + CopyAxisZPoint), v = {aim[0], aim[1], aim[2]};
  NormalizeVector(v[0], v[1], v[2]);
  ExpectNear(z, v, 1e-9, "copy 1 z axis");
  ExpectNear(Shown(state + CopyPivotPoint), pivots[0], 0, "pivot");
  Coords3 tip = Shown(first);
  ExpectNear({tip[0] / 10, tip[1] / 10, tip[2] / 10}, v, 1e-9, "the point on the z axis");
  for (int p = 0; p < Shape; ++p)
    EXPECT_NEAR(distance(Shown(first + p), pivots[0]), distance(before[std::size_t(p)], pivots[0]), 1e-9);
  const Coords3 x = Shown(state + 2), y = Shown(state + 3);
  EXPECT_NEAR(x[0] * z[0] + x[1] * z[1] + x[2] * z[2], 0, 1e-9) << "the axes stay square";
  EXPECT_NEAR(y[0] * z[0] + y[1] * z[1] + y[2] * z[2], 0, 1e-9);
  // Copy 2 stands right under the target: nothing turns.
  for (int p = first + Block; p < first + 2 * Block; ++p)
    ExpectNear(Shown(p), before[std::size_t(p - first)], 1e-12, "copy under the target");
  // Lives, speeds and the object state points are not directions.
  for (int j = 0; j < 2; ++j)
    for (int k : {0, 1, 5, 6, 7, 8, 9, 10}) {
      const int p = first + j * Block + Shape + k;
      ExpectNear(Shown(p), before[std::size_t(p - first)], 0, "state point");
    }
  ExpectNear(Shown(first + 2 * Block), {2, Block, 0}, 0, "object state point 0");
  // The box spans the copies' shape points only (the state points hold
  // values far outside it).
  Bounds6 want = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  for (int j = 0; j < 2; ++j)
    for (int p = 0; p < Shape; ++p) {
      const Coords3 q = Shown(first + j * Block + p);
      for (int a = 0; a < 3; ++a) {
        want[std::size_t(2 * a)] = std::min(want[std::size_t(2 * a)], q[std::size_t(a)]);
        want[std::size_t(2 * a + 1)] = std::max(want[std::size_t(2 * a + 1)], q[std::size_t(a)]);
      }
    }
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(ObjectBoxDisplay[copies][std::size_t(k)], want[std::size_t(k)], 1e-9) << k;
  EXPECT_NEAR(ObjectCentreDisplay[copies][2], (want[4] + want[5]) / 2, 1e-9);
  ObjectIsParticleInstance[copies] = 0;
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
