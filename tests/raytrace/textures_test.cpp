// Surface textures: the procedural patterns and their averages, the
// distance smoothing, the landscape colour layers' coverage, the bitmap
// layers' placement, tiling, facet coordinates and mask, the bitmap bump,
// the waves' drift and the light images.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "environment/lights.h"
#include "materials/material_table.h"
#include "raytrace/bump.h"
#include "raytrace/landscape_colours.h"
#include "raytrace/light_images.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/procedural_textures.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"
#include "raytrace/texture_layers.h"
#include "reference_image.h"
#include "render_fixture.h"

namespace hv {
namespace {

// One material of each kind, first colour black, second white.
class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMaterialTables();
    AddMaterial(0);
    material = MaterialCount;
    MaterialColour1[std::size_t(material)] = {0, 0, 0};
    MaterialColour2[std::size_t(material)] = {1, 1, 1};
    RayContexts[1] = RayContext{};
    RayContexts[1].LayerScale = 1;
    work.Thread = 1;
    work.Material = material;
  }
  std::array<double, 12>& Params() { return MaterialTextureParams[std::size_t(material)]; }
  bool Run(int pattern, double u, double v, double w) {
    MaterialTextureBytes[std::size_t(material)][1] = static_cast<std::int16_t>(pattern);
    work.u = u, work.v = v, work.w = w;
    work.EdgeBlendOn = false;
    switch (pattern) {
      case 1: return EvaluateTilePattern(work);
      case 2: return EvaluateStripePattern(work);
      case 3: return EvaluateRingPattern(work);
      default: return EvaluateSpherePattern(work);
    }
  }
  int material = 0;
  VolumeWork work;
};

TEST_F(PatternTest, CheckerboardAndTilesPickTheirColours) {
  Params()[7] = Params()[8] = Params()[9] = 1;
  Params()[10] = 0;
  // The cell around the origin is the first colour, its neighbours along
  // each axis the second, the diagonal one the first again.
  EXPECT_FALSE(Run(1, 0.4, -0.4, 0.2));
  EXPECT_TRUE(Run(1, 1.2, 0, 0));
  EXPECT_TRUE(Run(1, 0, 0, -1.1));
  EXPECT_FALSE(Run(1, 1, 1, 0));
  // Tiles 10 wide with a joint of 1: 10.5 along u lies in the joint.
  Params()[7] = Params()[8] = Params()[9] = 10;
  Params()[10] = 1;
  EXPECT_TRUE(Run(1, 5, 5, 5));
  EXPECT_FALSE(Run(1, 10.5, 5, 5));
  // Bricks: rows with an odd row number along v shift by the offset.
  Params()[11] = 5;
  EXPECT_TRUE(Run(1, 5.5, 5, 5));
  EXPECT_FALSE(Run(1, 5.5, 16, 5));  // row 1: 5.5 + 5 = 10.5 lands in the joint
}

TEST_F(PatternTest, StripesOfTwoAndThreeAverageToFortyPercentOfTheSecond) {
  Params()[7] = 2;
  Params()[8] = 3;
  Params()[9] = 1;  // along u
  MaterialTextureBytes[std::size_t(material)][1] = 2;
  for (double u : {0.1, 1.9, 5.5, -3.5}) EXPECT_TRUE(Run(2, u, 0, 0)) << u;
  for (double u : {2.1, 4.9, -0.5}) EXPECT_FALSE(Run(2, u, 0, 0)) << u;
  MaterialColour1[std::size_t(material)] = {0.5, 0, 1};
  MaterialColour2[std::size_t(material)] = {1, 1, 0};
  const Coords3 average = ComputePatternAverageColour(material);
  EXPECT_NEAR(average[0], 0.4 * 1 + 0.6 * 0.5, 1e-12);
  EXPECT_NEAR(average[1], 0.4, 1e-12);
  EXPECT_NEAR(average[2], 0.6, 1e-12);
  // Spheres of diameter 4 with gap 2 cover (4 pi / 3) 8 / 216 of space.
  MaterialTextureBytes[std::size_t(material)][1] = 4;
  Params()[7] = 4;
  Params()[8] = 2;
  MaterialColour1[std::size_t(material)] = {0, 0, 0};
  MaterialColour2[std::size_t(material)] = {1, 1, 1};
  EXPECT_NEAR(ComputePatternAverageColour(material)[0], 4 * M_PI / 3 * 8 / 216, 1e-12);
  EXPECT_TRUE(Run(4, 6.5, 0.5, -0.5));
  EXPECT_FALSE(Run(4, 3, 3, 3));
}

