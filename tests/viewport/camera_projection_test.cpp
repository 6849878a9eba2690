// The camera-view projection, the view-cone clipping and the primitives
// that draw through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/scene.h"
#include "viewport/camera_projection.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

// Projects and draws in camera space, where z runs away from the eye and the near plane is z = 1.
// Points and lines are first checked as returned coordinates; the drawing calls then write white
// into an 80 x 60 buffer, which Lit and LitCount read back. Part of the interface works through
// global registers, SegmentStart, SegmentEnd and ClipPlane, that must be filled before a call.
class CameraProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps drawing in the software buffer, which is what Lit reads.
    OpenGlOn = 0;
    OverlayDepthOn = 0;
    CurrentViewport = 1;
    colour.assign(std::size_t(80) * 60 * 3, 0);
    depth.assign(std::size_t(80) * 60, EmptyDepth);
    ViewportRecords[1] = ViewportRecord{};
    ViewportRecords[1].ClientWidth = 80;
    ViewportRecords[1].ClientHeight = 60;
    ViewportRecords[1].ColourBuffer = colour.data();
    ViewportRecords[1].DepthBuffer = reinterpret_cast<std::uint8_t*>(depth.data());
    DrawRegion[0] = {0, 79, 0, 59, 40, 30};
    // f = 40: a 90 degree wide cone across the 80 pixels.
    ViewportView.FocalFactor = 40;
    ViewportView.ProjectionCentreX = 40;
    ViewportView.ProjectionCentreY = 30;
    // The slopes are half the view over the focal factor: 40 / 40 = 1 across and 30 / 40 = 0.75
    // up. A point is inside the cone while |x| <= z and |y| <= 0.75 z.
    ViewportView.ViewConeSlopeX = 80 / 80.0;
    ViewportView.ViewConeSlopeY = 60 / 80.0;
    UseRasterColour(255, 255, 255);
  }
  void TearDown() override { ViewportRecords[1] = ViewportRecord{}; }
  bool Lit(int x, int y) const { return colour[3 * (std::size_t(y) * 80 + std::size_t(x))] == 255; }
  int LitCount() const {
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) n += Lit(x, y) ? 1 : 0;
    return n;
  }
  std::vector<std::uint8_t> colour;
  std::vector<std::int32_t> depth;
};

TEST_F(CameraProjectionTest, PointsOnTheNearPlaneOrOutsideAreNotProjected) {
  std::int32_t sx = -1, sy = -1;
  // A depth this close to the near plane is still refused, and the outputs keep their old values.
  EXPECT_FALSE(ProjectCameraPoint(0, 0, 1.0005, sx, sy));
  EXPECT_EQ(sx, -1);
  // x lands on 200 * 40 / 100 + 40 = 120, beyond the 80 columns.
  EXPECT_FALSE(ProjectCameraPoint(200, 0, 100, sx, sy));
  ASSERT_TRUE(ProjectCameraPoint(50, 25, 100, sx, sy));
  // 50 * 40 / 100 = 20 to the right of the centre and 25 * 40 / 100 = 10 above it; up is
  // subtracted because rows count downwards.
  EXPECT_EQ(sx, 40 + 20);
  EXPECT_EQ(sy, 30 - 10);
}

// A segment given by its two ends in camera space. Only whether some part of it is seen is
// compared, not where it lands.
struct ConeCase {
  const char* name;
  double a[3], b[3];
  bool visible;
};

// Both sides of each decision are covered. The segment from (0, 0, -10) to (100, 0, 20) crosses z
// = 1 at x = 36.7, already far outside |x| <= 1, and only moves further out, so clipping it at the
// near plane must not make it visible.
const ConeCase ConeCases[] = {
    {"wholly inside", {0, 0, 10}, {5, 5, 20}, true},
    {"from behind the camera into the view", {0, 0, -10}, {0, 0, 50}, true},
    {"both ends at or behind the eye", {0, 0, 1}, {3, 3, -5}, false},
    {"both above the top plane", {0, 100, 10}, {5, 200, 20}, false},
    {"beside the cone past two side planes", {-100, 70, 10}, {100, 200, 20}, false},
    {"near-clipped end then outside a side", {0, 0, -10}, {100, 0, 20}, false},
    // Seen between z = 1 and z = 1.36, where it leaves through the right
    // side; the near plane's crossing failed the outcode and lost it.
    {"in through the near plane, out through a side", {0, 0, 0.5}, {15, 0, 10}, true},
};

