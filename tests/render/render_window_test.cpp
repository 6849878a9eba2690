// The render window and the render's progress: the window's size and
// scroll bars, the image drawn into it, the menu during a render, the
// progress estimate, and the stop by Esc, by the menu and by the close box.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/menus.h"
#include "render_fixture.h"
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

}  // namespace
}  // namespace hv::testing
