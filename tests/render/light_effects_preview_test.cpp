// The light editor's flat effect preview: which lights have effects to
// show, the glow disc and halo, the ring (plain and rainbow), the star
// rays' directions, the flare spots' placement and seeds, and the render
// state the drawing borrows being put back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/scene.h"
#include "environment/lights.h"
#include "raytrace/glow_mask.h"
#include "raytrace/ray_context.h"
#include "render/light_effects_preview.h"

namespace hv {
namespace {

constexpr int W = 120, H = 120, Cx = W / 2, Cy = H / 2;

class LightEffectsPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCount = ObjectCount;
    ObjectCount = 1;
    ObjectKind[1] = KindLight;
    LightMode[1] = LightLamp;
    LightRecords[1] = LightRecord{};
    LightRecords[1].LightColour = {1.0f, 0.5f, 0.0f};
    LightRecords[1].HaloColour = {0.0f, 0.0f, 1.0f};
    LightRecords[1].LensFlareIntensity = 100;
    LightFlareSpots[1] = {};
  }
  void TearDown() override { ObjectCount = savedCount; }
  static LightRecord& L() { return LightRecords[1]; }
  static std::vector<std::uint8_t> Draw() {
    std::vector<std::uint8_t> rgb;
    DrawLightEffects(1, W, H, rgb);
    return rgb;
  }
  static int At(const std::vector<std::uint8_t>& rgb, int x, int y, int channel) {
    return rgb[(std::size_t(y) * W + std::size_t(x)) * 3 + std::size_t(channel)];
  }
  static int Sum(const std::vector<std::uint8_t>& rgb, int x, int y) {
    return At(rgb, x, y, 0) + At(rgb, x, y, 1) + At(rgb, x, y, 2);
  }
  int savedCount = 0;
};

TEST_F(LightEffectsPreviewTest, OnlyLightsWithAnEffectSwitchedOnHaveOne) {
  EXPECT_FALSE(LightHasImageEffects(1));
  const auto image = Draw();
  ASSERT_EQ(image.size(), std::size_t(W) * H * 3);
  EXPECT_EQ(std::count(image.begin(), image.end(), 0), std::ptrdiff_t(image.size()));
  struct Case {
    void (*on)();
  };
  const Case cases[] = {{[] { L().LightVisible = 1; }}, {[] { L().StarOn = 1; }}, {[] { L().RingOn = 1; }},
                        {[] { LightFlareSpots[1][FlareSpotsOn] = 1; }}};
  for (const Case& c : cases) {
    SetUp();
    c.on();
    EXPECT_TRUE(LightHasImageEffects(1));
    LightMode[1] = LightAmbient;  // the ambient light has none
    EXPECT_FALSE(LightHasImageEffects(1));
  }
  ObjectKind[1] = 1;
  EXPECT_FALSE(LightHasImageEffects(1));
}

TEST_F(LightEffectsPreviewTest, GlowDiscHasTheLightColourAndTheHaloFadesOut) {
  L().LightVisible = 1;
  L().LightRadius = 10;
  L().HaloRadius = 40;  // the largest effect: it reaches half the image
  auto image = Draw();
  EXPECT_EQ(At(image, Cx, Cy, 0), 255);
  EXPECT_EQ(At(image, Cx, Cy, 1), 128);
  EXPECT_EQ(At(image, Cx, Cy, 2), 0);
  // Through the halo the strength falls and the colour turns to the halo's.
  EXPECT_GT(Sum(image, Cx + 20, Cy), Sum(image, Cx + 40, Cy));
  EXPECT_GT(Sum(image, Cx + 40, Cy), Sum(image, Cx + 58, Cy));
  EXPECT_GT(At(image, Cx + 45, Cy, 2), 0);
  EXPECT_EQ(Sum(image, 0, 0), 0);  // beyond the halo
  EXPECT_EQ(Sum(image, Cx + 20, Cy), Sum(image, Cx, Cy + 20));  // round

  L().LensFlareIntensity = 50;
  image = Draw();
  EXPECT_NEAR(At(image, Cx, Cy, 0), 128, 1);
}

