// The animation render run headless: the frames it stores and in which
// order, fields, motion blur against the weighted mean of its sub-frames,
// a stop between frames, the refusal of a store past 2 GB, the title, and
// the small angle function.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "animation/evaluation.h"
#include "persist/activity_log.h"
#include "persist/scene_reset.h"
#include "platform/files.h"
#include "raytrace/atmosphere.h"
#include "raytrace/render_scene.h"
#include "render/animation_render.h"
#include "render/animation_time.h"
#include "render/frame_files.h"
#include "render/motion_blur.h"
#include "render_fixture.h"
#include "../core/scene_fixture.h"
#include "ui/interface_scheme.h"
#include "viewport/opengl.h"
#include "viewport/viewport_records.h"

namespace hv::testing {
namespace {

// The traced image of a (stretched) frame: every byte the frame's number
// times 20, capped, so the stored frames tell which sub-frame they came from.
std::uint8_t FrameValue(int frame) { return std::uint8_t(std::min(255, frame * 20)); }

class AnimationRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    AlertQueueCount = 0;
    RenderWidth = 32;
    RenderHeight = 24;
    CurrentFrame = 0;
    MotionBlurOn = 0;
    MotionBlurFrames = 5;
    MotionBlurSteps = 0;
    FieldsInRenderWindowOn = FieldsInViewportOn = 0;
    FieldDominance = 0;
    FramesPerSecond = 25;
    g_frames.clear();
    g_stopAt = -1;
    g_divisors.clear();
    RenderImageCall = [] {
      g_frames.push_back(CurrentFrame);
      g_divisors.insert(FrameStepDivisor);
      std::fill(RenderBuffer.begin(), RenderBuffer.end(), FrameValue(CurrentFrame));
      if (CurrentFrame == g_stopAt) RequestRenderStop();
    };
  }
  void TearDown() override {
    RenderImageCall = nullptr;
    DeleteFrameFiles();
    StoredAnimationShown = 0;
    AnimationUnsaved = 0;
    MotionBlurOn = 0;
    FieldsInRenderWindowOn = 0;
    RenderHeadless = 0;
    ClearScene();
    RenderTest::TearDown();
  }
  static void Render(int request, int first, int last) {
    RenderStartFrame = first;
    RenderEndFrame = last;
    RenderRequest = request;
    DispatchRenderRequest();
  }
  static std::vector<std::uint8_t> Frame(int k) {
    std::vector<std::uint8_t> frame;
    EXPECT_TRUE(ReadStoredFrame(FrameChannelRgb, k, frame));
    return frame;
  }
  static inline std::vector<int> g_frames;
  // The time divisor the fog, clouds, fire and stars saw in the frames.
  static inline std::set<int> g_divisors;
  static inline int g_stopAt = -1;
};

TEST_F(AnimationRenderTest, TracedFramesAreStoredInOrderAndTheSceneComesBack) {
  CurrentFrame = 7;
  Render(RenderRayTraceAnimation, 1, 2);
  EXPECT_EQ(g_frames, (std::vector<int>{1, 2}));
  EXPECT_EQ(AnimationFramesStored, 2);
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelRgb]), 2 * 32 * 24 * 3);
  EXPECT_EQ(Frame(1)[0], FrameValue(1));
  EXPECT_EQ(Frame(2)[100], FrameValue(2));
  EXPECT_EQ(CurrentFrame, 7);
  EXPECT_EQ(RenderStartFrame, 1);
  EXPECT_EQ(RenderEndFrame, 2);
  EXPECT_TRUE(StoredAnimationShown);
  EXPECT_TRUE(AnimationUnsaved);
  EXPECT_EQ(RenderRunning, 0);
  EXPECT_EQ(AlertQueueCount, 0);
  // The activity log names the frame file, so a crash loses no frame.
  ASSERT_TRUE(ActivityLogOn);
  const Channel log = OpenFile(ActivityLogFile(), FileMode::Read);
  ASSERT_NE(log, 0);
  std::string line, text;
  while (ReadLine(log, &line)) text += line + "\n";
  CloseFile(log);
  EXPECT_NE(text.find(AnimationFrameFiles[FrameChannelRgb]), std::string::npos);

  // The next render replaces the files: five frames, the old ones gone.
  const std::string old = AnimationFrameFiles[FrameChannelRgb];
  Render(RenderRayTraceAnimation, 3, 7);
  EXPECT_EQ(AnimationFramesStored, 5);
  EXPECT_FALSE(FileExists(old));
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelRgb]), 5 * 32 * 24 * 3);
  EXPECT_EQ(Frame(5)[0], FrameValue(7));
}

TEST_F(AnimationRenderTest, DisplayModeAnimationStoresEveryFrame) {
  Render(RenderDrawAnimation, 1, 5);
  EXPECT_TRUE(g_frames.empty());  // drawn, not traced
  EXPECT_EQ(AnimationFramesStored, 5);
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelRgb]), 5 * 32 * 24 * 3);
  EXPECT_FALSE(AnimationUnsaved);  // only traced animations ask to be saved
}

