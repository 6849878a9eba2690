// Start-up: the memory threshold, the missing language file, a first run
// without settings, the command-line file, the single-instance hand-over,
// the drawing and thread tables.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <functional>

#include "app/defaults.h"
#include "app/layouts.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/scene.h"
#include "generators/helper_object.h"
#include "frame_support.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/settings_file.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "raytrace/ray_context.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

using test::FrameTest;
using test::WriteFile;

using StartupTest = FrameTest;

// The alerts shown, as (text, first button).
std::vector<std::pair<std::string, std::string>> Alerts(const std::vector<DialogRequest>& asked) {
  // Keeps the alerts in the order they were asked and drops requests of other kinds. An alert
  // without buttons yields an empty button text, so the first button is not read from an empty
  // list.
  std::vector<std::pair<std::string, std::string>> alerts;
  for (const DialogRequest& request : asked)
    if (request.kind == DialogKind::Alert)
      alerts.push_back({request.text, request.buttons.empty() ? "" : request.buttons[0]});
  return alerts;
}

// The words come by value because argv needs writable characters. The closing null ends the array
// as it does for main, and the count leaves it out.
void SetCommandLineWords(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  SetCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST_F(StartupTest, MemoryCheckPassesWithThreeMebibytesToSpareAndEndsTheProgramWithOneByteLess) {
  // The requirement for the screen size the Part quotes.
  EXPECT_EQ(MemoryRequirement(1024, 768, 30), 24476374);
  // Each pixel adds six bytes to the requirement: 1920 by 1200 has 1517568 pixels more than 1024
  // by 768, so it needs 9105408 bytes more. For the first size the difference is zero, which also
  // ties InitialMaterialCapacity to the 30 of the quoted figure.
  for (auto [width, height] : {std::pair{1024, 768}, std::pair{1920, 1200}}) {
    SCOPED_TRACE(width);
    SetSystemMetric(MetricScreenWidth, width);
    SetSystemMetric(MetricScreenHeight, height);
    ReadScreenSize();
    const std::int64_t need = MemoryRequirement(width, height, InitialMaterialCapacity);
    EXPECT_EQ(need - MemoryRequirement(1024, 768, 30), 6LL * (width * height - 1024 * 768));

    SetAvailableMemoryOverride(need + MemoryReserveBytes);
    // Both records are emptied in each round, as the failing half of the round before left an exit
    // code and an alert in them.
    exits.clear();
    script.asked.clear();
    EXPECT_TRUE(CheckMemory());
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(Alerts(script.asked).empty());

    // The limit is inclusive: exactly the requirement plus the reserve passes, and one byte less
    // asks for exit code 1 after a single alert.
    SetAvailableMemoryOverride(need + MemoryReserveBytes - 1);
    EXPECT_FALSE(CheckMemory());
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(Alerts(script.asked),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Insufficient memory |for this configuration!", "  OK  "}}));
  }
}

TEST_F(StartupTest, AMissingLanguageFileShowsItsAlertAndEndsTheStartUp) {
  // Eight gibibytes keep the memory check out of the way, so the language file is what stops this
  // start.
  SetAvailableMemoryOverride(std::int64_t(1) << 33);
  SetCommandLineWords({"halvestra"});
  LanguageCode = "XX";
  MainWindow = 0;
  EXPECT_FALSE(InitialiseGlobals());
  // The code is 0 here, whereas the failed memory check ends with 1.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(Alerts(script.asked), (std::vector<std::pair<std::string, std::string>>{
                                      {"Cannot find language file!|New installation recommend.", "   OK   "}}));
  // Nothing of the window or the files was made.
  EXPECT_EQ(MainWindow, 0);
  EXPECT_FALSE(FormExists(MainFormNumber));
  // The start may stop before the user folder is known. The first half of the condition covers
  // that case, and the settings path is looked at only when a folder was set.
  EXPECT_TRUE(UserDataFolder.empty() || !std::filesystem::exists(SettingsFile));
}

