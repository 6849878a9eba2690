// Scene reset and the fix-ups after a load: the hierarchy sort and its
// renumbering, folder states, degenerate facets in the middle of the
// scene, the group repair and old fire objects.
#include <gtest/gtest.h>

#include <cmath>

#include "environment/lights.h"
#include "mesh/mesh_cleanup.h"
#include "render/render_settings.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

using SceneReset = ProjectTest;

TEST_F(SceneReset, TheHierarchyIsSortedBySequenceAndDepthThenRenumbered) {
  ClearScene();
  for (int i = 0; i < 4; ++i) AppendSceneObject(KindMesh, "R" + std::to_string(i));
  const int rows[4][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}};  // (depth, sequence) as read
  for (int o = 1; o <= 4; ++o) StoreObjectTreeEntry(o, rows[o - 1][0], rows[o - 1][1]);
  FolderStatesRead = 0;
  SortObjectsByTreePosition();
  EXPECT_EQ((std::vector<int>{ObjectTreeOrder[1], ObjectTreeOrder[2], ObjectTreeOrder[3], ObjectTreeOrder[4]}),
            (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ((std::vector<int>{ObjectTreeDepth[1][1], ObjectTreeDepth[1][2], ObjectTreeDepth[1][3],
                              ObjectTreeDepth[1][4]}),
            (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(TreeBlockCount, 2);
  // Without folder states every row with children shows them.
  EXPECT_EQ(ObjectTreeExpand[1][1], 2);
  EXPECT_EQ(ObjectTreeExpand[2][3], 2);
  EXPECT_EQ(ObjectTreeExpand[3][1], 0);
}

TEST_F(SceneReset, DepthsFromAFileCannotSkipALevel) {
  ClearScene();
  for (int i = 0; i < 3; ++i) AppendSceneObject(KindMesh, "R");
  StoreObjectTreeEntry(1, 3, 0);
  StoreObjectTreeEntry(2, 9, 0);
  StoreObjectTreeEntry(3, -5, 1);
  SortObjectsByTreePosition();
  EXPECT_EQ(ObjectTreeDepth[0][1], 0);
  EXPECT_EQ(ObjectTreeDepth[0][2], 1);
  EXPECT_EQ(ObjectTreeDepth[0][3], 0);
}

TEST_F(SceneReset, RemovingDegenerateFacetsMovesTheLaterObjectsDown) {
  const int first = AddMesh("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  const int middle = AddMesh("B", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {1, 3, 4}, {1, 1, 3}, {2, 3, 4}});
  const int last = AddTetra("C", 5);
  const std::size_t f5 = std::size_t(ObjectFirstFacet[middle] + 4);
  FacetEdgeLines[f5 + 1] = 7;
  const int lastFirst = ObjectFirstFacet[last];
  const std::int32_t lastCorner = FacetV2[std::size_t(lastFirst)];
  RemoveDegenerateFacets(middle);
  EXPECT_EQ(ObjectFacetCount[middle], 5);
  EXPECT_EQ(FacetEdgeLines[f5], 7);  // facet 6 took facet 5's place
  EXPECT_EQ(ObjectFirstFacet[last], lastFirst - 1);
  EXPECT_EQ(FacetV2[std::size_t(lastFirst - 1)], lastCorner);
  EXPECT_EQ(ObjectFacetCount[first], 1);
}

TEST_F(SceneReset, ClearingInUndoModeKeepsTheOpenedFilesThumbnail) {
  KeptThumbnailValid = 255;
  SaveNeedsFileName = 0;
  UndoMode = 255;
  ClearScene();
  UndoMode = 0;
  EXPECT_EQ(KeptThumbnailValid, 255);
  EXPECT_EQ(SaveNeedsFileName, 0);
  EXPECT_EQ(ObjectCount, 0);
  ClearScene();
  EXPECT_EQ(KeptThumbnailValid, 0);
  EXPECT_EQ(SaveNeedsFileName, 255);
}

TEST_F(SceneReset, GroupsLoseAmbientAndParallelLightsAsActiveObjects) {
  const int mesh = AddTetra("Mesh", 0);
  int ambient = 0;
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectKind[o] == KindLight && LightMode[o] == LightAmbient) ambient = o;
  GroupActiveObject[1] = ambient;
  GroupActiveObject[2] = 4999;
  ObjectSelectedInGroup[mesh][1] = 1;
  ResetGroupActiveObjects();
  EXPECT_EQ(GroupActiveObject[1], mesh);
  EXPECT_EQ(GroupActiveObject[2], 0);
}

TEST_F(SceneReset, AnOldFireObjectMovesOntoItsLamp) {
  const int fire = AddTetra("Fire", 0);
  const int lamp = NewLightObject(LightLamp);
  ObjectRecords[lamp].IsFireChild = 1;
  for (int p = 0; p < 7; ++p) ObjectAxisFrame[lamp][std::size_t(p)][1] += 50;
  const double before = ObjectOwnAxis[fire][0][1];
  const double offset = ObjectAxisFrame[lamp][6][1] - ObjectAxisFrame[fire][6][1];
  ConvertLegacyFireObject(ListPositionOfObject(fire), fire);
  EXPECT_DOUBLE_EQ(ObjectAxisFrame[fire][6][1], ObjectAxisFrame[lamp][6][1]);
  EXPECT_DOUBLE_EQ(ObjectOwnAxis[fire][0][1], before + offset);
  // A fire object whose next row is no lamp stays where it is.
  ObjectRecords[lamp].IsFireChild = 0;
  ConvertLegacyFireObject(ListPositionOfObject(fire), fire);
  EXPECT_DOUBLE_EQ(ObjectOwnAxis[fire][0][1], before + offset);
}

// A new scene's camera looks from (0, 100, -1000) at once: the views and the
// tracer read its display copies, which no frame has been evaluated into yet.
// Its marker, a 30-unit cube around it, is what the axis views let the user
// pick; the focus of a new scene lies on the origin, whatever the last
// project had.
TEST_F(SceneReset, TheNewCameraStandsWhereItsDisplayCopiesSayInsideItsMarker) {
  DepthOfField = 250;
  DepthOfFieldRange = 7;
  ClearScene();
  CreateDefaultSceneObjects();
  const int camera = CurrentCamera;
  ASSERT_GT(camera, 0);
  const Coords3 expected{0, 100, -1000};
  EXPECT_EQ(ObjectCentre[camera], expected);
  EXPECT_EQ(ObjectCentreDisplay[camera], expected);
  EXPECT_EQ(ObjectAxisFrameDisplay[camera], ObjectAxisFrame[camera]);
  // The display copy looks where the camera looks (the side view draws the
  // sight line from it).
  EXPECT_NE(ObjectAxisFrameDisplay[camera][5], ObjectAxisFrameDisplay[camera][6]);

  ASSERT_EQ(ObjectPointCount[camera], 8);
  ASSERT_EQ(ObjectFacetCount[camera], 12);
  for (int p = ObjectFirstPoint[camera]; p <= ObjectLastPoint[camera]; ++p) {
    EXPECT_DOUBLE_EQ(std::abs(PointX[p] - expected[0]), 15) << p;
    EXPECT_DOUBLE_EQ(std::abs(PointY[p] - expected[1]), 15) << p;
    EXPECT_DOUBLE_EQ(std::abs(PointZ[p] - expected[2]), 15) << p;
    EXPECT_EQ(PointDisplayZ[p], PointZ[p]) << p;
  }
  for (int f = ObjectFirstFacet[camera]; f <= ObjectLastFacet[camera]; ++f)
    for (int corner : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
      EXPECT_GE(corner, ObjectFirstPoint[camera]);
      EXPECT_LE(corner, ObjectLastPoint[camera]);
    }
  EXPECT_EQ(DepthOfField, 1000);
  EXPECT_EQ(DepthOfFieldRange, 2.5);
}

}  // namespace
}  // namespace hv::testing