// The frames of a display-mode animation are drawn the way the camera
// viewport shows the scene: wireframe, flat, smooth or textured, through
// the software shading or, where a context exists, OpenGL.
TEST_F(AnimationRenderTest, DisplayModeFramesFollowTheCameraViewsMode) {
  SetDefaultInterfaceColours();
  UpdateInterfaceColourBytes();
  RenderWidth = 96;
  RenderHeight = 72;
  const int box = SceneTest::AddCube("box", -80, 80, -80, 80, -80, 80);
  ViewportCount = 1;
  ViewportRecords[1] = ViewportRecord{};
  ViewportRecords[1].ViewKind = 0;
  ViewportRecords[1].Lines = 0;
  ViewportRecords[1].ShadedLines = 0;
  auto render = [&](int mode, bool shown) {
    ViewportRecords[1].DisplayMode = std::int16_t(mode);
    ObjectShownInGroup[std::size_t(box)][std::size_t(CurrentObjectGroup)] = shown ? 1 : 0;
    Render(RenderDrawAnimation, 1, 2);
    EXPECT_EQ(AnimationFramesStored, 2);
    return Frame(1);
  };
  // The cube's footprint: the pixels that change when it is shown, and
  // the colours it leaves there.
  struct Footprint {
    int pixels = 0;
    std::size_t colours = 0;
  };
  auto footprint = [&](int mode) {
    const auto empty = render(mode, false), full = render(mode, true);
    Footprint f;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 2 < full.size() && i + 2 < empty.size(); i += 3)
      if (full[i] != empty[i] || full[i + 1] != empty[i + 1] || full[i + 2] != empty[i + 2]) {
        ++f.pixels;
        seen.insert(std::uint32_t(full[i]) << 16 | std::uint32_t(full[i + 1]) << 8 | full[i + 2]);
      }
    f.colours = seen.size();
    return f;
  };
  const Footprint wire = footprint(1);
  ASSERT_GT(wire.pixels, 0);
  const Footprint lit = footprint(3);
  for (int mode : {2, 3, 4}) {
    const Footprint f = footprint(mode);
    // The faces are filled, not just the edges, over the same outline.
    EXPECT_GT(f.pixels, 3 * wire.pixels) << "mode " << mode;
    EXPECT_EQ(f.pixels, lit.pixels) << "mode " << mode;
  }
  // Flat shading gives the visible faces one colour, the lit modes one per
  // face turned another way to the light.
  EXPECT_EQ(footprint(2).colours, 1u);
  EXPECT_GE(lit.colours, 2u);

  // OpenGL draws into a surface that is copied into the frame.
  OpenGlOn = 255;
  InitOpenGL();
  if (OpenGlOn != 0) {
    const Footprint gl = footprint(3);
    EXPECT_NEAR(gl.pixels, lit.pixels, lit.pixels / 10) << "OpenGL";
    EXPECT_GE(gl.colours, 2u);
  }
  OpenGlOn = 0;
  ReleaseOpenGL();
  ViewportRecords[1] = ViewportRecord{};
  ViewportCount = 0;
}

TEST_F(AnimationRenderTest, OneFrameRenderKeepsTheStoredFrames) {
  Render(RenderRayTraceAnimation, 1, 3);
  const auto files = AnimationFrameFiles;
  Render(RenderRayTraceAnimation, 2, 2);
  EXPECT_EQ(g_frames.back(), 2);
  EXPECT_EQ(AnimationFrameFiles, files);
  EXPECT_EQ(AnimationFramesStored, 3);
}

TEST_F(AnimationRenderTest, FieldsStoreTwoFieldsPerFrameAndTheLastAlone) {
  FieldsInRenderWindowOn = 1;
  FieldDominance = 1;
  Render(RenderRayTraceAnimation, 1, 3);
  EXPECT_EQ(g_frames, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(AnimationFramesStored, 3);
  const std::size_t row = 32 * 3;
  const auto first = Frame(1);
  EXPECT_EQ(first[0], FrameValue(2));    // even rows: field 2
  EXPECT_EQ(first[row], FrameValue(1));  // odd rows: field 1
  const auto last = Frame(3);
  EXPECT_EQ(last[0], FrameValue(5));
  EXPECT_EQ(last[row], FrameValue(5));
}

TEST_F(AnimationRenderTest, MotionBlurStoresTheWeightedMeanOfItsSubframes) {
  struct Case {
    int frames, steps, first, last;
    std::vector<int> rendered;
    int storedFrame;            // which stored frame to check
    std::vector<int> window;    // its sub-frames, oldest first
  };
  const Case cases[] = {
      // Two sub-frames: the previous frame and the current one.
      {2, 0, 1, 3, {1, 2, 3}, 2, {1, 2}},
      // Three sub-frames of one step: the frame, its in-between, the next.
      {2, 1, 1, 2, {1, 2, 3}, 2, {1, 2, 3}},
      // A start later than 1 first fills the window from sub-frame 3.
      {2, 1, 3, 4, {3, 4, 5, 6, 7}, 1, {3, 4, 5}},
  };
  const std::vector<std::string> ringsBefore = ListFolder(PrivateTempFolder(), "QZO*");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames * 10 + c.steps);
    g_frames.clear();
    g_divisors.clear();
    MotionBlurOn = 1;
    MotionBlurFrames = std::int16_t(c.frames);
    MotionBlurSteps = std::int16_t(c.steps);
    Render(RenderRayTraceAnimation, c.first, c.last);
    EXPECT_EQ(g_frames, c.rendered);
    // The effects' own clocks run at one step per (stretched) frame.
    EXPECT_EQ(g_divisors, (std::set<int>{c.steps + 1}));
    EXPECT_EQ(FrameStepDivisor, 1);
    EXPECT_EQ(AnimationFramesStored, c.last - c.first + 1);
    ComputeMotionBlurWeights(int(c.window.size()) - 1);
    double mean = 0;
    for (std::size_t i = 0; i < c.window.size(); ++i) mean += MotionBlurWeightTable[i] * FrameValue(c.window[i]);
    const auto frame = Frame(c.storedFrame);
    ASSERT_FALSE(frame.empty());
    // Each weighted term is rounded on its own.
    EXPECT_NEAR(frame[0], mean, 1.5);
    EXPECT_NEAR(frame[frame.size() - 1], mean, 1.5);
    // The ring is gone after the render.
    for (const std::string& file : MotionBlurRing) EXPECT_TRUE(file.empty());
    EXPECT_EQ(RenderStartFrame, c.first);
    EXPECT_EQ(RenderEndFrame, c.last);
  }
  EXPECT_EQ(ListFolder(PrivateTempFolder(), "QZO*"), ringsBefore);
}

