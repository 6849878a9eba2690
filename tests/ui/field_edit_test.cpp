// Field gadgets: their layout, the edit box over the value box with the key
// preview's character filter, the ways an edit ends, and what it reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gadget_input_fixture.h"
#include "ui/buttons.h"

namespace hv {
namespace {

class FieldEditTest : public GadgetWindowTest {
 protected:
  void SetUp() override {
    GadgetWindowTest::SetUp();
    number_ = CreateNumberFieldGadget(Window, 601, 0, 6, 20, 20, 220, "&Width", "12.5", 1);
    text_ = CreateTextFieldGadget(Window, 602, 0, 0, 20, 14, 20, 0, 60, "&Name", "Cube", GadgetKindTextField, CharSetAny);
    value_ = CreateTextFieldGadget(Window, 603, 1, 0, 8, 8, 20, 0, 100, "&Depth", "3", GadgetKindValueField, CharSetNumber);
    DrawWindowGadgets(Window);
  }

  // Runs the user's steps in the passes of the edit loop, each once the
  // input of the one before has been taken. The edit must end within them.
  void Script(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    seen_.clear();
    EditLoopPassHook = [this] {
      if (QueuedEventCount() > 0) return;
      if (next_ >= steps_.size()) {
        ADD_FAILURE() << "the edit did not end";
        EditEndRequested = 1;
        return;
      }
      seen_.push_back(EditBoxText());
      steps_[next_++]();
    };
  }

  // Opens the field with a click on its value box and polls until the
  // edit is over.
  bool ClickAndEdit(int id) {
    const int x = (GadgetValueLeft[id] + GadgetValueRight[id]) / 2;
    Press(x, CentreY(id));
    bool reported = Poll();
    Release(x, CentreY(id));
    return reported;
  }

  int number_ = 0, text_ = 0, value_ = 0;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  std::vector<std::string> seen_;
};

TEST_F(FieldEditTest, NumberFieldFilterDropsLettersBeforeTheyReachTheBox) {
  Script({[] {
            // All of the value is selected when the box opens: typing replaces it.
            InjectText("4x-.2+Q");
            InjectKey(VkBack);
          },
          [] { InjectKey(VkReturn); }});
  ASSERT_TRUE(ClickAndEdit(number_));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0], "12.5");
  EXPECT_EQ(seen_[1], "4-.2+") << "letters and Backspace swallowed, the number characters pass";
  EXPECT_EQ(GadgetClickedCommand, 601);
  EXPECT_EQ(GadgetPressPart, PressFieldEdited);
  EXPECT_DOUBLE_EQ(GadgetResultNumber, 4);
  EXPECT_EQ(GadgetValueText[number_], "12.5") << "the owner stores the value it accepts";
  EXPECT_FALSE(EditBoxActive);
  EXPECT_EQ(EditBoxWindow, 0);
  EXPECT_EQ(KeyMessage, 0) << "keys typed into the box are not recorded for the loops";
}

TEST_F(FieldEditTest, TextFieldTakesEveryCharacterAndReportsText) {
  Script({[] {
            InjectText("s&1");
            InjectKey(VkBack);
            InjectText("2 ");
          },
          [] { InjectKey(VkTab); }});
  ASSERT_TRUE(ClickAndEdit(text_));
  EXPECT_EQ(seen_[1], "Cubes&2 ");
  EXPECT_EQ(GadgetResultText, "Cubes&2") << "trimmed";
  EXPECT_EQ(GadgetClickedCommand, 602);
  EXPECT_EQ(GadgetLastEdited, text_);
}

TEST_F(FieldEditTest, ClickInsideTheBoxKeepsTheEditAndOneOutsideEndsIt) {
  const int inX = GadgetValueLeft[value_] + 2;
  Script({[&] { InjectText("7"); },
          [&] { InjectMouse(Window, MousePress, ButtonLeft, 0, float(inX), float(CentreY(value_))); },
          [&] { InjectMouse(Window, MouseRelease, ButtonLeft, 0, float(inX), float(CentreY(value_))); },
          [&] { InjectMouse(Window, MousePress, ButtonLeft, 0, 400, 250); }});
  ASSERT_TRUE(ClickAndEdit(value_));
  EXPECT_EQ(next_, 4u) << "only the click outside ended it";
  EXPECT_DOUBLE_EQ(GadgetResultNumber, 7);
  EXPECT_EQ(GadgetClickedCommand, 603);
}

