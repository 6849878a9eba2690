// The viewports' pop-up menus: which context-menu entries are greyed,
// enabled or carry sub-menus for the selection at hand, and the header
// bar's view and display menus with their checks.

#include <algorithm>
#include <optional>
#include <string>

#include "animation/evaluation.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "frame_fixture.h"
#include "platform/system.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// The tests set up a scene by writing the object arrays directly, build a menu for it and compare
// the entries with what that scene should allow. Add appends an object to group 1, which
// ClearObjects makes the current group, and Context computes the facts, builds the context menu
// and returns its top level as a Menu. A Menu is a snapshot, so after a change to the scene
// Context has to be called again. For menus that are actually shown, a popup responder takes the
// place of the user.
class PopupMenuTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ClearObjects();
  }
  void TearDown() override {
    ClearObjects();
    SetPopupResponder(nullptr);
    // The hooks are globals, and tests install lambdas that refer to their own local variables, so
    // none may outlive its test.
    ViewportPlaybackRunning = ViewportMenuBlocked = HeaderMenuBlocked = nullptr;
    EndViewportGesture = nullptr;
    FrameTest::TearDown();
  }
  static void ClearObjects() {
    // Slots 0 to 10 are more than any test here fills. Add sets only the kind, the group flags and
    // the name, so the other fields have to be cleared here or they would carry over into the next
    // test.
    for (int o = 0; o <= 10; ++o) {
      ObjectKind[o] = 0;
      ObjectShownInGroup[o] = {};
      ObjectSelectedInGroup[o] = {};
      ObjectRecords[o] = ObjectRecord{};
      ObjectNurbs[o] = ObjectNurbsRecord{};
      ObjectHasSubSelection[o] = 0;
      ObjectGroupBits[o] = 0;
      ObjectGroupNames[o] = {};
      ObjectName[o].clear();
      LightMode[o] = 0;
    }
    ObjectCount = 0;
    GroupActiveObject = {};
    CurrentObjectGroup = 1;
    CurrentFrame = 0;
    AnySubSelection = 0;
    SelectionMode = 0;
    EditorMode = 1;
  }
  static int Add(int kind, bool selected, const std::string& name = "") {
    // Objects are numbered from 1, so the first one added lands in slot 1 and 0 can mean no
    // object.
    const int o = ++ObjectCount;
    ObjectKind[o] = std::int16_t(kind);
    ObjectShownInGroup[o][1] = 1;
    ObjectSelectedInGroup[o][1] = selected ? 1 : 0;
    ObjectName[o] = name.empty() ? "Object" + std::to_string(o) : name;
    return o;
  }

  // The top-level entries of the context menu, found by id or by the
  // sub-menu they carry.
  struct Menu {
    std::vector<MenuItemInfo> items;
    std::optional<MenuItemInfo> Item(int id) const {
      for (const MenuItemInfo& i : items)
        if (i.id == id) return i;
      return std::nullopt;
    }
    // Greyed and Enabled are both false for an id that is not in the menu, so neither is the plain
    // opposite of the other and a missing entry fails either check.
    bool Greyed(int id) const { return Item(id) && (Item(id)->flags & MenuGrayed); }
    bool Enabled(int id) const { return Item(id) && !(Item(id)->flags & MenuGrayed); }
    // The sub-menu whose entry text begins with the text.
    MenuHandle Sub(const std::string& text) const {
      // With a start position of 0, rfind only matches at the beginning, which makes this a prefix
      // test. The first match wins, and 0 means that no such sub-menu exists.
      for (const MenuItemInfo& i : items)
        if ((i.flags & MenuPopup) && i.text.rfind(text, 0) == 0) return i.subMenu;
      return 0;
    }
    int Popups() const {
      return int(std::count_if(items.begin(), items.end(), [](const MenuItemInfo& i) { return (i.flags & MenuPopup) != 0; }));
    }
  };
  Menu Context(int rowObject = 0) {
    // The previous menu is destroyed before the new one is built, so sub-menu handles taken from
    // an earlier Menu must not be used after another call. The last menu is left to the test,
    // which destroys handle_ at its end.
    if (handle_ != 0) DestroyMenu(handle_);
    handle_ = BuildViewportContextMenu(ComputeContextMenuFacts(rowObject));
    return Menu{ListMenuItems(handle_)};
  }
  static std::string Line(int line) {
    // The section is loaded on every call because LanguageTexts is a shared buffer that other code
    // may have filled with another section.
    LoadLanguageSection(197, 1, 34);
    return LanguageTexts[line];
  }
  static std::vector<int> Ids(MenuHandle menu) {
    std::vector<int> ids;
    // Entries with id 0 are left out, so the lists compared in the tests hold only the commands.
    for (const MenuItemInfo& i : ListMenuItems(menu))
      if (i.id != 0) ids.push_back(i.id);
    return ids;
  }
  MenuHandle handle_ = 0;
};

