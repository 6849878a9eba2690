// Ease profiles, the key pair around a frame and the transform-track
// interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../core/scene_fixture.h"
#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"

namespace hv::testing {
namespace {

struct EaseCase {
  int interval;
  double a, b;
  std::vector<double> expected;  // offsets 0..interval
};

TEST(EaseProfile, FixedFramesFollowTheTable) {
  const EaseCase cases[] = {
      {4, 0, 0, {0, 0.25, 0.5, 0.75, 1}},
      {4, 1, 0, {0, 0.083333, 0.333333, 0.666667, 1}},
      {4, 1, -1, {0, 0.125, 0.5, 0.875, 1}},
      {4, -1, 0, {0, 0.35, 0.6, 0.8, 1}},
  };
  for (const EaseCase& c : cases)
    for (int d = 0; d <= c.interval; ++d)
      EXPECT_NEAR(EaseProfile(true, c.a, c.b, d, c.interval), c.expected[std::size_t(d)], 1e-6)
          << "eases " << c.a << "," << c.b << " offset " << d;
  EXPECT_NEAR(EaseProfile(true, 0.5, -0.5, 1, 10), 0.084, 1e-9);
  EXPECT_NEAR(EaseProfile(true, 0.5, -0.5, 5, 10), 0.5, 1e-9);
  EXPECT_NEAR(EaseProfile(true, 0.5, -0.5, 9, 10), 0.916, 1e-9);
}

TEST(EaseProfile, EdgesNeverLeaveTheInterval) {
  for (int d : {0, 3, 17}) EXPECT_EQ(EaseProfile(true, 0.3, 0.2, d, 0), 1.0);
  EaseProfile(true, 0, 0, 0, 5);
  EXPECT_EQ(EaseProfileCache.Half1, 2);
  EXPECT_EQ(EaseProfileCache.Half2, 3);
  // Odd intervals with opposite full eases would overshoot the keys.
  for (int n : {3, 5, 7})
    for (int d = 0; d <= n; ++d) {
      const double t = EaseProfile(true, 1, -1, d, n);
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, 1.0) << "interval " << n << " offset " << d;
    }
  // Eases from a file beyond -1..1 are taken as the limits.
  EXPECT_DOUBLE_EQ(EaseProfile(true, 7, -9, 1, 4), EaseProfile(true, 1, -1, 1, 4));
  // A cached call reuses the last recomputed shape.
  const double fresh = EaseProfile(true, 1, 0, 3, 4);
  EaseProfile(true, 0, 0, 1, 8);
  EaseProfile(true, 1, 0, 1, 4);
  EXPECT_DOUBLE_EQ(EaseProfile(false, 1, 0, 3, 4), fresh);
}

class KeyInterpolation : public SceneTest {
 public:
  void TearDown() override {
    CurrentFrame = 0;
    SceneTest::TearDown();
  }
  int cube_ = 0;
  void SetUp() override {
    SceneTest::SetUp();
    cube_ = AddCube("cube", 0, 10);
    ResetObjectTracks(cube_);
  }
  // A position key at the frame with the cube's origin moved to x.
  void PositionKey(int frame, double x) {
    CurrentFrame = frame;
    const double dx = x - ObjectAxisFrame[cube_][6][0];
    for (Coords3& row : ObjectAxisFrame[cube_]) row[0] += dx;
    SetKeysAtCurrentFrame(cube_, 1, true);
  }
  double XAt(int frame) { return InterpolatePathAtFrame(cube_, frame, false, true).Position[0]; }
};

TEST_F(KeyInterpolation, KeyZeroCountsAsFrameOne) {
  PositionKey(5, 45);  // key 0 at x = 5
  EXPECT_DOUBLE_EQ(XAt(1), 5);
  EXPECT_DOUBLE_EQ(XAt(2), 5 + 40 * 0.25);  // offset 1 of 4
  EXPECT_DOUBLE_EQ(XAt(4), 5 + 40 * 0.75);  // offset 3 of 4
  EXPECT_DOUBLE_EQ(XAt(5), 45);
  EXPECT_DOUBLE_EQ(XAt(80), 45);  // after the last key
  const KeyPair k = SurroundingKeys(0, cube_ - 1, 3);
  EXPECT_EQ(k.A, 0);
  EXPECT_EQ(k.B, 1);
  EXPECT_EQ(k.Interval, 4);
  EXPECT_EQ(k.Offset, 2);
}

TEST_F(KeyInterpolation, AKeyAtFrameOneIsShownThere) {
  PositionKey(1, 25);
  PositionKey(11, 125);
  EXPECT_DOUBLE_EQ(XAt(1), 25);
  EXPECT_DOUBLE_EQ(XAt(6), 75);
}

TEST_F(KeyInterpolation, SplineOfTwoKeysIsStraightAndNearKeysSnap) {
  PositionKey(10, 105);
  KeyPathSpline(cube_ - 1, 0) = KeyPathSpline(cube_ - 1, 1) = 100;
  EXPECT_DOUBLE_EQ(XAt(5), 5 + 100 * 4.0 / 9);
  // Three keys with full spline weight bend through the middle key.
  PositionKey(20, 5);
  for (int k = 0; k <= 2; ++k) KeyPathSpline(cube_ - 1, k) = 100;
  const double curved = XAt(15);
  const double straight = 105 + (5 - 105) * 0.5;
  EXPECT_GT(curved, straight);  // the curve overshoots the chord towards the peak
  // Keys closer than 1e-7 give the later key whatever the weight.
  KeyPosition(0, cube_ - 1, 2) = KeyPosition(0, cube_ - 1, 1) + 5e-8;
  KeyPosition(1, cube_ - 1, 2) = KeyPosition(1, cube_ - 1, 1);
  KeyPosition(2, cube_ - 1, 2) = KeyPosition(2, cube_ - 1, 1);
  EXPECT_DOUBLE_EQ(XAt(15), KeyPosition(0, cube_ - 1, 2));
}

TEST_F(KeyInterpolation, RotationTurnsByTheEasedShareOfTheKeysAngle) {
  // The cube turned 90 degrees about +y at frame 10.
  CurrentFrame = 10;
  AxisFrame& f = ObjectAxisFrame[cube_];
  const Coords3 c = f[6];
  for (Coords3& row : f) {
    const double x = row[0] - c[0], z = row[2] - c[2];
    row[0] = c[0] + z;
    row[2] = c[2] - x;
  }
  SetKeysAtCurrentFrame(cube_, 2, true);
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube_ - 1, 1)), M_PI / 2, 1e-9);
  const PathState end = InterpolatePathAtFrame(cube_, 10, true, false);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(end.Rows[r][k], f[2 * r + 1][k] - f[2 * r][k], 1e-9) << "row " << r;
  // Frame 5 is offset 4 of 9: the x axis has turned by 40 degrees.
  const PathState mid = InterpolatePathAtFrame(cube_, 5, true, false);
  const double angle = std::atan2(-mid.Rows[0][2], mid.Rows[0][0]) * 180 / M_PI;
  EXPECT_NEAR(std::fabs(angle), 40, 1e-6);
  // A key between the two lies on the turn: the later angle is split.
  CurrentFrame = 4;
  const PathState at4 = InterpolatePathAtFrame(cube_, 4, true, false);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) f[2 * r + 1][k] = f[2 * r][k] + at4.Rows[r][k];
  SetKeysAtCurrentFrame(cube_, 2, false);
  ASSERT_EQ(KeyCount[1][cube_ - 1], 2);
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube_ - 1, 1)) + std::fabs(KeyRotationAngle(cube_ - 1, 2)), M_PI / 2, 1e-9);
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube_ - 1, 1)), M_PI / 2 * 3 / 9, 1e-9);
  // A turn below 1e-9 keeps the earlier key's rows.
  KeyRotationAngle(cube_ - 1, 2) = 1e-10;
  const PathState still = InterpolatePathAtFrame(cube_, 7, true, false);
  const PathState at4b = InterpolatePathAtFrame(cube_, 4, true, false);
  EXPECT_EQ(still.Rows, at4b.Rows);
}

TEST_F(KeyInterpolation, ScaleFollowsTheEasedKeys) {
  CurrentFrame = 10;
  ObjectAxisFrame[cube_][1][0] += 10;  // x axis 10 -> 20 long
  SetKeysAtCurrentFrame(cube_, 4, true);
  KeyEase(1, 2, cube_ - 1, 0) = 100;
  EXPECT_DOUBLE_EQ(InterpolateScaleAtFrame(cube_, 1)[0], 10);
  const double t = EaseProfile(true, 1, 0, 4, 9);
  EXPECT_DOUBLE_EQ(InterpolateScaleAtFrame(cube_, 5)[0], 10 + 10 * t);
  EXPECT_DOUBLE_EQ(InterpolateScaleAtFrame(cube_, 12)[0], 20);
}

}  // namespace
}  // namespace hv::testing
