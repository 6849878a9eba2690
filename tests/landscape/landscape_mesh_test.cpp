// Landscape and planet objects: their counts, the pedestal, clipping, the
// material and the tiles.
#include <gtest/gtest.h>

#include "core/capacity.h"
#include "core/scene.h"
#include "landscape/landscape_mesh.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "landscape_fixture.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

using LandscapeMeshTest = LandscapeTest;

int Create() {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  EXPECT_TRUE(EnsureGeometryCapacity(w * h + 1, (w - 1) * 2 * (h - 1)));
  return CreateLandscapeObject();
}

// Every facet corner lies in its own object's point range.
void ExpectConsistent(int n) {
  for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f)
    for (int corner : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
      ASSERT_GE(corner, ObjectFirstPoint[n]) << f;
      ASSERT_LE(corner, ObjectLastPoint[n]) << f;
    }
}

TEST_F(LandscapeMeshTest, FlatGridAndPedestalCounts) {
  struct Case {
    int pedestal, points, facets;
  };
  for (const Case c : {Case{0, 100 * 100, 99 * 99 * 2}, Case{1, 100 * 100 - 4, 99 * 99 * 2 - 8}}) {
    ClearScene();
    LandscapeParameters.PEDESTAL = c.pedestal;
    GenerateTerrain();
    const auto bounds = LandscapeBounds;
    const int n = Create();
    ASSERT_GT(n, 0);
    EXPECT_EQ(ObjectPointCount[n], c.points) << c.pedestal;
    EXPECT_EQ(ObjectFacetCount[n], c.facets) << c.pedestal;
    EXPECT_EQ(ObjectName[n], "LANDSCAPE");
    EXPECT_EQ(ObjectRecords[n].SmoothAngle, 15.0f);
    EXPECT_EQ(bounds, LandscapeBounds);  // restored
    ExpectConsistent(n);
  }
}

TEST_F(LandscapeMeshTest, FlatPointsAndTheCellDiagonal) {
  LandscapeParameters.FLATBORDER = 0;
  GenerateTerrain();
  const int n = Create();
  const int o = ObjectFirstPoint[n] - 1;
  EXPECT_DOUBLE_EQ(PointX[o + 1], -5000);
  EXPECT_DOUBLE_EQ(PointZ[o + 1], 5000);
  EXPECT_DOUBLE_EQ(PointY[o + 1], LandscapeHeight(1, 1));
  EXPECT_DOUBLE_EQ(PointX[o + 100], 5000);
  EXPECT_DOUBLE_EQ(PointZ[o + 100 * 100], -5000);
  // Cell (1, 1): (a, b, c) and (b, d, c).
  const int f = ObjectFirstFacet[n];
  EXPECT_EQ(FacetV1[f], o + 1);
  EXPECT_EQ(FacetV2[f], o + 2);
  EXPECT_EQ(FacetV3[f], o + 101);
  EXPECT_EQ(FacetV1[f + 1], o + 2);
  EXPECT_EQ(FacetV2[f + 1], o + 102);
  EXPECT_EQ(FacetV3[f + 1], o + 101);
  EXPECT_EQ(FacetEdgeLines[f + 1], 7);
}

TEST_F(LandscapeMeshTest, ClippingKeepsBorderCellsAndCanRemoveEverything) {
  auto& p = LandscapeParameters;
  p.CLIP = 1;
  p.CLIPHEIGHT = 1000;
  GenerateTerrain();
  const int n = Create();
  ASSERT_GT(n, 0);
  EXPECT_LT(ObjectFacetCount[n], 99 * 99 * 2);
  ExpectConsistent(n);
  // A kept triangle may have corners below the clip level, never all three.
  int partly = 0;
  for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const int below = (PointY[FacetV1[f]] < 1000) + (PointY[FacetV2[f]] < 1000) + (PointY[FacetV3[f]] < 1000);
    EXPECT_LT(below, 3);
    if (below > 0) ++partly;
  }
  EXPECT_GT(partly, 0);
  // Everything below the level: no object, nothing left behind.
  const int objects = ObjectCount;
  p.CLIPHEIGHT = 1e6;
  EXPECT_EQ(Create(), 0);
  EXPECT_EQ(ObjectCount, objects);
}

TEST_F(LandscapeMeshTest, PlanetCountsAndRadius) {
  LandscapeParameters.FORMATION = 1;
  GenerateTerrain();
  const int n = Create();
  ASSERT_GT(n, 0);
  EXPECT_EQ(ObjectName[n], "PLANET");
  EXPECT_EQ(ObjectPointCount[n], 99 * 98 + 2);
  // Two caps of 99 triangles, 97 bands of 198.
  EXPECT_EQ(ObjectFacetCount[n], 2 * 99 + 97 * 198);
  ExpectConsistent(n);
  // Points lie at the planet radius pushed out by their heights.
  const int pole = ObjectFirstPoint[n];
  EXPECT_NEAR(PointY[pole], PlanetRadius + LandscapeRowMean(1), 1e-6);
}

TEST_F(LandscapeMeshTest, MaterialIsSharedBetweenLandscapes) {
  GenerateTerrain();
  const int materials = MaterialCount;
  const int first = Create();
  EXPECT_EQ(MaterialCount, materials + 1);
  EXPECT_EQ(MaterialName[MaterialCount], "ls_dark");
  const int second = Create();
  EXPECT_EQ(MaterialCount, materials + 1);
  EXPECT_EQ(ObjectName[second], "LANDSCAPE1");
  EXPECT_NE(ObjectMaterialLayers[first][0], nullptr);
  EXPECT_NE(ObjectMaterialLayers[second][0], nullptr);
}

TEST_F(LandscapeMeshTest, DivisionMakesChildTiles) {
  LandscapeParameters.DIVISION = 1;
  GenerateTerrain();
  const int before = ObjectCount;
  const int n = Create();
  ASSERT_EQ(n, before + 1);
  ASSERT_EQ(ObjectCount, before + 4);
  EXPECT_EQ(ObjectName[n + 1], "LANDSCAPE_2");
  EXPECT_EQ(ObjectName[n + 3], "LANDSCAPE_4");
  int facets = 0;
  for (int m = n; m <= ObjectCount; ++m) {
    ExpectConsistent(m);
    facets += ObjectFacetCount[m];
    if (m > n) {
      EXPECT_EQ(ObjectTreeDepth[0][m], 1);
    }
  }
  EXPECT_EQ(facets, 99 * 99 * 2);
  EXPECT_EQ(ObjectTreeDepth[0][n], 0);
  // The landscape keeps its full height range through the spare point.
  EXPECT_DOUBLE_EQ(ObjectBox[n][2], LandscapeBounds[2]);
}

TEST_F(LandscapeMeshTest, CreateCommandNamesTheLandscapeAndReportsAnEmptyResult) {
  auto& p = LandscapeParameters;
  p.DIVISION = 1;
  GenerateTerrain();
  std::string names;
  ASSERT_TRUE(RunLandscapeCreate(names));
  // The undo title names the landscape, not the last tile made after it.
  EXPECT_EQ(names, "LANDSCAPE");
  EXPECT_EQ(ObjectName[ObjectCount], "LANDSCAPE_4");
  // Everything clipped away: nothing made, and the user is told.
  const int objects = ObjectCount;
  p.DIVISION = 0;
  p.CLIP = 1;
  p.CLIPHEIGHT = 1e6;
  AlertQueueCount = 0;
  names.clear();
  EXPECT_FALSE(RunLandscapeCreate(names));
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv::testing
