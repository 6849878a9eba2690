// Row clicks of the side panel's box: each operation and modifier against
// the selection, the active object and the undo steps it leaves.
#include "tree_fixture.h"

#include "materials/layers.h"
#include "materials/material_table.h"
#include "ui/gadget_host.h"

namespace hv::testing {
namespace {

// Each test starts from the same five objects, which get numbers 1 to 5 in the order listed, and
// drives the box through mouse events. The checks read the global selection, visibility, expansion
// and row tables directly, with group 1 and box 1 as the usual second or first index. Undo steps
// arrive as text in UndoSteps, so a test that counts them must know what ran before, or clear the
// list.
class ClickTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // root (child, grandchild), other, lamp (parallel light)
    BuildTree({{"root", 0}, {"child", 1}, {"grandchild", 2}, {"other", 0}, {"lamp", 0}});
    ObjectKind[std::size_t(Named("lamp"))] = KindLight;
    LightMode[std::size_t(Named("lamp"))] = LightParallel;
    OpenBox();
  }
  static std::string SelectedNames() {
    std::string out;
    // The walk goes by object number, not by click order or row order, so a selection of other
    // followed by child still reads "child grandchild other".
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectSelectedInGroup[std::size_t(o)][1] == 1) out += (out.empty() ? "" : " ") + ObjectName[std::size_t(o)];
    return out;
  }
  static std::string ActiveName() {
    // Object numbers start at 1, which leaves 0 to mean that the group has no active object.
    const int a = GroupActiveObject[1];
    return a == 0 ? "-" : ObjectName[std::size_t(a)];
  }
};

struct ClickCase {
  const char* label;
  std::vector<std::string> selectedBefore;
  const char* activeBefore;
  const char* clicked;
  int shift;  // 1 Shift, 2 Ctrl, 3 Shift+Ctrl, 4 Alt
  const char* selectedAfter;
  const char* activeAfter;
  int undoSteps;
};

TEST_F(ClickTest, OperationsByModifier) {
  // Two rows show how the active object moves. Shift on child clears root, child and grandchild;
  // root was active, so the remaining selected object, other, takes over. Shift+Ctrl on grandchild
  // leaves the selection as it was and moves only the active object, from grandchild up to root,
  // and that alone still counts as one undo step.
  const ClickCase cases[] = {
      {"plain click selects the subtree", {}, "-", "root", 0, "root child grandchild", "root", 1},
      {"plain click on a child replaces the selection", {"other"}, "other", "child", 0, "child grandchild", "child", 1},
      {"the same click again changes nothing", {"child", "grandchild"}, "child", "child", 0, "child grandchild", "child", 0},
      {"Alt alone is a plain click", {"other"}, "other", "root", 4, "root child grandchild", "root", 1},
      {"Ctrl adds the subtree, active stays", {"other"}, "other", "child", 2, "child grandchild other", "other", 1},
      {"Shift on a selected child deselects it, its ancestors and subtree",
       {"root", "child", "grandchild", "other"}, "root", "child", 1, "other", "other", 1},
      {"Shift+Ctrl makes the top selected ancestor active",
       {"root", "child", "grandchild"}, "grandchild", "grandchild", 3, "root child grandchild", "root", 1},
      {"Shift+Ctrl on an unselected row adds it first", {"other"}, "other", "child", 3, "child grandchild other", "child", 1},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one tree, so the selection, active object, undo list and changed flag left
    // by the case before are all put back first. The shown flags are not reset, so a case that
    // hides a row would disturb those after it.
    for (int o = 1; o <= ObjectCount; ++o) ObjectSelectedInGroup[std::size_t(o)][1] = 0;
    for (const std::string& name : c.selectedBefore) ObjectSelectedInGroup[std::size_t(Named(name))][1] = 1;
    GroupActiveObject[1] = std::string(c.activeBefore) == "-" ? 0 : Named(c.activeBefore);
    UndoSteps.clear();
    SceneModified = 0;
    // The flags above were written straight into the tables, so the box is redrawn to match them
    // before the click.
    DrawHierarchyBox(1);
    const int shift = c.shift == 1 ? ShiftKey : c.shift == 2 ? CtrlKey : c.shift == 3 ? (ShiftKey | CtrlKey)
                      : c.shift == 4 ? AltKey : 0;
    Click(c.clicked, shift);
    EXPECT_EQ(SelectedNames(), c.selectedAfter);
    EXPECT_EQ(ActiveName(), c.activeAfter);
    // An assertion rather than an expectation, because the next block reads UndoSteps[0], which
    // must exist. A wrong count therefore ends the whole test, not just this case.
    ASSERT_EQ(int(UndoSteps.size()), c.undoSteps);
    if (c.undoSteps > 0) {
      EXPECT_EQ(UndoSteps[0], "text 77");
      EXPECT_NE(SceneModified, 0);
    } else {
      EXPECT_EQ(SceneModified, 0);
    }
  }
}

