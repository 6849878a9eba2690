// Object blocks: facet numbering within the object, degenerate facets and
// the per-facet blocks that follow them, the tree pairs of a saved
// selection, fire maps and defaults of absent tags.
#include <gtest/gtest.h>

#include <cstring>

#include "persist/object_block.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

using ObjectBlocks = ProjectTest;

// The bytes of one mesh's block between ">BEGIN_OBJECT" and "===".
std::string MeshBlock(const std::string& file, const std::string& name) {
  const std::size_t at = file.find(">NAME\n\r" + name + "\n\r");
  const std::size_t begin = file.rfind(">BEGIN_OBJECT\n\r", at);
  const std::size_t end = file.find("===\n\r", at) + 5;
  return file.substr(begin, end - begin);
}

TEST_F(ObjectBlocks, FacetCornersAreCountedWithinTheirObject) {
  // The third mesh's points start at 101 behind meshes of 60 and 40 points.
  std::vector<Point3> sixty(60, Point3{1, 2, 3}), forty(40, Point3{4, 5, 6});
  const int m1 = AddMesh("Sixty", sixty, {{1, 2, 60}});
  AddMesh("Forty", forty, {{1, 2, 3}});
  const int third = AddTetra("Third", 0);
  ASSERT_EQ(ObjectFirstPoint[third] - ObjectFirstPoint[m1], 100);
  const std::string file = Save();
  const std::string block = MeshBlock(file, "Third");
  const std::string list = ">FACETSTART\n\r>INTEGER\n\r12\n\r";
  std::int32_t corners[12];
  std::memcpy(corners, block.data() + block.find(list) + list.size(), sizeof corners);
  EXPECT_EQ((std::vector<std::int32_t>(corners, corners + 3)), (std::vector<std::int32_t>{1, 2, 3}));

  Open(file);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_EQ(FacetV1[std::size_t(ObjectFirstFacet[third])], ObjectFirstPoint[third]);
  EXPECT_EQ(FacetV3[std::size_t(ObjectFirstFacet[m1])], ObjectFirstPoint[m1] + 59);
}

TEST_F(ObjectBlocks, DegenerateFacetsGoAtTheEndOfTheirObjectWithAllTheirValues) {
  // Four facets; the second has two equal corners. The blocks after the
  // facet list give each facet its own smooth, edge, flag and UV values.
  const int mesh = AddMesh("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                           {{1, 2, 3}, {2, 2, 4}, {2, 3, 4}, {1, 3, 4}});
  const int after = AddTetra("After", 10);
  const std::size_t f = std::size_t(ObjectFirstFacet[mesh]);
  ObjectRecords[mesh].NamedGroupCount = 1;
  ObjectGroupNames[mesh][0] = "G";
  ObjectGroupBits[mesh] = 2;
  ObjectUvFlags[mesh] = 1;
  for (std::size_t i = 0; i < 4; ++i) {
    FacetSmoothOff[f + i] = std::uint8_t(i & 1);
    FacetEdgeLines[f + i] = std::uint8_t(i + 1);
    FacetFlags[f + i] = std::uint32_t(i == 3 ? 2 : 0);
    FacetUvA[0][f + i] = float(i) / 10;
  }
  Open(Save());
  ASSERT_TRUE(LastProjectReadOk);
  ASSERT_EQ(ObjectFacetCount[mesh], 3);
  EXPECT_EQ(FacetEdgeLines[f], 1);
  EXPECT_EQ(FacetEdgeLines[f + 1], 3);
  EXPECT_EQ(FacetEdgeLines[f + 2], 4);
  EXPECT_EQ(FacetSmoothOff[f + 2], 1);
  EXPECT_EQ(FacetFlags[f + 2], 2u);
  EXPECT_FLOAT_EQ(FacetUvA[0][f + 1], 0.2f);
  // The next object's facets follow without a gap.
  EXPECT_EQ(ObjectFirstFacet[after], ObjectLastFacet[mesh] + 1);
  EXPECT_EQ(FacetV1[std::size_t(ObjectFirstFacet[after])], ObjectFirstPoint[after]);
}

TEST_F(ObjectBlocks, ASavedSelectionFormsATreeOfItsOwn) {
  // Positions 5..10 are meshes; save the ones at 7, 8 and 13 where 8 is a
  // child of 7 with its sequence number.
  std::vector<int> meshes;
  for (int i = 0; i < 9; ++i) meshes.push_back(AddTetra("M" + std::to_string(i), i * 10));
  const int p7 = ListPositionOfObject(meshes[2]);
  ObjectTreeDepth[0][p7 + 1] = 1;
  for (int p = p7 + 1; p <= ObjectCount; ++p) --ObjectTreeDepth[1][p];
  for (int o = 1; o <= ObjectCount; ++o) ObjectShownInGroup[o][2] = 0;
  for (int i : {2, 3, 8}) ObjectShownInGroup[meshes[std::size_t(i)]][2] = 1;
  CurrentObjectGroup = 2;
  CurrentFilePath = Path("selection.qzo");
  WriteProjectFile(2);
  const std::string file = FileBytes(CurrentFilePath);
  std::vector<std::string> pairs;
  for (std::size_t at = file.find(">OTP\n\r"); at != std::string::npos; at = file.find(">OTP\n\r", at + 1)) {
    const std::size_t start = at + 6;
    pairs.push_back(file.substr(start, file.find('\n', start) - start));
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"0;0", "1;0", "0;1"}));
  EXPECT_NE(file.find("OBJECTS\n\r3\n\r"), std::string::npos);
  EXPECT_EQ(file.find(">OBTREE_FOLDERSTATE"), std::string::npos);
}

