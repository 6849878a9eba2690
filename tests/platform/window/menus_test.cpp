// The menu model: building, changing by position and by command, states,
// sub-menus, bars on forms and the tracking of pop-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menus.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

// Checks the menu model on a windowing state that is reset before and after each test, with one
// visible form, number 1. Tests build menus through handles and then read them back, or choose a
// command on the form's bar or in a pop-up. The form's menu event adds the command id to chosen,
// but a choice is only posted, so chosen stays as it was until Drain has pumped the queue.
// Describe turns a whole menu into strings, so one comparison covers order, ids and flags.
class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
    FormEvents events;
    events.menu = [this](int id) { chosen.push_back(id); };
    SetFormEvents(1, events);
    ShowForm(1);
  }
  void TearDown() override { ResetWindowing(); }
  void Drain() {
    while (PumpEvents()) {
    }
  }
  // "text/id/flags" per item.
  static std::vector<std::string> Describe(MenuHandle menu) {
    std::vector<std::string> out;
    for (const MenuItemInfo& item : ListMenuItems(menu))
      out.push_back(item.text + "/" + std::to_string(item.id) + "/" + std::to_string(item.flags));
    return out;
  }
  std::vector<int> chosen;
};

TEST_F(MenusTest, InsertDeleteAndModifyByPositionAndByCommand) {
  MenuHandle file = CreatePopupMenu();
  AppendMenu(file, MenuString, 3, "&Open\tCtrl+O");
  AppendMenu(file, MenuSeparator, 0, "ignored");
  AppendMenu(file, MenuString, 11, "E&xit");
  // The separator gives up its text "ignored" and shows only its flag, 2048, while plain string
  // items have flags 0.
  EXPECT_EQ(Describe(file), (std::vector<std::string>{"&Open\tCtrl+O/3/0", "/0/2048",
                                                      "E&xit/11/0"}));
  // The recent files go in by position; a position past the end appends.
  InsertMenu(file, 2, MenuByPosition, 400, "&1 a.qzo");
  InsertMenu(file, 3, MenuByPosition, 401, "&2 b.qzo");
  InsertMenu(file, 99, MenuByPosition, 402, "&3 c.qzo");
  InsertMenu(file, 11, MenuByCommand, 12, "Before exit");
  // The order is now Open, separator, 400, 401, 12, Exit, 402: position 99 went to the end, and
  // command 12 was put in front of command 11. That places 12 at position 4 and 402 at position 6.
  EXPECT_EQ(GetMenuItemCount(file), 7);
  EXPECT_EQ(GetMenuItemId(file, 2), 400);
  EXPECT_EQ(GetMenuItemId(file, 4), 12);
  EXPECT_EQ(GetMenuItemId(file, 6), 402);
  // Removing position 2 takes out 400 and moves 401 up into its place. With 402 gone as well five
  // items are left, so a second delete of 402 and a delete at position 9 both find nothing.
  EXPECT_TRUE(DeleteMenu(file, 2, MenuByPosition));
  EXPECT_TRUE(DeleteMenu(file, 402, MenuByCommand));
  EXPECT_FALSE(DeleteMenu(file, 402, MenuByCommand));
  EXPECT_FALSE(DeleteMenu(file, 9, MenuByPosition));
  // Modifying replaces id, text and flags together. The item keeps position 2 but answers only to
  // 405 afterwards, so asking for 401 gives -1.
  EXPECT_TRUE(ModifyMenu(file, 401, MenuByCommand | MenuGrayed, 405, "&2 d.qzo"));
  EXPECT_EQ(GetMenuString(file, 2, MenuByPosition), "&2 d.qzo");
  EXPECT_EQ(GetMenuState(file, 405, MenuByCommand), int(MenuGrayed));
  EXPECT_EQ(GetMenuState(file, 401, MenuByCommand), -1);
}

TEST_F(MenusTest, CommandsAreFoundInSubMenus) {
  MenuHandle bar = CreateMenu();
  MenuHandle mode = CreatePopupMenu();
  MenuHandle objects = CreatePopupMenu();
  MenuHandle primitives = CreatePopupMenu();
  AppendMenu(bar, MenuPopup, mode, "&Mode");
  AppendMenu(bar, MenuPopup, objects, "&Objects");
  AppendMenu(mode, MenuString, 18, "&Edit mode");
  AppendMenu(objects, MenuString, 49, "&Primitives");
  AppendMenu(primitives, MenuBitmap, 121, "", Handle(5));
  AppendMenu(primitives, MenuBitmap | MenuBarBreak, 124, "", Handle(6));
  // The item turns into a sub-menu header, keeping its text.
  ASSERT_TRUE(ModifyMenu(bar, 49, MenuByCommand | MenuPopup, primitives, "&Primitives"));
  EXPECT_EQ(GetSubMenu(objects, 0), primitives);
  // An item that opens a sub-menu has no command id of its own to report, hence -1 instead of 49.
  EXPECT_EQ(GetMenuItemId(objects, 0), -1);
  // The return value is the state before the call: 0 for the first check, then MenuChecked when it
  // is taken away. An id found nowhere below the bar gives -1.
  EXPECT_EQ(CheckMenuItem(bar, 18, MenuChecked), 0);
  EXPECT_EQ(CheckMenuItem(bar, 18, MenuUnchecked), int(MenuChecked));
  EXPECT_EQ(EnableMenuItem(bar, 124, MenuGrayed), 0);
  EXPECT_EQ(CheckMenuItem(bar, 999, MenuChecked), -1);
  std::vector<MenuLine> lines = ListMenuLines(bar);
  // The six lines, with depths, are Mode 0, Edit mode 1, Objects 0, Primitives 1, then 121 and 124
  // at 2. A header comes directly before its contents, so the last line is 124.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].depth, 2);
  EXPECT_EQ(lines[5].item.id, 124);
  EXPECT_EQ(lines[5].item.bitmap, Handle(6));
  EXPECT_EQ(lines[5].item.flags, unsigned(MenuBitmap | MenuBarBreak | MenuGrayed));
  // A menu may not hold itself through its sub-menus.
  EXPECT_FALSE(AppendMenu(primitives, MenuPopup, bar, "loop"));
  // Destroying the bar destroys what it holds.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(mode));
  EXPECT_FALSE(IsMenu(primitives));
}