// Shift has two effects, chosen by the row's state: a selected row is deselected, as in the table
// above, while an unselected one is hidden. Nothing is selected at the start here, so the second
// applies.
TEST_F(ClickTest, ShiftOnAnUnselectedRowHidesIt) {
  Click("other", ShiftKey);
  EXPECT_FALSE(Shown("other"));
  EXPECT_FALSE(Selected("other"));
  EXPECT_EQ(UndoSteps.size(), 1u);
}

// Root and grandchild are hidden and child is shown. The click shows root, goes down to child,
// finds it already shown and stops showing there, so grandchild stays hidden. The selection passes
// over hidden rows, which is why it ends as root and child only.
TEST_F(ClickTest, APlainClickOnAHiddenRowShowsTheHiddenOnesUpToTheFirstShown) {
  ObjectShownInGroup[std::size_t(Named("root"))][1] = 0;
  ObjectShownInGroup[std::size_t(Named("grandchild"))][1] = 0;
  DrawHierarchyBox(1);
  Click("root");
  EXPECT_TRUE(Shown("root"));
  EXPECT_TRUE(Shown("child"));
  EXPECT_FALSE(Shown("grandchild")) << "the walk stops showing at the first shown row";
  EXPECT_EQ(SelectedNames(), "root child");
}

// The click still selects the light and records its step; only the active object is withheld, so
// it stays at 0.
TEST_F(ClickTest, AParallelLightIsSelectedButNeverActive) {
  Click("lamp");
  EXPECT_TRUE(Selected("lamp"));
  EXPECT_EQ(ActiveName(), "-");
  EXPECT_EQ(UndoSteps.size(), 1u);
}

// The tree's queries over root (child (grandchild)), other, lamp.
TEST_F(ClickTest, TreeQueriesFollowSelectionAndVisibility) {
  const int root = Named("root"), child = Named("child"), grandchild = Named("grandchild"), other = Named("other");
  // List positions count from 1. From grandchild the query climbs to root at position 1, while a
  // top-level row answers with its own position.
  EXPECT_EQ(TopLevelPosition(ListPositionOfObject(grandchild)), 1);
  EXPECT_EQ(TopLevelPosition(ListPositionOfObject(other)), ListPositionOfObject(other));
  auto& selected = ObjectSelectedInGroup;
  auto& shown = ObjectShownInGroup;
  struct Case {
    const char* label;
    int rootState, childState, grandchildState;  // 0 shown, 1 shown and selected, 2 hidden, 3 hidden and selected
    bool groupSelected, visibleBelowRoot;
    // The expected object number, or 0 when the climb finds no selected ancestor it can reach.
    int topOfGrandchild;
  };
  // The climb from grandchild goes on past a selected parent to the highest one, so root and child
  // give root. A shown but unselected child ends it, giving 0 even though root is selected,
  // whereas a hidden unselected child is stepped over and root is found. A child that is both
  // hidden and selected still counts.
  const Case cases[] = {
      {"nothing selected", 0, 0, 0, false, true, 0},
      {"the child", 0, 1, 0, true, true, child},
      {"root and child", 1, 1, 0, true, true, root},
      {"root past an unselected child", 1, 0, 0, true, true, 0},
      {"root past a hidden child", 1, 2, 0, true, true, root},
      {"a hidden selected child only", 0, 3, 2, false, false, child},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [object, state] : {std::pair{root, c.rootState}, std::pair{child, c.childState},
                                        std::pair{grandchild, c.grandchildState}}) {
      // The state splits into two flags: below 2 is shown, and the odd values are selected. State
      // 3 thus gives shown 0 and selected 1.
      shown[std::size_t(object)][1] = state < 2 ? 1 : 0;
      selected[std::size_t(object)][1] = state == 1 || state == 3 ? 1 : 0;
    }
    // The question is asked of grandchild but answered for its whole tree, so a selected root
    // alone makes it true. The separate tree of other must stay unaffected.
    EXPECT_EQ(IsGroupSelected(grandchild), c.groupSelected);
    EXPECT_FALSE(IsGroupSelected(other));
    EXPECT_EQ(HasVisibleDescendant(ListPositionOfObject(root)), c.visibleBelowRoot);
    // Other is itself shown but has no children, so a row's own visibility does not count.
    EXPECT_FALSE(HasVisibleDescendant(ListPositionOfObject(other)));
    EXPECT_EQ(TopSelectedAncestor(grandchild), c.topOfGrandchild);
  }
}

