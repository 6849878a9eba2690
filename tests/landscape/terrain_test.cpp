// The grid rule, terrain generation and the preview's colouring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "landscape_fixture.h"

namespace hv::testing {
namespace {

using TerrainTest = LandscapeTest;

std::vector<float> Heights() { return LandscapeHeights; }

TEST_F(TerrainTest, GridSizeFollowsTheLongerSide) {
  struct Case {
    double width, depth;
    int resolution, w, h;
  };
  for (const Case c : {Case{10000, 2500, 100, 100, 25}, Case{2500, 10000, 100, 25, 100},
                       Case{10000, 10000.01, 100, 100, 100}, Case{10000, 10000.02, 100, 100, 100},
                       Case{8388608, 5, 100, 100, 2}, Case{300, 200, 1024, 1024, 683}}) {
    LandscapeParameters.WIDTH = c.width;
    LandscapeParameters.DEPTH = c.depth;
    const auto [w, h] = ComputeLandscapeGrid(c.resolution);
    EXPECT_EQ(w, c.w) << c.width << " x " << c.depth;
    EXPECT_EQ(h, c.h) << c.width << " x " << c.depth;
  }
}

TEST_F(TerrainTest, AResolutionThatKeepsTheGridKeepsTheHeights) {
  GenerateTerrain();
  LandscapeHeight(10, 10) = 1234.5f;
  LandscapeParameters.WIDTH = 10000;
  LandscapeParameters.DEPTH = 2500;
  LandscapeParameters.RESOLUTION = 100;
  EXPECT_TRUE(ApplyLandscapeResolution());  // 100 x 25 now: all zero
  EXPECT_EQ(LandscapeGridDepth, 25);
  EXPECT_EQ(LandscapeHeight(10, 10), 0.0f);
  LandscapeHeight(10, 10) = 7.0f;
  LandscapeParameters.DEPTH = 2510;  // still 100 x 25
  EXPECT_FALSE(ApplyLandscapeResolution());
  EXPECT_EQ(LandscapeHeight(10, 10), 7.0f);
}

TEST_F(TerrainTest, DefaultsScaleToGroundAndHeightWithAZeroBorder) {
  GenerateTerrain();
  const auto& p = LandscapeParameters;
  EXPECT_DOUBLE_EQ(p.GRIDDX, 10000.0 / 99);
  EXPECT_EQ(LandscapeBounds[0], -5000);
  EXPECT_EQ(LandscapeBounds[5], 5000);
  float low = 1e30f, high = -1e30f;
  for (int z = 1; z <= 100; ++z)
    for (int x = 1; x <= 100; ++x) {
      low = std::min(low, LandscapeHeight(x, z));
      high = std::max(high, LandscapeHeight(x, z));
    }
  // The border's fall-off may lower the highest point; the bounds follow.
  EXPECT_LE(high, 2500);
  EXPECT_GT(high, 1000);
  EXPECT_EQ(LandscapeBounds[3], high);
  EXPECT_EQ(low, 0);
  for (int k = 1; k <= 100; ++k) {
    EXPECT_EQ(LandscapeHeight(k, 1), 0.0f);
    EXPECT_EQ(LandscapeHeight(1, k), 0.0f);
    EXPECT_EQ(LandscapeHeight(k, 100), 0.0f);
  }
  EXPECT_EQ(LandscapeEdited, 0);
  EXPECT_NEAR(PlanetRadius, 10000 / (2 * std::sqrt(std::numbers::pi)), 1e-9);
}

TEST_F(TerrainTest, SameParametersSameHeights) {
  auto& p = LandscapeParameters;
  p.CRATER = p.CRACKS = p.TERRACE = p.DUNES = p.PEAK = p.PLATEAU = 1;
  GenerateTerrain();
  const auto first = Heights();
  LandscapeHeight(5, 5) = -99;  // brush edits are replaced
  LandscapeEdited = 1;
  GenerateTerrain();
  EXPECT_EQ(first, Heights());
  EXPECT_EQ(LandscapeEdited, 0);
  p.NOISEINIT = 0.5;
  GenerateTerrain();
  EXPECT_NE(first, Heights());
}

// Craters and cracks are placed by generators of their own: the cells they
// change (against the same field without them) stay where they were when
// only the height changes. A crater's extent follows the relief (its rim
// test compares absolute heights), so most, not all, of its cells stay; a
// crater or crack placed anew would keep few.
TEST_F(TerrainTest, CratersAndCracksStayWhenOnlyTheHeightChanges) {
  auto& p = LandscapeParameters;
  auto changedCells = [&](int feature) {
    p.CRATER = p.CRACKS = 0;
    GenerateTerrain();
    const auto plain = Heights();
    (feature == 0 ? p.CRATER : p.CRACKS) = 1;
    GenerateTerrain();
    std::vector<std::size_t> cells;
    for (std::size_t i = 0; i < plain.size(); ++i)
      if (plain[i] != LandscapeHeights[i]) cells.push_back(i);
    return cells;
  };
  auto shared = [](const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    std::vector<std::size_t> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return double(both.size()) / double(a.size());
  };
  for (int feature = 0; feature < 2; ++feature) {
    p = LandscapeParameterBlock{};
    p.PEAK = 1;
    p.CRATERNO = 6;
    const auto before = changedCells(feature);
    ASSERT_GT(before.size(), 20u) << feature;
    p.HEIGHT = 5000;
    EXPECT_GT(shared(before, changedCells(feature)), feature == 0 ? 0.6 : 0.99) << feature;
    p.NOISEINIT = 0.31;
    EXPECT_LT(shared(before, changedCells(feature)), 0.3) << feature;
  }
}

TEST_F(TerrainTest, NoSourceOfReliefGivesTheGroundLevel) {
  auto& p = LandscapeParameters;
  p.NOISE = 0;
  p.FLATBORDER = 0;
  p.GROUNDLEVEL = 500;
  GenerateTerrain();
  for (float v : {LandscapeHeight(1, 1), LandscapeHeight(50, 50), LandscapeHeight(100, 7)}) EXPECT_EQ(v, 500.0f);
  // A flat border drops the outer ring to 0, below the rest.
  p.FLATBORDER = 1;
  GenerateTerrain();
  EXPECT_EQ(LandscapeHeight(1, 50), 0.0f);
  EXPECT_EQ(LandscapeHeight(50, 50), 500.0f);
  // A pedestal with the flat border: the two outer rings are 0.
  p.PEDESTAL = 1;
  GenerateTerrain();
  EXPECT_EQ(LandscapeHeight(2, 50), 0.0f);
  EXPECT_EQ(LandscapeHeight(3, 50) > 0, true);
}

TEST_F(TerrainTest, TerracesFlattenBands) {
  auto& p = LandscapeParameters;
  p.TERRACE = 1;
  p.TERRACENO = 2;
  p.TERRACERATIO = 0.5;
  p.FLATBORDER = 0;
  GenerateTerrain();
  // One terrace: its flat part starts at ymin + ratio x range and rises
  // only 2.5 % of its input.
  const double low = 0, range = 2500;
  const double l1 = low + 0.5 * range;
  int onFlat = 0;
  for (int z = 1; z <= 100; ++z)
    for (int x = 1; x <= 100; ++x) {
      const double y = LandscapeHeight(x, z);
      if (y > l1 && y < l1 + 0.025 * range * 0.5 + 1e-3) ++onFlat;
    }
  EXPECT_GT(onFlat, 0);
}

TEST_F(TerrainTest, PreviewColoursShadesAndClips) {
  auto& p = LandscapeParameters;
  p.NOISE = 0;
  p.FLATBORDER = 0;
  GenerateTerrain();
  PreviewShading = 0;
  RecolourLandscapePreview();
  const auto& map = LandscapeColorMap;
  EXPECT_EQ(LandscapePreviewBuffer[0], map[1]);
  EXPECT_EQ(LandscapePreviewBuffer[1], map[2]);
  EXPECT_EQ(LandscapePreviewBuffer[2], map[3]);
  // Level ground, shading on: the normal points down and k = 0.857.
  double nx, ny, nz;
  ComputePreviewNormal(50, 50, nx, ny, nz);
  EXPECT_NEAR(ny, -1, 1e-12);
  PreviewShading = 1;
  RecolourLandscapePreview();
  EXPECT_EQ(LandscapePreviewBuffer[3 * (49 * 100 + 49)], std::uint8_t(std::nearbyint(map[1] * (0.15 + 0.70710678118))));
  // Clipped points are blue whatever the map says.
  p.CLIP = 1;
  p.CLIPHEIGHT = 1;
  RecolourLandscapePreview();
  EXPECT_EQ(LandscapePreviewBuffer[0], 0);
  EXPECT_EQ(LandscapePreviewBuffer[2], 192);
}

TEST_F(TerrainTest, PictureOfANarrowGridIsCentred) {
  LandscapeParameters.DEPTH = 2500;
  ApplyLandscapeResolution();
  const LandscapePicture picture = PreviewPicture(256, 256);
  EXPECT_EQ(picture.Width, 256);
  EXPECT_EQ(picture.Height, 64);
  EXPECT_EQ(picture.Left, 0);
  EXPECT_EQ(picture.Top, 96);
}

TEST_F(TerrainTest, PlanetPreviewShowsFlatPoleRows) {
  LandscapeParameters.FORMATION = 1;
  LandscapeParameters.FLATBORDER = 0;
  GenerateTerrain();
  PreviewShading = 0;
  RecolourLandscapePreview();
  for (int x = 1; x < 100; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(LandscapePreviewBuffer[3 * x + c], LandscapePreviewBuffer[c]);
}

}  // namespace
}  // namespace hv::testing