TEST_F(PatternTest, SoftEdgesMixEvenlyAtACellBoundary) {
  Params()[7] = Params()[8] = Params()[9] = 1;
  Params()[10] = 0;
  work.SoftOn = true;
  work.SoftWidth = 0.2;
  Run(1, 0.5, 0, 0);
  EXPECT_TRUE(work.EdgeBlendOn);
  EXPECT_NEAR(work.EdgeBlend, 0.5, 1e-9);
  // Away from every edge nothing is blended.
  Run(1, 0, 0, 0);
  EXPECT_FALSE(work.EdgeBlendOn);
}

TEST(SmoothingTest, StrengthOneAndHundredGiveTheEndFactors) {
  EXPECT_DOUBLE_EQ(TextureSmoothingFactor(1), 0.1);
  EXPECT_DOUBLE_EQ(TextureSmoothingFactor(100), 4.0);
  EXPECT_LT(TextureSmoothingFactor(50), TextureSmoothingFactor(51));
}

TEST(LandscapeCoverTest, HeightAndSlopeLimitsAndTheirBlends) {
  // Limit 0.5 with blend 0.2: full below 0.4, fading to nothing at 0.5.
  EXPECT_DOUBLE_EQ(LandscapeHeightCover(0.3, 0.5, 0.2), 1);
  EXPECT_NEAR(LandscapeHeightCover(0.45, 0.5, 0.2), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(LandscapeHeightCover(0.5, 0.5, 0.2), 0);
  // A negative limit measures from the top: -0.3 covers the top 30 %.
  EXPECT_GT(LandscapeHeightCover(0.8, -0.3, 0), 0);
  EXPECT_DOUBLE_EQ(LandscapeHeightCover(0.6, -0.3, 0), 0);
  // Slope limit 30 without blend covers whatever is flatter; a face that
  // points down (steepness 91) never.
  EXPECT_DOUBLE_EQ(LandscapeSlopeCover(29.9, 30, 0), 1);
  EXPECT_DOUBLE_EQ(LandscapeSlopeCover(30, 30, 0), 0);
  EXPECT_DOUBLE_EQ(LandscapeSlopeCover(91, 90, 0.5), 0);
  EXPECT_NEAR(LandscapeSlopeCover(22.5, 30, 0.5), 0.5, 1e-12);
}

// A material with one 100 x 50 grey or colour image in a channel.
class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMaterialTables();
    AddMaterial(1);
    material = MaterialCount;
    Trace = TraceSettings{};
  }
  void Image(int channel, int w, int h, int bpp, std::uint8_t fill) {
    pixels.assign(std::size_t(w) * h * bpp, fill);
    MaterialBitmapChannel& c = MaterialBitmaps[std::size_t(material)][std::size_t(channel)];
    c.Pixels = pixels.data();
    c.Width = w;
    c.Height = h;
    c.BytesPerPixel = bpp;
    c.On = 1;
  }
  BitmapMappingRecord& Mapping() { return MaterialBitmapMapping[std::size_t(material)]; }
  BitmapLookup Lookup() {
    BitmapLookup l;
    l.Material = material;
    l.Facing = -1;
    l.NormalC = -1;
    return l;
  }
  int material = 0;
  std::vector<std::uint8_t> pixels;
};

TEST_F(BitmapTest, PlanarImageCoversItsSizeAroundTheOrigin) {
  Image(BitmapTransparency, 100, 50, 1, 200);
  Mapping().Projection = 0;
  Mapping().ProjectionSubMode = 2;
  BitmapLookup l = Lookup();
  EXPECT_TRUE(LookupBitmapLayer(l, BitmapTransparency, -50, 0, 0));
  EXPECT_TRUE(LookupBitmapLayer(l, BitmapTransparency, 49, 25, 0));
  EXPECT_TRUE(LookupBitmapLayer(l, BitmapTransparency, 0, -24, 0));
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, 50, 0, 0));
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, 0, 26, 0));
  EXPECT_NEAR(l.TexelValue, 200 / 255.0, 1e-12);
  // A position that is no number, or far beyond any image, has no texel.
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, std::nan(""), 0, 0));
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, 1e300, 0, 0));
  // Side choice 2 takes only faces whose normal runs against the axis;
  // 8 takes every face; a face edge-on to the axis passes no angle of 89.
  l.NormalC = 1;
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, 0, 0, 0));
  Mapping().ProjectionSubMode = 8;
  EXPECT_TRUE(LookupBitmapLayer(l, BitmapTransparency, 0, 0, 0));
  l.NormalC = 0;
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapTransparency, 0, 0, 0));
}

