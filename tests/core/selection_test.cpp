/*
 * Builds small meshes in the scene's global tables, runs one group command and reads the tables
 * back. In a point's or facet's flag word, bit 0 is the current selection and bits 1 to 31 are
 * membership in the group of that number. ObjectGroupBits uses the same numbering to mark which
 * groups hold facets instead of points. Names sit at the group number minus one, while material
 * layer blocks and layer-off bits sit at the group number itself. Removing a group therefore has
 * to shift bits, names and slots together, and several tests check that they stay in step.
 */
#include "core/selection.h"

#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace hv::testing {
namespace {

// A strip of four facets over six points: facet k has the corners k, k+1,
// k+2 (0-based within the object).
class SelectionTest : public SceneTest {
 public:
  // Neighbouring facets share two corners and facets two apart share one. The removal test relies
  // on this overlap to tell a corner that another selected facet still needs from one that can be
  // dropped.
  int AddStrip(const std::string& name) {
    return AddMesh(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}},
                   {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
  }
  // Takes a point number counted from 0 within the object and returns a reference into the
  // scene-wide array, so the tests both set and check bits through it.
  static std::uint32_t& PointWord(int object, int i) { return PointFlags[ObjectFirstPoint[object] + i]; }
  static std::uint32_t& FacetWord(int object, int i) { return FacetFlags[ObjectFirstFacet[object] + i]; }
  static void SelectPoints(int object, std::initializer_list<int> points) {
    for (int i : points) PointWord(object, i) |= 1u;
    // The per-object and scene-wide flags are stored apart from the bits, so a selection built by
    // hand has to raise both as well.
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  static void SelectFacets(int object, std::initializer_list<int> facets) {
    for (int i : facets) {
      const int f = ObjectFirstFacet[object] + i;
      FacetFlags[f] |= 1u;
      // A selected facet also selects its corners. The corner numbers index PointFlags directly,
      // with no object offset to add: facets 1 and 3 of a strip mark its points 1 to 5.
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) PointFlags[v] |= 1u;
    }
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  // Gives the object groups 1..n whose members are the points listed.
  static void MakePointGroups(int object, const std::vector<std::vector<int>>& groups) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // List entry 0 becomes group 1, hence the shift by g + 1. Bits are added with OR, so a
      // selection set earlier survives and a point may belong to several groups.
      for (int i : groups[g]) PointWord(object, i) |= 1u << (g + 1);
      ObjectGroupNames[object][g] = "g" + std::to_string(g + 1);
    }
    ObjectRecords[object].NamedGroupCount = static_cast<std::uint8_t>(groups.size());
  }
  void SetUp() override {
    SceneTest::SetUp();
    EditorMode = 7;
  }
};

