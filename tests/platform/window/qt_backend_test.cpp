// The Qt backend on the offscreen platform: pixels reach the widgets, the
// desktop's keys, mouse, resizes and close box become model events, native
// controls and menu bars mirror the model, and values set from code stay
// silent while the user's changes fire.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

// Runs the window model against real Qt widgets that are not on a visible screen. The backend is
// started once for the whole suite, while the model is reset and form 1 opened anew for each test.
// The SendNative calls play the desktop's part and the Native calls read what the widgets hold, so
// tests can compare both sides after Drain has carried events across. Form events end up in log
// and previewed keys in keys; both are filled only while events are pumped.
class QtBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a platform already chosen in the environment; offscreen is only
    // the default.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static std::string runtime = ::testing::TempDir() + "qt_backend_test_runtime";
    // The result is not checked, so a directory left by an earlier run is simply used again. Mode
    // 0700 keeps it to the owner, as a runtime directory must be.
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Qt's application object refers to argc and argv for as long as it lives, so they are static
    // and outlast this function.
    static int argc = 1;
    static char name[] = "qt_backend_test";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(StartWindowBackend(&argc, argv));
  }
  void SetUp() override {
    ResetWindowing();
    // ResetWindowing must leave the backend running, because it is started only once for all the
    // tests.
    ASSERT_TRUE(WindowBackendRunning());
    // The frame takes 8 from the width and 31 from the height, so 408 by 331 leaves a client area
    // of 400 by 300.
    OpenForm(1, "Halvestra", 20, 20, 408, 331, FormMainStyle, 0, Rgb(212, 208, 200));
    FormEvents events;
    events.paint = [](const RectI&) {
      RectI box{10, 10, 30, 20};
      Handle brush = CreateSolidBrush(Rgb(255, 0, 0));
      FillRect(FormDc(1), box, brush);
      DeleteObject(brush);
    };
    events.menu = [this](int id) { log.push_back("menu " + std::to_string(id)); };
    events.resize = [this]() { log.push_back("resize"); };
    // Cancelling keeps form 1 open, so a test can count close requests and go on using the form.
    events.close = [this](bool* cancel) {
      *cancel = true;
      log.push_back("close");
    };
    SetFormEvents(1, events);
    ShowForm(1);
    Drain();
    // Whatever opening and showing the form logged is dropped, so each test compares only its own
    // events.
    log.clear();
    SetKeyPreview([this](const KeyEventInfo& key, bool* swallow) {
      keys.push_back({key.message, key.code});
      // The rule is looked up at every key, so a test can set it at any time; while it is empty no
      // key is swallowed here.
      if (swallowRule) *swallow = swallowRule(key);
    });
  }
  void TearDown() override { ResetWindowing(); }
  void Drain() {
    // The number of passes is fixed, whatever PumpEvents returns. Several are made because an
    // event handled in one pass can lead to another in the next.
    for (int i = 0; i < 5; ++i) PumpEvents();
  }
  std::vector<std::string> log;
  std::vector<std::pair<int, int>> keys;
  std::function<bool(const KeyEventInfo&)> swallowRule;
};

TEST_F(QtBackendTest, WidgetsShowTheBitmapsAndResizesComeBack) {
  // The point 15,15 lies in the red box that the paint event fills, and 50,50 lies outside it on
  // the form's background.
  EXPECT_EQ(NativePixel(1, 15, 15), Rgb(255, 0, 0));
  EXPECT_EQ(NativePixel(1, 50, 50), Rgb(212, 208, 200));
  EXPECT_EQ(NativeClientSize(1).width, ClientSize(1).width);
  EXPECT_EQ(NativeClientSize(1).height, ClientSize(1).height);
  ASSERT_TRUE(SendNativeResize(1, 500, 350));
  Drain();
  EXPECT_EQ(ClientSize(1).width, 500);
  EXPECT_EQ(ClientSize(1).height, 350);
  EXPECT_EQ(BitmapSize(WindowBitmap(1)).width, 500);
  // One desktop resize must give exactly one resize event, with no echo from the model's answer to
  // it.
  EXPECT_EQ(log, (std::vector<std::string>{"resize"}));
  // The last pixel of the enlarged area has the background colour, so the new bitmap was filled
  // right to its corner.
  EXPECT_EQ(NativePixel(1, 499, 349), Rgb(212, 208, 200));
  // The program's own move and size reach the widget.
  MoveForm(1, 0, 0, 308, 231);
  Drain();
  // The frame's 8 and 31 come off the outer size again: 308 - 8 = 300 and 231 - 31 = 200.
  EXPECT_EQ(NativeClientSize(1).width, 300);
  EXPECT_EQ(NativeClientSize(1).height, 200);
}