TEST_F(PopupMenuTest, NothingSelectedGreysTheSelectionEntries) {
  // The camera is present but not selected, so the scene is not empty and the greying comes from
  // the selection alone.
  Add(KindCamera, false);
  const Menu m = Context();
  for (int id : {198, 299, 200, 201, 202, 203, 204, 209, 213, 216, 217, 218})
    EXPECT_TRUE(m.Greyed(id)) << id;
  for (int id : {210, 211, 212, 219}) EXPECT_TRUE(m.Enabled(id)) << id;
  // Entries 201 and 204 are plain greyed commands here; with a selection they turn into sub-menus.
  EXPECT_EQ(m.Popups(), 0);
  EXPECT_FALSE(m.Item(214));
  EXPECT_FALSE(m.Item(215));
  // Without a row object the entries speak of the selection.
  EXPECT_EQ(m.Item(202)->text, Line(5) + " Selection\tDel");
  EXPECT_EQ(m.Item(204)->text, Line(7) + " of Selection");
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, AnAmbientLightCannotBeMovedButCanBeDuplicated) {
  const int light = Add(KindLight, true);
  LightMode[light] = 0;
  const Menu m = Context();
  for (int id : {198, 299, 200}) EXPECT_TRUE(m.Greyed(id)) << id;
  // Once it carries a sub-menu, the entry is looked up by its text and no longer by id 201.
  EXPECT_NE(m.Sub(Line(4)), 0);  // 201 with its mirror choices
  EXPECT_EQ(Ids(m.Sub(Line(4))), (std::vector<int>{220, 221, 222, 223}));
  EXPECT_EQ(Ids(m.Sub(Line(7))), (std::vector<int>{205, 206, 207, 208}));
  for (int id : {202, 203, 209}) EXPECT_TRUE(m.Enabled(id)) << id;
  EXPECT_TRUE(m.Greyed(216));
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, GroupingNeedsTwoMovableObjectsThatAreNoGridPlanes) {
  Add(0, true);
  Add(KindGridPlane, true);
  // Only the plain object counts towards grouping, one short of the two needed. Entry 198 is
  // content with it, and the third object added below brings the count to two.
  EXPECT_TRUE(Context().Greyed(216));
  EXPECT_TRUE(Context().Enabled(198));
  Add(0, true);
  EXPECT_TRUE(Context().Enabled(216));
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, TwoObjectsAtFrameZeroOfferTheBooleans) {
  Add(0, true);
  Add(0, true);
  Menu m = Context();
  const MenuHandle booleans = m.Sub(Line(25));
  ASSERT_NE(booleans, 0);
  EXPECT_EQ(Ids(booleans), (std::vector<int>{224, 225, 226, 227, 228, 229}));
  // The frame alone takes the sub-menu away; a plain greyed 218 stands in its place. A third
  // selected object at frame 0 has the same effect, so the booleans need exactly two.
  CurrentFrame = 4;
  m = Context();
  EXPECT_EQ(m.Sub(Line(25)), 0);
  EXPECT_TRUE(m.Greyed(218));
  CurrentFrame = 0;
  Add(0, true);
  EXPECT_TRUE(Context().Greyed(218));
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, AHierarchyRowNamesItsObject) {
  // An unselected object comes first so that the vase is number 2, and a menu that used object 1
  // by mistake would show the wrong name.
  Add(0, false);
  const int vase = Add(0, true, "Vase");
  GroupActiveObject[1] = vase;
  const Menu m = Context(vase);
  EXPECT_NE(m.Sub(Line(4) + " \"Vase\""), 0);
  EXPECT_EQ(m.Item(202)->text, Line(5) + " \"Vase\"");
  EXPECT_NE(m.Sub(Line(7) + " of \"Vase\""), 0);
  EXPECT_EQ(m.Item(209)->text, Line(12) + " \"Vase\"");
  // German puts a dash between the verb and the name. Line is called after the switch, so the
  // expected text is read under the same language code as the menu.
  LanguageCode = "D";
  const Menu german = Context(vase);
  EXPECT_EQ(german.Item(209)->text, Line(12) + " - \"Vase\"");
  // ClearObjects does not touch the language, so it is set back here for the tests that follow.
  LanguageCode = "GB";
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, ANurbsPatchOffersItsRowsColumnsAndLevels) {
  const int patch = Add(KindNurbsPatch, true);
  GroupActiveObject[1] = patch;
  ObjectNurbs[patch].Resolution = 3;
  Menu m = Context();
  MenuHandle nurbs = m.Sub(Line(24));
  ASSERT_NE(nurbs, 0);
  auto entries = ListMenuItems(nurbs);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(Ids(entries[0].subMenu), (std::vector<int>{240, 241, 242, 243}));
  EXPECT_EQ(Ids(entries[1].subMenu), (std::vector<int>{244, 245, 246, 247}));
  const auto levels = ListMenuItems(entries[2].subMenu);
  ASSERT_EQ(levels.size(), 16u);
  EXPECT_EQ(levels[0].text, "&0");
  EXPECT_EQ(levels[15].text, "15");
  // Resolution 3 corresponds to id 255, and the comparison also fails if any other level is
  // checked.
  for (const MenuItemInfo& level : levels)
    EXPECT_EQ((level.flags & MenuChecked) != 0, level.id == 255) << level.id;
  EXPECT_EQ(entries[3].id, 233);
  // A patch of type one has no rows to add on the left and right.
  ObjectNurbs[patch].Type = 1;
  m = Context();
  // The entries are listed again because the earlier sub-menu handles belonged to the menu Context
  // has just destroyed.
  entries = ListMenuItems(m.Sub(Line(24)));
  EXPECT_EQ(Ids(entries[0].subMenu), (std::vector<int>{242, 243}));
  EXPECT_EQ(Ids(entries[1].subMenu), (std::vector<int>{246, 247}));
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, SelectionGroupsOfTheActiveObjectAreListed) {
  const int mesh = Add(0, true, "Mesh");
  GroupActiveObject[1] = mesh;
  ObjectHasSubSelection[mesh] = 1;
  ObjectRecords[mesh].NamedGroupCount = 3;
  ObjectGroupNames[mesh][0] = "rim";
  ObjectGroupNames[mesh][1] = "top";
  ObjectGroupNames[mesh][2] = "foot";
  // The bits count groups from 1 while the names are stored from 0, so bit 2 belongs to "top" at
  // index 1. That leaves "rim" and "foot" for point selection.
  ObjectGroupBits[mesh] = 1u << 2;  // group 2 is a facet group
  AnySubSelection = 1;
  SelectionMode = 1;
  Menu m = Context();
  EXPECT_TRUE(m.Enabled(213));
  const MenuHandle select = m.Sub(Line(18));
  ASSERT_NE(select, 0);
  auto entries = ListMenuItems(select);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].text, Line(21) + "Mesh");
  EXPECT_TRUE(entries[0].flags & MenuGrayed);
  EXPECT_TRUE(entries[1].flags & MenuSeparator);
  EXPECT_EQ(entries[2].id, 500);
  EXPECT_EQ(entries[2].text, "\"rim\"");
  // The ids number the entries offered, not the groups: "foot" is the third group but the second
  // entry, hence 501.
  EXPECT_EQ(entries[3].id, 501);
  EXPECT_EQ(entries[3].text, "\"foot\"");
  const MenuHandle remove = m.Sub(Line(20));
  ASSERT_NE(remove, 0);
  EXPECT_EQ(Ids(remove), (std::vector<int>{531, 532, 533, 534}));
  // In facet selection only the facet group is offered.
  SelectionMode = 2;
  m = Context();
  EXPECT_EQ(m.Sub(Line(18)), 0);
  // Numbering starts again at 500 for the facet list, where it now means "top" instead of "rim".
  // An id can therefore only be read together with the selection mode.
  EXPECT_EQ(Ids(m.Sub(Line(19))), (std::vector<int>{500}));
  // Without a point or facet selection the groups can still be deleted.
  AnySubSelection = 0;
  m = Context();
  EXPECT_TRUE(m.Greyed(213));
  EXPECT_EQ(m.Sub(Line(19)), 0);
  EXPECT_NE(m.Sub(Line(20)), 0);
  DestroyMenu(handle_);
}

