// The hierarchy box display: the rows it counts and scrolls to, and the
// decorations of a small tree read back by pixel.
#include "tree_fixture.h"

#include <array>

#include "materials/layers.h"
#include "materials/material_table.h"
#include "platform/system.h"
#include "scenetree/row_decorations.h"
#include "ui/gadget_host.h"

namespace hv::testing {
namespace {

// Draws hierarchy boxes into a 300 x 200 memory bitmap and checks them through row tables and
// single pixels. BuildVisibleRows settles expansion, row totals and scroll place, then
// DrawHierarchyBoxInto paints the page and records in ObjectTreeRows where each drawn row lies.
// The tests take their pixel positions from those records, so they must draw before they look up a
// row. Box numbers index the shared tables, and the tests count the objects of BuildTree from 1 in
// list order.
class BoxTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    bitmap_ = CreateBitmap(300, 200);
    dc_ = CreateBitmapDc(bitmap_);
  }
  // Takes things down in the reverse order of SetUp: the device context goes before the bitmap it
  // draws into, and the base fixture last.
  void TearDown() override {
    DeleteDc(dc_);
    DeleteObject(bitmap_);
    TreeTest::TearDown();
  }
  // Builds box 1 with a page of ten rows and, by the final 0, no object to reveal.
  void Draw() {
    BuildVisibleRows(1, 10, 0);
    DrawHierarchyBoxInto(1, dc_, 300, 200);
  }
  // Searches only the slots filled by the last drawing of box 1. An object's group rows carry its
  // number too, so the first match is taken. If the name is missing, the failure is recorded and
  // slot 0 is returned merely because a reference is needed; later checks then look at the wrong
  // row.
  const DrawnRow& RowOf(const std::string& name) {
    for (int s = 0; s <= HierarchyLastRow[1]; ++s)
      if (ObjectTreeRows[1][std::size_t(s)].RowObject == Named(name)) return ObjectTreeRows[1][std::size_t(s)];
    ADD_FAILURE() << name << " not drawn";
    return ObjectTreeRows[1][0];
  }
  Colour At(int x, int y) { return GetPixel(dc_, x, y); }
  // Half the side of the marker's square, with the character width first rounded up to an even
  // number: widths 7 and 8 both give 4.
  static int Half() { return ((UiCharWidth + 1) / 2 * 2) / 2; }

  Handle bitmap_ = 0;
  Handle dc_ = 0;
};

// The expand state is 0 for a leaf, 1 for expanded and 2 for collapsed, kept for each object and
// box. Here a, a1, deep, b and c are objects 1 to 5.
TEST_F(BoxTest, CollapsedRowsHideTheirSubtreeAndRevealOpensThem) {
  BuildTree({{"a", 0}, {"a1", 1}, {"deep", 2}, {"b", 0}, {"c", 0}});
  BuildVisibleRows(1, 10, 0);
  EXPECT_EQ(ObjectTreeExpand[1][1], 1) << "a row with children starts expanded";
  EXPECT_EQ(ObjectTreeExpand[3][1], 0) << "a leaf has no state";
  EXPECT_EQ(HierarchyTotalRows[1], 5);
  ObjectTreeExpand[1][1] = 2;
  // Nested a1 is collapsed as well, so that revealing deep later has to open two levels. With a
  // closed only a, b and c count.
  ObjectTreeExpand[2][1] = 2;
  BuildVisibleRows(1, 10, 0);
  EXPECT_EQ(HierarchyTotalRows[1], 3);
  EXPECT_EQ(NextShownPosition(1, 1), 4) << "a collapsed row is followed by its next sibling";
  BuildVisibleRows(1, 2, Named("deep"));
  EXPECT_EQ(ObjectTreeExpand[1][1], 1);
  EXPECT_EQ(ObjectTreeExpand[2][1], 1);
  EXPECT_EQ(HierarchyVScroll[1], 2) << "deep's row at the top";
  // c is row 4 counted from 0, but five rows on a page of two allow a scroll of at most 5 - 2 = 3.
  BuildVisibleRows(1, 2, Named("c"));
  EXPECT_EQ(HierarchyVScroll[1], 3) << "limited so that the last page is full";
}