TEST_F(BitmapTest, TileLimitsBoundAndWrapThePosition) {
  Image(BitmapColour, 100, 50, 3, 0);
  Mapping().TilingOn = 1;
  Mapping().TilingXOn = 1;
  struct Case {
    int tiles, x;
    bool inside;
    int texel;
  };
  for (const Case& c : {Case{3, 150, true, 0}, Case{3, 151, false, 0}, Case{3, -150, true, 0},
                        Case{3, 0, true, 50}, Case{2, 100, true, 0}, Case{2, 101, false, 0},
                        Case{2, -1, true, 99}}) {
    Mapping().TilesX = static_cast<std::int16_t>(c.tiles);
    double x = 0, y = 0;
    int ix = c.x, iy = 0;
    EXPECT_EQ(WrapBitmapCoordinates(material, BitmapColour, x, y, ix, iy, false), c.inside)
        << c.tiles << " " << c.x;
    if (c.inside) {
      EXPECT_EQ(ix, c.texel) << c.tiles << " " << c.x;
    }
  }
}

TEST(FacetCoordinateTest, WholeNumbersWrapToTheEnds) {
  EXPECT_DOUBLE_EQ(FacetCoordinateFraction(1.0), 0);
  EXPECT_DOUBLE_EQ(FacetCoordinateFraction(0.0), 1);
  EXPECT_DOUBLE_EQ(FacetCoordinateFraction(-0.25), 0.75);
  EXPECT_DOUBLE_EQ(FacetCoordinateFraction(2.5), 0.5);
}

TEST_F(BitmapTest, MaskColourCutsOutOrThinsTheLayer) {
  Image(BitmapColour, 4, 4, 3, 255);
  Mapping().Projection = 0;
  Mapping().ProjectionSubMode = 8;
  Mapping().MaskOn = 1;
  Mapping().MaskTolerance = 10;
  BitmapLookup l = Lookup();
  EXPECT_FALSE(LookupBitmapLayer(l, BitmapColour, 0, 0, 0));
  // Red 13 below white: closeness 1 - 13 / 25.5 becomes the layer's alpha.
  for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 242;
  RayContexts[1] = RayContext{};
  l = Lookup();
  EXPECT_TRUE(LookupBitmapLayer(l, BitmapColour, 0, 0, 0));
  EXPECT_NEAR(l.LayerEffectiveAlpha, 1 - 13 / 25.5, 1e-6);
  EXPECT_NEAR(RayContexts[1].LayerEffectiveAlpha, 1 - 13 / 25.5, 1e-6);
}

TEST_F(BitmapTest, BoxBlurReadsTheSmallerCopies) {
  // A 40 x 40 grey image whose levels are each one constant value: the
  // blurred lookup far away takes the value of the level it reaches.
  const int sizes[6][2] = {{40, 40}, {26, 26}, {17, 17}, {8, 8}, {2, 2}, {1, 1}};
  std::vector<std::uint8_t> block;
  for (int k = 0; k < 6; ++k) block.insert(block.end(), std::size_t(sizes[k][0]) * sizes[k][1], std::uint8_t(10 * (k + 1)));
  pixels = block;
  MaterialBitmapChannel& c = MaterialBitmaps[std::size_t(material)][BitmapBump];
  c = {pixels.data(), 40, 40, 1, 1, 0, 0, 1};
  BitmapLookup l = Lookup();
  SampleBitmapBox(l, BitmapBump, 20, 20, false, 0);
  EXPECT_NEAR(l.TexelValue, 10 / 255.0, 1e-12);
  l.LookupHit = true;
  SampleBitmapBox(l, BitmapBump, 20, 20, true, 3);
  EXPECT_NEAR(l.TexelValue, 20 / 255.0, 1e-12);  // radius 3 > 2: one step down
  SampleBitmapBox(l, BitmapBump, 20, 20, true, 40);
  EXPECT_NEAR(l.TexelValue, 60 / 255.0, 1e-12);
  EXPECT_TRUE(l.LookupHit);
}

