// Lines: the end-point rule in every octant, clipping of far coordinates,
// styled pens in both background modes, mix modes and wide pens.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "canvas.h"

namespace hv {
namespace {

using test::Canvas;
using test::Line;
using test::PointSet;
using test::WithPen;

TEST(SurfaceLines, ExactPixelsOfAShallowLineAndItsReverse) {
  Canvas c(8, 5);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  Line(c.dc, 1, 1, 6, 3);
  EXPECT_EQ(c.Changed(), (PointSet{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}));
  c.Clear(test::kWhite);
  Line(c.dc, 6, 3, 1, 1);
  EXPECT_EQ(c.Changed(), (PointSet{{6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}}));
}

// Every octant: the start is set, the end is not, the line has one pixel
// per step of its longer axis, each step moves to an 8-neighbour, and the
// pixels are the mirror images of the first octant's.
TEST(SurfaceLines, AllOctantsExcludeTheEndPoint) {
  const int cx = 12, cy = 12;
  struct Case {
    int dx, dy;
  } cases[] = {{9, 4}, {4, 9}, {-4, 9}, {-9, 4}, {-9, -4}, {-4, -9}, {4, -9}, {9, -4},
               {7, 0}, {0, 7}, {-7, 0}, {0, -7}, {6, 6},  {-6, 6}, {6, -6}, {-6, -6}};
  PointSet reference;
  {
    Canvas c(25, 25);
    auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
    Line(c.dc, cx, cy, cx + 9, cy + 4);
    for (auto [x, y] : c.Changed()) reference.insert({x - cx, y - cy});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
    Canvas c(25, 25);
    auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
    Line(c.dc, cx, cy, cx + k.dx, cy + k.dy);
    PointSet got = c.Changed();
    EXPECT_EQ(int(got.size()), std::max(std::abs(k.dx), std::abs(k.dy)));
    EXPECT_TRUE(got.count({cx, cy}));
    EXPECT_FALSE(got.count({cx + k.dx, cy + k.dy}));
    for (auto [x, y] : got) {
      EXPECT_GE((x - cx) * (k.dx < 0 ? -1 : 1), 0);
      EXPECT_GE((y - cy) * (k.dy < 0 ? -1 : 1), 0);
      bool neighbour = (x == cx && y == cy) || got.count({x - 1, y}) || got.count({x + 1, y}) ||
                       got.count({x, y - 1}) || got.count({x, y + 1}) ||
                       got.count({x - 1, y - 1}) || got.count({x + 1, y + 1}) ||
                       got.count({x - 1, y + 1}) || got.count({x + 1, y - 1});
      EXPECT_TRUE(neighbour);
    }
    if (std::abs(k.dx) == 9 || std::abs(k.dy) == 9) {
      PointSet mirrored;
      bool swap = std::abs(k.dy) > std::abs(k.dx);
      for (auto [x, y] : got) {
        int ox = (x - cx) * (k.dx < 0 ? -1 : 1), oy = (y - cy) * (k.dy < 0 ? -1 : 1);
        mirrored.insert(swap ? std::pair{oy, ox} : std::pair{ox, oy});
      }
      EXPECT_EQ(mirrored, reference);
    }
  }
}

TEST(SurfaceLines, ZeroLengthDrawsNothingButMoves) {
  Canvas c(6, 6);
  auto pen = WithPen(c.dc, PenSolid, 3, test::kBlack);
  Line(c.dc, 3, 3, 3, 3);
  EXPECT_TRUE(c.Changed().empty());
  EXPECT_EQ(CurrentPosition(c.dc).x, 3);
  PointI old = MoveTo(c.dc, 1, 2);
  EXPECT_EQ(old.x, 3);
  EXPECT_EQ(old.y, 3);
}

// A line clipped by the surface covers exactly the pixels that the same
// line covers on a surface big enough to hold it.
TEST(SurfaceLines, ClippedLinesMatchTheUnclippedOnes) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{-150, -37, 290, 80}, {290, 80, -150, -37}, {5, -200, 14, 230},
               {-90, 19, 260, 2},    {30, 30, -300, -10},  {-40, 45, 40, -45}};
  const int ox = 400, oy = 300, w = 20, h = 12;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1);
    Canvas big(900, 640), small(w, h);
    {
      auto pen = WithPen(big.dc, PenSolid, 1, test::kBlack);
      Line(big.dc, k.x0 + ox, k.y0 + oy, k.x1 + ox, k.y1 + oy);
    }
    auto pen = WithPen(small.dc, PenSolid, 1, test::kBlack);
    Line(small.dc, k.x0, k.y0, k.x1, k.y1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(small.At(x, y), big.At(x + ox, y + oy)) << x << "," << y;
  }
}