// NamedGroupCount decides the number of group rows: two objects and three groups make 5 in box 1,
// while box 4 counts the two objects alone.
TEST_F(BoxTest, GroupRowsFollowTheirObjectInTheMainBoxOnly) {
  BuildTree({{"m", 0}, {"n", 0}});
  ObjectRecords[1].NamedGroupCount = 3;
  ObjectGroupNames[1][0] = "g1";
  BuildVisibleRows(1, 10, 0);
  EXPECT_EQ(HierarchyTotalRows[1], 5);
  BuildVisibleRows(4, 10, 0);
  EXPECT_EQ(HierarchyTotalRows[4], 2);
  // The bit's position is the box number. The total drops from 5 to 3, not to 2, so one row for
  // the groups is still counted.
  ObjectFlagBits[1] = 1 << 1;  // collapsed in box 1
  BuildVisibleRows(1, 10, 0);
  EXPECT_EQ(HierarchyTotalRows[1], 3);
  // Put back so that neither the group count nor the collapse bit reaches a later test.
  ObjectRecords[1].NamedGroupCount = 0;
  ObjectFlagBits[1] = 0;
}

TEST_F(BoxTest, MarkersShowMinusExpandedPlusCollapsedAndNoneForLeaves) {
  BuildTree({{"a", 0}, {"a1", 1}, {"b", 0}, {"b1", 1}, {"c", 0}});
  ObjectTreeExpand[3][1] = 2;  // b collapsed
  Draw();
  const Colour ink = GetSystemColour(ColourWindowText);
  const Colour line = GetSystemColour(ColourHighlight);
  const Colour window = GetSystemColour(ColourWindow);
  const int pitch = HierarchyRowPitch();
  const DrawnRow& a = RowOf("a");
  const DrawnRow& b = RowOf("b");
  const DrawnRow& c = RowOf("c");
  // The marker is centred in a cell one row pitch wide. a, b and c are all at the top level, so
  // this one cx serves the three rows.
  const int cx = a.MarkerLeft + pitch / 2;
  const int ay = a.RowTop + pitch / 2;
  const int by = b.RowTop + pitch / 2;
  EXPECT_EQ(At(cx - 2, ay), ink) << "minus";
  EXPECT_EQ(At(cx, ay - 2), window) << "no plus stroke on an expanded row";
  EXPECT_EQ(At(cx, by - 2), ink) << "plus stroke on a collapsed row";
  EXPECT_EQ(At(cx - Half(), ay), ShadowTint()) << "the marker's square";
  // The leaf c has no marker: its connector starts at the marker centre.
  const int cy = c.RowTop + pitch / 2;
  EXPECT_EQ(At(cx - Half(), cy), window);
  EXPECT_EQ(At(cx + 1, cy), line);
  // a's sibling line skips nothing between a and b but a's child row;
  // b's line to c runs past the collapsed b1, which is not drawn.
  EXPECT_EQ(At(cx, ay + Half() + 2), line);
  // Two pixels past the half side lies just below the square, where only the sibling line can
  // show.
  EXPECT_EQ(At(cx, by + Half() + 2), line);
  EXPECT_EQ(c.RowTop, b.RowTop + pitch) << "b1 takes no row";
  // a's first-child line at the icon's middle.
  EXPECT_EQ(At(a.IconLeft + 8, ay + pitch / 2 + 2), line);
}

