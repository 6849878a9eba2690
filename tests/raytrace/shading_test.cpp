// The values at a hit: material layers and their blending, the two quick
// transparency tests, the light terms of ShadeHitPoint, the background
// lookups and the direction helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "core/particle_systems.h"
#include "raytrace/shading.h"
#include "raytrace/trace_ray.h"
#include "render_fixture.h"

namespace hv {
namespace {

using testing::AddAnalytic;
using testing::AddLight;
using testing::CubeAround;
using testing::GiveMaterial;

// Compares channel by channel, so a failure names the channel. The default tolerance suits pure
// double arithmetic; callers pass 1e-6 where a value has gone through a float field of a record.
void ExpectColour(const Coords3& got, const Coords3& want, double tolerance = 1e-9) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "channel " << k;
}

// Works on render thread 1 with a ball of radius 100 centred at z = 600, whose nearest point to
// the origin is therefore (0, 0, 500).
struct MaterialTest : ::testing::Test {
  int ball = 0;
  void SetUp() override {
    testing::ResetRenderScene(1);
    ball = AddAnalytic(KindSphere, CubeAround({0, 0, 600}, 100));
  }
  // Evaluates the ball at its front point, with the outward normal there. The results land in
  // RayContexts[1], where the tests read them.
  void Evaluate() {
    EvaluateHitMaterial(1, ball, 0, true, -1, {0, 0, 500}, {0, 0, -1}, -1);
  }
  // Adds a material to the ball, then overwrites both alphas of the last layer in its block. The
  // entry is fetched as a copy, so it has to be written back to take effect. Returns the
  // material's index for later edits of its record.
  int Layer(const Coords3& colour, float alpha, float effective,
            const std::function<void(MaterialRecord&)>& edit = {}) {
    const int m = GiveMaterial(ball, colour, edit);
    void* block = ObjectMaterialLayers[ball][0];
    const int k = MaterialLayerCount(block) - 1;
    MaterialLayerEntry e = GetMaterialLayerEntry(block, k);
    e.Alpha = alpha;
    e.EffectiveAlpha = effective;
    SetMaterialLayerEntry(block, k, e);
    return m;
  }
};

TEST_F(MaterialTest, WithoutLayersTheSurfaceIsPlainWhite) {
  // A leftover value from an earlier hit: the evaluation has to reset it to 0 even when the object
  // has no layer to read from.
  RayContexts[1].Gleam = 0.7;
  Evaluate();
  const RayContext& c = RayContexts[1];
  ExpectColour(c.SurfaceColour, {1, 1, 1});
  EXPECT_EQ(c.Transparency, 0);
  EXPECT_EQ(c.Reflection, 0);
  EXPECT_EQ(c.Gleam, 0);
  EXPECT_EQ(c.HighlightExponent, 26);
}

TEST_F(MaterialTest, PlainValuesOfAVolumeMaterial) {
  Layer({0.2, 0.4, 0.6}, 0, 0, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.3f;
    r.Density = 1.33f;
    r.ReflectionOn = 1;
    r.Reflection = 0.4f;
    r.Shininess = 0.5f;
    r.SpecularColour = {0.5f, 1, 1};
    r.GleamOn = 1;
    r.Gleaming = 0.25f;
  });
  Evaluate();
  // A reference, so the checks after the second Evaluate below see the new values without fetching
  // the context again.
  const RayContext& c = RayContexts[1];
  ExpectColour(c.SurfaceColour, {0.2, 0.4, 0.6});
  EXPECT_NEAR(c.Transparency, 0.3, 1e-6);
  EXPECT_NEAR(c.RefractionIndex, 1.33, 1e-6);
  EXPECT_NEAR(c.Reflection, 0.4, 1e-6);
  // Both exponents in these tests fit 1 + 25 x shininess: 0.5 gives 13.5 here, and the plain white
  // surface's 26 is the value at 1.
  EXPECT_NEAR(c.HighlightExponent, 13.5, 1e-6);
  ExpectColour(c.HighlightColour, {0.5, 1, 1}, 1e-6);
  EXPECT_NEAR(c.Gleam, 0.25, 1e-6);
  // The render switches turn transparency and mirror reflection off, the
  // highlight strength stays.
  Trace.TransparencyOn = 0;
  Trace.ReflectionOn = 0;
  Evaluate();
  EXPECT_EQ(c.Transparency, 0);
  EXPECT_EQ(c.Reflection, 0);
  EXPECT_NEAR(c.ReflectionAmount, 0.4, 1e-6);
}

