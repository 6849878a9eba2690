// The software viewport backgrounds: gradient, centred picture, grid and
// depth clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "viewport/axis_projection.h"
#include "viewport/backgrounds.h"
#include "viewport/display_options.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

// Draws backgrounds into a 40 x 30 colour buffer and a matching depth buffer owned by the fixture,
// then compares single pixels with worked values or with GradientRowColour. The drawing calls take
// no arguments: they find the buffers, the picture and the size through ViewportRecords[1], and
// the colour, grid and scale through globals. A test therefore changes those first, and sets the
// axis origin again when it changes the scale before drawing the grid.
class BackgroundTest : public ::testing::Test {
 protected:
  static constexpr int W = 40, H = 30;
  void SetUp() override {
    colour.assign(std::size_t(W) * H * 3, 0);
    depth.assign(std::size_t(W) * H, 0);
    CurrentViewport = 1;
    CurrentViewKind = 1;
    ViewportRecords[1] = ViewportRecord{};
    ViewportRecords[1].ClientWidth = W;
    ViewportRecords[1].ClientHeight = H;
    ViewportRecords[1].ColourBuffer = colour.data();
    // Depth is one 32-bit integer a pixel, but the record holds a byte pointer.
    ViewportRecords[1].DepthBuffer = reinterpret_cast<std::uint8_t*>(depth.data());
    DrawRegion[1] = {0, W - 1, 0, H - 1, W / 2, H / 2};
    ViewCentre = {};
    GridOn = 0;
    GridWidth = 100;
    ViewScale = 1;
    SetAxisViewOrigin(1);
    UseRasterColour(200, 100, 196);
  }
  void TearDown() override {
    // The record points into the fixture's vectors, which die with the test, so it is emptied
    // here.
    ViewportRecords[1] = ViewportRecord{};
    GridOn = 1;
    ViewScale = 1;
  }
  std::array<int, 3> Pixel(int x, int y) const {
    const std::size_t i = 3 * (std::size_t(y) * W + std::size_t(x));
    return {colour[i], colour[i + 1], colour[i + 2]};
  }
  // Counts rows with at least one pixel off the plain gradient, stopping at the first in each row.
  // A single vertical grid line is enough to make a row count.
  int RowsDifferingFromGradient() const {
    int rows = 0;
    for (int y = 0; y < H; ++y) {
      const auto g = GradientRowColour(RasterColourBytes(), y, H);
      for (int x = 0; x < W; ++x)
        if (Pixel(x, y) != std::array<int, 3>{g[0], g[1], g[2]}) {
          ++rows;
          break;
        }
    }
    return rows;
  }
  std::vector<std::uint8_t> colour;
  std::vector<std::int32_t> depth;
};

TEST_F(BackgroundTest, EachChannelFallsBySixtyFromItsLargerValue) {
  FillViewportGradient();
  // Red and blue start at their own values, while green starts at 160, 60 above its raster value
  // of 100.
  EXPECT_EQ(Pixel(0, 0), (std::array<int, 3>{200, 160, 196}));
  EXPECT_EQ(Pixel(W - 1, 0), (std::array<int, 3>{200, 160, 196}));
  const auto last = Pixel(0, H - 1);
  // The fall is 60 / 30 = 2 a row, so row 29 has lost 58: 200 - 58 = 142.
  EXPECT_EQ(last, (std::array<int, 3>{142, 102, 138}));  // one row short of -60, floored
}

TEST_F(BackgroundTest, GridNeedsFivePixelsBetweenLines) {
  GridOn = 1;
  // Lines are 100 units apart, so this scale puts them 4 pixels apart and none is drawn; 0.05
  // gives exactly 5, which is enough.
  ViewScale = 0.04;
  SetAxisViewOrigin(1);
  FillViewportGradient();
  EXPECT_EQ(RowsDifferingFromGradient(), 0);
  ViewScale = 0.05;
  SetAxisViewOrigin(1);
  FillViewportGradient();
  // The world axes (x = 0 and y = 0) cross the small view.
  EXPECT_GT(RowsDifferingFromGradient(), 0);
  const auto g = GradientRowColour(RasterColourBytes(), H / 2, H);
  // y = 0 falls on the centre row, 15. A grid line adds 30 to each channel of the gradient beneath
  // it.
  EXPECT_EQ(Pixel(0, H / 2), (std::array<int, 3>{g[0] + 30, g[1] + 30, g[2] + 30}));
}

TEST_F(BackgroundTest, APictureOfTheBufferSizeHidesGradientAndGrid) {
  // The colour 7 occurs nowhere in this gradient, so a pixel left uncovered would show.
  std::vector<std::uint8_t> picture(std::size_t(W) * H * 3, 7);
  ViewportRecords[1].PictureOn = 1;
  ViewportRecords[1].PictureRgb = picture.data();
  ViewportRecords[1].PictureWidth = W;
  ViewportRecords[1].PictureHeight = H;
  GridOn = 1;
  ViewScale = 1;
  DrawViewportBackground();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(Pixel(x, y), (std::array<int, 3>{7, 7, 7}));
}

TEST_F(BackgroundTest, AWideLowPictureIsCroppedAcrossAndFramedAboveAndBelow) {
  // 60 x 10: 10 columns cropped on each side, 10 gradient rows above and below.
  std::vector<std::uint8_t> picture(std::size_t(60) * 10 * 3);
  // The first channel of each picture pixel holds its column, so a screen pixel tells which column
  // landed there.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 60; ++x) picture[3 * (std::size_t(y) * 60 + std::size_t(x))] = std::uint8_t(x);
  ViewportRecords[1].PictureOn = 1;
  ViewportRecords[1].PictureRgb = picture.data();
  ViewportRecords[1].PictureWidth = 60;
  ViewportRecords[1].PictureHeight = 10;
  DrawViewportBackground();
  // Cropping (60 - 40) / 2 = 10 columns puts picture column 10 at the left edge and 39 + 10 = 49
  // at the right. The picture fills rows 10 to 19.
  EXPECT_EQ(Pixel(0, 10)[0], 10);
  EXPECT_EQ(Pixel(W - 1, 19)[0], 49);
  const auto above = GradientRowColour(RasterColourBytes(), 9, H), below = GradientRowColour(RasterColourBytes(), 20, H);
  EXPECT_EQ(Pixel(5, 9), (std::array<int, 3>{above[0], above[1], above[2]}));
  EXPECT_EQ(Pixel(5, 20), (std::array<int, 3>{below[0], below[1], below[2]}));
}

TEST_F(BackgroundTest, DepthClearAndMissingBuffers) {
  ClearViewportDepth();
  for (const std::int32_t d : depth) ASSERT_EQ(d, EmptyDepth);
  // With both pointers null the two calls must return without drawing.
  ViewportRecords[1].ColourBuffer = nullptr;
  ViewportRecords[1].DepthBuffer = nullptr;
  colour.assign(colour.size(), 1);
  DrawViewportBackground();
  ClearViewportDepth();
  EXPECT_EQ(colour[0], 1);
}

}  // namespace
}  // namespace hv