TEST_F(FieldEditTest, LostFocusAndAPendingExitEndTheEdit) {
  Script({[] { InjectText("9"); }, [] { EBed1_LostFocus(); }});
  EXPECT_TRUE(ClickAndEdit(value_));
  EXPECT_EQ(next_, 2u);

  Script({[] { InjectText("8"); },
          [] {
            MenuCommandPending = 0xFF;
            PendingMenuCommandId = MainMenuExitId;
          }});
  EXPECT_TRUE(ClickAndEdit(value_));
  EXPECT_DOUBLE_EQ(GadgetResultNumber, 8);
}

TEST_F(FieldEditTest, SameTextReportsNothingAndIsShownAgain) {
  const int x = GadgetValueLeft[number_] + 3;
  const int y = CentreY(number_);
  const Colour box = WindowPixel(Window, x, y);
  Script({[] { InjectText("12.5"); }, [] { InjectKey(VkReturn); }});
  EXPECT_FALSE(ClickAndEdit(number_));
  EXPECT_EQ(WindowPixel(Window, x, y), box);
  EXPECT_EQ(GadgetLastEdited, number_);
}

TEST_F(FieldEditTest, EmptyNumberFieldCannotBeEditedAndEmptyValueFieldCan) {
  const int empty = CreateNumberFieldGadget(Window, 604, 0, 6, 20, 140, 220, "Turn", "", 1);
  EditLoopPassHook = [] {
    ADD_FAILURE() << "no edit box for a field without a value box";
    EditEndRequested = 1;
  };
  Press(GadgetRight[empty] - 30, CentreY(empty));
  EXPECT_FALSE(Poll());
  Release(GadgetRight[empty] - 30, CentreY(empty));
  EXPECT_FALSE(Poll());

  SetFieldGadgetText(value_, "");
  Script({[] { InjectText("5"); }, [] { InjectKey(VkReturn); }});
  EXPECT_TRUE(ClickAndEdit(value_));
  EXPECT_DOUBLE_EQ(GadgetResultNumber, 5);
}

// Tab walks the window's fields after the one edited last, Shift+Tab
// backwards; Tab inside an open box only ends that edit.
TEST_F(FieldEditTest, TabOpensTheNextFieldAfterTheOneEditedLast) {
  auto pressTab = [](int shift) {
    ClearKeyRecord();
    InjectKey(VkTab, shift, true);
    PumpEvents();
    InjectKeyUp(VkTab, shift);
  };
  int message = 0, command = 0;
  pressTab(0);
  HandleGadgetKeys(Window, &message, &command);
  EXPECT_EQ(message, GadgetCommandMessage);
  EXPECT_EQ(command, -1);
  EXPECT_TRUE(GadgetEditPending);
  EXPECT_EQ(GadgetHeldId, number_);

  // The pending edit runs at the next poll; Tab in the box ends it.
  Script({[] { InjectText("2"); }, [&] { pressTab(0); }});
  EXPECT_TRUE(Poll());
  EXPECT_EQ(GadgetClickedCommand, 601);
  EXPECT_FALSE(GadgetEditPending);
  EXPECT_EQ(KeyMessage, 0) << "the Tab that ended the edit never reached the loop";
  EXPECT_EQ(GadgetLastEdited, number_);

  pressTab(0);
  HandleGadgetKeys(Window, &message, &command);
  EXPECT_EQ(GadgetHeldId, text_);
  GadgetEditPending = 0;
  GadgetLastEdited = 0;
  pressTab(ShiftKey);
  HandleGadgetKeys(Window, &message, &command);
  EXPECT_EQ(GadgetHeldId, value_) << "Shift+Tab with nothing edited starts at the last row";

  // Disabled fields are skipped; a lone field follows itself.
  SetGadgetEnabled(number_, 0);
  SetGadgetEnabled(text_, 0);
  GadgetEditPending = 0;
  GadgetLastEdited = value_;
  pressTab(0);
  HandleGadgetKeys(Window, &message, &command);
  EXPECT_EQ(GadgetHeldId, value_);
}

// A field chosen by Tab whose dialog closed before the next poll is not
// opened by the loop of the dialog that comes next, even when that one
// reuses the window and the id.
TEST_F(FieldEditTest, PendingEditOfAClosedDialogIsDropped) {
  ClearKeyRecord();
  InjectKey(VkTab, 0, true);
  PumpEvents();
  int message = 0, command = 0;
  HandleGadgetKeys(Window, &message, &command);
  ASSERT_TRUE(GadgetEditPending);
  DeleteWindowGadgets(Window);
  CloseForm(Window);
  OpenForm(Window, "next", Left, Top, 300, 200, FormDialogStyle, 0, 0);
  ShowForm(Window);
  const int other = CreateTextFieldGadget(Window, 900, 0, 0, 10, 10, 10, 0, 10, "Other", "x", GadgetKindTextField, 0);
  ASSERT_EQ(other, GadgetHeldId);
  EditLoopPassHook = [] {
    ADD_FAILURE() << "no edit box may open";
    EditEndRequested = 1;
  };
  EXPECT_TRUE(GadgetLoopPass(Window, true, nullptr));
  EXPECT_FALSE(GadgetEditPending);
  EXPECT_EQ(EditBoxWindow, 0);
}

