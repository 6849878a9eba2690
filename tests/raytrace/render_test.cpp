// Whole frames rendered through RenderScene at small sizes: shadows,
// mirrors, glass, background images, the same bytes on 1 and 8 threads,
// the pass schedule, the stop and the fallback to one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/particle_systems.h"
#include "environment/colour_maps.h"
#include "raytrace/antialias.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_trees.h"
#include "raytrace/fire_volumes.h"
#include "raytrace/trace_ray.h"
#include "render_fixture.h"

namespace hv {
namespace {

using testing::AddAnalytic;
using testing::AddLight;
using testing::AddObject;
using testing::CubeAround;
using testing::FloorQuad;
using testing::GiveMaterial;
using testing::PixelOf;
using testing::ProjectPoint;
using testing::RenderFrame;

constexpr int W = 64, H = 48;
constexpr double Focal = 40;

// A white sphere over a grey floor, a parallel light from the right and
// above, a dim ambient light.
struct ShadowScene {
  Coords3 shadowPoint{-166.7, -100, 600};  // the sphere's shadow on the floor
  Coords3 litPoint{180, -100, 900};
  int parallel = 0;
  explicit ShadowScene(int threads) {
    testing::ResetRenderScene(threads);
    const int floor = AddObject(KindMesh, FloorQuad(-100, -2000, 2000, 100, 4000));
    GiveMaterial(floor, {0.8, 0.8, 0.8});
    const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 600}, 100));
    GiveMaterial(ball, {1, 1, 1});
    parallel = AddLight(LightParallel, {}, {-5, -3, 0}, {1, 1, 1});
    AddLight(LightAmbient, {}, {}, {0.1, 0.1, 0.1});
  }
};

TEST(RenderFrameTest, ShadowedFloorIsDarkerThanLitFloorAndOnlyBecauseOfTheShadowRay) {
  ShadowScene scene(1);
  const auto image = RenderFrame(W, H, Focal);
  int sx = 0, sy = 0, lx = 0, ly = 0;
  ProjectPoint(scene.shadowPoint, sx, sy);
  ProjectPoint(scene.litPoint, lx, ly);
  const auto shadow = PixelOf(image, W, sx, sy), lit = PixelOf(image, W, lx, ly);
  EXPECT_LT(shadow.Sum() * 2, lit.Sum());
  EXPECT_GT(shadow.Sum(), 0) << "the ambient light still reaches the shadow";
  Trace.ShadowsOn = 0;
  const auto open = RenderFrame(W, H, Focal);
  EXPECT_GT(PixelOf(open, W, sx, sy).Sum(), shadow.Sum() * 2);
  EXPECT_EQ(PixelOf(open, W, lx, ly).Sum(), lit.Sum());
  // A light that casts no shadow lights the same pixel as with shadows off.
  Trace.ShadowsOn = 1;
  LightRecords[scene.parallel].LightNoShadow = 1;
  EXPECT_EQ(PixelOf(RenderFrame(W, H, Focal), W, sx, sy).Sum(), PixelOf(open, W, sx, sy).Sum());
}

// A red ball over a mirror floor: the floor pixel where the ball's mirror
// image lies shows red only while reflections are traced.
TEST(RenderFrameTest, MirrorShowsTheReflectedObjectsColour) {
  testing::ResetRenderScene(2);
  const int floor = AddObject(KindMesh, FloorQuad(-100, -2000, 2000, 50, 4000));
  GiveMaterial(floor, {0.2, 0.2, 0.2}, [](MaterialRecord& r) {
    r.ReflectionOn = 1;
    r.Reflection = 1;
  });
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 50, 600}, 80));
  GiveMaterial(ball, {1, 0, 0});
  AddLight(LightAmbient, {}, {}, {1, 1, 1});
  int x = 0, y = 0;
  SetViewForImage(W, H, Focal);
  ProjectPoint({0, -100, 240}, x, y);  // the mirror image of the ball's centre
  const auto mirrored = PixelOf(RenderFrame(W, H, Focal), W, x, y);
  EXPECT_GT(mirrored.r, 150);
  EXPECT_LT(mirrored.g, 80);
  Trace.ReflectionDepth = 0;
  const auto noDepth = PixelOf(RenderFrame(W, H, Focal), W, x, y);
  EXPECT_EQ(noDepth.r, noDepth.g);
  Trace.ReflectionDepth = 1;
  Trace.ReflectionOn = 0;
  const auto off = PixelOf(RenderFrame(W, H, Focal), W, x, y);
  EXPECT_EQ(off.r, off.g);
}

