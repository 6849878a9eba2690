// The air, the sky, the star field and the light cones: the solid-air
// limits, the bounded marches, the cloud shell, the star budget and small
// rendered skies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/maths.h"
#include "core/numbers.h"
#include "environment/background.h"
#include "raytrace/atmosphere.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"
#include "raytrace/sky.h"
#include "raytrace/stars.h"
#include "raytrace/volume_light.h"
#include "render_fixture.h"

namespace hv {
namespace {

using testing::PixelOf;
using testing::RenderFrame;

// The air of a render with an identity camera at the origin.
struct AirFixture {
  AirFixture() {
    BackgroundSettings = BackgroundValues{};
    CurrentMatrix = LoadedMatrix{};
    ViewCameraPosX = ViewCameraPosY = ViewCameraPosZ = 0;
    GroundFogActive = AtmosphereActive = AirTintActive = FogLightingOn = 0;
    HazeLitColour = {0.6, 0.7, 0.8};
    BackgroundSettings.HazeColour = {0.6, 0.7, 0.8};
    BackgroundSettings.AerialFogGroundHeight = 0;
    BackgroundSettings.AerialFogHeight = 1000;
  }
  ~AirFixture() { GroundFogActive = AtmosphereActive = AirTintActive = 0; }
};

TEST(AtmosphereTest, SolidAirBlackensWhatIsBehindAndBlendGivesTheAirColour) {
  AirFixture air;
  const Coords3 haze{0.2, 0.3, 0.4};
  struct Case {
    double opacity;
    Coords3 expected;
  };
  // A >= 0.9961 is solid; A = 0 leaves the colour as it is, above 1 included.
  const Case cases[] = {{0.9961, haze}, {1.0, haze}, {0.0, {1.5, 0.5, 0.25}},
                        {0.5, {0.2 + 0.75, 0.3 + 0.25, 0.4 + 0.125}}};
  for (const Case& c : cases) {
    Coords3 colour{1.5, 0.5, 0.25};
    BlendAtmosphereColour(c.opacity, colour, haze);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(colour[i], std::min(c.expected[i], c.opacity > 0 ? 1.0 : 9.0), 1e-12)
          << c.opacity;
  }
  // Dense air: the atmosphere's opacity reaches the solid limit.
  AtmosphereActive = 1;
  BackgroundSettings.AerialFogDensity = 20;
  Coords3 seen{1, 1, 1};
  AttenuateThroughAtmosphere(1, 5000, {0, 0, 0}, {0, 0, 5000}, seen);
  EXPECT_EQ(seen, (Coords3{0, 0, 0}));
}

TEST(AtmosphereTest, AirTooDenseForItsStepIsSolidAndNeverNaN) {
  AirFixture air;
  AtmosphereActive = 1;
  GroundFogActive = 1;
  BackgroundSettings.GroundFogHeight = 500;
  for (double density : {50.0, 1e6}) {
    BackgroundSettings.AerialFogDensity = density;
    BackgroundSettings.GroundFogDensity = density;
    for (double length : {10.5, 2e13}) {
      double a = 0;
      Coords3 c{};
      IntegrateAir(1, length, {0, 0, 0}, {0, 0, length}, a, c);
      ASSERT_TRUE(std::isfinite(a)) << density << " " << length;
      EXPECT_GE(a, SolidAirOpacity);
      Coords3 behind{0.9, 0.1, 0.1};
      BlendAtmosphereColour(a, behind, c);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::isfinite(behind[i]));
        EXPECT_NEAR(behind[i], c[i], 1e-12);
      }
    }
  }
}

