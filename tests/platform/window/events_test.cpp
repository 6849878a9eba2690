// The event queue without a backend: dispatch order, paints and their
// update rectangles, nested loops, the pump and timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowing(); }
  void TearDown() override {
    ResetWindowing();
    SetClockOverride(nullptr);
  }
  // A shown form whose handlers write what they see into `log`.
  void OpenLoggedForm(int number) {
    OpenForm(number, "Test", 100, 100, 300, 200, FormDialogStyle, 0, Rgb(10, 20, 30));
    FormEvents events;
    std::string tag = std::to_string(number);
    events.paint = [this, tag](const RectI& r) {
      log.push_back(tag + " paint " + std::to_string(r.left) + "," + std::to_string(r.top) +
                    "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
    };
    events.mouseDown = [this, tag](int b, int, float x, float y) {
      log.push_back(tag + " down " + std::to_string(b) + " " + std::to_string(int(x)) + " " +
                    std::to_string(int(y)));
    };
    events.mouseUp = [this, tag](int b, int, float, float) {
      log.push_back(tag + " up " + std::to_string(b));
    };
    events.menu = [this, tag](int id) { log.push_back(tag + " menu " + std::to_string(id)); };
    events.resize = [this, tag]() { log.push_back(tag + " resize"); };
    events.activate = [this, tag]() { log.push_back(tag + " activate"); };
    events.deactivate = [this, tag]() { log.push_back(tag + " deactivate"); };
    events.timer = [this, tag](int id) { log.push_back(tag + " timer " + std::to_string(id)); };
    SetFormEvents(number, events);
    ShowForm(number);
    while (PumpEvents()) {
    }
    log.clear();
  }
  std::vector<std::string> log;
};

TEST_F(EventsTest, InputInArrivalOrderThenOnePaintWithTheUnion) {
  OpenLoggedForm(4);
  RectI a{10, 10, 20, 20}, b{50, 5, 60, 15};
  Invalidate(4, &a);
  InjectMouse(4, MousePress, ButtonLeft, 0, 3, 4);
  Invalidate(4, &b);
  PostMenuEvent(4, 77);
  InjectMouse(4, MouseRelease, ButtonLeft, 0, 3, 4);
  // A press ends a pump's input, and the paint waits for the rest of it.
  EXPECT_TRUE(PumpEvents());
  EXPECT_EQ(log, std::vector<std::string>{"4 down 1 3 4"});
  EXPECT_TRUE(PumpEvents());
  std::vector<std::string> expected = {"4 down 1 3 4", "4 menu 77", "4 up 1",
                                       "4 paint 10,5,60,20"};
  EXPECT_EQ(log, expected);
  log.clear();
  EXPECT_FALSE(PumpEvents());
  EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, InvalidateClipsToTheClientAndEraseFillsTheBackground) {
  OpenLoggedForm(4);
  SizeI client = ClientSize(4);
  Handle dc = FormDc(4);
  SetPixel(dc, 5, 5, Rgb(255, 0, 0));
  SetPixel(dc, 40, 40, Rgb(0, 255, 0));
  RectI spill{-50, -50, 10, 10};
  Invalidate(4, &spill, true);
  ASSERT_TRUE(PumpEvents());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "4 paint 0,0,10,10");
  EXPECT_EQ(WindowPixel(4, 5, 5), Rgb(10, 20, 30));    // erased
  EXPECT_EQ(WindowPixel(4, 40, 40), Rgb(0, 255, 0));   // outside: kept
  EXPECT_EQ(WindowPixel(4, client.width, 0), InvalidColour);
  // Nothing of the client: no paint at all.
  RectI outside{client.width + 5, 0, client.width + 50, 10};
  Invalidate(4, &outside);
  EXPECT_FALSE(PendingUpdate(4, nullptr));
}

