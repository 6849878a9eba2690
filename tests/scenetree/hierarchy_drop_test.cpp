// Row drags of the side panel's box: what each drop does to the list, its
// refusals, and that only a drop that changed something leaves an undo
// step.
#include "tree_fixture.h"

namespace hv::testing {
namespace {

// The tests run whole drags through Drag, and the point of release alone picks the operation: on a
// name links, beside a name unlinks, and the bottom band of a row inserts after it. Results are
// read from Outline, where ".1" or ".2" after a name is its depth and a top-level name has none.
class DropTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    BuildTree({{"a", 0}, {"a1", 1}, {"a2", 1}, {"b", 0}, {"c", 0}, {"cam", 0}});
    ObjectKind[std::size_t(Named("cam"))] = KindCamera;
    OpenBox(12);
    RefreshHierarchyBox();
  }

  // Presses on the dragged row, moves onto the target point and releases
  // there (the drag loop's last pass, then the release's drop); true when
  // the drop recorded an undo step.
  static bool Drag(const std::string& dragged, PointI to) {
    const PointI from = NameCentre(dragged);
    AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(from.x), float(from.y));
    EXPECT_TRUE(HierarchyDragState.RowDragAllowed);
    // This stores the target in HierarchyDragState, where the release finds it, so it has to come
    // between the press and the release.
    FindRowDropTarget(to.x, to.y);
    // No drag loop runs in the test, so the mark that the mouse has moved is set by hand.
    HierarchyDragState.DragMoved = true;
    // Counted after the press, so that only a step left by the release makes the result true.
    const std::size_t steps = UndoSteps.size();
    AusBoxFrame_MouseUp(1, ButtonLeft, 0, float(to.x), float(to.y));
    EXPECT_FALSE(HierarchyDragState.DragMoved) << "the release ends the drag";
    return UndoSteps.size() > steps;
  }
  // Beside the name of a row: its middle band, right of the name.
  static PointI BesideName(const std::string& name) {
    for (int s = 0; s <= HierarchyLastRow[1]; ++s) {
      const DrawnRow& row = ObjectTreeRows[1][std::size_t(s)];
      // The empty point after the loop is returned when the row is not drawn, so the named row
      // must be visible in the box.
      if (row.RowObject == Named(name)) return PointI{row.NameEnd + 20, row.RowTop + UiLineHeight / 2};
    }
    return PointI{};
  }
  // The bottom band of a row: an insert after it.
  static PointI BottomBand(const std::string& name) {
    for (int s = 0; s <= HierarchyLastRow[1]; ++s) {
      const DrawnRow& row = ObjectTreeRows[1][std::size_t(s)];
      // The point is still level with the name's left end; its height, two pixels above the row's
      // lower edge, makes it an insert and not a link.
      if (row.RowObject == Named(name)) return PointI{row.NameLeft + 2, row.RowTop + UiLineHeight - 2};
    }
    return PointI{};
  }
};

TEST_F(DropTest, LinkingUnderALeafMakesTheFirstChildSharingItsKey) {
  EXPECT_TRUE(Drag("c", NameCentre("b")));
  EXPECT_EQ(Outline(), "a a1.1 a2.1 b c.1 cam");
  ExpectKeysInOrder();
  const int b = ListPositionOfObject(Named("b"));
  // The first child carries the same value in ObjectTreeDepth as its parent, although Outline
  // shows it one level deeper.
  EXPECT_EQ(ObjectTreeDepth[1][std::size_t(b + 1)], ObjectTreeDepth[1][std::size_t(b)]);
  ASSERT_EQ(UndoSteps.size(), 1u);
  EXPECT_EQ(UndoSteps[0], "text 44");
  EXPECT_NE(SceneModified, 0);
}

// The moved row goes behind the last row of a's subtree, so b lands after a2 and before c.
TEST_F(DropTest, LinkingUnderAParentWithChildrenMakesTheLastChild) {
  EXPECT_TRUE(Drag("b", NameCentre("a")));
  EXPECT_EQ(Outline(), "a a1.1 a2.1 b.1 c cam");
  ExpectKeysInOrder();
}

// The parent is selected in groups 1 and 3, but the moved rows are shown only in group 1. They
// take over its selection there and stay unselected in group 3. The two children move along and go
// from depth 1 to 2.
TEST_F(DropTest, LinkingUnderASelectedParentSelectsTheMovedRows) {
  ObjectSelectedInGroup[std::size_t(Named("b"))][1] = 1;
  ObjectSelectedInGroup[std::size_t(Named("b"))][3] = 1;
  DrawHierarchyBox(1);
  Drag("a", NameCentre("b"));
  EXPECT_EQ(Outline(), "b a.1 a1.2 a2.2 c cam");
  for (const char* moved : {"a", "a1", "a2"}) {
    EXPECT_TRUE(Selected(moved)) << moved;
    EXPECT_EQ(ObjectSelectedInGroup[std::size_t(Named(moved))][3], 0) << "not shown in group 3";
  }
}

