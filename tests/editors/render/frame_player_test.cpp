// The render window's frame player: stored animations of five and six
// frames, the read-ahead and its one seek at the wrap, pause and stop, the
// export that plays on, the slider and the window's menu item 6.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../render/animation_output_fixture.h"
#include "editors/render/frame_player.h"
#include "editors/render/render_window.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "render/animation_output.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// ---- The player --------------------------------------------------------------------

TEST_F(AnimationOutputTest, FiveFramesOpenStoppedSixStartPlaying) {
  StoreFrames(5, 4, 2, 25, false, false);
  OpenWindow();
  ShowStoredAnimation();
  EXPECT_EQ(StoredAnimationShown, 1);
  EXPECT_EQ(FramePlaybackRunning, 0);
  EXPECT_EQ(PlayerShownFrame, 1);
  EXPECT_FALSE(PlayerFileOpen());
  EXPECT_EQ(RenderBuffer[0], Value(1, 0, 0));
  StoreFrames(6, 4, 2, 25, false, false);
  ShowStoredAnimation();
  EXPECT_EQ(FramePlaybackRunning, 1);
  EXPECT_TRUE(PlayerFileOpen());
  EXPECT_EQ(RenderBufferWidth, 4);
  EXPECT_EQ(RenderBufferHeight, 2);
}

TEST_F(AnimationOutputTest, ThePlayerReadsOneFrameAheadAndWrapsWithOneSeek) {
  StoreFrames(8, 4, 2, 25, false, false);
  OpenWindow();
  ShowStoredAnimation();
  ASSERT_EQ(FramePlaybackRunning, 1);
  const std::int64_t reads = PlayerFramesRead, seeks = PlayerSeeks;
  // Between two frame times the next frame is read, once, and the screen
  // keeps the shown one.
  g_clock = 0.01;
  AdvanceAnimationPlayer();
  EXPECT_EQ(PlayerLoadedFrame, 2);
  EXPECT_EQ(PlayerShownFrame, 1);
  EXPECT_EQ(RenderBuffer[0], Value(1, 0, 0));
  g_clock = 0.02;
  AdvanceAnimationPlayer();
  EXPECT_EQ(PlayerFramesRead, reads + 1);
  // At the frame time it is shown without another read.
  g_clock = 0.041;
  AdvanceAnimationPlayer();
  EXPECT_EQ(PlayerShownFrame, 2);
  EXPECT_EQ(RenderBuffer[0], Value(2, 0, 0));
  EXPECT_EQ(PlayerFramesRead, reads + 1);
  // Every 0.04 s the next frame; after frame 8 comes frame 1.
  std::vector<int> shown;
  for (int step = 0; step < 8; ++step) {
    g_clock += 0.01;
    AdvanceAnimationPlayer();
    g_clock += 0.031;
    AdvanceAnimationPlayer();
    shown.push_back(PlayerShownFrame);
    EXPECT_EQ(RenderBuffer[0], Value(PlayerShownFrame, 0, 0));
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 4, 5, 6, 7, 8, 1, 2}));
  EXPECT_EQ(PlayerFramesRead, reads + 1 + 8);
  EXPECT_EQ(PlayerSeeks, seeks + 1);
}

TEST_F(AnimationOutputTest, PauseShowsTheFrameReadAheadAndStopGoesBackToFrameOne) {
  StoreFrames(10, 4, 2, 25, false, false);
  OpenWindow();
  ShowStoredAnimation();
  for (int f = 2; f <= 7; ++f) {
    g_clock += 0.041;
    AdvanceAnimationPlayer();
  }
  ASSERT_EQ(PlayerShownFrame, 7);
  g_clock += 0.01;
  AdvanceAnimationPlayer();
  ASSERT_EQ(PlayerLoadedFrame, 8);
  RunPlayerCommand(PlayerPause);
  EXPECT_EQ(FramePlaybackRunning, 0);
  EXPECT_EQ(PlayerShownFrame, 8);
  EXPECT_EQ(RenderBuffer[0], Value(8, 0, 0));
  EXPECT_FALSE(PlayerFileOpen());
  RunPlayerCommand(PlayerStop);
  EXPECT_EQ(PlayerShownFrame, 0);
  EXPECT_EQ(RenderBuffer[0], Value(1, 0, 0));
  // Play again starts from frame 1.
  RunPlayerCommand(PlayerPlay);
  EXPECT_EQ(FramePlaybackRunning, 1);
  g_clock += 0.041;
  AdvanceAnimationPlayer();
  EXPECT_EQ(PlayerShownFrame, 1);
  // A frame file deleted behind the player's back ends it at the next
  // command; the image stays.
  RunPlayerCommand(PlayerPause);
  std::filesystem::remove(AnimationFrameFiles[FrameChannelRgb]);
  RunPlayerCommand(PlayerPlay);
  EXPECT_EQ(StoredAnimationShown, 0);
  EXPECT_TRUE(AnimationFrameFiles[FrameChannelRgb].empty());
  EXPECT_EQ(RenderBuffer[0], Value(1, 0, 0));
}

