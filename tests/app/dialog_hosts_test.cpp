// The dialog host windows: a nested dialog closed by its close box ends
// alone, the dialogs keep their places for the run, the owner is disabled
// while a dialog runs, and the preview frame of the editors follows the
// preview setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/defaults.h"
#include "app/dialog_hosts.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/draw_utils.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {
namespace {

class DialogHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    LanguageCode = "GB";
    LanguageFilePath = ":gb";
    ReadLanguageIndex();
    BuildColourScheme();
    ScreenWidth = 1600;
    ScreenHeight = 1000;
    for (auto& row : DialogPosition) row.fill(0);
    DialogPosition[0].fill(DialogNotPlaced);
    MainWindow = OpenForm(MainFormNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
    DialogCloseRequested = 0;
    DialogCloseHost = 0;
    CurrentDialogId = NestedDialogId = 0;
    PreviewResolution = 0;
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    CurrentDialogWindow = NestedDialogWindow = PromptWindow = 0;
    CurrentDialogId = NestedDialogId = 0;
    ResetWindowing();
    MainWindow = 0;
    ScreenWidth = ScreenHeight = 0;
  }
};

// Runs passes of the loop until the close box of `host` has been pressed
// (after `closeAfter` passes); gives up after many passes so that a loop
// that does not end fails instead of hanging.
bool Passes(int* passes, int closeAfter, int host) {
  ++*passes;
  if (*passes == closeAfter) InjectClose(host);
  if (*passes > 200) CloseForm(host);
  return true;
}

TEST_F(DialogHostsTest, ClosingTheNestedDialogEndsOnlyThatDialog) {
  int parentPasses = 0, nestedPasses = 0;
  bool nestedEnded = false;
  bool ownerDisabledMeanwhile = false;
  DialogLoopPassHook = [&](int host) {
    if (host == NestedDialogHostWindow) {
      Passes(&nestedPasses, 2, NestedDialogHostWindow);
      return;
    }
    Passes(&parentPasses, 5, DialogHostWindow);
    if (parentPasses != 1) return;
    ASSERT_NE(OpenDialogHost(NestedDialogHostWindow, 43, "Nested", 300, 200, DialogHostWindow), 0);
    ownerDisabledMeanwhile = !WindowEnabled(DialogHostWindow);
    RunDialogHostLoop(NestedDialogHostWindow, 0, [](int, int) { return true; });
    CloseDialogHost(NestedDialogHostWindow, 43, DialogHostWindow);
    nestedEnded = true;
  };
  ASSERT_NE(OpenDialogHost(DialogHostWindow, 51, "Parent", 400, 300, MainFormNumber), 0);
  EXPECT_FALSE(WindowEnabled(MainFormNumber));
  RunDialogHostLoop(DialogHostWindow, 0, [](int, int) { return true; });
  CloseDialogHost(DialogHostWindow, 51, MainFormNumber);

  EXPECT_TRUE(nestedEnded);
  EXPECT_TRUE(ownerDisabledMeanwhile);
  // A close box reaches the loop in the pass after it was pressed: the
  // nested loop ended one pass after its close, and the parent went on
  // after it until its own close, one pass after the fifth.
  EXPECT_EQ(nestedPasses, 3);
  EXPECT_EQ(parentPasses, 6);
  EXPECT_EQ(DialogCloseRequested, 0);
  EXPECT_TRUE(WindowEnabled(MainFormNumber));
  EXPECT_FALSE(FormExists(DialogHostWindow));
  EXPECT_EQ(CurrentDialogWindow, 0);
  EXPECT_EQ(NestedDialogId, 0);
}

// Escape on the dialog in front ends it as its close box does: the nested
// dialog first, then its parent; a prompt keeps to its own buttons.
TEST_F(DialogHostsTest, EscapeClosesTheDialogInFrontAsItsCloseBoxDoes) {
  int parentPasses = 0, nestedPasses = 0;
  auto escapeAt = [](int* passes, int at, int host) {
    ++*passes;
    if (*passes == at) {
      ActivateForm(host);
      InjectKey(VkEscape);
    }
    if (*passes > 200) CloseForm(host);
  };
  DialogLoopPassHook = [&](int host) {
    if (host == NestedDialogHostWindow) {
      escapeAt(&nestedPasses, 2, host);
      return;
    }
    escapeAt(&parentPasses, 4, host);
    if (parentPasses != 1) return;
    ASSERT_NE(OpenDialogHost(NestedDialogHostWindow, 43, "Nested", 300, 200, DialogHostWindow), 0);
    RunDialogHostLoop(NestedDialogHostWindow, 0, [](int, int) { return true; });
    CloseDialogHost(NestedDialogHostWindow, 43, DialogHostWindow);
  };
  ASSERT_NE(OpenDialogHost(DialogHostWindow, 51, "Parent", 400, 300, MainFormNumber), 0);
  RunDialogHostLoop(DialogHostWindow, 0, [](int, int) { return true; });
  CloseDialogHost(DialogHostWindow, 51, MainFormNumber);
  EXPECT_EQ(nestedPasses, 3);
  EXPECT_EQ(parentPasses, 5);

  ASSERT_NE(OpenDialogHost(PromptHostWindow, 20, "Prompt", 300, 100, MainFormNumber), 0);
  ShowForm(PromptHostWindow, ShowNormal);
  ActivateForm(PromptHostWindow);
  InjectKey(VkEscape);
  PumpEvents();
  EXPECT_EQ(DialogCloseRequested, 0);
  EXPECT_TRUE(FormExists(PromptHostWindow));
  CloseDialogHost(PromptHostWindow, 20, MainFormNumber);
}