TEST_F(LightEffectsPreviewTest, RingLiesAtItsRadiusAndTakesTheRainbowWhenAsked) {
  L().RingOn = 1;
  L().RingRadius = 40;
  L().RingWidth = 10;
  auto image = Draw();
  // Scale 60 / 45: the ring's middle at 53 pixels, its edges at 47 and 60.
  EXPECT_GT(Sum(image, Cx + 53, Cy), 0);
  EXPECT_EQ(Sum(image, Cx + 20, Cy), 0);
  EXPECT_GT(Sum(image, Cx + 53, Cy), Sum(image, Cx + 48, Cy));

  L().RingColourType = 1;
  image = Draw();
  const int inner = Cx + 49, outer = Cx + 58;
  // Blue towards the inside of the ring, red towards the outside.
  EXPECT_GT(At(image, inner, Cy, 2), At(image, inner, Cy, 0));
  EXPECT_GT(At(image, outer, Cy, 0), At(image, outer, Cy, 2));
}

TEST_F(LightEffectsPreviewTest, StarRaysPointByTheirAngle) {
  L().StarOn = 1;
  L().StarCount = 4;
  L().StarIterations = 0;
  L().StarSize = 40;
  L().StarWidth = 10;
  L().StarAngle = 0;
  auto image = Draw();
  // Four rays: up, left, down, right; none along the diagonals.
  for (const auto& [dx, dy] : {std::pair{0, -25}, {-25, 0}, {0, 25}, {25, 0}})
    EXPECT_GT(Sum(image, Cx + dx, Cy + dy), 0) << dx << "," << dy;
  EXPECT_EQ(Sum(image, Cx + 18, Cy - 18), 0);
  L().StarAngle = 45;
  image = Draw();
  EXPECT_GT(Sum(image, Cx - 18, Cy - 18), 0);
  EXPECT_EQ(Sum(image, Cx, Cy - 25), 0);
  // A second set between the rays, a little shorter.
  L().StarAngle = 0;
  L().StarIterations = 1;
  image = Draw();
  EXPECT_GT(Sum(image, Cx + 18, Cy - 18), 0);
}

TEST_F(LightEffectsPreviewTest, FlareSpotsMoveTheLightAndFollowTheirSeed) {
  L().LightVisible = 1;
  L().LightRadius = 5;
  L().HaloRadius = 10;
  auto& spots = LightFlareSpots[1];
  spots[FlareSpotsOn] = 1;
  spots[FlareSpotCount] = 6;
  spots[FlareSpotSeed] = 10;
  spots[FlareSpotIntensity] = 100;
  L().FlareSpotSize = 3;
  const auto image = Draw();
  EXPECT_EQ(At(image, Cx / 3, Cy / 3, 0), 255);  // the light a third in from the corner
  EXPECT_EQ(Sum(image, W - 1, 0), 0);  // off the line of the spots
  int lower = 0;
  for (int y = Cy; y < H; ++y)
    for (int x = Cx; x < W; ++x) lower += Sum(image, x, y) > 0;
  EXPECT_GT(lower, 0);  // the spots run on past the centre
  EXPECT_EQ(Draw(), image);
  spots[FlareSpotSeed] = 55;
  EXPECT_NE(Draw(), image);
  spots[FlareSpotCount] = 0;  // no spots: nothing to divide by
  EXPECT_EQ(At(Draw(), Cx / 3, Cy / 3, 0), 255);
}

TEST_F(LightEffectsPreviewTest, TheRenderStateItBorrowsIsPutBack) {
  Trace.Width = 320;
  Trace.Height = 200;
  GlowMask.assign(320 * 200, 7);
  L().StarOn = 1;
  L().StarCount = 6;
  L().StarSize = 30;
  L().StarWidth = 20;
  Draw();
  EXPECT_EQ(Trace.Width, 320);
  EXPECT_EQ(Trace.Height, 200);
  ASSERT_EQ(GlowMask.size(), std::size_t(320 * 200));
  EXPECT_EQ(GlowMask[1000], 7);
  EXPECT_EQ(LightPreviewDrawing, 0);
}

}  // namespace
}  // namespace hv