// A click on a material icon picks that layer (a step of its own, the
// selection's), a double click on it opens the material editor.
TEST_F(ClickTest, AMaterialIconClickPicksTheLayerAndADoubleClickOpensTheEditor) {
  InitMaterialTables();
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int other = Named("other");
  MaterialLayerEntry entry;
  // Both layers go into slot 0, the first with material 1 and the second with material 2, so the
  // second icon must report layer index 2 and material 2.
  for (int material : {1, 2}) {
    entry.Material = material;
    ASSERT_TRUE(AppendMaterialLayerEntry(other, 0, entry));
  }
  // The hook's lambda captures nothing, so it can reach only a static counter. The counter is set
  // again on each run because a static keeps its value.
  static int opened = 0;
  opened = 0;
  SceneTreeHookTable.openMaterialEditor = [] { ++opened; };
  DrawHierarchyBox(1);
  DrawnRow row{};
  // HierarchyLastRow is the index of the last row, not a count, hence the inclusive bound.
  for (int s = 0; s <= HierarchyLastRow[1]; ++s)
    if (ObjectTreeRows[1][std::size_t(s)].RowObject == other) row = ObjectTreeRows[1][std::size_t(s)];
  const float x = float(MaterialIconLeft(row, 2) + 7), y = float(MaterialIconTop(row) + 7);
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, x, y);
  AusBoxFrame_MouseUp(1, ButtonLeft, 0, x, y);
  EXPECT_EQ(PickedLayerObject, other);
  EXPECT_EQ(PickedLayerSlot, 0);
  EXPECT_EQ(PickedLayerIndex, 2);
  EXPECT_EQ(PickedLayerMaterial, 2);
  EXPECT_EQ(SelectedNames(), "other");
  EXPECT_EQ(UndoSteps, (std::vector<std::string>{"text 77"}));
  EXPECT_EQ(opened, 0);
  // The double click is fed in as press, release and then the double-click event. The second press
  // already records its step, before the editor opens.
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, x, y);
  AusBoxFrame_MouseUp(1, ButtonLeft, 0, x, y);
  EXPECT_EQ(UndoSteps.size(), 2u) << "picking the same layer again is a step too";
  AusBoxFrame_DblClick(1, x, y);
  EXPECT_EQ(opened, 1);
  // The layers and materials are global, so they are cleared here to keep them from reaching the
  // next test.
  FreeAllMaterialLayers();
  InitMaterialTables();
}

