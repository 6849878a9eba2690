// The main loop and the mode-loop protocol: a mode loop ends on a mode
// change and only then, the running mode's menu item is checked while it
// runs, toolbar commands reach the dispatcher as menu commands, and the
// profile editor hands back to the mode it was entered from.
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/toolbars.h"
#include "edit/mode_procedures.h"
#include "frame_support.h"
#include "persist/file_commands.h"
#include "platform/menus.h"
#include "ui/gadget_host.h"
#include "ui/hooks.h"

namespace hv {
namespace {

using test::FrameTest;

class MainLoopTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::ResetUndoAndScene();
    OpenForm(MainFormNumber, "main", 0, 0, 640, 480, FormMainStyle, 0, 0);
    // A menu bar holding the items of the modes, as the main menu does.
    MainMenuBar = CreateMenu();
    MenuHandle modes = CreatePopupMenu();
    for (int item : {17, 18, 19, 20, 21, 22, 23, 24}) AppendMenu(modes, MenuString, item, "mode");
    AppendMenu(MainMenuBar, MenuPopup, modes, "Mode");
    ExtrudeEditorMenuBar = CreateMenu();
    LatheEditorMenuBar = CreateMenu();
    SetFormMenu(MainFormNumber, MainMenuBar);
    running = this;
    UiHookTable.runModeLoop = [](const ModeLoopHooks& hooks) {
      // What the running mode sees when its loop starts.
      running->checkedAtStart.push_back(running->CheckedModeItems());
      running->menuAtStart.push_back(FormMenu(MainFormNumber));
      RunFrameModeLoop(hooks);
    };
  }
  void TearDown() override {
    UiHookTable.runModeLoop = nullptr;
    running = nullptr;
    MainMenuBar = ExtrudeEditorMenuBar = LatheEditorMenuBar = 0;
    FrameTest::TearDown();
  }

  std::vector<int> CheckedModeItems() {
    std::vector<int> checked;
    for (int item : {17, 18, 19, 20, 21, 22, 23, 24})
      if (GetMenuState(MainMenuBar, item, MenuByCommand) & MenuChecked) checked.push_back(item);
    return checked;
  }

  static void Post(int id) {
    MenuCommandPending = 255;
    PendingMenuCommandId = id;
  }

  std::vector<std::vector<int>> checkedAtStart;
  std::vector<MenuHandle> menuAtStart;
  static inline MainLoopTest* running = nullptr;
};

TEST_F(MainLoopTest, AModeLoopEndsWhenTheDispatcherChangesTheMode) {
  std::vector<int> handled;
  ModeLoopHooks hooks;
  hooks.command = [&](int command) {
    handled.push_back(command);
    if (command == ModeChangeCommand) ModeLoopMessage = 0;
  };
  Post(MenuItemCameraMode);
  RunFrameModeLoop(hooks);
  EXPECT_EQ(handled, std::vector<int>{ModeChangeCommand});
  EXPECT_EQ(EditorMode, 6);
  EXPECT_EQ(MenuCommandPending, 0);
}

TEST_F(MainLoopTest, ChoosingTheRunningModeAgainKeepsItsLoopRunning) {
  std::vector<int> handled;
  int passes = 0;
  ModeLoopHooks hooks;
  hooks.command = [&](int command) {
    handled.push_back(command);
    if (command == ModeChangeCommand) ModeLoopMessage = 0;
  };
  // The first pass takes the edit mode's own item; only the camera item
  // posted after it ends the loop.
  hooks.firstPass = [&] {
    ++passes;
    EXPECT_EQ(ModeChangeRequest, 0);
    Post(MenuItemCameraMode);
  };
  Post(MenuItemEditMode);
  RunFrameModeLoop(hooks);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(handled, std::vector<int>{ModeChangeCommand});
  EXPECT_EQ(EditorMode, 6);
}

TEST_F(MainLoopTest, ARefusedModeChangeKeepsTheLoopUntilTheHandlerLetsGo) {
  int asked = 0;
  ModeLoopHooks hooks;
  hooks.command = [&](int command) {
    if (command != ModeChangeCommand) return;
    // A mode that cannot be left yet leaves ModeLoopMessage set.
    if (++asked == 3) ModeLoopMessage = 0;
  };
  Post(MenuItemScaleMode);
  RunFrameModeLoop(hooks);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(EditorMode, 3);
}