TEST_F(EventsTest, ValidateAndUpdateNow) {
  OpenLoggedForm(4);
  RectI small{10, 10, 20, 20}, big{0, 0, 100, 100}, part{15, 15, 30, 30};
  Invalidate(4, &small);
  Validate(4, &part);  // covers only a part: the paint stays
  EXPECT_TRUE(PendingUpdate(4, nullptr));
  Validate(4, &big);
  EXPECT_FALSE(PendingUpdate(4, nullptr));
  Invalidate(4, &small);
  UpdateNow(4);  // at once, without a loop
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "4 paint 10,10,20,20");
  EXPECT_FALSE(PumpEvents());
}

TEST_F(EventsTest, HiddenFormsWaitForTheirPaint) {
  OpenLoggedForm(4);
  HideForm(4);
  PumpEvents();
  log.clear();
  Invalidate(4);
  PumpEvents();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(PendingUpdate(4, nullptr));
  ShowForm(4, ShowNoActivate);
  PumpEvents();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(0, 7), "4 paint");
}

// A modal loop inside a handler sees the events behind the one that started
// it; the outer loop goes on after it without seeing them again.
TEST_F(EventsTest, NestedLoopRunsTheLaterEvents) {
  OpenLoggedForm(4);
  bool done = false;
  FormEvents events;
  events.menu = [&](int id) {
    log.push_back("menu " + std::to_string(id));
    if (id != 1) return;
    while (!done && WaitEvent()) {
    }
    log.push_back("nested loop ended");
  };
  events.mouseDown = [&](int, int, float, float) {
    log.push_back("down");
    done = true;
  };
  SetFormEvents(4, events);
  PostMenuEvent(4, 1);
  PostMenuEvent(4, 2);
  InjectMouse(4, MousePress, ButtonLeft, 0, 1, 1);
  PostMenuEvent(4, 3);
  ASSERT_TRUE(WaitEvent());
  std::vector<std::string> expected = {"menu 1", "menu 2", "down", "nested loop ended"};
  EXPECT_EQ(log, expected);
  ASSERT_TRUE(WaitEvent());
  EXPECT_EQ(log.back(), "menu 3");
  EXPECT_FALSE(WaitEvent());  // nothing left and no timer: no blocking headless
}

TEST_F(EventsTest, PumpOnlyRunsWhatWaitedWhenItWasCalled) {
  OpenLoggedForm(4);
  int menus = 0;
  FormEvents events;
  events.menu = [&](int id) {
    ++menus;
    PostMenuEvent(4, id + 1);  // keeps posting
  };
  SetFormEvents(4, events);
  PostMenuEvent(4, 1);
  PumpEvents();
  EXPECT_EQ(menus, 1);
  PumpEvents();
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(QueuedEventCount(), 1);
}

TEST_F(EventsTest, MovesMergeButPressesStay) {
  OpenLoggedForm(4);
  std::vector<int> moves;
  FormEvents events;
  events.mouseMove = [&](int, int, float x, float) { moves.push_back(int(x)); };
  SetFormEvents(4, events);
  InjectMouse(4, MouseMotion, 0, 0, 1, 1);
  InjectMouse(4, MouseMotion, 0, 0, 2, 1);
  InjectMouse(4, MouseMotion, 0, 0, 3, 1);
  InjectMouse(4, MousePress, ButtonLeft, 0, 3, 1);
  InjectMouse(4, MouseMotion, 0, 0, 4, 1);
  InjectMouse(4, MouseMotion, 0, 0, 5, 1);
  PumpEvents();
  PumpEvents();
  EXPECT_EQ(moves, (std::vector<int>{3, 5}));
}

