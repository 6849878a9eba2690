// The three menu bars, the table from toolbar commands to menu items, and
// the recent-project list at the end of the File pop-up.

#include <algorithm>
#include <set>
#include <string>

#include "app/menu_bar.h"
#include "app/startup.h"
#include "frame_fixture.h"

namespace hv::testing {
namespace {

// Checks the menus by reading them back from the built bars, so the tests compare what a user
// would see with the globals that feed it. Each test starts with an empty recent list, sets the
// globals it needs and then calls BuildMenuBar, since the bar takes its state from them at that
// moment. The recent-list tests go on through AddRecentFile or RebuildRecentFileMenu, which change
// the File pop-up in place.
class MenuBarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The highest slot shown, not a number of entries: 5 shows slots 0 to 5, six items.
    RecentCount = 5;
    RecentProjects = {};
    ShowAsBox = 0;
    ProjectHasName = 0;
    BitmapPaths = {};
  }
  void TearDown() override {
    DestroyMenuBars();
    RecentProjects = {};
    // The count is a global that outlives the fixture, and one test raises it to 40.
    RecentCount = 5;
    FrameTest::TearDown();
  }
  static std::vector<MenuItemInfo> FileItems() { return ListMenuItems(FileMenu); }
  // The texts of the recent items, in menu order.
  static std::vector<std::string> RecentTexts() {
    std::vector<std::string> texts;
    const auto items = FileItems();
    // The fixed items end just before FirstRecentItemPosition, so whatever follows in the pop-up
    // belongs to the list.
    for (std::size_t i = FirstRecentItemPosition; i < items.size(); ++i) texts.push_back(items[i].text);
    return texts;
  }
  static std::set<int> IdsOf(MenuHandle bar) {
    std::set<int> ids;
    // The walk goes into the pop-ups as well; an item without an id is left out, and an id found
    // twice counts once.
    for (const MenuLine& line : ListMenuLines(bar))
      if (line.item.id != 0) ids.insert(line.item.id);
    return ids;
  }
};

TEST_F(MenuBarTest, MainBarHasItsSixPopUpsAndIsAttached) {
  BuildMenuBar();
  EXPECT_EQ(FormMenu(MainFormNumber), MainMenuBar);
  const auto top = ListMenuItems(MainMenuBar);
  ASSERT_EQ(top.size(), 6u);
  const std::vector<MenuHandle> popups = {FileMenu, ModeMenu, RenderMenu, EditorsMenu, ObjectsMenu, HelpMenu};
  for (std::size_t i = 0; i < top.size(); ++i) {
    // Comparing handles by index pins the order of the pop-ups as well as their presence.
    EXPECT_EQ(top[i].subMenu, popups[i]);
    EXPECT_NE(top[i].text, "---");
    EXPECT_FALSE(top[i].text.empty());
  }
  // Ten items and six separators before the list; no recent items yet.
  EXPECT_EQ(GetMenuItemCount(FileMenu), FirstRecentItemPosition);
  EXPECT_EQ(GetMenuItemCount(RenderMenu), 4);
  EXPECT_NE(GetMenuString(HelpMenu, MenuItemAbout, MenuByCommand).find(ProgramTitleText), std::string::npos);
  // Every item text came from the language file.
  for (const MenuLine& line : ListMenuLines(MainMenuBar)) {
    // Separators and picture items carry no text from the language file, so only the others are
    // held to it.
    if (!(line.item.flags & (MenuSeparator | MenuBitmap))) {
      EXPECT_NE(line.item.text, "---") << line.item.id;
    }
  }
}