// A one-pixel blue background image behind everything.
void ResetWithBlueBackgroundImage() {
  testing::ResetRenderScene(1);
  BackgroundShown = 1;
  BackgroundMode = 5;
  BackgroundImagePixels = {40, 80, 240};
  BackgroundImageWidth = BackgroundImageHeight = 1;
}

// A clear glass ball in front of a blue background image: the pixel through
// the ball shows the background, filtered by the glass colour.
TEST(RenderFrameTest, GlassShowsTheBackgroundBehindIt) {
  ResetWithBlueBackgroundImage();
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 600}, 150));
  const int glass = GiveMaterial(ball, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 1;
    r.Density = 1.5f;
    r.Reflection = 0;
  });
  AddLight(LightAmbient, {}, {}, {1, 1, 1});
  const auto clear = PixelOf(RenderFrame(W, H, Focal), W, W / 2, H / 2);
  EXPECT_NEAR(clear.r, 40, 2);
  EXPECT_NEAR(clear.g, 80, 2);
  EXPECT_NEAR(clear.b, 240, 2);
  // Tinted glass filters at the way in and at the way out.
  MaterialColour1[static_cast<std::size_t>(glass)] = {1, 0.5, 0};
  const auto tinted = PixelOf(RenderFrame(W, H, Focal), W, W / 2, H / 2);
  EXPECT_NEAR(tinted.r, 40, 2);
  EXPECT_NEAR(tinted.g, 20, 2);
  EXPECT_EQ(tinted.b, 0);
  Trace.TransparencyOn = 0;
  const auto opaque = PixelOf(RenderFrame(W, H, Focal), W, W / 2, H / 2);
  EXPECT_EQ(opaque.r, 255) << "without transparency the ball is lit orange";
  EXPECT_EQ(opaque.b, 0);
}

// Three particle copies of a grey square, seen from a camera away from the
// origin in front of a blue background image: the first at full
// brightness, the second at half its intensity, the third late in a fading
// life and so gone mostly clear. The move into camera space must leave the
// copies' life and intensity points as the dynamics wrote them.
TEST(RenderFrameTest, ParticleCopiesShowTheirOwnBrightnessAndFadeSeenFromAnyCamera) {
  ResetWithBlueBackgroundImage();
  ViewCameraPosX = 100;
  ViewCameraPosY = 50;
  ViewCameraPosZ = -400;
  testing::MeshData square;
  square.points = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
  square.facets = {{0, 2, 1}, {0, 3, 2}};
  const int source = AddObject(KindMesh, square);
  ObjectShownInGroup[source][1] = 0;
  GiveMaterial(source, {0.8, 0.8, 0.8});
  constexpr int Copies = 3, Shape = 4, Block = Shape + CopyStatePoints;
  testing::MeshData copies;
  RunningBounds bounds;
  for (int j = 0; j < Copies; ++j) {
    const Coords3 at{ViewCameraPosX - 200 + 200 * j, ViewCameraPosY, 200};
    for (const Coords3& p : square.points) {
      copies.points.push_back({at[0] + p[0], at[1] + p[1], at[2]});
      bounds.Take(at[0] + p[0], at[1] + p[1], at[2]);
    }
    for (const auto& f : square.facets) copies.facets.push_back({f[0] + j * Block, f[1] + j * Block, f[2] + j * Block});
    const double left[Copies] = {90, 90, 10}, intensity[Copies] = {1, 0.5, 1};
    copies.points.push_back({left[j], 100, 1});  // frames left, life, speed
    for (int k = 1; k < CopyStatePoints; ++k) copies.points.push_back({0, 0, 0});
    copies.points.back() = {0, 1, 0};
    copies.points[std::size_t(j * Block + Shape + CopyIntensityPoint)] = {0, 0, intensity[j]};
  }
  copies.points.push_back({Copies, Block, 0});
  for (int k = 1; k < ObjectStatePoints; ++k) copies.points.push_back({0, 0, 0});
  const int object = AddObject(KindMesh, copies);
  SetObjectBoundsFromBox(object, bounds);
  ObjectIsParticleInstance[object] = 1;
  ParticleInstancesOn = 1;
  ObjectRecords[object].SourceObject = source;
  ObjectRecords[object].ParticleSystemIndex = 1;
  ParticleSystemRecords[1].FadeOut = 1;
  ParticleSystemRecords[1].FadeOutStart = 0.75f;
  ParticleSystemArrays.Lifetime[1] = 100;
  AddLight(LightAmbient, {}, {}, {1, 1, 1});

  const auto image = RenderFrame(W, H, Focal);
  auto copyPixel = [&](int j) {
    int x = 0, y = 0;
    ProjectPoint({-200.0 + 200 * j, 0, 600}, x, y);
    return PixelOf(image, W, x, y);
  };
  const auto full = copyPixel(0), half = copyPixel(1), faded = copyPixel(2);
  EXPECT_NEAR(full.r, 204, 3);
  EXPECT_NEAR(full.b, 204, 3);
  EXPECT_NEAR(half.r, 102, 3) << "the second copy's intensity";
  EXPECT_NEAR(half.b, 102, 3);
  // G = 10 / 25: 0.4 of a surface whitened to 0.92, the rest the blue
  // background through it.
  EXPECT_NEAR(faded.r, 0.4 * 0.92 * 255 + 0.6 * 0.92 * 40, 4) << "the third copy's fade";
  EXPECT_NEAR(faded.b, 0.4 * 0.92 * 255 + 0.6 * 0.92 * 240, 4);
  EXPECT_NEAR(PointDisplayX[ObjectFirstPoint[object] + 2 * Block + Shape], 10, 1e-9) << "the life is back as it was";

  ParticleSystemRecords[1] = ParticleSystemRecord{};
  ParticleSystemArrays.Lifetime[1] = 0;
  ObjectIsParticleInstance[object] = 0;
  ParticleInstancesOn = 0;
}

