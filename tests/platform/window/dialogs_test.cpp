// Boxes and common dialogs without a backend: the responder answers, every
// request is logged, and the answers are kept to what the box can give.
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

// Exercises the message boxes and common dialogs with a responder in the user's place, and checks
// both the returned answer and the logged request. A responder stays set until windowing is reset,
// so the reset around each test keeps one test's answers and log out of the next.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowing(); }
  void TearDown() override { ResetWindowing(); }
};

TEST_F(DialogsTest, ResponderAnswersAndEveryRequestIsLogged) {
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  ShowForm(1);
  SetDialogResponder([](const DialogRequest& request) {
    DialogResult result;
    if (request.kind == DialogKind::Alert) result.button = 2;
    if (request.kind == DialogKind::OpenFile) result.path = "/tmp/a.qzo";
    if (request.kind == DialogKind::Folder) result.path = "/tmp/folder";
    return result;
  });
  EXPECT_EQ(AlertBox("Insufficient memory |for this configuration!", {"OK", "Stop"}, 2, "T"), 2);
  EXPECT_EQ(OpenFileDialog(4, "Open", {{"Projects", "*.qzo"}}, "/tmp/"), "/tmp/a.qzo");
  // The responder gives the folder without a trailing slash; the dialog adds it.
  EXPECT_EQ(FolderDialog(4, "Folder", "/tmp/"), "/tmp/folder/");
  std::vector<DialogRequest> log = TakeDialogLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, DialogKind::Alert);
  EXPECT_EQ(log[0].text, "Insufficient memory |for this configuration!");
  EXPECT_EQ(log[0].buttons.size(), 2u);
  EXPECT_EQ(log[0].defaultButton, 2);
  // AlertBox takes no owner, and the request names form 1, the one shown. The file dialog below
  // logs the owner it was passed, 4, although no such form is open.
  EXPECT_EQ(log[0].ownerForm, 1);
  EXPECT_EQ(log[1].filters[0].second, "*.qzo");
  EXPECT_EQ(log[1].ownerForm, 4);
  EXPECT_EQ(log[1].text, "/tmp/");
  // Taking the log empties it, so a second take shows only newer requests.
  EXPECT_TRUE(TakeDialogLog().empty());
}

TEST_F(DialogsTest, AnswersStayInsideWhatTheBoxOffers) {
  int answer = 0;
  // The answer is captured by reference, so each assignment below changes what the next box
  // receives.
  SetDialogResponder([&](const DialogRequest&) {
    DialogResult result;
    result.button = answer;
    return result;
  });
  answer = 5;  // no fifth button
  EXPECT_EQ(AlertBox("a", {"OK", "Cancel"}), 0);
  answer = 0;  // closed without a button
  EXPECT_EQ(AlertBox("a", {"OK", "Cancel"}), 0);
  // An answer the box does not offer falls back to its refusing one: Cancel where there is a
  // Cancel button, No for a plain Yes/No box, even when Cancel was given.
  struct Case {
    int kind, given, expected;
  } cases[] = {
      {QuestionYesNoCancel, AnswerYes, AnswerYes}, {QuestionYesNoCancel, AnswerNo, AnswerNo},
      {QuestionYesNoCancel, 0, AnswerCancel},      {QuestionYesNo, AnswerNo, AnswerNo},
      {QuestionYesNo, 0, AnswerNo},                {QuestionYesNo, AnswerCancel, AnswerNo},
      {QuestionOkCancel, AnswerOk, AnswerOk},      {QuestionOkCancel, 0, AnswerCancel},
  };
  for (const Case& c : cases) {
    answer = c.given;
    EXPECT_EQ(QuestionBox("q", "t", c.kind, IconQuestion, 1), c.expected)
        << c.kind << " " << c.given;
  }
}

TEST_F(DialogsTest, WithoutResponderTheDefaultAnswerComes) {
  EXPECT_EQ(AlertBox("a", {"Yes", "No"}, 2), 2);
  // The default is a button position counted from 1: the second of Yes, No, Cancel is No.
  EXPECT_EQ(QuestionBox("q", "t", QuestionYesNoCancel, IconQuestion, 2), AnswerNo);
  EXPECT_EQ(QuestionBox("q", "t", QuestionYesNo, IconQuestion, 1), AnswerYes);
  EXPECT_EQ(SaveFileDialog(1, "Save", {{"Projects", "*.qzo"}}, "qzo", ""), "");
  Colour colour = Rgb(1, 2, 3);
  // A null custom colour array is accepted, and a cancelled dialog leaves the caller's colour as
  // it was.
  EXPECT_FALSE(ColourDialog(1, &colour, nullptr));
  EXPECT_EQ(colour, Rgb(1, 2, 3));
  std::string family = "Arial";
  EXPECT_FALSE(FontDialog(1, &family));
  EXPECT_EQ(family, "Arial");
  // Requests are logged without a responder too: one alert, two questions, and one each of save,
  // colour and font.
  EXPECT_EQ(TakeDialogLog().size(), 6u);
}

TEST_F(DialogsTest, ColourDialogKeepsTheCustomColoursOnlyOnOk) {
  Colour custom[16] = {};
  custom[3] = Rgb(9, 9, 9);
  bool ok = false;
  SetDialogResponder([&](const DialogRequest& request) {
    EXPECT_EQ(request.customColours.size(), 16u);
    EXPECT_EQ(request.customColours[3], Rgb(9, 9, 9));
    EXPECT_EQ(request.colour, Rgb(10, 20, 30));
    DialogResult result;
    result.ok = ok;
    result.colour = Rgb(40, 50, 60);
    // Starting from the requested colours keeps entry 3; only entry 0 is changed. The responder
    // returns this on both calls, so ok alone decides whether it reaches the caller's array.
    result.customColours = request.customColours;
    result.customColours[0] = Rgb(1, 1, 1);
    return result;
  });
  Colour colour = Rgb(10, 20, 30);
  EXPECT_FALSE(ColourDialog(6, &colour, custom));
  EXPECT_EQ(colour, Rgb(10, 20, 30));
  EXPECT_EQ(custom[0], 0u);
  ok = true;
  EXPECT_TRUE(ColourDialog(6, &colour, custom));
  EXPECT_EQ(colour, Rgb(40, 50, 60));
  EXPECT_EQ(custom[0], Rgb(1, 1, 1));
  EXPECT_EQ(custom[3], Rgb(9, 9, 9));
}

}  // namespace
}  // namespace hv