TEST_F(MaterialTest, LayersBlendByTheirAlpha) {
  // A half-transparent first layer blends with the white defaults.
  Layer({0, 0.5, 1}, 0.5f, 0.5f);
  Evaluate();
  // Half of the layer plus half of white: 0.5 x 0 + 0.5 = 0.5, 0.5 x 0.5 + 0.5 = 0.75, and 0.5 x 1
  // + 0.5 = 1.
  ExpectColour(RayContexts[1].SurfaceColour, {0.5, 0.75, 1}, 1e-6);
  // An invisible layer (effective alpha exactly 1) changes nothing.
  Layer({1, 0, 0}, 0, 1.0f);
  Evaluate();
  ExpectColour(RayContexts[1].SurfaceColour, {0.5, 0.75, 1}, 1e-6);
}

TEST_F(MaterialTest, OpaqueLayerOverGlassKeepsPartOfTheGlass) {
  Layer({1, 1, 1}, 0, 0, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.4f;
    r.Density = 1.5f;
  });
  Layer({1, 1, 1}, 0.5f, 0.5f);
  Evaluate();
  // Alpha is the share kept from the layers below: 0.5 x 0 from the opaque cover plus 0.5 x 0.4
  // from the glass gives 0.2. The cover leaves the glass's index as it was.
  EXPECT_NEAR(RayContexts[1].Transparency, 0.2, 1e-6);
  EXPECT_NEAR(RayContexts[1].RefractionIndex, 1.5, 1e-6);
  // Blended values below 0.01 become exactly 0.
  void* block = ObjectMaterialLayers[ball][0];
  MaterialLayerEntry top = GetMaterialLayerEntry(block, 1);
  top.Alpha = top.EffectiveAlpha = 0.02f;
  SetMaterialLayerEntry(block, 1, top);
  // Indices 1 and 2 are the glass and its cover, which relies on material numbering starting
  // afresh for each test.
  MaterialRecords[1].Transparency = 0.4f;
  MaterialRecords[2].TransparentOn = 0;
  Evaluate();
  // The tight tolerance matters: an unsnapped blend would be 0.008, which a looser check could let
  // through as nearly 0.
  EXPECT_NEAR(RayContexts[1].Transparency, 0.0, 1e-12) << "0.02 x 0.4 is below 0.01";
}

TEST_F(MaterialTest, QuickTransparencyTests) {
  const int m = Layer({1, 0.5, 0}, 0, 0, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.5f;
  });
  RayContext& c = RayContexts[1];
  c.RayLevel = 0;
  // A marker colour: the shadow test must record its tint in the filter list and leave the
  // context's surface colour alone, which is checked below.
  c.SurfaceColour = {0.3, 0.3, 0.3};
  c.ShadowFilterCount = 0;
  EXPECT_TRUE(IsShadowHitTransparentAtHit(1, ball, 0, 100, {0, 0, 500}, {0, 0, -1}, -1));
  EXPECT_EQ(c.ShadowFilterCount, 1);
  // The filter is the material colour times its transparency: 1 x 0.5, 0.5 x 0.5 and 0. Filters
  // are numbered from 1, so the first one sits at the index equal to the new count.
  ExpectColour(ShadowFilterList[1][1], {0.5, 0.25, 0}, 1e-6);
  ExpectColour(c.SurfaceColour, {0.3, 0.3, 0.3});
  // At 0.04 the material still has transparency switched on, yet it must count as a solid blocker.
  MaterialRecords[static_cast<std::size_t>(m)].Transparency = 0.04f;
  EXPECT_FALSE(IsShadowHitTransparentAtHit(1, ball, 0, 100, {0, 0, 500}, {0, 0, -1}, -1));
  // A primary ray passes only practically clear glass of index 1.
  c.RayLevel = -1;
  // White glass, so that the orange tint set above cannot decide the primary-ray test.
  MaterialColour1[static_cast<std::size_t>(m)] = {1, 1, 1};
  MaterialRecords[static_cast<std::size_t>(m)].Transparency = 0.999f;
  EXPECT_TRUE(IsHitFullyTransparentAtHit(1, ball, 0, 100, {0, 0, 500}, {0, 0, -1}, -1));
  // Transparency stays at 0.999; the index alone makes this fail, since a ray through it would be
  // bent and cannot simply pass on.
  MaterialRecords[static_cast<std::size_t>(m)].Density = 1.01f;
  EXPECT_FALSE(IsHitFullyTransparentAtHit(1, ball, 0, 100, {0, 0, 500}, {0, 0, -1}, -1));
}