// A red flame in front of a blue background image and a ball: each flame
// is one traced level, so what lies behind it is seen only while the
// transparency depth allows, the ball behind still gives its pixel the
// ball's object, and each flame is seen through the air in front of it.
TEST(RenderFrameTest, AFlameShowsWhatLiesBehindItWithinTheTransparencyDepth) {
  ResetWithBlueBackgroundImage();
  const int fire = AddAnalytic(KindClosedCylinder, CubeAround({0, 0, 600}, 150));
  // Its own axes: x, y (the flame's height) and z, about its centre.
  const Coords3 centre{0, 0, 600};
  AxisFrame& axes = ObjectAxisFrameDisplay[fire];
  for (int k = 0; k < 3; ++k) {
    axes[std::size_t(2 * k)] = axes[std::size_t(2 * k + 1)] = centre;
    axes[std::size_t(2 * k)][std::size_t(k)] -= 150;
    axes[std::size_t(2 * k + 1)][std::size_t(k)] += 150;
  }
  axes[6] = centre;
  ObjectRecords[fire].FireObject = 1;
  ObjectRecords[fire].FireShape = 4;
  ObjectRecords[fire].FireScale = 0;
  ObjectRecords[fire].FireTurbulence = 0;
  ObjectRecords[fire].FireCluster = 0.01f;
  SetSingleStopColorMap(ObjectColourMap[fire], 200, 0, 0);
  // Behind the flame's upper part, where much of the light passes.
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 120, 1200}, 60));
  GiveMaterial(ball, {1, 1, 1});
  AddLight(LightAmbient, {}, {}, {0.5, 0.5, 0.5});
  ObjectHaloActive = 1;
  CollectFireIntervalsCall = CollectFireIntervals;
  Trace.TransparencyDepth = 5;
  const auto seen = RenderFrame(W, H, Focal);
  int x = 0, y = 0, bx = 0, by = 0;
  ProjectPoint({60, 100, 600}, x, y);
  ProjectPoint({0, 120, 1140}, bx, by);
  const auto through = PixelOf(seen, W, x, y);
  EXPECT_EQ(ObjectIdBuffer[std::size_t(by) * W + bx], ball) << "the pixel's object is the ball behind the flame";
  EXPECT_GT(PixelOf(seen, W, bx, by).g, 0) << "the grey ball is seen through the flame";
  Trace.TransparencyDepth = 0;
  const auto ahead = RenderFrame(W, H, Focal);
  const auto alone = PixelOf(ahead, W, x, y);
  EXPECT_GT(alone.r, 0) << "the flame has light of its own";
  EXPECT_EQ(alone.b, 0) << "nothing behind the flame is traced at depth 0";
  EXPECT_EQ(PixelOf(ahead, W, bx, by).g, 0);
  EXPECT_GT(through.b, 0) << "the background is seen through the flame";
  EXPECT_LT(through.b, 240) << "the flame dims what lies behind it";

  // Through green air: each row sees only the air of its own stretch, the
  // flame the air in front of it and the ball the air between them.
  Trace.TransparencyDepth = 5;
  const auto savedAir = IntegrateAirCall;
  AtmosphereActive = 1;
  static bool solidInFront = true;
  IntegrateAirCall = [](int, double, const Coords3& a, const Coords3&, double& opacity, Coords3& colour) {
    const bool fromCamera = a[0] == 0 && a[1] == 0 && a[2] == 0;
    opacity = fromCamera == solidInFront ? 1 : 0;
    colour = {0, 0.4, 0};
  };
  const auto hidden = RenderFrame(W, H, Focal);
  EXPECT_EQ(PixelOf(hidden, W, bx, by).r, 0) << "solid air in front hides the flame";
  EXPECT_NEAR(PixelOf(hidden, W, bx, by).g, 102, 1);
  solidInFront = false;
  const auto behind = RenderFrame(W, H, Focal);
  const auto lit = PixelOf(behind, W, bx, by);
  EXPECT_GT(lit.r, 0) << "the flame keeps its light in clear air";
  EXPECT_GT(lit.g, 0) << "the air behind the flame is seen through it";
  EXPECT_EQ(lit.b, 0) << "the ball lies behind solid air";
  IntegrateAirCall = savedAir;
  AtmosphereActive = 0;
  ObjectHaloActive = 0;
  CollectFireIntervalsCall = nullptr;
}