TEST_F(MenuBarTest, ToolbarCommandsStandForTheirItems) {
  BuildMenuBar();
  int mapped = 0;
  for (int command = 1001; command <= 1047; ++command)
    if (MenuItemOfCommand[command] != 0) ++mapped;
  // 1001 to 1047 are 47 commands; the three checked next map to 0, which leaves 44.
  EXPECT_EQ(mapped, 44);
  for (int command : {1007, 1012, 1024}) EXPECT_EQ(MenuItemOfCommand[command], 0) << command;
  const std::set<int> ids = IdsOf(MainMenuBar);
  const std::set<int> extrude = IdsOf(ExtrudeEditorMenuBar), lathe = IdsOf(LatheEditorMenuBar);
  for (int command = 1001; command <= 1047; ++command) {
    const int item = MenuItemOfCommand[command];
    // 49 and 50 head the picture sub-menus; 14 and 16 have no item.
    if (item == 0 || item == 14 || item == 16 || item == 49 || item == 50) continue;
    // An item may sit on just one of the three bars: 108, for one, is on the lathe bar but not on
    // the extrude bar.
    EXPECT_TRUE(ids.count(item) || extrude.count(item) || lathe.count(item)) << command;
  }
  EXPECT_EQ(MenuItemOfCommand[1035], MenuItemOpen);
  EXPECT_EQ(MenuItemOfCommand[1037], MenuItemPrimitives);
  EXPECT_EQ(MenuItemOfCommand[1045], ProfileItem108);
  // The undo and redo lists exist only as commands.
  EXPECT_EQ(MenuItemOfCommand[1041], 14);
  EXPECT_EQ(MenuItemOfCommand[1042], 16);
  EXPECT_FALSE(ids.count(14));
  EXPECT_FALSE(ids.count(16));
  EXPECT_FALSE(InjectMenuChoice(MainFormNumber, 14));
}

TEST_F(MenuBarTest, ShowAsBoxIsCheckedWhenSet) {
  ShowAsBox = 1;
  BuildMenuBar();
  EXPECT_EQ(GetMenuState(ModeMenu, MenuItemShowAsBox, MenuByCommand) & MenuChecked, MenuChecked);
  ShowAsBox = 0;
  // The check mark is read after a second build, which must leave a ModeMenu without the mark of
  // the first.
  BuildMenuBar();
  EXPECT_EQ(GetMenuState(ModeMenu, MenuItemShowAsBox, MenuByCommand) & MenuChecked, 0);
}

TEST_F(MenuBarTest, PrimitivesSubMenuHasThreeColumnsOfPictures) {
  BuildMenuBar();
  int position = -1;
  const auto objects = ListMenuItems(ObjectsMenu);
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].subMenu == PrimitivesMenu) position = int(i);
  // Position stays -1 if no item opens the pop-up; the ASSERT then ends the test before it is used
  // as an index.
  ASSERT_EQ(position, 3);
  EXPECT_FALSE(objects[position].text.empty());
  const auto items = ListMenuItems(PrimitivesMenu);
  std::vector<int> ids, breaks;
  for (const MenuItemInfo& item : items) {
    if (item.flags & MenuSeparator) continue;
    EXPECT_TRUE(item.flags & MenuBitmap) << item.id;
    ids.push_back(item.id);
    if (item.flags & MenuBarBreak) breaks.push_back(item.id);
  }
  EXPECT_EQ(ids, (std::vector<int>{121, 122, 123, 124, 125, 126, 127, 128, 129}));
  // A break starts a new column at its item, so the nine pictures split into 121 to 123, 124 to
  // 126 and 127 to 129.
  EXPECT_EQ(breaks, (std::vector<int>{124, 127}));
  // A separator between the items of a column, none before a break.
  EXPECT_EQ(items.size(), 9u + 6u);
  const auto analytic = ListMenuItems(AnalyticMenu);
  EXPECT_EQ(analytic.size(), 4u + 3u);
}

TEST_F(MenuBarTest, ProfileEditorBarsShareTheirIds) {
  BuildMenuBar();
  EXPECT_EQ(GetMenuItemCount(ExtrudeEditorMenuBar), 3);
  EXPECT_EQ(GetMenuItemCount(LatheEditorMenuBar), 3);
  const std::set<int> extrude = IdsOf(ExtrudeEditorMenuBar), lathe = IdsOf(LatheEditorMenuBar);
  // The bars differ only in 103, found here alone, and in 104 and 108, found on the lathe bar
  // alone.
  EXPECT_EQ(extrude, (std::set<int>{100, 101, 107, 102, 103, 105, 92, 106}));
  EXPECT_EQ(lathe, (std::set<int>{100, 101, 107, 108, 102, 104, 105, 92, 106}));
  const std::string about = GetMenuString(ExtrudeEditorMenuBar, ProfileItemAbout, MenuByCommand);
  EXPECT_EQ(about.substr(about.size() - 3), "...");
}