// A particle copy object wears its source's material, and each copy its
// own intensity factor and fade. Source: one quad (4 points, 2 facets);
// the copy object: 3 copies of 4 + 11 points, then 5 object state points.
TEST_F(MaterialTest, ParticleCopiesWearTheirSourceMaterialWithTheirIntensityAndFade) {
  testing::MeshData quad;
  quad.points = {{0, 0, 500}, {10, 0, 500}, {10, 10, 500}, {0, 10, 500}};
  quad.facets = {{0, 1, 2}, {0, 2, 3}};
  const int source = testing::AddObject(KindMesh, quad);
  GiveMaterial(source, {0.8, 0.6, 0.4});
  constexpr int Copies = 3, PerCopy = 4 + 11;
  testing::MeshData copies;
  // 3 x 15 + 5 = 50 points, zeroed first so that state values not set below read as 0.
  copies.points.assign(Copies * PerCopy + 5, Coords3{});
  for (int j = 0; j < Copies; ++j) {
    for (int p = 0; p < 4; ++p) copies.points[std::size_t(j * PerCopy + p)] = quad.points[std::size_t(p)];
    // Corners are shifted by 15 points per copy, and each copy adds its two facets in turn. That
    // order lets colourOf find a copy's facet as 2 x copy + facet.
    for (const auto& f : quad.facets) copies.facets.push_back({f[0] + j * PerCopy, f[1] + j * PerCopy, f[2] + j * PerCopy});
  }
  // The first object state point, at index 45, carries the number of copies and the points per
  // copy: (3, 15).
  copies.points[Copies * PerCopy] = {Copies, PerCopy, 0};
  const int object = testing::AddObject(KindMesh, copies);
  ObjectIsParticleInstance[object] = 1;
  ParticleInstancesOn = 1;
  ObjectRecords[object].SourceObject = source;
  // Ties the object to entry 1 of the particle system records and lifetimes, which the fading part
  // below fills in.
  ObjectRecords[object].ParticleSystemIndex = 1;
  // Copy state point 0: (frames left, life); point 8: intensity in z.
  auto state = [&](int copy, int k) { return ObjectFirstPoint[object] + copy * PerCopy + 4 + k; };
  const double intensity[Copies] = {1, 0.5, 2};
  for (int j = 0; j < Copies; ++j) {
    // State goes into the display coordinates after AddObject, which would otherwise overwrite
    // them with the mesh's own points.
    PointDisplayZ[state(j, 8)] = intensity[j];
    PointDisplayX[state(j, 0)] = j == 2 ? 10 : 90;
    PointDisplayY[state(j, 0)] = 100;
  }
  RayContext& c = RayContexts[1];
  auto colourOf = [&](int copy, int facet) {
    EvaluateHitMaterial(1, object, ObjectFirstFacet[object] + 2 * copy + facet, true, -1, {5, 5, 500}, {0, 0, -1}, -1);
    return c.SurfaceColour;
  };
  for (int j = 0; j < Copies; ++j)
    for (int f = 0; f < 2; ++f) {
      // Colours are not held to 1 here: copy 2 with intensity 2 expects a red of 1.6.
      ExpectColour(colourOf(j, f), {0.8 * intensity[j], 0.6 * intensity[j], 0.4 * intensity[j]}, 1e-6);
      EXPECT_EQ(c.HitOnParticleInstance, -1);
      EXPECT_EQ(c.MaterialObject, source);
      EXPECT_EQ(c.ParticleDataPoint, state(j, 0));
    }
  // Fading on: copy 2 has lived 90 of 100 frames, past the 0.75 start:
  // G = 10 / 25 of its own colour, the rest white and clear.
  ParticleSystemRecords[1].FadeOut = 1;
  ParticleSystemRecords[1].FadeOutStart = 0.75f;
  ParticleSystemArrays.Lifetime[1] = 100;
  ExpectColour(colourOf(0, 0), {0.8, 0.6, 0.4}, 1e-6);  // 10 of 100 frames lived: no fade
  const double g = 0.4;
  // With g = 0.4 the channels are 1.6 x 0.4 + 0.6 = 1.24, then 1.08 and 0.92. The fade works on
  // the colour already multiplied by the intensity.
  ExpectColour(colourOf(2, 1), {1.6 * g + 1 - g, 1.2 * g + 1 - g, 0.8 * g + 1 - g}, 1e-6);
  EXPECT_NEAR(c.Transparency, 1 - g, 1e-9);
  // Endless particles do not fade; a plain object is no particle copy.
  ParticleSystemArrays.Lifetime[1] = 0;
  ExpectColour(colourOf(2, 1), {1.6, 1.2, 0.8}, 1e-6);
  EvaluateHitMaterial(1, source, ObjectFirstFacet[source], true, -1, {5, 5, 500}, {0, 0, -1}, -1);
  EXPECT_EQ(c.HitOnParticleInstance, 0);
  ExpectColour(c.SurfaceColour, {0.8, 0.6, 0.4}, 1e-6);
  // A source without materials is plain white, and its copies still take
  // their own intensity.
  FreeObjectMaterialLayers(source);
  ExpectColour(colourOf(1, 0), {0.5, 0.5, 0.5}, 1e-6);
  ExpectColour(colourOf(0, 0), {1, 1, 1}, 1e-6);
  // These are globals that outlive the test, so the particle state is put back for the tests that
  // follow.
  ParticleSystemRecords[1] = ParticleSystemRecord{};
  ObjectIsParticleInstance[object] = 0;
  ParticleInstancesOn = 0;
}

