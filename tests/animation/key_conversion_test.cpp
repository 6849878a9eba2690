// Keys of old project files: world frames turned into track keys, the
// move onto the first key, the one-frame shift and redundant keys.
#include <gtest/gtest.h>

#include <vector>

#include "../core/scene_fixture.h"
#include "animation/evaluation.h"
#include "animation/key_conversion.h"
#include "animation/keys.h"

namespace hv::testing {
namespace {

// Builds keys the way old projects hold them, as a world frame per key, and converts them with
// ConvertLoadedObjectKeys. The tests then read the resulting tracks and the object's new axis
// frame, points and box. Parents are converted before their children, whose rest frame is taken
// from the parent. Two tests call RemoveRedundantKeys directly on hand-filled tracks.
class KeyConversionTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    // Conversion leaves this at 0xff, so it is cleared for the next test.
    LoadedKeysShifted = 0;
    ReleaseLoadedKeyFrames();
  }
  void TearDown() override {
    ReleaseLoadedKeyFrames();
    SceneTest::TearDown();
  }
  // Keys 0..n of every track at the frames given, with world frames whose
  // axes are the unit axes (whole length 2) at the origins given.
  static void LoadOldKeys(int object, const std::vector<int>& frames, const std::vector<Coords3>& origins) {
    const int i = object - 1;
    const int n = int(frames.size()) - 1;
    for (int t = 0; t < 6; ++t) {
      // The count leaves out key 0, so it is also the number of the last key.
      KeyCount[t][i] = std::int16_t(n);
      for (int k = 0; k <= n; ++k) KeyFrame(t, i, k) = frames[std::size_t(k)];
    }
    KeyCount[6][i] = 0;
    for (int k = 0; k <= n; ++k) {
      LoadedKeyFrame& frame = LoadedKeyFrameOf(i, k);
      // Row 0 is the origin and rows 1 to 3 are the x, y and z axes.
      frame[0] = origins[std::size_t(k)];
      frame[1] = {2, 0, 0};
      frame[2] = {0, 2, 0};
      frame[3] = {0, 0, 2};
    }
  }
};

TEST_F(KeyConversionTest, TopLevelKeysFollowTheStoredFramesOneFrameLater) {
  const int cube = AddCube("cube", 0, 10);
  LoadOldKeys(cube, {0, 10, 20}, {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}});
  ConvertLoadedObjectKeys(cube);
  const int i = cube - 1;
  ASSERT_EQ(KeyCount[0][i], 3);
  // Key 0 stays at frame 0 and is repeated at frame 1. The old frames 10 and 20 move on by one,
  // which makes three counted keys out of two.
  const int frames[] = {0, 1, 11, 21};
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(KeyFrame(0, i, k), frames[k]);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 1), 0);  // frame 1 repeats key 0
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 2), 10);
  EXPECT_DOUBLE_EQ(KeyPosition(1, i, 3), 5);
  EXPECT_EQ(LoadedKeysShifted, 0xff);
  EXPECT_GE(LastFrame, 21);
  // Orientation and size never change: only key 0 remains of those tracks.
  EXPECT_EQ(KeyCount[1][i], 0);
  EXPECT_EQ(KeyCount[2][i], 0);
  EXPECT_DOUBLE_EQ(KeyScale(0, i, 0), 2);
  // The object stands on its first key, in the unit rest frame.
  EXPECT_NEAR(ObjectAxisFrame[cube][6][0], 0, 1e-9);
  // The cube was 10 long and has been shrunk to the key's axis length of 2.
  EXPECT_NEAR(ObjectAxisFrame[cube][1][0] - ObjectAxisFrame[cube][0][0], 2, 1e-9);
  EXPECT_NEAR(ObjectCentre[cube][1], 0, 1e-9);
  EXPECT_DOUBLE_EQ(ObjectRestAxisFrame[cube][1][0], 1);
  // Even rows are the minus ends of the axes and odd rows the plus ends, so row 4 is the minus end
  // of z.
  EXPECT_DOUBLE_EQ(ObjectRestAxisFrame[cube][4][2], -1);
}

TEST_F(KeyConversionTest, AChildsKeysAreItsOriginsInItsParentsFrames) {
  const int parent = AddCube("parent", 0, 10);
  const int child = AddCube("child", 0, 10);
  MakeChildOfRowAbove(child);
  ASSERT_EQ(ParentOfObject(child), parent);
  LoadOldKeys(parent, {0, 10}, {{100, 0, 0}, {200, 0, 0}});
  LoadOldKeys(child, {0, 10, 20}, {{110, 0, 0}, {205, 0, 0}, {230, 0, 0}});
  // The parent goes first: the child's rest frame must equal the parent's axis frame after the
  // parent has moved onto its own first key.
  ConvertLoadedObjectKeys(parent);
  ConvertLoadedObjectKeys(child);
  const int i = child - 1;
  ASSERT_EQ(KeyCount[0][i], 3);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 0), 10);
  // The old key 1 has become key 2: 205 - 200 = 5.
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 2), 5);
  // The parent has no key 2: its last key stands in.
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 3), 30);
  for (int row = 0; row < 7; ++row)
    for (int c = 0; c < 3; ++c)
      EXPECT_DOUBLE_EQ(ObjectRestAxisFrame[child][row][c], ObjectAxisFrame[parent][row][c]);
}

