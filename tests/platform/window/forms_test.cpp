// Forms without a backend: geometry by the metrics, closing, capture,
// focus, drops, the end of the session and the single-instance messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

// Checks how forms are measured, shown, closed and fed with input, by injecting what a desktop
// would send and then pumping the queue. SetUp fixes the frame, caption and menu metrics, because
// the expected client sizes and screen positions are computed from them. Setters and injections
// change state or queue events, and handlers run during Drain, so the order of injecting, changing
// state and draining is part of what several tests prove.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    SetSystemMetric(MetricFrameWidth, 4);
    SetSystemMetric(MetricFrameHeight, 4);
    SetSystemMetric(MetricCaptionHeight, 23);
    SetSystemMetric(MetricMenuHeight, 20);
  }
  void TearDown() override { ResetWindowing(); }
  void Drain() {
    // Repeats until a pump finds nothing, since events posted by a handler wait for the next pump.
    while (PumpEvents()) {
    }
  }
};

TEST_F(FormsTest, ClientAreaIsTheOuterRectangleLessFrameCaptionAndMenu) {
  // Width 308 less two frames of 4 gives 300; height 231 less two frames and the caption of 23
  // gives 200. The client origin is therefore at 100 + 4 and 50 + 4 + 23.
  ASSERT_EQ(OpenForm(4, "Dialog", 100, 50, 308, 231, FormDialogStyle, 0, 0), 4);
  EXPECT_EQ(ClientSize(4).width, 300);
  EXPECT_EQ(ClientSize(4).height, 200);
  EXPECT_EQ(ClientToScreen(4, {0, 0}).x, 104);
  EXPECT_EQ(ClientToScreen(4, {0, 0}).y, 77);
  MenuHandle bar = CreateMenu();
  AppendMenu(bar, MenuString, 1, "&File");
  int resizes = 0;
  FormEvents events;
  events.resize = [&]() { ++resizes; };
  SetFormEvents(4, events);
  SetFormMenu(4, bar);
  EXPECT_EQ(ClientSize(4).height, 180);  // the bar takes its height
  // The menu bar takes its 20 pixels from the client area, and the outer rectangle stays put: its
  // bottom is still 50 + 231.
  RectI outer = GetWindowRect(4);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.bottom, 281);
  SetFormMenu(4, 0);
  EXPECT_EQ(ClientSize(4).height, 200);
  Drain();
  // One resize for adding the bar and one for removing it, although the client ends at the size it
  // started with.
  EXPECT_EQ(resizes, 2);
  // Borderless forms (tooltips, splash) are all client.
  OpenForm(50, "", 10, 10, 120, 30, FormBorderless | FormTopmost | FormNoActivate, 0, 0);
  EXPECT_EQ(ClientSize(50).width, 120);
  EXPECT_EQ(ClientSize(50).height, 30);
  // Form numbers 0 and 1000 are both refused, and a refused open returns 0.
  EXPECT_EQ(OpenForm(0, "", 0, 0, 10, 10, 0, 0, 0), 0);
  EXPECT_EQ(OpenForm(1000, "", 0, 0, 10, 10, 0, 0, 0), 0);
}

TEST_F(FormsTest, ResizeFromTheDesktopResizesTheBitmapThenReSizeAndPaint) {
  OpenForm(6, "Render", 0, 0, 208, 131, FormMainStyle, 0, Rgb(1, 2, 3));
  std::vector<std::string> log;
  FormEvents events;
  events.resize = [&]() {
    // The bitmap's size is read inside the handler, to prove that the bitmap already has its new
    // size when resize runs.
    SizeI size = BitmapSize(WindowBitmap(6));
    log.push_back("resize " + std::to_string(size.width) + "x" + std::to_string(size.height));
  };
  events.paint = [&](const RectI& r) {
    log.push_back("paint " + std::to_string(r.right) + "x" + std::to_string(r.bottom));
  };
  SetFormEvents(6, events);
  ShowForm(6);
  Drain();
  // Drops the events from first showing the form, so only those of the injected resize are
  // compared.
  log.clear();
  InjectResize(6, 640, 480);
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"resize 640x480", "paint 640x480"}));
  // The injected size is the client area; the outer width adds two frames of 4 to 640.
  EXPECT_EQ(GetWindowRect(6).Width(), 648);
  EXPECT_EQ(WindowPixel(6, 639, 479), Rgb(1, 2, 3));
}