TEST_F(BitmapTest, UniformBumpImageGivesNoSlopeAndAStepDoes) {
  Image(BitmapBump, 8, 8, 1, 128);
  Mapping().Projection = 0;
  Mapping().ProjectionSubMode = 8;
  BitmapLookup l = Lookup();
  double a = 0, b = 0, c = -1;
  EXPECT_FALSE(LookupBitmapBump(l, 0, 0, 0, a, b, c));
  // Black (height 2.66) to the right of the centre column, white left.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels[std::size_t(y) * 8 + x] = x >= 5 ? 0 : 255;
  a = 0, b = 0, c = -1;
  EXPECT_TRUE(LookupBitmapBump(l, 0, 0, 0, a, b, c));
  EXPECT_GT(a, 1);
  EXPECT_NEAR(b, 0, 1e-12);
}

TEST(WaveTest, VelocityOneAtTwentyFiveFramesTravelsFiftyPerFrame) {
  InitMaterialTables();
  AddMaterial(0);
  MaterialWaveRecord& wave = MaterialWave[std::size_t(MaterialCount)];
  wave.Velocity = 1;
  wave.Animated = 1;
  Trace = TraceSettings{};
  FieldRenderActive = 0;
  EXPECT_DOUBLE_EQ(WaveTravel(MaterialCount, 2) - WaveTravel(MaterialCount, 1), 50);
  FieldRenderActive = 1;
  EXPECT_DOUBLE_EQ(WaveTravel(MaterialCount, 2) - WaveTravel(MaterialCount, 1), 25);
  FieldRenderActive = 0;
  wave.Animated = 0;
  EXPECT_DOUBLE_EQ(WaveTravel(MaterialCount, 7), WaveTravel(MaterialCount, 1));
}

// A spot light at the origin looking along +z with a 200 x 100 image.
class LightImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    light = 3;
    LightMode[light] = LightSpot;
    LightRecords[light] = LightRecord{};
    LightRecords[light].LightColour = {1, 0.5f, 1};
    LightRecords[light].ImageDistance = 100;
    image.assign(200 * 100 * 3, 0);
    for (int y = 0; y < 100; ++y) image[(std::size_t(y) * 200 + 150) * 3] = 255;  // column 150 red
    LightRecords[light].ImagePixels = image.data();
    LightRecords[light].ImageWidth = 200;
    LightRecords[light].ImageHeight = 100;
    LightRenderPosition[light] = {0, 0, 0};
    ObjectAxisMatrix[light] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  }
  int light = 0;
  std::vector<std::uint8_t> image;
};

TEST_F(LightImageTest, SpotProjectsWithPerspectiveAroundTheAxis) {
  Coords3 colour{};
  // Depth 50, u = 25: 25 x 100 / 50 = 50 right of the centre, column 150.
  ASSERT_TRUE(GetLightColourAtPoint(1, light, {25, 0, 50}, colour));
  EXPECT_DOUBLE_EQ(colour[0], 1);
  EXPECT_DOUBLE_EQ(colour[1], 0);
  GetLightColourAtPoint(1, light, {24, 0, 50}, colour);
  EXPECT_DOUBLE_EQ(colour[0], 0);
  // Outside the untiled image: the plain colour, or black when the light
  // shines only through its image.
  GetLightColourAtPoint(1, light, {500, 0, 50}, colour);
  EXPECT_EQ(colour, (Coords3{1, 0.5, 1}));
  LightRecords[light].MapProjection = 1;
  GetLightColourAtPoint(1, light, {500, 0, 50}, colour);
  EXPECT_EQ(colour, (Coords3{0, 0, 0}));
  // Behind the light there is no projection either.
  GetLightColourAtPoint(1, light, {0, 0, -5}, colour);
  EXPECT_EQ(colour, (Coords3{0, 0, 0}));
}

TEST_F(LightImageTest, TilingWrapsNegativePositionsToTheLastTexel) {
  double u = 0, v = 0;
  int ix = -1, iy = 0;
  EXPECT_TRUE(WrapLightImageCoordinates(200, 100, u, v, ix, iy, false, true));
  EXPECT_EQ(ix, 199);
  u = -1, v = 0;
  EXPECT_TRUE(WrapLightImageCoordinates(200, 100, u, v, ix, iy, true, true));
  EXPECT_EQ(ix, 199);
  ix = 100, iy = 0;
  EXPECT_FALSE(WrapLightImageCoordinates(200, 100, u, v, ix, iy, false, false));
}

