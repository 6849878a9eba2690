// The axis-view projection, the placement of the views and the two line
// clippers.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/scene.h"
#include "platform/surface.h"
#include "viewport/axis_projection.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

// Exercises the axis views through the globals they share: a test picks CurrentViewKind, then
// SetAxisViewOrigin or ComputeAxisViewBounds prepares what the projection or the box test reads,
// so the order of these calls matters. The fixture gives viewport 1 a region of 200 x 100 pixels
// at 2 pixels per unit, centred on (10, 20, 30). The line clippers work in place on integer screen
// ends and report whether anything is left to draw. The last test draws through CurrentDrawDc into
// a bitmap and reads the pixels back.
class AxisProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentViewport = 1;
    ViewportRecords[1] = ViewportRecord{};
    ViewportRecords[1].ClientWidth = 200;
    ViewportRecords[1].ClientHeight = 100;
    DrawRegion[1] = {0, 199, 0, 99, 100, 50};
    ViewScale = 2;
    ViewCentre = {10, 20, 30};
  }
  void TearDown() override {
    ViewScale = 1;
    ViewCentre = {};
    CurrentViewKind = 0;
  }
};

TEST_F(AxisProjectionTest, ViewCentreLandsOnTheViewportCentreAndOppositeKindsMirror) {
  for (int kind = 1; kind <= 6; ++kind) {
    CurrentViewKind = kind;
    // The origin is set again after each change of kind, before anything is projected with it.
    SetAxisViewOrigin(1);
    double sx = 0, sy = 0;
    ProjectToAxisView(ViewCentre[0], ViewCentre[1], ViewCentre[2], sx, sy);
    EXPECT_DOUBLE_EQ(sx, 100) << "kind " << kind;
    EXPECT_DOUBLE_EQ(sy, 50) << "kind " << kind;
  }
  // One unit along +x goes right in kind 1 and left in kind 4; up stays up.
  double x1 = 0, y1 = 0, x4 = 0, y4 = 0;
  CurrentViewKind = 1;
  SetAxisViewOrigin(1);
  // The point is one unit right of and one above the view centre. At scale 2 that is 2 pixels: 100
  // + 2 across in kind 1, 100 - 2 in kind 4, and 50 - 2 down the screen in both, as rows count
  // downwards.
  ProjectToAxisView(11, 21, 30, x1, y1);
  CurrentViewKind = 4;
  SetAxisViewOrigin(1);
  ProjectToAxisView(11, 21, 30, x4, y4);
  EXPECT_DOUBLE_EQ(x1, 102);
  EXPECT_DOUBLE_EQ(x4, 98);
  EXPECT_DOUBLE_EQ(y1, 48);
  EXPECT_DOUBLE_EQ(y4, 48);
}

TEST_F(AxisProjectionTest, DepthFollowsTheViewingDirectionOfEachKind) {
  struct Case {
    int kind;
    double depth;  // of the point (1, 2, 3)
  };
  // Three different coordinates show which axis each kind looks along and with which sign: kinds 1
  // and 4 give -z and z, 2 and 5 give y and -y, 3 and 6 give x and -x.
  const Case cases[] = {{1, -3}, {2, 2}, {3, 1}, {4, 3}, {5, -2}, {6, -1}};
  for (const Case& c : cases) {
    // No origin is set for the kind here, since only the depth is checked and sx and sy are
    // ignored.
    CurrentViewKind = c.kind;
    double sx = 0, sy = 0, depth = 0;
    ProjectToAxisViewWithDepth(1, 2, 3, sx, sy, depth);
    EXPECT_DOUBLE_EQ(depth, c.depth * DepthScale) << "kind " << c.kind;
  }
}

TEST_F(AxisProjectionTest, CameraKindLeavesTheOutputsAlone) {
  CurrentViewKind = 0;
  // Each output starts with its own value, so a write to any one of them would show.
  double sx = -7, sy = -8, depth = -9;
  ProjectToAxisViewWithDepth(1, 2, 3, sx, sy, depth);
  std::int32_t ix = -1, iy = -2, iz = -3;
  ProjectToAxisViewRounded(1, 2, 3, ix, iy, iz);
  EXPECT_EQ(sx, -7);
  EXPECT_EQ(sy, -8);
  EXPECT_EQ(depth, -9);
  EXPECT_EQ(ix, -1);
  EXPECT_EQ(iy, -2);
  EXPECT_EQ(iz, -3);
}

TEST_F(AxisProjectionTest, BoundsAreTheCentreAndHalfTheRegionInWorldUnits) {
  CurrentViewKind = 3;  // z across, y up
  ComputeAxisViewBounds();
  // Half the region is 100 / 2 = 50 units across and 50 / 2 = 25 units up, around z = 30 and y =
  // 20.
  EXPECT_DOUBLE_EQ(AxisViewBounds[0], 30 - 50);
  EXPECT_DOUBLE_EQ(AxisViewBounds[1], 30 + 50);
  EXPECT_DOUBLE_EQ(AxisViewBounds[2], 20 - 25);
  EXPECT_DOUBLE_EQ(AxisViewBounds[3], 20 + 25);
}

