// The render window and the render's progress: the window's size and
// scroll bars, the image drawn into it, the menu during a render, the
// progress estimate, and the stop by Esc, by the menu and by the close box.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/menus.h"
#include "animation/evaluation.h"
#include "render/animation_render.h"
#include "render/frame_files.h"
#include "editors/render/frame_player.h"
#include "editors/render/render_window.h"
#include "ui/interface_scheme.h"
#include "../../render/render_fixture.h"
#include "ui/key_record.h"

namespace hv::testing {
namespace {

class RenderWindowTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    InstallKeyPreview();
    g_now = 0;
    RenderClockMs = [] { return g_now; };
    g_asked = 0;
    g_answer = 1;
    StopQuestionAnswer = [] {
      ++g_asked;
      return g_answer;
    };
    SetSystemMetric(MetricScreenWidth, 1280);
    SetSystemMetric(MetricScreenHeight, 1024);
  }
  void TearDown() override {
    RenderClockMs = nullptr;
    StopQuestionAnswer = nullptr;
    RenderTest::TearDown();
  }
  // A render of w x h is under way with the window open.
  void StartRender(int w, int h) {
    RenderWidth = std::int16_t(w);
    RenderHeight = std::int16_t(h);
    RenderBusy = 1;
    ResetRenderTimers();
    OpenRenderWindow();
    UpdateRenderMenuState();
  }
  static inline std::int64_t g_now = 0;
  static inline int g_asked = 0;
  static inline int g_answer = 1;
};

TEST_F(RenderWindowTest, LargeImageGetsAFittedWindowWithScrollBars) {
  int w = 0, h = 0;
  ComputeRenderWindowSize(4000, 3000, true, &w, &h);
  const int frame = GetSystemMetric(MetricFrameWidth);
  EXPECT_EQ(w, 1000 + 2 * frame + GetSystemMetric(MetricVScrollWidth));
  ComputeRenderWindowSize(4000, 3000, false, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  ComputeRenderWindowSize(320, 240, true, &w, &h);
  EXPECT_EQ(w, 320 + 2 * frame);
  StartRender(4000, 3000);
  ASSERT_TRUE(FormExists(RenderWindowNumber));
  const WindowId hBar = FindControl(RenderWindowNumber, "RenderHScroll");
  const WindowId vBar = FindControl(RenderWindowNumber, "RenderVScroll");
  EXPECT_TRUE(ControlVisible(hBar));
  EXPECT_TRUE(ControlVisible(vBar));
  // The wheel scrolls by five rows; at the top it goes no further up.
  Win_6_MouseWheel(-WheelNotch);
  EXPECT_EQ(ScrollValue(vBar), 5);
  Win_6_MouseWheel(WheelNotch);
  Win_6_MouseWheel(WheelNotch);
  EXPECT_EQ(ScrollValue(vBar), 0);
}

TEST_F(RenderWindowTest, SmallImageIsCentredWithoutBarsAndItsRowsAreDrawn) {
  StartRender(40, 30);
  ASSERT_EQ(RenderBuffer.size(), 40u * 30 * 3);
  const WindowId vBar = FindControl(RenderWindowNumber, "RenderVScroll");
  EXPECT_FALSE(ControlVisible(vBar));
  const int before = ScrollValue(vBar);
  Win_6_MouseWheel(-WheelNotch);
  EXPECT_EQ(ScrollValue(vBar), before);
  for (int x = 0; x < 40; ++x) {
    RenderBuffer[std::size_t(10 * 40 + x) * 3] = 250;
    RenderBuffer[std::size_t(10 * 40 + x) * 3 + 1] = 10;
  }
  ShowRenderBuffer(10, true, 1);
  const SizeI client = ClientSize(RenderWindowNumber);
  const int left = (client.width - 40) / 2;
  const int top = (client.height - StatusStripHeight() - 30) / 2;
  const Colour row = WindowPixel(RenderWindowNumber, left + 5, top + 10);
  EXPECT_EQ(RedOf(row), 250);
  EXPECT_EQ(GreenOf(row), 10);
  const Colour line = WindowPixel(RenderWindowNumber, left + 5, top + 11);
  EXPECT_EQ(line, Rgb(192, 128, 48));
}

TEST_F(RenderWindowTest, DuringARenderOnlyStopCloseAndFitAreEnabled) {
  StartRender(64, 48);
  const MenuHandle bar = FormMenu(RenderWindowNumber);
  ASSERT_NE(bar, 0);
  auto enabled = [&](int id) { return (GetMenuState(bar, id, MenuByCommand) & MenuGrayed) == 0; };
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 31, 32, 33, 34}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {11, 12, 20}) EXPECT_TRUE(enabled(id)) << id;
  RenderBusy = 0;
  AlphaBufferOn = 1;
  UpdateRenderMenuState();
  EXPECT_TRUE(enabled(1));
  EXPECT_TRUE(enabled(2));
  EXPECT_TRUE(enabled(4));
  EXPECT_FALSE(enabled(3));
  EXPECT_FALSE(enabled(11));
  AlphaBufferOn = 0;
}

