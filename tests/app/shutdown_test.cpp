// Shutdown: the program's temporary files go, the settings are written,
// and what start-up made is released.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/defaults.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "frame_support.h"
#include "persist/undo.h"
#include "render/render_control.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

using test::FrameTest;
using test::WriteFile;

using ShutdownTest = FrameTest;

TEST_F(ShutdownTest, TemporaryFilesGoAndTheSettingsAreWritten) {
  test::ResetUndoAndScene();
  PushUndoStep("Move");
  SettingsFile = home_ / "config/Halvestra/qz120.dat";
  LogFile = ActivityLogFile();
  std::filesystem::create_directories(home_ / "config/Halvestra");
  WriteFile(LogFile, "log");
  ActivityLogOn = 255;
  // The list mixes a file that exists with an empty name and a path with no file behind it. The
  // shutdown has to get past both of them and still clear the running flag, the undo steps and the
  // locks.
  AnimationFrameFiles = {home_ / "frames.rgb", "", home_ / "missing.depth"};
  WriteFile(AnimationFrameFiles[0], "frames");
  FramePlaybackRunning = 255;
  BuildGreyPalette();
  // The palette and the locks are made here so that the null checks below show a release, and not
  // pointers that were null from the start.
  CreateCriticalSections();

  ShutdownProgram();
  // The exit request is recorded and control comes back, which is why the state left behind can be
  // checked after it.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_FALSE(std::filesystem::exists(AnimationFrameFiles[0]));
  EXPECT_FALSE(std::filesystem::exists(LogFile));
  EXPECT_TRUE(std::filesystem::exists(SettingsFile));
  EXPECT_EQ(FramePlaybackRunning, 0);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(GreyPalette, nullptr);
  EXPECT_EQ(PhotonStoreLock, nullptr);
  EXPECT_EQ(PointVisibilityLock, nullptr);
  AnimationFrameFiles = {};
}

}  // namespace
}  // namespace hv