TEST_F(PopupMenuTest, TheMenuIsShownForItsOwnerUnlessAPlaybackOrAPressPreventsIt) {
  Add(0, true);
  MakeLayout(2);
  const WindowId owner = ViewportRecords[1].Window;
  int shown = 0, gestureEnds = 0;
  WindowId shownFor = 0;
  // The responder is called in place of a user's choice; returning 0 picks nothing, so no command
  // follows.
  SetPopupResponder([&](MenuHandle menu, PointI, WindowId window) {
    ++shown;
    shownFor = window;
    EXPECT_GT(GetMenuItemCount(menu), 20);
    return 0;
  });
  EndViewportGesture = [&] { ++gestureEnds; };
  ShowViewportContextMenu(owner);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(shownFor, owner);
  EXPECT_EQ(gestureEnds, 1);
  // A block stops the menu but comes after the gesture has been ended, so gestureEnds rises to 2
  // while shown stays 1.
  ViewportMenuBlocked = [] { return true; };
  ShowViewportContextMenu(owner);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(gestureEnds, 2);  // the drag state is still reset
  // Both hooks now return true. The playback check comes first and leaves before the gesture is
  // ended, so neither counter moves.
  ViewportPlaybackRunning = [] { return true; };
  ShowViewportContextMenu(owner);
  EXPECT_EQ(gestureEnds, 2);  // nothing at all
}