// A rolling terrain with a checker pattern, noise bump and three landscape
// layers (rock everywhere, grass on gentle slopes below 60 %, snow on the
// top quarter), lit from above at the side.
std::vector<std::uint8_t> GroundFrame(bool textures) {
  testing::ResetRenderScene(2);
  EnsureLatticeNoiseTables();
  EvaluateBitmapLayerCall = EvaluateBitmapLayer;
  VolumePatternCall = EvaluateVolumePatterns;
  testing::MeshData ground;
  const int n = 16;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double x = -1500 + 3000.0 * j / n, z = 200 + 2600.0 * i / n;
      ground.points.push_back({x, -200 + 180 * std::sin(x / 350) * std::cos(z / 500), z});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      ground.facets.push_back({a, c, b});
      ground.facets.push_back({b, c, d});
    }
  const int object = testing::AddObject(KindMesh, ground);
  const int m = testing::GiveMaterial(object, {0.55, 0.45, 0.35}, [](MaterialRecord& r) {
    r.BumpOn = 1;
    r.BumpKind = 5;
    r.BumpNoiseGlobalScale = 0.02f;
    r.BumpNoise = 0.6f;
    r.LandscapeLayersOn = 1;
    r.TextureSmoothing = 0;
  });
  const std::size_t k = std::size_t(m);
  MaterialColour2[k] = {0.35, 0.3, 0.25};
  MaterialTextureKind[k] = 1;
  MaterialTextureBytes[k][1] = 1;
  MaterialTextureParams[k][7] = MaterialTextureParams[k][8] = MaterialTextureParams[k][9] = 150;
  auto& layers = MaterialLandscapeLayers[k];
  layers[0].On = 1, layers[0].Height = 1, layers[0].Angle = 90;
  layers[0].Colour = {0.45f, 0.42f, 0.4f};
  layers[1].On = 1, layers[1].Height = 0.6, layers[1].HeightBlend = 0.3f, layers[1].Angle = 25;
  layers[1].AngleBlend = 0.4f;
  layers[1].ColourMixOn = 1, layers[1].ColourMixIterations = 3, layers[1].ColourMixScale = 0.05f;
  layers[1].Colour = {0.2f, 0.5f, 0.15f};
  layers[1].SecondColour = {0.35f, 0.55f, 0.1f};
  layers[2].On = 1, layers[2].Height = -0.25, layers[2].HeightBlend = 0.2f, layers[2].Angle = 90;
  layers[2].Snow = 1;
  layers[2].Colour = layers[2].SecondColour = {0.9f, 0.9f, 0.95f};
  void* block = ObjectMaterialLayers[object][0];
  MaterialLayerEntry entry = GetMaterialLayerEntry(block, 0);
  entry.Axis1 = {1, 0, 0}, entry.Axis2 = {0, 1, 0}, entry.Axis3 = {0, 0, 1};
  SetMaterialLayerEntry(block, 0, entry);
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    PointFrame0X[p] = PointX[p];
    PointFrame0Y[p] = PointY[p];
    PointFrame0Z[p] = PointZ[p];
  }
  testing::AddLight(LightParallel, {}, {-3, -4, 2}, {1, 1, 1});
  Trace.TexturesOn = textures ? 1 : 0;
  BuildRenderRandomTables();
  std::vector<std::uint8_t> image = testing::RenderFrame(96, 64, 60);
  VolumePatternCall = nullptr;
  EvaluateBitmapLayerCall = nullptr;
  return image;
}

TEST(GroundSceneTest, TexturedBumpedLandscapeGroundMatchesItsReference) {
  const std::vector<std::uint8_t> plain = GroundFrame(false);
  const std::vector<std::uint8_t> textured = GroundFrame(true);
  // The layers paint it: the textured frame differs from the plain one,
  // and it has green (grass) and near-white (snow) pixels.
  int green = 0, white = 0;
  for (std::size_t i = 0; i < textured.size(); i += 3) {
    if (textured[i + 1] > textured[i] + 30 && textured[i + 1] > textured[i + 2] + 30) ++green;
    if (textured[i] > 200 && textured[i + 1] > 200 && textured[i + 2] > 200) ++white;
  }
  EXPECT_NE(plain, textured);
  EXPECT_GT(green, 50);
  EXPECT_GT(white, 5);
  testing::ExpectMatchesReference("landscape_ground", textured, 96, 64);
}

}  // namespace
}  // namespace hv
