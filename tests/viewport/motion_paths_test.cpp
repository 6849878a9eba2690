// Motion paths in an axis view drawn into the pixel buffers: which key
// setups make a path, where the frame dots fall, and which objects the
// tree walk visits.
#include <gtest/gtest.h>

#include <vector>

#include "../core/scene_fixture.h"
#include "animation/evaluation.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "core/maths.h"
#include "viewport/display_options.h"
#include "viewport/motion_paths.h"
#include "ui/interface_scheme.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

constexpr int Width = 160, Height = 60;
constexpr int OriginX = 10, OriginY = 30;

class MotionPathTest : public testing::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Borrow();
  }
  // Viewport 1 draws into the test's buffer. The scene reset (the owners'
  // program reset) frees what the records hold, so the record lets go of
  // the buffer first and borrows it again after.
  void ClearSceneKeepingView() {
    ViewportRecords[1] = ViewportRecord{};
    ClearScene();
    Borrow();
  }
  void Borrow() {
    SetDefaultInterfaceColours();
    colour_.assign(std::size_t(Width) * Height * 3, 0);
    ViewportRecord& r = ViewportRecords[1];
    r.ClientWidth = Width;
    r.ClientHeight = Height;
    r.ColourBuffer = colour_.data();
    r.DepthBuffer = nullptr;
    r.ViewKind = 1;
    CurrentViewport = 1;
    CurrentViewKind = 1;
    DrawRegion[1] = {0, Width - 1, 0, Height - 1, Width / 2, Height / 2};
    ViewScale = 1;
    AxisViewOriginX = OriginX;
    AxisViewOriginY = OriginY;
    OverlayDepthOn = 0;
    OpenGlOn = 0;
    LineStyle = 1;
    MotionPathMode = 2;
    MotionPathChildren = 0;
    CurrentFrame = 3;
  }
  void TearDown() override {
    ViewportRecords[1] = ViewportRecord{};
    CurrentViewport = 0;
    CurrentViewKind = 0;
    CurrentFrame = 0;
    MotionPathMode = 0;
    SceneTest::TearDown();
  }

  static int AddThing(const std::string& name) { return AddCube(name, -1, 1, -1, 1, -1, 1); }

  // Key `key` of the position track at `frame`, at x along the view.
  static void SetKey(int object, int key, int frame, double x, int easeOut = 0, int easeIn = 0) {
    const int index = object - 1;
    KeyCount[0][std::size_t(index)] = std::int16_t(std::max<int>(KeyCount[0][std::size_t(index)], key));
    KeyFrame(0, index, key) = frame;
    KeyPosition(0, index, key) = x;
    KeyPosition(1, index, key) = 0;
    KeyPosition(2, index, key) = 0;
    KeyEase(0, 0, index, key) = std::int16_t(easeIn);
    KeyEase(1, 0, index, key) = std::int16_t(easeOut);
  }

  bool Lit(int x, int y) const {
    const std::uint8_t* p = &colour_[3 * (std::size_t(y) * Width + std::size_t(x))];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  // Frame dots are hollow 3 x 3 squares on the path's line: the x of each
  // lit run in the row above the line, between the two key squares.
  std::vector<int> DotsBetween(int from, int to) const {
    std::vector<int> dots;
    for (int x = from; x <= to; ++x)
      if (Lit(x, OriginY - 1) && !Lit(x - 1, OriginY - 1)) dots.push_back(x + 1);
    return dots;
  }
  int LitCount() const {
    int n = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) n += Lit(x, y);
    return n;
  }

  std::vector<std::uint8_t> colour_;
};

