// Frames, gradients, octant circles and shaded fills, pixel by pixel.
#include "ui/gadget_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "gadget_fixture.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class PrimitivesTest : public GadgetTest {};

TEST_F(PrimitivesTest, FramesPaintTheirEdgesWithTheCornersOfTheSunkenLook) {
  struct Case {
    void (*draw)(Handle, int, int, int, int);
    Colour leftTop, rightBottom;
  };
  const Case cases[] = {{DrawSunkenFrame, UiShadowRgb, UiHighlightRgb},
                        {DrawRaisedFrame, UiHighlightRgb, UiShadowRgb}};
  for (const Case& c : cases) {
    Canvas canvas(12, 10);
    c.draw(canvas.dc, 2, 2, 8, 6);
    for (int y = 2; y <= 6; ++y) EXPECT_EQ(canvas.At(2, y), c.leftTop) << y;
    for (int x = 2; x <= 8; ++x) EXPECT_EQ(canvas.At(x, 2), c.leftTop) << x;
    for (int x = 3; x <= 8; ++x) EXPECT_EQ(canvas.At(x, 6), c.rightBottom) << x;
    for (int y = 3; y <= 6; ++y) EXPECT_EQ(canvas.At(8, y), c.rightBottom) << y;
    EXPECT_EQ(canvas.Touched().size(), 7u * 2 + 3u * 2);  // the perimeter only
  }
  // A single column: the second colour paints over all but its top pixel.
  Canvas canvas(6, 8);
  DrawTwoColourFrame(canvas.dc, Rgb(10, 0, 0), Rgb(0, 20, 0), 3, 1, 3, 5);
  EXPECT_EQ(canvas.At(3, 1), Rgb(10, 0, 0));
  for (int y = 2; y <= 5; ++y) EXPECT_EQ(canvas.At(3, y), Rgb(0, 20, 0));
  EXPECT_EQ(canvas.Touched().size(), 5u);
}

TEST_F(PrimitivesTest, HalfGradientEasesOverOneHalfAndRefusesASingleRow) {
  const Colour top = Rgb(0, 0, 0), bottom = Rgb(200, 100, 40);
  // Five rows, upper half: rows 0..2 shaded at t = 0, 1/2, 1 (t squared
  // gives a quarter of the way at the middle), rows 3..4 flat.
  Canvas upper(4, 5);
  ASSERT_TRUE(FillHalfGradient(upper.dc, bottom, top, 0, 0, 3, 4, false));
  const Colour upperRows[] = {top, Rgb(50, 25, 10), bottom, bottom, bottom};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(upper.At(x, y), upperRows[y]) << x << "," << y;
  // Six rows, lower half: rows 0..2 flat at the top colour, 3..5 shaded.
  Canvas lower(4, 6);
  ASSERT_TRUE(FillHalfGradient(lower.dc, bottom, top, 0, 0, 3, 5, true));
  const Colour lowerRows[] = {top, top, top, top, Rgb(50, 25, 10), bottom};
  for (int y = 0; y < 6; ++y) EXPECT_EQ(lower.At(1, y), lowerRows[y]) << y;
  // Two rows show both ends with either flag.
  for (bool flag : {false, true}) {
    Canvas two(3, 2);
    ASSERT_TRUE(FillHalfGradient(two.dc, bottom, top, 0, 0, 2, 1, flag));
    EXPECT_EQ(two.At(0, 0), top) << flag;
    EXPECT_EQ(two.At(2, 1), bottom) << flag;
  }
  Canvas one(3, 3);
  EXPECT_FALSE(FillHalfGradient(one.dc, bottom, top, 0, 1, 2, 1, false));
  EXPECT_FALSE(FillHalfGradient(one.dc, bottom, top, 0, 1, 2, 1, true));
  EXPECT_TRUE(one.Touched().empty());
}

Pixels OctantPixels(int radius, int type) {
  Canvas canvas(40, 40);
  DrawCircleOctants(canvas.dc, Rgb(255, 255, 255), 20, 20, radius, type);
  Pixels out;
  for (auto [x, y] : canvas.Touched()) out.insert({x - 20, y - 20});
  return out;
}

TEST_F(PrimitivesTest, OctantWalkTracesTheCircleByTheTypesMask) {
  const Pixels lowerHalf = {{5, 0},  {5, 1},  {5, 2},   {4, 3},   {3, 4},  {2, 5},
                            {1, 5},  {0, 5},  {-1, 5},  {-2, 5},  {-3, 4}, {-4, 3},
                            {-5, 2}, {-5, 1}, {-5, 0},  {-5, -1}};
  EXPECT_EQ(OctantPixels(5, CircleLowerHalf), lowerHalf);
  Pixels whole = OctantPixels(5, CircleWhole);
  EXPECT_EQ(whole.size(), 28u);
  Pixels halves = OctantPixels(5, CircleLowerHalf);
  for (auto p : OctantPixels(5, CircleUpperHalf)) halves.insert(p);
  EXPECT_EQ(halves, whole);
  const Pixels neighbours = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  EXPECT_EQ(OctantPixels(1, CircleWhole), neighbours);
  EXPECT_TRUE(OctantPixels(5, 7).empty());
  EXPECT_TRUE(OctantPixels(5, -1).empty());
  // The quarter-turn halves: each keeps to its side of its diagonal.
  for (auto [x, y] : OctantPixels(8, CircleUpperRight)) EXPECT_LE(y, x + 1) << x << "," << y;
  for (auto [x, y] : OctantPixels(8, CircleLowerLeft)) EXPECT_GE(y, x - 1) << x << "," << y;
}