TEST_F(AxisProjectionTest, AnObjectBoxThatOnlyTouchesTheViewIsNotDrawn) {
  CurrentViewKind = 1;
  ComputeAxisViewBounds();  // x -40..60, y -5..45
  ObjectRenderFlag[1] = 0;
  ObjectBoxDisplay[1] = {61, 80, 0, 10, 0, 10};  // rect 60..81 touches x = 60
  TestObjectInAxisView(1, 1);
  EXPECT_EQ(ObjectRenderFlag[1], 0);
  // The tested rectangle is the box widened by one unit, so this one starts at 59 and overlaps the
  // view's edge at 60, where the box above only met it.
  ObjectBoxDisplay[1] = {60, 80, 0, 10, 0, 10};
  TestObjectInAxisView(1, 1);
  EXPECT_EQ(ObjectRenderFlag[1], 16);
}

// One line for the clipper with the ends expected afterwards. out is checked for rejected lines
// too, and they can come back changed: the line from (190, -20) to (230, 20) meets column 199 at
// row -11, and both ends are left there.
struct ClipCase {
  const char* name;
  std::int32_t in[4];
  bool visible;
  std::int32_t out[4];
};

// The viewport is 200 x 100: columns 0..199, rows 0..99.
const ClipCase ClipCases[] = {
    {"inside unchanged", {10, 10, 50, 60}, true, {10, 10, 50, 60}},
    {"zero length inside", {10, 10, 10, 10}, false, {10, 10, 10, 10}},
    {"both left of column 0", {-5, 10, -1, 60}, false, {-5, 10, -1, 60}},
    {"both below the last row", {5, 100, 50, 180}, false, {5, 100, 50, 180}},
    {"from the left into the view", {-10, 50, 10, 50}, true, {0, 50, 10, 50}},
    {"through right and bottom edges", {150, 50, 250, 150}, true, {150, 50, 199, 99}},
    {"from above to below", {20, -20, 20, 120}, true, {20, 0, 20, 99}},
    {"passing outside a corner", {190, -20, 230, 20}, false, {199, -11, 199, -11}},
    {"on column W is inside", {199, 0, 199, 99}, true, {199, 0, 199, 99}},
};

TEST_F(AxisProjectionTest, ScreenLineClipTable) {
  for (const ClipCase& c : ClipCases) {
    // The clipper overwrites its arguments, so it gets copies and the table stays constant.
    std::int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    EXPECT_EQ(ClipScreenLine(x1, y1, x2, y2), c.visible) << c.name;
    EXPECT_EQ(x1, c.out[0]) << c.name;
    EXPECT_EQ(y1, c.out[1]) << c.name;
    EXPECT_EQ(x2, c.out[2]) << c.name;
    EXPECT_EQ(y2, c.out[3]) << c.name;
  }
}

TEST_F(AxisProjectionTest, DepthMovesWithTheClippedEnds) {
  // Column 0 is halfway from -100 to 100, so the depth there is halfway from 0 to 2000.
  std::int32_t x1 = -100, y1 = 50, z1 = 0, x2 = 100, y2 = 50, z2 = 2000;
  ASSERT_TRUE(ClipScreenLineWithDepth(x1, y1, z1, x2, y2, z2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(z1, 1000);
  EXPECT_EQ(x2, 100);
  EXPECT_EQ(z2, 2000);
  // Depth rises by 250 over 250 columns, one for one, so cutting the far end at column 199 leaves
  // 149 of the rise.
  std::int32_t a = 50, b = 50, za = 10, c = 300, d = 50, zc = 260;
  ASSERT_TRUE(ClipScreenLineWithDepth(a, b, za, c, d, zc));
  EXPECT_EQ(c, 199);
  EXPECT_EQ(zc, 10 + 149);
}

TEST_F(AxisProjectionTest, GdiLinesAreCutAtTheWorldsHalfLimit) {
  const Handle bitmap = CreateBitmap(40, 40);
  // DrawClippedLine takes no device context and draws on this global one, so it must be set first.
  CurrentDrawDc = CreateBitmapDc(bitmap);
  SelectObject(CurrentDrawDc, GetStockObject(WhitePen));
  // A horizontal line from the view to 20,000,000 is cut, not wrapped: it
  // still crosses the bitmap from its start to the right edge.
  DrawClippedLine(5, 20, 20000000, 20);
  EXPECT_EQ(GetPixel(CurrentDrawDc, 5, 20), Rgb(255, 255, 255));
  EXPECT_EQ(GetPixel(CurrentDrawDc, 39, 20), Rgb(255, 255, 255));
  // The pen's resting place shows where the line was cut, which the pixels of a 40-pixel bitmap
  // cannot.
  EXPECT_EQ(CurrentPosition(CurrentDrawDc).x, WorldHalfLimit);
  // Both ends beyond the same side: nothing is drawn.
  DrawClippedLine(9000000, 10, 9500000, 30);
  EXPECT_EQ(GetPixel(CurrentDrawDc, 39, 10), Rgb(0, 0, 0));
  // The context made on the bitmap goes before the bitmap, and the global is cleared so that no
  // later test draws through a deleted handle.
  DeleteDc(CurrentDrawDc);
  DeleteObject(bitmap);
  CurrentDrawDc = 0;
}

}  // namespace
}  // namespace hv