TEST_F(SelectionTest, GroupFromThreeSelectedPoints) {
  const int mesh = AddStrip("mesh");
  SelectionMode = 1;
  SelectPoints(mesh, {0, 2, 5});
  CreateSelectionGroup();
  EXPECT_EQ(ObjectRecords[mesh].NamedGroupCount, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ((PointWord(mesh, i) >> 1) & 1, i == 0 || i == 2 || i == 5 ? 1u : 0u);
  // A clear bit here marks group 1 as a point group, because it was made in mode 1.
  EXPECT_EQ(ObjectGroupBits[mesh] & 2u, 0u);
  EXPECT_EQ(ObjectGroupNames[mesh][0], "Selection1");
  EXPECT_EQ(PickedGroupObject, mesh);
  EXPECT_EQ(PickedGroup, 1);
  EXPECT_EQ(UndoTitleList().back(), "general 49");
  EXPECT_EQ(SceneModified, 0xff);
}

TEST_F(SelectionTest, FacetGroupMarksCornersAndTakesTextureCoordinates) {
  const int mesh = AddStrip("mesh");
  ObjectUvFlags[mesh] = 1;
  // Gives the six values of facet 1 distinct numbers, 1 to 6, so a copy that mixes up the
  // components shows: component 4 must arrive in FacetUvB as 5, while facet 0, outside the group,
  // keeps 0.
  for (int k = 0; k < 6; ++k) FacetUvA[k][ObjectFirstFacet[mesh] + 1] = static_cast<float>(k + 1);
  SelectionMode = 2;
  SelectFacets(mesh, {1, 3});
  CreateSelectionGroup();
  EXPECT_EQ(FacetWord(mesh, 1) & 2u, 2u);
  EXPECT_EQ(FacetWord(mesh, 3) & 2u, 2u);
  EXPECT_EQ(FacetWord(mesh, 0) & 2u, 0u);
  // Facet 1 has corners 1, 2, 3 and facet 3 has 3, 4, 5, so together they cover every point except
  // 0.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(PointWord(mesh, i) & 2u, 2u) << i;
  EXPECT_EQ(PointWord(mesh, 0) & 2u, 0u);
  EXPECT_EQ(ObjectGroupBits[mesh] & 2u, 2u);
  EXPECT_EQ(ObjectUvFlags[mesh] & 2u, 2u);
  EXPECT_EQ(FacetUvB[4][ObjectFirstFacet[mesh] + 1], 5);
  EXPECT_EQ(FacetUvB[4][ObjectFirstFacet[mesh] + 0], 0);
  EXPECT_EQ(ObjectChanged[mesh], 1);
}

TEST_F(SelectionTest, GroupLimitIsReportedOncePerCommand) {
  SelectionMode = 1;
  std::vector<int> full;
  for (int i = 0; i < 3; ++i) {
    full.push_back(AddStrip("full"));
    // 31 is the last group a 32-bit word can hold beside the selection bit. Three full objects
    // would each raise an alert, yet one is expected, and the object with room must still get its
    // group.
    ObjectRecords[full.back()].NamedGroupCount = 31;
    SelectPoints(full.back(), {1});
  }
  const int free = AddStrip("free");
  SelectPoints(free, {2});
  CreateSelectionGroup();
  EXPECT_EQ(AlertQueueCount, 1);
  for (int o : full) {
    EXPECT_EQ(ObjectRecords[o].NamedGroupCount, 31);
    // Still exactly 1: the point stays selected and no group bit was added.
    EXPECT_EQ(PointWord(o, 1), 1u);
  }
  EXPECT_EQ(ObjectRecords[free].NamedGroupCount, 1);
}

TEST_F(SelectionTest, DeletingGroupTwoOfThreeRenumbersTheThird) {
  const int mesh = AddStrip("mesh");
  MakePointGroups(mesh, {{0, 1}, {2}, {3, 4}});
  ObjectGroupBits[mesh] = 1u << 3;  // group 3 is a facet group
  FacetWord(mesh, 2) |= 1u << 3;
  ObjectUvFlags[mesh] = 1u | (1u << 3);
  void* block = AllocateMaterialLayerBlock(2);
  ObjectMaterialLayers[mesh][3] = block;
  ObjectLayerOffBits[mesh][3] = 0x5;
  PointWord(mesh, 3) |= 1u;  // selected as well
  // DeleteSelectionGroup is given only a group number, so the object it works on has to come from
  // state set before the call.
  GroupActiveObject[1] = mesh;
  Select(mesh);

  DeleteSelectionGroup(2);
  EXPECT_EQ(ObjectRecords[mesh].NamedGroupCount, 2);
  EXPECT_EQ(ObjectGroupNames[mesh][1], "g3");
  EXPECT_TRUE(ObjectGroupNames[mesh][2].empty());
  EXPECT_EQ(ObjectGroupBits[mesh], 1u << 2);
  // The block itself moves down with its group, as the same pointer, and the old slot must end up
  // null so that two slots never refer to one block.
  EXPECT_EQ(ObjectMaterialLayers[mesh][2], block);
  EXPECT_EQ(ObjectLayerOffBits[mesh][2], 0x5);
  EXPECT_EQ(ObjectMaterialLayers[mesh][3], nullptr);
  // The texture coordinate flags shift like the group bits while bit 0 stays in place: 9 becomes
  // 5.
  EXPECT_EQ(ObjectUvFlags[mesh], 1u | (1u << 2));
  EXPECT_EQ(PointWord(mesh, 3), 1u | (1u << 2));  // bit 3 moved to bit 2, bit 0 kept
  EXPECT_EQ(PointWord(mesh, 4), 1u << 2);
  // Point 2 belonged to the deleted group alone, so nothing is left in its word.
  EXPECT_EQ(PointWord(mesh, 2), 0u);
  EXPECT_EQ(FacetWord(mesh, 2), 1u << 2);
  EXPECT_EQ(UndoTitleList().back(), "general 80");
  ExpectNoSharedBlocks();
}

TEST_F(SelectionTest, GroupNumbersBeyondTheCountChangeNothing) {
  const int mesh = AddStrip("mesh");
  MakePointGroups(mesh, {{0}, {1}});
  GroupActiveObject[1] = mesh;
  DeleteSelectionGroup(3);
  EXPECT_EQ(ObjectRecords[mesh].NamedGroupCount, 2);
  EXPECT_EQ(PointWord(mesh, 1), 1u << 2);
  EXPECT_TRUE(UndoTitleList().empty());
  // Only one point group exists, so there is no second to store into.
  SelectionMode = 1;
  SelectPoints(mesh, {5});
  // With group 2 marked as facets, group 1 is the only one that matches point mode, and asking for
  // the second match must fail before any bit, or the undo list, is touched.
  ObjectGroupBits[mesh] = 1u << 2;  // group 2 holds facets
  SelectBoneSkinGroup(2);
  EXPECT_EQ(PointWord(mesh, 5), 1u);
  EXPECT_EQ(PointWord(mesh, 0), 1u << 1);
  EXPECT_TRUE(UndoTitleList().empty());
}

TEST_F(SelectionTest, DeletingAllGroupsAndTheCollapsedFlags) {
  const int mesh = AddStrip("mesh");
  MakePointGroups(mesh, {{0}, {1}, {2}});
  ObjectFlagBits[mesh] = 0x06;
  GroupActiveObject[1] = mesh;
  // Starts as true so that the check below proves the call writes its result. No layer block was
  // attached to these groups.
  bool freed = true;
  RemoveGroupBits(mesh, 3, freed);
  EXPECT_FALSE(freed);
  EXPECT_EQ(ObjectFlagBits[mesh], 0x06);  // 3 -> 2: still a sub-list
  RemoveGroupBits(mesh, 1, freed);
  EXPECT_EQ(ObjectFlagBits[mesh], 0);  // 2 -> 1: shown expanded
  EXPECT_EQ(ObjectGroupNames[mesh][0], "g2");
  // Sets the flags again, since the step from two groups to one cleared them, to show that the
  // step from one to none does not.
  ObjectFlagBits[mesh] = 0x06;
  // Group number 0 stands for all groups of the object.
  DeleteSelectionGroup(0);
  EXPECT_EQ(ObjectRecords[mesh].NamedGroupCount, 0);
  EXPECT_EQ(ObjectFlagBits[mesh], 0x06);  // 1 -> 0 leaves them
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PointWord(mesh, i), 0u);
}

