// Whole-object picks and the active object of the current group.
#include "tree_fixture.h"

#include "scenetree/object_pick.h"

namespace hv::testing {
namespace {

// Objects are numbered from 1 in BuildTree order. The two helpers take those numbers and return
// references into group 1, so a test can set a flag as well as read it; they hide the lookups by
// name used in the other tests.
class ObjectPickTest : public TreeTest {
 protected:
  static std::uint8_t& Shown(int o) { return ObjectShownInGroup[std::size_t(o)][1]; }
  static std::uint8_t& Selected(int o) { return ObjectSelectedInGroup[std::size_t(o)][1]; }
};

TEST_F(ObjectPickTest, PickingAHiddenObjectWithItsSubtreeSelectsOnlyTheShownDescendants) {
  BuildTree({{"parent", 0}, {"shown child", 1}, {"hidden child", 1}, {"other", 0}});
  Shown(1) = 0;
  Shown(3) = 0;
  TextureMapsStale = 0;
  // In these calls a first argument of 1 takes in the subtree and 2 the object alone. The picked
  // parent is shown first and then selected, but the hidden child 3 is left as it was.
  ApplyObjectPick(1, 2, 1);
  EXPECT_EQ(Shown(1), 1);
  EXPECT_EQ(Selected(1), 1);
  EXPECT_EQ(Selected(2), 1);
  EXPECT_EQ(Shown(3), 0);
  EXPECT_EQ(Selected(3), 0);
  EXPECT_EQ(Selected(4), 0);
  EXPECT_EQ(GroupActiveObject[1], 1);
  EXPECT_NE(TextureMapsStale, 0);
}

TEST_F(ObjectPickTest, SwitchingVisibilityDropsTheActiveObjectAndReselectsOnlyUnderASelectedAncestor) {
  BuildTree({{"grand", 0}, {"parent", 1}, {"child", 2}});
  Selected(1) = Selected(3) = 1;
  GroupActiveObject[1] = 3;
  // Object 3 is shown, so the switch hides it, and with that it loses both its selection and its
  // place as active object.
  ApplyObjectPick(1, 1, 3);
  EXPECT_EQ(Shown(3), 0);
  EXPECT_EQ(Selected(3), 0);
  EXPECT_EQ(GroupActiveObject[1], 0);
  // Reached past a hidden parent, the selected grandparent counts.
  Shown(2) = 0;
  // The object comes back, and the walk up looks for a selected ancestor: the hidden parent 2 is
  // skipped and grand, still selected, makes object 3 selected again.
  ApplyObjectPick(1, 4, 3);
  EXPECT_EQ(Shown(3), 1);
  EXPECT_EQ(Selected(3), 1);
  // A shown but unselected parent stops the walk.
  ApplyObjectPick(1, 1, 3);
  Shown(2) = 1;
  ApplyObjectPick(1, 4, 3);
  EXPECT_EQ(Selected(3), 0);
}

TEST_F(ObjectPickTest, PickingAloneSelectsOnlyTheObjectAndNeverActivatesAParallelLight) {
  BuildTree({{"a", 0}, {"b", 0}, {"sun", 0}});
  ObjectKind[3] = KindLight;
  LightMode[3] = LightParallel;
  Selected(1) = 1;
  GroupActiveObject[1] = 1;
  ApplyObjectPick(2, 2, 2);
  EXPECT_EQ(Selected(1), 0);
  EXPECT_EQ(Selected(2), 1);
  EXPECT_EQ(GroupActiveObject[1], 2);
  // The light replaces b in the selection, and b does not stay active either: the active object
  // falls to 0.
  ApplyObjectPick(2, 2, 3);
  EXPECT_EQ(Selected(3), 1);
  EXPECT_EQ(GroupActiveObject[1], 0);
  // With the subtree, such a light is ignored.
  ApplyObjectPick(1, 2, 3);
  EXPECT_EQ(GroupActiveObject[1], 0);
}

TEST_F(ObjectPickTest, EnsureActiveObjectTakesTheNearestSelectedAndThenItsTopSelectedAncestor) {
  BuildTree({{"parent", 0}, {"child", 1}, {"far", 0}, {"near", 0}});
  EXPECT_FALSE(EnsureActiveObject(0)) << "nothing selected";
  EXPECT_EQ(GroupActiveObject[1], 0);
  ObjectCentre[3] = {500, 0, 0};
  ObjectCentre[4] = {10, 0, 0};
  ObjectCentre[1] = {0, 0, 0};
  Selected(3) = Selected(4) = 1;
  // Objects 3 and 4 are both selected; 4 lies at 10 and 3 at 500, so 4 is taken. The result tells
  // whether the active object changed.
  EXPECT_TRUE(EnsureActiveObject(1));
  EXPECT_EQ(GroupActiveObject[1], 4);
  Selected(3) = Selected(4) = 0;
  GroupActiveObject[1] = 2;
  Selected(1) = Selected(2) = 1;
  struct Case {
    bool kept;
    int active;
    bool changed;
  } cases[] = {{false, 1, true}, {true, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    // The first case moves the active object from child to parent, so it is put back to the child
    // for the second, where the hook keeps it there.
    GroupActiveObject[1] = 2;
    static bool kept;
    kept = c.kept;
    CoreHookTable.KeepActiveObject = [] { return kept; };
    EXPECT_EQ(EnsureActiveObject(0), c.changed);
    EXPECT_EQ(GroupActiveObject[1], c.active);
  }
  // The centres are global and would otherwise carry over into later tests.
  for (int o = 1; o <= 4; ++o) ObjectCentre[std::size_t(o)] = {};
}

}  // namespace
}  // namespace hv::testing