TEST_F(ObjectBlocks, AFireMapKeepsItsFirstTenStops) {
  AddTetra("Fire", 0);
  const std::string file = Save();
  std::string map = ">ISFIRE\n\r>FIREMAP\n\r12\n\r255;0;0\n\r";
  for (int k = 2; k <= 12; ++k) map += FormatFileReal(k * 0.05) + "\n\r" + std::to_string(k * 10) + ";1;2\n\r";
  std::string withFire = file;
  withFire.insert(withFire.find(">END_OBJECT\n\r"), map);
  Open(withFire);
  ASSERT_TRUE(LastProjectReadOk);
  const int fire = ObjectCount - 0;
  int object = 0;
  for (int o = 1; o <= fire; ++o)
    if (ObjectName[o] == "Fire") object = o;
  ASSERT_NE(object, 0);
  EXPECT_EQ(ObjectRecords[object].FireObject, 1);
  const auto& stops = ObjectColourMap[object];
  EXPECT_EQ(stops[0], 10);
  EXPECT_EQ(stops[4 * 9], 50);      // stop 10 at position 0.5
  EXPECT_EQ(stops[4 * 9 + 1], 100);
  EXPECT_EQ(stops[4 * 10], 0);      // nothing of stop 11
}

TEST_F(ObjectBlocks, AbsentTagsGiveTheReadersDefaults) {
  // A block with points and facets only: flat shading, open, kind 0, the
  // record's defaults.
  std::string file = Save();
  const std::string block =
      ">BEGIN_OBJECT\n\r>NAME\n\rBare\n\r>POINTS\n\r3\n\r>POINTSTART\n\r>DOUBLE\n\r9\n\r" +
      std::string(72, '\0') + ">FACETS\n\r0\n\r>FACETSTART\n\r>INTEGER\n\r0\n\r>END_OBJECT\n\r===\n\r";
  file.insert(file.find(">MATLST\n\r"), block);
  const std::string objects = "OBJECTS\n\r" + std::to_string(ObjectCount) + "\n\r";
  file.replace(file.find(objects), objects.size(), "OBJECTS\n\r" + std::to_string(ObjectCount + 1) + "\n\r");
  file.replace(file.find("POINTS\n\r0\n\r"), 11, "POINTS\n\r3\n\r");
  Open(file);
  ASSERT_TRUE(LastProjectReadOk);
  const int bare = ObjectCount;
  ASSERT_EQ(ObjectName[bare], "Bare");
  EXPECT_EQ(ObjectRecords[bare].SmoothShading, 0);
  EXPECT_EQ(ObjectOpen[bare], 1);
  EXPECT_EQ(ObjectKind[bare], 0);
  EXPECT_FLOAT_EQ(ObjectRecords[bare].SmoothAngle, 40.0f);
  EXPECT_EQ(ObjectRecords[bare].SubdivisionRenderLevel, 2);
  EXPECT_EQ(ObjectJointLimits[bare][5], 180);
  // No tree position: appended at the end of the hierarchy.
  EXPECT_EQ(ObjectTreeOrder[ObjectCount], bare);
}

TEST_F(ObjectBlocks, SubdivisionLevelCountsAreClampedToOneToFive) {
  const struct {
    const char* edit;
    const char* view;
    int editLevel, viewLevel;
  } cases[] = {{"0", "9", 1, 5}, {"-3", "300", 1, 5}, {"3", "1", 3, 1}};
  for (const auto& c : cases) {
    ClearScene();
    CreateDefaultSceneObjects();
    AddTetra("Sub", 0);
    std::string file = Save();
    const std::string tags = std::string(">SDO\n\r>SDOL\n\r") + c.edit + "\n\r>SDOLV\n\r" + c.view + "\n\r";
    file.insert(file.find(">END_OBJECT\n\r"), tags);
    Open(file);
    ASSERT_TRUE(LastProjectReadOk);
    int object = 0;
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectName[o] == "Sub") object = o;
    ASSERT_NE(object, 0);
    EXPECT_EQ(ObjectRecords[object].SubdivisionEditLevel, c.editLevel) << c.edit;
    EXPECT_EQ(ObjectRecords[object].SubdivisionRenderLevel, c.viewLevel) << c.view;
  }
}

TEST_F(ObjectBlocks, BoneTagsBeforeThePointsLeaveNoBlockBehind) {
  // Found by fuzzing: the points reset the object's attributes, and the
  // bone point block read before them was dropped without being freed.
  const int skin = AddTetra("Skin", 0);
  const int bone = AddTetra("Bone", 20);
  ObjectRecords[bone].BoneKind = 1;
  ObjectRecords[bone].BoneSkin = skin;
  std::string file = Save();
  const std::string early = ">BONE\n\r1\n\r>BONE_SKIN\n\r" + std::to_string(skin) +
                            "\n\r>BONE_SP\n\r2\n\r>INTEGER\n\r2\n\r" + std::string(8, '\0');
  const std::size_t block = file.find(">NAME\n\rBone\n\r");
  file.insert(file.find(">POINTS\n\r", block), early);
  Open(file);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_EQ(ObjectRecords[bone].BonePointCount, 0);
  EXPECT_EQ(ObjectRecords[bone].BonePointList, 0);
  EXPECT_EQ(ObjectRecords[bone].BoneKind, 1);  // the tags after the points hold
}

}  // namespace
}  // namespace hv::testing