// A dialog reopened where it was left stays there, whatever frame the
// desktop draws compared with the metrics.
TEST_F(QtBackendTest, WindowPositionReadBackIsWhereTheFrameWasPut) {
  OpenForm(4, "Dialog", 100, 120, 308, 231, FormDialogStyle, 1, 0);
  ShowForm(4);
  Drain();
  // Several rounds are needed because each one opens the form at the rectangle read from the one
  // before: a small error in the frame's offset would add up.
  for (int round = 0; round < 3; ++round) {
    RectI rect = GetWindowRect(4);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 120);
    CloseForm(4);
    OpenForm(4, "Dialog", rect.left, rect.top, rect.Width(), rect.Height(), FormDialogStyle, 1, 0);
    ShowForm(4);
    Drain();
  }
  EXPECT_EQ(ClientSize(4).width, 300);
}

// A form made ahead of its first show (the main window, behind the splash)
// has its native window yet stays off the screen, and its first show maps
// it as any other: maximised, with the model's pixels.
TEST_F(QtBackendTest, APreparedFormStaysHiddenUntilItsFirstShow) {
  OpenForm(6, "Later", 40, 40, 408, 331, FormMainStyle, 0, Rgb(0, 0, 255));
  const SizeI client = ClientSize(6);
  PrepareForm(6);
  Drain();
  // The native window exists while both the widget and the model count the form as hidden, and
  // making it must not change the client size.
  EXPECT_TRUE(NativeWindowMade(6));
  EXPECT_FALSE(NativeVisible(6));
  EXPECT_FALSE(FormVisible(6));
  EXPECT_EQ(ClientSize(6).width, client.width);
  EXPECT_EQ(ClientSize(6).height, client.height);
  ShowForm(6, ShowMaximised);
  Drain();
  EXPECT_TRUE(NativeVisible(6));
  EXPECT_TRUE(NativeMaximised(6));
  EXPECT_EQ(NativePixel(6, 5, 5), Rgb(0, 0, 255));
}

