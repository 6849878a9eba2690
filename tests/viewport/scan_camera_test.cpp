/*
 * Checks how single camera-space polygons are filled on a 32 by 24 view. Each test writes corners,
 * plane and surface into shading context 1, calls the fill with the corner count, then reads
 * colour and depth back. Context and projection are globals, so the fixture sets them afresh
 * before each test.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "raster_fixture.h"
#include "viewport/polygon_fill.h"
#include "viewport/scan_camera.h"
#include "viewport/shading_state.h"

namespace hv {
namespace {

class CameraScan : public RasterViewport {
 protected:
  void SetUp() override {
    RasterViewport::SetUp();
    Resize(32, 24);
    ShadedProjection = {16.0, 16, 12};
    ShadedObject = 0;
    ShadeContexts[1] = ShadeContext{};
  }
  // A polygon at camera-space corners with the plane n . P = d.
  int Polygon(std::initializer_list<CameraPoint> corners, CameraPoint normal, double d) {
    ShadeContext& c = ShadeContexts[1];
    int k = 0;
    // No bound is checked here, so the corner list must fit the context's arrays.
    for (const CameraPoint& p : corners) c.CameraX[k] = p[0], c.CameraY[k] = p[1], c.CameraZ[k] = p[2], ++k;
    c.PlaneNormal = normal;
    c.PlaneD = d;
    c.FacetColour = {50, 60, 70};
    return k;
  }
};

TEST_F(CameraScan, FacingTriangleTakesThePlaneDepthAndLeavesItsLowestRow) {
  const int n = Polygon({{-5, -5, 10}, {5, -5, 10}, {0, 5, 10}}, {0, 0, 1}, 10);
  FillCameraPolygon(1, false, n, false);
  // Depth falls by 128 per unit of distance, so z = 10 gives -1280 and nearer surfaces hold
  // greater values.
  EXPECT_EQ(Depth(16, 12), -1280);
  EXPECT_EQ(Pixel(16, 12)[0], 50);
  EXPECT_TRUE(Lit(16, 4));
  // Rows run downwards: y = -5 at z = 10 lands on 12 + 5 * 16 / 10 = 20, the excluded bottom row,
  // and the apex on row 4.
  for (int x = 0; x < 32; ++x) EXPECT_FALSE(Lit(x, 20)) << x;
  EXPECT_TRUE(Lit(9, 19));
  EXPECT_EQ(RowClaims[1].load(), -1);
}

TEST_F(CameraScan, PlanesBehindEdgeOnOrBeyondReachDrawNothing) {
  struct Case {
    const char* name;
    CameraPoint normal;
    double d;
  };
  // In turn: z = -10, a plane through the eye, and a distance whose scaled depth overflows 32
  // bits.
  for (const Case& c : {Case{"behind", {0, 0, 1}, -10}, Case{"edge-on", {1, 0, 0}, 0},
                        Case{"beyond the depth range", {0, 0, 1}, 1e8}}) {
    const int n = Polygon({{-5, -5, 10}, {5, -5, 10}, {0, 5, 10}}, c.normal, c.d);
    FillCameraPolygon(1, false, n, false);
    EXPECT_EQ(LitCount(), 0) << c.name;
  }
}

TEST_F(CameraScan, NearerPlaneWinsWhicheverIsFilledFirst) {
  for (const bool nearFirst : {true, false}) {
    std::fill(colour_.begin(), colour_.end(), 0);
    // Depths left from the first order would decide the second.
    std::fill(depth_.begin(), depth_.end(), EmptyDepth);
    for (int pass = 0; pass < 2; ++pass) {
      const bool nearPass = (pass == 0) == nearFirst;
      const double z = nearPass ? 5 : 20;
      // Corners scale with z, so both triangles cover the same pixels and only depth can separate
      // them.
      const int n = Polygon({{-z, -z, z}, {z, -z, z}, {0, z, z}}, {0, 0, 1}, z);
      ShadeContexts[1].FacetColour = {std::uint8_t(nearPass ? 1 : 2), 0, 0};
      FillCameraPolygon(1, false, n, false);
    }
    EXPECT_EQ(Pixel(16, 12)[0], 1) << nearFirst;
  }
}

TEST_F(CameraScan, TexturedPolygonsFillingTheViewAreCutAndTheFanEnds) {
  const std::uint8_t white[3] = {255, 255, 255};
  for (const int vertices : {4, 8}) {
    std::fill(colour_.begin(), colour_.end(), 0);
    std::fill(depth_.begin(), depth_.end(), EmptyDepth);
    ShadeContext& c = ShadeContexts[1];
    for (int k = 0; k < vertices; ++k) {
      // The half step turns the square's sides parallel to the view's, and radius 30 puts every
      // corner outside it.
      const double angle = 6.2831853 * (k + 0.5) / vertices;
      c.CameraX[k] = 30 * std::cos(angle), c.CameraY[k] = 30 * std::sin(angle), c.CameraZ[k] = 10;
      c.TextureU[k] = 0.5, c.TextureV[k] = 0.5;
    }
    c.PlaneNormal = {0, 0, 1};
    c.PlaneD = 10;
    c.Texture = white;
    c.TextureWidth = c.TextureHeight = 1;
    FillCameraPolygon(1, false, vertices, true);
    int lit = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 32; ++x) lit += Lit(x, y);
    EXPECT_GT(lit, 32 * 23 * 9 / 10) << vertices;
    for (int x = 0; x < 32; ++x) EXPECT_FALSE(Lit(x, 23)) << vertices;
  }
}

}  // namespace
}  // namespace hv