TEST_F(MenusTest, BarChoicesArePostedToTheOwnerAndGreyedItemsCannotBeChosen) {
  MenuHandle bar = CreateMenu();
  MenuHandle file = CreatePopupMenu();
  AppendMenu(bar, MenuPopup, file, "&File");
  AppendMenu(file, MenuString, 3, "&Open");
  AppendMenu(file, MenuString | MenuGrayed, 7, "Save &selection");
  SetFormMenu(1, bar);
  EXPECT_EQ(FormMenu(1), bar);
  EXPECT_TRUE(InjectMenuChoice(1, 3));
  // A greyed command (7) and one that is not on the bar (8) are refused at once, and nothing is
  // posted for them.
  EXPECT_FALSE(InjectMenuChoice(1, 7));
  EXPECT_FALSE(InjectMenuChoice(1, 8));
  EXPECT_TRUE(chosen.empty());  // posted, not yet dispatched
  Drain();
  EXPECT_EQ(chosen, (std::vector<int>{3}));
  // Swapping bars (the profile editor's) changes what can be chosen.
  MenuHandle other = CreateMenu();
  AppendMenu(other, MenuString, 107, "E&xit");
  SetFormMenu(1, other);
  // Command 3 is only on the first bar, so it is refused as soon as the form carries the other
  // one.
  EXPECT_FALSE(InjectMenuChoice(1, 3));
  EXPECT_TRUE(InjectMenuChoice(1, 107));
}

TEST_F(MenusTest, TrackPopupReturnsOrPostsTheChoice) {
  MenuHandle popup = CreatePopupMenu();
  MenuHandle sub = CreatePopupMenu();
  AppendMenu(popup, MenuString, 198, "Centre");
  AppendMenu(popup, MenuString | MenuGrayed, 202, "Delete\tDel");
  AppendMenu(popup, MenuPopup, sub, "Duplicate");
  AppendMenu(sub, MenuString, 221, "Mirror X");
  PointI at;
  WindowId owner = 0;
  int answer = 221;
  // The responder stands in for the user. It reads answer by reference, so the later assignments
  // change what the next tracking call picks.
  SetPopupResponder([&](MenuHandle menu, PointI point, WindowId window) {
    EXPECT_EQ(menu, popup);
    at = point;
    owner = window;
    return answer;
  });
  EXPECT_EQ(TrackPopupMenu(popup, TrackLeftButton | TrackReturnCommand, 30, 40, 1), 221);
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(owner, 1);
  Drain();
  EXPECT_TRUE(chosen.empty());
  // Without TrackReturnCommand the id is still returned, but it is also posted to the owner, so
  // chosen fills after Drain.
  EXPECT_EQ(TrackPopupMenu(popup, TrackLeftButton, 30, 40, 1), 221);
  Drain();
  EXPECT_EQ(chosen, (std::vector<int>{221}));
  answer = 202;  // greyed: not a choice the user can make
  EXPECT_EQ(TrackPopupMenu(popup, TrackReturnCommand, 0, 0, 1), 0);
  answer = 0;  // dismissed
  EXPECT_EQ(TrackPopupMenu(popup, 0, 0, 0, 1), 0);
  Drain();
  EXPECT_EQ(chosen.size(), 1u);
  // Without a responder or a backend nothing is chosen.
  SetPopupResponder(nullptr);
  EXPECT_EQ(TrackPopupMenu(popup, TrackReturnCommand, 0, 0, 1), 0);
}

TEST_F(MenusTest, DestroyedBarLeavesTheForm) {
  // The metric gives the bar a height of its own, so the client area must grow once the bar is
  // gone.
  SetSystemMetric(MetricMenuHeight, 20);
  MenuHandle bar = CreateMenu();
  AppendMenu(bar, MenuString, 1, "&File");
  SetFormMenu(1, bar);
  int height = ClientSize(1).height;
  DestroyMenu(bar);
  EXPECT_EQ(FormMenu(1), 0);
  EXPECT_GT(ClientSize(1).height, height);
}

}  // namespace
}  // namespace hv