TEST_F(QtBackendTest, AnOwnedDialogStaysAboveItsOwnerAndADisabledOwnerCannotClose) {
  OpenForm(4, "Dialog", 100, 100, 308, 231, FormDialogStyle, 1, Rgb(200, 200, 200));
  OpenForm(5, "Alone", 120, 120, 308, 231, FormDialogStyle, 0, Rgb(200, 200, 200));
  ShowForm(4);
  ShowForm(5);
  EnableWindow(1, false);
  Drain();
  EXPECT_EQ(NativeTransientOwner(4), 1);
  // Form 5 was opened with owner 0, so it is tied to nothing even though it is shown beside an
  // owned dialog.
  EXPECT_EQ(NativeTransientOwner(5), 0);
  EXPECT_EQ(NativeTransientOwner(1), 0);
  // Reopened (the dialog hosts close and open their form each time), it is
  // tied again.
  CloseForm(4);
  OpenForm(4, "Dialog", 100, 100, 308, 231, FormDialogStyle, 1, Rgb(200, 200, 200));
  ShowForm(4);
  Drain();
  EXPECT_EQ(NativeTransientOwner(4), 1);

  ASSERT_TRUE(SendNativeClose(1));
  Drain();
  // The streamed text is evaluated only when the check fails, so front is not called on an empty
  // log.
  EXPECT_TRUE(log.empty()) << log.front();
  EnableWindow(1, true);
  Drain();
  EXPECT_TRUE(log.empty()) << "a close box press is not kept for later";
  ASSERT_TRUE(SendNativeClose(1));
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

TEST_F(QtBackendTest, CloseBoxAsksTheProgram) {
  ASSERT_TRUE(SendNativeClose(1));
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
  // The close handler set cancel, so the form must still exist and be visible after the request.
  EXPECT_TRUE(FormExists(1));
  EXPECT_TRUE(FormVisible(1));
}

TEST_F(QtBackendTest, DesktopKeysBecomeVirtualKeysAndCharacters) {
  struct Case {
    int key, shift;
    int message, character;  // message of the key-down; 0: no character message
  } cases[] = {
      {'A', 0, 256, 'a'},          {'A', ShiftKey, 256, 'A'},   {'A', CtrlKey, 256, 1},
      {'Z', CtrlKey, 256, 26},     {'S', AltKey, 260, 0},       {VkF1, 0, 256, 0},
      {VkF11, 0, 256, 0},          {VkDelete, 0, 256, 0},       {VkReturn, 0, 256, 13},
      {VkEscape, 0, 256, 27},      {VkBack, 0, 256, 8},         {VkTab, 0, 256, 9},
      {VkLeft, 0, 256, 0},         {VkNumpad0 + 5, 0, 256, '5'}, {VkAdd, 0, 256, '+'},
      {VkOemMinus, 0, 256, '-'},   {'1', 0, 256, '1'},          {VkSpace, 0, 256, ' '},
      {VkPrior, 0, 256, 0},        {VkOemPeriod, 0, 256, '.'},
  };
  for (const Case& c : cases) {
    keys.clear();
    ASSERT_TRUE(SendNativeKey(c.key, c.shift));
    Drain();
    // A key gives its key-down, a character if it has one, then its key-up. Ctrl+A gives 256 with
    // 'A', 258 with 1 and 257 with 'A'; Alt+S gives just 260 and 261, since the key-up is always
    // the key-down's number plus one.
    std::vector<std::pair<int, int>> expected = {{c.message, c.key}};
    if (c.character) expected.push_back({258, c.character});
    expected.push_back({c.message + 1, c.key});
    EXPECT_EQ(keys, expected) << "key " << c.key << " shift " << c.shift;
  }
}

TEST_F(QtBackendTest, EditBoxTakesOnlyTheKeysThePreviewPasses) {
  WindowId edit = CreateControl(1, ControlEdit, "EBed1", 0, 40, 40, 100, 22, ControlNumeric);
  SetEditText(edit, "");
  int changes = 0;
  ControlEvents events;
  events.change = [&]() { ++changes; };
  SetControlEvents(edit, events);
  SetFocus(edit);
  Drain();
  bool ended = false;
  // Returning the assignment both notes that Enter was pressed and swallows the key. Characters
  // are swallowed when they are not in the list, which includes Backspace's character 8.
  swallowRule = [&](const KeyEventInfo& key) {
    if (key.message == MessageKeyDown && key.code == VkReturn) return ended = true;
    if (key.message == MessageChar) return std::string("0123456789.-+").find(char(key.code)) ==
                                           std::string::npos;
    return false;
  };
  // The text grows to "1", "12", "12." and "12.5". The letter and Backspace are stopped as
  // characters and Enter as a key-down, so there are four changes.
  for (int key : {int('1'), int('A'), int('2'), int(VkOemPeriod), int('5'), int(VkBack), int(VkReturn)}) ASSERT_TRUE(SendNativeKey(key));
  Drain();
  EXPECT_EQ(NativeText(edit), "12.5");
  EXPECT_EQ(EditText(edit), "12.5");
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(ended);
  // Arrow keys and Delete pass as key-downs and edit the box.
  ASSERT_TRUE(SendNativeKey(VkHome));
  ASSERT_TRUE(SendNativeKey(VkDelete));
  Drain();
  EXPECT_EQ(EditText(edit), "2.5");
  // A text set by the program shows at once and fires nothing.
  SetEditText(edit, "7");
  Drain();
  EXPECT_EQ(NativeText(edit), "7");
  // Four changes came from typing and the fifth from Delete; SetEditText added none.
  EXPECT_EQ(changes, 5);
}

TEST_F(QtBackendTest, ComboShowsCodeValuesSilentlyAndReportsTheUsersChoice) {
  WindowId combo = CreateControl(1, ControlCombo, "ZoomCombo", 0, 10, 60, 120, 24);
  int clicks = 0;
  ControlEvents events;
  events.click = [&]() { ++clicks; };
  SetControlEvents(combo, events);
  for (const char* item : {"25 %", "50 %", "100 %"}) AddItem(combo, item);
  SetSelectedIndex(combo, 1);
  Drain();
  EXPECT_EQ(NativeValue(combo), 1);
  EXPECT_EQ(NativeText(combo), "50 %");
  EXPECT_EQ(clicks, 0);
  SetFocus(combo);
  Drain();
  // The Down key moves the choice from index 1 to 2 and counts as the user's, so click fires once,
  // unlike for the index set from code.
  ASSERT_TRUE(SendNativeKey(VkDown));
  Drain();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(SelectedIndex(combo), 2);
  // The toolbars turn typed characters into blanks: no type-ahead choice.
  events.keyPress = [](int* ch) { *ch = ' '; };
  SetControlEvents(combo, events);
  // Type-ahead on '2' would jump to "25 %" at index 0. The handler has made it a blank, which
  // matches no item, so index 2 stays and no click follows.
  ASSERT_TRUE(SendNativeKey('2'));
  Drain();
  EXPECT_EQ(SelectedIndex(combo), 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(QtBackendTest, ScrollBarStepsFromTheKeyboardFireScroll) {
  WindowId bar = CreateControl(1, ControlVScroll, "AusBoxVScroll", 1, 300, 0, 16, 150);
  std::vector<int> scrolled;
  ControlEvents events;
  events.scroll = [&](int v) { scrolled.push_back(v); };
  // Values from scrolling are stored negated, so the single 4 expected below shows that scroll
  // fired and scrolling did not.
  events.scrolling = [&](int v) { scrolled.push_back(-v); };
  SetControlEvents(bar, events);
  // The last setting is the starting value, 3. It reaches the native bar without an event, and one
  // Down key then steps it to 4.
  SetScrollSettings(bar, {0, 20, 1, 5, 3});
  Drain();
  EXPECT_EQ(NativeValue(bar), 3);
  EXPECT_TRUE(scrolled.empty());
  SetFocus(bar);
  Drain();
  ASSERT_TRUE(SendNativeKey(VkDown));
  Drain();
  EXPECT_EQ(scrolled, (std::vector<int>{4}));
  EXPECT_EQ(ScrollValue(bar), 4);
}

TEST_F(QtBackendTest, MouseOnASurfaceArrivesInItsClientCoordinates) {
  // The surface sits at 50,40 in the form and has a border, yet a press sent at 10,20 must be
  // reported as 10,20.
  WindowId view = CreateControl(1, ControlSurface, "viewport", 1, 50, 40, 202, 152, ControlBorder);
  std::vector<std::string> seen;
  ControlEvents events;
  events.mouseDown = [&](int b, int s, float x, float y) {
    seen.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " +
                   std::to_string(int(x)) + "," + std::to_string(int(y)));
  };
  events.mouseUp = [&](int b, int, float, float) { seen.push_back("up " + std::to_string(b)); };
  events.mouseWheel = [&](int keys, int delta, float, float) {
    seen.push_back("wheel " + std::to_string(keys) + " " + std::to_string(delta));
  };
  SetControlEvents(view, events);
  Drain();
  ASSERT_TRUE(SendNativeMouse(view, MousePress, ButtonLeft, CtrlKey, 10, 20));
  ASSERT_TRUE(SendNativeMouse(view, MousePress, ButtonRight, 0, 10, 20));
  ASSERT_TRUE(SendNativeMouse(view, MouseRelease, ButtonRight, 0, 10, 20));
  ASSERT_TRUE(SendNativeMouse(view, MouseRelease, ButtonLeft, 0, 10, 20));
  ASSERT_TRUE(SendNativeWheel(view, 60, 5, 5));  // half a notch: nothing yet
  ASSERT_TRUE(SendNativeWheel(view, 60, 5, 5));
  ASSERT_TRUE(SendNativeWheel(view, -240, 5, 5));
  Drain();
  // A press reports all the buttons held: left alone is 1, and right joining it gives 1 + 2 = 3. A
  // release names only the button let go, 2 and then 1. The two wheel halves of 60 arrive as one
  // 120, while -240 stays a single event.
  std::vector<std::string> expected = {"down 1 2 10,20", "down 3 0 10,20", "up 2", "up 1",
                                       "wheel 0 120", "wheel 0 -240"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(MouseButtonsDown(), 0);
}

TEST_F(QtBackendTest, MenuBarMirrorsTheModelAndPostsChoices) {
  MenuHandle bar = CreateMenu();
  MenuHandle file = CreatePopupMenu();
  MenuHandle help = CreatePopupMenu();
  AppendMenu(file, MenuString, 3, "&Open...\tCtrl+O");
  AppendMenu(file, MenuString | MenuGrayed, 7, "Save &selection");
  AppendMenu(file, MenuSeparator, 0, "");
  AppendMenu(file, MenuString, 11, "E&xit");
  AppendMenu(bar, MenuPopup, file, "&File");
  AppendMenu(bar, MenuPopup, help, "&Help");
  SetFormMenu(1, bar);
  Drain();
  log.clear();  // the bar took its height from the client area
  EXPECT_EQ(NativeMenuBarTitles(1), (std::vector<std::string>{"&File", "&Help"}));
  EXPECT_EQ(NativeClientSize(1).height, ClientSize(1).height);
  // The client area moved down under the bar: pointer positions are read
  // from where it is now.
  const PointI origin = ClientToScreen(1, {0, 0});
  const PointI native = NativeClientOrigin(1);
  EXPECT_EQ(origin.x, native.x);
  EXPECT_EQ(origin.y, native.y);
  EXPECT_TRUE(SendNativeMenuChoice(1, 11));
  // A greyed item cannot be chosen natively either, so only command 11 shows up in the log.
  EXPECT_FALSE(SendNativeMenuChoice(1, 7));
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"menu 11"}));
  // The item at position 1 keeps its sub-menu and only gets a new title. The native bar has to
  // follow such changes without another SetFormMenu.
  ModifyMenu(bar, 1, MenuByPosition | MenuPopup, help, "&Info");
  EnableMenuItem(bar, 7, MenuEnabled);
  Drain();
  EXPECT_EQ(NativeMenuBarTitles(1), (std::vector<std::string>{"&File", "&Info"}));
  // Enabling item 7 in the model has also made its native entry available, though it sits one
  // level below the bar.
  EXPECT_TRUE(SendNativeMenuChoice(1, 7));
}