TEST_F(AnimationOutputTest, AnExportPlaysOnFromTheSamePlace) {
  StoreFrames(9, 4, 2, 25, false, false);
  OpenWindow();
  ShowStoredAnimation();
  for (int f = 2; f <= 4; ++f) {
    g_clock += 0.041;
    AdvanceAnimationPlayer();
  }
  g_videoPath = folder_ + "v.avi";
  ASSERT_TRUE(ExportAviVideo(true, false, false));
  EXPECT_EQ(FramePlaybackRunning, 1);
  EXPECT_EQ(PlayerShownFrame, 4);
  g_clock += 0.041;
  AdvanceAnimationPlayer();
  EXPECT_EQ(PlayerShownFrame, 5);
  EXPECT_EQ(RenderBuffer[0], Value(5, 0, 0));
}

TEST_F(AnimationOutputTest, InTheWindowTheSliderPausesAndMinimisingStops) {
  // Frames wide enough for the window to hold the slider beside the buttons.
  StoreFrames(12, 480, 8, 25, false, false);
  OpenWindow();
  ShowStoredAnimation();
  ASSERT_NE(AVI_FrameSlider, 0);
  ASSERT_NE(PlayButtonId, 0);
  EXPECT_EQ(GadgetChecked[std::size_t(PlayButtonId)], 1);
  EXPECT_EQ(GetScrollSettings(AVI_FrameSlider).maximum, 12);
  EXPECT_EQ(GetScrollSettings(AVI_FrameSlider).largeStep, 5);
  SetScrollValue(AVI_FrameSlider, 10);
  AVI_FrameSlider_Scroll();
  EXPECT_EQ(FramePlaybackRunning, 0);
  EXPECT_EQ(PlayerShownFrame, 10);
  EXPECT_EQ(RenderBuffer[0], Value(10, 0, 0));
  EXPECT_EQ(GadgetChecked[std::size_t(PauseButtonId)], 1);
  RunPlayerCommand(PlayerPlay);
  ShowForm(RenderWindowNumber, ShowMinimised);
  AdvanceAnimationPlayer();
  EXPECT_EQ(FramePlaybackRunning, 0);
  EXPECT_FALSE(PlayerFileOpen());
  // A new render replaces the player by its image.
  ShowForm(RenderWindowNumber, ShowRestore);
  OpenRenderWindow();
  EXPECT_EQ(StoredAnimationShown, 0);
  EXPECT_EQ(AVI_FrameSlider, 0);
  EXPECT_EQ(PlayButtonId, 0);
}

TEST_F(AnimationOutputTest, ItemSixGivesUpTheImageOnlyOnceItIsSavedOrNotWanted) {
  StoreFrames(6, 8, 4, 25, false, false);
  OpenWindow();
  RenderBuffer.assign(8 * 4 * 3, 77);
  static int answer = AnswerYes;
  static std::string imagePath;
  SetDialogResponder([](const DialogRequest& request) {
    DialogResult result;
    if (request.kind == DialogKind::Question) result.button = answer;
    return result;
  });
  RenderHookTable.askImageSavePath = [](int, const std::string&, int) { return imagePath; };
  struct Case {
    int answer;
    std::string path;
    bool shown;
  };
  const Case cases[] = {{AnswerCancel, "", false}, {AnswerYes, "", false}, {AnswerYes, "image.png", true},
                        {AnswerNo, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer) + " " + c.path);
    StopFramePlayback();
    EndFramePlayer();
    StoreFrames(6, 8, 4, 25, false, false);
    RenderBuffer.assign(8 * 4 * 3, 77);
    answer = c.answer;
    imagePath = c.path.empty() ? "" : folder_ + c.path;
    ShowStoredAnimationAsked();
    EXPECT_EQ(StoredAnimationShown != 0, c.shown);
    EXPECT_EQ(RenderBuffer[0], c.shown ? Value(1, 0, 0) : 77);
    if (!c.path.empty()) {
      EXPECT_TRUE(std::filesystem::exists(imagePath));
    }
  }
  SetDialogResponder(nullptr);
}

}  // namespace
}  // namespace hv::testing