TEST_F(PrimitivesTest, BlendedOctantsMixByTheDistanceFromTheIdealCircle) {
  Canvas canvas(40, 40);
  canvas.Clear(Rgb(255, 255, 255));
  const int r = 7;
  auto distance = [&](int x, int y) { return std::fabs(std::hypot(x - 20.0, y - 20.0) - r); };
  DrawCircleOctantsBlended(canvas.dc, Rgb(0, 0, 0), 20, 20, r, CircleWhole);
  std::map<std::pair<int, int>, int> first;
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      int red = RedOf(canvas.At(x, y));
      if (red == 255) continue;
      double d = distance(x, y);
      ASSERT_LT(d, 1.0) << x << "," << y;  // nothing at d >= 1 is touched
      first[{x, y}] = red;
      if (red < 128) ++dark;
    }
  }
  EXPECT_GE(dark, 28);
  // A second pass darkens the same pixels again and no others.
  DrawCircleOctantsBlended(canvas.dc, Rgb(0, 0, 0), 20, 20, r, CircleWhole);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      int red = RedOf(canvas.At(x, y));
      auto it = first.find({x, y});
      if (it == first.end()) {
        EXPECT_EQ(red, 255) << x << "," << y;
      } else {
        EXPECT_LE(red, it->second) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(canvas.At(27, 20), Rgb(0, 0, 0));  // on the circle: d = 0
}

TEST_F(PrimitivesTest, ShadedDiscAndSquareFollowTheDiagonalShade) {
  // With both colours the same the disc is plain, its rim blended over the
  // background.
  Canvas plain(30, 30);
  plain.Clear(Rgb(255, 255, 255));
  DrawShadedDisc(plain.dc, 15, 15, 8, Rgb(0, 0, 0), Rgb(0, 0, 0));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      double dist = std::hypot(x - 15.0, y - 15.0);
      Colour c = plain.At(x, y);
      if (dist < 8) {
        EXPECT_EQ(c, Rgb(0, 0, 0)) << x << "," << y;
      } else if (dist >= 9) {
        EXPECT_EQ(c, Rgb(255, 255, 255)) << x << "," << y;
      } else {
        EXPECT_EQ(RedOf(c), std::lround((dist - 8) * 255)) << x << "," << y;
      }
    }
  }
  // A to B: plain A over the lower-right half, toward B at the upper left.
  Canvas shaded(30, 30);
  DrawShadedDisc(shaded.dc, 15, 15, 10, Rgb(0, 0, 0), Rgb(200, 200, 200));
  EXPECT_EQ(shaded.At(15, 15), Rgb(0, 0, 0));
  EXPECT_EQ(shaded.At(20, 20), Rgb(0, 0, 0));
  double reach = 10 * std::sqrt(2.0);
  double u = (std::hypot(17.0, 17.0) - reach) / reach;  // at (8, 8): 17 from (25, 25)
  EXPECT_NEAR(RedOf(shaded.At(8, 8)), 200 * u, 0.5);
  EXPECT_GT(RedOf(shaded.At(8, 8)), 130);

  // A 10-pixel-wide square is 11 x 11 from x1, reaching a pixel past x2.
  Canvas square(30, 30);
  FillShadedSquare(square.dc, 5, 5, 14, 14, Rgb(0, 0, 0), Rgb(200, 200, 200));
  auto touched = square.Touched();
  ASSERT_EQ(touched.size(), 121u);
  for (auto [x, y] : touched) {
    EXPECT_TRUE(x >= 5 && x <= 15 && y >= 5 && y <= 15) << x << "," << y;
  }
  EXPECT_EQ(square.At(15, 15), Rgb(0, 0, 0));
  EXPECT_EQ(square.At(5, 5), Rgb(200, 200, 200));  // the far corner: all of B
}

TEST_F(PrimitivesTest, TintedFrameLayersThreeTintsAroundTheBackground) {
  int id = BeginGadget(0, 0, GadgetKindButton);
  ASSERT_NE(id, 0);
  const Colour base = Rgb(100, 150, 200);
  GadgetRecords[id].backColour = std::int32_t(base);
  // Toward white by k/255: 100 + 155 k / 255 and so on.
  const Colour t30 = Rgb(118, 162, 206), t60 = Rgb(136, 175, 213), t100 = Rgb(161, 191, 222);
  EXPECT_EQ(TintToward(base, 30), t30);
  EXPECT_EQ(TintToward(base, 60), t60);
  EXPECT_EQ(TintToward(base, 100), t100);
  Canvas canvas(40, 30);
  DrawTintedGadgetFrame(canvas.dc, id, 2, 2, 31, 21, 1);
  struct Probe {
    int x, y;
    Colour colour;
  };
  const Probe probes[] = {
      {2, 2, t60},    {31, 21, t60},  {2, 3, t30},   {31, 10, t30},  {3, 10, t30},
      {4, 10, t100},  {5, 5, t100},   {5, 10, t60},  {2 + 3, 21 - 4, t100},
      {6, 5, t60},    {6, 10, t60},   {4, 3, t100},  {7, 6, t60},   {8, 6, t30},
      {7, 7, base},   {26, 16, base}, {29, 19, t100},
  };
  for (const Probe& p : probes) EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(canvas.Touched().size(), 30u * 20u);
}

}  // namespace
}  // namespace hv