TEST(AtmosphereTest, FogBelowTheHeightOnlyAndTheAtmosphereThinsWithHeight) {
  AirFixture air;
  GroundFogActive = 1;
  BackgroundSettings.GroundFogHeight = 0;
  BackgroundSettings.GroundFogDensity = 1;
  double above = 0, below = 0;
  Coords3 c{};
  IntegrateAir(1, 1000, {0, 100, 0}, {0, 100, 1000}, above, c);
  IntegrateAir(1, 1000, {0, -100, 0}, {0, -100, 1000}, below, c);
  EXPECT_EQ(above, 0);
  EXPECT_NEAR(below, 1 - std::pow(1 - 0.005, 1000), 1e-9);
  // Half of a rising segment inside the fog gives the fog of half the length.
  double half = 0;
  IntegrateAir(1, 1000, {0, -100, 0}, {0, 100, 1000}, half, c);
  EXPECT_NEAR(half, 1 - std::pow(1 - 0.005, 500), 1e-9);

  GroundFogActive = 0;
  AtmosphereActive = 1;
  BackgroundSettings.AerialFogDensity = 1;
  double low = 0, high = 0, top = 0;
  IntegrateSimpleFog(low, 100, {0, -10, 0}, {0, -10, 100}, c);
  IntegrateSimpleFog(high, 100, {0, 500, 0}, {0, 500, 100}, c);
  IntegrateSimpleFog(top, 100, {0, 5000, 0}, {0, 5000, 100}, c);
  EXPECT_NEAR(low, 1 - std::pow(1 - 0.005, 100), 1e-12);
  EXPECT_NEAR(high, 1 - std::pow(1 - 0.0025, 100), 1e-12);
  // Above the high height only the residue is left, never nothing.
  EXPECT_GT(top, 0);
  EXPECT_LT(top, 1e-4);
}

TEST(AtmosphereTest, VolumetricFogMarchEndsForEveryQuality) {
  AirFixture air;
  BuildRenderRandomTables();
  EnsureLatticeNoiseTables();
  GroundFogActive = 1;
  BackgroundSettings.GroundFogHeight = 1e9;
  BackgroundSettings.GroundFogDensity = 1e-9;  // nothing stops the march early
  BackgroundSettings.GroundFogVolumeOn = 1;
  BackgroundSettings.VolumeScale = 1;
  BackgroundSettings.VolumeIterations = 2;
  BackgroundSettings.VolumeThinOut = 0.5;
  for (double quality : {0.01, 1.0, 1.01, 1.5, 40.0}) {
    BackgroundSettings.VolumeQuality = quality;
    double a = -1;
    Coords3 c{};
    IntegrateAir(1, 1e7, {0, 0, 0}, {0, 0, 1e7}, a, c);
    EXPECT_GE(a, 0) << quality;
    EXPECT_LT(a, 1) << quality;
  }
  FreeRenderRandomTables();
}

TEST(SkyTest, CloudShellDistanceAndSunDisc) {
  EXPECT_DOUBLE_EQ(CloudShellDistance(1), 15);
  EXPECT_NEAR(CloudShellDistance(0), 276.7, 0.05);
  EXPECT_TRUE(RayMeetsSunDisc({0, 0, 0}, {0, 0, 1}, {0, 0, 100}, 1));
  EXPECT_FALSE(RayMeetsSunDisc({0, 0, 0}, {0, 0, -1}, {0, 0, 100}, 1));
  EXPECT_FALSE(RayMeetsSunDisc({0, 0, 0}, {1, 0, 0}, {0, 0, 100}, 1));
  EXPECT_FALSE(RayMeetsSunDisc({0, 0, 0}, {0.02, 0, 1}, {0, 0, 100}, 1));
}

