// Shapes and pixels: rectangles with and without a pen, FillRect, ellipses,
// arcs, polygons with the top-left rule, the clip rectangle, SetPixel and
// GetPixel.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "canvas.h"

namespace hv {
namespace {

using test::Canvas;
using test::PointSet;
using test::WithBrush;
using test::WithPen;
using test::WithStock;

using Picture = std::vector<std::string>;

// The box is half open: Rectangle(1, 1, 6, 5) paints columns 1 to 5 and rows 1 to 4. Picture marks
// edge and fill alike with '#', so only the checks by colour tell the two apart: 2 * 5 + 2 * 4 - 4
// = 14 black pixels around 3 x 2 red ones.
TEST(SurfaceShapes, RectangleOutlinesTheEdgeAndFillsInside) {
  Canvas c(8, 7, test::kBlue);
  {
    auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
    auto brush = WithBrush(c.dc, test::kRed);
    Rectangle(c.dc, 1, 1, 6, 5);
  }
  EXPECT_EQ(c.Picture(), (Picture{"........", ".#####..", ".#####..", ".#####..", ".#####..",
                                  "........", "........"}));
  EXPECT_EQ(c.Where(test::kBlack).size(), 14u);  // the 5 x 4 edge
  EXPECT_EQ(c.Where(test::kRed), (PointSet{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
}

TEST(SurfaceShapes, RectangleWithTheNullPenIsOnePixelSmaller) {
  Canvas c(8, 7, test::kBlue);
  auto pen = WithStock(c.dc, NullPen);
  auto brush = WithBrush(c.dc, test::kRed);
  // Same box as in the test above. Without a pen the fill starts on the corner pixel itself, but
  // stops one column and one row earlier, at column 4 and row 3.
  Rectangle(c.dc, 1, 1, 6, 5);
  EXPECT_EQ(c.Picture(), (Picture{"........", ".####...", ".####...", ".####...", "........",
                                  "........", "........"}));
}

TEST(SurfaceShapes, RectangleWithTheNullBrushKeepsTheInside) {
  Canvas c(6, 6, test::kBlue);
  auto brush = WithStock(c.dc, NullBrush);
  Rectangle(c.dc, 0, 0, 5, 5);
  EXPECT_EQ(c.Where(test::kBlack).size(), 16u);
  EXPECT_EQ(c.At(2, 2), test::kBlue);
}

// MixNot inverts what is already there, so a pixel painted by both the fill and the pen would be
// inverted twice and look untouched. The check after a single draw finds such an overlap; after
// two draws it would be hidden, because four inversions restore as well as two.
TEST(SurfaceShapes, InvertedFilledRectangleTouchesEachPixelOnce) {
  Canvas c(10, 10);
  c.Noise(3);
  auto before = c.Pixels();
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  auto brush = WithBrush(c.dc, test::kBlack);
  SetMixMode(c.dc, MixNot);
  Rectangle(c.dc, 2, 2, 7, 7);  // the program's inclusive 2..6 square
  auto once = c.Pixels();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      std::size_t i = std::size_t(y * 10 + x);
      bool inside = x >= 2 && x < 7 && y >= 2 && y < 7;
      EXPECT_EQ(once[i], inside ? before[i] ^ 0xFFFFFFu : before[i]) << x << "," << y;
    }
  Rectangle(c.dc, 2, 2, 7, 7);
  EXPECT_EQ(c.Pixels(), before);
}

TEST(SurfaceShapes, FillRectPaintsExactlyItsBoxWithoutMixing) {
  Canvas c(6, 6);
  Handle brush = CreateSolidBrush(test::kRed);
  SetMixMode(c.dc, MixNot);  // has no say over FillRect
  // Right and bottom are exclusive, so this box is the single pixel (3, 2). Had the mix mode
  // applied, the white canvas would have turned black there instead of red.
  FillRect(c.dc, RectI{3, 2, 4, 3}, brush);
  EXPECT_EQ(c.Changed(), (PointSet{{3, 2}}));
  EXPECT_EQ(c.At(3, 2), test::kRed);
  FillRect(c.dc, RectI{4, 4, 4, 9}, brush);  // empty
  EXPECT_EQ(c.Changed().size(), 1u);
  EXPECT_TRUE(FillRect(c.dc, RectI{0, 0, 6, 6}, GetStockObject(NullBrush)));
  EXPECT_EQ(c.Changed().size(), 1u);
  DeleteObject(brush);
}

// The outline pixels of an ellipse as offsets from the top-left of its box.
PointSet EllipseOutline(int w, int h) {
  // The margin of two pixels on each side lets stray pixels land on the canvas, where they come
  // out as offsets below 0 or beyond the box instead of being cut off.
  Canvas c(w + 4, h + 4);
  auto brush = WithStock(c.dc, NullBrush);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  Ellipse(c.dc, 2, 2, 2 + w, 2 + h);
  PointSet s;
  for (auto [x, y] : c.Changed()) s.insert({x - 2, y - 2});
  return s;
}

TEST(SurfaceShapes, EllipsesAreSymmetricAndFillTheirBox) {
  struct Size {
    int w, h;
  } sizes[] = {{11, 11}, {10, 10}, {15, 7}, {8, 13}, {3, 3}, {2, 2}, {1, 5}, {6, 1}, {40, 17}};
  for (Size k : sizes) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
    PointSet s = EllipseOutline(k.w, k.h);
    ASSERT_FALSE(s.empty());
    RectI b = test::Bounds(s);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, k.w);
    EXPECT_EQ(b.bottom, k.h);
    // Mirroring uses side - 1 - offset, which suits even sides too: in a box 10 wide, column 0
    // pairs with 9 and 4 with 5.
    for (auto [x, y] : s) {
      EXPECT_TRUE(s.count({k.w - 1 - x, y})) << x << "," << y;
      EXPECT_TRUE(s.count({x, k.h - 1 - y})) << x << "," << y;
    }
  }
}

TEST(SurfaceShapes, CircleOutlineIsTheMidpointCircle) {
  // Radius 5 in the box cx-5..cx+5: the 28 pixels of the midpoint circle.
  PointSet s = EllipseOutline(11, 11);
  PointSet expected;
  // Offsets from the centre, spread by sign and by swapping x and y. The set drops the repeats:
  // {5, 0} yields 4 pixels, {5, 1} and {5, 2} yield 8 each, and {4, 3} and {3, 4} are swaps of
  // each other and yield 8 together, 28 in all.
  int octant[][2] = {{5, 0}, {5, 1}, {5, 2}, {4, 3}, {3, 4}};
  for (auto& p : octant)
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        expected.insert({5 + sx * p[0], 5 + sy * p[1]});
        expected.insert({5 + sx * p[1], 5 + sy * p[0]});
      }
  EXPECT_EQ(expected.size(), 28u);
  EXPECT_EQ(s, expected);
}

TEST(SurfaceShapes, EllipseFillIsInsideTheOutlineAndNullPenShrinks) {
  Canvas c(20, 20, test::kBlue);
  {
    auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
    auto brush = WithBrush(c.dc, test::kRed);
    Ellipse(c.dc, 2, 3, 17, 14);
  }
  PointSet outline = c.Where(test::kBlack), fill = c.Where(test::kRed);
  EXPECT_FALSE(fill.empty());
  for (auto [x, y] : fill) {  // every fill pixel has outline or fill on all four sides
    for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
      EXPECT_TRUE(outline.count({nx, ny}) || fill.count({nx, ny}));
  }
  c.Clear(test::kBlue);
  auto pen = WithStock(c.dc, NullPen);
  auto brush = WithBrush(c.dc, test::kRed);
  Ellipse(c.dc, 2, 3, 17, 14);
  RectI b = test::Bounds(c.Changed());
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.top, 3);
  EXPECT_EQ(b.right, 16);
  EXPECT_EQ(b.bottom, 13);
}