TEST_F(MenuBarTest, RecentItemsAreShortenedByTheMiddle) {
  const std::string path(50, 'p');
  const std::string text = RecentItemText(0, path, 40);
  ASSERT_EQ(text.size(), 40u);
  const std::string whole = "&1 " + path;
  EXPECT_EQ(text.substr(0, 6), whole.substr(0, 6));
  EXPECT_EQ(text.substr(6, 3), "...");
  // The number prefix counts towards the limit: "&1 " and 50 characters make 53, of which 6 at the
  // front, 3 dots and the last 31 make 40. The 16 characters between are dropped.
  EXPECT_EQ(text.substr(9), whole.substr(whole.size() - 31));
  // Slots count from 0 and labels from 1, so slot 3 shows "&4"; a text within the limit stays
  // whole.
  EXPECT_EQ(RecentItemText(3, "/a/b.qzo", 30), "&4 /a/b.qzo");
  // An ampersand of the path is no mnemonic.
  EXPECT_EQ(RecentItemText(0, "/x&y.qzo", 30), "&1 /x&&y.qzo");
}

TEST_F(MenuBarTest, ListFromTheSettingsIsShownAtThirtyThenFortyCharacters) {
  // With its prefix this path makes 52 characters, so it is cut at both limits, 30 and 40.
  const std::string longPath = "/home/someone/projects/gardens/summer/terrace.qzo";
  RecentProjects[0] = longPath;
  RecentProjects[2] = "/b.qzo";  // entry 1 is free: a gap in the numbers
  BuildMenuBar();
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{RecentItemText(0, longPath, 30), "&3 /b.qzo"}));
  EXPECT_EQ(RecentTexts()[0].size(), 30u);
  const auto items = FileItems();
  EXPECT_EQ(items[FirstRecentItemPosition].id, 400);
  // The id is 400 plus the slot, not the place in the menu, so the free slot 1 leaves 401 unused.
  EXPECT_EQ(items[FirstRecentItemPosition + 1].id, 402);

  AddRecentFile("/c.qzo");
  EXPECT_EQ(RecentProjects[0], "/c.qzo");
  EXPECT_EQ(RecentProjects[1], longPath);
  // A new path moves the later slots down by one, and the gap moves with them, from slot 1 to slot
  // 2.
  EXPECT_EQ(RecentProjects[2], "");
  EXPECT_EQ(RecentProjects[3], "/b.qzo");
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /c.qzo", RecentItemText(1, longPath, 40), "&4 /b.qzo"}));
  EXPECT_EQ(RecentTexts()[1].size(), 40u);
  // Adding a path also makes it the current, named project.
  EXPECT_EQ(ProjectHasName, 255);
  EXPECT_EQ(ProjectPath, "/c.qzo");
  EXPECT_EQ(BitmapPaths[6], "/c.qzo");
  // The fixed items are untouched.
  EXPECT_EQ(FileItems()[FirstRecentItemPosition - 2].id, MenuItemExit);
}

TEST_F(MenuBarTest, AListedPathMovesToTheTopAndAFullListDropsTheOldest) {
  BuildMenuBar();
  for (const char* p : {"/1", "/2", "/3", "/4", "/5", "/6"}) AddRecentFile(p);
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /6", "&2 /5", "&3 /4", "&4 /3", "&5 /2", "&6 /1"}));
  AddRecentFile("/7");
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /7", "&2 /6", "&3 /5", "&4 /4", "&5 /3", "&6 /2"}));
  AddRecentFile("/4");
  // "/4" leaves slot 3 for slot 0; only the three entries above it move down, and "/3" and "/2"
  // keep their places.
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /4", "&2 /7", "&3 /6", "&4 /5", "&5 /3", "&6 /2"}));
  // Already first: nothing moves, the menu is the same.
  AddRecentFile("/4");
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /4", "&2 /7", "&3 /6", "&4 /5", "&5 /3", "&6 /2"}));
  EXPECT_EQ(GetMenuItemCount(FileMenu), FirstRecentItemPosition + 6);
}

TEST_F(MenuBarTest, AShorterListRemovesTheItemsAboveItsLength) {
  BuildMenuBar();
  for (const char* p : {"/1", "/2", "/3", "/4", "/5", "/6"}) AddRecentFile(p);
  const int old = RecentCount;
  RecentCount = 2;
  // The rebuild is given the former count, as RecentCount already holds the new one while the menu
  // still has the old items.
  RebuildRecentFileMenu(old);
  EXPECT_EQ(RecentTexts(), (std::vector<std::string>{"&1 /6", "&2 /5", "&3 /4"}));
  // A count beyond the list's ten slots is kept to them.
  RecentCount = 40;
  AddRecentFile("/7");
  // Shortening the menu left the hidden paths in their slots: the six earlier ones and "/7" make
  // seven items, and the empty slots show nothing.
  EXPECT_EQ(int(RecentTexts().size()), 7);
}

}  // namespace
}  // namespace hv::testing