TEST_F(DialogHostsTest, ARequestOfAnotherHostIsLeftForIt) {
  Win_4_Close(DialogHostWindow, nullptr);
  EXPECT_FALSE(TakeDialogCloseRequest(NestedDialogHostWindow));
  EXPECT_TRUE(TakeDialogCloseRequest(DialogHostWindow));
  EXPECT_FALSE(TakeDialogCloseRequest(DialogHostWindow));
}

TEST_F(DialogHostsTest, ADialogOpensCentredFirstAndWhereItWasLeftAfterwards) {
  const int outerWidth = 400, outerHeight = 300;
  ASSERT_NE(OpenDialogHost(DialogHostWindow, 51, "Options", outerWidth, outerHeight, MainFormNumber), 0);
  RectI placed = GetWindowRect(DialogHostWindow);
  EXPECT_EQ(placed.left, (1600 - outerWidth) / 2);
  EXPECT_EQ(placed.top, (1000 - outerHeight) / 2);
  EXPECT_EQ(CurrentDialogId, 51);
  MoveForm(DialogHostWindow, 70, 90, outerWidth, outerHeight);
  CloseDialogHost(DialogHostWindow, 51, MainFormNumber);
  EXPECT_EQ(CurrentDialogId, 0);

  // Another dialog still opens centred; the moved one where it was left.
  ASSERT_NE(OpenDialogHost(DialogHostWindow, 25, "Info", 200, 100, MainFormNumber), 0);
  EXPECT_EQ(GetWindowRect(DialogHostWindow).left, (1600 - 200) / 2);
  CloseDialogHost(DialogHostWindow, 25, MainFormNumber);
  ASSERT_NE(OpenDialogHost(DialogHostWindow, 51, "Options", outerWidth, outerHeight, MainFormNumber), 0);
  placed = GetWindowRect(DialogHostWindow);
  EXPECT_EQ(placed.left, 70);
  EXPECT_EQ(placed.top, 90);
  CloseDialogHost(DialogHostWindow, 51, MainFormNumber);
}

TEST_F(DialogHostsTest, TheEditorsShowThePreviewFrameOnlyWithAPreviewResolution) {
  ASSERT_NE(OpenDialogHost(DialogHostWindow, LightEditorDialogId, "Light", 500, 400, MainFormNumber), 0);
  PreviewFrameRect = {10, 10, 260, 200};
  const int px = 10 + PreviewImageOffsetX, py = 10 + PreviewImageOffsetY;
  const SizeI client = ClientSize(DialogHostWindow);
  const RectI all{0, 0, client.width, client.height};
  const Colour inside = Rgb(142, 142, 142), shadow = Rgb(87, 87, 87);

  Win_4_Paint(all);
  EXPECT_NE(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_NE(WindowPixel(DialogHostWindow, px + 161, py + 50), shadow);

  PreviewResolution = 1;
  Win_4_Paint(all);
  EXPECT_EQ(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_EQ(WindowPixel(DialogHostWindow, px + 161, py + 50), shadow);
  EXPECT_EQ(WindowPixel(DialogHostWindow, px + 50, py + 121), shadow);

  // The paint stays inside its update rectangle.
  FillRectangle(WindowDc(DialogHostWindow), UiWindowBack, 0, 0, client.width - 1, client.height - 1);
  ASSERT_NE(WindowPixel(DialogHostWindow, 100, 100), inside);
  PreviewResolution = 1;
  Win_4_Paint(RectI{0, 0, 20, 20});
  EXPECT_EQ(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_NE(WindowPixel(DialogHostWindow, 100, 100), inside);
  CloseDialogHost(DialogHostWindow, LightEditorDialogId, MainFormNumber);
}

}  // namespace
}  // namespace hv