TEST(SurfaceShapes, InvertedEllipseRestores) {
  Canvas c(30, 30);
  c.Noise(11);
  auto before = c.Pixels();
  SetMixMode(c.dc, MixNot);
  for (int width : {1, 3}) {
    auto pen = WithPen(c.dc, PenSolid, width, test::kBlack);
    Ellipse(c.dc, 4, 6, 25, 21);
    EXPECT_NE(c.Pixels(), before);
    Ellipse(c.dc, 4, 6, 25, 21);
    EXPECT_EQ(c.Pixels(), before);
  }
}

TEST(SurfaceShapes, ArcsRunCounterClockwiseOnTheScreen) {
  PointSet full = EllipseOutline(11, 11);
  // The last four arguments are the points the start and end rays pass through, in canvas
  // coordinates around the centre pixel (7, 7). The result is shifted by 2, so it compares
  // directly with EllipseOutline, whose centre is (5, 5).
  auto arc = [](int x3, int y3, int x4, int y4) {
    Canvas c(15, 15);
    auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
    Arc(c.dc, 2, 2, 13, 13, x3, y3, x4, y4);
    PointSet s;
    for (auto [x, y] : c.Changed()) s.insert({x - 2, y - 2});
    return s;
  };
  // From the right to the top: the upper right quarter.
  PointSet quarter = arc(20, 7, 7, -20);
  EXPECT_TRUE(quarter.count({10, 5}));
  EXPECT_TRUE(quarter.count({5, 0}));
  for (auto [x, y] : quarter) {
    EXPECT_GE(x, 5);
    EXPECT_LE(y, 5);
    EXPECT_TRUE(full.count({x, y}));
  }
  // The other way round is the other three quarters.
  PointSet rest = arc(7, -20, 20, 7);
  EXPECT_TRUE(rest.count({0, 5}));
  EXPECT_TRUE(rest.count({5, 10}));
  EXPECT_FALSE(rest.count({9, 2}));
  EXPECT_FALSE(rest.count({8, 1}));
  PointSet both = quarter;
  both.insert(rest.begin(), rest.end());
  EXPECT_EQ(both, full);
  // Coinciding rays: the whole ellipse.
  EXPECT_EQ(arc(20, 7, 30, 7), full);
}