// Light through a red glass pane above the floor arrives red; through an
// opaque pane it does not arrive at all.
TEST(RenderFrameTest, ShadowOfTintedGlassIsColoured) {
  testing::ResetRenderScene(1);
  const int floor = AddObject(KindMesh, FloorQuad(-100, -2000, 2000, 100, 4000));
  GiveMaterial(floor, {1, 1, 1});
  const int pane = AddObject(KindMesh, FloorQuad(50, -100, 100, 500, 700));
  const int glass = GiveMaterial(pane, {1, 0.2, 0.2}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.8f;
  });
  AddLight(LightParallel, {}, {0, -1, 0}, {1, 1, 1});
  int x = 0, y = 0;
  SetViewForImage(W, H, Focal);
  ProjectPoint({0, -100, 600}, x, y);
  const auto filtered = PixelOf(RenderFrame(W, H, Focal), W, x, y);
  EXPECT_NEAR(filtered.r, 204, 3);  // 0.8 x 1
  EXPECT_NEAR(filtered.g, 41, 3);   // 0.8 x 0.2
  EXPECT_EQ(ObjectRecords[pane].RenderTransparent, 1);
  EXPECT_EQ(SpaceTreeOpaque, 0) << "shadow rays walk the tree in its own order";
  MaterialRecords[static_cast<std::size_t>(glass)].TransparentOn = 0;
  EXPECT_EQ(PixelOf(RenderFrame(W, H, Focal), W, x, y).Sum(), 0);
  EXPECT_EQ(ObjectRecords[pane].RenderTransparent, 0);
  EXPECT_EQ(SpaceTreeOpaque, 1);
}

// The background image is stretched over the whole image, miss or not.
TEST(RenderFrameTest, BackgroundImageFillsEveryPixelOfAnEmptyScene) {
  testing::ResetRenderScene(2);
  BackgroundShown = 1;
  BackgroundMode = 5;
  BackgroundImagePixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  BackgroundImageWidth = BackgroundImageHeight = 2;
  const auto image = RenderFrame(8, 8, Focal);
  EXPECT_EQ(PixelOf(image, 8, 0, 0).r, 255);
  EXPECT_EQ(PixelOf(image, 8, 0, 0).g, 0);
  EXPECT_EQ(PixelOf(image, 8, 7, 0).g, 255);
  EXPECT_EQ(PixelOf(image, 8, 0, 7).b, 255);
  EXPECT_EQ(PixelOf(image, 8, 7, 7).Sum(), 765);
  EXPECT_EQ(RenderPixelCounter.load(), 64);
}