TEST_F(RenderWindowTest, ProgressRowsAreClampedAndTheEstimateCapped) {
  RenderHeight = 400;
  ResetRenderTimers();
  g_now = 10000;
  CheckRenderAbortAndShowLine(99);
  EXPECT_EQ(RenderShownRow, 99);
  EXPECT_EQ(RenderElapsedMs, 10000);
  EXPECT_EQ(RenderRemainingMs, 300 * 10000 / 99);
  // Rows closer than six within a second change nothing.
  g_now = 10500;
  CheckRenderAbortAndShowLine(103);
  EXPECT_EQ(RenderShownRow, 99);
  g_now = 11000;
  CheckRenderAbortAndShowLine(5000);
  EXPECT_EQ(RenderShownRow, 399);
  // A very slow start: never more than 100 hours.
  ResetRenderTimers();
  RenderHeight = 12000;
  g_now = 200000000;
  CheckRenderAbortAndShowLine(1);
  EXPECT_EQ(RenderRemainingMs, 360000000);
  EXPECT_EQ(FormatRenderTime(3723000), "01:02:03");
}

TEST_F(RenderWindowTest, AnimationEstimateCountsEveryFrameLeft) {
  // 100 rows a frame, frames 3..7 rendered, 20 s gone.
  RenderHeight = 100;
  RenderStartFrame = 3;
  RenderEndFrame = 7;
  AnimationRenderRunning = 255;
  const struct {
    int frame, row;
    bool display, preRoll;
    std::int64_t done, left;  // rows
  } cases[] = {
      {3, 49, false, false, 49, 4 * 100 + 50},   // half way through the first traced frame
      {5, 0, false, false, 200, 2 * 100 + 99},   // two frames done, the third started
      {7, 99, false, false, 499, 0},             // the last row of the last frame
      {4, 0, true, false, 200, 3 * 100},         // a drawn frame counts whole at once
      {7, 0, true, false, 500, 0},
      {5, 40, false, true, 1, 0},                // no estimate during the pre-roll
  };
  for (const auto& c : cases) {
    CurrentFrame = c.frame;
    Trace.RenderIntoViewportFlag = c.display ? 255 : 0;
    PreRollRunning = c.preRoll ? 255 : 0;
    const std::int64_t expected = c.preRoll ? 0 : c.left * 20000 / c.done;
    EXPECT_EQ(EstimateRenderRemainingMs(20000, c.row), expected) << c.frame << " " << c.row;
  }
  // The strip shows the estimate over all frames.
  Trace.RenderIntoViewportFlag = 0;
  PreRollRunning = 0;
  CurrentFrame = 4;
  ResetRenderTimers();
  g_now = 30000;
  CheckRenderAbortAndShowLine(50);
  EXPECT_EQ(RenderRemainingMs, (3 * 100 + 49) * 30000 / 150);
  // A single image keeps its own rows.
  AnimationRenderRunning = 0;
  EXPECT_EQ(EstimateRenderRemainingMs(20000, 49), 50 * 20000 / 49);
  CurrentFrame = 0;
}

TEST_F(RenderWindowTest, PlayerSliderStaysInsideTheWindow) {
  UiCharWidth = 7;
  const int cw = UiCharWidth, x = PlayerSliderLeft();
  const struct {
    int client, width;
  } cases[] = {
      {x + 200 * cw, 60 * cw},       // wide: at most sixty characters
      {x + 21 * cw, 20 * cw},        // the room less one character
      {x + 10 * cw + 2, 10 * cw},    // the least width and the edge margin
      {x + 8 * cw, 8 * cw - 2},      // narrower than the least: cut at the edge
      {x + 3 * cw + 2, 3 * cw},      // the narrowest slider kept
      {x + 3 * cw + 1, 0},           // too narrow: no slider
      {x - 50, 0},                   // the buttons alone do not fit
  };
  for (const auto& c : cases) {
    const int width = PlayerSliderWidth(c.client);
    EXPECT_EQ(width, c.width) << c.client;
    if (width > 0) {
      EXPECT_LE(x + width, c.client) << c.client;
    }
  }
}