TEST_F(MotionPathTest, KeysMakeAPathWithFrameDotsSpacedByTheirFrames) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 3>> keys;  // key, frame, x
    int points, firstKey;
    std::vector<int> dots;                 // dot centres strictly between the key squares
  };
  const Case cases[] = {
      {"only key 1, at frame 1: no path", {{1, 1, 100}}, 1, 1, {}},
      // From the base state (counted as frame 1) to a key at frame 5: four
      // frames, the fourth dot on the key itself.
      {"base state to a key at frame 5", {{0, 0, 0}, {1, 5, 100}}, 2, 0, {OriginX + 25, OriginX + 50, OriginX + 75}},
      // Key 1 at frame 1 starts the path; frames 1 to 5 are four again.
      {"key 1 at frame 1 to key 2 at frame 5", {{0, 0, 40}, {1, 1, 0}, {2, 5, 100}}, 2, 1,
       {OriginX + 25, OriginX + 50, OriginX + 75}},
      {"two frames apart", {{0, 0, 0}, {1, 3, 100}}, 2, 0, {OriginX + 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSceneKeepingView();
    const int o = AddThing("mover");
    for (const auto& k : c.keys) SetKey(o, k[0], k[1], k[2]);
    int firstKey = -1;
    const int points = ComputeMotionPath(o, firstKey);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(firstKey, c.firstKey);
    EXPECT_EQ(ObjectHasMotionPath(o), c.points > 1);
    DrawMotionPaths(0);
    if (c.points < 2) {
      EXPECT_EQ(LitCount(), 0);
      continue;
    }
    // The key squares (9 x 9) at both ends, the line between them.
    EXPECT_TRUE(Lit(OriginX - 4, OriginY - 4));
    EXPECT_TRUE(Lit(OriginX + 104, OriginY + 4));
    EXPECT_TRUE(Lit(OriginX + 60, OriginY));
    EXPECT_FALSE(Lit(OriginX + 60, OriginY + 3));
    EXPECT_EQ(DotsBetween(OriginX + 6, OriginX + 94), c.dots);
  }
}

TEST_F(MotionPathTest, AKeyEasedInCrowdsTheDotsTowardsIt) {
  const int o = AddThing("mover");
  SetKey(o, 0, 0, 0);
  SetKey(o, 1, 10, 100, 0, -100);  // slowing down into key 1
  DrawMotionPaths(0);
  const std::vector<int> dots = DotsBetween(OriginX + 6, OriginX + 94);
  // Nine frames from the base state (counted as frame 1): eight dots
  // between the keys and one on key 1.
  ASSERT_EQ(dots.size(), 8u);
  EXPECT_LT(dots[7] - dots[6], dots[1] - dots[0] - 3);
  // Even time until the middle of the interval.
  EXPECT_NEAR(dots[1] - dots[0], dots[2] - dots[1], 1);
}

TEST_F(MotionPathTest, TheWalkSkipsChildrenUnlessAskedAndTheSelectionModeFilters) {
  const int parent = AddThing("parent");
  const int child = AddThing("child");
  ObjectTreeDepth[0][std::size_t(ListPositionOfObject(child))] = 1;
  ASSERT_EQ(ParentOfObject(child), parent);
  SetKey(child, 0, 0, 0);
  SetKey(child, 1, 5, 100);
  struct Case {
    int mode, children;
    bool childSelected;
    bool drawn;
  };
  const Case cases[] = {
      {2, 0, false, false},  // the parent has no path: its subtree is left
      {2, 1, false, true},
      {1, 1, false, false},  // selected objects only
      {1, 1, true, true},
      {0, 1, true, false},  // paths off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " children " << c.children);
    std::fill(colour_.begin(), colour_.end(), 0);
    MotionPathMode = std::int16_t(c.mode);
    MotionPathChildren = std::int16_t(c.children);
    ObjectSelectedInGroup[std::size_t(child)][std::size_t(CurrentObjectGroup)] = c.childSelected ? 1 : 0;
    DrawMotionPaths(0);
    EXPECT_EQ(LitCount() > 0, c.drawn);
  }
}

TEST_F(MotionPathTest, CameraViewsDotOnlyTheFramesBetweenKeys) {
  // The camera at the origin looking along +z, 100 pixels a unit at
  // distance 1; the path runs across the view 100 units out, from x -50
  // (screen 30) to x 50 (screen 130).
  CurrentViewKind = 0;
  ViewportRecords[1].ViewKind = 0;
  DrawRegion[0] = DrawRegion[1];
  ViewportView.FocalFactor = 100;
  ViewportView.ProjectionCentreX = OriginX + 70;
  ViewportView.ProjectionCentreY = OriginY;
  ViewportView.ViewConeSlopeX = Width / 200.0;
  ViewportView.ViewConeSlopeY = Height / 200.0;
  ViewPosition = {0, 0, 0};
  SetIdentityMatrix(TransformMatrix);
  LoadTransformMatrix();
  const int o = AddThing("mover");
  KeyCount[0][std::size_t(o - 1)] = 1;
  for (const int key : {0, 1}) {
    KeyFrame(0, o - 1, key) = key == 0 ? 0 : 4;
    KeyPosition(0, o - 1, key) = key == 0 ? -50 : 50;
    KeyPosition(1, o - 1, key) = 0;
    KeyPosition(2, o - 1, key) = 100;
  }
  DrawMotionPathsCameraView();
  // From the base state to a key at frame 4: three frames, two dots (none
  // on the key, unlike the axis views), at a third and two thirds.
  EXPECT_EQ(DotsBetween(OriginX + 26, OriginX + 114), (std::vector<int>{OriginX + 53, OriginX + 87}));
  EXPECT_TRUE(Lit(OriginX + 20 - 4, OriginY - 4));  // the key squares
  EXPECT_TRUE(Lit(OriginX + 120 + 4, OriginY + 4));
  // At frame 0 no path is drawn.
  std::fill(colour_.begin(), colour_.end(), 0);
  CurrentFrame = 0;
  DrawMotionPathsCameraView();
  EXPECT_EQ(LitCount(), 0);
}

}  // namespace
}  // namespace hv
