#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "core/selection.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "raytrace/object_prep.h"
#include "raster_fixture.h"
#include "shade_scene.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/facet_shading.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/preview_lighting.h"
#include "viewport/scan_camera.h"
#include "viewport/shaded_view.h"
#include "viewport/shading_state.h"

namespace hv {
namespace {

using namespace shade_scene;

class ShadedView : public RasterViewport {
 protected:
  void SetUp() override {
    RasterViewport::SetUp();
    Resize(96, 72);
    ShadedProjection = {80.0, 48, 36};
    BeginScene(2000, 4000);
    AddObject(Cube({-1.5, 0.2, 8}, 1));
    AddObject(Sphere({1.5, 0, 8}, 1.2, 16, 24));
    ShadingThreadsOn = 255;
    MakeShadingThread = nullptr;
    InteractiveRedraw = 0;
    FallbackShadedBits = 0, FallbackWireBits = 0, FallbackPending = 0;
    savedWorkers_ = RenderWorkerCount;
  }
  void TearDown() override {
    ShadedFacetLookOf = nullptr;
    ViewportRecords[1].Textures = 0;
    RenderWorkerCount = savedWorkers_;
    ShadingThreadsOn = 255;
    MakeShadingThread = nullptr;
    InteractiveRedraw = 0;
    SetClockOverride(nullptr);
    BeginScene(0, 0);
    RasterViewport::TearDown();
  }
  struct Image {
    std::vector<std::uint8_t> Colour;
    std::vector<std::int32_t> Depth;
  };
  Image Draw(int threads, int mode, bool camera = true, int lines = 2) {
    RenderWorkerCount = threads;
    ViewportRecords[1].DisplayMode = std::int16_t(mode);
    ViewportRecords[1].ShadedLines = std::int16_t(lines);
    if (camera) EXPECT_EQ(DrawShadedViewThreaded(), 0);
    else EXPECT_EQ(DrawShadedAxisViewThreaded(), 0);
    return {colour_, depth_};
  }
  int Covered() const {
    int n = 0;
    for (std::int32_t d : depth_) n += d != EmptyDepth;
    return n;
  }
  int savedWorkers_ = 1;
};

TEST_F(ShadedView, FourThreadsDrawTheSameImageAsOneInEveryShadedMode) {
  for (const int mode : {2, 3, 4}) {
    const Image one = Draw(1, mode);
    EXPECT_GT(Covered(), 600) << mode;
    const Image four = Draw(4, mode);
    EXPECT_EQ(one.Colour, four.Colour) << mode;
    EXPECT_EQ(one.Depth, four.Depth) << mode;
    // The threads keep their bands between facets: none may be left held
    // once the draw is over, or the next draw's threads would wait on it.
    for (int thread = 1; thread <= RasterThreadMax; ++thread) EXPECT_EQ(RowClaims[thread].load(), -1) << thread;
  }
}

// The normals of picked facets are 20 units of camera space long, far more
// than a strip of rows: on four threads each strip still draws its part
// of every normal that crosses it.
TEST_F(ShadedView, PickedFacetsWithTheirNormalsLookTheSameOnFourThreads) {
  SetDefaultInterfaceColours();
  CurrentObjectGroup = 1;
  SelectionMode = 2;
  ObjectSelectedInGroup[2][1] = 1;
  ObjectHasSubSelection[2] = 1;
  for (std::int32_t f = ObjectFirstFacet[2]; f <= ObjectLastFacet[2]; f += 5) FacetFlags[f] |= 1u;
  ViewportRecords[1].Normals = 1;
  const Image one = Draw(1, 4, true, 0);
  const Image four = Draw(4, 4, true, 0);
  ViewportRecords[1].Normals = 0;
  Draw(1, 4, true, 0);
  const Image without = {colour_, depth_};
  for (std::int32_t f = ObjectFirstFacet[2]; f <= ObjectLastFacet[2]; ++f) FacetFlags[f] &= ~1u;
  ObjectHasSubSelection[2] = 0;
  ObjectSelectedInGroup[2][1] = 0;
  SelectionMode = 0;
  CurrentObjectGroup = 0;
  EXPECT_NE(one.Colour, without.Colour);  // the normals are drawn at all
  EXPECT_EQ(one.Colour, four.Colour);
  EXPECT_EQ(one.Depth, four.Depth);
}

// Edges are drawn in each object's line colour, the selection's for the
// selected sphere and the plain one for the cube, on every thread.
TEST_F(ShadedView, EdgesTakeTheLineColourOfTheirObjectsSelectionState) {
  SetDefaultInterfaceColours();
  CurrentObjectGroup = 1;
  const auto count = [&](int colour) {
    const auto& c = InterfaceColourBytes[std::size_t(colour)];
    int n = 0;
    for (std::size_t i = 0; i + 2 < colour_.size(); i += 3)
      n += colour_[i] == c[0] && colour_[i + 1] == c[1] && colour_[i + 2] == c[2];
    return n;
  };
  ASSERT_NE(InterfaceColourBytes[1], InterfaceColourBytes[2]);
  Draw(1, 2, true, 3);
  const int plain = count(1);
  EXPECT_GT(plain, 100);
  EXPECT_EQ(count(2), 0);
  ObjectSelectedInGroup[2][1] = 1;
  const Image one = Draw(1, 2, true, 3);
  EXPECT_GT(count(2), 100);
  EXPECT_LT(count(1), plain);
  const Image four = Draw(4, 2, true, 3);
  EXPECT_EQ(one.Colour, four.Colour);
  ObjectSelectedInGroup[2][1] = 0;
  CurrentObjectGroup = 0;
}

TEST_F(ShadedView, AxisViewsDrawTheSameImageOnFourThreads) {
  ShadedAxisProjection = {1, 12.0, 48, 36, 0};
  for (const int mode : {2, 4}) {
    const Image one = Draw(1, mode, false);
    EXPECT_GT(Covered(), 600) << mode;
    const Image four = Draw(4, mode, false);
    EXPECT_EQ(one.Colour, four.Colour) << mode;
    EXPECT_EQ(one.Depth, four.Depth) << mode;
  }
}

TEST_F(ShadedView, LitModesShadeTheSphereUnevenlyAndModeTwoEvenly) {
  Draw(1, 2, true, 0);
  EXPECT_EQ(Pixel(63, 36)[0], 204);
  EXPECT_EQ(Pixel(63, 46)[0], 204);
  Draw(1, 4, true, 0);
  EXPECT_GT(Pixel(63, 36)[0], Pixel(63, 46)[0] + 40);
  EXPECT_GT(Pixel(63, 46)[0], 64);  // still the sphere, not the background
}

// Every point the lighting is asked about is seen from the eye along its
// own direction: in mode 4 each corner of a smooth facet along the line to
// that corner (not the facet's centre, nor one direction for the object),
// in mode 3 the facet's centre along the line to the centre.
struct LightingCalls {
  std::atomic<int> Calls{0}, Askew{0}, AtCorners{0};
};
LightingCalls LitCalls;

bool IsScenePoint(const std::array<double, 3>& p) {
  for (std::int32_t q = 1; q <= ObjectLastPoint[ObjectCount]; ++q)
    if (PointDisplayX[q] == p[0] && PointDisplayY[q] == p[1] && PointDisplayZ[q] == p[2]) return true;
  return false;
}

std::array<double, 3> RecordingLighting(int, const std::array<double, 3>& position, const std::array<double, 3>& view,
                                        const std::array<double, 3>&, const std::array<double, 3>& colour,
                                        const ShadedFacetLook&) {
  ++LitCalls.Calls;
  const double length = std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
  for (int k = 0; k < 3; ++k)
    if (std::abs(view[k] - position[k] / length) > 1e-12) {
      ++LitCalls.Askew;
      break;
    }
  if (IsScenePoint(position)) ++LitCalls.AtCorners;
  return colour;
}

// The preview lighting on the view's threads writes contexts of its own:
// a view drawn while a render runs leaves every render worker's context
// as the worker left it.
std::array<double, 3> PreviewLighting(int thread, const std::array<double, 3>& position,
                                      const std::array<double, 3>& view, const std::array<double, 3>& normal,
                                      const std::array<double, 3>& colour, const ShadedFacetLook& look) {
  return PreviewLitColour(thread, 0, position, view, normal, colour, look);
}

TEST_F(ShadedView, TheViewsLightingLeavesTheRenderWorkersContextsAlone) {
  constexpr double Mark = 0.123;
  for (RayContext& c : RayContexts) c.Gleam = c.HighlightExponent = Mark;
  ShadedLighting = PreviewLighting;
  // On four threads, then on the main thread alone: which thread of a
  // threaded draw takes which strip is the scheduler's choice (on a busy
  // machine the workers can take them all), so the main thread's own
  // context is looked at after the draw it makes alone.
  for (const int threads : {4, 1}) {
    Draw(threads, 4);
    ASSERT_GT(Covered(), 0);
    for (int t = 1; t <= MaxRenderThreads; ++t) {
      EXPECT_EQ(RayContexts[std::size_t(t)].Gleam, Mark) << "render context " << t << ", threads " << threads;
      EXPECT_EQ(RayContexts[std::size_t(t)].HighlightExponent, Mark)
          << "render context " << t << ", threads " << threads;
    }
  }
  ShadedLighting = nullptr;
  EXPECT_NE(RayContexts[std::size_t(ViewportShadingContext(1))].HighlightExponent, Mark)
      << "the main thread's shading used no context of its own";
}

TEST_F(ShadedView, EachLitPointIsSeenAlongItsOwnLineFromTheEye) {
  ShadedLighting = RecordingLighting;  // the sphere is smooth, the cube flat
  for (const int mode : {3, 4})
    for (const int threads : {1, 4}) {
      LitCalls.Calls = 0, LitCalls.Askew = 0, LitCalls.AtCorners = 0;
      Draw(threads, mode, true, 0);
      EXPECT_GT(LitCalls.Calls.load(), 200) << mode << " " << threads;
      EXPECT_EQ(LitCalls.Askew.load(), 0) << mode << " " << threads;
      // Mode 4 lights the sphere's corners themselves, mode 3 only centres.
      if (mode == 4) EXPECT_GT(LitCalls.AtCorners.load(), LitCalls.Calls.load() / 2) << threads;
      else EXPECT_EQ(LitCalls.AtCorners.load(), 0) << threads;
    }
  ShadedLighting = nullptr;
}

// A bitmap of two texels across, red then blue, for every facet.
const std::uint8_t TwoTexels[6] = {255, 0, 0, 0, 0, 255};
void TexturedLook(std::int32_t, std::uint32_t, ShadedFacetLook& out) {
  out.Textured = true;
  out.Texture = TwoTexels;
  out.TextureWidth = 2;
  out.TextureHeight = 1;
}
void SeeThroughLook(std::int32_t, std::uint32_t, ShadedFacetLook& out) {
  out.Colour = {1, 1, 1};
  out.Transparency = 1;
}

TEST_F(ShadedView, TexturedViewsShowTexelsAndTransparentFacetsAndSeeThroughSkinsAreScreened) {
  // The cube's corners all sit at u 0.25 (the red texel), the sphere's at
  // 0.75 (the blue one).
  for (int o = 1; o <= 2; ++o)
    for (std::int32_t f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
      for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][std::size_t(f)] = k % 2 == 0 ? (o == 1 ? 0.25f : 0.75f) : 0.5f;
  ShadedFacetLookOf = TexturedLook;
  ViewportRecords[1].Textures = 1;
  ShadedAxisProjection = {1, 12.0, 48, 36, 0};  // the cube spans x 18..42, y 22..45
  for (bool camera : {true, false}) {
    Draw(1, 2, camera, 0);
    const auto cube = camera ? Pixel(33, 36) : Pixel(30, 34);
    EXPECT_EQ(cube[0], 255) << camera;
    EXPECT_EQ(cube[2], 0) << camera;
  }
  Draw(1, 2, true, 0);
  EXPECT_EQ(Pixel(63, 36)[2], 255);
  EXPECT_EQ(Pixel(63, 36)[0], 0);
  // The view's texture switch off: the facets take their colour.
  ViewportRecords[1].Textures = 0;
  Draw(1, 2, true, 0);
  EXPECT_EQ(Pixel(33, 36)[1], Pixel(33, 36)[0]);
  // Fully transparent facets are drawn through the sparsest screen (here a
  // checkerboard; the start-up builds the real ones).
  const auto savedPatterns = StipplePatterns;
  for (auto& pattern : StipplePatterns)
    for (std::size_t row = 0; row < 32; ++row) pattern[row] = row % 2 == 0 ? 0x55555555u : 0xAAAAAAAAu;
  ShadedFacetLookOf = nullptr;
  Draw(1, 2, true, 0);
  const int opaque = Covered();
  ShadedFacetLookOf = SeeThroughLook;
  Draw(1, 2, true, 0);
  const int screened = Covered();
  ShadedFacetLookOf = nullptr;
  // So are skins in a view that shows them see-through.
  for (int o = 1; o <= 2; ++o) ObjectRecords[o].IsSkin = 1;
  ViewportRecords[1].SkinTransparency = 1;
  Draw(1, 2, true, 0);
  const int skins = Covered();
  ViewportRecords[1].SkinTransparency = 0;
  for (int o = 1; o <= 2; ++o) ObjectRecords[o].IsSkin = 0;
  StipplePatterns = savedPatterns;
  EXPECT_GT(screened, opaque / 3);
  EXPECT_LT(screened, opaque * 2 / 3);
  EXPECT_GT(skins, opaque / 3);
  EXPECT_LT(skins, opaque * 2 / 3);
}

void HalfGlassLook(std::int32_t, std::uint32_t, ShadedFacetLook& out) {
  out.Colour = {1, 1, 1};
  out.Transparency = 0.5;
}

// The screen of a transparent facet follows its material, not its light: a
// white glass of transparency one half takes level 2 on every facet of the
// unevenly lit sphere, the dim ones at its rim included, in both lit modes.
TEST_F(ShadedView, ATransparentFacetsScreenDoesNotThickenWhereItIsLitDimly) {
  BeginScene(2000, 4000);
  AddObject(Sphere({0, 0, 8}, 2.5, 16, 24));
  const auto savedPatterns = StipplePatterns;
  // Level 2 a checkerboard, every other level solid.
  for (std::size_t level = 0; level < StipplePatterns.size(); ++level)
    for (std::size_t row = 0; row < 32; ++row)
      StipplePatterns[level][row] = level != 1 ? ~0u : row % 2 == 0 ? 0x55555555u : 0xAAAAAAAAu;
  for (const int mode : {3, 4}) {
    ShadedFacetLookOf = nullptr;
    Draw(1, mode, true, 0);
    const int opaque = Covered();
    ShadedFacetLookOf = HalfGlassLook;
    Draw(1, mode, true, 0);
    const int screened = Covered();
    EXPECT_GT(screened, opaque * 2 / 5) << "mode " << mode;
    EXPECT_LT(screened, opaque * 3 / 5) << "mode " << mode;
  }
  ShadedFacetLookOf = nullptr;
  StipplePatterns = savedPatterns;
}

// In the bone tool a skin is drawn through a screen, and an object that is
// neither bone nor skin as its edges alone, in its faded line colour.
TEST_F(ShadedView, TheBoneToolScreensSkinsAndShowsOtherObjectsAsEdges) {
  SetDefaultInterfaceColours();
  const auto savedPatterns = StipplePatterns;
  for (auto& pattern : StipplePatterns)
    for (std::size_t row = 0; row < 32; ++row) pattern[row] = row % 2 == 0 ? 0x55555555u : 0xAAAAAAAAu;
  // The cube lies left of the middle, the sphere right of it.
  const auto covered = [&](bool left) {
    int n = 0;
    for (int y = 0; y < 72; ++y)
      for (int x = left ? 0 : 48; x < (left ? 48 : 96); ++x) n += Depth(x, y) != EmptyDepth;
    return n;
  };
  Draw(1, 2, true, 0);
  const int cube = covered(true), sphere = covered(false);
  ASSERT_GT(cube, 200);
  ASSERT_GT(sphere, 200);
  const auto savedMode = UiHookTable.editorMode;
  UiHookTable.editorMode = [] { return BoneEditorMode; };
  ObjectRecords[1].IsSkin = 1;
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Draw(threads, 2, true, 0);
    EXPECT_GT(covered(true), cube / 3);
    EXPECT_LT(covered(true), cube * 2 / 3);
    const ColourBytes ghost = ObjectWireColourBytes(2);
    int edges = 0, other = 0;
    for (int y = 0; y < 72; ++y)
      for (int x = 48; x < 96; ++x) {
        if (Depth(x, y) == EmptyDepth) continue;
        const std::uint8_t* p = Pixel(x, y);
        (p[0] == ghost[0] && p[1] == ghost[1] && p[2] == ghost[2] ? edges : other) += 1;
      }
    EXPECT_GT(edges, 50);
    EXPECT_EQ(other, 0) << "the ghost's facets were filled";
  }
  UiHookTable.editorMode = savedMode;
  ObjectRecords[1].IsSkin = 0;
  StipplePatterns = savedPatterns;
}

std::atomic<int> ThreadsAsked{0};

ThreadHandle FailAtThreadThree(int thread, int (*body)(int)) {
  ++ThreadsAsked;
  if (thread == 3) return 0;
  return StartThread(body, thread);
}

TEST_F(ShadedView, AFailedWorkerEndsTheOnesMadeAndLaterDrawsMakeNone) {
  const Image one = Draw(1, 4);
  EndShadingWorkers();
  ThreadsAsked = 0;
  MakeShadingThread = FailAtThreadThree;
  const Image failed = Draw(4, 4);
  EXPECT_EQ(ThreadsAsked.load(), 2);
  EXPECT_EQ(ShadingThreadsOn, 0);
  EXPECT_EQ(failed.Colour, one.Colour);
  Draw(4, 4);
  EXPECT_EQ(ThreadsAsked.load(), 2);
}

ThreadHandle CountedThread(int thread, int (*body)(int)) {
  ++ThreadsAsked;
  return StartThread(body, thread);
}

// The workers outlive a draw: later draws reuse them and make only the
// ones a larger thread count adds, and a pool that was ended is made again.
TEST_F(ShadedView, DrawsKeepTheirWorkersAndMakeOnlyTheMissingOnes) {
  EndShadingWorkers();
  ThreadsAsked = 0;
  MakeShadingThread = CountedThread;
  const Image one = Draw(1, 3);
  EXPECT_EQ(ThreadsAsked.load(), 0);
  const std::pair<int, int> steps[] = {{4, 3}, {4, 3}, {2, 3}, {6, 5}, {8, 7}};
  for (const auto& [threads, made] : steps) {
    const Image image = Draw(threads, 3);
    EXPECT_EQ(ThreadsAsked.load(), made) << threads;
    EXPECT_EQ(image.Colour, one.Colour) << threads;
  }
  EndShadingWorkers();
  Draw(3, 3);
  EXPECT_EQ(ThreadsAsked.load(), 9);
}

// The viewports' object preparation shares its objects out over the kept
// workers: no thread is made for it once they run, and the planes and
// corner normals are those one thread makes.
TEST_F(ShadedView, ObjectPreparationRunsOnTheKeptWorkers) {
  EndShadingWorkers();
  ThreadsAsked = 0;
  MakeShadingThread = CountedThread;
  static std::atomic<int> calls{0};
  for (const auto& [threads, expected] : std::vector<std::pair<int, int>>{{1, 1}, {4, 4}, {3, 3}}) {
    RenderWorkerCount = threads;
    calls = 0;
    RunOnShadingThreads([] { ++calls; });
    EXPECT_EQ(calls.load(), expected) << threads;
  }
  EXPECT_EQ(ThreadsAsked.load(), 3);
  for (std::int32_t object = 1; object <= ObjectCount; ++object) ObjectRecords[object].SmoothShading = 1;
  for (std::int32_t f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) FacetSmoothOff[f] = 0;
  auto prepared = [] {
    std::vector<double> values;
    for (std::int32_t f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) {
      values.insert(values.end(), {FacetPlanes[f].NormalX, FacetPlanes[f].NormalY, FacetPlanes[f].NormalZ,
                                   FacetPlanes[f].Offset});
      for (const auto& corner : FacetCornerNormals) values.push_back(corner[f]);
      FacetPlanes[f] = FacetPlane{};
      for (auto& corner : FacetCornerNormals) corner[f] = 0;
      values.push_back(FacetSmoothOff[f]);
      FacetSmoothOff[f] = 0;
    }
    return values;
  };
  ViewportPrepView view;
  view.DisplayMode = 4;
  RenderWorkerCount = 1;
  // The first preparation leaves the flat marks the later ones start from.
  PrepareObjectsForViewport(view);
  prepared();
  PrepareObjectsForViewport(view);
  const std::vector<double> one = prepared();
  RenderWorkerCount = 4;
  PrepareObjectsForViewport(view, RunOnShadingThreads);
  const std::vector<double> pooled = prepared();
  ASSERT_EQ(pooled.size(), one.size());
  int differing = 0;
  for (std::size_t i = 0; i < one.size(); ++i)
    if (!(pooled[i] == one[i]) && !(std::isnan(pooled[i]) && std::isnan(one[i]))) {
      if (differing++ < 3) ADD_FAILURE() << "value " << i << ": " << pooled[i] << " against " << one[i];
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(ThreadsAsked.load(), 3);
  for (std::int32_t object = 1; object <= ObjectCount; ++object) ObjectRecords[object].SmoothShading = 0;
  bool anyCorner = false;
  for (std::size_t i = 0; i < one.size(); i += 14)
    for (std::size_t k = 4; k < 13; ++k) anyCorner = anyCorner || one[i + k] != 0;
  EXPECT_TRUE(anyCorner);
}

TEST_F(ShadedView, ObjectsAroundTheEyeAreDrawnAndObjectsBehindItAreNot) {
  BeginScene(100, 100);
  AddObject(Cube({0, 0, 0}, 20), true);   // a room with the camera inside
  AddObject(Cube({0, 0, -10}, 1));        // behind the camera
  EXPECT_TRUE(CameraViewShowsObject(1));
  EXPECT_FALSE(CameraViewShowsObject(2));
  const Image one = Draw(1, 2, true, 0);
  EXPECT_EQ(Covered(), 96 * 72 - 96);  // all but the region's last row
  // The walls cut by the near plane reach every strip of the threads.
  const Image four = Draw(4, 2, true, 3);
  EXPECT_EQ(four.Colour, Draw(1, 2, true, 3).Colour);
  EXPECT_EQ(four.Depth, depth_);
}

// A facet cut by the near plane keeps the edges it shows: the parts of its
// visible edges in front of the plane are drawn, its hidden edge stays
// hidden, and the new edge along the plane (off the bottom of the view,
// where the lines are held to the last row) is drawn only when every edge
// is asked for.
TEST_F(ShadedView, AFacetCutByTheNearPlaneShowsWhatIsLeftOfItsVisibleEdges) {
  SetDefaultInterfaceColours();
  BeginScene(10, 10);
  Mesh m;
  m.Points = {{0, -2, 0.2}, {-3, 1, 6}, {3, 1, 6}};
  m.Facets = {{0, 1, 2}};
  AddObject(m, true);
  const auto& wire = InterfaceColourBytes[1];
  const auto wirePixels = [&](int firstRow, int lastRow) {
    int n = 0;
    for (int y = firstRow; y <= lastRow; ++y)
      for (int x = 0; x < 96; ++x) {
        const std::uint8_t* p = Pixel(x, y);
        n += p[0] == wire[0] && p[1] == wire[1] && p[2] == wire[2];
      }
    return n;
  };
  struct Case {
    const char* name;
    int lines;
    std::uint8_t hidden;  // FacetEdgeLines
    bool sides, far, bottomRow;
  };
  // Corner 1 lies behind the plane; edge bit 1 is the far edge (corners 2-3).
  const Case cases[] = {
      {"visible edges", 2, 0, true, true, false},
      {"far edge hidden", 2, 2, true, false, false},
      {"all hidden", 2, 7, false, false, false},
      {"every edge", 3, 7, true, true, true},
  };
  for (const Case& c : cases) {
    FacetEdgeLines[1] = c.hidden;
    for (const int threads : {1, 4}) {
      Draw(threads, 2, true, c.lines);
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      // The far edge runs along row 36 - 80 / 6 = 22.67; the sides from
      // there down to the bottom of the view.
      EXPECT_EQ(wirePixels(22, 23) > 40, c.far);
      EXPECT_EQ(wirePixels(30, 60) > 30, c.sides);
      EXPECT_EQ(wirePixels(71, 71) > 40, c.bottomRow);
    }
  }
}

// The strips' sort asks the rows of a whole run of facets at once, with
// what holds for the object asked once: each facet lands in the strips its
// own rows give, and each strip counts the same facets, whether edges or
// picks are shown, the object is open, or facets lie behind the near
// plane, off the view or fill no pixel.
TEST_F(ShadedView, TheStripsOfARunOfFacetsAreThoseOfItsFacetsRows) {
  SetDefaultInterfaceColours();
  Mesh nearCut;
  nearCut.Points = {{0, -2, 0.2}, {-3, 1, 6}, {3, 1, 6}, {0, 3, 0.5}, {-1, 2, 0.4}, {1, 2, 0.6}};
  nearCut.Facets = {{0, 1, 2}, {1, 3, 2}, {3, 4, 5}};
  AddObject(nearCut, true);
  AddObject(Sphere({5.5, 3, 8}, 1.5, 12, 16));   // partly off the view
  AddObject(Sphere({0, -1, 30}, 0.05, 10, 12));  // facets that fill no pixel
  ShadedViewExtent = {96, 72, 0, 71};
  ShadedProjection = {80.0, 48, 36};
  constexpr std::int32_t Height = 72, StripRows = 9;
  struct Case {
    const char* name;
    std::uint8_t edgesVisible, edgesAll, showPicks, normals;
  };
  const Case cases[] = {
      {"fill alone", 0, 0, 0, 0},
      {"visible edges", 1, 0, 0, 0},
      {"every edge", 0, 1, 0, 0},
      {"picks with normals", 0, 0, 1, 1},
  };
  for (std::int32_t f = 1; f <= ObjectLastFacet[ObjectCount]; f += 3) FacetFlags[f] |= 1u;
  for (const Case& c : cases) {
    ShadedEdgesVisible = c.edgesVisible, ShadedEdgesAll = c.edgesAll, ShadedShowNormals = c.normals;
    ShadedShowSubSelection = c.showPicks;
    for (std::int32_t object = 1; object <= ObjectCount; ++object) {
      SCOPED_TRACE(std::string(c.name) + ", object " + std::to_string(object));
      ShadedObject = object;
      const bool open = ObjectOpen[object] != 0;
      const std::int32_t first = ObjectFirstFacet[object], last = ObjectLastFacet[object];
      std::vector<std::uint32_t> strips(std::size_t(last - first + 1), 0);
      std::vector<std::int32_t> counts(Height / StripRows, 0), expectedCounts(Height / StripRows, 0);
      CameraFacetStrips(first, last, open, Height, StripRows, strips.data(), counts.data());
      int drawn = 0;
      for (std::int32_t f = first; f <= last; ++f) {
        std::int32_t top = 0, bottom = 0;
        std::uint32_t expected = FacetNoStrips;
        if (CameraFacetRows(f, open, Height, top, bottom)) {
          ++drawn;
          const std::int32_t s0 = top / StripRows, s1 = bottom / StripRows;
          expected = std::uint32_t(s0) | std::uint32_t(s1) << 16;
          for (std::int32_t s = s0; s <= (s1 <= s0 + 1 ? s0 : s1); ++s) ++expectedCounts[std::size_t(s)];
        }
        EXPECT_EQ(strips[std::size_t(f - first)], expected) << f;
      }
      EXPECT_EQ(counts, expectedCounts);
      // The far sphere's facets fill no pixel: only their edges or picks
      // are drawn.
      const bool quiet = c.edgesVisible == 0 && c.edgesAll == 0 && c.showPicks == 0;
      if (object == ObjectCount && quiet) {
        EXPECT_EQ(drawn, 0);
      } else {
        EXPECT_GT(drawn, 0);
      }
      EXPECT_LT(drawn, last - first + 1);  // some face away or fill nothing
    }
  }
  ShadedEdgesVisible = 0, ShadedEdgesAll = 0, ShadedShowNormals = 0, ShadedShowSubSelection = 0,
  ShadedObject = 0;
  for (std::int32_t f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) FacetFlags[f] &= ~1u;
}

// Twenty thousand slivers, each as tall as the view: listed in every strip
// they would take more than four listings a facet, so the draw goes
// without strips. It must still clear what the last draw left and draw
// what one thread draws.
TEST_F(ShadedView, AViewOfTallSliversIsDrawnWithoutStripsAsOneThreadDrawsIt) {
  constexpr int Slivers = 20000;
  BeginScene(3 * Slivers, Slivers);
  Mesh slivers;
  for (int i = 0; i < Slivers; ++i) {
    const double x = -4 + 8.0 * i / Slivers;
    const int k = int(slivers.Points.size());
    slivers.Points.push_back({x, -4, 8});
    slivers.Points.push_back({x + 0.002, -4, 8});
    slivers.Points.push_back({x, 4, 8});
    slivers.Facets.push_back({k, k + 1, k + 2});
  }
  AddObject(slivers, true);
  const Image one = Draw(1, 3, true, 0);
  EXPECT_GT(Covered(), 96 * 50);
  std::fill(colour_.begin(), colour_.end(), std::uint8_t(0x5A));
  std::fill(depth_.begin(), depth_.end(), 2000000000);
  const Image four = Draw(4, 3, true, 0);
  EXPECT_EQ(four.Colour, one.Colour);
  EXPECT_EQ(four.Depth, one.Depth);
}

// Every index of the ranges is handed to the body exactly once, whether
// the work is spread over the workers or too short to be.
TEST_F(ShadedView, RangesOnTheShadingThreadsCoverEveryIndexOnce) {
  static std::vector<std::atomic<int>> visits(200000);
  const std::vector<std::vector<IndexRange>> cases = {
      {{1, 5}, {9, 8}, {10, 10}},                 // short: the main thread alone
      {{0, 99999}, {150000, 150000}, {150002, 199999}},  // long and odd-sized
      {{7, 7}, {8, 8200}, {8201, 8201 + 3 * 8192}},      // at the piece length
  };
  for (const int threads : {1, 4}) {
    RenderWorkerCount = threads;
    for (const auto& ranges : cases) {
      for (auto& v : visits) v.store(0);
      RunRangesOnShadingThreads(ranges, [](std::int32_t first, std::int32_t last) {
        for (std::int32_t i = first; i <= last; ++i) visits[std::size_t(i)].fetch_add(1);
      });
      std::vector<int> expected(visits.size(), 0);
      for (const IndexRange& r : ranges)
        for (std::int32_t i = r.First; i <= r.Last; ++i) expected[std::size_t(i)] = 1;
      int wrong = 0;
      for (std::size_t i = 0; i < visits.size(); ++i) wrong += visits[i].load() != expected[i];
      EXPECT_EQ(wrong, 0) << threads << " threads, " << ranges.size() << " ranges from " << ranges[0].First;
    }
  }
}

TEST_F(ShadedView, OnlySurfacesTheViewMarkedAreShaded) {
  // A light's symbol mesh, the background's box and the camera hold the
  // eye or fill the view, but they are no surfaces; nor is an object the
  // view's preparation left unmarked, or one the camera must not see.
  struct Case {
    int kind;
    std::int16_t flag;
    std::uint8_t invisible;
    bool shaded;
  } cases[] = {{0, 16, 0, true},          {KindLight, 16, 0, false}, {KindCamera, 16, 0, false},
               {KindBackground, 16, 0, false}, {0, 0, 0, false},     {0, 16, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BeginScene(100, 100);
    AddObject(Cube({0, 0, 0}, 20), true);  // around the eye: fills the view
    ObjectKind[1] = c.kind;
    ObjectRenderFlag[1] = c.flag;
    ObjectRecords[1].InvisibleToCamera = c.invisible;
    EXPECT_EQ(ShadedObjectDrawn(1, ViewportRecords[1], true), c.shaded);
    Draw(1, 2, true, 0);
    EXPECT_EQ(Covered() > 0, c.shaded);
  }
}

// A draw's first reading of the clock is its start; every later one, from
// whichever thread, is ClockStep after it, however many threads read it.
std::atomic<int> ClockReads{0};
std::int64_t ClockStep = 300;

std::int64_t SteppedClock() { return ClockReads.fetch_add(1) == 0 ? std::int64_t(0) : ClockStep; }

// The same clock, slow to read: it holds the threads reading it together.
std::int64_t SlowSteppedClock() {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return SteppedClock();
}

std::uint8_t SlowDraw() {
  ClockReads = 0;
  return DrawShadedViewThreaded();
}

TEST_F(ShadedView, SlowDragsFallBackToModeThreeThenToWireframe) {
  SetClockOverride(SteppedClock);
  InteractiveRedraw = 1;
  ViewportRecords[1].DisplayMode = 4;
  RenderWorkerCount = 2;
  EXPECT_EQ(SlowDraw(), 255);
  EXPECT_EQ(FallbackShadedBits.load(), 1u << 1);
  EXPECT_EQ(FallbackWireBits.load(), 0u);
  EXPECT_EQ(FallbackPending.load(), 1);
  EXPECT_EQ(SlowDraw(), 255);  // drawn in mode 3, still too slow
  EXPECT_EQ(FallbackWireBits.load(), 1u << 1);

  FallbackShadedBits = 0, FallbackWireBits = 0;
  ClockStep = 600;
  EXPECT_EQ(SlowDraw(), 255);
  EXPECT_EQ(FallbackShadedBits.load(), 0u);
  EXPECT_EQ(FallbackWireBits.load(), 1u << 1);

  FallbackWireBits = 0;
  InteractiveRedraw = 0;
  EXPECT_EQ(SlowDraw(), 0);  // outside a drag a draw always ends
  EXPECT_EQ(FallbackWireBits.load(), 0u);
  ClockStep = 300;
}

// Many threads finding one draw too slow at the same moment still take a
// single step down: the first slow draw of a drag only drops the shading.
TEST_F(ShadedView, ThreadsFindingOneDrawSlowTakeOneStepDown) {
  BeginScene(20000, 40000);
  for (int i = 0; i < 200; ++i) AddObject(Cube({-4.0 + (i % 20) * 0.4, -1.5 + (i / 20) * 0.3, 8}, 0.15));
  SetClockOverride(SlowSteppedClock);
  InteractiveRedraw = 1;
  ViewportRecords[1].DisplayMode = 4;
  RenderWorkerCount = 4;
  for (int draw = 0; draw < 50; ++draw) {
    FallbackShadedBits = 0, FallbackWireBits = 0;
    ASSERT_EQ(SlowDraw(), 255);
    ASSERT_EQ(FallbackShadedBits.load(), 1u << 1) << "draw " << draw;
    ASSERT_EQ(FallbackWireBits.load(), 0u) << "draw " << draw;
  }
}

TEST(CameraDepth, DistancesMapInSixtyFourBitsAndStayAboveTheEmptyValue) {
  EXPECT_EQ(CameraVertexDepth(10.5), -1280);
  EXPECT_EQ(CameraVertexDepth(29.0e6), -2147483647);
  EXPECT_GT(CameraVertexDepth(16.7e6), -2147483647);
  EXPECT_EQ(CameraVertexDepth(-30.0e6), 2147483647);
}

}  // namespace
}  // namespace hv