// ---- Lights -------------------------------------------------------------------

struct LightTest : ::testing::Test {
  void SetUp() override { testing::ResetRenderScene(1); }
  // Shades on thread 1 with a fixed view direction along +z. Surface must have filled the context
  // first, because ShadeHitPoint takes the material values from there.
  Coords3 Shade(const Coords3& p, const Coords3& n) {
    RayContext& c = RayContexts[1];
    c.SkipObject = 0;
    c.RayLevel = 0;
    ShadeHitPoint(1, true, p, {0, 0, 1}, n);
    return c.Colour;
  }
  // Zero reflection and gleam leave the light terms alone to make up the colour.
  void Surface(const Coords3& colour, double transparency) {
    RayContext& c = RayContexts[1];
    c.SurfaceColour = colour;
    c.Transparency = transparency;
    c.ReflectionAmount = 0;
    c.Gleam = 0;
  }
  // Stands in for the frame preparation, which these tests do not run: it switches on each listed
  // light and copies its display position and direction to the render arrays. Call it after the
  // lights are added; the list counts from 1.
  void Activate() {
    for (int g = 1; g <= RenderLightCount; ++g) {
      const int l = RenderLightList[static_cast<std::size_t>(g)];
      LightActive[l] = 1;
      LightRenderPosition[l] = ObjectCentreDisplay[l];
      LightRenderDirection[l] = LightDirectionDisplay[l];
    }
  }
};

TEST_F(LightTest, AmbientLightIsScaledByTheTransparency) {
  AddLight(LightAmbient, {}, {}, {0.25, 0.25, 0.25});
  Activate();
  Surface({1, 0.5, 0}, 0.5);
  // Light x colour x (1 - transparency): 0.25 x 1 x 0.5 = 0.125, and 0.25 x 0.5 x 0.5 = 0.0625 for
  // green.
  ExpectColour(Shade({0, 0, 100}, {0, 0, -1}), {0.125, 0.0625, 0}, 1e-7);
}

TEST_F(LightTest, LampFallsOffWithDistanceAndContrastBendsTheCosine) {
  const int lamp = AddLight(LightLamp, {0, 0, 0}, {}, {1, 1, 1});
  LightRecords[lamp].LightMaxDistance = 1000;
  Activate();
  Surface({1, 1, 1}, 0);
  Trace.ShadowsOn = 0;
  // At the maximum distance: a = 0.01, e = 0.007.
  ExpectColour(Shade({0, 0, 1000}, {0, 0, -1}), {0.007, 0.007, 0.007}, 1e-9);
  // A contrast of 0.25 squares the cosine (60 degrees: 0.5 -> 0.25).
  LightRecords[lamp].LightContrast = 0.25f;
  const double c60 = 0.5, s60 = std::sqrt(0.75);
  // The normal is turned 60 degrees from the direction back to the lamp, at the same distance as
  // before, so the change comes from the cosine alone.
  const Coords3 lit = Shade({0, 0, 1000}, {s60, 0, -c60});
  EXPECT_NEAR(lit[0], 0.007 * 0.25, 1e-9);
  // Close by the factor is held to 1.
  EXPECT_NEAR(Shade({0, 0, 50}, {0, 0, -1})[0], 1.0, 1e-12);
}