// Runs the whole start-up up to the main loop, which the hook skips.
void RunStartUp() {
  // A hook that answers false ends the main loop before its first turn, so RunMainProgram returns
  // with the start-up done. The hook is taken out again so that it does not act on a later run.
  SetMainLoopContinueHook([] { return false; });
  RunMainProgram();
  SetMainLoopContinueHook(nullptr);
}

TEST_F(StartupTest, AFirstRunWithoutSettingsUsesTheBuiltInValuesAndOpensTheHelp) {
  SetAvailableMemoryOverride(std::int64_t(1) << 33);
  SetSystemMetric(MetricScreenWidth, 1920);
  SetSystemMetric(MetricScreenHeight, 1080);
  SetCommandLineWords({"halvestra"});
  ProgramFolderOverride = MakeProgramFolder();
  // The key is this test's own, so the start does not meet an instance that another test holds
  // under a different key.
  InstanceKey = "HalvestraStartupTest";
  RunStartUp();

  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(SettingsFileFound, 0);
  EXPECT_EQ(ViewportLayout, 11);
  EXPECT_EQ(RecentCount, 5);
  EXPECT_EQ(GridOn, 1);
  EXPECT_EQ(GridWidth, 100.0);
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_EQ(UndoMax, 20);
  EXPECT_EQ(UndoMemoryMax, 500);
  EXPECT_EQ(EditorMode, 1);
  ASSERT_TRUE(FormExists(MainFormNumber));
  EXPECT_EQ(FormTitle(MainFormNumber), " Halvestra  -  " + UntitledProjectText);
  EXPECT_EQ(ProjectPath, ProgramFolderOverride + "PROJECTS/Project1.qzo");
  EXPECT_EQ(SettingsFile, home_ / "config/Halvestra/qz120.dat");
  // The default scene: camera, background, an ambient and a parallel light.
  EXPECT_EQ(ObjectCount, 4);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "file://" + ProgramFolderOverride + "help/index.html");

  // The next start finds the settings the exit wrote and opens no help.
  ReleaseProgram();
  // The release writes the settings, so this has to come before the second start. The flag then
  // goes from 0 to 255, which is what keeps the help closed.
  ASSERT_TRUE(std::filesystem::exists(SettingsFile));
  opened.clear();
  RunStartUp();
  EXPECT_EQ(SettingsFileFound, 255);
  EXPECT_TRUE(opened.empty());
  ReleaseProgram();
}

TEST_F(StartupTest, TheCommandLineFileOpensOnTheFirstPassOfTheEditMode) {
  SetAvailableMemoryOverride(std::int64_t(1) << 33);
  SetSystemMetric(MetricScreenWidth, 1920);
  SetSystemMetric(MetricScreenHeight, 1080);
  ProgramFolderOverride = MakeProgramFolder();
  InstanceKey = "HalvestraStartFileTest";
  // A project of one more object than the default scene.
  test::ResetUndoAndScene();
  CreateDefaultSceneObjects();
  // The helper brings the project to more objects than the four of the default scene. The count
  // checked at the end can therefore tell the opened file from a plain start.
  CreateHelperObject();
  const std::string file = home_ / "My Projects/start scene.qzo";
  std::filesystem::create_directories(home_ / "My Projects");
  // The path is set before the write, which is given no file name of its own.
  CurrentFilePath = file;
  WriteProjectFile(1);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The scene is emptied after the write, so the objects counted later come from the start-up and
  // not from the ones built here.
  ClearScene();
  // As at a normal exit: the steps of the scene built here are no earlier
  // run to restore.
  ClearUndoHistory();
  DeleteActivityLog();
  // The path has blanks in its folder and in its name, so it is passed in quotes, as one word.
  SetCommandLineWords({"halvestra", '"' + file + '"'});

  // One turn of the main loop: the edit mode's first pass, which also
  // takes a mode item chosen before it ran.
  int turns = 0;
  // The hook is asked before each turn: turns is 0 at the first call, which lets one turn run, and
  // 1 at the second, which ends the loop. It sets the pending command before the turn, so the mode
  // item is already waiting when the edit mode starts.
  SetMainLoopContinueHook([&] {
    MenuCommandPending = 255;
    PendingMenuCommandId = MenuItemCameraMode;
    return turns++ == 0;
  });
  RunMainProgram();
  // The hook holds a reference to the local counter and must be gone before the test returns.
  SetMainLoopContinueHook(nullptr);
  EXPECT_EQ(StartupRestorePending, 0);
  EXPECT_EQ(StartFilePresent, 0);
  EXPECT_EQ(ProjectName, "start scene.qzo");
  EXPECT_EQ(FormTitle(MainFormNumber), " Halvestra  -  start scene.qzo");
  EXPECT_GT(ObjectCount, 4);
  EXPECT_EQ(EditorMode, 6);
  ReleaseProgram();
}

