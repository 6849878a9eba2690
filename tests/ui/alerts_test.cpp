// The alert queue: order, limit, and showing through the dialog responder.
#include "ui/alerts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/pointer.h"

namespace hv {
namespace {

// Runs the alert queue against a responder that records each dialog request in shown_ and answers
// with button 1, so no real box opens. When onShow_ is set it runs inside the responder, while
// ShowQueuedAlerts is still in its pass, which lets a test raise a message in the middle of
// showing. The queue count, button text and capture flag are globals, so SetUp gives them known
// values. TearDown removes the responder because it captures the fixture.
class AlertQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AlertQueueCount = 0;
    AlertButtonText = "Close";
    MouseCaptured = false;
    // The pointer follows requests only once the main window exists.
    OpenForm(1, "main", 0, 0, 400, 300, FormMainStyle, 0, 0);
    SetDialogResponder([this](const DialogRequest& request) {
      shown_.push_back(request);
      if (onShow_) onShow_();
      DialogResult result;
      result.button = 1;
      return result;
    });
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    ResetWindowing();
  }

  std::vector<DialogRequest> shown_;
  std::function<void()> onShow_;
};

TEST_F(AlertQueueTest, KeepsTenMessagesInOrderAndRefusesAnEleventh) {
  // Messages occupy slots 1 to AlertQueueCapacity. The text in slot 0 is a marker that an index
  // off by one would overwrite.
  AlertQueue[0] = "slot zero";
  for (int i = 1; i <= AlertQueueCapacity; ++i)
    EXPECT_TRUE(QueueAlert("message " + std::to_string(i)));
  EXPECT_FALSE(QueueAlert("message 11"));
  EXPECT_EQ(AlertQueueCount, AlertQueueCapacity);
  for (int i = 1; i <= AlertQueueCapacity; ++i)
    EXPECT_EQ(AlertQueue[i], "message " + std::to_string(i));
  EXPECT_EQ(AlertQueue[0], "slot zero");
}

TEST_F(AlertQueueTest, WorkersCanNeitherQueueNorShow) {
  ASSERT_TRUE(QueueAlert("waiting"));
  // Both start at values a refused call cannot give, so the checks below also prove that the
  // worker ran.
  bool queued = true;
  int button = -1;
  std::thread worker([&] {
    queued = QueueAlert("from a worker");
    button = ShowAlertNow("at once");
    ShowQueuedAlerts();
  });
  worker.join();
  EXPECT_FALSE(queued);
  EXPECT_EQ(button, 0);
  EXPECT_TRUE(shown_.empty());
  // The worker's ShowQueuedAlerts must leave the waiting message in place, so that the main thread
  // can still show it.
  ASSERT_EQ(AlertQueueCount, 1);
  ShowQueuedAlerts();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "waiting");
}

TEST_F(AlertQueueTest, EmptyQueueShowsNothingAndTouchesNothing) {
  MouseCaptured = true;
  SetMousePointer(PointerBusy);
  ShowQueuedAlerts();
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(MouseCaptured);
  EXPECT_EQ(ScreenPointer(), PointerBusy);
}

TEST_F(AlertQueueTest, ShowsEveryMessageInOrderThenEmpties) {
  MouseCaptured = true;
  SetMousePointer(PointerBusy);
  QueueAlert("first|line");
  QueueAlert("second");
  // Leading, trailing and doubled bars reach the dialog request unchanged; the queue neither
  // splits nor trims the text.
  QueueAlert("|third||");
  ShowQueuedAlerts();
  ASSERT_EQ(shown_.size(), 3u);
  const char* expected[] = {"first|line", "second", "|third||"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown_[i].kind, DialogKind::Alert);
    EXPECT_EQ(shown_[i].text, expected[i]);
    EXPECT_EQ(shown_[i].buttons, std::vector<std::string>{"Close"});
    EXPECT_EQ(shown_[i].defaultButton, 1);
  }
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_FALSE(MouseCaptured);
  EXPECT_EQ(ScreenPointer(), 0);
  EXPECT_EQ(PointerShape, PointerNormal);
  ShowQueuedAlerts();
  EXPECT_EQ(shown_.size(), 3u);
}

TEST_F(AlertQueueTest, MessageRaisedWhileAlertsAreUpWaitsForTheNextPass) {
  QueueAlert("first");
  QueueAlert("second");
  bool raised = false;
  // The responder runs for both boxes, so the flag limits this to one new message.
  onShow_ = [&] {
    // A repaint behind the open box raises a message.
    if (!raised) QueueAlert("raised meanwhile");
    raised = true;
  };
  ShowQueuedAlerts();
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].text, "first");
  EXPECT_EQ(shown_[1].text, "second");
  // The pass shows just the two messages it began with, and the late one then sits in slot 1,
  // ready for the next call.
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(AlertQueue[1], "raised meanwhile");
  ShowQueuedAlerts();
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].text, "raised meanwhile");
  EXPECT_EQ(AlertQueueCount, 0);
}

}  // namespace
}  // namespace hv