// The modal loops disable the main window while their dialog, owned by it,
// goes on taking input.
TEST_F(QtBackendTest, DisabledOwnerLeavesItsDialogWorking) {
  OpenForm(4, "Dialog", 100, 100, 308, 231, FormDialogStyle, 1, Rgb(200, 200, 200));
  std::vector<int> presses;
  FormEvents dialog;
  dialog.mouseDown = [&](int, int, float, float) { presses.push_back(4); };
  SetFormEvents(4, dialog);
  FormEvents main;
  main.mouseDown = [&](int, int, float, float) { presses.push_back(1); };
  SetFormEvents(1, main);
  ShowForm(4);
  EnableWindow(1, false);
  Drain();
  // The presses sent to the disabled main form are expected to go nowhere, so only the dialog's 4
  // is recorded.
  SendNativeMouse(1, MousePress, ButtonLeft, 0, 5, 5);
  SendNativeMouse(1, MouseRelease, ButtonLeft, 0, 5, 5);
  SendNativeMouse(4, MousePress, ButtonLeft, 0, 5, 5);
  SendNativeMouse(4, MouseRelease, ButtonLeft, 0, 5, 5);
  Drain();
  EXPECT_EQ(presses, (std::vector<int>{4}));
}

TEST_F(QtBackendTest, WaitEventWakesForATimer) {
  int ticks = 0;
  FormEvents events;
  events.timer = [&](int id) { ticks += id; };
  SetFormEvents(1, events);
  // The handler adds the timer's id, so a total of 3 means one tick carrying the right id.
  SetTimer(1, 3, 20);
  while (ticks == 0) ASSERT_TRUE(WaitEvent());
  EXPECT_EQ(ticks, 3);
}