// Soft edges and shadows without random jitter: the same bytes whatever the
// number of threads.
TEST(RenderFrameTest, OneAndEightThreadsGiveTheSameBytes) {
  std::vector<std::uint8_t> images[2];
  const int threads[2] = {1, 8};
  for (int k = 0; k < 2; ++k) {
    ShadowScene scene(threads[k]);
    Trace.AntiAliasOn = 1;
    Trace.AntiAliasDepth = 2;
    Trace.AntiAliasThreshold = 0.02;
    DepthBufferOn = 1;
    images[k] = RenderFrame(W, H, Focal);
    EXPECT_EQ(LastRenderWorkerCount(), threads[k] - 1);
    EXPECT_EQ(RunningRenderWorkers(), 0);
  }
  EXPECT_EQ(images[0], images[1]);
}

// The window is shown each band once all its pixels are done, in row
// order, while the threads run on into the next bands. An image wide and
// tall enough for several bands in every pass, the anti-aliasing strips
// waiting on the strip above: the same bytes and the same calls to the
// window on 1 and 8 threads, and each anti-aliased row shown as it ends.
struct ShownRow {
  int row;
  bool show;
  int block;
  std::vector<std::uint8_t> bytes;
  bool operator==(const ShownRow&) const = default;
};
std::vector<ShownRow> ShownRows;

TEST(RenderFrameTest, BandsRunOnWithoutWaitingAndAreShownInOrderWhenDone) {
  constexpr int w = 320, h = 200;
  std::vector<std::uint8_t> images[2];
  std::vector<ShownRow> shown[2];
  const int threads[2] = {1, 8};
  for (int k = 0; k < 2; ++k) {
    ShadowScene scene(threads[k]);
    Trace.AntiAliasOn = 1;
    Trace.AntiAliasDepth = 1;
    Trace.AntiAliasThreshold = 0.02;
    ShownRows.clear();
    ShowRenderBufferCall = [](int y, bool show, int block) {
      const auto row = RenderBuffer.begin() + static_cast<std::ptrdiff_t>(y) * w * 3;
      ShownRows.push_back({y, show, block, std::vector<std::uint8_t>(row, row + w * 3)});
    };
    images[k] = RenderFrame(w, h, 100);
    shown[k] = ShownRows;
  }
  ShowRenderBufferCall = nullptr;
  EXPECT_EQ(images[0], images[1]);
  // Rows 0, 8, ... of pass 8, then 0, 4, ..., then 0, 2, ..., every row
  // of pass 1 and every row of the anti-aliasing pass.
  std::vector<int> rows;
  for (int step : {8, 4, 2, 1, 1})
    for (int y = 0; y < h; y += step) rows.push_back(y);
  ASSERT_EQ(shown[0].size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(shown[0][i].row, rows[i]) << i;
  EXPECT_TRUE(shown[0] == shown[1]) << "the window saw other rows, or saw them too early";
  // The anti-aliasing pass is the last to touch a row: shown, it is final.
  int changed = 0;
  for (std::size_t i = rows.size() - h; i < rows.size(); ++i) {
    const ShownRow& s = shown[1][i];
    changed += s.show;
    const auto row = images[1].begin() + static_cast<std::ptrdiff_t>(s.row) * w * 3;
    ASSERT_TRUE(std::equal(s.bytes.begin(), s.bytes.end(), row)) << s.row;
  }
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, h);
}

// Each pixel is traced exactly once over the passes 8, 4, 2, 1.
TEST(RenderPassTest, ProgressivePassesTraceEveryPixelOnce) {
  const int w = 37, h = 29;
  std::vector<int> count(static_cast<std::size_t>(w) * h, 0);
  for (int pass = 8; pass >= 1; pass /= 2)
    for (int y = 0; y < h; y += pass) {
      int start = 0, step = 0;
      PassColumnSchedule(pass, y, start, step);
      ASSERT_GE(step, pass) << "blocks of one pass never overlap";
      for (int x = start; x < w; x += step) ++count[static_cast<std::size_t>(y) * w + x];
    }
  for (int v : count) ASSERT_EQ(v, 1);
}