// Code that looks at the buttons once per pump sees every press and release
// in order, even when they all arrived before the first pump; with none
// waiting it sees the live state.
TEST_F(EventsTest, EachPressAndReleaseEndsAPumpAndTheDispatchedButtonsFollow) {
  OpenLoggedForm(4);
  InjectMouse(4, MousePress, ButtonLeft, 0, 3, 4);
  InjectMouse(4, MouseRelease, ButtonLeft, 0, 3, 4);
  InjectMouse(4, MouseDoubleClick, ButtonLeft, 0, 3, 4);
  InjectMouse(4, MousePress, ButtonRight, 0, 3, 4);
  InjectMouse(4, MouseRelease, ButtonLeft, 0, 3, 4);
  InjectMouse(4, MouseRelease, ButtonRight, 0, 3, 4);
  EXPECT_EQ(DispatchedMouseButtons(), 0) << "nothing dispatched yet";
  EXPECT_EQ(MouseButtonsDown(), 0) << "the live state is already up";
  std::vector<int> seen;
  while (QueuedEventCount() > 0) {
    EXPECT_TRUE(PumpEvents());
    seen.push_back(DispatchedMouseButtons());
  }
  EXPECT_EQ(seen, (std::vector<int>{ButtonLeft, 0, ButtonLeft, ButtonLeft | ButtonRight, ButtonRight, 0}));
  // WaitEvent stops at a button change as well, handled or not.
  FormEvents none;
  SetFormEvents(4, none);
  InjectMouse(4, MousePress, ButtonLeft, 0, 3, 4);
  InjectMouse(4, MouseRelease, ButtonLeft, 0, 3, 4);
  EXPECT_TRUE(WaitEvent());
  EXPECT_EQ(DispatchedMouseButtons(), ButtonLeft);
  EXPECT_TRUE(WaitEvent());
  EXPECT_EQ(DispatchedMouseButtons(), 0);
  // A release over no window of ours comes as no event: the live state.
  InjectMouse(4, MousePress, ButtonLeft, 0, 3, 4);
  PumpEvents();
  InjectMouse(999, MouseRelease, ButtonLeft, 0, 3, 4);
  EXPECT_EQ(QueuedEventCount(), 0);
  EXPECT_EQ(DispatchedMouseButtons(), 0);
}

TEST_F(EventsTest, TimersFollowTheTickAndDoNotPileUp) {
  std::int64_t now = 1000;
  SetClockOverride([&]() { return now; });
  OpenLoggedForm(4);
  SetTimer(4, 7, 100);
  SetTimer(4, 8, 250);
  PumpEvents();
  EXPECT_TRUE(log.empty());
  now += 100;
  PumpEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"4 timer 7"}));
  log.clear();
  now += 400;  // four intervals late: one tick each
  PumpEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"4 timer 7", "4 timer 8"}));
  log.clear();
  KillTimer(4, 7);
  now += 300;
  PumpEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"4 timer 8"}));
  // Timers end with their form.
  log.clear();
  CloseForm(4);
  now += 1000;
  EXPECT_FALSE(PumpEvents());
}

TEST_F(EventsTest, HeadlessWaitReturnsForADueTimer) {
  OpenLoggedForm(4);
  SetTimer(4, 1, 5);
  EXPECT_TRUE(WaitEvent());  // sleeps the 5 ms, then dispatches
  EXPECT_EQ(log, (std::vector<std::string>{"4 timer 1"}));
}

TEST_F(EventsTest, ShowActivatesAndQueuesTheFirstResize) {
  OpenForm(4, "A", 0, 0, 200, 100, FormDialogStyle, 0, 0);
  OpenForm(8, "B", 0, 0, 200, 100, FormDialogStyle, 4, 0);
  FormEvents events;
  events.resize = [this]() { log.push_back("4 resize"); };
  events.activate = [this]() { log.push_back("4 activate"); };
  events.deactivate = [this]() { log.push_back("4 deactivate"); };
  SetFormEvents(4, events);
  ShowForm(4);
  ShowForm(8);
  PumpEvents();
  std::vector<std::string> expected = {"4 resize", "4 activate", "4 deactivate"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(ActiveForm(), 8);
  // Closing the active form hands the activation back to its owner.
  CloseForm(8);
  EXPECT_EQ(ActiveForm(), 4);
}

}  // namespace
}  // namespace hv