TEST(VolumeLightTest, SampleCountFollowsTheQualityWithinItsBounds) {
  struct Case {
    double length;
    int quality;
    bool shadows;
    int expected;
  };
  const Case cases[] = {
      {1000, 80, false, 99},    // 200 steps, at most 100 without shadows
      {1000, 80, true, 199},    // 200 steps with shadows (limit 240)
      {10, 80, false, 9},       // never fewer than 10
      {1e6, 10, true, 29},      // three per quality point
      {1000, 105, false, 99},   // a quality out of range is taken as 100
      {1000, -5, false, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VolumeSampleCount(c.length, c.quality, c.shadows), c.expected) << c.length;
}

// ---- Star field ------------------------------------------------------------------

struct StarFixture {
  StarFixture() {
    BackgroundShown = 1;
    BackgroundMode = 1;
    BackgroundSettings = BackgroundValues{};
    BackgroundSettings.StarsOn = 1;
    BackgroundSettings.StarRandom = 0.5;
    BackgroundSettings.StarIntensity = 1;
    Trace.RenderIntoViewportFlag = 0;
    for (auto& c : StarClasses) c = StarClassRecord{1, 0, {0.9, 0.9, 1.0}, 0.15};
  }
  ~StarFixture() {
    GenerateStarField(2);
    BackgroundShown = 0;
  }
};

TEST(StarFieldTest, SmallImagesKeepTheSameStarsAsLargeOnes) {
  StarFixture f;
  StarClasses[0].Count = 400;
  Trace.Width = 800, Trace.Height = 600;
  GenerateStarField(0);
  ASSERT_EQ(StarFieldReady, 1);
  const std::vector<std::int32_t> fullX = StarX;
  ASSERT_EQ(fullX.size(), 400u);
  GenerateStarField(2);
  Trace.Width = 400, Trace.Height = 300;
  GenerateStarField(0);
  ASSERT_EQ(StarX.size(), 100u);
  // Every fourth star: stars 4, 8, ... of the large image.
  for (std::size_t i = 0; i < StarX.size(); ++i) EXPECT_EQ(StarX[i], fullX[4 * i + 3]) << i;
}

TEST(StarFieldTest, CountsBeyondTheMemoryFailWithTheMessageAndAllocateNothing) {
  StarFixture f;
  Trace.Width = 800, Trace.Height = 600;
  for (auto& c : StarClasses) c.Count = std::numeric_limits<std::int32_t>::max();
  ASSERT_GE(StarFieldBytes(800, 600), std::int64_t(GetAvailableMemory()));
  GenerateStarField(0);
  EXPECT_EQ(StarFieldReady, 0);
  EXPECT_EQ(StarMemoryFailed, 1);
  EXPECT_TRUE(StarX.empty());
  EXPECT_TRUE(StarImageRed.empty());
  // A negative count in a file counts as none.
  for (auto& c : StarClasses) c.Count = -5;
  GenerateStarField(0);
  EXPECT_EQ(StarMemoryFailed, 0);
  EXPECT_TRUE(StarX.empty());
}

// ---- Rendered skies ----------------------------------------------------------------

// An empty scene under a sky with an identity camera: what the render
// control's preparation gives for that view.
void PrepareSkyView(int w, int h, double focal) {
  CurrentMatrix = LoadedMatrix{};
  SkyCornerDirection = {-w / 2.0, h / 2.0, focal};
  SkyPixelStepX = {1, 0, 0};
  SkyPixelStepY = {0, -1, 0};
  SkySunCount = 0;
  SkySunList.clear();
  SkySunPosition.clear();
  SkyOctaves = 4;
}

TEST(SkyRenderTest, SkyModesShowTheColourMapFromZenithToHorizon) {
  testing::ResetRenderScene(2);
  EnsureLatticeNoiseTables();
  BackgroundShown = 1;
  BackgroundSettings = BackgroundValues{};
  // Blue at the zenith (position 0), white at the horizon (position 1).
  BackgroundColourMap = {};
  BackgroundColourMap[0] = 2;
  BackgroundColourMap[1] = 0, BackgroundColourMap[2] = 0, BackgroundColourMap[3] = 255;
  BackgroundColourMap[4] = 100;
  BackgroundColourMap[5] = BackgroundColourMap[6] = BackgroundColourMap[7] = 255;
  ShadeSkyCall = ShadeSky;
  constexpr int W = 32, H = 24;
  for (int mode : {1, 2}) {
    BackgroundMode = static_cast<std::int16_t>(mode);
    CloudLayers[0].CloudDensity = 0;  // a cloud layer that shows nothing
    CloudLayers[0].CloudHeight = 10;
    CloudLayerLast = 0;
    PrepareSkyView(W, H, 10);
    const auto image = RenderFrame(W, H, 10);
    const auto top = PixelOf(image, W, W / 2, 0);
    const auto middle = PixelOf(image, W, W / 2, H / 2);
    const auto bottom = PixelOf(image, W, W / 2, H - 1);
    EXPECT_GT(top.b, 200) << mode;
    EXPECT_LT(top.r, middle.r) << mode;  // whiter towards the horizon
    EXPECT_GT(middle.r, 240) << mode;
    // Below the horizon the mirrored sky.
    EXPECT_NEAR(bottom.r, PixelOf(image, W, W / 2, 1).r, 12) << mode;
  }
  ShadeSkyCall = nullptr;
  BackgroundShown = 0;
}

}  // namespace
}  // namespace hv