TEST_F(KeyConversionTest, ATurnedFirstKeyTurnsTheObjectOntoIt) {
  const int cube = AddCube("cube", 0, 10);
  LoadOldKeys(cube, {0}, {{3, 4, 5}});
  LoadedKeyFrame& first = LoadedKeyFrameOf(cube - 1, 0);
  // The x axis points along +y and the y axis along -x, a quarter turn about z.
  first[1] = {0, 2, 0};
  first[2] = {-2, 0, 0};
  ConvertLoadedObjectKeys(cube);
  const AxisFrame& frame = ObjectAxisFrame[cube];
  EXPECT_NEAR(frame[1][0] - frame[0][0], 0, 1e-9);
  EXPECT_NEAR(frame[1][1] - frame[0][1], 2, 1e-9);
  EXPECT_NEAR(frame[3][0] - frame[2][0], -2, 1e-9);
  EXPECT_NEAR(frame[6][0], 3, 1e-9);
  // The corner (10, 0, 0), 5, -5, -5 from the centre, scaled by 0.2 and
  // turned with the axes.
  const std::size_t p = std::size_t(ObjectFirstPoint[cube]) + 1;
  // Scaling gives (1, -1, -1), the turn makes it (1, 1, -1), and adding the origin (3, 4, 5) gives
  // (4, 5, 4).
  EXPECT_NEAR(PointX[p], 4, 1e-9);
  EXPECT_NEAR(PointY[p], 5, 1e-9);
  EXPECT_NEAR(PointZ[p], 4, 1e-9);
}

TEST_F(KeyConversionTest, TracksTheObjectCannotCarryEndEmpty) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  LoadOldKeys(camera, {0, 10}, {{0, 0, 0}, {5, 0, 0}});
  ConvertLoadedObjectKeys(camera);
  // A camera has no size to animate, so its scale track is emptied while the position track keeps
  // the repeated key and the later one.
  EXPECT_EQ(KeyCount[2][camera - 1], 0);
  EXPECT_EQ(KeyFrame(2, camera - 1, 0), 0);
  EXPECT_EQ(KeyCount[0][camera - 1], 2);
}

TEST_F(KeyConversionTest, ALightMovedOntoItsFirstKeyGetsACubeBox) {
  const int light = AddLight("lamp", LightLamp);
  ObjectAxisFrame[light] = {};
  for (int a = 0; a < 3; ++a) {
    ObjectAxisFrame[light][2 * a][a] = -1;
    ObjectAxisFrame[light][2 * a + 1][a] = 1;
  }
  // The box reaches out by the larger of the two radii: 40 - 50 = -10 and 40 + 50 = 90 in x, and
  // 50 in z.
  LightRecords[light].HaloRadius = 30;
  LightRecords[light].LightRadius = 50;
  LoadOldKeys(light, {0}, {{40, 0, 0}});
  ConvertLoadedObjectKeys(light);
  EXPECT_NEAR(ObjectCentre[light][0], 40, 1e-9);
  EXPECT_NEAR(ObjectBox[light][0], -10, 1e-9);
  EXPECT_NEAR(ObjectBox[light][1], 90, 1e-9);
  EXPECT_NEAR(ObjectBox[light][5], 50, 1e-9);
}

TEST_F(KeyConversionTest, RunsOfEqualKeysKeepTheirEnds) {
  struct Case {
    std::vector<double> x;  // keys 1.. after key 0 at x = 0
    std::vector<double> kept;
  };
  // A run inside the track needs both ends to hold its value until the next change. A run at the
  // end needs only its first key, since the last key is held anyway. Keys equal to key 0 all go.
  const Case cases[] = {{{5, 7, 7, 7}, {5, 7}},
                        {{5, 7, 7, 9}, {5, 7, 7, 9}},
                        {{5, 7, 7, 7, 9}, {5, 7, 7, 9}},
                        {{0, 0}, {}}};
  const int cube = AddCube("cube", 0, 10);
  const int i = cube - 1;
  for (const Case& c : cases) {
    KeyCount[0][i] = std::int16_t(c.x.size());
    KeyPosition(0, i, 0) = 0;
    for (std::size_t k = 0; k < c.x.size(); ++k) {
      KeyFrame(0, i, int(k) + 1) = 10 * (int(k) + 1);
      KeyPosition(0, i, int(k) + 1) = c.x[k];
    }
    RemoveRedundantKeys(cube, 0);
    ASSERT_EQ(KeyCount[0][i], int(c.kept.size()));
    for (std::size_t k = 0; k < c.kept.size(); ++k) EXPECT_DOUBLE_EQ(KeyPosition(0, i, int(k) + 1), c.kept[k]);
  }
}

TEST_F(KeyConversionTest, OnlyOnOffKeysThatSwitchRemain) {
  const int cube = AddCube("cube", 0, 10);
  const int i = cube - 1;
  // Key 1 repeats key 0 and key 3 repeats key 2, which leaves the switch to off at 20 and to on at
  // 40.
  const std::uint8_t states[] = {1, 1, 0, 0, 1};
  KeyCount[4][i] = 4;
  for (int k = 0; k <= 4; ++k) {
    KeyOnOff(i, k) = states[k];
    KeyFrame(4, i, k) = 10 * k;
  }
  RemoveRedundantKeys(cube, 4);
  ASSERT_EQ(KeyCount[4][i], 2);
  EXPECT_EQ(KeyOnOff(i, 1), 0);
  EXPECT_EQ(KeyFrame(4, i, 1), 20);
  EXPECT_EQ(KeyOnOff(i, 2), 1);
  EXPECT_EQ(KeyFrame(4, i, 2), 40);
}

}  // namespace
}  // namespace hv::testing