TEST_F(LightTest, SpotConeHasItsSoftEdgeAndNothingOutside) {
  const int spot = AddLight(LightSpot, {0, 0, 0}, {0, 0, 1}, {1, 1, 1});
  LightObjectReals[spot][LightSpotRange] = 45;  // half angle 22.5
  LightRecords[spot].SpotInterpolation = 0.35f;
  LightRecords[spot].LightMaxDistance = 1000;  // at 100: a = 1, e = 0.2 + 0.8 x 0.9
  Activate();
  Surface({1, 1, 1}, 0);
  Trace.ShadowsOn = 0;
  // Points on a circle of radius 100 around the spot, each with its normal aimed back at it.
  // Distance and cosine stay constant, so the angle to the cone's axis is the one thing that
  // varies.
  auto at = [&](double degrees) {
    const double r = degrees * M_PI / 180;
    const Coords3 p{100 * std::sin(r), 0, 100 * std::cos(r)};
    return Shade(p, {-std::sin(r), 0, -std::cos(r)})[0];
  };
  const double e = 0.92;
  EXPECT_NEAR(at(10), e, 1e-9);
  // Inside the soft band the factor falls linearly towards the edge.
  const double inner = 22.5 * 0.65;
  // The band runs from 14.625 to 22.5 degrees, so 18 lies 3.375 / 7.875 = 0.4286 into it and gets
  // 0.92 x 0.5714, about 0.526.
  EXPECT_NEAR(at(18), e * (1 - (18 - inner) / (22.5 - inner)), 1e-7);
  EXPECT_EQ(at(23), 0);
}

TEST_F(LightTest, SoftShadowSamplesStopEarlyWhenNothingBlocks) {
  const int lamp = AddLight(LightLamp, {0, 500, 0}, {}, {1, 1, 1});
  LightRecords[lamp].ShadowFeelers = 64;
  LightRecords[lamp].LightRadius = 20;
  Activate();
  Surface({1, 1, 1}, 0);
  // The counter is shared and not reset here, so the test compares differences with this starting
  // value.
  const std::uint32_t before = LightSampleCounter.load();
  const Coords3 open = Shade({0, 0, 0}, {0, 1, 0});
  EXPECT_GT(open[0], 0.5);
  EXPECT_EQ(LightSampleCounter.load(), before) << "64 samples use the jittered grid";
  LightRecords[lamp].ShadowFeelers = 30;
  Shade({0, 0, 0}, {0, 1, 0});
  // At least 21 rather than all 30, because sampling may end early when nothing blocks. The
  // unsigned difference also holds if the counter wraps.
  EXPECT_EQ(LightSampleCounter.load() - before >= 21u, true) << "Halton samples are numbered";
}

TEST(SampleTablesTest, OffsetsAndRadicalInverses) {
  for (const auto& o : SoftShadowOffsets) EXPECT_LE(o[0] * o[0] + o[1] * o[1], 29);
  EXPECT_EQ(RadicalInverse2(1), 0.5);
  // 6 is 110 in binary; mirrored behind the point it is 0.011, or 0.25 + 0.125. Such fractions are
  // exact in binary, hence the exact comparison.
  EXPECT_EQ(RadicalInverse2(6), 0.375);
  // 8 is 11 in base 7, which mirrors to 1/7 + 1/49.
  EXPECT_NEAR(RadicalInverse7(8), 1.0 / 7 + 1.0 / 49, 1e-8);
  Coords3 v{};
  SkyDomeSampleDirection(16, 3, v);
  EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1, 1e-12);
}

TEST(PreviewLightingTest, ZeroNormalGivesTheGleamAndAreaLightsAreThinnedOut) {
  testing::ResetRenderScene(1);
  AddLight(LightAmbient, {}, {}, {1, 1, 1});
  LightActive[RenderLightList[1]] = 1;
  RayContext& c = RayContexts[1];
  c.Gleam = 0.5;
  c.ReflectionAmount = 0;
  Coords3 out{};
  ComputePreviewLighting(1, 0, {0, 0, 10}, {0, 0, 1}, {0, 0, 0}, {0.2, 0.4, 1}, out);
  // A zero normal gets no light, only gleam x colour: 0.5 x (0.2, 0.4, 1).
  ExpectColour(out, {0.1, 0.2, 0.5});
  ComputePreviewLightingAlt(1, {0, 0, 10}, {0, 0, 1}, {0, 0, -1}, {0.2, 0.4, 1}, out);
  // Full ambient light plus the gleam of 0.5 gives 1.5 x colour: 0.3, 0.6 and 1.5, the last held
  // to 1.
  ExpectColour(out, {0.3, 0.6, 1});
}

