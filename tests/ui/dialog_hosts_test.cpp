// The dialog host windows: a nested dialog closed by its close box ends
// alone, the dialogs keep their places for the run, the owner is disabled
// while a dialog runs, the host calls the handlers the open dialog
// registered, and the preview frame of the editors follows the preview
// setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/draw_utils.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {
namespace {

constexpr int MainFormNumber = MainWindowNumber;

class DialogHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    LanguageCode = "GB";
    LanguageFilePath = ":gb";
    ReadLanguageIndex();
    BuildColourScheme();
    screenWidth_ = GetSystemMetric(MetricScreenWidth);
    screenHeight_ = GetSystemMetric(MetricScreenHeight);
    SetSystemMetric(MetricScreenWidth, 1600);
    SetSystemMetric(MetricScreenHeight, 1000);
    for (auto& row : DialogPosition) row.fill(0);
    DialogPosition[0].fill(DialogNotPlaced);
    OpenForm(MainFormNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
    DialogCloseRequested = 0;
    DialogCloseHost = 0;
    CurrentDialogId = NestedDialogId = 0;
    ClearDialogHandlers();
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    CurrentDialogWindow = NestedDialogWindow = PromptWindow = 0;
    CurrentDialogId = NestedDialogId = 0;
    ClearDialogHandlers();
    ResetWindowing();
    SetSystemMetric(MetricScreenWidth, screenWidth_);
    SetSystemMetric(MetricScreenHeight, screenHeight_);
  }
  int screenWidth_ = 0, screenHeight_ = 0;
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

// What the handlers of the open dialog saw.
int g_menuItem = 0, g_mouseButton = 0, g_moves = 0, g_otherCalls = 0;

TEST_F(DialogHostsTest, TheHostCallsTheHandlersTheOpenDialogRegistered) {
  g_menuItem = g_mouseButton = g_moves = g_otherCalls = 0;
  RegisterDialogHandlers(LightEditorDialogId, {.paintOver = DrawPreviewFrame,
                                               .mouseDown = [](int button, int) { g_mouseButton = button; },
                                               .mouseMove = [] { ++g_moves; },
                                               .menu = [](int item) { g_menuItem = item; }});
  RegisterDialogHandlers(ColourMapEditorDialogId, {.menu = [](int) { ++g_otherCalls; }});
  ASSERT_NE(OpenDialogHost(DialogHostWindow, LightEditorDialogId, "Light", 500, 400, MainFormNumber), 0);
  PreviewFrameRect = {10, 10, 260, 200};
  const int px = 10 + PreviewImageOffsetX, py = 10 + PreviewImageOffsetY;
  const SizeI client = ClientSize(DialogHostWindow);
  const RectI all{0, 0, client.width, client.height};
  const Colour inside = Rgb(142, 142, 142), shadow = Rgb(87, 87, 87);

  Win_4_Paint(all);
  EXPECT_EQ(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_EQ(WindowPixel(DialogHostWindow, px + 161, py + 50), shadow);
  EXPECT_EQ(WindowPixel(DialogHostWindow, px + 50, py + 121), shadow);
  Win_4_MenuEvent(7);
  Win_4_MouseDown(2, 0, 5, 5);
  Win_4_MouseMove();
  EXPECT_EQ(g_menuItem, 7);
  EXPECT_EQ(g_mouseButton, 2);
  EXPECT_EQ(g_moves, 1);
  // The nested host's menu goes to the dialog open there, none is now.
  Win_8_MenuEvent(3);
  EXPECT_EQ(g_otherCalls, 0);
  EXPECT_EQ(g_menuItem, 7);

  // The paint stays inside its update rectangle.
  FillRectangle(WindowDc(DialogHostWindow), UiWindowBack, 0, 0, client.width - 1, client.height - 1);
  ASSERT_NE(WindowPixel(DialogHostWindow, 100, 100), inside);
  Win_4_Paint(RectI{0, 0, 20, 20});
  EXPECT_EQ(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_NE(WindowPixel(DialogHostWindow, 100, 100), inside);
  CloseDialogHost(DialogHostWindow, LightEditorDialogId, MainFormNumber);

  // A dialog that registered nothing gets its gadgets drawn and no more.
  ASSERT_NE(OpenDialogHost(DialogHostWindow, OptionsDialogId, "Options", 500, 400, MainFormNumber), 0);
  FillRectangle(WindowDc(DialogHostWindow), UiWindowBack, 0, 0, client.width - 1, client.height - 1);
  Win_4_Paint(all);
  Win_4_MenuEvent(9);
  EXPECT_NE(WindowPixel(DialogHostWindow, 12, 12), inside);
  EXPECT_EQ(g_menuItem, 7);
  EXPECT_EQ(g_otherCalls, 0);
  CloseDialogHost(DialogHostWindow, OptionsDialogId, MainFormNumber);
}

// Form 8 draws the gadgets of every dialog in it and hands its menu to the
// dialog open there.
TEST_F(DialogHostsTest, TheNestedHostDrawsItsDialogsGadgetsAndHandsItsMenuOn) {
  g_otherCalls = 0;
  RegisterDialogHandlers(ColourMapEditorDialogId, {.menu = [](int item) { g_otherCalls = item; }});
  ASSERT_NE(OpenDialogHost(DialogHostWindow, OptionsDialogId, "Options", 500, 400, MainFormNumber), 0);
  for (const int id : {int(MergeOptionsDialogId), int(ObjectPickerDialogId), int(AnimLengthDialogId),
                       int(FireDialogId), int(ColourMapEditorDialogId)}) {
    SCOPED_TRACE(id);
    ASSERT_NE(OpenDialogHost(NestedDialogHostWindow, id, "Nested", 300, 200, DialogHostWindow), 0);
    const int button = CreateButtonGadget(NestedDialogHostWindow, 1, 10, 10, 80, 24, "OK", ButtonStylePush, 0, "", "");
    ASSERT_GT(button, 0);
    const SizeI client = ClientSize(NestedDialogHostWindow);
    FillRectangle(WindowDc(NestedDialogHostWindow), Rgb(1, 2, 3), 0, 0, client.width - 1, client.height - 1);
    Win_8_Paint(RectI{0, 0, client.width, client.height});
    EXPECT_NE(WindowPixel(NestedDialogHostWindow, 50, 20), Rgb(1, 2, 3));
    Win_8_MenuEvent(4);
    EXPECT_EQ(g_otherCalls, id == ColourMapEditorDialogId ? 4 : 0);
    CloseDialogHost(NestedDialogHostWindow, id, DialogHostWindow);
  }
  CloseDialogHost(DialogHostWindow, OptionsDialogId, MainFormNumber);
}

}  // namespace
}  // namespace hv