TEST_F(MainLoopTest, EachTurnChecksTheItemOfTheModeItRunsAndUnchecksItAfter) {
  Post(MenuItemCameraMode);
  RunMainLoopTurn();
  EXPECT_EQ(EditorMode, 6);
  Post(MenuItemMeshEditMode);
  RunMainLoopTurn();
  EXPECT_EQ(EditorMode, 7);
  ASSERT_EQ(checkedAtStart.size(), 2u);
  EXPECT_EQ(checkedAtStart[0], std::vector<int>{MenuItemEditMode});
  EXPECT_EQ(checkedAtStart[1], std::vector<int>{MenuItemCameraMode});
  EXPECT_TRUE(CheckedModeItems().empty());
  // The edit mode's two variants.
  EditorMode = 2;
  Post(MenuItemEditMode);
  RunMainLoopTurn();
  EXPECT_EQ(checkedAtStart[2], std::vector<int>{MenuItemModellingMode});
}

// The frame tells the mode it enters where it came from: point and facet
// editing keeps the state before it, and keeps it when entered from itself.
TEST_F(MainLoopTest, PointAndFacetEditingRemembersTheModeItWasEnteredFrom) {
  MeshEditReturnMode = 1;
  Post(MenuItemCameraMode);
  RunMainLoopTurn();
  Post(MenuItemMeshEditMode);
  RunMainLoopTurn();
  ASSERT_EQ(EditorMode, 7);
  Post(MenuItemScaleMode);
  RunMainLoopTurn();
  EXPECT_EQ(MeshEditReturnMode, 6);
  EXPECT_EQ(EditorMode, 3);

  EditorMode = 7;
  PreviousEditorMode = 7;
  Post(MenuItemEditMode);
  RunMainLoopTurn();
  EXPECT_EQ(MeshEditReturnMode, 6);
  EXPECT_EQ(EditorMode, 1);
}

TEST_F(MainLoopTest, TheProfileEditorRunsOnItsOwnBarAndHandsBackToTheModeBefore) {
  EditorMode = 7;
  HandleMenuCommand(MenuItemExtrudeProfile);
  ASSERT_EQ(EditorMode, 5);
  // The editor's leave item, chosen from its own menu bar.
  Post(ProfileItemLeaveEditor);
  RunMainLoopTurn();
  EXPECT_EQ(EditorMode, 7);
  EXPECT_EQ(ProfileEditorVariant, 0);
  ASSERT_EQ(menuAtStart.size(), 1u);
  EXPECT_EQ(menuAtStart[0], ExtrudeEditorMenuBar);
  EXPECT_EQ(FormMenu(MainFormNumber), MainMenuBar);
  EXPECT_EQ(SkipFirstRedraw, 255);

  // Back in state 7 its item is checked again.
  Post(MenuItemEditMode);
  RunMainLoopTurn();
  EXPECT_EQ(checkedAtStart.back(), std::vector<int>{MenuItemMeshEditMode});
}

// A dropped file, and any change of the scene under the mode, refresh the
// running mode once, on the pass that sees the request.
TEST_F(MainLoopTest, ADroppedFileOrASceneChangeRefreshesTheRunningModeOnce) {
  int refreshes = 0;
  ModeLoopHooks hooks;
  hooks.command = [](int command) {
    if (command == ModeChangeCommand) ModeLoopMessage = 0;
  };
  hooks.refresh = [&] {
    ++refreshes;
    EXPECT_EQ(DropRefreshRequest, 0);
    EXPECT_EQ(ModeRefreshRequest, 0);
  };
  hooks.firstPass = [&] {
    EXPECT_EQ(refreshes, 1) << "the drop's refresh on the first pass";
    ModeRefreshRequest = 1;
    ModeChangeRequest = 255;
  };
  ModeRefreshRequest = 0;
  DropRefreshRequest = 255;
  RunFrameModeLoop(hooks);
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(DropRefreshRequest, 0);
  EXPECT_EQ(ModeRefreshRequest, 0);
}

TEST_F(MainLoopTest, ToolbarCommandsReachTheDispatcherAsMenuCommands) {
  MenuItemOfCommand[1002] = MenuItemCameraMode;
  EXPECT_TRUE(RouteSharedCommand(1002));
  EXPECT_EQ(MenuCommandPending, 255);
  EXPECT_EQ(PendingMenuCommandId, MenuItemCameraMode);
  EXPECT_EQ(MenuCommandFromMenuBar, 0);
  MenuCommandPending = 0;
  for (int own : {SnapCommand, GridWidthCommand, 1503, 1802}) {
    EXPECT_TRUE(RouteSharedCommand(own));
    EXPECT_EQ(PendingMenuCommandId, own);
  }
  MenuCommandPending = 0;
  // The time bar's commands go to the animation, the mode's own to it.
  EXPECT_TRUE(RouteSharedCommand(1105));
  EXPECT_EQ(MenuCommandPending, 0);
  EXPECT_FALSE(RouteSharedCommand(1007));
  EXPECT_FALSE(RouteSharedCommand(1200));
  MenuItemOfCommand = {};
}

}  // namespace
}  // namespace hv
