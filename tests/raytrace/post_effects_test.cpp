// The image post effects: the glow mask's star rasteriser, depth of field,
// sparkles, the object halo and a light's glow, star and flare spots in a
// rendered frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/maths.h"
#include "environment/background.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/camera_space.h"
#include "raytrace/depth_of_field.h"
#include "raytrace/glow_mask.h"
#include "raytrace/halo.h"
#include "raytrace/lens_flares.h"
#include "raytrace/sparkles.h"
#include "reference_image.h"
#include "render_fixture.h"

namespace hv {
namespace {

constexpr int W = 64, H = 48;
constexpr double Focal = 50;

// Buffers of a W x H image with every pixel grey and at distance 1000.
void ImageBuffers(std::uint8_t grey = 100, double distance = 1000) {
  Trace = TraceSettings{};
  Trace.Width = W;
  Trace.Height = H;
  SetViewForImage(W, H, Focal);
  TraceStopRequested.store(false);
  CheckRenderAbortCall = nullptr;
  ShowRenderBufferCall = nullptr;
  const std::size_t n = std::size_t(W) * H;
  RenderBuffer.assign(n * 3, grey);
  DepthBuffer.assign(n, static_cast<std::int32_t>(distance * DepthScaleFactor));
  HighlightBuffer.assign(n, 0);
  ObjectIdBuffer.assign(n, 0);
  RenderRegion[0] = 0, RenderRegion[1] = W - 1, RenderRegion[2] = 0, RenderRegion[3] = H - 1;
  BackgroundShown = 1;
  ClearGlowMask();
}

int Mask(int x, int y) { return GlowMask[std::size_t(y) * W + x]; }
int Red(int x, int y) { return RenderBuffer[(std::size_t(y) * W + x) * 3]; }

TEST(GlowMaskTest, FourRayStarHasEightRaysAndASaturatedCore) {
  ImageBuffers();
  // Size 40 at depth 100: rays 20 units long, 10 pixels on the image.
  DrawStarRays(40, 4, 1, false, 0, 10, 0, {0, 0, 100});
  const int cx = W / 2, cy = H / 2;
  EXPECT_EQ(Mask(cx, cy), 255);
  // The first set points up, down, left and right; the second lies
  // diagonally between them; half-way between the two there is nothing.
  EXPECT_GT(Mask(cx, cy - 7), 0);
  EXPECT_GT(Mask(cx + 7, cy), 0);
  EXPECT_GT(Mask(cx - 4, cy - 4), 0);
  EXPECT_GT(Mask(cx + 4, cy + 4), 0);
  EXPECT_EQ(Mask(cx + 6, cy - 3), 0);
  EXPECT_EQ(Mask(cx, cy - 12), 0);
  // A later, fainter shape never lowers a cell.
  const std::vector<std::uint8_t> before = GlowMask;
  DrawStarRays(10, 6, 0, true, 7, 40, 15, {0, 0, 100});
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_GE(GlowMask[i], before[i]);
}

TEST(GlowMaskTest, StarWithTheLargestCountsStaysBounded) {
  ImageBuffers();
  // 255 iterations would double the rays 254 times; the sets stop once
  // they pass what a mask can show.
  DrawStarRays(40, 255, 255, true, 3, 2, 0, {0, 0, 100});
  EXPECT_EQ(Mask(W / 2, H / 2), 255);
}

TEST(GlowMaskTest, StarBehindTheCameraDrawsNothing) {
  ImageBuffers();
  DrawStarRays(40, 4, 2, false, 0, 10, 0, {0, 0, -100});
  EXPECT_TRUE(std::all_of(GlowMask.begin(), GlowMask.end(), [](std::uint8_t c) { return c == 0; }));
  const GlowPolygon p = ClipAndProjectGlowPolygon({0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, 1, 1, 1);
  EXPECT_EQ(p.Count, 0);
}

// The glow's polygons are cut by the render's one clipper: a corner made
// on the near plane lies on z = 1 (its own copy crossed at z = 1.001), and
// its intensity is carried from the corners it lies between.
TEST(GlowMaskTest, AGlowPolygonCutByTheNearPlaneIsCutAtDepthOne) {
  const ViewProjection saved = View;
  View.FocalFactor = 100000;
  View.ProjectionCentreX = 16000;
  View.ProjectionCentreY = 16000;
  View.ViewConeSlopeX = View.ViewConeSlopeY = 1;
  View.DrawRegion = {0, 32000, 0, 32000};
  const GlowPolygon p = ClipAndProjectGlowPolygon({0, 0, 0.5}, {-1, 0, 5}, {1, 0, 5}, 0, 1, 1);
  View = saved;
  ASSERT_EQ(p.Count, 4);
  // Edge 0-1 crosses z = 1 at t = 1/9, x = -1/9: column 16000 - 11111.
  EXPECT_EQ(p.X[0], 16000 - 11111);
  EXPECT_NEAR(p.Intensity[0], 1.0 / 9, 1e-12);
  EXPECT_EQ(p.X[3], 16000 + 11111);
}

TEST(DepthOfFieldTest, FocusKeepsThePixelAndACutKernelDarkensTheBorder) {
  ImageBuffers(200, 1000);
  Trace.DepthOfFieldDistance = 1000;
  Trace.DepthOfFieldRange = 2.5;
  EXPECT_NEAR(DepthOfFieldBlur(1000, 1000, 2.5, 2000), 0, 1e-9);
  RenderBuffer[(std::size_t(10) * W + 10) * 3] = 17;
  ApplyDepthOfField();
  EXPECT_EQ(Red(10, 10), 17);
  EXPECT_EQ(Red(11, 10), 200);

  // Far out of focus every pixel takes the widest kernel with no centre
  // weight: a uniform image keeps its value inside and darkens at the
  // border by 1 - (1 - S)^2, S the part of the kernel inside the image.
  ImageBuffers(200, 50);
  Trace.DepthOfFieldDistance = 1000;
  Trace.DepthOfFieldRange = 0.01;
  ApplyDepthOfField();
  EXPECT_EQ(Red(W / 2, H / 2), 200);
  double s = 0;
  for (int r = 4; r < 9; ++r)
    for (int c = 4; c < 9; ++c) s += BlurKernels[3][r][c];
  EXPECT_EQ(Red(0, 0), static_cast<int>(std::nearbyint(200 * (1 - (1 - s) * (1 - s)))));
}

TEST(DepthOfFieldTest, ARegionOfOneRowIsWrittenBack) {
  ImageBuffers(0, 50);
  Trace.Height = 1;
  SetViewForImage(W, 1, Focal);
  RenderBuffer.assign(std::size_t(W) * 3, 0);
  DepthBuffer.assign(W, static_cast<std::int32_t>(50 * DepthScaleFactor));
  RenderBuffer[std::size_t(20) * 3] = 255;
  Trace.DepthOfFieldDistance = 1000;
  Trace.DepthOfFieldRange = 0.01;
  ApplyDepthOfField();
  EXPECT_LT(Red(20, 0), 255);
  EXPECT_GT(RenderBuffer[std::size_t(21) * 3], 0);
}

TEST(SparkleTest, ThresholdOneGivesNoneAndANeighbourCloseByIsSuppressed) {
  ImageBuffers(100, 100);
  Trace.SparkleSize = 40;
  Trace.SparkleThreshold = 1;
  HighlightBuffer[std::size_t(20) * W + 20] = 255;
  DrawSparkles();
  EXPECT_TRUE(std::all_of(RenderBuffer.begin(), RenderBuffer.end(), [](std::uint8_t c) { return c == 100; }));

  Trace.SparkleThreshold = 0.5;
  DrawSparkles();
  const std::vector<std::uint8_t> single = RenderBuffer;
  EXPECT_GT(Red(20, 20), 100);
  EXPECT_GT(Red(20, 25), 100);  // the star's rays

  ImageBuffers(100, 100);
  Trace.SparkleSize = 40;
  Trace.SparkleThreshold = 0.5;
  HighlightBuffer[std::size_t(20) * W + 20] = 255;
  HighlightBuffer[std::size_t(20) * W + 23] = 255;
  HighlightBuffer[std::size_t(22) * W + 21] = 255;
  DrawSparkles();
  EXPECT_EQ(RenderBuffer, single);
}

// A sparkle seen through a red-tinted atmosphere is tinted as every unlit
// thing behind the air is: it loses less red than green and blue.
TEST(SparkleTest, ASparkleInATintedAtmosphereTakesTheTint) {
  auto starIncrease = [](bool tinted, int channel) {
    ImageBuffers(100, 1000);
    BackgroundSettings = BackgroundValues{};
    CurrentMatrix = LoadedMatrix{};
    ViewCameraPosX = ViewCameraPosY = ViewCameraPosZ = 0;
    BackgroundSettings.AerialFogGroundHeight = 0;
    BackgroundSettings.AerialFogHeight = 100000;
    BackgroundSettings.AerialFogDensity = 0.5;
    BackgroundSettings.AtmosphereROn = 1;
    BackgroundSettings.AtmosphereR = 1;
    BackgroundSettings.AtmosphereColourR = {1, 0, 0};
    AtmosphereActive = 1;
    AirTintActive = tinted ? 1 : 0;
    Trace.SparkleSize = 40;
    Trace.SparkleThreshold = 0.5;
    HighlightBuffer[std::size_t(20) * W + 20] = 255;
    DrawSparkles();
    AtmosphereActive = AirTintActive = 0;
    return int(RenderBuffer[(std::size_t(20) * W + 20) * 3 + std::size_t(channel)]) - 100;
  };
  const int red = starIncrease(true, 0), green = starIncrease(true, 1);
  EXPECT_GT(red, 0) << "the star shows through thin air";
  EXPECT_GT(red, green) << "the tint keeps the red";
  EXPECT_EQ(starIncrease(false, 0), starIncrease(false, 1)) << "untinted air dims all channels alike";
}

// A 10 x 10 object 1 in the middle of the image at distance 500.
void HaloScene(bool overlay, float red) {
  ImageBuffers(0);
  std::fill(DepthBuffer.begin(), DepthBuffer.end(), EmptyDepthValue);
  InitMaterialTables();
  FreeAllMaterialLayers();
  ObjectCount = 2;
  AddMaterial(0);
  MaterialHaloRecord& halo = MaterialHalo[std::size_t(MaterialCount)];
  halo.On = 1;
  halo.Colour = {red, 0, 0};
  halo.Radius = 6;
  halo.Overlay = overlay ? 1 : 0;
  MaterialLayerEntry entry;
  entry.Material = MaterialCount;
  AppendMaterialLayerEntry(1, 0, entry);
  for (int y = 19; y < 29; ++y)
    for (int x = 27; x < 37; ++x) {
      ObjectIdBuffer[std::size_t(y) * W + x] = 1;
      DepthBuffer[std::size_t(y) * W + x] = static_cast<std::int32_t>(500 * DepthScaleFactor);
    }
}

TEST(HaloTest, GlowSurroundsTheSilhouetteAndCoversTheObjectOnlyWithOverlay) {
  HaloScene(false, 1);
  ApplyObjectHalo();
  EXPECT_EQ(Red(31, 23), 0);  // inside, no overlay
  EXPECT_GT(Red(25, 23), 0);
  EXPECT_GT(Red(25, 23), Red(22, 23));  // fading outwards
  EXPECT_EQ(Red(10, 23), 0);
  EXPECT_EQ(RenderBuffer[(std::size_t(23) * W + 25) * 3 + 1], 0);

  HaloScene(true, 1);
  ApplyObjectHalo();
  EXPECT_GT(Red(28, 23), 0);

  // A halo colour of 0.005 or less gives no glow at all.
  HaloScene(true, 0.004f);
  ApplyObjectHalo();
  EXPECT_TRUE(std::all_of(RenderBuffer.begin(), RenderBuffer.end(), [](std::uint8_t c) { return c == 0; }));
}

TEST(HaloTest, ObjectSurroundedByNearerOnesHasNoSilhouette) {
  HaloScene(false, 1);
  for (int y = 14; y < 34; ++y)
    for (int x = 22; x < 42; ++x) {
      std::int16_t& id = ObjectIdBuffer[std::size_t(y) * W + x];
      if (id == 1) continue;
      id = 2;
      DepthBuffer[std::size_t(y) * W + x] = static_cast<std::int32_t>(100 * DepthScaleFactor);
    }
  ApplyObjectHalo();
  EXPECT_TRUE(std::all_of(RenderBuffer.begin(), RenderBuffer.end(), [](std::uint8_t c) { return c == 0; }));
}

// A lamp with a glow, a star and flare spots in front of the camera, over
// a grey floor, rendered with the lens-flare effect.
std::vector<std::uint8_t> FlareFrame(const Coords3& lampAt) {
  testing::ResetRenderScene(2);
  const int floor = testing::AddObject(KindMesh, testing::FloorQuad(-100, -3000, 3000, 100, 5000));
  testing::GiveMaterial(floor, {0.5, 0.5, 0.5});
  const int lamp = testing::AddLight(LightLamp, lampAt, {0, 0, 1}, {1, 0.9, 0.6});
  testing::GiveLensFlare(lamp, 100);
  LightActive[lamp] = 1;
  DepthBufferOn = 1;
  LensFlaresActive = 1;
  RenderEffects.DrawLensFlares = DrawLensFlares;
  const std::vector<std::uint8_t> image = testing::RenderFrame(W, H, Focal);
  DepthBufferOn = LensFlaresActive = 0;
  return image;
}

TEST(LensFlareTest, LampShowsItsGlowStarAndSpots) {
  const std::vector<std::uint8_t> image = FlareFrame({150, 60, 800});
  int column = 0, row = 0;
  testing::ProjectPoint({150, 60, 800}, column, row);
  EXPECT_GE(testing::PixelOf(image, W, column, row).Sum(), 600);
  testing::ExpectMatchesReference("lens_flare", image, W, H);
}

TEST(LensFlareTest, LampBehindOrTooCloseToTheCameraShowsNothing) {
  const std::vector<std::uint8_t> plain = [] {
    const std::vector<std::uint8_t> with = FlareFrame({0, 0, -800});
    return with;
  }();
  const std::vector<std::uint8_t> close = FlareFrame({0, 0, 5});
  // Only the lit floor: no pixel of either frame is brighter than it can be
  // lit, and the upper half (sky) stays black.
  for (int y = 0; y < H / 2 - 2; ++y)
    for (int x = 0; x < W; ++x) {
      ASSERT_EQ(testing::PixelOf(plain, W, x, y).Sum(), 0) << x << " " << y;
      ASSERT_EQ(testing::PixelOf(close, W, x, y).Sum(), 0) << x << " " << y;
    }
}

// A sun's glow fades with the share of its disc that the sky's rays saw
// covered by clouds or air: none covered gives the full glow, half covered
// about half of it, fully covered nothing.
TEST(LensFlareTest, SunGlowFadesWithTheCoverOfItsDisc) {
  auto glow = [](double cover, int rays) {
    testing::ResetRenderScene(1);
    const int sun = testing::AddLight(LightParallel, {}, {0, 0, 1}, {1, 1, 1});
    ImageBuffers(0);
    std::fill(DepthBuffer.begin(), DepthBuffer.end(), EmptyDepthValue);
    BackgroundMode = 2;
    LightRecord& rec = LightRecords[sun];
    rec.LightIsSun = 1;
    rec.LightVisible = 1;
    rec.LightRadius = 3;
    rec.HaloRadius = 12;
    rec.LensFlareIntensity = 100;
    rec.SunDiscCover = cover;
    rec.SunDiscRays = rays;
    const int white[3] = {255, 255, 255}, orange[3] = {255, 128, 0};
    DrawLightGlow(sun, 1, W / 2, H / 2, 0, {0, 0, 536870.912 * Focal}, white, orange, false);
    long sum = 0;
    for (std::uint8_t c : RenderBuffer) sum += c;
    BackgroundMode = 0;
    return sum;
  };
  const long clear = glow(0, 10), half = glow(5, 10), covered = glow(10, 10);
  EXPECT_GT(clear, 1000);
  EXPECT_NEAR(double(half) / clear, 0.5, 0.05);
  EXPECT_EQ(covered, 0);
  // No ray met the disc: the glow is not dimmed.
  EXPECT_EQ(glow(0, 0), clear);
}

}  // namespace
}  // namespace hv