TEST_F(RenderWindowTest, EscAsksOnceAndTheFirstAnswerGoesOn) {
  StartRender(64, 48);
  InjectKey(VkEscape);
  CheckRenderAbortAndShowLine(3);
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(RenderStopRequested.load());
  EXPECT_TRUE(RenderStopText.empty());
  // The key's release asks nothing more.
  InjectKeyUp(VkEscape);
  CheckRenderAbortAndShowLine(4);
  CheckRenderAbortAndShowLine(5);
  EXPECT_EQ(g_asked, 1);
  // The second answer stops the render for every thread.
  g_answer = 2;
  InjectKey(VkEscape);
  CheckRenderAbortAndShowLine(6);
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(RenderStopRequested.load());
  EXPECT_TRUE(TraceStopRequested.load());
  EXPECT_EQ(RenderStopText, "Q");
}

TEST_F(RenderWindowTest, StopItemAndCloseBoxAskTheSameQuestion) {
  StartRender(64, 48);
  ASSERT_TRUE(InjectMenuChoice(RenderWindowNumber, RenderItemStop));
  PumpEvents();
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(RenderStopRequested.load());
  // Closing during the render with the first answer keeps window and render.
  InjectClose(RenderWindowNumber);
  PumpEvents();
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(FormExists(RenderWindowNumber));
  EXPECT_FALSE(RenderStopRequested.load());
  g_answer = 2;
  InjectClose(RenderWindowNumber);
  PumpEvents();
  EXPECT_TRUE(RenderStopRequested.load());
  EXPECT_FALSE(FormExists(RenderWindowNumber));
  EXPECT_EQ(RenderWindowOpen, 0);
  // After the render the window comes back with its image.
  RenderBusy = 0;
  ShowRenderWindow();
  EXPECT_TRUE(FormExists(RenderWindowNumber));
}

TEST_F(RenderWindowTest, ReopeningWithTheSameSizeKeepsThePlace) {
  StartRender(200, 100);
  RenderBusy = 0;
  const RectI first = GetWindowRect(RenderWindowNumber);
  MoveForm(RenderWindowNumber, 30, 40, first.Width(), first.Height());
  EXPECT_TRUE(CloseRenderWindowChecked());
  CloseForm(RenderWindowNumber);
  StartRender(200, 100);
  EXPECT_EQ(GetWindowRect(RenderWindowNumber).left, 30);
  EXPECT_EQ(GetWindowRect(RenderWindowNumber).top, 40);
  RenderBusy = 0;
  EXPECT_TRUE(CloseRenderWindowChecked());
  CloseForm(RenderWindowNumber);
  StartRender(300, 100);
  EXPECT_NE(GetWindowRect(RenderWindowNumber).left, 30);
}

// A window that shows a finished image, a stored animation's player strip
// or a render's progress draws once per paint and then waits: its paint
// asks for no further paint, so a timer of another window falls due while
// it is open.
TEST_F(RenderWindowTest, AnIdleWindowPaintsOnceAndTimersElsewhereKeepRunning) {
  StartRender(64, 48);
  const int other = 3;
  ASSERT_NE(OpenForm(other, "other", 0, 0, 100, 100, FormMainStyle, 0, 0), 0);
  int ticks = 0;
  FormEvents events;
  events.timer = [&](int) { ++ticks; };
  SetFormEvents(other, events);
  SetTimer(other, 1, 5);
  for (const bool busy : {true, false}) {
    RenderBusy = busy ? 1 : 0;
    Invalidate(RenderWindowNumber);
    UpdateNow(RenderWindowNumber);
    EXPECT_FALSE(PendingUpdate(RenderWindowNumber, nullptr)) << (busy ? "rendering" : "idle");
    ticks = 0;
    for (int n = 0; n < 5 && ticks == 0; ++n) WaitEvent();
    EXPECT_GT(ticks, 0) << "the render window's paints starve the timer";
  }
  StoredAnimationShown = 255;
  ShowPlayerStrip();
  ShowPlayerFrameNumber();
  EXPECT_FALSE(PendingUpdate(RenderWindowNumber, nullptr)) << "the player strip asks for a paint";
  StoredAnimationShown = 0;
  KillTimer(other, 1);
  CloseForm(other);
}

}  // namespace
}  // namespace hv::testing
