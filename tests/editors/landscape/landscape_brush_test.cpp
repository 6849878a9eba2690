// Brush strokes on a small flat field: the picture mapping, each tool, the
// shapes, the limits and the smoothing at the edge.
#include <gtest/gtest.h>

#include "../../landscape/landscape_fixture.h"
#include "core/scene.h"
#include "editors/landscape/landscape_brush.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "platform/window.h"

namespace hv::testing {
namespace {

class LandscapeBrushTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    // 21 x 21 points over 2000 x 2000: 100 units a step, flat at 0.
    auto& p = LandscapeParameters;
    p.WIDTH = p.DEPTH = 2000;
    p.RESOLUTION = 21;
    ApplyLandscapeResolution();
    p.NOISE = 0;
    p.FLATBORDER = 0;
    GenerateTerrain();
    p.EDITLIMITYMAX = p.EDITLIMITYMIN = 0;
    BrushProfile = 4;  // flat: full strength under the whole brush
    BrushRadius = 0.25;  // 250 units
  }
  // The frame centre of a 210 x 210 frame is grid point (11, 11).
  static bool StrokeAtCentre() { return ApplyLandscapeBrush(210, 210, 105, 105); }
};

TEST_F(LandscapeBrushTest, PictureMappingAndTheBorderBand) {
  const BrushPicture wide = BrushPictureIn(256, 200);
  EXPECT_EQ(wide.Width, 200);
  EXPECT_EQ(wide.Left, 28);
  EXPECT_TRUE(PixelOutsidePicture(wide, 27, 100));
  EXPECT_FALSE(PixelOutsidePicture(wide, 28, 100));
  EXPECT_TRUE(PixelOutsidePicture(wide, 228, 100));
  int i, j;
  GridPointAtPixel(wide, 28, 0, i, j);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 1);
  GridPointAtPixel(wide, 227, 199, i, j);
  EXPECT_EQ(i, 21);
  EXPECT_EQ(j, 21);
  // A press on the band outside the picture changes nothing.
  const auto before = LandscapeHeights;
  EXPECT_FALSE(ApplyLandscapeBrush(256, 200, 10, 100));
  EXPECT_EQ(LandscapeHeights, before);
  EXPECT_EQ(LandscapeEdited, 0);
  EXPECT_EQ(BrushPainting, 0);
}

TEST_F(LandscapeBrushTest, RaiseLowerAndTarget) {
  struct Case {
    int tool;
    double strength, expected;
  };
  // A flat field: the raise step is at least 10 x strength.
  for (const Case c : {Case{1, 0.5, 5}, Case{2, 0.5, -5}, Case{3, 1, 50}, Case{3, 0.5, 25}}) {
    std::fill(LandscapeHeights.begin(), LandscapeHeights.end(), 0.0f);
    LandscapeBounds[2] = LandscapeBounds[3] = 0;
    BrushTool = c.tool;
    BrushStrength = c.strength;
    BrushTargetHeight = 50;
    ASSERT_TRUE(StrokeAtCentre());
    EXPECT_FLOAT_EQ(LandscapeHeight(11, 11), c.expected) << c.tool;
    EXPECT_FLOAT_EQ(LandscapeHeight(13, 11), c.expected) << c.tool;  // 200 < 250 away
    EXPECT_EQ(LandscapeHeight(14, 11), 0.0f) << c.tool;              // 300 away
    EXPECT_EQ(LandscapeEdited, 1);
    // The bounds grow with the edits.
    EXPECT_EQ(LandscapeBounds[3], std::max(0.0, c.expected)) << c.tool;
    EXPECT_EQ(LandscapeBounds[2], std::min(0.0, c.expected)) << c.tool;
  }
}

// A held left button keeps building under a still mouse, once a pass, and
// only while the stroke runs, the left button is held alone and the
// pointer is strictly inside the frame.
TEST_F(LandscapeBrushTest, AHeldButtonBuildsUpUnderAStillMouse) {
  BrushTool = 1;
  BrushStrength = 0.5;
  LandscapeBounds[2] = LandscapeBounds[3] = 0;
  ASSERT_TRUE(StrokeAtCentre());
  ASSERT_EQ(BrushPainting, 1);
  EXPECT_TRUE(ContinueHeldBrushStroke(210, 210, 105, 105, ButtonLeft));
  EXPECT_TRUE(ContinueHeldBrushStroke(210, 210, 105, 105, ButtonLeft));
  EXPECT_FLOAT_EQ(LandscapeHeight(11, 11), 15);
  struct Case {
    int x, y, buttons;
  };
  for (const Case c : {Case{105, 105, ButtonLeft | ButtonRight}, Case{105, 105, 0}, Case{0, 105, ButtonLeft},
                       Case{105, 209, ButtonLeft}, Case{-4, 300, ButtonLeft}})
    EXPECT_FALSE(ContinueHeldBrushStroke(210, 210, c.x, c.y, c.buttons)) << c.x << "," << c.y << " " << c.buttons;
  BrushPainting = 0;
  EXPECT_FALSE(ContinueHeldBrushStroke(210, 210, 105, 105, ButtonLeft));
  EXPECT_FLOAT_EQ(LandscapeHeight(11, 11), 15);
}

TEST_F(LandscapeBrushTest, SquareReachesCornersCircleDoesNot) {
  BrushTool = 3;
  BrushStrength = 1;
  BrushTargetHeight = 80;
  ASSERT_TRUE(StrokeAtCentre());
  EXPECT_EQ(LandscapeHeight(13, 13), 0.0f);  // 283 units away
  BrushShape = 2;
  ASSERT_TRUE(StrokeAtCentre());
  EXPECT_EQ(LandscapeHeight(13, 13), 80.0f);
}

TEST_F(LandscapeBrushTest, LimitsHoldTheHeights) {
  auto& p = LandscapeParameters;
  BrushTool = 1;
  BrushStrength = 1;
  p.EDITLIMITYMAX = 1;
  p.EDITYMAX = 25;
  for (int k = 0; k < 5; ++k) StrokeAtCentre();
  EXPECT_EQ(LandscapeHeight(11, 11), 25.0f);
  p.EDITLIMITYMAX = 0;
  BrushTool = 3;
  BrushTargetHeight = 1e9;
  StrokeAtCentre();
  EXPECT_EQ(LandscapeHeight(11, 11), float(WorldHalfLimit));
  p.EDITLIMITYMIN = 1;
  p.EDITYMIN = -3;
  BrushTool = 2;
  BrushTargetHeight = 0;
  for (int k = 0; k < 200000 && LandscapeHeight(11, 11) > -3; ++k) StrokeAtCentre();
  EXPECT_EQ(LandscapeHeight(11, 11), -3.0f);
}

TEST_F(LandscapeBrushTest, MeanAndSmoothing) {
  BrushStrength = 1;
  // Towards the mean: a single spike is pulled to the mean of the circle.
  LandscapeHeight(11, 11) = 210;
  BrushTool = 4;
  StrokeAtCentre();
  EXPECT_NEAR(LandscapeHeight(13, 11), 210.0 / 21, 1e-4);  // 21 points within 250 units
  // Smoothing next to the edge pulls the edge down (missing neighbours
  // count as nothing).
  std::fill(LandscapeHeights.begin(), LandscapeHeights.end(), 100.0f);
  BrushTool = 5;
  ASSERT_TRUE(ApplyLandscapeBrush(210, 210, 0, 105));
  EXPECT_LT(LandscapeHeight(1, 11), 100.0f);
}

}  // namespace
}  // namespace hv::testing