TEST_F(SelectionTest, StoringIntoTheNthGroupOfTheCurrentKind) {
  const int mesh = AddStrip("mesh");
  const int other = AddStrip("other");
  MakePointGroups(mesh, {{0}, {1}, {2}});
  ObjectGroupBits[mesh] = 1u << 2;  // group 2 is a facet group: the 2nd point group is 3
  GroupActiveObject[1] = mesh;
  SelectionMode = 1;
  SelectPoints(mesh, {4, 5});
  SelectPoints(other, {0});
  SelectBoneSkinGroup(2);
  // Storing replaces the members instead of adding to them: point 2 leaves group 3, and points 4
  // and 5 take its place.
  EXPECT_EQ(PointWord(mesh, 2), 0u);
  EXPECT_EQ(PointWord(mesh, 4), 1u | (1u << 3));
  EXPECT_EQ(PointWord(mesh, 1), 1u << 2);
  // The selection on the object that is not active is dropped, both its flag and its point bits.
  EXPECT_EQ(ObjectHasSubSelection[other], 0u);
  EXPECT_EQ(PointWord(other, 0), 0u);
  EXPECT_EQ(PickedGroup, 3);
  EXPECT_EQ(ObjectGroupNames[mesh][2], "g3");
  EXPECT_EQ(UndoTitleList().back(), "general 49");
}