TEST_F(PopupMenuTest, ViewMenuChecksTheLayoutAndTheViewportsKind) {
  MakeLayout(11);
  const MenuHandle menu = BuildViewportViewMenu(2);
  const auto items = ListMenuItems(menu);
  ASSERT_EQ(items.size(), 9u);
  ASSERT_TRUE(items[0].flags & MenuPopup);
  const auto layouts = ListMenuItems(items[0].subMenu);
  std::vector<int> ids;
  for (const MenuItemInfo& l : layouts) {
    ids.push_back(l.id);
    EXPECT_TRUE(l.flags & MenuBitmap);
    // Layout n has the id 139 + n, so layout 11 is 150. The even ids fill the first column, and
    // the bar break at 141 starts the second.
    EXPECT_EQ((l.flags & MenuChecked) != 0, l.id == 150) << l.id;
    EXPECT_EQ((l.flags & MenuBarBreak) != 0, l.id == 141) << l.id;
  }
  EXPECT_EQ(ids, (std::vector<int>{140, 142, 144, 146, 148, 150, 141, 143, 145, 147, 149}));
  for (int kind = 0; kind <= 6; ++kind) {
    // The seven kinds follow from index 2 on with ids from 61. Viewport 2 of this layout shows
    // kind 2, so 63 is the checked one.
    EXPECT_EQ(items[2 + kind].id, 61 + kind);
    EXPECT_EQ((items[2 + kind].flags & MenuChecked) != 0, kind == 2) << kind;
  }
  DestroyMenu(menu);
}

