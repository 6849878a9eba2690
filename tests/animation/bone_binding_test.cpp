// Binding skin points to a bone by distance, and the bone lists when skin
// points are deleted or the bone moves to another place in the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../core/scene_fixture.h"
#include "animation/bones.h"
#include "animation/skinning.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "scenetree/hierarchy.h"

namespace hv::testing {
namespace {

class BoneBindingTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    // Skin points 0..5: inside the capsule, outside it, behind the base
    // within reach, beyond the tip within reach, beyond the tip out of
    // reach, and on the axis in the middle.
    skin_ = AddMesh("skin", {{5, 2, 0}, {5, 4, 0}, {-2, 0, 0}, {12.5, 0, 0}, {14, 0, 0}, {5, 0, 0}}, {});
    bone_ = AddMesh("bone", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {});
    ObjectRecords[bone_].BoneKind = 1;
    ObjectRecords[bone_].BoneSkin = skin_;
    ObjectRecords[bone_].BoneInnerRadius = 1;
    ObjectRecords[bone_].BoneOuterRadius = 3;
    ObjectRecords[bone_].BoneFalloff = 3;  // linear
    UpdateBoneSkinFlags();
  }
  void TearDown() override {
    FreeAllBoneLists();
    SceneTest::TearDown();
  }
  std::vector<std::pair<int, int>> List() const {
    std::vector<std::pair<int, int>> list;
    for (int i = 0; i < ObjectRecords[bone_].BonePointCount; ++i)
      list.push_back({BoundSkinPoint(bone_, i) - ObjectFirstPoint[skin_], int(std::lround(BoundEffectiveWeight(bone_, i) * 32767))});
    return list;
  }
  int skin_ = 0, bone_ = 0;
};

TEST_F(BoneBindingTest, PointsInTheCapsuleAreBoundWithTheFalloffWeight) {
  const int first = ObjectFirstPoint[skin_];
  double d = 0;
  const struct {
    int point;
    bool in;
    double distance;
  } cases[] = {{0, true, 2}, {1, false, 4}, {2, true, 2}, {3, true, 2.5}, {4, false, 4}, {5, true, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BonePointInRange(bone_, first + c.point, d), c.in) << "point " << c.point;
    EXPECT_NEAR(d, c.distance, 1e-9) << "point " << c.point;
  }
  EXPECT_EQ(BindPointsByDistance(bone_, 1), 4);
  // Linear falloff from 1 at distance 1 to 0 at 3: 2 -> 0.5, 2.5 -> 0.25.
  EXPECT_EQ(List(), (std::vector<std::pair<int, int>>{{0, 16384}, {2, 16384}, {3, 8192}, {5, 32767}}));
  EXPECT_TRUE(PointFlags[std::size_t(first)] & 1u) << "bound points are selected";
  EXPECT_EQ(AnySubSelection, 1);
}

TEST_F(BoneBindingTest, ReweightingTouchesOnlySelectedPointsOfTheList) {
  ASSERT_EQ(BindPointsByDistance(bone_, 1), 4);
  const int first = ObjectFirstPoint[skin_];
  for (int p = first; p <= ObjectLastPoint[skin_]; ++p) PointFlags[std::size_t(p)] &= ~1u;
  ObjectRecords[bone_].BoneFalloff = 1;
  PointFlags[std::size_t(first + 1)] |= 1u;  // out of range and not in the list
  EXPECT_EQ(BindPointsByDistance(bone_, 2), 0);
  PointFlags[std::size_t(first + 5)] |= 1u;
  EXPECT_EQ(BindPointsByDistance(bone_, 2), 1);
  EXPECT_EQ(List().size(), 4u) << "nothing is added";
}

TEST_F(BoneBindingTest, DeletedSkinPointsLeaveTheListsAndTheRestAreRenumbered) {
  ASSERT_EQ(BindPointsByDistance(bone_, 1), 4);
  const int first = ObjectFirstPoint[skin_];
  for (int p = first; p <= ObjectLastPoint[skin_]; ++p) PointFlags[std::size_t(p)] &= ~1u;
  PointFlags[std::size_t(first + 1)] |= 1u;
  PointFlags[std::size_t(first + 2)] |= 1u;
  RemapBoneLists(skin_);
  ASSERT_EQ(ObjectRecords[bone_].BonePointCount, 3);
  // Points 3 and 5 move down by the two deleted before them.
  EXPECT_EQ(List()[1].first, 1);
  EXPECT_EQ(List()[2].first, 3);
  for (int p = first; p <= ObjectLastPoint[skin_]; ++p) PointFlags[std::size_t(p)] |= 1u;
  RemapBoneLists(skin_);
  EXPECT_EQ(ObjectRecords[bone_].BonePointCount, 0) << "a list that loses every point is freed";
  EXPECT_EQ(ObjectRecords[bone_].BonePointList, 0);
}

TEST_F(BoneBindingTest, ABoneLinkedUnderAnotherMeshTakesItAsSkinAndDropsTheOldList) {
  // Both bones under the skin in the tree; a second bone shares two points
  // at 20000 each, so both are scaled down.
  MakeChildOfRowAbove(bone_);
  const int other = AddMesh("other bone", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {});
  ObjectRecords[other].BoneKind = 1;
  ObjectRecords[other].BoneSkin = skin_;
  MakeChildOfRowAbove(other);
  ObjectTreeDepth[0][std::size_t(ListPositionOfObject(other))] = 1;  // beside bone_, not under it
  const int first = ObjectFirstPoint[skin_];
  SetBonePoints(bone_, {{first, 20000}, {first + 1, 20000}});
  SetBonePoints(other, {{first, 20000}, {first + 1, 20000}});
  ASSERT_EQ(std::lround(BoundEffectiveWeight(other, 0) * 32767), 16384);
  // Where the tree already gives a bone its skin, nothing changes.
  UpdateBoneSkins();
  ASSERT_EQ(ObjectRecords[bone_].BonePointCount, 2);
  const int mesh = AddCube("mesh", 40, 50);
  auto linkUnder = [&](int parent) {
    const int row = ListPositionOfObject(bone_);
    ApplyHierarchyRowClick(1, 8, ObjectTreeDepth[0][row], ObjectTreeDepth[1][row]);
    if (parent == 0) return LinkRowsToParent(false, 0, 0);
    const int target = ListPositionOfObject(parent);
    return LinkRowsToParent(true, ObjectTreeDepth[0][target], ObjectTreeDepth[1][target]);
  };
  ASSERT_TRUE(linkUnder(mesh));
  EXPECT_EQ(ParentOfObject(bone_), mesh);
  EXPECT_EQ(ObjectRecords[bone_].BoneSkin, mesh);
  EXPECT_EQ(ObjectRecords[mesh].IsSkin, 1);
  // Its offsets named the old skin's points: the list is gone, and the
  // bone left behind has its points to itself again.
  EXPECT_EQ(ObjectRecords[bone_].BonePointCount, 0);
  EXPECT_EQ(ObjectRecords[bone_].BonePointList, 0);
  EXPECT_EQ(std::lround(BoundEffectiveWeight(other, 0) * 32767), 20000);
  // Back at the top level the bone has no skin.
  ASSERT_TRUE(linkUnder(0));
  EXPECT_EQ(ObjectRecords[bone_].BoneSkin, 0);
  EXPECT_EQ(ObjectRecords[mesh].IsSkin, 0);
}

}  // namespace
}  // namespace hv::testing
