// Value tracks at the current frame: kinds of interpolation, colour maps
// and the per-kind operations.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "animation/value_tracks.h"
#include "core/camera_angles.h"
#include "environment/background.h"
#include "environment/lights.h"

namespace hv::testing {
namespace {

using ValueTracks = AnimTest;

std::array<std::uint8_t, 120> Map(std::initializer_list<int> bytes) {
  std::array<std::uint8_t, 120> m{};
  int i = 0;
  for (int b : bytes) m[std::size_t(i++)] = static_cast<std::uint8_t>(b);
  return m;
}

TEST(ColourMaps, BlendStopsAndMergeEqualPositions) {
  std::array<std::uint8_t, 120> out{};
  // 2 stops against 4: the short map's last stop stands for its stops 3, 4.
  const auto p = Map({2, 0, 0, 0, 100, 255, 255, 255});
  const auto q = Map({4, 10, 10, 10, 20, 20, 20, 20, 60, 60, 60, 60, 100, 100, 100, 100});
  BlendColourMaps(p.data(), 30, q.data(), 30, 0.5, out);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[4], 60);   // (100 + 20) / 2
  EXPECT_EQ(out[5], 138);  // (255 + 20) / 2 = 137.5 -> 138 (even)
  EXPECT_EQ(out[12], 100);
  // Positions 11 and 12 at t = 0.5 give 12 (the sum rounds as a whole).
  const auto a = Map({2, 0, 0, 0, 11, 0, 0, 0});
  const auto b = Map({2, 0, 0, 0, 12, 0, 0, 0});
  BlendColourMaps(a.data(), 30, b.data(), 30, 0.5, out);
  EXPECT_EQ(out[4], 12);
  // Two stops landing on one position merge into the later one.
  const auto c = Map({3, 1, 1, 1, 50, 2, 2, 2, 50, 3, 3, 3});
  BlendColourMaps(c.data(), 30, c.data(), 30, 0, out);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[4], 50);
  EXPECT_EQ(out[5], 3);
  // A count byte beyond the block's capacity is held to it.
  auto wild = Map({200});
  BlendColourMaps(wild.data(), 10, wild.data(), 10, 0.5, out);
  EXPECT_LE(out[0], 10);
}

TEST_F(ValueTracks, CameraZoomAndLightValuesFollowTheKeys) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  CameraZoom = 100;
  ResetObjectTracks(camera);
  CameraZoom = 200;
  CurrentFrame = 10;
  SetKeysAtCurrentFrame(camera, 8, true);
  for (const auto& [frame, zoom] : std::vector<std::pair<int, double>>{{1, 100}, {5, 100 + 100 * 4.0 / 9}, {10, 200}, {30, 200}}) {
    GoTo(frame);
    EXPECT_NEAR(CameraZoom, zoom, 1e-9) << frame;
  }

  const int lamp = AddLight("lamp", 2);
  ResetObjectTracks(lamp);
  const int index = lamp - 1;
  KeyCount[3][index] = 1;
  KeyFrame(3, index, 1) = 11;  // interval 10 from frame 1
  KeyKindShorts(5, index, 0) = 170;
  KeyKindShorts(5, index, 1) = -170;
  KeyKindColours(3, index, 0) = 11;
  KeyKindColours(3, index, 1) = 12;
  GoTo(6);
  EXPECT_EQ(LightRecords[lamp].StarAngle, 180);  // the short way across 180
  EXPECT_EQ(LightRecords[lamp].LightMaxDistance, 11);  // 11 + round(0.5) = 11
}

TEST_F(ValueTracks, TheColourRangeAngleTurnsTheShortWayAndTheRainCountRoundsItsStep) {
  const int background = AddMesh("background", {}, {}, KindBackground);
  BackgroundObject = std::int16_t(background);
  ResetObjectTracks(background);
  const int index = background - 1;
  KeyCount[3][index] = 1;
  KeyFrame(3, index, 1) = 11;  // frame 6 lies half way
  struct Case {
    double angleA, angleB, countA, countB;
    double angle;
    int count;
  };
  const Case cases[] = {
      {170, -170, 100, 201, 180, 150},  // across 180, not through 0; 100 + round(50.5)
      {-170, 170, 201, 100, 180, 151},  // 201 + round(-50.5), halves to even
      {10, 30, 100.4, 201.4, 20, 151},  // 100 + round(50.7)
      {-20, 40, 7, 7, 10, 7},
  };
  for (const Case& c : cases) {
    KeyBackgroundReals(6, 0) = c.angleA;
    KeyBackgroundReals(6, 1) = c.angleB;
    KeyBackgroundReals(26, 0) = c.countA;
    KeyBackgroundReals(26, 1) = c.countB;
    GoTo(6);
    EXPECT_NEAR(std::fabs(BackgroundGradientAngle), c.angle, 1e-9) << c.angleA << " to " << c.angleB;
    EXPECT_EQ(BackgroundSettings.PrecipitationCount, c.count) << c.countA << " to " << c.countB;
  }
}

TEST_F(ValueTracks, AColourMapFromAFileFitsItsKey) {
  const int lamp = AddLight("ambient", 0);
  for (int count : {30, 0}) {
    ObjectColourMap[lamp].fill(7);
    ObjectColourMap[lamp][0] = static_cast<std::uint8_t>(count);
    ResetObjectTracks(lamp);
    const KindKey& key = ReadKindKey(lamp - 1, 0);
    EXPECT_EQ(key.Block[0], count == 0 ? 1 : 10) << count;
    EXPECT_EQ(key.Block[39], count == 0 ? 0 : 7) << count;
  }
}

TEST_F(ValueTracks, JointDeformerAndLayerTracks) {
  const int cube = Cube("cube", 0, 10);
  const int index = cube - 1;
  CurrentFrame = 10;
  ObjectJointAngles[cube] = {30, 0, 0};
  ObjectDeform[cube].TwistAngle = 90;
  SetKeysAtCurrentFrame(cube, 2 | 32, true);
  ObjectJointAngles[cube] = {};
  ObjectDeform[cube].TwistAngle = 0;
  GoTo(5);
  EXPECT_NEAR(ObjectJointAngles[cube][0], 30 * 4.0 / 9, 1e-9);
  EXPECT_NEAR(ObjectDeform[cube].TwistAngle, 90 * 4.0 / 9, 1e-5);
  // A layer switched off in A and on in B fades over the interval.
  void* block = AllocateMaterialLayerBlock(1);
  ASSERT_NE(block, nullptr);
  MaterialLayerEntry entry;
  entry.Alpha = 0.3f;
  SetMaterialLayerEntry(block, 0, entry);
  ObjectMaterialLayers[cube][0] = block;
  KeyCount[6][index] = 1;
  KeyFrame(6, index, 1) = 11;
  KeyDeformValues(0, index, 0) = 1;
  KeyDeformValues(0, index, 1) = 0;
  GoTo(6);
  EXPECT_EQ(ObjectLayerOffBits[cube][0], 1);
  EXPECT_NEAR(GetMaterialLayerEntry(block, 0).EffectiveAlpha, 0.65, 1e-6);
}

}  // namespace
}  // namespace hv::testing
