// The press state machine: buttons report on release over themselves,
// steppers and slider tracks repeat on the schedule, thumbs and dials
// report while dragged, and a press that began elsewhere starts nothing.
#include <gtest/gtest.h>

#include <vector>

#include "gadget_input_fixture.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/gadget_loop.h"

namespace hv {
namespace {

// Plays mouse input on one dialog window and checks what each poll reports for push buttons, check
// and radio buttons, steppers, sliders and a dial. Most tests inject an event, call Poll once,
// then read the result from globals such as GadgetClickedCommand, GadgetResultNumber and
// GadgetPressPart, so a value has to be read before a later poll replaces it. Time is the
// fixture's clock, which here moves only by the milliseconds passed to Poll. The last two tests
// let RunGadgetLoop do the polling and inject from its pass callback instead.
class GadgetPressTest : public GadgetWindowTest {
 protected:
  void SetUp() override {
    // The base set-up goes first: it resets the gadget tables and opens the window that the button
    // is created in.
    GadgetWindowTest::SetUp();
    button_ = CreateButtonGadget(Window, 501, 20, 20, 90, 24, "&Apply", ButtonStylePush, 0, "", "");
    // The window was last pumped before the button existed, so it is drawn here; the tests take
    // this picture as the normal look.
    DrawWindowGadgets(Window);
  }
  // Command 501, 90 x 24 at (20, 20), so the points (300, 200) and (300, 250) used below lie well
  // off it.
  int button_ = 0;
};

TEST_F(GadgetPressTest, ButtonDraggedOffAndReleasedElsewhereReportsNothingAndLooksNormal) {
  const std::vector<Colour> normal = Look(button_);
  MoveTo(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  Press(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll()) << "a button reports on release only";
  EXPECT_TRUE(GadgetPressHeld);
  EXPECT_NE(Look(button_), normal) << "pressed look";
  MoveTo(300, 200);
  EXPECT_FALSE(Poll());
  EXPECT_EQ(Look(button_), normal) << "off the button the normal look comes back";
  Release(300, 200);
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(GadgetPressHeld);
  EXPECT_EQ(Look(button_), normal);
}

TEST_F(GadgetPressTest, ButtonDraggedOffAndBackReportsOnceOnRelease) {
  const std::vector<Colour> normal = Look(button_);
  Press(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  MoveTo(300, 200);
  EXPECT_FALSE(Poll());
  // Five pixels from where the press began: any point on the button counts as being back, not just
  // the first one.
  MoveTo(CentreX(button_) + 5, CentreY(button_));
  EXPECT_FALSE(Poll());
  EXPECT_NE(Look(button_), normal) << "back on the button it is pressed again";
  Release(CentreX(button_) + 5, CentreY(button_));
  EXPECT_TRUE(Poll());
  EXPECT_EQ(GadgetClickedCommand, 501);
  EXPECT_EQ(Look(button_), normal);
  // Two more polls show that the click was used up by the one that reported it.
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(Poll());
}

TEST_F(GadgetPressTest, PressOnEmptySpaceThenReleaseOverButtonStartsNothing) {
  Press(300, 250);
  EXPECT_FALSE(Poll());
  // The left button is still down here, so this is a drag onto the gadget from empty space.
  MoveTo(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(GadgetPressHeld);
  Release(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  // The next click is a click again.
  Press(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  Release(CentreX(button_), CentreY(button_));
  EXPECT_TRUE(Poll());
}

TEST_F(GadgetPressTest, InactiveOrCoveredWindowAndDisabledGadgetsAreNotPressed) {
  SetGadgetEnabled(button_, 0);
  Press(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  Release(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(GadgetPressHeld);

  SetGadgetEnabled(button_, 1);
  // Form 8 ends at 100 while the dialog starts at (200, 150), so they do not overlap and the
  // refusal below comes from the lost activation.
  OpenForm(8, "other", 0, 0, 100, 100, FormDialogStyle, 0, 0);
  ShowForm(8);  // takes the activation
  Press(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
  Release(CentreX(button_), CentreY(button_));
  EXPECT_FALSE(Poll());
}

TEST_F(GadgetPressTest, CheckAndRadioButtonsChangeOnRelease) {
  const int check = CreateButtonGadget(Window, 502, 20, 60, 100, 18, "Check", ButtonStyleCheckBox, 0, "", "");
  // Both radio buttons get the same group number, which is why turning one on clears the other; A
  // starts out checked.
  const int group = GetFreeRadioGroupNumber(Window);
  const int radioA = CreateButtonGadget(Window, 503, 20, 90, 100, 18, "A", ButtonStyleRadio | ButtonStyleChecked, group, "", "");
  const int radioB = CreateButtonGadget(Window, 504, 20, 120, 100, 18, "B", ButtonStyleRadio, group, "", "");
  struct Case {
    int id, command;
    // The cases run in order and build on each other: the check box goes 0, 1, 0, then B takes the
    // mark from A and A takes it back. -1 means there is no partner to look at.
    int checked, otherChecked;  // after the click
  } cases[] = {{check, 502, 1, -1}, {check, 502, 0, -1}, {radioB, 504, 1, 0}, {radioA, 503, 1, 0}};
  for (const Case& c : cases) {
    Press(GadgetLeft[c.id] + 5, CentreY(c.id));
    EXPECT_FALSE(Poll());
    // For the check box, 1 - c.checked is the state before the click: 0 while the first press is
    // held, 1 during the second.
    EXPECT_EQ(GadgetChecked[c.id], c.id == check ? 1 - c.checked : GadgetChecked[c.id]);
    Release(GadgetLeft[c.id] + 5, CentreY(c.id));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(GadgetClickedCommand, c.command);
    EXPECT_EQ(GadgetChecked[c.id], c.checked);
    if (c.otherChecked >= 0) {
      EXPECT_EQ(GadgetChecked[c.id == radioA ? radioB : radioA], c.otherChecked);
    }
  }
}

// A stepper arrow held for 1.5 s with a poll every millisecond: a step at
// once, one after 400 ms, ten 80 ms apart, then one every 40 ms.
TEST_F(GadgetPressTest, HeldStepperRepeatsOnTheSchedule) {
  const int field = CreateNumberFieldGadget(Window, 601, 0, 4, 20, 200, 200, "Size", "10", 2.5);
  const GadgetRecord& r = GadgetRecords[field];
  const int x = (r.stepperLeft + r.stepperRight) / 2;
  const int y = r.upArrowTop + 1;
  Press(x, y);
  std::vector<int> steps;
  for (int t = 0; t <= 1500; ++t) {
    // The first poll adds no time and each later one adds a millisecond, so t is the time since
    // the press.
    if (Poll(t == 0 ? 0 : 1)) {
      steps.push_back(t);
      EXPECT_EQ(GadgetClickedCommand, 601);
      // Nothing writes the result back to the field, so every repeat starts from 10 again and
      // gives 10 + 2.5.
      EXPECT_DOUBLE_EQ(GadgetResultNumber, 12.5);
    }
  }
  // Stops the test before the indexing below could run past the end. Twelve steps take the
  // schedule to 1200 ms, and two more give the 40 ms stage gaps to measure.
  ASSERT_GE(steps.size(), 14u);
  EXPECT_EQ(steps[0], 0);
  EXPECT_NEAR(steps[1] - steps[0], 400, 2);
  for (int i = 2; i <= 11; ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 80, 2) << "step " << i + 1;
  for (std::size_t i = 12; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 40, 2);
  // 400 + 10 x 80 = 1200; the wider tolerance leaves room for small delays that add up over the
  // steps.
  EXPECT_NEAR(steps[11], 1200, 15);
  Release(x, y);
  EXPECT_FALSE(Poll(1)) << "steppers report while held, not on release";
  EXPECT_FALSE(GadgetPressHeld);
}

TEST_F(GadgetPressTest, StepperPausesOffItsArrowAndGoesOnWhenBack) {
  const int field = CreateNumberFieldGadget(Window, 601, 0, 4, 20, 200, 200, "Size", "10", 1);
  const GadgetRecord& r = GadgetRecords[field];
  const int x = (r.stepperLeft + r.stepperRight) / 2;
  Press(x, r.downArrowBottom - 1);
  EXPECT_TRUE(Poll());
  EXPECT_DOUBLE_EQ(GadgetResultNumber, 9);
  EXPECT_TRUE(GadgetPressedDrawn);
  // Onto the other arrow: no step and the pressed look goes.
  MoveTo(x, r.upArrowTop + 1);
  // 500 ms is longer than the 400 ms first delay, so a step would be due if the pointer were still
  // on its arrow.
  EXPECT_FALSE(Poll(500));
  EXPECT_FALSE(GadgetPressedDrawn);
  MoveTo(x, r.downArrowBottom - 1);
  // The delay does not start afresh on return: one millisecond is enough for the next step.
  EXPECT_TRUE(Poll(1));
  EXPECT_TRUE(GadgetPressedDrawn);
  EXPECT_EQ(GadgetPressPart, PressStepperDown);
}

TEST_F(GadgetPressTest, NumberFieldCaptionAndArrowGapDoNothing) {
  UiLineHeight = 15;  // height 19, odd: a row between the arrows
  const int field = CreateNumberFieldGadget(Window, 601, 0, 4, 20, 200, 200, "Size", "10", 1);
  const GadgetRecord& r = GadgetRecords[field];
  // A difference of 2 means exactly one row between the arrows; with any other layout gapY would
  // not be the gap.
  ASSERT_EQ(r.downArrowTop - r.upArrowBottom, 2);
  const int gapY = r.upArrowBottom + 1;
  for (auto [x, y] : {std::pair{GadgetLeft[field] + 3, CentreY(field)},
                      std::pair{(r.stepperLeft + r.stepperRight) / 2, gapY}}) {
    Press(x, y);
    EXPECT_FALSE(Poll());
    EXPECT_FALSE(GadgetPressHeld);
    Release(x, y);
    EXPECT_FALSE(Poll());
  }
}

TEST_F(GadgetPressTest, NumberFieldWithoutValueStepsButReportsNoNumber) {
  const int field = CreateNumberFieldGadget(Window, 602, 0, 4, 20, 200, 120, "Turn", "", 1);
  EXPECT_EQ(GadgetValueLeft[field], GadgetValueRight[field]);
  const GadgetRecord& r = GadgetRecords[field];
  // A marker no step would give: if it is still there after the poll, no number was written. The
  // owner learns the direction from GadgetPressPart.
  GadgetResultNumber = -7;
  Press((r.stepperLeft + r.stepperRight) / 2, r.upArrowTop + 1);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(GadgetClickedCommand, 602);
  EXPECT_EQ(GadgetPressPart, PressStepperUp);
  EXPECT_EQ(GadgetResultNumber, -7);
}

TEST_F(GadgetPressTest, ThumbDragReportsClampedValuesWhereverThePointerGoes) {
  // 111 pixels from 0 to 100: the thumb travels 99 pixels.
  const int slider = CreateSliderGadget(Window, 701, 20, 250, 111, 8, 0, 100, 50, 5, 0);
  const int left = GadgetLeft[slider];
  const int thumb = GadgetRecords[slider].thumbLeft;
  Press(thumb + 4, CentreY(slider));
  // Taking hold of the thumb reports at once, before any movement.
  EXPECT_TRUE(Poll());
  EXPECT_EQ(GadgetClickedCommand, 701);
  struct Step {
    int x, y;
    double value;
  } steps[] = {{left + 55, CentreY(slider), 50}, {left + 104, CentreY(slider), 100},
               {left + 300, 20, 100}, {left - 15, 280, 0}, {left + 6, 100, 0},
               {left + 104 - 49, 100, 50}};
  for (const Step& s : steps) {
    MoveTo(s.x, s.y);
    EXPECT_TRUE(Poll()) << "x " << s.x << " y " << s.y;
    EXPECT_EQ(GadgetResultNumber, s.value) << "x " << s.x;
    EXPECT_EQ(GadgetResultNumber, double(int(GadgetResultNumber))) << "whole numbers";
  }
  Release(left + 55, 100);
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(GadgetPressHeld);
}

TEST_F(GadgetPressTest, TrackClicksStepTowardThePointerAndRepeat) {
  const int slider = CreateSliderGadget(Window, 701, 20, 250, 111, 8, 0, 100, 50, 7.5, 0);
  const int thumb = GadgetRecords[slider].thumbLeft;
  struct Case {
    int x;
    double value;
    int part;
  } cases[] = {{GadgetLeft[slider] + 3, 42.5, PressSliderTrackLeft},
               {GadgetRight[slider] - 3, 57.5, PressSliderTrackRight}};
  for (const Case& c : cases) {
    Press(c.x, CentreY(slider));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(GadgetPressPart, c.part);
    EXPECT_EQ(GadgetResultNumber, c.value) << "a step, not rounded";
    EXPECT_FALSE(Poll(100));
    // 100 + 301 = 401 ms after the first step, just past the delay.
    EXPECT_TRUE(Poll(301)) << "repeats after 400 ms";
    Release(c.x, CentreY(slider));
    EXPECT_FALSE(Poll());
  }
  // As the thumb stays at 50, the second case also starts there and gives 57.5, not 50.
  EXPECT_EQ(GadgetRecords[slider].thumbLeft, thumb) << "the owner moves the thumb, not the press";
}

TEST_F(GadgetPressTest, DialReportsItsAngleOnEveryPollWhileHeld) {
  const int dial = CreateDialGadget(Window, 801, 300, 20, 60, 60, "", "0", 0, DialArrow, AlignCentre);
  const int cx = GadgetLeft[dial] + 30, cy = GadgetTop[dial] + 30;
  Press(cx + 10, cy);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(GadgetClickedCommand, 801);
  EXPECT_NEAR(GadgetResultNumber, 0, 1e-9);
  MoveTo(cx, cy - 10);
  EXPECT_TRUE(Poll());
  // Straight above the centre comes out as -270, the same direction as 90 degrees.
  EXPECT_NEAR(GadgetResultNumber, -270, 1e-9);
  EXPECT_TRUE(Poll()) << "no throttling";
  Release(cx, cy - 10);
  EXPECT_FALSE(Poll());
}

// The loop protocol hands a gadget's command to the dialog's handler.
TEST_F(GadgetPressTest, LoopPassHandsTheCommandToTheHandler) {
  std::vector<int> commands;
  int pass = 0;
  RunGadgetLoop(
      Window,
      [&](int message, int command) {
        EXPECT_EQ(message, GadgetCommandMessage);
        commands.push_back(command);
        // Returning false for 501 ends the loop, so pass stays below its limit.
        return command != 501;
      },
      [&] {
        // The user: a press, then a release over the button.
        ++pass;
        // InjectMouse is called directly, as the Mouse helper would also pump, and here that is
        // left to the loop.
        if (pass == 1) InjectMouse(Window, MousePress, ButtonLeft, 0, float(CentreX(button_)), float(CentreY(button_)));
        if (pass == 3) InjectMouse(Window, MouseRelease, ButtonLeft, 0, float(CentreX(button_)), float(CentreY(button_)));
        // The limit makes a lost click fail the test instead of hanging it.
        return pass < 50;
      });
  EXPECT_EQ(commands, std::vector<int>{501});
  EXPECT_LT(pass, 50);
}

// A quick click: the press and the release, or a whole double click, come
// in before one pump. Every click still reports, once.
TEST_F(GadgetPressTest, ClicksWhosePressAndReleaseArriveTogetherAreNotLost) {
  struct Case {
    const char* name;
    std::vector<int> actions;
    // The second press of a double click arrives as MouseDoubleClick and has to count as a press
    // of its own, hence two reports.
    std::size_t reports;
  };
  const std::vector<Case> cases = {
      {"click", {MousePress, MouseRelease}, 1},
      {"double click", {MousePress, MouseRelease, MouseDoubleClick, MouseRelease}, 2},
  };
  for (const Case& c : cases) {
    std::vector<int> commands;
    int pass = 0;
    RunGadgetLoop(
        Window,
        [&](int, int command) {
          commands.push_back(command);
          // Keeps the loop going to pass 12, so that a second or a surplus report would still be
          // recorded.
          return true;
        },
        [&] {
          // All the events go in during one pass with no pump between them.
          if (++pass == 2)
            for (int action : c.actions)
              InjectMouse(Window, action, ButtonLeft, 0, float(CentreX(button_)), float(CentreY(button_)));
          return pass < 12;
        });
    EXPECT_EQ(commands, std::vector<int>(c.reports, 501)) << c.name;
    EXPECT_FALSE(GadgetPressHeld) << c.name;
  }
}

}  // namespace
}  // namespace hv