// The last argument picks the operation: 2 adds the group's members to the selection, 1 removes
// them and 0 replaces the selection with them.
TEST_F(SelectionTest, SelectingAndDeselectingGroupMembers) {
  const int mesh = AddStrip("mesh");
  Select(mesh);
  // Facet group 1: facets 0 and 1.
  ObjectRecords[mesh].NamedGroupCount = 1;
  ObjectGroupBits[mesh] = 2u;
  FacetWord(mesh, 0) |= 2u;
  FacetWord(mesh, 1) |= 2u;
  SelectionMode = 2;
  SelectFacets(mesh, {3});
  // Add: facet 3 stays, facets 0 and 1 join with their corners.
  EXPECT_TRUE(SelectGroupMembers(mesh, 1, 2));
  EXPECT_EQ(FacetWord(mesh, 3) & 1u, 1u);
  EXPECT_EQ(FacetWord(mesh, 0) & 1u, 1u);
  EXPECT_EQ(PointWord(mesh, 0) & 1u, 1u);
  // Remove: corners shared with facet 3 (points 3) stay selected.
  EXPECT_TRUE(SelectGroupMembers(mesh, 1, 1));
  EXPECT_EQ(FacetWord(mesh, 0) & 1u, 0u);
  EXPECT_EQ(FacetWord(mesh, 1) & 1u, 0u);
  EXPECT_EQ(PointWord(mesh, 0) & 1u, 0u);
  EXPECT_EQ(PointWord(mesh, 1) & 1u, 0u);
  // Point 3 is a corner of facet 1, which was removed, and of facet 3, which is still selected.
  // Clearing corners without looking at the remaining facets would lose it.
  EXPECT_EQ(PointWord(mesh, 3) & 1u, 1u);
  EXPECT_EQ(ObjectHasSubSelection[mesh], 1u);
  // Replace: the old selection goes first.
  EXPECT_TRUE(SelectGroupMembers(mesh, 1, 0));
  EXPECT_EQ(FacetWord(mesh, 3) & 1u, 0u);
  EXPECT_EQ(FacetWord(mesh, 1) & 1u, 1u);
  EXPECT_EQ(PointWord(mesh, 5) & 1u, 0u);
  EXPECT_EQ(AnySubSelection, 1);
  // Not selected in the current group: nothing happens.
  Select(mesh, false);
  EXPECT_FALSE(SelectGroupMembers(mesh, 1, 2));
  Select(mesh);
  EXPECT_FALSE(SelectGroupMembers(mesh, 2, 2));  // no group 2
  // Mode 0 is neither the point mode (1) nor the facet mode (2) used above, so the call refuses
  // although the object is selected and group 1 exists.
  SelectionMode = 0;
  EXPECT_FALSE(SelectGroupMembers(mesh, 1, 2));
}

TEST_F(SelectionTest, PruneDropsGroupsWithoutMembers) {
  const int mesh = AddStrip("mesh");
  MakePointGroups(mesh, {{0}, {1}, {2, 3}});
  // The members of group 2 were deleted.
  PointWord(mesh, 1) &= ~(1u << 2);
  SelectionMode = 1;
  SelectPoints(mesh, {4});
  // Clears the bit but leaves both flags raised, so the prune has to find that no selected point
  // remains and lower them itself.
  PointWord(mesh, 4) &= ~1u;  // its selected point went too
  PruneSelectionGroups(mesh, true);
  EXPECT_EQ(ObjectRecords[mesh].NamedGroupCount, 2);
  EXPECT_EQ(ObjectGroupNames[mesh][1], "g3");
  EXPECT_EQ(PointWord(mesh, 2), 1u << 2);
  EXPECT_EQ(ObjectHasSubSelection[mesh], 0u);
  EXPECT_EQ(AnySubSelection, 0);
}

