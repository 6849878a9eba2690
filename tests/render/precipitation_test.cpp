// Rain and snow: the thinning rule, the fall with no speed, the wrap into
// the cylinder, the streak length, repeatable placement, and the drawing of
// flakes and streaks into the image.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/evaluation.h"
#include "core/maths.h"
#include "environment/background.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/render_buffers.h"
#include "render/precipitation.h"
#include "render/render_settings.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

class PrecipitationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = BackgroundSettings;
    BackgroundShown = 1;
    BackgroundSettings.PrecipitationOn = 1;
    BackgroundSettings.PrecipitationType = 0;
    BackgroundSettings.PrecipitationCount = 200;
    BackgroundSettings.PrecipitationVelocity = 0.35;
    BackgroundSettings.WindForce = 0.2;
    BackgroundSettings.PrecipitationTurbulence = 0;
    BackgroundSettings.PrecipitationIntensity = 0.7;
    BackgroundSettings.PrecipitationT = 0.6;
    CloudLayers[0].CloudDirection = 0;
    PrecipitationScale = 500;
    RenderWidth = 800;
    RenderHeight = 600;
    FramesPerSecond = 25;
    CurrentFrame = 0;
    ViewCameraPosX = ViewCameraPosY = ViewCameraPosZ = 0;
    CurrentMatrix = LoadedMatrix{};
  }
  void TearDown() override {
    PreparePrecipitation(2);
    BackgroundSettings = saved_;
    RenderWidth = 640;
    RenderHeight = 480;
  }
  static Coords3 At(int slot) {
    const float* q = &PrecipitationBuffer[std::size_t(slot) * std::size_t(PrecipitationRowsPerParticle)];
    return {q[0], q[1], q[2]};
  }
  BackgroundValues saved_;
};

TEST_F(PrecipitationTest, SmallImagesTakeFewerParticlesAndNoCountAllocatesNothing) {
  EXPECT_EQ(ThinnedPrecipitationCount(30000, 400, 300), 15000);
  EXPECT_EQ(ThinnedPrecipitationCount(30000, 1920, 1080), 30000);
  RenderWidth = 400;
  RenderHeight = 300;
  PreparePrecipitation(0);
  EXPECT_EQ(PrecipitationParticleCount, 100);
  EXPECT_EQ(PrecipitationBuffer.size(), std::size_t(100 * RainRows));
  BackgroundSettings.PrecipitationCount = 0;
  PreparePrecipitation(0);
  EXPECT_EQ(PrecipitationActive, 0);
  EXPECT_EQ(PrecipitationMemoryFailed, 0);
  EXPECT_TRUE(PrecipitationBuffer.empty());
  // The gate: no background in the render, nothing.
  BackgroundSettings.PrecipitationCount = 200;
  BackgroundShown = 0;
  PreparePrecipitation(0);
  EXPECT_EQ(PrecipitationActive, 0);
}

TEST_F(PrecipitationTest, ParticlesFallByTheirSpeedWrapBackUpwindAndStreaksAreLongEnough) {
  BackgroundSettings.PrecipitationVelocity = 0;
  BackgroundSettings.WindForce = 0;
  PrecipitationScale = 1;  // positions near 1, where floats resolve 1e-7
  PreparePrecipitation(0);
  ASSERT_EQ(PrecipitationActive, 1);
  const Coords3 before = At(7);
  PreparePrecipitation(1);
  const Coords3 after = At(7);
  // No speed still falls 0.0001 a frame at 25 frames a second, and drifts
  // as much along the cloud direction (x at 0 degrees).
  EXPECT_NEAR(after[1] - before[1], -0.0001, 1e-6);
  EXPECT_NEAR(after[0] - before[0], 0.0001, 1e-6);
  EXPECT_NEAR(after[2] - before[2], 0, 1e-6);
  // Every streak is at least 2.5 long.
  const float* q = &PrecipitationBuffer[7 * RainRows];
  EXPECT_NEAR(std::sqrt(q[3] * q[3] + q[4] * q[4] + q[5] * q[5]), 2.5, 1e-4);
  // A camera far away: every particle comes back within reach of it (one
  // radius upwind of a point of the cylinder, then one step on).
  ViewCameraPosX = 50;
  PreparePrecipitation(1);
  for (int k = 0; k < PrecipitationParticleCount; ++k) {
    const Coords3 p = At(k);
    EXPECT_LT(std::hypot(p[0] - 50, p[2]), 2.01) << k;
    EXPECT_LT(std::abs(p[1]), 2.01) << k;
  }
}

TEST_F(PrecipitationTest, TwoStillRendersPlaceTheSameParticles) {
  PreparePrecipitation(0);
  const Coords3 first = At(42);
  PreparePrecipitation(2);
  PreparePrecipitation(0);
  EXPECT_EQ(At(42), first);
}

TEST_F(PrecipitationTest, FlakesAndStreaksLightTheImageAndNothingBehindTheEyeIsDrawn) {
  constexpr int W = 40, H = 30;
  RenderWidth = W;
  RenderHeight = H;
  SetViewForImage(W, H, 40);
  RenderBuffer.assign(std::size_t(W) * H * 3, 0);
  ViewportRecords[0].ColourBuffer = RenderBuffer.data();
  ViewportRecords[0].DepthBuffer = nullptr;
  ViewportRecords[0].ClientWidth = W;
  ViewportRecords[0].ClientHeight = H;
  CurrentViewport = 0;
  const auto red = [](int x, int y) { return int(RenderBuffer[(std::size_t(y) * W + x) * 3]); };
  BackgroundSettings.PrecipitationIntensity = 1;
  BackgroundSettings.PrecipitationT = 0;
  DrawSnowFlake({0, 0, 10}, 0.0);  // near: the largest brush
  EXPECT_GT(red(20, 15), 200);
  EXPECT_GT(red(23, 15), 0);      // brush 3 reaches three pixels out
  EXPECT_EQ(red(25, 15), 0);
  std::fill(RenderBuffer.begin(), RenderBuffer.end(), 0);
  DrawSnowFlake({0, 0, 0.5}, 0.0);  // behind the near plane
  DrawRainStreak({0, 0, -5}, {0, 1, -4}, 0.0);
  for (std::uint8_t byte : RenderBuffer) ASSERT_EQ(byte, 0);
  // A streak with its tail behind the near plane is clipped, not dropped.
  DrawRainStreak({0, 0, 10}, {0, 0, -10}, 0.0);
  EXPECT_GT(red(20, 15), 0);
  ViewportRecords[0].ColourBuffer = nullptr;
}

}  // namespace
}  // namespace hv