// ---- Background -----------------------------------------------------------------

TEST(BackgroundTest, ImageLookupStretchesAndBlendsAtTheEdges) {
  Trace.Width = Trace.Height = 4;
  // Four grey texels, three bytes each, row by row: 0 and 200 on top, 100 and 255 below.
  BackgroundImagePixels = {0, 0, 0, 200, 200, 200, 100, 100, 100, 255, 255, 255};
  BackgroundImageWidth = BackgroundImageHeight = 2;
  // Pixel (1, 1) lies at texel (0.5, 0.5): texel (0, 0) with weight 1.
  ExpectColour(SampleBackgroundImage(1, 1), {0, 0, 0});
  // Pixel (2, 0): fx = 1.0, texel 1 blended half with texel 0 (100), then
  // half with itself in the top row: (100 + 200) / 2.
  EXPECT_NEAR(SampleBackgroundImage(2, 0)[0], 150 / 255.0, 1e-12);
  // Same size: texel for texel.
  Trace.Width = Trace.Height = 2;
  EXPECT_NEAR(SampleBackgroundImage(1, 1)[0], 1.0, 1e-12);
  BackgroundImagePixels.clear();
  // With no pixels the lookup must give black, even though the width and height still say 2.
  ExpectColour(SampleBackgroundImage(0, 0), {0, 0, 0});
}

TEST(BackgroundTest, GradientRunsDownAtZeroDegreesAndAcrossAtNinety) {
  Trace.Width = 100;
  Trace.Height = 50;
  SetViewForImage(100, 50, 100);
  BackgroundColourMap = {};
  // Two stops: black at 0, white at 100.
  BackgroundColourMap[0] = 2;
  // Slot 4 is the second stop's position and slots 5 to 7 its colour. The first stop is black
  // because the cleared map leaves its slots at 0.
  BackgroundColourMap[4] = 100;
  BackgroundColourMap[5] = BackgroundColourMap[6] = BackgroundColourMap[7] = 255;
  BackgroundGradientAngle = 0;
  EXPECT_NEAR(ShadeGradientBackground(70, 0)[0], 0, 1e-9);
  EXPECT_GT(ShadeGradientBackground(0, 49)[0], 0.9);
  // Compared exactly: at zero degrees the column must not enter the result at all.
  EXPECT_EQ(ShadeGradientBackground(0, 25)[0], ShadeGradientBackground(99, 25)[0]);
  BackgroundGradientAngle = 90;
  EXPECT_GT(ShadeGradientBackground(99, 0)[0], 0.9);
  BackgroundGradientAngle = -90;
  EXPECT_NEAR(ShadeGradientBackground(99, 0)[0], 0, 1e-9);
  // At -90 degrees the gradient would be nearly white at column 5, so the black result shows that
  // mode 4 does not take its colour from it.
  BackgroundMode = 4;
  ShadeBackground(1, 5, 5);
  ExpectColour(RayContexts[1].Colour, {0, 0, 0});
}

// ---- Directions -------------------------------------------------------------------

TEST(DirectionTest, ReflectAndRefract) {
  Coords3 d{std::sqrt(0.5), -std::sqrt(0.5), 0};
  // The direction is changed in place; a mirror with its normal along y flips the y part and keeps
  // x.
  ReflectDirection({0, 1, 0}, d);
  ExpectColour(d, {std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-12);
  // Straight through at ratio 1.
  Coords3 t{0, 0, 1};
  EXPECT_TRUE(RefractDirection(1, {0, 0, -1}, t, {0, 0, -1}));
  ExpectColour(t, {0, 0, 1}, 1e-12);
  // Total internal reflection leaves the direction as it was.
  Coords3 grazing{0.9, 0, std::sqrt(1 - 0.81)};
  // Kept because RefractDirection writes into its argument. The sine of 0.9 times 1.5 is 1.35,
  // above 1, so no refracted direction exists.
  const Coords3 before = grazing;
  EXPECT_FALSE(RefractDirection(1 / 1.5, {0, 0, -1}, grazing, {0, 0, 1}));
  ExpectColour(grazing, before);
}

}  // namespace
}  // namespace hv
