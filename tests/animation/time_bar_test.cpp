// The time bar's commands, the slider and the playback steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "animation/hooks.h"
#include "animation/time_bar.h"
#include "core/requests.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// Drives the time bar through its command numbers, the slider, the key search and the playback
// step, then checks the globals they change, such as CurrentFrame, LastFrame and PlayMode. The
// fixture puts a recording function in the undo hook, so the titles collected here tell how many
// undo steps a command made. That state outlives a test, so set-up clears what it relies on and
// tear-down installs the usual hooks again.
std::vector<std::string> UndoTitles;

class TimeBar : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    UndoTitles.clear();
    // The lambda captures nothing and reaches the list as a namespace variable. Each title is
    // copied into a string, so the pointer need not outlive the call.
    AnimationHookTable.pushUndoStep = [](const char* title) { UndoTitles.emplace_back(title); };
    AnimationHookTable.saveSettings = nullptr;
    cube_ = Cube("cube", 0, 10);
    GroupActiveObject[std::size_t(CurrentObjectGroup)] = cube_;
    PlayMode = 0;
    ForcedTrackMask = 0;
  }
  void TearDown() override {
    ForcedTrackMask = 0;
    PlayMode = 0;
    GroupActiveObject = {};
    InstallAllHooks();
    AnimTest::TearDown();
  }
  int cube_ = 0;
};

TEST_F(TimeBar, FrameCommandsStayWithinTheFrames) {
  struct Case {
    int from, command;
    double field;
    int to;
  };
  // The field matters only to command 1150: 17.6 goes to 18, while 16.5 goes to 16 because halves
  // round to even.
  const Case cases[] = {
      {9995, 1105, 0, 9999}, {3, 1102, 0, 1},     {5, 1103, 0, 4},    {5, 1100, 0, 1},
      {4, 1150, 0, 1},       {4, 1150, -7, 1},    {4, 1150, 12000, 9999},
      {4, 1150, 17.6, 18},   {4, 1150, 16.5, 16}, {1, 1103, 0, 1},
  };
  for (const Case& c : cases) {
    CurrentFrame = c.from;
    // Set again for each case because a command can raise it. At 9999 it no longer grows: 9995
    // with 1105 and a typed 12000 both end there.
    LastFrame = 9999;
    GadgetResultNumber = c.field;
    HandleTimeBarCommand(c.command);
    EXPECT_EQ(CurrentFrame, c.to) << "command " << c.command << " from " << c.from << " field " << c.field;
  }
  // A move is one undo step under the frame title; no move records none.
  UndoTitles.clear();
  CurrentFrame = 5;
  HandleTimeBarCommand(1104);
  // Assigned directly, so this jump adds no title. From frame 1 command 1103 cannot go back, which
  // leaves the single title of the move from 5.
  CurrentFrame = 1;
  HandleTimeBarCommand(1103);
  EXPECT_EQ(UndoTitles, std::vector<std::string>{GeneralTexts[59]});
}

TEST_F(TimeBar, PassingTheLastFrameExtendsIt) {
  LastFrame = 10;
  CurrentFrame = 10;
  HandleTimeBarCommand(1104);
  EXPECT_EQ(CurrentFrame, 11);
  EXPECT_EQ(LastFrame, 11);
}

TEST_F(TimeBar, ModellingAndAnimationButtonsRememberTheFrameAndLeaveTheChangesFlagAlone) {
  // Both values are needed: with one alone, a command that always set or always cleared the flag
  // could pass.
  for (const std::uint8_t modified : {std::uint8_t(0), std::uint8_t(255)}) {
    SCOPED_TRACE(int(modified));
    SceneModified = modified;
    CurrentFrame = 40;
    HandleTimeBarCommand(TimeBarModellingCommand);
    EXPECT_EQ(CurrentFrame, 0);
    EXPECT_EQ(FrameBeforeModelling, 40);
    EXPECT_EQ(SceneModified, modified);
    // A second press at frame 0 must not store that 0 over the 40, or the animation button could
    // not return there.
    HandleTimeBarCommand(TimeBarModellingCommand);
    EXPECT_EQ(FrameBeforeModelling, 40);
    HandleTimeBarCommand(TimeBarAnimationCommand);
    EXPECT_EQ(CurrentFrame, 40);
    EXPECT_EQ(SceneModified, modified);
    HandleTimeBarCommand(TimeBarAnimationCommand);
    EXPECT_EQ(CurrentFrame, 40);
    // Switching between the modelling state and the animation changes
    // nothing that could be undone or saved.
    EXPECT_TRUE(UndoTitles.empty());
  }
}

