/*
 * Draws markers, lines, rectangles, polygons and spans into a 16 x 12 software viewport and
 * compares the lit pixels and stored depths with values worked out by hand. The drawing routines
 * take their colour, line style and blend settings from shared state, so a test sets these before
 * the call and clears the buffer between cases. The fixture's colour is 200, 100, 40, the source
 * of most expected channel values. The fixture aliases only group the tests by subject. The last
 * test runs the per-thread routines on four threads at once over the same rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "raster_fixture.h"
#include "viewport/raster.h"
#include "viewport/screen_clip.h"

namespace hv {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

using RasterPixels = RasterViewport;

// The marker is a 3 x 3 ring with an empty centre, so at the corner (0, 0) three of its eight
// pixels fall inside. Centres at x -1 and 16 would still have ring pixels in columns 0 and 15, but
// the centre decides and nothing is drawn.
TEST_F(RasterPixels, PointMarkersDrawOnlyTheRingInsideAndNothingForACentreOutside) {
  DrawPointMarker(0, 0);
  EXPECT_EQ(LitPixels(), (Pixels{{1, 0}, {0, 1}, {1, 1}}));
  DrawPointMarker(-1, 5);
  DrawPointMarker(16, 5);
  EXPECT_EQ(LitCount(), 3);
}

TEST_F(RasterPixels, DepthMarkersPassAtEqualDepthAndDimBehindAShadedSurface) {
  DrawPointMarkerDepth(5, 5, 100);
  SetRasterColour(7, 8, 9);
  DrawPointMarkerDepth(5, 5, 100);
  EXPECT_EQ(Pixel(4, 4)[0], 7);
  EXPECT_EQ(Depth(4, 4), 100);

  // Depth 1000 is nearer than the marker's 500 everywhere, so the whole marker lies behind the
  // surface.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) Depth(x, y) = 1000;
  const std::vector<std::int32_t> before = depth_;
  SetRasterColour(200, 101, 43);
  ShadedOverlayOn = 255;
  DrawPointMarkerDepth(9, 5, 500);
  // Behind the surface each channel is a quarter of the colour, rounded down: 101 gives 25 and 43
  // gives 10.
  EXPECT_EQ(Pixel(8, 4)[0], 50);
  EXPECT_EQ(Pixel(8, 4)[1], 25);
  EXPECT_EQ(Pixel(8, 4)[2], 10);
  EXPECT_EQ(depth_, before);
}

// The marker covers 5 x 5 = 25 pixels; less the four corners and the centre, 20 store its depth.
// Depth is stored on the outer pixels as well, although only those next to the centre are white.
TEST_F(RasterPixels, SelectedMarkerStoresDepthOnTwentyPixelsWhiteNextToTheCentre) {
  Depth(3, 3) = 50;  // nearer than the marker: kept
  DrawSelectedPointMarker(5, 5, 10);
  int stored = 0;
  for (int y = 3; y <= 7; ++y)
    for (int x = 3; x <= 7; ++x) stored += Depth(x, y) == 10;
  EXPECT_EQ(stored, 20);  // the centre and the corners, (3, 3) among them, are skipped
  EXPECT_EQ(Depth(5, 5), EmptyDepth);
  EXPECT_EQ(Depth(3, 3), 50);
  EXPECT_EQ(Pixel(4, 5)[0], 255);
  EXPECT_EQ(Depth(7, 4), 10);
  EXPECT_EQ(Pixel(7, 4)[0], 0);
}

// The factor is the share of the old pixel: 1 keeps it, 0 replaces it with the raster colour, and
// 0.5 gives (10 + 200) / 2 = 105 for red. Each case writes the old pixel again because the blend
// overwrites it.
TEST_F(RasterPixels, BlendPixelWeighsTheOldPixelByTheFactor) {
  struct Case {
    double factor;
    std::uint8_t red, green, blue;
  };
  for (const Case& c : {Case{1.0, 10, 20, 30}, Case{0.0, 200, 100, 40}, Case{0.5, 105, 60, 35}}) {
    colour_[0] = 10, colour_[1] = 20, colour_[2] = 30;
    BlendFactor = c.factor;
    BlendPixel(0, 0);
    EXPECT_EQ(Pixel(0, 0)[0], c.red) << c.factor;
    EXPECT_EQ(Pixel(0, 0)[1], c.green) << c.factor;
    EXPECT_EQ(Pixel(0, 0)[2], c.blue) << c.factor;
  }
  BlendPixel(16, 0);  // outside: no effect, no fault
}

// Only the record loses its pointers. The fixture's own vector stays alive, so LitCount can still
// look for stray writes.
TEST_F(RasterPixels, RoutinesDrawNothingWithoutBuffers) {
  ViewportRecords[1].ColourBuffer = nullptr;
  ViewportRecords[1].DepthBuffer = nullptr;
  DrawPointMarker(5, 5);
  FillSpan(2, 0, 10);
  RasterLine(0, 0, 15, 11, 1);
  FillViewportRect(0, 0, 15, 11);
  ScreenPolyX[0] = 0, ScreenPolyY[0] = 0, ScreenPolyX[1] = 10, ScreenPolyY[1] = 0;
  ScreenPolyX[2] = 0, ScreenPolyY[2] = 10;
  FillViewportPolygon(3);
  EXPECT_EQ(LitCount(), 0);
}

using RasterLines = RasterViewport;

TEST_F(RasterLines, TableOfShapesModesAndDashes) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, mode, style;
    Pixels lit;
  };
  // A dash is three pixels on and three off, so from x 2 to 8 the pixels 2 to 4 and 8 are lit.
  // Mode 1 moves outside ends onto the border, which turns the last case into a run down column 0.
  // Mode 2 cuts lines at the border and draws nothing for a single point.
  const Case cases[] = {
      {"point, mode 0", 3, 3, 3, 3, 0, 1, {{3, 3}}},
      {"point, mode 1", 3, 3, 3, 3, 1, 1, {{3, 3}}},
      {"point, mode 2", 3, 3, 3, 3, 2, 1, {}},
      {"diagonal", 0, 0, 3, 3, 0, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"dashed 7", 2, 4, 8, 4, 0, 2, {{2, 4}, {3, 4}, {4, 4}, {8, 4}}},
      {"dashed 7 reversed", 8, 4, 2, 4, 0, 2, {{2, 4}, {3, 4}, {4, 4}, {8, 4}}},
      {"dashed 7, clipped inside", 2, 4, 8, 4, 2, 2, {{2, 4}, {3, 4}, {4, 4}, {8, 4}}},
      {"steep, clipped inside", 1, 0, 2, 3, 2, 1, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
      {"wholly left, mode 2", -5, -5, -1, 20, 2, 1, {}},
      {"clamped along the border", -4, 2, -1, 5, 1, 1, {{0, 2}, {0, 3}, {0, 4}, {0, 5}}},
  };
  for (const Case& c : cases) {
    std::fill(colour_.begin(), colour_.end(), 0);
    LineStyle = std::int16_t(c.style);
    RasterLine(c.x1, c.y1, c.x2, c.y2, c.mode);
    EXPECT_EQ(LitPixels(), c.lit) << c.name;
  }
}

// A dashed polyline of short pieces keeps one pattern along its length
// while the carry is on, whichever way each piece is walked and wherever
// the buffer cuts one; without it each piece starts a dash afresh.
TEST_F(RasterLines, CarriedDashesRunOnAcrossPiecesReversalsAndClips) {
  // Renders a row as text, one character per pixel, to compare with the 16-character patterns
  // below.
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < width_; ++x) s += Lit(x, y) ? '#' : '.';
    return s;
  };
  struct Piece {
    int x1, x2;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;  // along row 4
    bool carry;
    const char* lit;
  };
  // Neighbouring pieces share their end pixel, which counts once in the carried pattern. In the
  // clipped case the dash covers x -3 to -1, outside the buffer, so the visible part opens with
  // the gap at 0 to 2. Without the carry, each piece of three pixels is exactly one dash, and the
  // line looks solid.
  const Case cases[] = {
      {"pieces of two, carried", {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}}, true, "###...###...###."},
      {"pieces of two, each afresh", {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}}, false, "###############."},
      {"drawn from right to left", {{15, 9}, {9, 5}, {5, 2}, {2, 0}}, true, ".###...###...###"},
      {"first piece cut by the left edge", {{-3, 4}, {4, 15}}, true, "...###...###...#"},
      {"a piece wholly outside keeps the count", {{-6, -1}, {-1, 15}}, true, "###...###...###."},
  };
  LineStyle = 2;
  for (const Case& c : cases) {
    std::fill(colour_.begin(), colour_.end(), 0);
    {
      // The inner block ends the carry's lifetime before the checks, where LineDashCarry must be
      // back at 0. A carry left on would shift the dashes of the next case.
      std::optional<CarriedDashes> carried;
      if (c.carry) carried.emplace();
      for (const Piece& p : c.pieces) RasterLine(p.x1, 4, p.x2, 4, 2);
    }
    EXPECT_EQ(row(4), c.lit) << c.name;
    EXPECT_EQ(LineDashCarry, 0) << c.name;
  }
}

// Mode 1 moves the far end from (31, 11) to (15, 11) and so changes the slope. Mode 2 keeps the
// slope and leaves at x 15, where y is 11 * 15 / 31, about 5.3, hence row 5.
TEST_F(RasterLines, ModeOneBendsAtTheBorderAndModeTwoCutsWithTheSlopeKept) {
  RasterLine(0, 0, 31, 11, 1);
  EXPECT_TRUE(Lit(15, 11));
  EXPECT_FALSE(Lit(15, 5));
  std::fill(colour_.begin(), colour_.end(), 0);
  RasterLine(0, 0, 31, 11, 2);
  EXPECT_TRUE(Lit(15, 5));
  EXPECT_FALSE(Lit(15, 11));
  EXPECT_FALSE(Lit(15, 6));
}

TEST_F(RasterLines, YMajorLineStepsEveryRow) {
  RasterLine(0, 0, 2, 5, 0);
  Pixels lit = LitPixels();
  // Stops the test here if the count is wrong, as the loop below indexes six entries.
  ASSERT_EQ(lit.size(), 6u);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(lit[y].second, y);
  EXPECT_EQ(lit.front().first, 0);
  EXPECT_EQ(lit.back().first, 2);
}

TEST_F(RasterLines, DepthRunsAlongTheLineAndExchangedEndsTakeTheirDepths) {
  RasterLineDepth(4, 0, 10, 0, 0, 0, 0);
  const std::int32_t expected[] = {0, 2, 5, 7, 10};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(Depth(x, 0), expected[x]) << x;
}

// Lines need a strictly nearer depth, unlike point markers, which pass at equal depth. The first
// line's red of 200 therefore stays.
TEST_F(RasterLines, ASecondDepthLineAtTheSameDepthFailsEverywhere) {
  RasterLineDepth(1, 1, 100, 10, 1, 100, 0);
  SetRasterColour(1, 2, 3);
  RasterLineDepth(1, 1, 100, 10, 1, 100, 0);
  EXPECT_EQ(Pixel(5, 1)[0], 200);
}

// With the overlay on, the line stores no depth at all, not even at x 4, where nothing hides it
// and it has its full colour.
TEST_F(RasterLines, OverlayLineBehindAShadedSurfaceIsDimAndLeavesDepth) {
  Depth(5, 1) = 1000;
  const std::vector<std::int32_t> before = depth_;
  ShadedOverlayOn = 255;
  RasterLineDepth(1, 1, 100, 10, 1, 100, 2);
  EXPECT_EQ(Pixel(5, 1)[0], 50);
  EXPECT_EQ(Pixel(4, 1)[0], 200);
  EXPECT_EQ(depth_, before);
}

TEST_F(RasterLines, BlendedLineFadesFromItsFirstEndWhicheverWayItIsWalked) {
  struct Case {
    int x1, x2;
    std::uint8_t reds[5];
  };
  // The blend factor runs from 0 at the first end, which gives the full line colour, to 1 at the
  // second, which leaves the black background. Both end colours are equal, so only the factor
  // changes the result, and swapping the ends mirrors the list.
  for (const Case& c : {Case{0, 4, {200, 100, 59, 27, 0}}, Case{4, 0, {0, 27, 59, 100, 200}}}) {
    std::fill(colour_.begin(), colour_.end(), 0);
    BlendFactor = 0, BlendFactorEnd = 1;
    BlendColour = {200, 100, 40}, BlendColourEnd = {200, 100, 40};
    RasterLineBlend(c.x1, 0, c.x2, 0, 0);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(x, 0)[0], c.reds[x]) << c.x1 << " " << x;
  }
}

// Clipping needs only the client size, so this test sets up record 1 without buffers and clears it
// itself at the end.
TEST(ScreenClip, TableOfSegments) {
  ViewportRecords[1].ClientWidth = 16;
  ViewportRecords[1].ClientHeight = 12;
  CurrentViewport = 1;
  struct Case {
    const char* name;
    std::int32_t in[4];
    bool visible;
    std::int32_t out[4];
  };
  // A rejected segment can come back with changed ends: the one outside the corner is cut to (0,
  // -3) twice before it fails. The coordinates are only of use when the result is true.
  const Case cases[] = {
      {"inside", {1, 1, 5, 5}, true, {1, 1, 5, 5}},
      {"zero length", {3, 3, 3, 3}, false, {3, 3, 3, 3}},
      {"both left", {-5, 1, -1, 8}, false, {-5, 1, -1, 8}},
      {"enters from the left", {-4, 2, 4, 2}, true, {0, 2, 4, 2}},
      {"outside a corner", {-5, 2, 2, -5}, false, {0, -3, 0, -3}},
      {"through both sides", {-10, 5, 30, 5}, true, {0, 5, 15, 5}},
  };
  for (const Case& c : cases) {
    std::int32_t v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EXPECT_EQ(ClipScreenLine(v[0], v[1], v[2], v[3]), c.visible) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << c.name << " " << i;
  }
  // The segment enters at x 0, half way from -8 to 8, so the depth there is half of 160.
  std::int32_t x1 = -8, y1 = 4, z1 = 0, x2 = 8, y2 = 4, z2 = 160;
  EXPECT_TRUE(ClipScreenLineWithDepth(x1, y1, z1, x2, y2, z2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(z1, 80);
  EXPECT_EQ(z2, 160);
  ViewportRecords[1] = ViewportRecord{};
  CurrentViewport = 0;
}

using RasterRects = RasterViewport;

// Both sides at x -5 are clamped to column 0, so a rectangle wholly outside still paints a
// one-pixel strip.
TEST_F(RasterRects, FillClampsARectangleLyingOutsideOntoTheBorder) {
  FillViewportRect(-5, 0, -5, 3);
  EXPECT_EQ(LitPixels(), (Pixels{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

// The first outline is 5 wide and 4 high: two rows of 5 and two sides of 2 more make 14. In the
// second the rows are cut to 7 pixels each and only the right side adds 2, which makes 16. The
// left side isn't moved to column 0, so (0, 3) stays dark.
TEST_F(RasterRects, OutlinesLeaveOutSidesOutsideTheBuffer) {
  RasterRectOutline(2, 2, 6, 5);
  EXPECT_EQ(LitCount(), 14);
  EXPECT_FALSE(Lit(3, 3));
  std::fill(colour_.begin(), colour_.end(), 0);
  RasterRectOutline(-3, 2, 6, 5);
  EXPECT_EQ(LitCount(), 16);
  EXPECT_TRUE(Lit(0, 2));
  EXPECT_FALSE(Lit(0, 3));
}

// The second outline is 7 by 6, so 2 * 7 + 2 * 4 = 22. It surrounds the first without touching it,
// so the depths left at 77 can't affect the count.
TEST_F(RasterRects, DepthOutlineCoversThePerimeterAtItsDepth) {
  RasterRectOutlineDepth(2, 2, 6, 5, 77);
  EXPECT_EQ(LitCount(), 14);
  for (const auto& [x, y] : LitPixels()) EXPECT_EQ(Depth(x, y), 77);
  std::fill(colour_.begin(), colour_.end(), 0);
  ThreadFacetColour[2] = {1, 1, 1};
  RasterRectOutlineDepthThread(2, 1, 1, 7, 6, 78);
  EXPECT_EQ(LitCount(), 22);
  EXPECT_EQ(RowClaims[2].load(), -1);
}

// The corners are given in reverse order and still cover 3 x 3 pixels. Opacity is the share of the
// new colour, the opposite of BlendFactor: 200 * 0.65 = 130 over black.
TEST_F(RasterRects, BlendMixesAtTheOpacityRoundingDown) {
  BlendViewportRect(3, 3, 1, 1, 0.65);
  EXPECT_EQ(LitCount(), 9);
  EXPECT_EQ(Pixel(2, 2)[0], 130);
  EXPECT_EQ(Pixel(2, 2)[1], 65);
  EXPECT_EQ(Pixel(2, 2)[2], 26);
}

using RasterPolygons = RasterViewport;

// The right edge moves two pixels a row, so rows 1 to 9 are 1, 3, 5, 7, 9, 7, 5, 3 and 1 pixels
// wide, 41 in all. The polygon tests count from these widths.
void SetTriangle(std::int32_t z) {
  ScreenPolyX[0] = 2, ScreenPolyY[0] = 1;
  ScreenPolyX[1] = 10, ScreenPolyY[1] = 5;
  ScreenPolyX[2] = 2, ScreenPolyY[2] = 9;
  ScreenPolyDepth[0] = ScreenPolyDepth[1] = ScreenPolyDepth[2] = z;
}

TEST_F(RasterPolygons, ViewportPolygonFillsTopAndBottomRowsAndAVertexRow) {
  SetTriangle(0);
  FillViewportPolygon(3);
  EXPECT_EQ(LitCount(), 41);
  EXPECT_TRUE(Lit(2, 1));
  EXPECT_TRUE(Lit(2, 9));
  EXPECT_TRUE(Lit(10, 5));
  EXPECT_FALSE(Lit(11, 5));
  std::fill(colour_.begin(), colour_.end(), 0);
  DrawRegion[1].YMax = 6;
  FillViewportPolygon(3);
  EXPECT_EQ(LitCount(), 1 + 3 + 5 + 7 + 9 + 7);
}

// The 41 pixels of the triangle less the single one in row 9. FillViewportPolygon does fill that
// row.
TEST_F(RasterPolygons, DepthPolygonNeverFillsItsLowestRow) {
  SetTriangle(40);
  FillScreenPolygonDepth(3);
  EXPECT_EQ(LitCount(), 40);
  EXPECT_FALSE(Lit(2, 9));
  EXPECT_EQ(Depth(5, 5), 40);
}

// Index 0 fills solid, 7 draws nothing and 2 gives the checkerboard. The pattern is fixed to the
// screen, not to the span: both rows start at x 4, but row 3 first lights x 5.
TEST_F(RasterPolygons, StippledSpansFollowTheScreenPhase) {
  struct Case {
    int index, row;
    Pixels lit;
  };
  const Case cases[] = {
      {0, 2, {{4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}},
      {7, 2, {}},
      {2, 2, {{4, 2}, {6, 2}, {8, 2}}},
      {2, 3, {{5, 3}, {7, 3}, {9, 3}}},
  };
  for (const Case& c : cases) {
    std::fill(colour_.begin(), colour_.end(), 0);
    std::fill(depth_.begin(), depth_.end(), EmptyDepth);
    PolygonStippleIndex = c.index;
    FillSpanStippled(c.row, 4, 0, 9, 0);
    EXPECT_EQ(LitPixels(), c.lit) << c.index << " " << c.row;
  }
}

TEST_F(RasterPolygons, AxisLettersAreDrawnWithLinesAndOtherTextDrawsNothing) {
  DrawAxisLetter(1, 1, "Z");
  EXPECT_EQ(LitCount(), 7 + 7 + 7);
  std::fill(colour_.begin(), colour_.end(), 0);
  DrawAxisLetter(1, 1, "W");
  EXPECT_EQ(LitCount(), 0);
}

// Four threads fill the same rows at interleaved depths; with the row
// claims every pixel ends with the nearest depth and its thread's colour.
TEST_F(RasterPolygons, ThreadSpansKeepTheNearestSurfaceUnderContention) {
  // Must come before the threads start, because it replaces the buffers whose addresses the record
  // holds.
  Resize(64, 16);
  std::vector<std::thread> threads;
  for (int thread = 1; thread <= 4; ++thread) {
    ThreadFacetColour[thread] = {std::uint8_t(thread * 10), 0, 0};
    threads.emplace_back([thread] {
      for (int pass = 0; pass < 200; ++pass) {
        // No two threads or passes share a depth, so the outcome doesn't depend on timing. The
        // nearest is 199 * 4 + 4 = 800, from thread 4, whose red is 40.
        const std::int32_t z = pass * 4 + thread;
        for (int y = 0; y < 16; ++y) FillSpanDepthThread(thread, y, 0, z, 63, z);
        FillColumnSpanDepthThread(thread, pass % 64, 0, z, 15, z);
        RasterLineDepthThread(thread, 0, 0, z, 63, 15, z, 1);
      }
    });
  }
  // The buffers may be read only after every thread has finished.
  for (std::thread& t : threads) t.join();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(Depth(x, y), 199 * 4 + 4) << x << "," << y;
      ASSERT_EQ(Pixel(x, y)[0], 40) << x << "," << y;
    }
  for (int thread = 1; thread <= 4; ++thread) EXPECT_EQ(RowClaims[thread].load(), -1);
}

}  // namespace
}  // namespace hv
