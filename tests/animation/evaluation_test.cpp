// The evaluation at a frame: placement from keys in tree order, scale,
// base states and skinning.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "anim_fixture.h"
#include "animation/bones.h"
#include "animation/skinning.h"
#include "animation/display_geometry.h"
#include "core/camera_angles.h"

namespace hv::testing {
namespace {

using Evaluation = AnimTest;

// Poses objects at a frame, stores keys from that pose, jumps to other frames and compares the
// resulting points with frame-0 points turned, moved or scaled by hand. The tests work on global
// scene arrays: CurrentFrame decides where keys land, so it is set before SetKeysAtCurrentFrame.
// Evaluation starts from the frame-0 points, so repeated jumps do not pile up. The skinning tests
// add weights through which a bone drags points of the skin above it in the tree.
TEST_F(Evaluation, AChildFollowsItsParentsQuarterTurn) {
  const int parent = Cube("parent", 0, 10);
  const int child = Cube("child", 20, 30);
  MakeChildOfRowAbove(child);
  const Coords3 pivot = ObjectAxisFrame[parent][6];
  CurrentFrame = 10;
  TurnFrameAboutY(parent, 90, pivot);
  // The second argument is a mask with one bit per track: 1 keys position, 2 rotation, 4 scale.
  SetKeysAtCurrentFrame(parent, 2, true);
  GoTo(10);
  for (int p = ObjectFirstPoint[child]; p <= ObjectLastPoint[child]; ++p)
    ExpectNear(Point(p), TurnedAboutY(Frame0Point(p), 90, pivot), 1e-9, "child point");
  for (int p = ObjectFirstPoint[parent]; p <= ObjectLastPoint[parent]; ++p)
    ExpectNear(Point(p), TurnedAboutY(Frame0Point(p), 90, pivot), 1e-9, "parent point");
  // Half way the child has turned by the share of the interval.
  GoTo(5);
  const int p0 = ObjectFirstPoint[child];
  // Key 0 counts as frame 1, so the interval to frame 10 is 9 and frame 5 is offset 4: 90 * 4 / 9
  // = 40 degrees.
  ExpectNear(Point(p0), TurnedAboutY(Frame0Point(p0), 40, pivot), 1e-9, "frame 5");
  // The child's own keys ride on the turned rest frame.
  CurrentFrame = 10;
  // The last jump left the pose of frame 5. Evaluating at 10 first brings the child's axis frame
  // to the parent's full turn, so the key records only the lift of 7.
  EvaluateAnimationAtCurrentFrame();
  MoveFrame(child, {0, 7, 0});
  SetKeysAtCurrentFrame(child, 1, true);
  GoTo(10);
  const Coords3 turned = TurnedAboutY(Frame0Point(p0), 90, pivot);
  ExpectNear(Point(p0), {turned[0], turned[1] + 7, turned[2]}, 1e-9, "lifted");
  // Frame 0 restores every base state and marks everything changed.
  GoTo(0);
  // The tolerance of 0 demands the very same numbers back, not a pose recomputed with rounding.
  for (int p = ObjectFirstPoint[parent]; p <= ObjectLastPoint[child]; ++p) ExpectNear(Point(p), Frame0Point(p), 0, "base");
  EXPECT_EQ(ObjectChanged[parent], 1);
  EXPECT_EQ(ObjectChanged[child], 1);
}

TEST_F(Evaluation, RepeatedEvaluationsAndTranslationsAreExact) {
  const int cube = Cube("cube", 0, 10);
  CurrentFrame = 8;
  MoveFrame(cube, {3, 4, 5});
  SetKeysAtCurrentFrame(cube, 1, true);
  GoTo(8);
  // No turn: the points are the frame-0 points plus the pivot move, exactly.
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    EXPECT_EQ(PointX[p], PointFrame0X[p] + 3);
    EXPECT_EQ(PointY[p], PointFrame0Y[p] + 4);
    EXPECT_EQ(PointZ[p], PointFrame0Z[p] + 5);
  }
  const Coords3 before = Point(ObjectFirstPoint[cube]);
  // A second jump to the same frame must not add the move again.
  GoTo(8);
  EXPECT_EQ(Point(ObjectFirstPoint[cube]), before);
  EXPECT_EQ(ObjectCentre[cube], (Coords3{8, 9, 10}));
}

TEST_F(Evaluation, ScaleKeysScaleTheObjectAndMoveShapeChildren) {
  const int parent = Cube("parent", 0, 10);
  const int child = Cube("child", 20, 30);
  MakeChildOfRowAbove(child);
  CurrentFrame = 10;
  AxisFrame& f = ObjectAxisFrame[parent];
  f[1][0] = f[0][0] + 20;  // x axis twice as long
  SetKeysAtCurrentFrame(parent, 4, true);
  GoTo(10);
  const Coords3 pivot = ObjectAxisFrame[parent][6];
  const int p = ObjectFirstPoint[parent] + 1;  // x = 10
  // With the pivot at x = 5, the corner at x = 10 lands on 5 + 2 * (10 - 5) = 15.
  EXPECT_NEAR(PointX[p], pivot[0] + 2 * (PointFrame0X[p] - pivot[0]), 1e-9);
  const int c = ObjectFirstPoint[child];
  // The child has no scale key of its own. Its points still spread from the parent's pivot, not
  // from its own.
  EXPECT_NEAR(PointX[c], pivot[0] + 2 * (PointFrame0X[c] - pivot[0]), 1e-9);
  // A scale key equal to the base within 1e-9 and a zero scale do nothing.
  KeyScale(0, parent - 1, 1) = KeyScale(0, parent - 1, 0) + 1e-10;
  GoTo(10);
  EXPECT_EQ(PointX[p], PointFrame0X[p]);
  KeyScale(0, parent - 1, 1) = 0;
  GoTo(10);
  EXPECT_EQ(PointX[p], PointFrame0X[p]);
}

TEST_F(Evaluation, StepCurrentFrameStaysInsideTheFrames) {
  Cube("cube", 0, 10);
  CurrentFrame = 9998;
  // A step that would leave the range is refused whole, not clamped: 9998 + 5 passes 9999, so the
  // frame stays. The step of 1 fits and takes LastFrame along.
  StepCurrentFrame(5);
  EXPECT_EQ(CurrentFrame, 9998);
  StepCurrentFrame(1);
  EXPECT_EQ(CurrentFrame, 9999);
  EXPECT_EQ(LastFrame, 9999);
  CurrentFrame = 2;
  StepCurrentFrame(-3);
  EXPECT_EQ(CurrentFrame, 2);
  // The interval is 1000 / fps cut to whole milliseconds, so 30 gives 33 and 16 gives 62. Rates of
  // 0 and below count as 1 frame per second, and 900 ends at the lower limit of 20 ms.
  for (const auto& [fps, ms] : std::vector<std::pair<int, int>>{{25, 40}, {30, 33}, {16, 62}, {0, 1000}, {-4, 1000}, {900, 20}})
    EXPECT_EQ(PlaybackIntervalMs(fps), ms) << fps;
}

TEST_F(Evaluation, TheCamerasBaseStateKeepsItsAnglesAndItsPlace) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  const std::int16_t cameraBefore = CurrentCamera;
  const std::array<double, 3> anglesBefore{CameraAngle1, CameraAngle2, CameraAngle3};
  const std::array<double, 3> baseBefore = CameraAngle0;
  // The angles belong to the current camera, so the new object must be that camera before its base
  // state is stored.
  CurrentCamera = std::int16_t(camera);
  ObjectCentre[camera] = {1, 2, 3};
  CameraAngle1 = 10;
  CameraAngle2 = -20;
  CameraAngle3 = 179.5;
  StoreObjectBaseState(camera);
  EXPECT_EQ(CameraAngle0, (std::array<double, 3>{179.5, -20, 10})) << "kept in reverse order";
  // Turned and moved at frame 5, then back to the modelling state.
  CurrentFrame = 5;
  CameraAngle1 = CameraAngle2 = CameraAngle3 = 45;
  ObjectCentre[camera] = {7, 8, 9};
  RestoreObjectBaseState(camera);
  EXPECT_EQ(CameraAngle1, 10);
  EXPECT_EQ(CameraAngle2, -20);
  EXPECT_EQ(CameraAngle3, 179.5);
  EXPECT_EQ(ObjectCentre[camera], (Coords3{1, 2, 3}));
  // Another object's base state leaves the camera's angles alone.
  const int cube = Cube("cube", 0, 10);
  CameraAngle1 = 45;
  StoreObjectBaseState(cube);
  // The stored base still holds 10 for the first angle. Had restoring the cube touched the camera,
  // the 45 would have been overwritten.
  RestoreObjectBaseState(cube);
  EXPECT_EQ(CameraAngle1, 45);
  EXPECT_EQ(CameraAngle0[2], 10);
  // These globals are not tied to the camera made here, so the test puts back what it found.
  CurrentCamera = cameraBefore;
  CameraAngle1 = anglesBefore[0];
  CameraAngle2 = anglesBefore[1];
  CameraAngle3 = anglesBefore[2];
  CameraAngle0 = baseBefore;
}