TEST_F(PopupMenuTest, DisplayMenuChecksTheViewportsOptions) {
  MakeLayout(11);
  ViewportRecord& r = ViewportRecords[1];
  r.DisplayMode = 1;
  r.Lines = 2;
  r.Normals = 1;
  ViewportBitmapFile[1] = "wall.png";
  // For an id that is not in the menu the state is -1, which has every bit set. Absence must
  // therefore be tested by equality and not through a flag.
  auto state = [](MenuHandle m, int id) { return GetMenuState(m, id, MenuByCommand); };
  MenuHandle menu = BuildViewportDisplayMenu(1);
  EXPECT_EQ(state(menu, 74), -1);  // no "no lines" in a wireframe mode
  EXPECT_TRUE(state(menu, 75) & MenuChecked);
  EXPECT_FALSE(state(menu, 76) & MenuChecked);
  EXPECT_TRUE(state(menu, 69) & MenuChecked);
  EXPECT_TRUE(state(menu, 77) & MenuChecked);
  EXPECT_NE(GetMenuString(menu, 82, MenuByCommand).find("'wall.png'"), std::string::npos);
  DestroyMenu(menu);

  r.DisplayMode = 3;
  // Lines still holds 2 from above, so 74 being checked instead of 75 shows that a shaded mode
  // goes by ShadedLines.
  r.ShadedLines = 0;
  menu = BuildViewportDisplayMenu(1);
  EXPECT_TRUE(state(menu, 74) & MenuChecked);
  EXPECT_FALSE(state(menu, 75) & MenuChecked);
  EXPECT_TRUE(state(menu, 71) & MenuChecked);
  DestroyMenu(menu);

  SetScreenColourBits(8);
  menu = BuildViewportDisplayMenu(1);
  EXPECT_TRUE(state(menu, 83) & MenuGrayed);
  DestroyMenu(menu);
  // The colour depth is global and TearDown does not reset it.
  SetScreenColourBits(32);
}

TEST_F(PopupMenuTest, HeaderMenuOpensBelowItsButtonForTheMainWindow) {
  MakeLayout(11);
  BuildViewportHeaders(1);
  const int button = ViewportRecords[3].DisplayButton;
  ASSERT_NE(button, 0);
  PointI at{};
  WindowId owner = 0;
  std::uint8_t openWhileShown = 0;
  SetPopupResponder([&](MenuHandle, PointI point, WindowId window) {
    at = point;
    owner = window;
    // Read inside the responder, because the flag is 255 only while the menu is up and is back to
    // 0 once the call returns.
    openWhileShown = GadgetMenuOpen;
    return 0;
  });
  ShowViewportDisplayMenu(3);
  EXPECT_EQ(owner, MainWindow);
  EXPECT_EQ(openWhileShown, 255);
  EXPECT_EQ(GadgetMenuOpen, 0);
  // The menu opens one pixel below the button's lower left corner, converted from window to screen
  // coordinates.
  const PointI corner = ClientToScreen(MainWindow, PointI{GadgetLeft[button], GadgetBottom[button] + 1});
  EXPECT_EQ(at.x, corner.x);
  EXPECT_EQ(at.y, corner.y);
  // Nothing while a render runs.
  HeaderMenuBlocked = [] { return true; };
  // Cleared so that a 0 afterwards proves the responder was not called again.
  owner = 0;
  ShowViewportViewMenu(3);
  EXPECT_EQ(owner, 0);
  BuildViewportHeaders(0);
}

}  // namespace
}  // namespace hv::testing
