// Whole renders of the default scene's sky through the render control: the
// preparation of the air and the suns, the sky with its cloud layer and
// sun, the ground fog and a night sky with stars. With HV_LOOK_DIR set the
// images are also written there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/tree_rows.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "generators/environment_objects.h"
#include "persist/scene_reset.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/random_tables.h"
#include "raytrace/render_lights.h"
#include "raytrace/stars.h"
#include "render/image_output.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "app/tables/tables.h"
#include "render_fixture.h"

namespace hv::testing {
namespace {

class EnvironmentRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    AlertQueueCount = 0;
    RenderWidth = W;
    RenderHeight = H;
  }
  void TearDown() override {
    RenderHeadless = 0;
    ClearScene();
    RenderTest::TearDown();
  }
  void Render(const char* name) {
    RenderRequest = RenderRayTraceImage;
    DispatchRenderRequest();
    ASSERT_EQ(RenderBufferWidth, W);
    if (const char* dir = std::getenv("HV_LOOK_DIR")) {
      ImageSavePath = std::string(dir) + "/" + name + ".png";
      WriteImageFile(RenderBufferWidth, RenderBufferHeight, 24, false, false);
    }
  }
  // Mean of one image row, all three channels.
  static double RowMean(int y, int channel) {
    double sum = 0;
    for (int x = 0; x < W; ++x) sum += RenderBuffer[(std::size_t(y) * W + x) * 3 + channel];
    return sum / W;
  }
  static constexpr int W = 160, H = 120;
};

TEST_F(EnvironmentRenderTest, DefaultSkyIsNotBlackAndFogVeilsTheHorizon) {
  ASSERT_EQ(BackgroundMode, 2);
  Render("sky_default");
  const double top = RowMean(0, 0) + RowMean(0, 1) + RowMean(0, 2);
  EXPECT_GT(top, 60);
  // The render asked for no fog: none was prepared.
  BackgroundSettings.AtmosphereOn = 0;
  BackgroundSettings.GroundFogOn = 0;
  Render("sky_clear");
  EXPECT_EQ(GroundFogActive, 0);
  EXPECT_EQ(AtmosphereActive, 0);
  const double clearMid = RowMean(H / 2 + 4, 0);
  // Ground fog up to above the camera: the lower half turns the haze colour.
  BackgroundSettings.GroundFogOn = 1;
  BackgroundSettings.GroundFogHeight = 100000;
  BackgroundSettings.GroundFogDensity = 5;
  BackgroundSettings.HazeColour = {1, 0, 0};
  BackgroundSettings.FogShadeOn = 0;
  Render("sky_fog");
  EXPECT_EQ(GroundFogActive, 1);
  const int y = H - 1;
  EXPECT_GT(RowMean(y, 0), 240);
  EXPECT_LT(RowMean(y, 1), 15);
  EXPECT_NE(clearMid, RowMean(H / 2 + 4, 0));
}

// A black night sky without stars, air or suns.
void MakeBlackNight() {
  BackgroundColourMap = {};
  BackgroundColourMap[0] = 1;  // one black stop
  BackgroundMode = 1;
  BackgroundSettings.AtmosphereOn = 0;
  BackgroundSettings.GroundFogOn = 0;
  for (int n = 1; n <= RenderLightCount; ++n)
    LightRecords[RenderLightList[std::size_t(n)]].LightIsSun = 0;
  BackgroundSettings.StarsOn = 0;
}

// Channel values above 40 in the image.
int LitValues() {
  int n = 0;
  for (std::size_t i = 0; i < RenderBuffer.size(); ++i) n += RenderBuffer[i] > 40;
  return n;
}

// A fire's lamp moves and changes brightness with the fire's noise over
// the frames, runs at the fire's own speed under motion blur, and is put
// back exactly after the image.
TEST_F(EnvironmentRenderTest, AFireLampFlickersOverTheFramesAndIsPutBackExactly) {
  const int lamp = MakeFireObjects(20, 100);
  ASSERT_GT(lamp, 0);
  const int fire = ParentOfObject(lamp);
  ASSERT_EQ(ObjectRecords[fire].FireObject, 1);
  LightRecords[lamp].LightColour = {0.8f, 0.6f, 0.4f};
  UpdateDerivedGeometry(1);  // as a render starts
  BuildRenderRandomTables();
  RenderLightCount = 1;
  RenderLightList[1] = std::int16_t(lamp);
  LightOnForRender[lamp] = 1;
  const Coords3 centre = ObjectCentreDisplay[lamp];
  const std::array<float, 3> colour = LightRecords[lamp].LightColour;
  struct Seen {
    Coords3 centre;
    std::array<float, 3> colour;
    bool operator==(const Seen&) const = default;
  };
  auto flickered = [&](int frame, float flicker, int divisor) {
    CurrentFrame = frame;
    ObjectRecords[fire].FireFlicker = flicker;
    FrameStepDivisor = divisor;
    ApplyFireLampFlicker(1);
    const Seen seen{ObjectCentreDisplay[lamp], LightRecords[lamp].LightColour};
    ApplyFireLampFlicker(0);
    EXPECT_EQ(ObjectCentreDisplay[lamp], centre) << "frame " << frame;
    EXPECT_EQ(LightRecords[lamp].LightColour, colour) << "frame " << frame;
    return seen;
  };
  const Seen still{centre, colour};
  EXPECT_EQ(flickered(9, 0.01f, 1), still) << "a flicker of 0.01 is none";
  const Seen first = flickered(1, 1, 1);
  EXPECT_NE(first, still);
  EXPECT_EQ(flickered(0, 1, 1), first) << "the noise starts moving after frame 1";
  const Seen later = flickered(4, 1, 1);
  EXPECT_NE(later.centre, first.centre);
  EXPECT_NE(later.colour, first.colour);
  for (float c : later.colour) {
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 1);
  }
  // Two sub-frames a frame: stretched frame 7 is frame 4's time.
  EXPECT_EQ(flickered(7, 1, 2), later);
  FrameStepDivisor = 1;
  CurrentFrame = 0;
  RenderLightCount = 0;
  FreeRenderRandomTables();
}

