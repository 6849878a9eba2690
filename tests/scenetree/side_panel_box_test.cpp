// The side panel's hierarchy box: it is made only on a host the frame
// names, at the place the frame gives, and follows a new place.
#include "scenetree/side_panel_box.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "scenetree/hooks.h"

namespace hv {
namespace {

// Checks that CreateHierarchyBox and ResizeHierarchyBox obey the two scene-tree hooks on a
// headless 800 x 600 form. The hook lambdas capture nothing and read the window and the place from
// the variables here, so a test moves the box by assigning Place and resizing. SetUp installs no
// hooks; a test gets a host by calling InstallHost.
WindowId Host = 0;
HierarchyBoxPlace Place{};
int AskedRowHeight = 0;

class SidePanelBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    AusBoxFrame = 0;
    Host = OpenForm(1, "Main", 0, 0, 800, 600, FormMainStyle, 0, 0);
    Place = HierarchyBoxPlace{500, 40, 180, 5 * HierarchyRowHeight()};
  }
  void TearDown() override {
    // The hook table is global: an InstallHost left behind would give the next test a host, and
    // the case without one would no longer test that.
    SceneTreeHookTable = SceneTreeHooks{};
    AusBoxFrame = 0;
    ResetWindowing();
  }
  static void InstallHost() {
    SceneTreeHookTable.hierarchyBoxHost = [] { return Host; };
    SceneTreeHookTable.hierarchyBoxPlace = [](int rowHeight) {
      AskedRowHeight = rowHeight;
      return Place;
    };
  }
};

TEST_F(SidePanelBoxTest, WithoutAHostNoBoxIsMadeAndResizingDoesNothing) {
  CreateHierarchyBox();
  EXPECT_EQ(AusBoxFrame, 0);
  ResizeHierarchyBox();
  EXPECT_EQ(AusBoxFrame, 0);
}

TEST_F(SidePanelBoxTest, TheBoxTakesTheFramesPlaceAndFollowsANewOne) {
  InstallHost();
  CreateHierarchyBox();
  ASSERT_NE(AusBoxFrame, 0);
  EXPECT_EQ(AskedRowHeight, HierarchyRowHeight());
  RectI rect = ControlRect(AusBoxFrame);
  EXPECT_EQ(rect.left, 500);
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.Width(), 180);
  EXPECT_EQ(rect.Height(), 5 * HierarchyRowHeight());

  // Only the variable changes here; the box moves when ResizeHierarchyBox fetches the place
  // through the hook again.
  Place = HierarchyBoxPlace{420, 40, 260, 7 * HierarchyRowHeight()};
  ResizeHierarchyBox();
  rect = ControlRect(AusBoxFrame);
  EXPECT_EQ(rect.left, 420);
  EXPECT_EQ(rect.Width(), 260);
  EXPECT_EQ(rect.Height(), 7 * HierarchyRowHeight());
}

}  // namespace
}  // namespace hv