TEST(SurfaceShapes, PolygonFillFollowsTheTopLeftRule) {
  // A square's fill covers its left and top edges but not its right and
  // bottom ones.
  Canvas c(8, 8);
  auto pen = WithStock(c.dc, NullPen);
  auto brush = WithBrush(c.dc, test::kBlack);
  PointI square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  Polygon(c.dc, square, 4);
  EXPECT_EQ(c.Picture(), (Picture{"........", ".####...", ".####...", ".####...", ".####...",
                                  "........", "........", "........"}));

  // Two triangles sharing slanted edges tile their box: no pixel twice, none
  // missed.
  const PointI a[] = {{0, 0}, {13, 0}, {13, 9}};
  // a and b share the diagonal of the 13 x 9 box. The other four meet at the inner point (5, 4),
  // with d and e wound one way and f and g the other, so which part owns an edge pixel may not
  // depend on direction.
  const PointI b[] = {{0, 0}, {13, 9}, {0, 9}};
  const PointI d[] = {{13, 0}, {0, 0}, {5, 4}};
  const PointI e[] = {{13, 0}, {5, 4}, {13, 9}};
  const PointI f[] = {{0, 0}, {5, 4}, {0, 9}};
  const PointI g[] = {{0, 9}, {5, 4}, {13, 9}};
  struct Tiling {
    std::vector<const PointI*> parts;
  } tilings[] = {{{a, b}}, {{d, e, f, g}}};
  for (const Tiling& t : tilings) {
    // One column and one row larger than the box, so that the right edge at x = 13 and the bottom
    // edge at y = 9 can be checked to stay empty.
    std::vector<int> counts(14 * 10, 0);
    for (const PointI* part : t.parts) {
      // Each part gets its own canvas; on a shared one a pixel covered twice would look the same
      // as one covered once.
      Canvas one(14, 10);
      auto pen1 = WithStock(one.dc, NullPen);
      auto brush1 = WithBrush(one.dc, test::kBlack);
      Polygon(one.dc, part, 3);
      for (auto [x, y] : one.Changed()) ++counts[std::size_t(y * 14 + x)];
    }
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x)
        EXPECT_EQ(counts[std::size_t(y * 14 + x)], (x < 13 && y < 9) ? 1 : 0) << x << "," << y;
  }
}