// Sets up a skin cube with a bone cube as its child. The bone's record names the skin, and
// UpdateBoneSkinFlags must run after that record is filled because the skin's flags follow from
// it. The joint is the bone's origin, about which TurnBoneAt turns.
class Skinning : public AnimTest {
 public:
  int skin_ = 0, bone_ = 0;
  Coords3 joint_{};
  void SetUp() override {
    AnimTest::SetUp();
    skin_ = Cube("skin", 0, 10);
    bone_ = Cube("bone", 20, 22);
    MakeChildOfRowAbove(bone_);
    ObjectRecords[bone_].BoneKind = 2;
    ObjectRecords[bone_].BoneSkin = skin_;
    UpdateBoneSkinFlags();
    joint_ = ObjectAxisFrame[bone_][6];
  }
  void TurnBoneAt(int frame, double degrees) {
    CurrentFrame = frame;
    TurnFrameAboutY(bone_, degrees, joint_);
    SetKeysAtCurrentFrame(bone_, 2, true);
  }
};

TEST_F(Skinning, WeightsMoveBoundPointsByTheirShare) {
  EXPECT_EQ(ObjectRecords[skin_].IsSkin, 1);
  EXPECT_EQ(ObjectKinLock[skin_], 1);
  EXPECT_EQ(SkinOfBone(bone_), skin_);
  const int full = ObjectFirstPoint[skin_], half = full + 1, free = full + 2;
  // Weights are whole numbers with 32767 as the full share.
  SetBonePoints(bone_, {{full, 32767}, {half, 16384}});
  TurnBoneAt(10, 90);
  GoTo(10);
  const Coords3 target = TurnedAboutY(Frame0Point(full), 90, joint_);
  ExpectNear(Point(full), target, 1e-9, "full weight");
  const Coords3 q = TurnedAboutY(Frame0Point(half), 90, joint_);
  // 16384 is slightly more than half of 32767. Writing 0.5 here would miss by more than the 1e-9
  // tolerance.
  const double w = 16384.0 / 32767;
  const Coords3 p0 = Frame0Point(half);
  // The point slides along the straight line between its rest place and its fully turned place. It
  // does not follow the arc by half the angle. A turn about y leaves the height alone.
  ExpectNear(Point(half), {p0[0] + (q[0] - p0[0]) * w, p0[1], p0[2] + (q[2] - p0[2]) * w}, 1e-9, "half weight");
  ExpectNear(Point(free), Frame0Point(free), 0, "unbound");
  // A bone that has not moved relative to its skin leaves the skin alone.
  GoTo(1);
  ExpectNear(Point(full), Frame0Point(full), 1e-9, "frame 1");
}