TEST_F(FormsTest, CloseBoxAsksTheHandlerWhichMayRefuse) {
  OpenForm(4, "Dialog", 0, 0, 200, 100, FormDialogStyle, 0, 0);
  bool closeRequested = false;
  FormEvents events;
  events.close = [&](bool* cancel) {
    *cancel = true;
    closeRequested = true;
  };
  SetFormEvents(4, events);
  ShowForm(4);
  // The handler sets cancel, so the form must outlive this request.
  InjectClose(4);
  Drain();
  EXPECT_TRUE(closeRequested);
  EXPECT_TRUE(FormExists(4));
  // A handler that lets it go, and a form without a handler, close.
  SetFormEvents(4, {});
  InjectClose(4);
  Drain();
  // With the handlers replaced by an empty set, nothing refuses and the same request closes the
  // form.
  EXPECT_FALSE(FormExists(4));
}

TEST_F(FormsTest, TheCloseBoxOfADisabledFormDoesNothing) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  int closes = 0;
  FormEvents events;
  events.close = [&](bool* cancel) {
    *cancel = true;
    ++closes;
  };
  SetFormEvents(1, events);
  EnableWindow(1, false);
  InjectClose(1);
  Drain();
  EnableWindow(1, true);
  // Pumped again after enabling, to show that the refused request was discarded and not kept for
  // later.
  Drain();
  EXPECT_EQ(closes, 0);
  InjectClose(1);
  Drain();
  EXPECT_EQ(closes, 1);
}

TEST_F(FormsTest, RestoringAMinimisedWindowBringsBackTheSizeItHadBefore) {
  struct Case {
    const char* name;
    bool maximisedBefore;
    bool desktopForgets;  // the desktop reports the minimised window as not maximised
    bool minimise;
    bool maximisedAfter;
  };
  const Case cases[] = {
      {"maximised, minimised", true, false, true, true},
      {"maximised, minimised, reported unmaximised", true, true, true, true},
      {"normal, minimised", false, false, true, false},
      {"maximised, restored while shown", true, false, false, false},
  };
  for (const Case& c : cases) {
    // Each case needs a new form 1, since the window state left by the case before would decide
    // what a restore does.
    ResetWindowing();
    OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
    ShowForm(1, c.maximisedBefore ? ShowMaximised : ShowNormal);
    if (c.minimise) {
      ShowForm(1, ShowMinimised);
      // Reports the form as minimised and not maximised. The restore must still go by the state
      // held before minimising.
      if (c.desktopForgets) InjectFormState(1, true, false);
    }
    // From minimised, a restore returns to the earlier state; from maximised and shown, it goes to
    // normal size, as in the last case.
    ShowForm(1, ShowRestore);
    EXPECT_FALSE(FormIsMinimised(1)) << c.name;
    EXPECT_EQ(FormIsMaximised(1), c.maximisedAfter) << c.name;
  }
}

TEST_F(FormsTest, ClosingAFormTakesItsOwnedFormsControlsAndQueuedInput) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  OpenForm(4, "Dialog", 0, 0, 200, 100, FormDialogStyle, 1, 0);
  // Form 8 is owned by 4, and 4 by 1, so closing 4 has to take 8 along and leave its own owner
  // open.
  OpenForm(8, "Nested", 0, 0, 200, 100, FormDialogStyle, 4, 0);
  WindowId frame = CreateControl(4, ControlSurface, "LightRenderFrame", 0, 0, 0, 50, 50);
  WindowId inner = CreateControl(frame, ControlEdit, "EBed1", 0, 0, 0, 40, 20);
  // The search by name also goes into controls held by a surface, not just those directly on the
  // form.
  EXPECT_EQ(FindControl(4, "EBed1"), inner);
  int downs = 0;
  FormEvents events;
  events.mouseDown = [&](int, int, float, float) { ++downs; };
  // Left in the queue on purpose: the form is closed before anything is pumped.
  InjectMouse(4, MousePress, ButtonLeft, 0, 1, 1);
  CloseForm(4);
  EXPECT_FALSE(FormExists(8));
  EXPECT_FALSE(WindowExists(frame));
  EXPECT_FALSE(WindowExists(inner));
  EXPECT_TRUE(FormExists(1));
  // The same number opened again never sees its predecessor's input.
  OpenForm(4, "Again", 0, 0, 200, 100, FormDialogStyle, 1, 0);
  // The handler belongs only to the reopened form, so the count can rise only if the old press
  // survived the close.
  SetFormEvents(4, events);
  Drain();
  EXPECT_EQ(downs, 0);
}