TEST_F(EnvironmentRenderTest, NightSkyShowsStarsOnlyWhenTheFieldIsOn) {
  MakeBlackNight();
  Render("night_no_stars");
  auto lit = LitValues;
  EXPECT_EQ(lit(), 0);
  BackgroundSettings.StarsOn = 1;
  BackgroundSettings.StarIntensity = 1;
  BackgroundSettings.StarRandom = 0.3;
  for (auto& c : StarClasses) c = StarClassRecord{1, 50000, {0.9, 0.9, 1.0}, 0.15};
  Render("night_stars");
  EXPECT_GT(lit(), 30);
  // The field is released after the render.
  EXPECT_TRUE(StarX.empty());
}

// A spot light left of the view shining across it, in an empty black
// night: only a volumetric spot lights the air of its cone, and after the
// render the light is its box marker again.
TEST_F(EnvironmentRenderTest, AVolumetricSpotLightsTheAirOfItsCone) {
  MakeBlackNight();
  const int spot = CreateLightObject(LightSpot);
  ASSERT_GT(spot, 0);
  ObjectCentre[spot] = ObjectCentreDisplay[spot] = {-1500, 100, 1000};
  auto& reals = LightObjectReals[spot];
  reals[LightAngle1] = reals[LightAngle1Display] = 0;
  reals[LightAngle2] = reals[LightAngle2Display] = 0;
  SetLightDirection(spot, 0, 0);
  SetDerivedLightDirection(spot, 0, 0);
  VolumetricLightOn = 1;
  Render("spot_plain");
  EXPECT_EQ(LitValues(), 0);
  LightRecords[spot].VolumetricOn = 1;
  LightRecords[spot].VolumetricIntensity = 1;
  Render("spot_volumetric");
  EXPECT_GT(LitValues(), W * H / 20);
  const int p = ObjectFirstPoint[spot];
  const double r = std::max(LightRecords[spot].HaloRadius, LightRecords[spot].LightRadius);
  EXPECT_NEAR(PointDisplayY[p], ObjectCentreDisplay[spot][1] + r, 1e-9);
  EXPECT_NEAR(PointDisplayX[p], ObjectCentreDisplay[spot][0] - r, 1e-9);
  VolumetricLightOn = 0;
  Render("spot_setting_off");
  EXPECT_EQ(LitValues(), 0);
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// The sun straight ahead, a little above the horizon, over the cloud layer
// of the default sky: its disc shows and the clouds break up the sky.
TEST_F(EnvironmentRenderTest, SunInViewShowsItsDiscAndTheCloudsVaryTheSky) {
  BuildNoiseTables();
  BackgroundSettings.AtmosphereOn = 0;
  int sun = 0;
  for (int n = 1; n <= RenderLightCount; ++n)
    if (LightRecords[RenderLightList[std::size_t(n)]].LightIsSun) sun = RenderLightList[std::size_t(n)];
  ASSERT_GT(sun, 0);
  LightObjectReals[sun][LightAngle1] = LightObjectReals[sun][LightAngle1Display] = -5;
  LightObjectReals[sun][LightAngle2] = LightObjectReals[sun][LightAngle2Display] = -90;
  LightDirection[sun] = LightDirectionDisplay[sun] = {0, 0.05, -0.9987};
  Render("sky_sun_clouds");
  int white = 0;
  double lo = 1e9, hi = 0;
  for (std::size_t i = 0; i + 2 < RenderBuffer.size(); i += 3) {
    const int sum = RenderBuffer[i] + RenderBuffer[i + 1] + RenderBuffer[i + 2];
    white += sum >= 760;
    lo = std::min<double>(lo, sum), hi = std::max<double>(hi, sum);
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(hi - lo, 60);
}

}  // namespace
}  // namespace hv::testing