TEST_F(BoxTest, ARowWhosePreviousSiblingIsAboveThePageDrawsUpToTheTop) {
  BuildTree({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}});
  BuildVisibleRows(1, 2, 0);
  // Scrolled after the rows were built, so a and b lie above the page and c becomes the first
  // drawn row. The bitmap height passed next holds the top margin of 2 and exactly two rows.
  HierarchyVScroll[1] = 2;
  DrawHierarchyBoxInto(1, dc_, 300, 2 + 2 * HierarchyRowPitch());
  const DrawnRow& c = RowOf("c");
  EXPECT_EQ(c.RowTop, 2);
  const int cx = c.MarkerLeft + HierarchyRowPitch() / 2;
  EXPECT_EQ(At(cx, 1), GetSystemColour(ColourHighlight)) << "through the top margin";
  EXPECT_EQ(HierarchyLastRow[1], 1);
}

// Being shown is what gives a row its highlight bar: "marked" has nothing set, and "hidden" loses
// the bar once its shown flag is cleared. Selection turns the bar black, and the active object is
// selected here too. The statistics still count the hidden object.
TEST_F(BoxTest, BarsAndTextFollowTheRowState) {
  BuildTree({{"active", 0}, {"selected", 0}, {"marked", 0}, {"hidden", 0}});
  ObjectSelectedInGroup[1][1] = ObjectSelectedInGroup[2][1] = 1;
  GroupActiveObject[1] = 1;
  ObjectShownInGroup[4][1] = 0;
  Draw();
  auto barStart = [&](const std::string& name) {
    const DrawnRow& r = RowOf(name);
    // The bar is as high as a text line and centred in the row: a pitch of 18 and a line of 13
    // give (18 - 13 + 1) / 2 = 3. The max keeps the offset from going negative when the text is
    // taller than the row.
    const int y0 = r.RowTop + std::max(0, (HierarchyRowPitch() - UiLineHeight + 1) / 2);
    return At(r.NameLeft + UiCharWidth / 2 + 1, y0);
  };
  EXPECT_EQ(barStart("active"), Rgb(0, 0, 0));
  EXPECT_EQ(barStart("selected"), Rgb(0, 0, 0));
  EXPECT_EQ(barStart("marked"), GetSystemColour(ColourHighlight));
  EXPECT_EQ(barStart("hidden"), GetSystemColour(ColourWindow)) << "a plain row has no bar";
  EXPECT_EQ(SidePanelStatistics.Objects, 4);
  EXPECT_EQ(SidePanelStatistics.SelectedObjects, 2);
}

// The key editor's box shows the rows of the objects selected in the
// editor as selected, whatever the scene's own selection is.
std::array<bool, 8> g_editorSelected{};
// A plain function reading a global, since the hook is a function pointer and cannot carry
// captures. Numbers outside 0 to 7 count as not selected instead of reading past the array.
bool EditorSelected(int object) { return object >= 0 && object < 8 && g_editorSelected[std::size_t(object)]; }

TEST_F(BoxTest, TheKeyEditorBoxShowsTheEditorsSelection) {
  BuildTree({{"first", 0}, {"second", 0}, {"third", 0}});
  ObjectSelectedInGroup[1][1] = 1;  // selected in the scene only
  g_editorSelected = {};
  g_editorSelected[std::size_t(Named("second"))] = g_editorSelected[std::size_t(Named("third"))] = true;
  const auto barStart = [&](const std::string& name) {
    for (int s = 0; s <= HierarchyLastRow[3]; ++s) {
      const DrawnRow& r = ObjectTreeRows[3][std::size_t(s)];
      // Group rows share their object's number, so they are skipped by RowGroup. RowOf cannot be
      // used here because it reads box 1.
      if (r.RowObject != Named(name) || r.RowGroup != 0) continue;
      const int y0 = r.RowTop + std::max(0, (HierarchyRowPitch() - UiLineHeight + 1) / 2);
      return At(r.NameLeft + UiCharWidth / 2 + 1, y0);
    }
    ADD_FAILURE() << name << " not drawn";
    return Colour{};
  };
  const Colour window = GetSystemColour(ColourWindow);
  struct Case {
    bool hooked;
    Colour first, second, third;
  };
  // Without the hook no row has a bar, not even "first", so the box does not fall back on the
  // scene's selection.
  for (const Case& c : {Case{true, window, Rgb(0, 0, 0), Rgb(0, 0, 0)}, Case{false, window, window, window}}) {
    SceneTreeHookTable.animEditorObjectSelected = c.hooked ? EditorSelected : nullptr;
    BuildVisibleRows(3, 10, 0);
    DrawHierarchyBoxInto(3, dc_, 300, 200);
    EXPECT_EQ(barStart("first"), c.first) << "hooked " << c.hooked;
    EXPECT_EQ(barStart("second"), c.second) << "hooked " << c.hooked;
    EXPECT_EQ(barStart("third"), c.third) << "hooked " << c.hooked;
  }
  SceneTreeHookTable.animEditorObjectSelected = nullptr;
}