TEST(SurfaceLines, FarCoordinatesAreClippedWithoutOverflow) {
  Canvas c(16, 16);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  Line(c.dc, -8388608, -8388608, 8388608, 8388608);
  PointSet diagonal;
  for (int i = 0; i < 16; ++i) diagonal.insert({i, i});
  EXPECT_EQ(c.Changed(), diagonal);

  c.Clear(test::kWhite);
  Line(c.dc, -8388608, 5, 8388608, 5);
  EXPECT_EQ(c.Where(test::kBlack).size(), 16u);

  // The extremes of int must neither trap nor draw outside.
  c.Clear(test::kWhite);
  Line(c.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  Line(c.dc, INT_MAX, INT_MIN, INT_MIN, INT_MAX);
  Line(c.dc, INT_MIN, 7, INT_MAX, 8);
  EXPECT_FALSE(c.Changed().empty());
}

// Pattern positions along a 12-pixel row: 1 for ink, 0 for gap.
std::string RowPattern(const Canvas& c, int y, int n, Colour ink) {
  std::string s;
  for (int x = 0; x < n; ++x) s += c.At(x, y) == ink ? '1' : (c.At(x, y) == c.background ? '0' : '?');
  return s;
}

TEST(SurfaceLines, StyledPensInBothBackgroundModes) {
  struct Case {
    int style;
    const char* pattern;
  } cases[] = {
      {PenDot, "111000111000111000111000"},
      {PenDash, "111111111111111111000000"},
      {PenDashDot, "111111111000000111000000"},
      {PenDashDotDot, "111111111000111000111000"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    Canvas c(30, 3, test::kRed);
    auto pen = WithPen(c.dc, k.style, 1, test::kBlack);
    SetBackgroundMode(c.dc, Transparent);
    Line(c.dc, 0, 1, 24, 1);
    EXPECT_EQ(RowPattern(c, 1, 24, test::kBlack), k.pattern);

    // Opaque: the gaps take the back colour.
    c.Clear(test::kRed);
    SetBackgroundMode(c.dc, Opaque);
    SetBackColour(c.dc, test::kBlue);
    Line(c.dc, 0, 1, 24, 1);
    for (int x = 0; x < 24; ++x)
      EXPECT_EQ(c.At(x, 1), k.pattern[x] == '1' ? test::kBlack : test::kBlue) << x;
    EXPECT_EQ(c.At(24, 1), test::kRed);
  }
}

TEST(SurfaceLines, StylePatternRunsOnAlongAPolylineAndRestartsAtMoveTo) {
  Canvas c(30, 3, test::kWhite);
  auto pen = WithPen(c.dc, PenDot, 1, test::kBlack);
  SetBackgroundMode(c.dc, Transparent);
  MoveTo(c.dc, 0, 1);
  LineTo(c.dc, 4, 1);
  LineTo(c.dc, 7, 1);
  LineTo(c.dc, 12, 1);
  EXPECT_EQ(RowPattern(c, 1, 12, test::kBlack), "111000111000");
  c.Clear(test::kWhite);
  Line(c.dc, 0, 1, 4, 1);
  Line(c.dc, 4, 1, 12, 1);  // a MoveTo in between starts the pattern over
  EXPECT_EQ(RowPattern(c, 1, 12, test::kBlack), "111011100011");
}

// Drawing the same strokes twice under NOT or XOR gives back every pixel;
// once, every touched pixel is the exact inverse (NOT) of what was there.
TEST(SurfaceLines, InvertingStrokesRestoreExactlyWhenDrawnTwice) {
  struct Case {
    int mix, style, width;
  } cases[] = {{MixNot, PenSolid, 1}, {MixNot, PenDot, 1},   {MixNot, PenSolid, 3},
               {MixXorPen, PenSolid, 1}, {MixXorPen, PenDashDot, 1}, {MixNot, PenSolid, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mix << " " << k.style << " " << k.width);
    for (int mode : {Transparent, Opaque}) {
      Canvas c(40, 30);
      c.Noise(7);
      std::vector<std::uint32_t> before = c.Pixels();
      auto pen = WithPen(c.dc, k.style, k.width, Rgb(40, 200, 90));
      SetMixMode(c.dc, k.mix);
      SetBackgroundMode(c.dc, mode);
      auto band = [&] {
        MoveTo(c.dc, 3, 4);
        LineTo(c.dc, 33, 4);
        LineTo(c.dc, 33, 25);
        LineTo(c.dc, 3, 25);
        LineTo(c.dc, 3, 4);
        Line(c.dc, 0, 0, 39, 29);
      };
      band();
      std::vector<std::uint32_t> once = c.Pixels();
      int changed = 0;
      for (std::size_t i = 0; i < once.size(); ++i) {
        if (once[i] == before[i]) continue;
        ++changed;
        if (k.mix == MixNot && k.width == 1) {
          EXPECT_EQ(once[i], before[i] ^ 0x00FFFFFFu);
        }
      }
      EXPECT_GT(changed, 50);
      band();
      EXPECT_EQ(c.Pixels(), before);
    }
  }
}

TEST(SurfaceLines, BlackAndWhiteMixModes) {
  Canvas c(10, 3, test::kRed);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kGreen);
  SetMixMode(c.dc, MixBlack);
  Line(c.dc, 0, 0, 10, 0);
  SetMixMode(c.dc, MixWhite);
  Line(c.dc, 0, 1, 10, 1);
  EXPECT_EQ(c.Where(test::kBlack).size(), 10u);
  EXPECT_EQ(c.Where(test::kWhite).size(), 10u);
  EXPECT_EQ(GetMixMode(c.dc), MixWhite);
}

TEST(SurfaceLines, WidePensAreRoundStrokesOfTheirWidth) {
  Canvas c(16, 12);
  {
    auto pen = WithPen(c.dc, PenSolid, 3, test::kBlack);
    Line(c.dc, 3, 5, 11, 5);
  }
  // Three rows, and the round ends reach one pixel past both end points.
  EXPECT_EQ(test::Bounds(c.Changed()).left, 2);
  EXPECT_EQ(test::Bounds(c.Changed()).right, 13);
  EXPECT_EQ(test::Bounds(c.Changed()).top, 4);
  EXPECT_EQ(test::Bounds(c.Changed()).bottom, 7);
  EXPECT_EQ(c.Changed().size(), 33u);

  c.Clear(test::kWhite);
  {
    auto pen = WithPen(c.dc, PenSolid, 2, test::kBlack);
    Line(c.dc, 6, 2, 6, 9);
  }
  RectI b = test::Bounds(c.Changed());
  EXPECT_EQ(b.Width(), 2);
  EXPECT_GE(b.Height(), 8);

  // A styled pen is one pixel wide whatever width it was made with.
  c.Clear(test::kWhite);
  {
    auto pen = WithPen(c.dc, PenDash, 5, test::kBlack);
    Line(c.dc, 0, 5, 16, 5);
  }
  EXPECT_EQ(test::Bounds(c.Changed()).Height(), 1);
}

TEST(SurfaceLines, LinesMarkTheirBoxDirty) {
  Canvas c(50, 50);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  Line(c.dc, 40, 10, 5, 30);
  RectI dirty;
  ASSERT_TRUE(TakeBitmapDirty(c.bitmap, &dirty));
  EXPECT_EQ(dirty.left, 6);  // the end point (5, 30) is not drawn
  EXPECT_EQ(dirty.right, 41);
  EXPECT_EQ(dirty.top, 10);
  EXPECT_LE(dirty.bottom, 31);
  EXPECT_GE(dirty.bottom, 30);
  EXPECT_FALSE(TakeBitmapDirty(c.bitmap, &dirty));
}

}  // namespace
}  // namespace hv