TEST_F(FormsTest, CaptureSendsTheMouseToItsWindowInItsCoordinates) {
  OpenForm(1, "Main", 0, 0, 408, 331, FormMainStyle, 0, 0);
  WindowId view = CreateControl(1, ControlSurface, "viewport", 1, 100, 50, 200, 150);
  std::vector<std::string> log;
  auto logger = [&](std::string tag) {
    // The tag is copied into the returned handler because the parameter ends with this call; the
    // log is held by reference and outlives the handlers' use.
    return [&log, tag](int b, int, float x, float y) {
      log.push_back(tag + " " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
  };
  FormEvents formEvents;
  formEvents.mouseMove = logger("form move");
  SetFormEvents(1, formEvents);
  ControlEvents viewEvents;
  viewEvents.mouseDown = logger("view down");
  viewEvents.mouseMove = logger("view move");
  viewEvents.mouseUp = logger("view up");
  SetControlEvents(view, viewEvents);
  ShowForm(1);
  // The last argument asks for the control under the point, so form position 110,60 becomes 10,10
  // in the view placed at 100,50.
  InjectMouse(1, MousePress, ButtonLeft, 0, 110, 60, true);  // hits the viewport
  SetCapture(view);
  // Under capture, positions are still given in the form's client area and translated to the view:
  // 20 - 100 and 30 - 50 give -80,-20. Negative values are normal here.
  InjectMouse(1, MousePress, ButtonRight, 0, 20, 30);
  InjectMouse(1, MouseMotion, 0, 0, 5, 5);  // over the form, outside the view
  InjectMouse(1, MouseRelease, ButtonLeft, 0, 5, 5);
  // Called before anything is pumped, yet the earlier events still reach the view: the target is
  // settled when the input arrives, not when it is dispatched.
  ReleaseCapture();
  InjectMouse(1, MouseMotion, 0, 0, 6, 6);
  Drain();
  // For presses and moves the first number is the set of buttons held, so the right press logs 3
  // with the left still down, and the last move logs 2. The release logs just the button that went
  // up.
  std::vector<std::string> expected = {"view down 1 10,10", "view down 3 -80,-20",
                                       "view move 3 -95,-45", "view up 1 -95,-45",
                                       "form move 2 6,6"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(MouseButtonsDown(), ButtonRight);
}

TEST_F(FormsTest, DoubleClickIsAPressForWindowsWithoutADoubleClickHandler) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  WindowId list = CreateControl(1, ControlSurface, "AusBoxFrame", 1, 0, 0, 100, 100);
  std::vector<int> formDowns, listDoubles;
  FormEvents formEvents;
  formEvents.mouseDown = [&](int b, int, float, float) { formDowns.push_back(b); };
  SetFormEvents(1, formEvents);
  ControlEvents listEvents;
  listEvents.doubleClick = [&](int b, int, float, float) { listDoubles.push_back(b); };
  SetControlEvents(list, listEvents);
  ShowForm(1);
  // The form has only a mouseDown handler, so the double click arrives there as a left press.
  InjectMouse(1, MouseDoubleClick, ButtonLeft, 0, 200, 200);
  InjectMouse(1, MouseRelease, ButtonLeft, 0, 200, 200);
  InjectMouse(list, MouseDoubleClick, ButtonLeft, 0, 10, 10);
  Drain();
  EXPECT_EQ(formDowns, (std::vector<int>{1}));
  EXPECT_EQ(listDoubles, (std::vector<int>{1}));
}

TEST_F(FormsTest, FocusMovesWithLostAndGotFocus) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  WindowId a = CreateControl(1, ControlSurface, "viewport", 1, 0, 0, 100, 100);
  WindowId b = CreateControl(1, ControlSurface, "viewport", 2, 100, 0, 100, 100);
  std::vector<std::string> log;
  for (WindowId w : {a, b}) {
    ControlEvents events;
    std::string tag = w == a ? "a" : "b";
    events.gotFocus = [&log, tag]() { log.push_back(tag + " got"); };
    events.lostFocus = [&log, tag]() { log.push_back(tag + " lost"); };
    SetControlEvents(w, events);
  }
  ShowForm(1);
  SetFocus(a);
  // Focusing the window that already has the focus queues nothing, hence a single "a got" in the
  // log.
  SetFocus(a);
  SetFocus(b);
  EXPECT_EQ(FocusWindow(), b);
  // Destroyed before the pump, so its queued "got" is dropped while the events of the other
  // control stay.
  DestroyControl(b);
  EXPECT_EQ(FocusWindow(), 0);
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"a got", "a lost"}));  // b's went with it
}