TEST_F(StartupTest, TheCommandLineIsOnePathWithoutItsQuotes) {
  const std::string file = home_ / "My Projects/scene one.qzo";
  WriteFile(file, "x");
  // Blanks outside the quotes and the quotes themselves go, while the blanks inside the path stay.
  ReadStartFile("  \"" + file + "\"  ");
  EXPECT_EQ(StartFile, file);
  EXPECT_EQ(StartFilePresent, 255);

  // The flag is still 255 from the read before, so this also shows that a path without a file sets
  // it back to 0.
  ReadStartFile(home_ / "missing.qzo");
  EXPECT_EQ(StartFilePresent, 0);
  // The program's packed files are no documents.
  ReadStartFile(":gb");
  EXPECT_EQ(StartFilePresent, 0);
  ReadStartFile("   ");
  EXPECT_EQ(StartFile, "");
  EXPECT_EQ(StartFilePresent, 0);
}

TEST_F(StartupTest, ALaterStartHandsItsFileWithAFullPathToTheFirstAndEnds) {
  InstanceKey = "HalvestraHandOverTest";
  // The parent takes the key before the fork, which makes the child's start the later one.
  ASSERT_TRUE(TryBecomeFirstInstance(InstanceKey));
  const std::string folder = home_ / "work";
  std::filesystem::create_directories(folder);

  // A separate process is needed because the child changes its working folder and asks for the
  // program's end. Neither then touches the process that runs the tests.
  const pid_t child = fork();
  if (child == 0) {
    int code = -1;
    // The starting value -1 tells a start that asked for no exit from one that asked for exit code
    // 0.
    SetProgramExitHandler([&](int exitCode) { code = exitCode; });
    if (chdir(folder.c_str()) != 0) _exit(3);
    // The quoted name is split at its blank, as two words with one quote each. The hand-over has
    // to join them to "scene two.qzo" and put the working folder in front.
    SetCommandLineWords({"halvestra", "\"scene", "two.qzo\""});
    const bool first = EnsureSingleInstance();
    // Leaves with _exit so that the child runs neither the fixture's clean-up nor the parent's
    // exit handlers. The status is 0 for a proper hand-over, 1 for a wrong result and 3 when the
    // folder could not be entered.
    _exit(!first && code == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> messages;
  // Waits for at most 50 rounds of 100 milliseconds, about five seconds, and stops at the first
  // message. Without the limit a lost message would hang the test.
  for (int round = 0; round < 50 && messages.empty(); ++round) {
    pollfd wait{InstanceSocket(), POLLIN, 0};
    poll(&wait, 1, 100);
    messages = TakeInstanceMessages();
  }
  EXPECT_EQ(messages, std::vector<std::string>{folder + "/scene two.qzo"});
  ReleaseInstance();
}

TEST_F(StartupTest, TheFileOfALaterStartIsOpenedByTheModeLoop) {
  test::ResetUndoAndScene();
  const std::string file = home_ / "handed.qzo";
  CreateDefaultSceneObjects();
  CurrentFilePath = file;
  WriteProjectFile(1);
  ASSERT_TRUE(std::filesystem::exists(file));
  ClearScene();
  ASSERT_EQ(ObjectCount, 0);

  // A path without a file is accepted as a message but opens nothing, and it does not block the
  // valid one that follows.
  HandleInstanceMessage(home_ / "missing.qzo");
  EXPECT_FALSE(OpenFileOfLaterStart());
  HandleInstanceMessage(file);
  EXPECT_TRUE(OpenFileOfLaterStart());
  EXPECT_TRUE(LastProjectReadOk);
  EXPECT_EQ(ObjectCount, 4);
  EXPECT_EQ(ProjectName, "handed.qzo");
  EXPECT_EQ(StartFilePresent, 0);
  // Taken once.
  EXPECT_FALSE(OpenFileOfLaterStart());
}

TEST_F(StartupTest, ALaterStartRaisesAMinimisedMainWindowAtTheSizeItHad) {
  MainWindow = OpenForm(MainFormNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, 0);
  ShowForm(MainFormNumber, ShowMaximised);
  // The order matters: the window is maximised before it is minimised, so maximised is the state
  // it has to come back to.
  ShowForm(MainFormNumber, ShowMinimised);
  // As some desktops report it: minimised and no longer maximised.
  InjectFormState(MainFormNumber, true, false);
  // An empty message carries no file and just raises the window. The desktop's report no longer
  // says maximised, so the program has to remember that state by itself.
  HandleInstanceMessage("");
  EXPECT_FALSE(FormIsMinimised(MainFormNumber));
  EXPECT_TRUE(FormIsMaximised(MainFormNumber));
  CloseForm(MainFormNumber);
  MainWindow = 0;
}

TEST_F(StartupTest, StipplePatternsDrawTheirShareOfPixelsWithRowsOfFourEqualBytes) {
  BuildStipplePatterns();
  const int drawn[StippleLevelCount] = {768, 512, 256, 160, 128, 32};
  for (int level = 0; level < StippleLevelCount; ++level) {
    int count = 0;
    // The set bits of all rows are added up for the level's total. Multiplying the lowest byte by
    // 0x01010101 copies it into all four bytes, so 0x11 must give the row 0x11111111.
    for (std::uint32_t row : StipplePatterns[level]) {
      count += std::popcount(row);
      EXPECT_EQ(row, (row & 0xFF) * 0x01010101u) << level;
    }
    EXPECT_EQ(count, drawn[level]) << "level " << level + 1;
  }
  // Level 4's row 4 is its row 0 turned right by four bits.
  EXPECT_EQ(StipplePatterns[3][4], std::rotr(StipplePatterns[3][0], 4));
}

TEST_F(StartupTest, TheGreyPaletteHoldsTheGreysInBlueGreenRedOrder) {
  BuildGreyPalette();
  ASSERT_NE(GreyPalette, nullptr);
  // An entry takes four bytes, so grey 128 lies at bytes 512 to 514 and byte 515 is 0.
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(GreyPalette[4 * i], i);
    EXPECT_EQ(GreyPalette[4 * i + 1], i);
    EXPECT_EQ(GreyPalette[4 * i + 2], i);
    EXPECT_EQ(GreyPalette[4 * i + 3], 0);
  }
  // No shutdown runs in this test, so the palette is freed here. The pointer is cleared so that
  // later code does not use or free the old block again.
  HeapFree(GreyPalette);
  GreyPalette = nullptr;
}

TEST_F(StartupTest, RenderThreadsFollowTheProcessorsUpToEight) {
  struct Case {
    int processors, workers;
    std::uint8_t multiThread;
  };
  // One processor gives one worker and no multithreading, two give two, and twelve are cut to
  // eight.
  for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{12, 8, 1}}) {
    SCOPED_TRACE(c.processors);
    // The processor count has to be set before the thread tables are made, since the number of
    // workers is taken from it.
    SystemProcessorCount = c.processors;
    InitThreadTables();
    CreateCriticalSections();
    EXPECT_EQ(RenderWorkerCount, c.workers);
    EXPECT_EQ(Trace.MultiThreadOn, c.multiThread);
    // The thread lists have one entry more than there are workers: eight workers give nine, so an
    // index equal to the worker count is still valid.
    for (const WorkerPool& pool : WorkerPools) EXPECT_EQ(pool.Threads.size(), std::size_t(c.workers + 1));
    EXPECT_EQ(RenderSetupThreads.size(), std::size_t(c.workers + 1));
    EXPECT_NE(PhotonStoreLock, nullptr);
  }
}

}  // namespace
}  // namespace hv