TEST(RenderPassTest, ProgressTotalsFollowTheAntiAliasing) {
  struct Case {
    std::uint8_t on;
    std::int16_t depth;
    std::int16_t scan;
    int claimed;
  };
  const Case cases[] = {{0, 1, 0, W * H}, {0, 1, 1, W * H}, {1, 1, 0, 2 * W * H},
                        {1, -1, 0, W * H / 4}, {1, -1, 1, W * H / 4}};
  for (const Case& c : cases) {
    ShadowScene scene(3);
    Trace.AntiAliasOn = c.on;
    Trace.AntiAliasDepth = c.depth;
    Trace.ScanMode = c.scan;
    const auto image = RenderFrame(W, H, Focal);
    EXPECT_EQ(RenderPixelCounter.load(), c.claimed) << int(c.on) << " " << c.depth << " " << c.scan;
    EXPECT_EQ(RenderPixelTotal, c.claimed);
    // The floor covers the lower half: every pixel there has a colour.
    for (int x = 0; x < W; ++x) ASSERT_GT(PixelOf(image, W, x, H - 1).Sum(), 0) << x;
  }
}

TEST(RenderPassTest, QuarterResolutionFillsDepthInEveryCellOfItsBlock) {
  ShadowScene scene(2);
  Trace.AntiAliasOn = 1;
  Trace.AntiAliasDepth = -1;
  DepthBufferOn = 1;
  RenderFrame(W, H, Focal);
  for (int x = 0; x < W; ++x) {
    const std::int32_t d = DepthBuffer[static_cast<std::size_t>(H - 2) * W + x];
    ASSERT_NE(d, EmptyDepthValue);
    EXPECT_EQ(DepthBuffer[static_cast<std::size_t>(H - 1) * W + (x & ~1)], DepthBuffer[static_cast<std::size_t>(H - 2) * W + (x & ~1)]);
  }
}

// Esc in the middle: the passes stop, the post effects are skipped, the
// alpha channel is still smoothed and no worker is left running. The stop
// comes at the first check, which the first thread makes early on; how far
// the other threads got by then depends on the machine's load, so only an
// unfinished image is asked for. A first thread held off the processor
// until the others have traced every pixel stops nothing or too late, so
// such a run is tried again, a few times at most.
std::atomic<int> AbortCalls{0};
std::atomic<int> EffectCalls{0};
std::atomic<int> SmoothCalls{0};

TEST(RenderStopTest, StopEndsTheWorkersAndSkipsThePostEffects) {
  ShadowScene scene(4);
  CheckRenderAbortCall = [] {
    if (++AbortCalls == 1) TraceStopRequested.store(true);
  };
  RenderEffects.DrawPrecipitation = [] { ++EffectCalls; };
  SmoothChannelBufferCall = [](int, int) { ++SmoothCalls; };
  PrecipitationActive = 1;
  AlphaBufferOn = 1;
  Trace.AntiAliasOn = 1;
  Trace.AntiAliasDepth = 1;
  bool cutShort = false;
  for (int attempt = 0; attempt < 5 && !cutShort; ++attempt) {
    AbortCalls = EffectCalls = SmoothCalls = 0;
    TraceStopRequested.store(false);
    const auto image = RenderFrame(W, H, Focal);
    EXPECT_EQ(RunningRenderWorkers(), 0);
    // The first thread took no item before the others had taken them all.
    if (!TraceStopRequested.load()) continue;
    EXPECT_EQ(EffectCalls.load(), 0);
    EXPECT_EQ(SmoothCalls.load(), 1);
    cutShort = RenderPixelCounter.load() < RenderPixelTotal;
  }
  EXPECT_TRUE(cutShort);
  // Without a stop the same render runs the effect.
  TraceStopRequested.store(false);
  CheckRenderAbortCall = nullptr;
  RenderFrame(W, H, Focal);
  EXPECT_EQ(EffectCalls.load(), 1);
}