TEST_F(QtBackendTest, LaterStartsReachTheInstanceHandler) {
  // The process id keeps the key apart from that of another test run on the same machine.
  std::string key = "qt_backend_test_" + std::to_string(getpid());
  ASSERT_TRUE(TryBecomeFirstInstance(key));
  std::vector<std::string> files;
  SetInstanceMessageHandler([&](const std::string& file) { files.push_back(file); });
  // The same process plays both the first and the later start. The space in the path shows that
  // the name arrives in one piece.
  ASSERT_TRUE(SendToFirstInstance(key, "/tmp/dropped scene.qzo"));
  // The message comes in through the event loop, so the loop waits until a file has arrived, for
  // 200 rounds at most.
  for (int i = 0; i < 200 && files.empty(); ++i) WaitEvent();
  ReleaseInstance();
  EXPECT_EQ(files, (std::vector<std::string>{"/tmp/dropped scene.qzo"}));
}

TEST_F(QtBackendTest, NothingBlocksOnAnInvisibleScreen) {
  MenuHandle popup = CreatePopupMenu();
  AppendMenu(popup, MenuString, 5, "Item");
  EXPECT_EQ(TrackPopupMenu(popup, TrackReturnCommand, 10, 10, 1), 0);
  // With nobody able to answer, each call must return by itself: the pop-up with no choice, the
  // alert with its only button, and the question with its default, the second of Yes, No and
  // Cancel.
  EXPECT_EQ(AlertBox("Insufficient memory |for this configuration!", {"OK"}), 1);
  EXPECT_EQ(QuestionBox("Save?", "Halvestra", QuestionYesNoCancel, IconQuestion, 2), AnswerNo);
}

}  // namespace
}  // namespace hv