TEST(SurfaceShapes, PolygonUsesTheAlternateRuleAndOutlinesEveryVertex) {
  Canvas c(21, 21);
  auto brush = WithBrush(c.dc, test::kRed);
  {
    auto pen = WithStock(c.dc, NullPen);
    // A five-pointed star: its centre is inside twice, so it stays empty.
    PointI star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    Polygon(c.dc, star, 5);
  }
  // Going right from (10, 11), the star's edges are crossed near x = 13.3 and x = 15.1. Two is
  // even, so the alternate rule leaves the pixel white. From (10, 4) there is one crossing, near
  // 11.2, so the tip is filled.
  EXPECT_EQ(c.At(10, 11), test::kWhite);
  EXPECT_EQ(c.At(10, 4), test::kRed);
  c.Clear(test::kWhite);
  auto pen = WithPen(c.dc, PenSolid, 1, test::kBlack);
  PointI triangle[] = {{2, 2}, {15, 4}, {6, 17}};
  Polygon(c.dc, triangle, 3);
  for (const PointI& p : triangle) EXPECT_EQ(c.At(p.x, p.y), test::kBlack);
  EXPECT_EQ(c.At(7, 7), test::kRed);
}

TEST(SurfaceShapes, ClipRectangleLimitsEveryShape) {
  Canvas c(20, 20);
  // Columns 5 to 11 and rows 6 to 13 stay open. The shapes below all reach past this box, so any
  // that ignores the clip spoils the bounds check at the end.
  RectI clip{5, 6, 12, 14};
  SetClipRect(c.dc, &clip);
  RectI got;
  ASSERT_TRUE(GetClipRect(c.dc, &got));
  EXPECT_EQ(got.left, 5);
  auto pen = WithPen(c.dc, PenSolid, 3, test::kBlack);
  auto brush = WithBrush(c.dc, test::kRed);
  Rectangle(c.dc, 0, 0, 20, 20);
  Ellipse(c.dc, -5, -5, 25, 25);
  test::Line(c.dc, -10, 0, 30, 20);
  PointI poly[] = {{0, 0}, {19, 3}, {10, 19}};
  Polygon(c.dc, poly, 3);
  Handle blue = CreateSolidBrush(test::kBlue);
  FillRect(c.dc, RectI{0, 0, 20, 7}, blue);
  DeleteObject(blue);
  EXPECT_EQ(SetPixel(c.dc, 2, 2, test::kGreen), InvalidColour);
  EXPECT_EQ(GetPixel(c.dc, 2, 2), InvalidColour);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), test::kBlue);
  RectI b = test::Bounds(c.Changed());
  EXPECT_GE(b.left, 5);
  EXPECT_GE(b.top, 6);
  EXPECT_LE(b.right, 12);
  EXPECT_LE(b.bottom, 14);
  SetClipRect(c.dc, nullptr);
  EXPECT_FALSE(GetClipRect(c.dc, &got));
  // Read only after the clip is gone, since GetPixel refuses pixels outside it. White shows that
  // neither the shapes nor the green SetPixel got through.
  EXPECT_EQ(GetPixel(c.dc, 2, 2), test::kWhite);
}