TEST_F(FieldEditTest, EnterAndShortcutLettersActivateButtonsAndOpenFields) {
  tick_ = 1;  // the flash of a button waits 0.1 s
  const int ok = CreateButtonGadget(Window, 701, 20, 200, 80, 24, "OK", ButtonStyleDefault, 0, "", "");
  const int check = CreateButtonGadget(Window, 702, 120, 200, 80, 18, "Sn&ap", ButtonStyleCheckBox, 0, "", "");
  SetGadgetEnabled(CreateButtonGadget(Window, 703, 220, 200, 80, 24, "W&ide", 0, 0, "", ""), 0);
  (void)ok;
  struct Case {
    int key, shift;
    int command;
    bool editPending;
    int held;
  } cases[] = {
      {VkReturn, 0, 701, false, 0},
      {'A', 0, 702, false, 0},            // the check box toggles
      {'A', ShiftKey, 702, false, 0},     // upper case matches too
      {'N', 0, -1, true, text_},          // the first caption in registry order wins
      {'W', 0, -1, true, number_},
      {'I', 0, 0, false, 0},              // a disabled button takes no letter
      {'D', 0, -1, true, value_},
      {'Q', 0, 0, false, 0},              // no caption marks it: nothing
  };
  int checked = GadgetChecked[check];
  for (const Case& c : cases) {
    ClearKeyRecord();
    GadgetEditPending = 0;
    InjectKey(c.key, c.shift, true);
    PumpEvents();
    InjectKeyUp(c.key, c.shift);
    int message = -5, command = -5;
    HandleGadgetKeys(Window, &message, &command);
    EXPECT_EQ(message, c.command == 0 ? 0 : GadgetCommandMessage) << c.key;
    EXPECT_EQ(command, c.command == 0 ? -1 : c.command) << c.key;
    EXPECT_EQ(GadgetEditPending != 0, c.editPending) << c.key;
    if (c.editPending) {
      EXPECT_EQ(GadgetHeldId, c.held) << c.key;
    }
    if (c.command == 702) {
      checked = 1 - checked;
      EXPECT_EQ(GadgetChecked[check], checked);
    }
  }
  PumpEvents();
}