TEST_F(SelectionTest, JoiningMovesGroupsOntoTheEndOfTheTarget) {
  const int target = AddStrip("target");
  const int source = AddStrip("source");
  // Leaves room for a single group: the source's group 1 becomes 31 and its group 2 has nowhere to
  // go.
  ObjectRecords[target].NamedGroupCount = 30;
  MakePointGroups(source, {{0}, {1}});
  void* first = AllocateMaterialLayerBlock(1);
  void* second = AllocateMaterialLayerBlock(1);
  ObjectMaterialLayers[source][1] = first;
  ObjectMaterialLayers[source][2] = second;
  ObjectLayerOffBits[source][1] = 3;
  KeyCount[6][target - 1] = 1;
  // The join saved the source's words before appending them.
  IndexList[0] = static_cast<std::int32_t>(1u | (1u << 1));
  IndexList[1] = static_cast<std::int32_t>(1u << 2);
  CopySelectionGroups(target, source);
  EXPECT_EQ(ObjectRecords[target].NamedGroupCount, 31);
  EXPECT_EQ(ObjectGroupNames[target][30], "g1");
  EXPECT_EQ(ObjectMaterialLayers[target][31], first);
  EXPECT_EQ(ObjectLayerOffBits[target][31], 3);
  // The moved layer-off value must also reach the target's existing key, under the new group
  // number. Key tables are indexed by object number minus one.
  EXPECT_EQ(KeyDeformValues(31, target - 1, 1), 3);
  // Bit 1 has moved to bit 31, which makes the signed entry negative, so the comparison is done
  // unsigned. The selection bit stays in place.
  EXPECT_EQ(static_cast<std::uint32_t>(IndexList[0]), 1u | (1u << 31));
  EXPECT_EQ(IndexList[1], 0);  // group 2 was dropped
  EXPECT_EQ(ObjectRecords[source].NamedGroupCount, 0);
  EXPECT_EQ(ObjectMaterialLayers[source][1], nullptr);
  // The dropped group's slot is emptied too; the source may not keep a pointer to either block.
  EXPECT_EQ(ObjectMaterialLayers[source][2], nullptr);
  EXPECT_EQ(TextureMapsStale, 1);
  ExpectNoSharedBlocks();
}

TEST_F(SelectionTest, JoiningIntoAFullObjectKeepsOnlyTheSelection) {
  const int target = AddStrip("target");
  const int source = AddStrip("source");
  ObjectRecords[target].NamedGroupCount = 31;
  MakePointGroups(source, {{0}});
  IndexList[0] = static_cast<std::int32_t>(1u | (1u << 1));
  FacetRemap[0] = static_cast<std::int32_t>(1u << 1);
  CopySelectionGroups(target, source);
  EXPECT_EQ(ObjectRecords[target].NamedGroupCount, 31);
  // From 3, only the selection bit remains. The facet word held nothing but the group bit and
  // becomes 0.
  EXPECT_EQ(IndexList[0], 1);
  EXPECT_EQ(FacetRemap[0], 0);
}

TEST_F(SelectionTest, SubSelectionFlagIsOnlyRaised) {
  const int mesh = AddStrip("mesh");
  AnySubSelection = 1;
  PickedPointId = 4;
  UpdateSubSelectionFlag();
  // No object has a sub-selection here, yet the flag stays at 1: the update raises it when it
  // finds one but does not lower it.
  EXPECT_EQ(AnySubSelection, 1);
  EXPECT_EQ(PickedPointId, 0);
  AnySubSelection = 0;
  ObjectHasSubSelection[mesh] = 1;
  UpdateSubSelectionFlag();
  EXPECT_EQ(AnySubSelection, 1);
  ClearSubSelection(true);
  EXPECT_EQ(AnySubSelection, 0);
  EXPECT_EQ(ObjectHasSubSelection[mesh], 0u);
}

}  // namespace
}  // namespace hv::testing