TEST_F(TimeBar, SettingKeysMarksTheSceneAndRecordsAnUndoStep) {
  Select(cube_);
  ForcedTrackMask = 1;
  CurrentFrame = 12;
  SceneModified = 0;
  HandleTimeBarCommand(1112);
  // Object numbers start at 1, so the key tables are indexed by the number less one.
  EXPECT_EQ(KeyCount[0][std::size_t(cube_ - 1)], 1);
  EXPECT_EQ(SceneModified, 1);
  EXPECT_EQ(UndoTitles.size(), 1u);
  // Nothing selected: no key, no step, and the old modified state stays.
  Select(cube_, false);
  SceneModified = 0;
  HandleTimeBarCommand(1112);
  EXPECT_EQ(SceneModified, 0);
  EXPECT_EQ(UndoTitles.size(), 1u);
}

TEST_F(TimeBar, NeighbourKeysFollowTheForcedTracks) {
  const int index = cube_ - 1;
  // The count leaves out key 0, so the keys lie at frames 0, 10 and 30. The search returns a
  // distance, not a frame, and 0 when there is nothing to go to.
  KeyCount[0][std::size_t(index)] = 2;
  KeyFrame(0, index, 1) = 10;
  KeyFrame(0, index, 2) = 30;
  LastFrame = 40;
  CurrentFrame = 20;
  EXPECT_EQ(FindNeighbourKeyFrame(-1), 0);  // no forced track
  ForcedTrackMask = 1;
  EXPECT_EQ(FindNeighbourKeyFrame(-1), -10);
  EXPECT_EQ(FindNeighbourKeyFrame(1), 10);
  CurrentFrame = 10;
  EXPECT_EQ(FindNeighbourKeyFrame(-1), -10);  // key 0 at frame 0
  HandleTimeBarCommand(1101);
  EXPECT_EQ(CurrentFrame, 1);  // clamped to the first animation frame
  CurrentFrame = 30;
  EXPECT_EQ(FindNeighbourKeyFrame(1), 0);
}

TEST_F(TimeBar, PlaybackStepsByMode) {
  int direction = 1;
  LastFrame = 10;
  CurrentFrame = 10;
  EXPECT_EQ(PlaybackStep(1108, direction, 1, 10), -9);  // play once from the end restarts at 1
  CurrentFrame = 4;
  EXPECT_EQ(PlaybackStep(1108, direction, 1, 10), 1);
  CurrentFrame = 2;
  // Frame 2 lies before the range 5 to 8, so the step of 3 lands on its start.
  EXPECT_EQ(PlaybackStep(1109, direction, 5, 8), 3);
  PlayMode = 2;
  CurrentFrame = 10;
  EXPECT_EQ(PlaybackStep(1108, direction, 1, 10), -1);
  CurrentFrame = 1;
  EXPECT_EQ(PlaybackStep(1108, direction, 1, 10), 1);
  // A single frame long: ping-pong stays on frame 1.
  LastFrame = 1;
  // The step must be 0 on every pass; repeating the call catches a turn of direction that would
  // leave the frame later.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(CurrentFrame + PlaybackStep(1108, direction, 1, 1), 1);
  }
  // The loop and ping-pong toggles release each other's state.
  PlayMode = 0;
  HandleTimeBarCommand(1110);
  EXPECT_EQ(PlayMode, 1);
  HandleTimeBarCommand(1111);
  EXPECT_EQ(PlayMode, 2);
  HandleTimeBarCommand(1111);
  EXPECT_EQ(PlayMode, 0);
}

TEST_F(TimeBar, TheSliderStaysWithinTheAnimation) {
  LastFrame = 20;
  CurrentFrame = 5;
  // Unlike the step commands, the slider stops at LastFrame instead of extending it, and it
  // records no undo step.
  FrameSliderMoved(50);
  EXPECT_EQ(CurrentFrame, 20);
  FrameSliderMoved(0);
  EXPECT_EQ(CurrentFrame, 1);
  EXPECT_TRUE(UndoTitles.empty());
}

}  // namespace
}  // namespace hv::testing