TEST_F(FieldEditTest, LayoutFollowsTheCaptionValueBoxAndArrows) {
  UiCharWidth = 8;
  UiLineHeight = 15;
  DigitTextWidth = 7;
  const int frame = GetSystemMetric(MetricFrameWidth);
  const int field = CreateNumberFieldGadget(Window, 1, 0, 4, 30, 10, 200, "Size", "1", 1);
  // Pushed right: the gadget ends at x + width - 1, the caption takes the rest.
  EXPECT_EQ(GadgetLeft[field], 30);
  EXPECT_EQ(GadgetRight[field], 229);
  EXPECT_EQ(GadgetBottom[field] - GadgetTop[field] + 1, 19);
  const GadgetRecord& r = GadgetRecords[field];
  EXPECT_EQ(r.stepperRight, GadgetRight[field] - 1);
  EXPECT_EQ(r.stepperRight - r.stepperLeft, UiLineHeight - 1);
  EXPECT_EQ(GadgetValueRight[field] - GadgetValueLeft[field], 2 * frame + 2 + 4 * 7 - 2);
  EXPECT_EQ(GadgetValueLeft[field] - 2, GadgetCaptionRight[field] + 1);
  EXPECT_EQ(r.upArrowTop, GadgetTop[field] + 1);
  EXPECT_EQ(r.upArrowBottom - r.upArrowTop + 1, 8);
  EXPECT_EQ(r.downArrowTop, r.upArrowBottom + 2) << "odd height";
  EXPECT_EQ(r.downArrowBottom, GadgetBottom[field] - 1);

  UiLineHeight = 16;
  const int even = CreateNumberFieldGadget(Window, 1, 0, 4, 30, 40, 200, "Size", "1", 1);
  EXPECT_EQ(GadgetRecords[even].downArrowTop, GadgetRecords[even].upArrowBottom + 1);
  UiLineHeight = 15;

  // Centred under a reference 100 pixels wide: a 61-pixel gadget starts
  // 19 pixels in.
  const int reference = CreateButtonGadget(Window, 2, 50, 100, 100, 20, "Ref", 0, 0, "", "");
  DigitTextWidth = 1;
  // Without a caption: 1 + 2 + (2 frames + 2 + 30 digits) + 4 + arrows + 1.
  ASSERT_EQ(frame, 4);
  const int narrow = CreateAlignedNumberFieldGadget(Window, 3, 0, reference, 30, 1, 0, 130, "", "7", 1);
  ASSERT_EQ(GadgetRight[narrow] - GadgetLeft[narrow] + 1, 61);
  EXPECT_EQ(GadgetLeft[narrow], 50 + 19);
  const int left = CreateAlignedNumberFieldGadget(Window, 3, 0, reference, 2, 0, 1.5, 130, "ii", "7", 1);
  EXPECT_EQ(GadgetLeft[left], 50 + 12);
  EXPECT_EQ(GadgetCaptionRight[left] - GadgetLeft[left], 2 * 8 + 1);
  // A caption of wide letters that the units would cut gets room for its
  // text, from the margin of half a unit to the last pixel before its edge.
  const int wide = CreateAlignedNumberFieldGadget(Window, 3, 0, reference, 2, 0, 0, 130, "MW", "7", 1);
  const int text = GetGadgetTextWidth(Window, "MW") - 2 * 8;
  ASSERT_GT(4 + text + 1, 2 * 8 + 1) << "the units alone would cut the caption";
  EXPECT_EQ(GadgetCaptionRight[wide] - GadgetLeft[wide], 4 + text + 1);
  const int right = CreateAlignedNumberFieldGadget(Window, 3, 0, reference, 2, 2, 1, 130, "&Ab", "7", 1);
  EXPECT_EQ(GadgetRight[right], 149 - 8) << "right edges meet, moved left by one width";

  const int sized = CreateTextFieldGadget(Window, 4, 0, 0, 10, 5, 12, 150, 160, "Name", "x", GadgetKindTextField, 0);
  EXPECT_EQ(GadgetLeft[sized], 12);
  EXPECT_EQ(GadgetRight[sized], 12 + 149);
  EXPECT_EQ(GadgetValueRight[sized], GadgetRight[sized] - 1);
  const int free = CreateTextFieldGadget(Window, 4, 0, 0, 10, 5, 12, 0, 190, "", "x", GadgetKindValueField, 1);
  EXPECT_EQ(GadgetValueLeft[free], 12 + 3);
  EXPECT_EQ(GadgetValueRight[free], 12 + 1 + 41);
  EXPECT_EQ(GadgetRight[free], GadgetValueRight[free] + 2);
}

TEST_F(FieldEditTest, DrawnValueBoxFollowsStateAndSetterRepaintsItAtOnce) {
  const int x = GadgetValueLeft[number_] + 2;
  const int y = GadgetTop[number_] + 3;
  EXPECT_EQ(WindowPixel(Window, x, y), UiWindowRgb);
  EXPECT_EQ(WindowPixel(Window, GadgetValueLeft[value_] + 1, GadgetTop[value_] + 3), UiWindowTint);
  SetGadgetEnabled(number_, 0);
  SetGadgetEnabled(text_, 0);
  DrawWindowGadgets(Window);
  const Colour mean = WindowPixel(Window, x, y);
  EXPECT_NE(mean, UiWindowRgb);
  EXPECT_NEAR(RedOf(mean), (RedOf(UiWindowRgb) + RedOf(UiFaceRgb)) / 2.0, 0.5);
  const int tx = GadgetValueRight[text_] - 2, ty = GadgetTop[text_] + 3;
  EXPECT_EQ(WindowPixel(Window, tx, ty), UiFaceRgb);
  // The setter paints the same box as a full repaint does.
  SetFieldGadgetText(text_, "Sphere");
  EXPECT_EQ(WindowPixel(Window, tx, ty), UiFaceRgb);
  EXPECT_EQ(GadgetValueText[text_], "Sphere");
  SetGadgetEnabled(value_, 1);
  HideGadget(value_);
  const Colour before = WindowPixel(Window, GadgetValueLeft[value_] + 1, GadgetTop[value_] + 3);
  SetFieldGadgetText(value_, "44");
  EXPECT_EQ(GadgetValueText[value_], "44");
  EXPECT_EQ(WindowPixel(Window, GadgetValueLeft[value_] + 1, GadgetTop[value_] + 3), before);
}

TEST(NumberOfTextTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5}, {"  -3", -3}, {"+.5", 0.5}, {"7 cm", 7}, {"1e3", 1000},
               {"2e", 2},      {"abc", 0},   {"", 0},     {"-", 0},    {".", 0},
               {"4.-2", 4},    {"-0.25x", -0.25}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumberOfText(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace hv