// The second argument of KindIconIndex is 0 for the object's own row and otherwise the number of
// one of its groups.
TEST_F(BoxTest, KindIconsByKindAndFlags) {
  BuildTree({{"mesh", 0}, {"cam", 0}, {"lamp", 0}, {"bone", 0}, {"fire", 0}, {"sd", 0}});
  ObjectKind[2] = KindCamera;
  ObjectKind[3] = KindLight;
  ObjectRecords[4].BoneKind = 1;
  ObjectKind[5] = 3;
  ObjectRecords[5].FireObject = 1;
  ObjectRecords[6].SubdivisionOn = 1;
  ObjectUvFlags[6] = 1;
  EXPECT_EQ(KindIconIndex(1, 0), IconMesh);
  EXPECT_EQ(KindIconIndex(2, 0), IconCamera);
  EXPECT_EQ(KindIconIndex(3, 0), IconLight);
  EXPECT_EQ(KindIconIndex(4, 0), IconBone);
  EXPECT_EQ(KindIconIndex(5, 0), IconFire);
  EXPECT_EQ(KindIconIndex(6, 0), IconSubdividedUv);
  // Bit 2 marks group 2 as a facet group; group 1, whose bit is clear, gets the point icon.
  ObjectGroupBits[1] = 1u << 2;
  EXPECT_EQ(KindIconIndex(1, 1), IconPointGroup);
  EXPECT_EQ(KindIconIndex(1, 2), IconFacetGroup);
  ObjectGroupBits[1] = 0;
  ObjectUvFlags[6] = 0;
}

TEST_F(BoxTest, GroupRowsAreDisabledAtAnAnimationFrameAndLoseThePick) {
  BuildTree({{"m", 0}});
  SelectionMode = 1;
  EXPECT_TRUE(IsGroupRowEnabled(1, 1));
  // Static, so that the captureless lambda below can read it.
  static int frame = 0;
  frame = 5;
  SceneTreeHookTable.currentFrame = [] { return frame; };
  PickedGroupObject = 1;
  PickedGroup = 1;
  EXPECT_FALSE(IsGroupRowEnabled(1, 1));
  // IsGroupRowEnabled is more than a query: when it refuses the row at frame 5, it also drops the
  // picked group's object.
  EXPECT_EQ(PickedGroupObject, 0);
}

