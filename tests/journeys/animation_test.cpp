// Animating as a user meets it: the time bar's frame field and slider in a
// long animation, a box keyed by a drag at a later frame, the trip to the
// modelling state and back, and the bone tool entered at an animation
// frame; each checked by the frame shown, the box's place, the undo list
// and the save question, before and after the project is saved.
#include <gtest/gtest.h>

#include <string>

#include "animation/evaluation.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "journey.h"
#include "persist/file_commands.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "ui/language.h"

namespace hv::test {
namespace {

using AnimationJourney = Journey;

constexpr int FirstFrameButton = 1100;

// The x of the box's centre as the scene holds it at the frame shown.
double CentreX(int object) { return ObjectCentre[object][0]; }

TEST_F(AnimationJourney, AFiveHundredFrameAnimationsSliderReachesTheLastFrameAndTheTripToTheModellingStateLeavesTheSaveQuestionAsItWas) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    const double modelledX = CentreX(box);

    // Into the animation, then frame 500 typed into the frame field: the
    // animation is now 500 frames long.
    int steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand)) << "no animation button";
    ASSERT_EQ(CurrentFrame, 1);
    EXPECT_EQ(UndoCount, steps) << "going into the animation is no change to undo";
    ASSERT_TRUE(ClickGadgetOfCommand(FrameFieldCommand)) << "no frame field";
    Type("500");
    Key(VkReturn);
    ASSERT_EQ(CurrentFrame, 500);
    ASSERT_EQ(LastFrame, 500);
    EXPECT_EQ(UndoCount, steps + 1) << "one step for the frame typed";

    // Back to frame 1 with the time bar, then the slider dragged along to
    // its right end.
    ASSERT_TRUE(ClickGadgetOfCommand(FirstFrameButton));
    ASSERT_EQ(CurrentFrame, 1);
    steps = UndoCount;
    // The thumb is pulled past the end; the slider stops it there.
    for (int value = 50; value <= 800; value += 50) Act([=] { InjectScroll(NaviFrameSlider, value, true); });
    Act([] { InjectScroll(NaviFrameSlider, 800, false); });
    SavePicture(MainWindow, "slider-at-the-end");
    EXPECT_EQ(CurrentFrame, 500) << "the slider's right end is not the last frame";
    EXPECT_EQ(ScrollValue(NaviFrameSlider), 500);
    EXPECT_EQ(UndoCount, steps) << "a slider move records no step";

    // The box dragged to the right at frame 50: a key there, one step.
    ASSERT_TRUE(ClickGadgetOfCommand(FrameFieldCommand));
    Type("50");
    Key(VkReturn);
    ASSERT_EQ(CurrentFrame, 50);
    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const PointI at = AxisViewPixel(front, CentreX(box), ObjectCentre[box][1], ObjectCentre[box][2]);
    steps = UndoCount;
    Drag(View(front), at, {at.x + 60, at.y}, 0, 1, 20);
    const double keyedX = CentreX(box);
    ASSERT_GT(keyedX, modelledX + 10) << "the drag did not move the box";
    EXPECT_EQ(UndoCount, steps + 1) << "one step for the drag";

    // To the modelling state and back: the box stands where it was made,
    // then where it was keyed; neither button is a step of its own.
    steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(ModellingCommand)) << "no modelling button";
    ASSERT_EQ(CurrentFrame, 0);
    EXPECT_NEAR(CentreX(box), modelledX, 1e-6);
    SavePicture(MainWindow, "modelling-state");
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand));
    ASSERT_EQ(CurrentFrame, 50);
    EXPECT_NEAR(CentreX(box), keyedX, 1e-6);
    EXPECT_EQ(UndoCount, steps) << "the modelling and animation buttons recorded steps";

    // The keyed box is unsaved work: Exit asks, and Cancel keeps it.
    script.asked.clear();
    ASSERT_TRUE(Menu(MenuItemExit));
    ASSERT_FALSE(programEnded) << "the program closed without asking to save";
    int questions = 0;
    for (const DialogRequest& request : script.asked) questions += request.kind == DialogKind::Question;
    EXPECT_EQ(questions, 1);

    // Saved, there is nothing left to ask about, and a trip to the
    // modelling state and back changes nothing of that.
    script.dialogPath = home_ / "keyed.qzo";
    ASSERT_TRUE(Menu(MenuItemSaveAs));
    ASSERT_EQ(SceneModified, 0) << "the project was not saved";
    ASSERT_TRUE(ClickGadgetOfCommand(ModellingCommand));
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand));
    ASSERT_EQ(CurrentFrame, 50);
    EXPECT_EQ(SceneModified, 0) << "looking at frame 0 and back made the saved project unsaved";
  });
}

TEST_F(AnimationJourney, TheBoneToolEnteredAtAnAnimationFrameWorksAtFrameZeroAndTheAnimationButtonBringsTheFrameBack) {
  Run([&] {
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand));
    ASSERT_TRUE(ClickGadgetOfCommand(FrameFieldCommand));
    Type("25");
    Key(VkReturn);
    ASSERT_EQ(CurrentFrame, 25);

    int steps = UndoCount;
    ASSERT_TRUE(Menu(MenuItemBoneMode));
    ASSERT_EQ(EditorMode, 10);
    EXPECT_EQ(CurrentFrame, 0);
    ASSERT_EQ(UndoCount, steps + 1) << "entering the tool is one step";
    EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[71]);

    steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand));
    EXPECT_EQ(CurrentFrame, 25);
    EXPECT_EQ(EditorMode, 1) << "the tool did not give way to the mode it came from";
    ASSERT_EQ(UndoCount, steps + 1) << "leaving the tool is one step";
    EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[72]);
  });
}

}  // namespace
}  // namespace hv::test