TEST_F(AnimationRenderTest, StopEndsTheLoopAfterTheFrameAndKeepsWhatWasStored) {
  g_stopAt = 2;
  Render(RenderRayTraceAnimation, 1, 5);
  EXPECT_EQ(g_frames, (std::vector<int>{1, 2}));
  EXPECT_EQ(AnimationFramesStored, 2);
  EXPECT_EQ(Frame(2)[0], FrameValue(2));
}

TEST_F(AnimationRenderTest, StoreOverTwoGigabytesIsRefusedBeforeDrawing) {
  const std::vector<std::string> framesBefore = ListFolder(FrameFileFolder(), "QZA*");
  RenderWidth = 4000;
  RenderHeight = 3000;
  EXPECT_EQ(AnimationFrameBitmapBytes(4000, 3000), 36000000);
  Render(RenderRayTraceAnimation, 1, 60);
  EXPECT_TRUE(g_frames.empty());
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_TRUE(AnimationFrameFiles[FrameChannelRgb].empty());
  EXPECT_EQ(ListFolder(FrameFileFolder(), "QZA*"), framesBefore);
}

TEST_F(AnimationRenderTest, FrameCounterShowsTheRealFrame) {
  struct Case {
    bool preRoll, blur, fields;
    int steps, frame, subframe, fieldCount;
    const char* text;
  };
  const Case cases[] = {
      {false, false, false, 0, 7, -1, 0, "0007 / 0030"},
      {true, false, false, 0, 7, -1, 0, "Prec. 0007"},
      {false, false, true, 0, 5, -1, 1, "> 0003 / 0012"},
      {false, true, false, 2, 8, 7, 0, "0004-0002 / 0012"},
      {false, true, false, 2, 7, 6, 0, "0003-0000 / 0012"},
      {false, true, true, 1, 9, 8, 2, "< 0003-0000 / 0012"},
  };
  RenderEndFrame = 30;
  RequestedEndFrame = 12;
  for (const Case& c : cases) {
    PreRollRunning = c.preRoll ? 255 : 0;
    AnimationLoopRunning = c.preRoll ? 0 : 255;
    MotionBlurActive = c.blur;
    FieldRenderActive = c.fields;
    MotionBlurSteps = std::int16_t(c.steps);
    CurrentFrame = c.frame;
    MotionBlurSubframeCounter = c.subframe;
    StoredFieldCount = c.fieldCount;
    EXPECT_EQ(AnimationFrameCounterText(), c.text);
  }
  PreRollRunning = AnimationLoopRunning = MotionBlurActive = FieldRenderActive = 0;
  EXPECT_EQ(AnimationFrameCounterText(), "");
  StoredFieldCount = 0;
  MotionBlurSteps = 0;
  CurrentFrame = 0;
}

TEST_F(AnimationRenderTest, TitleAndAngleDifference) {
  AnimationFrameWidth = 640;
  AnimationFrameHeight = 480;
  AnimationFramesStored = 60;
  AnimationFrameSeconds = 1.0 / 25;
  EXPECT_EQ(StoredAnimationTitle("scene.qzo"), "scene.avi | 640 x 480 | 60 Frames (2.4s)");
  AnimationFramesStored = 0;
  const struct {
    double a, b, d;
  } angles[] = {{10, 350, 20}, {350, 10, -20}, {-90, 90, 180}, {0, 0, 0}};
  for (const auto& c : angles) EXPECT_DOUBLE_EQ(AngleDifference(c.a, c.b), c.d) << c.a << " " << c.b;
}

}  // namespace
}  // namespace hv::testing