TEST_F(BoxTest, ADialogBoxRangesItsHorizontalBarByTheWidestRowAndScrollsWithIt) {
  BuildTree({{"a rather long object name for a narrow box", 0}, {"b", 0}});
  const WindowId form = OpenForm(8, "Picker", 0, 0, 400, 300, FormMainStyle, 0, 0);
  CreateDialogHierarchyBox(4, form, 0, 0, 60, 5 * HierarchyRowPitch() + 6, 5, 0);
  ASSERT_NE(HierarchyBoxFrames[4], 0u);
  ASSERT_NE(AusBoxHScroll[4], 0u);
  EXPECT_TRUE(ControlVisible(AusBoxHScroll[4]));
  EXPECT_FALSE(ControlVisible(AusBoxVScroll[4])) << "two rows fit the page";
  const ScrollSettings bar = GetScrollSettings(AusBoxHScroll[4]);
  const int frameWidth = ControlRect(HierarchyBoxFrames[4]).Width();
  EXPECT_EQ(bar.largeStep, 2 * UiCharWidth);
  // A scroll bar's thumb stops at maximum - largeStep + 1, which here is exactly the hidden width.
  // With a step of 16, content of 300 and a frame of 60, the maximum is 255 and the furthest
  // scroll 240.
  EXPECT_EQ(bar.maximum, bar.largeStep + (HierarchyContentWidth[4] - frameWidth) - 1);
  AusBoxHScroll_HScroll(4, 10);
  EXPECT_EQ(HierarchyHScroll[4], 10);
  // A short name fits: the bar goes and the box is no longer scrolled.
  ObjectName[1] = "a";
  // The width is measured again after the rename; the earlier scroll of 10 must go back to 0, or
  // the row would stay shifted with no bar to return it.
  UpdateHierarchyHScroll(4);
  EXPECT_FALSE(ControlVisible(AusBoxHScroll[4]));
  EXPECT_EQ(HierarchyHScroll[4], 0);
  DestroyDialogHierarchyBox(4);
  EXPECT_EQ(HierarchyBoxFrames[4], 0u);
  EXPECT_EQ(AusBoxHScroll[4], 0u);
}

// A material with a thumbnail shows its own icon; in the material
// editor's box the row of an object it cannot edit shows it greyed, and
// the named groups have rows of their own.
TEST_F(BoxTest, AMaterialsOwnIconShowsAndGreysOnADisabledRow) {
  InitMaterialTables();
  ASSERT_TRUE(AddMaterial(0));
  MaterialRecords[1].HasThumbnail = 1;
  // Three bytes a pixel, filled with a strong red, so that a greyed copy can be told from the
  // original by its equal channels.
  for (std::size_t k = 0; k < MaterialIconBytes; k += 3) {
    MaterialIcon[1][k] = 200;
    MaterialIcon[1][k + 1] = MaterialIcon[1][k + 2] = 0;
  }
  BuildTree({{"plain", 0}, {"null", 0}});
  ObjectRecords[2].IsNullObject = 1;
  ObjectRecords[1].NamedGroupCount = 1;
  ObjectGroupNames[1][0] = "faces";
  ObjectGroupBits[1] = 1u << 1;
  MaterialLayerEntry entry;
  entry.Material = 1;
  ASSERT_TRUE(AppendMaterialLayerEntry(1, 0, entry));
  ASSERT_TRUE(AppendMaterialLayerEntry(2, 0, entry));
  Draw();
  const DrawnRow& plain = RowOf("plain");
  EXPECT_EQ(At(MaterialIconLeft(plain, 1) + 7, MaterialIconTop(plain) + 7), Rgb(200, 0, 0));

  // The dialog id must be set while box 2 is built and drawn, as it makes the box act as the
  // material editor's. It returns to 0 before the checks.
  CurrentDialogId = MaterialEditorDialogId;
  BuildVisibleRows(2, 10, 0);
  EXPECT_EQ(HierarchyTotalRows[2], 3) << "plain, its group and null";
  DrawHierarchyBoxInto(2, dc_, 300, 200);
  CurrentDialogId = 0;
  const DrawnRow* null = nullptr;
  for (int r = 0; r <= HierarchyLastRow[2]; ++r)
    if (ObjectTreeRows[2][std::size_t(r)].RowObject == 2) null = &ObjectTreeRows[2][std::size_t(r)];
  ASSERT_NE(null, nullptr);
  const Colour grey = At(MaterialIconLeft(*null, 1) + 7, MaterialIconTop(*null) + 7);
  EXPECT_EQ(RedOf(grey), GreenOf(grey));
  EXPECT_EQ(GreenOf(grey), BlueOf(grey));
  // Black has equal channels as well, so this shows that an icon was really drawn there.
  EXPECT_GT(RedOf(grey), 0);
  // The layers, group bits and material tables are shared by all tests, so they are emptied again
  // here.
  FreeAllMaterialLayers();
  ObjectGroupBits[1] = 0;
  InitMaterialTables();
}

}  // namespace
}  // namespace hv::testing