TEST_F(ClickTest, TheMarkerCollapsesAndExpandsWithoutAnUndoStep) {
  // Row indexes start at 0 while list positions start at 1, so root is row 0 here and
  // ObjectTreeExpand[1] below. In that table 1 means expanded and 2 collapsed.
  const DrawnRow row = ObjectTreeRows[1][0];
  ASSERT_EQ(row.RowObject, Named("root"));
  const float x = float(row.MarkerLeft + HierarchyRowPitch() / 2);
  const float y = float(row.RowTop + HierarchyRowPitch() / 2);
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, x, y);
  AusBoxFrame_MouseUp(1, ButtonLeft, 0, x, y);
  EXPECT_EQ(ObjectTreeExpand[1][1], 2);
  EXPECT_EQ(HierarchyTotalRows[1], 3) << "root, other and lamp";
  EXPECT_EQ(ObjectTreeRows[1][1].RowObject, Named("other"));
  EXPECT_EQ(SelectedNames(), "");
  EXPECT_TRUE(UndoSteps.empty());
  // A double click on the marker of the collapsed row expands it and then
  // every collapsed row below it.
  ObjectTreeExpand[2][1] = 2;
  // Root is collapsed at this point and so is child, set by hand. The press expands root, and the
  // double click must then open child without folding root again.
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, x, y);
  AusBoxFrame_MouseUp(1, ButtonLeft, 0, x, y);
  AusBoxFrame_DblClick(1, x, y);
  EXPECT_EQ(ObjectTreeExpand[1][1], 1);
  EXPECT_EQ(ObjectTreeExpand[2][1], 1);
}

TEST_F(ClickTest, AHideIconPressClearsItsFlagWithAnUndoStep) {
  ObjectRecord& r = ObjectRecords[std::size_t(Named("other"))];
  r.HiddenInViewportRender = 1;
  r.HiddenInFinalRender = 1;
  DrawHierarchyBox(1);
  DrawnRow row{};
  for (int s = 0; s <= HierarchyLastRow[1]; ++s)
    if (ObjectTreeRows[1][std::size_t(s)].RowObject == Named("other")) row = ObjectTreeRows[1][std::size_t(s)];
  // Both positions are worked out while two icons are drawn and are used again after one is gone,
  // so the later presses land on exactly the same points.
  const int first = HideIconsLeft(1, row);
  const int second = first + UiCharWidth / 2 + 16;
  const float y = float(row.RowTop + 8);
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(second + 4), y);
  AusBoxFrame_MouseUp(1, ButtonLeft, 0, float(second + 4), y);
  EXPECT_EQ(r.HiddenInViewportRender, 1);
  EXPECT_EQ(r.HiddenInFinalRender, 0) << "the second icon clears the render flag";
  EXPECT_EQ(UndoSteps.size(), 1u);
  // With one flag left only the first icon exists.
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(second + 4), y);
  EXPECT_EQ(r.HiddenInViewportRender, 1);
  // The flag is checked before any release, so the icon acts on the press. The count of two below
  // also shows that the press on the empty second place left no step.
  AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(first + 4), y);
  EXPECT_EQ(r.HiddenInViewportRender, 0);
  EXPECT_EQ(UndoSteps.size(), 2u);
  EXPECT_EQ(SelectedNames(), "") << "a hide icon press selects nothing";
}

