/*
 * Fills small polygons into an 8 x 8 viewport and reads back single pixels of colour and depth.
 * The filler tests load ShadeContexts[1] first, then call a filler with that index and the vertex
 * count, so vertices, colours and flags must be in place before the call. In the depth buffer the
 * larger value is the nearer one. The remaining tests need no viewport: they call texel wrapping,
 * the shading of one textured pixel and the rounding helpers directly, with inputs chosen where a
 * result changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "raster_fixture.h"
#include "viewport/fill_local.h"
#include "viewport/polygon_fill.h"

namespace hv {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// All six stipple patterns get the same checkerboard here, so a test sees the same pattern
// whichever of them its index selects.
class AxisFillers : public RasterViewport {
 protected:
  void SetUp() override {
    RasterViewport::SetUp();
    // Must follow the base SetUp, which resets the program state and sizes the buffers to 16 x 12.
    // Row 7 is now the region's last row.
    Resize(8, 8);
    ShadeContexts[1] = ShadeContext{};
    DrawSeeThrough = 0;
    for (int i = 0; i < 6; ++i)
      for (int row = 0; row < 32; ++row) StipplePatterns[i][row] = row % 2 ? 0xAAAAAAAAu : 0x55555555u;
  }
  // Writes only positions, depths and the facet colour. Flags, StippleIndex and the per-vertex
  // Red, Green and Blue stay as they were, so a test that needs them sets them itself.
  void Polygon(std::initializer_list<std::array<int, 3>> vertices, RasterRgb colour) {
    ShadeContext& c = ShadeContexts[1];
    int k = 0;
    for (const auto& v : vertices) c.ScreenX[k] = v[0], c.ScreenY[k] = v[1], c.VertexDepth[k] = v[2], ++k;
    c.FacetColour = colour;
    count_ = k;
  }
  int count_ = 0;
};

// The slanted edge ends row y at x = 7 - y: six pixels in row 1, two in row 5. The vertex at row 6
// gets no pixel, as a polygon's lowest row is left out.
TEST_F(AxisFillers, TriangleCoversItsRowsButNotItsLowest) {
  Polygon({{1, 1, 0}, {6, 1, 0}, {1, 6, 0}}, {9, 9, 9});
  FillAxisPolygon(1, count_, false, false);
  Pixels expected;
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 7 - y; ++x) expected.emplace_back(x, y);
  EXPECT_EQ(LitPixels(), expected);
  // -1 means no row is claimed, so the filler has released its last row.
  EXPECT_EQ(RowClaims[1].load(), -1);
}

// The upper rectangle stops at row 3 and leaves row 4 to the lower one. Row 7 is the lower one's
// bottom edge too, but no row follows it in the region, so it is filled.
TEST_F(AxisFillers, SharedHorizontalEdgeBelongsToThePolygonBelowUnlessTheRegionEndsThere) {
  Polygon({{1, 1, 0}, {6, 1, 0}, {6, 4, 0}, {1, 4, 0}}, {10, 0, 0});
  FillAxisFlatSolid(1, count_);
  Polygon({{1, 4, 0}, {6, 4, 0}, {6, 7, 0}, {1, 7, 0}}, {20, 0, 0});
  FillAxisFlatSolid(1, count_);
  EXPECT_EQ(Pixel(3, 3)[0], 10);
  EXPECT_EQ(Pixel(3, 4)[0], 20);
  EXPECT_EQ(Pixel(3, 7)[0], 20);  // the region's last row is filled
}

// Pixel (2, 1) lies in both triangles and must keep depth 500 in either order. Pixel (6, 5) lies
// only in the farther one, since 6 + 5 is beyond the near triangle's edge x + y = 7.
TEST_F(AxisFillers, NearerTriangleWinsInEitherOrder) {
  for (const bool nearFirst : {true, false}) {
    std::fill(colour_.begin(), colour_.end(), 0);
    std::fill(depth_.begin(), depth_.end(), EmptyDepth);
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == nearFirst) Polygon({{0, 0, 500}, {7, 0, 500}, {0, 7, 500}}, {1, 0, 0});
      else Polygon({{0, 0, 100}, {7, 0, 100}, {7, 7, 100}}, {2, 0, 0});
      FillAxisFlatSolid(1, count_);
    }
    EXPECT_EQ(Pixel(2, 1)[0], 1) << nearFirst;
    EXPECT_EQ(Pixel(6, 5)[0], 2) << nearFirst;
    EXPECT_EQ(Depth(2, 1), 500) << nearFirst;
  }
}

// The span from x -4 to 3 is cut to 0..3, but its left end keeps the values of x -4. The step is
// therefore 60 / 3 = 20, which puts depth 20 at x 1; interpolating from x -4 would have given
// about 34 already at x 0.
TEST_F(AxisFillers, SpanCutAtTheLeftBorderKeepsTheOffScreenValues) {
  Polygon({{-4, 0, 0}, {3, 0, 60}, {3, 4, 60}, {-4, 4, 0}}, {0, 0, 0});
  ShadeContext& c = ShadeContexts[1];
  for (int k = 0; k < 4; ++k) c.Red[k] = k == 0 || k == 3 ? 0 : 60, c.Green[k] = 5, c.Blue[k] = 5;
  FillAxisGouraudSolid(1, count_);
  EXPECT_EQ(Pixel(0, 2)[0], 0);
  EXPECT_EQ(Depth(0, 2), 0);
  EXPECT_EQ(Pixel(3, 2)[0], 60);
  EXPECT_EQ(Depth(3, 2), 60);
  EXPECT_EQ(Depth(1, 2), 20);
}

TEST_F(AxisFillers, OnePixelWidePolygonTakesTheLeftCrossing) {
  Polygon({{4, 1, 30}, {4, 5, 40}, {4, 3, 35}}, {7, 7, 7});
  FillAxisFlatSolid(1, count_);
  EXPECT_EQ(LitPixels(), (Pixels{{4, 1}, {4, 2}, {4, 3}, {4, 4}}));
  EXPECT_EQ(Depth(4, 1), 30);
}

// Row 0 holds 0x55555555, whose lowest bit is set, so x 0 is drawn and x 1 is not. A pixel the
// pattern rejects must leave the depth alone, or it would hide surfaces drawn later behind the
// gap.
TEST_F(AxisFillers, StippledFillTestsThePatternBeforeTheDepth) {
  Polygon({{0, 0, 10}, {8, 0, 10}, {8, 8, 10}, {0, 8, 10}}, {3, 3, 3});
  ShadeContexts[1].Flags = PolygonTransparent;
  ShadeContexts[1].StippleIndex = 2;
  FillAxisPolygon(1, count_, false, false);
  EXPECT_TRUE(Lit(0, 0));
  EXPECT_FALSE(Lit(1, 0));
  EXPECT_TRUE(Lit(1, 1));
  EXPECT_EQ(Depth(1, 0), EmptyDepth);
}

// Coordinates 0 and 1 are a whole repeat apart yet read opposite ends of the texture. Otherwise
// the whole part drops out: 1.25 reads texel 1, as 0.25 * 5 = 1.25, and -0.25 counts as 0.75 and
// reads texel 3.
TEST(TexturedPixels, WrapReadsTheLastTexelAtZeroAndTheFirstAtOne) {
  EXPECT_EQ(WrapTexel(0.0, 5), 4);
  EXPECT_EQ(WrapTexel(1.0, 5), 0);
  EXPECT_EQ(WrapTexel(0.5, 5), 2);
  EXPECT_EQ(WrapTexel(1.25, 5), 1);
  EXPECT_EQ(WrapTexel(-0.25, 5), 3);
}

TEST(TexturedPixels, TableOfCutAwayFadeAndTransparency) {
  for (int i = 0; i < 6; ++i)
    for (int row = 0; row < 32; ++row) StipplePatterns[i][row] = i == 2 ? 0x11111111u << (row % 4) : 0x55555555u;
  struct Case {
    const char* name;
    std::uint8_t texel[3];
    std::uint8_t flags;
    std::uint8_t alpha;
    double textureTransparency;
    std::uint8_t seeThrough;
    RasterRgb colour;
    bool drawnAt00, drawnAt10;
  };
  // Alpha 128 leaves the base a weight of 127 / 255, so red 200 becomes 99.6, rounded to 100.
  // Fading 100 half way to 255 gives 177.5, rounded to 178. A texel matching the key is still
  // drawn, in the base colour.
  const Case cases[] = {
      {"plain texel", {100, 50, 25}, 0, 255, 0, 0, {100, 50, 25}, true, true},
      {"key tolerance 0 cuts the exact key", {10, 20, 30}, PolygonColourKey, 255, 0, 0, {200, 0, 0}, true, true},
      {"key tolerance 0 keeps a neighbour", {10, 20, 31}, PolygonColourKey, 255, 0, 0, {10, 20, 31}, true, true},
      {"alpha 128 mixes texel and base", {0, 0, 0}, PolygonAlphaMap, 128, 0, 0, {100, 0, 0}, true, true},
      {"faded half way to white", {0, 100, 255}, PolygonFadeToWhite, 255, 0, 0, {128, 178, 255}, true, true},
      {"white at transparency 0.5: a quarter", {255, 255, 255}, 0, 255, 0.5, 0, {255, 255, 255}, true, false},
      {"black at transparency 0.5: solid", {0, 0, 0}, 0, 255, 0.5, 0, {0, 0, 0}, true, true},
      {"see-through: the checkerboard", {255, 255, 255}, 0, 255, 0, 255, {255, 255, 255}, true, false},
  };
  for (const Case& c : cases) {
    // The texture and alpha map are one texel each, so the coordinates don't matter. Key and fade
    // values are set for every case, but take effect only through the case's flags.
    ShadeContext ctx;
    ctx.Texture = c.texel;
    ctx.TextureWidth = ctx.TextureHeight = 1;
    ctx.AlphaMap = &c.alpha;
    ctx.AlphaWidth = ctx.AlphaHeight = 1;
    ctx.Flags = c.flags;
    ctx.KeyColour = {10, 20, 30};
    ctx.KeyTolerance = 0;
    ctx.BaseColour = {200, 0, 0};
    ctx.FadeAmount = 0.5;
    ctx.TextureTransparency = c.textureTransparency;
    DrawSeeThrough = c.seeThrough;
    const TexturedPixel at00 = ShadeTexturedPixel(ctx, 0.5, 0.5, 1, 1, 1, 0, 0);
    const TexturedPixel at10 = ShadeTexturedPixel(ctx, 0.5, 0.5, 1, 1, 1, 1, 0);
    EXPECT_EQ(at00.Colour.Red, c.colour.Red) << c.name;
    EXPECT_EQ(at00.Colour.Green, c.colour.Green) << c.name;
    EXPECT_EQ(at00.Colour.Blue, c.colour.Blue) << c.name;
    EXPECT_EQ(at00.Drawn, c.drawnAt00) << c.name;
    EXPECT_EQ(at10.Drawn, c.drawnAt10) << c.name;
  }
  DrawSeeThrough = 0;
}

// Red 200 * 2 = 400 is held at 255 instead of wrapping round in a byte.
TEST(TexturedPixels, LightFactorsScaleAndClampTheTexel) {
  const std::uint8_t texel[3] = {200, 100, 10};
  ShadeContext ctx;
  ctx.Texture = texel;
  ctx.TextureWidth = ctx.TextureHeight = 1;
  const TexturedPixel p = ShadeTexturedPixel(ctx, 0.5, 0.5, 2.0, 0.5, 1.0, 0, 0);
  EXPECT_EQ(p.Colour.Red, 255);
  EXPECT_EQ(p.Colour.Green, 50);
  EXPECT_EQ(p.Colour.Blue, 10);
}

// The fillers' own roundings give what the library's would, at the values
// where a shortcut would slip: halves, negative halves, the double just
// below a half (which a half added first would carry up), and large
// coordinates.
TEST(FillRoundings, MatchTheLibraryRoundingsAtTheirEdges) {
  // Adding 0.5 to this value gives exactly 1.0 in double arithmetic. RoundHalfUp is thus expected
  // to return 1 for it, while RoundNonNegative must match lround and return 0, so the two aren't
  // interchangeable.
  const double below = std::nextafter(0.5, 0.0);
  for (const double v : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, below, -below, 3 + below, 0.25, -0.75, -1.0,
                         -7.0, 1e9, -1e9, 999999999.5, -999999999.5, 123456.4999999, -3.0000001}) {
    EXPECT_EQ(fill::FloorToInt(v), std::int32_t(std::floor(v))) << v;
    EXPECT_EQ(fill::RoundHalfUp(v), std::int32_t(std::floor(v + 0.5))) << v;
    if (v >= 0) {
      EXPECT_EQ(fill::RoundNonNegative(v), std::int32_t(std::lround(v))) << v;
    }
  }
  // A channel: halves up, held to 0..255, and not a number is black.
  for (const double v : {-3.0, 0.0, 0.49, 0.5, 127.5, 254.5, 254.9, 255.0, 300.0, double(INFINITY)})
    EXPECT_EQ(int(fill::ClampRound(v)), !(v > 0) ? 0 : v >= 255 ? 255 : int(std::floor(v + 0.5))) << v;
  EXPECT_EQ(int(fill::ClampRound(double(NAN))), 0);
  // A span's step is the division's, also where it multiplies.
  for (const std::int32_t span : {1, 2, 3, 4, 7, 8, 64, 1000, 1024})
    for (const double d : {1.0, -255.0, 0.1, 1e-300, 77.7})
      EXPECT_EQ(fill::SpanStep(d, span), d / span) << d << " over " << span;
}

}  // namespace
}  // namespace hv