// Coordinates at the ends of int must neither overflow (the sanitizers
// watch) nor draw anywhere but where the shape really passes.
TEST(SurfaceShapes, ExtremeCoordinatesAreSafe) {
  Canvas c(8, 8);
  auto brush = WithBrush(c.dc, test::kRed);
  for (int width : {1, 3}) {
    auto pen = WithPen(c.dc, PenSolid, width, test::kBlack);
    // The width is INT_MAX - INT_MIN = 2^32 - 1, which no 32-bit int can hold. The next call gives
    // the same corners in swapped order.
    Rectangle(c.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Rectangle(c.dc, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    Ellipse(c.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Ellipse(c.dc, -8388608, -8388608, 8388608, 8388608);
    Arc(c.dc, INT_MIN, 0, INT_MAX, 5, INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    PointI poly[] = {{INT_MIN, INT_MIN}, {INT_MAX, 3}, {4, INT_MAX}};
    Polygon(c.dc, poly, 3);
    test::Line(c.dc, INT_MAX, INT_MAX, INT_MIN, 4);
  }
  {
    auto pen = WithStock(c.dc, NullPen);
    // A null pen takes one off the right and bottom, and INT_MIN - 1 does not exist in int.
    Rectangle(c.dc, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    Ellipse(c.dc, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  }
  Canvas src(4, 4);
  BitBlt(c.dc, INT_MAX, INT_MAX, INT_MAX, INT_MAX, src.dc, INT_MIN, INT_MIN, RopSourceCopy);
  StretchBlt(c.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, src.dc, INT_MAX, 0, INT_MIN, 4,
             RopSourceCopy);
  StretchBlt(c.dc, 0, 0, 8, 8, src.dc, INT_MAX, INT_MAX, INT_MIN, INT_MIN, RopSourceCopy);
  TextOut(c.dc, INT_MAX, INT_MIN, "text");
  RectI box{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  DrawText(c.dc, "text that wraps", &box, TextWordBreak | TextCentre);
  DrawText(c.dc, "text", &box, TextCalcRect);
  // The huge ellipse's fill covers the whole canvas; its rim is far away.
  Canvas e(8, 8);
  auto fill = WithBrush(e.dc, test::kRed);
  Ellipse(e.dc, -8388608, -8388608, 8388608, 8388608);
  EXPECT_EQ(e.Where(test::kRed).size(), 64u);
}

TEST(SurfaceShapes, PixelsKeepTheirColourOrder) {
  Canvas c(4, 4);
  EXPECT_EQ(SetPixel(c.dc, 1, 2, Rgb(1, 2, 3)), Rgb(1, 2, 3));
  EXPECT_EQ(GetPixel(c.dc, 1, 2), Rgb(1, 2, 3));
  // Row 2 of a canvas 4 wide, column 1. The bitmap holds red above green above blue under a top
  // byte of 0xFF; three different values make any swap visible.
  EXPECT_EQ(BitmapPixels(c.bitmap)[2 * 4 + 1], 0xFF010203u);
  EXPECT_EQ(SetPixel(c.dc, 4, 0, test::kRed), InvalidColour);
  EXPECT_EQ(GetPixel(c.dc, -1, 0), InvalidColour);
  RectI dirty;
  ASSERT_TRUE(TakeBitmapDirty(c.bitmap, &dirty));
  // Only the pixel at (1, 2) is dirty. The refused SetPixel at (4, 0) adds nothing, or top would
  // be 0.
  EXPECT_EQ(dirty.left, 1);
  EXPECT_EQ(dirty.top, 2);
  EXPECT_EQ(dirty.right, 2);
  EXPECT_EQ(dirty.bottom, 3);
}

}  // namespace
}  // namespace hv