// The key editor's box 3: each object's entry as many rows high as it
// shows tracks (at least one).
TEST_F(ClickTest, AnEditorRowDragMarksTheRowsItPasses) {
  const int pitch = HierarchyRowPitch();
  const int root = Named("root"), child = Named("child"), grandchild = Named("grandchild");
  // Child and lamp keep no track count of their own here and still take one row each, which gives
  // eight rows in all.
  ObjectRecords[std::size_t(root)].ShownTrackCount = 2;
  ObjectRecords[std::size_t(grandchild)].ShownTrackCount = 3;
  ObjectRecords[std::size_t(Named("other"))].ShownTrackCount = 1;
  // Rows from the top: root 0-1, child 2, grandchild 3-5, other 6, lamp 7.
  auto y = [&](double row) { return 2 + int(row * pitch); };
  const struct {
    const char* label;
    // Distances in rows, where the fraction lies inside a row: with a pitch of 20, 1.2 becomes
    // pixel 2 + 24 = 26, in root's second row.
    double from, to;
    int scroll;
    bool childCollapsed;
    // List positions, each given once however many of its rows are touched. Dragging from 6.5 up
    // to 4.5 touches rows 4 to 6, which are grandchild and other, so 3 and 4. With child
    // collapsed, other moves up to row 3, so 2.5 to 3.5 gives 2 and 4, skipping 3. A scroll of two
    // puts row 2, the child, at the top.
    std::vector<int> positions;
  } cases[] = {
      {"inside root's second track", 1.2, 1.8, 0, false, {1}},
      {"root down into the grandchild", 0.5, 3.1, 0, false, {1, 2, 3}},
      {"dragged upwards", 6.5, 4.5, 0, false, {3, 4}},
      {"the whole box", -5, 40, 0, false, {1, 2, 3, 4, 5}},
      {"a collapsed row hides its subtree", 2.5, 3.5, 0, true, {2, 4}},
      {"scrolled by two rows", 0.2, 0.8, 2, false, {2}},
      {"below the last row", 9, 12, 0, false, {}},
  };
  for (const auto& c : cases) {
    ObjectTreeExpand[std::size_t(ListPositionOfObject(child))][3] = c.childCollapsed ? 2 : 1;
    HierarchyVScroll[3] = std::int16_t(c.scroll);
    // The band is passed with its upper edge first, so an upward drag is turned round here.
    // ApplyEditorRowDrag below takes the two ends in either order.
    EXPECT_EQ(RowPositionsInBand(3, std::min(y(c.from), y(c.to)), std::max(y(c.from), y(c.to))), c.positions)
        << c.label;
  }

  // The release hands the rows to the editor with the held keys as they
  // are; nothing to hand without rows or without the editor.
  ObjectTreeExpand[std::size_t(ListPositionOfObject(child))][3] = 1;
  HierarchyVScroll[3] = 0;
  static std::vector<std::pair<int, std::vector<int>>> handed;
  handed.clear();
  EXPECT_FALSE(ApplyEditorRowDrag(0, y(0.5), y(2.5)));
  // The hook gets a bare pointer and a count, so the positions are copied into a vector for the
  // comparison after the calls.
  SceneTreeHookTable.animEditorRowsDragged = [](int mode, const int* positions, int count) {
    handed.push_back({mode, std::vector<int>(positions, positions + count)});
  };
  // The band from row 2.5 up to 0.5 covers root and child, hence positions 1 and 2 for each of the
  // four key values.
  for (int keys : {0, 1, 2, 3}) EXPECT_TRUE(ApplyEditorRowDrag(keys, y(2.5), y(0.5)));
  // Rows 20 to 30 lie below the eight existing ones, so the hook is not called and the count stays
  // at four.
  EXPECT_FALSE(ApplyEditorRowDrag(0, y(20), y(30)));
  ASSERT_EQ(handed.size(), 4u);
  for (int keys = 0; keys < 4; ++keys) {
    EXPECT_EQ(handed[std::size_t(keys)].first, keys);
    EXPECT_EQ(handed[std::size_t(keys)].second, (std::vector<int>{1, 2}));
  }
}

TEST_F(ClickTest, TheWheelStaysWithinThePages) {
  ClearTree();
  std::vector<TreeRow> rows;
  for (int i = 0; i < 14; ++i) rows.push_back({"o" + std::to_string(i), 0});
  BuildTree(rows);
  RefreshHierarchyBox();
  ASSERT_EQ(HierarchyTotalRows[1], 14);
  const int page = HierarchyPageRows[1];
  // Thirty notches are more than fourteen rows need, so the scroll has to stop at its limit. With
  // a page of 10 rows that is 14 - 10 = 4, and the first row drawn is then object 5.
  for (int i = 0; i < 30; ++i) AusBoxFrame_MouseWheel(1, -120);
  EXPECT_EQ(HierarchyVScroll[1], 14 - page);
  EXPECT_EQ(ObjectTreeRows[1][0].RowObject, 14 - page + 1);
  for (int i = 0; i < 30; ++i) AusBoxFrame_MouseWheel(1, 120);
  EXPECT_EQ(HierarchyVScroll[1], 0);
}

}  // namespace
}  // namespace hv::testing