TEST(RenderStopTest, WorkerThatCannotStartLeavesOneThreadAndTheSameImage) {
  ShadowScene reference(1);
  const auto single = RenderFrame(W, H, Focal);
  ShadowScene scene(4);
  RenderWorkerMayStart = [](int thread) { return thread != 3; };
  const auto fallback = RenderFrame(W, H, Focal);
  EXPECT_EQ(fallback, single);
  EXPECT_EQ(LastRenderWorkerCount(), 0);
  EXPECT_TRUE(RenderWorkersFailed.load());
  EXPECT_EQ(Trace.MultiThreadOn, 0);
  // Later renders stay on one thread even when workers could start again.
  RenderWorkerMayStart = nullptr;
  Trace.MultiThreadOn = 1;
  RenderFrame(W, H, Focal);
  EXPECT_EQ(LastRenderWorkerCount(), 0);
  RenderWorkersFailed.store(false);
}

TEST(RenderStopTest, BufferSmallerThanTheImageStopsBeforeWriting) {
  ShadowScene scene(2);
  Trace.Width = W;
  Trace.Height = H;
  SetViewForImage(W, H, Focal);
  RenderBuffer.assign(16, 7);
  testing::PrepareFrame();
  TransformSceneToWorld();
  FreeRenderTrees();
  EXPECT_TRUE(TraceStopRequested.load());
  EXPECT_EQ(RenderBuffer, std::vector<std::uint8_t>(16, 7));
}

// With a threshold of 1 nothing is supersampled; with 0 the edge pixels of
// the ball change and the flat floor far away does not.
TEST(AntiAliasTest, ThresholdDecidesWhichPixelsAreSupersampled) {
  ShadowScene plain(2);
  const auto base = RenderFrame(W, H, Focal);
  ShadowScene never(2);
  Trace.AntiAliasOn = 1;
  Trace.AntiAliasDepth = 2;
  Trace.AntiAliasThreshold = 1;
  EXPECT_EQ(RenderFrame(W, H, Focal), base);
  ShadowScene always(2);
  Trace.AntiAliasOn = 1;
  Trace.AntiAliasDepth = 2;
  Trace.AntiAliasThreshold = 0;
  const auto smooth = RenderFrame(W, H, Focal);
  int changed = 0;
  for (std::size_t i = 0; i < base.size(); ++i) changed += base[i] != smooth[i];
  EXPECT_GT(changed, 10);
  // The evenly lit floor and the empty sky keep their bytes.
  EXPECT_EQ(PixelOf(smooth, W, 0, H - 1).Sum(), PixelOf(base, W, 0, H - 1).Sum());
  EXPECT_EQ(PixelOf(smooth, W, 2, 0).Sum(), 0);
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

TEST(FieldTest, RowsOfTheOtherFieldAreTracedOnlyForTheEffectsThatNeedThem) {
  struct Case {
    std::int16_t dominance;
    std::int32_t counter;
    int row;
    bool display, halo, depthOfField, traced, switchesSaved;
  };
  const Case cases[] = {
      {0, 0, 2, false, false, false, true, false},  // even rows in field 0
      {0, 0, 3, false, false, false, false, false},
      {1, 0, 3, false, false, false, true, false},  // dominance 1 swaps them
      {0, 1, 3, false, false, false, true, false},
      {0, 0, 3, true, true, false, false, false},   // never shown
      {0, 0, 3, false, false, true, true, false},   // traced whole for depth of field
      {0, 0, 3, false, true, false, true, true},    // halo only: depth and ids, no colour
  };
  FieldRenderActive = 1;
  Trace.CurrentFrame = 1;
  Trace.RenderEndFrame = 5;
  for (const Case& c : cases) {
    Trace.FieldDominance = c.dominance;
    Trace.RenderFieldCounter = c.counter;
    ObjectHaloActive = c.halo;
    DepthOfFieldActive = c.depthOfField;
    Trace.ShadowsOn = 1;
    BackgroundShown = 1;
    EXPECT_EQ(IsRowInRenderedField(c.row, c.display), c.traced) << c.row << " " << c.dominance;
    EXPECT_EQ(FieldSwitchesSaved != 0, c.switchesSaved);
    if (c.switchesSaved) {
      EXPECT_EQ(Trace.ShadowsOn + BackgroundShown, 0);
    }
    RestoreFieldSwitches();
    EXPECT_EQ(Trace.ShadowsOn, 1);
    EXPECT_EQ(BackgroundShown, 1);
  }
  // The last frame renders every row.
  Trace.CurrentFrame = 5;
  EXPECT_TRUE(IsRowInRenderedField(3, true));
  FieldRenderActive = 0;
  ObjectHaloActive = DepthOfFieldActive = 0;
}

}  // namespace
}  // namespace hv