TEST_F(CameraProjectionTest, ViewConeClipTable) {
  for (const ConeCase& c : ConeCases) {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(ProjectClippedCameraLine(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], x1, y1, x2, y2),
              c.visible)
        << c.name;
  }
  // A segment from behind the camera is seen from where it enters the cone:
  // y = 10 meets the top plane at z = 13.3, the top row.
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(ProjectClippedCameraLine(0, 10, -10, 0, 10, 50, x1, y1, x2, y2));
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 0);
  // The far end needs no clipping: 10 * 40 / 50 = 8 rows above the centre.
  EXPECT_EQ(y2, 30 - 8);
}

TEST_F(CameraProjectionTest, PlaneIntersectionAndParallelSegments) {
  double x = 7, y = 8, z = 9;
  // Plane 5 is the near plane. The segment runs along the axis from z = -1 to z = 3 and must meet
  // it at z = 1.
  IntersectLineWithViewPlane(5, 0, 0, -1, 0, 0, 3, x, y, z);
  EXPECT_DOUBLE_EQ(z, 1);
  x = 7, y = 8, z = 9;
  IntersectLineWithViewPlane(5, 0, 0, 2, 5, 0, 2, x, y, z);  // parallel to z = 1
  EXPECT_EQ(z, 9);
  // The same crossing through the registers: z = 1 is 2 of the 4 units from -1 to 3, hence a
  // parameter of 0.5.
  SegmentStart = {0, 0, -1};
  SegmentEnd = {0, 0, 3};
  ClipPlane = 5;
  IntersectSegmentWithViewPlane();
  EXPECT_DOUBLE_EQ(ClipParameter, 0.5);
  EXPECT_DOUBLE_EQ(ClipIntersection[2], 1);
  EXPECT_DOUBLE_EQ(SegmentDelta[2], 4);
}

TEST_F(CameraProjectionTest, DrawnLinesKeepTheRegistersAndMarkTheObject) {
  ObjectRenderFlag[3] = 0;
  CurrentDrawObject = 3;
  // Starts behind the eye, so the line has to be clipped before it is drawn. The registers must
  // still hold the unclipped ends afterwards, for callers that go on using them.
  SegmentStart = {0, 0, -5};
  SegmentEnd = {10, 5, 40};
  DrawObjectCameraLine();
  EXPECT_EQ(SegmentStart, (Coords3{0, 0, -5}));
  EXPECT_EQ(SegmentEnd, (Coords3{10, 5, 40}));
  EXPECT_EQ(ObjectRenderFlag[3], 16);
  EXPECT_GT(LitCount(), 0);
  // Cleared so that the second result does not carry over from the first. A line wholly inside the
  // cone leaves 1, where the clipped one left 16.
  ObjectRenderFlag[3] = 0;
  SegmentStart = {0, 0, 10};
  SegmentEnd = {1, 1, 20};
  DrawObjectCameraLine();
  EXPECT_EQ(ObjectRenderFlag[3], 1);
  // TearDown does not reset the current object, so the test does.
  CurrentDrawObject = 0;
}

TEST_F(CameraProjectionTest, ASquareCentredOffTheRegionIsNotDrawnAtAll) {
  // x = 40 * 40 / 40 + 40 = 80: one column beyond the region.
  DrawCameraSquareUnchecked(2, 40, 0, 40);
  EXPECT_EQ(LitCount(), 0);
  // One unit less in x at this depth moves the centre one pixel, from column 80 to the last one
  // inside.
  DrawCameraSquareUnchecked(2, 39, 0, 40);  // column 79
  EXPECT_GT(LitCount(), 0);
}

TEST_F(CameraProjectionTest, DepthOfFarPointsStaysInFrontOfTheEmptyValue) {
  EXPECT_EQ(CameraDepth(0.5), 0);
  // From 0.5 to 10.5 the depth falls by 1280, or 128 a unit, so farther points have smaller
  // values. At 3.0e7 units that would be about -3.8e9, below the 32-bit minimum of about -2.1e9.
  EXPECT_EQ(CameraDepth(10.5), -1280);
  // 30 million units: beyond 32 bits once scaled; kept just above empty.
  EXPECT_GT(CameraDepth(3.0e7), EmptyDepth);
  // Even where the value is held back, a farther point still sorts behind a nearer one.
  EXPECT_LT(CameraDepth(3.0e7), CameraDepth(1.0e6));
}

}  // namespace
}  // namespace hv