TEST_F(FormsTest, DropsGiveTheFirstLocalFileOnly) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  std::vector<std::string> dropped;
  FormEvents events;
  events.dropFile = [&](const std::string& path) { dropped.push_back(path); };
  SetFormEvents(1, events);
  ShowForm(1);
  // A drop on a form that does not accept them is discarded: this path does not turn up after
  // accepting is switched on.
  InjectDrop(1, {"file:///tmp/scene.qzo"});  // not accepting yet
  Drain();
  EXPECT_TRUE(dropped.empty());
  AcceptDrops(1, true);
  // The web address is skipped, the first local file is taken with %20 decoded to a space, and the
  // second local file is ignored.
  InjectDrop(1, {"https://example.org/a.qzo", "file:///home/u/My%20Scene.qzo",
                 "file:///tmp/second.qzo"});
  // The host name localhost counts as local, and the trailing line break is stripped.
  InjectDrop(1, {"file://localhost/tmp/b.obj\r\n"});
  // With another host, another scheme and a relative path there is no usable entry, so the handler
  // is not called.
  InjectDrop(1, {"file://otherhost/tmp/c.obj", "mailto:x@y", "file:relative"});
  // An encoded null character makes the whole path unusable; it is not cut off at that point.
  InjectDrop(1, {"file:///tmp/bad%00name"});
  InjectDrop(1, {"file:///" + std::string(800, 'x')});
  // The slash plus MaxDroppedPathLength - 1 letters is exactly the limit, which is still accepted;
  // the 801 character path above is over it.
  std::string longest = "/" + std::string(MaxDroppedPathLength - 1, 'y');
  InjectDrop(1, {"file://" + longest});
  Drain();
  EXPECT_EQ(dropped, (std::vector<std::string>{"/home/u/My Scene.qzo", "/tmp/b.obj", longest}));
}

TEST_F(FormsTest, EndSessionReachesEveryFormThatListens) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  OpenForm(6, "Render", 0, 0, 400, 300, FormMainStyle, 0, 0);
  int ended = 0;
  FormEvents events;
  events.endSession = [&]() { ++ended; };
  SetFormEvents(1, events);
  InjectEndSession();
  Drain();
  // Form 6 has no handler, so just form 1 counts, and the form that does not listen is passed
  // over.
  EXPECT_EQ(ended, 1);
}

TEST_F(FormsTest, InstanceMessageRaisesTheMainWindowThenReachesTheHandler) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  OpenForm(6, "Render", 0, 0, 400, 300, FormMainStyle, 0, 0);
  ShowForm(1, ShowMinimised);
  ShowForm(6);
  std::vector<std::string> files;
  SetInstanceMessageHandler([&](const std::string& file) {
    files.push_back(file);
    // Checked inside the handler, because the main window must already be active when the message
    // arrives, although form 6 was shown last.
    EXPECT_EQ(ActiveForm(), 1);
  });
  InjectInstanceMessage("/tmp/x.qzo");
  // An empty file name is still a message: it reaches the handler as an empty string.
  InjectInstanceMessage("");
  Drain();
  EXPECT_EQ(files, (std::vector<std::string>{"/tmp/x.qzo", ""}));
  EXPECT_FALSE(FormIsMinimised(1));
}

TEST_F(FormsTest, PointersAndTheScreenOverride) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  SetWindowPointer(1, PointerSizeWE);
  SetScreenPointer(PointerBusy);
  // The screen pointer overrides without overwriting: the window keeps its own pointer for when
  // the override ends.
  EXPECT_EQ(WindowPointer(1), PointerSizeWE);
  EXPECT_EQ(ScreenPointer(), PointerBusy);
  SetScreenPointer(PointerDefault);
  EXPECT_EQ(ScreenPointer(), 0);
}

TEST_F(FormsTest, UnderTheCursorMeansTheTopmostFormAtThatPoint) {
  OpenForm(1, "Main", 0, 0, 408, 331, FormMainStyle, 0, 0);
  OpenForm(4, "Dialog", 50, 50, 208, 131, FormDialogStyle, 1, 0);
  WindowId view = CreateControl(1, ControlSurface, "viewport", 1, 0, 0, 40, 40);
  ShowForm(1);
  ShowForm(4);
  // This point lies inside both forms; only the dialog, shown last and owned by form 1, reports
  // the cursor.
  InjectCursorPosition({100, 100});
  EXPECT_TRUE(WindowUnderCursor(4));
  EXPECT_FALSE(WindowUnderCursor(1));
  // Outside the dialog, which starts at 50,50. Less frame and caption it is client position 6,13,
  // inside the 40 x 40 view, so both the form and its control report the cursor.
  InjectCursorPosition({10, 40});
  EXPECT_TRUE(WindowUnderCursor(1));
  EXPECT_TRUE(WindowUnderCursor(view));
  EXPECT_FALSE(WindowUnderCursor(4));
}

}  // namespace
}  // namespace hv