// The row beside which a1 is dropped does not set its place: it goes behind cam, not behind b.
TEST_F(DropTest, UnlinkingANestedRowAppendsItsTreeAtTheEnd) {
  EXPECT_TRUE(Drag("a1", BesideName("b")));
  EXPECT_EQ(Outline(), "a a2.1 b c cam a1");
  ExpectKeysInOrder();
  EXPECT_EQ(UndoSteps.size(), 1u);
}

TEST_F(DropTest, DropsThatChangeNothingRecordNoStep) {
  // The drop points are worked out once, before the first drag. They hold for all three cases
  // because no case may change the list.
  struct Case {
    const char* label;
    const char* dragged;
    PointI to;
  } cases[] = {
      {"unlinking a top-level row", "b", BesideName("c")},
      {"a row onto its own subtree", "a", NameCentre("a1")},
      {"under the camera (refused)", "b", NameCentre("cam")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = Outline();
    UndoSteps.clear();
    SceneModified = 0;
    EXPECT_FALSE(Drag(c.dragged, c.to));
    EXPECT_EQ(Outline(), before);
    EXPECT_TRUE(UndoSteps.empty());
    EXPECT_EQ(SceneModified, 0);
  }
  // The alert count is not reset between the cases, so this single check covers all three.
  EXPECT_EQ(AlertQueueCount, 1) << "only the camera refusal reports";
}

TEST_F(DropTest, RefusedLinksReportAndKeepTheList) {
  // A parallel light is refused both ways, as the dragged row and as the new parent, which gives
  // the first two alerts. The third comes from putting a bone under a primitive.
  ObjectKind[std::size_t(Named("c"))] = KindLight;
  LightMode[std::size_t(Named("c"))] = LightParallel;
  EXPECT_FALSE(Drag("c", NameCentre("b")));
  EXPECT_FALSE(Drag("b", NameCentre("c")));
  EXPECT_EQ(AlertQueueCount, 2);
  ObjectKind[std::size_t(Named("c"))] = 1;  // an analytic primitive
  ObjectRecords[std::size_t(Named("b"))].BoneKind = 1;
  EXPECT_FALSE(Drag("b", NameCentre("c")));
  EXPECT_EQ(AlertQueueCount, 3);
  EXPECT_EQ(Outline(), "a a1.1 a2.1 b c cam");
  EXPECT_TRUE(UndoSteps.empty());
}

TEST_F(DropTest, InsertingMovesWholeTopLevelTreesBetweenOthers) {
  // A2 is a nested row, but a top-level tree cannot be put among a's children, so c goes behind
  // the whole tree of a.
  EXPECT_TRUE(Drag("c", BottomBand("a2")));  // after the tree of a
  EXPECT_EQ(Outline(), "a a1.1 a2.1 c b cam");
  ExpectKeysInOrder();
  ASSERT_EQ(UndoSteps.size(), 1u);
  EXPECT_EQ(UndoSteps[0], "text 53");
  EXPECT_TRUE(Drag("a", BottomBand("cam")));  // down to the end
  EXPECT_EQ(Outline(), "c b cam a a1.1 a2.1");
  ExpectKeysInOrder();
  UndoSteps.clear();
  // The list is now c, b, cam and then a's tree. Inserting b after c would put it where it already
  // is, so no step may follow.
  EXPECT_FALSE(Drag("b", BottomBand("c"))) << "right after the row above itself";
  EXPECT_TRUE(UndoSteps.empty());
}

// One press serves both lookups. A nested row gets no insert on a bottom band, yet the name of the
// same row b is still a valid link target.
TEST_F(DropTest, ANestedRowIsNeverOfferedAnInsert) {
  const PointI from = NameCentre("a1");
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(from.x), float(from.y));
  const PointI to = BottomBand("b");
  FindRowDropTarget(to.x, to.y);
  EXPECT_FALSE(HierarchyDragState.InsertTarget);
  const PointI on = NameCentre("b");
  FindRowDropTarget(on.x, on.y);
  EXPECT_TRUE(HierarchyDragState.LinkTarget);
  EXPECT_TRUE(HierarchyDragState.OnName);
}

}  // namespace
}  // namespace hv::testing
