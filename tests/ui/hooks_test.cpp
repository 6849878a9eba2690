// The toolkit's hooks: left null they give the neutral answers and a mode
// loop returns at once; installed, the frame's answers and loop are used.
#include "ui/hooks.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

class UiHooksTest : public ::testing::Test {
 protected:
  void TearDown() override { UiHookTable = UiHooks{}; }
};

TEST_F(UiHooksTest, NullHooksGiveTheNeutralAnswers) {
  UiHookTable = UiHooks{};
  EXPECT_EQ(RunningEditorMode(), 0);
  EXPECT_FALSE(ProfileEditorShown());
  EXPECT_EQ(FocusedViewportOfProgram(), 0);
  bool called = false;
  ModeLoopHooks hooks;
  hooks.firstPass = [&] { called = true; };
  RunModeLoop(hooks);
  EXPECT_FALSE(called);
}

TEST_F(UiHooksTest, TheProfileEditorIsShownInStatesFiveAndEightOnly) {
  static int mode = 0;
  UiHookTable.editorMode = [] { return mode; };
  for (mode = 1; mode <= 10; ++mode) {
    EXPECT_EQ(RunningEditorMode(), mode);
    EXPECT_EQ(ProfileEditorShown(), mode == 5 || mode == 8) << mode;
  }
}

TEST_F(UiHooksTest, AModeLoopRunsThroughTheInstalledLoopWithTheModesHooks) {
  static const ModeLoopHooks* seen = nullptr;
  UiHookTable.runModeLoop = [](const ModeLoopHooks& hooks) {
    seen = &hooks;
    if (hooks.firstPass) hooks.firstPass();
  };
  UiHookTable.focusedViewportWindow = [] { return WindowId(1234); };
  int passes = 0;
  ModeLoopHooks hooks;
  hooks.firstPass = [&] { ++passes; };
  hooks.renderAfterUndo = true;
  RunModeLoop(hooks);
  EXPECT_EQ(seen, &hooks);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(FocusedViewportOfProgram(), 1234);
}

}  // namespace
}  // namespace hv