TEST_F(Skinning, EffectiveWeightsShareAnOverfullPoint) {
  const int second = Cube("bone 2", 40, 42);
  MakeChildOfRowAbove(second);
  // Depth 1 hangs the second bone directly under the skin, beside the first bone and not below it.
  ObjectTreeDepth[0][ListPositionOfObject(second)] = 1;
  ObjectRecords[second].BoneKind = 2;
  ObjectRecords[second].BoneSkin = skin_;
  const int p = ObjectFirstPoint[skin_];
  struct Case {
    std::int16_t a, b, expectA, expectB;
  };
  // Weights adding up to more than 32767 are scaled to fit: 30000 + 10000 gives 30000 * 32767 /
  // 40000 = 24575.25 and 8191.75. A sum of 32000 stays as it is.
  for (const Case& c : {Case{20000, 20000, 16384, 16384}, Case{16000, 16000, 16000, 16000}, Case{30000, 10000, 24575, 8192}}) {
    SetBonePoints(bone_, {{p, c.a}});
    SetBonePoints(second, {{p, c.b}});
    EXPECT_NEAR(BoundEffectiveWeight(bone_, 0) * 32767, c.expectA, 0.5) << c.a << "+" << c.b;
    EXPECT_NEAR(BoundEffectiveWeight(second, 0) * 32767, c.expectB, 0.5) << c.a << "+" << c.b;
  }
  // Entries outside the skin are dropped, and a list naming an offset
  // beyond the skin (from a file) binds nothing.
  SetBonePoints(bone_, {{ObjectFirstPoint[bone_], 32767}});
  EXPECT_EQ(ObjectRecords[bone_].BonePointCount, 0);
  EXPECT_EQ(ObjectRecords[bone_].BonePointList, 0);
  SetBonePoints(bone_, {{p, 32767}});
  // The cube's eight corners have offsets 0 to 7, so 8 is the first one outside. It is written
  // straight into the block because SetBonePoints would filter it out.
  std::int32_t outside = 8;
  std::memcpy(BonePointBlock(ObjectRecords[bone_].BonePointList), &outside, 4);
  EXPECT_EQ(BoundSkinPoint(bone_, 0), 0);
}

// Runs without a fixture, so it fills object record 1 by hand and has to clear it and ObjectCount
// again at the end.
TEST(BoneFalloff, CurvesReachOneInsideAndZeroAtTheOuterRadius) {
  ObjectCount = 1;
  ObjectRecords[1].BoneInnerRadius = 10;
  ObjectRecords[1].BoneOuterRadius = 20;
  for (int curve = 0; curve <= 3; ++curve) {
    ObjectRecords[1].BoneFalloff = static_cast<std::uint8_t>(curve);
    EXPECT_EQ(FalloffWeight(1, 10), 1) << curve;
    EXPECT_NEAR(FalloffWeight(1, 20), 0, 1e-12) << curve;
    EXPECT_EQ(FalloffWeight(1, 20.5), 0) << curve;
  }
  ObjectRecords[1].BoneFalloff = 3;
  EXPECT_DOUBLE_EQ(FalloffWeight(1, 15), 0.5);
  // With equal radii there is no falloff band left, and a point inside still gets the full weight.
  ObjectRecords[1].BoneInnerRadius = 20;
  EXPECT_EQ(FalloffWeight(1, 19.9), 1);
  ObjectRecords[1] = ObjectRecord{};
  ObjectCount = 0;
}

}  // namespace
}  // namespace hv::testing
