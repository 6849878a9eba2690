// The activity log: what it records, the restore question at start and its
// three answers, the refusal of logs that are cut short, corrupt or name
// files that are not ours, and a restore after the program was killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "render/render_control.h"
#include "undo_fixture.h"

namespace hv::testing {
namespace {

class ActivityLogTest : public UndoTest {
 public:
  // A run of three edits after "Init"; returns the scene after the last.
  std::string ThreeEdits() {
    const int mesh = AddTetra("mesh", 0);
    PushUndoStep(InitialUndoTitle);
    for (int i = 1; i <= 3; ++i) {
      MovePoint(mesh, i);
      PushUndoStep("Move " + std::to_string(i));
    }
    return Save("last.qzo");
  }
  // What the next start finds: the history and scene of this run are gone
  // (the log and the files stay, as after a crash).
  void Restart() {
    ClearUndoTables();
    ClearScene();
    CreateDefaultSceneObjects();
  }
  std::string LogBytes() { return FileBytes(ActivityLogFile()); }
  int Alerts() const { return int(asked.size()); }
};

TEST_F(ActivityLogTest, TheLogListsEveryStepAndIsOurs) {
  ThreeEdits();
  const std::string log = LogBytes();
  EXPECT_EQ(log.rfind("TARQ3D-QZLOG\n\r>U\n\r>M\n\r", 0), 0u);
  EXPECT_NE(log.find(">T\n\rMove 3\n\r>F\n\r" + UndoFile[4] + "\n\r"), std::string::npos);
  EXPECT_NE(log.find(">SETTING\n\r"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 6), ">EOF\n\r");
  EXPECT_EQ(Mode(ActivityLogFile()), 0600u);
  ActivityLogRecord record;
  ASSERT_TRUE(ParseActivityLog(log, record));
  ASSERT_EQ(record.steps.size(), 4u);
  EXPECT_EQ(record.steps[3].file, UndoFile[4]);
  EXPECT_EQ(record.steps[3].size, UndoSize[4]);
  EXPECT_TRUE(ActivityLogFilesPresent(record));
  // One stored frame is no animation to keep.
  AnimationFrameFiles[0] = UndoFolder() + "QZF00000000.tmp";
  AnimationFramesStored = 1;
  WriteActivityLog();
  EXPECT_EQ(LogBytes().find(">A\n\r"), std::string::npos);
  AnimationFramesStored = 2;
  WriteActivityLog();
  EXPECT_NE(LogBytes().find(">A\n\r"), std::string::npos);
  AnimationFrameFiles = {};
  AnimationFramesStored = 0;
}

TEST_F(ActivityLogTest, RestoreTakesTheHistoryOverWithUndoBackToTheFirstStep) {
  const std::string last = ThreeEdits();
  const std::string first = FileBytes(UndoFile[1]);
  Restart();
  answer = 1;
  EXPECT_TRUE(RestoreFromActivityLog());
  ASSERT_EQ(Alerts(), 1);
  EXPECT_EQ(asked[0].buttons.size(), 3u);
  EXPECT_EQ(UndoCount, 4);
  EXPECT_EQ(UndoCurrent, 4);
  EXPECT_TRUE(SameBytes(Save("restored.qzo"), last));
  for (int i = 0; i < 3; ++i) StepUndo(-1);
  EXPECT_EQ(UndoCurrent, 1);
  EXPECT_EQ(UndoFile[1].empty(), false);
  EXPECT_EQ(FileBytes(UndoFile[1]), first);
}

TEST_F(ActivityLogTest, DeleteAndLeaveStartAFreshSceneWithItsOwnLog) {
  for (int button : {2, 3}) {
    ThreeEdits();
    const auto files = UndoFile;
    Restart();
    answer = button;
    asked.clear();
    EXPECT_FALSE(RestoreFromActivityLog()) << button;
    EXPECT_EQ(Alerts(), 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(FileExists(files[std::size_t(i)]), button == 3) << button;
    // The fresh scene is the first step of the new log, so the old files
    // are not offered again.
    EXPECT_EQ(UndoCount, 1);
    EXPECT_EQ(UndoTitle[1], InitialUndoTitle);
    EXPECT_EQ(ObjectCount, 4);
    ActivityLogRecord record;
    ASSERT_TRUE(ParseActivityLog(LogBytes(), record));
    EXPECT_EQ(record.steps.size(), 1u);
    ClearUndoHistory();
  }
}

TEST_F(ActivityLogTest, BadLogsAreRefusedAndTheProgramStartsFresh) {
  ThreeEdits();
  const std::string good = LogBytes();
  ActivityLogRecord record;
  auto steps = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ">U\n\r>M\n\r1\n\r>T\n\rt\n\r>F\n\rf\n\r";
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool parses;
  };
  const Case cases[] = {
      {"whole", good, true},
      {"cut short", good.substr(0, good.size() - 8), false},
      {"cut in the settings", good.substr(0, good.find(">END_SETTING")), false},
      {"other magic", "TARQ3D-QZLOX" + good.substr(12), false},
      {"empty", "", false},
      {"99 steps", "TARQ3D-QZLOG\n\r" + steps(99) + ">EOF\n\r", true},
      {"100 steps", "TARQ3D-QZLOG\n\r" + steps(100) + ">EOF\n\r", false},
      {"negative size", "TARQ3D-QZLOG\n\r>U\n\r>M\n\r-5\n\r>F\n\rf\n\r>EOF\n\r", false},
      {"step without file", "TARQ3D-QZLOG\n\r>U\n\r>M\n\r5\n\r>EOF\n\r", false},
      {"size before a step", "TARQ3D-QZLOG\n\r>M\n\r5\n\r>EOF\n\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseActivityLog(c.bytes, record), c.parses) << c.name;

  // A rate of 0 or below is ignored.
  ASSERT_TRUE(ParseActivityLog("TARQ3D-QZLOG\n\r>APR\n\r0\n\r>EOF\n\r", record));
  EXPECT_EQ(record.frameRate, 0);
  ASSERT_TRUE(ParseActivityLog("TARQ3D-QZLOG\n\r>APR\n\r-3\n\r>EOF\n\r", record));
  EXPECT_EQ(record.frameRate, 0);

  // Any refused log: no question, a fresh scene and a new log.
  for (const Case& c : cases) {
    if (c.parses) continue;
    Restart();
    PutFile(ActivityLogFile(), c.bytes);
    asked.clear();
    EXPECT_FALSE(RestoreFromActivityLog()) << c.name;
    EXPECT_EQ(Alerts(), 0) << c.name;
    EXPECT_EQ(UndoCount, 1) << c.name;
  }
}

TEST_F(ActivityLogTest, APlantedLogOpensAndDeletesNothingOfAnyoneElse) {
  ThreeEdits();
  const std::string log = LogBytes();
  const std::string victim = Path("victim.txt");
  PutFile(victim, "precious");
  // An own-looking name in the undo folder that is a link to the victim.
  const std::string link = UndoFolder() + "QZOAAAAAAAA.tmp";
  std::filesystem::create_symlink(victim, link);
  const std::string outside = folder_ + "QZOBBBBBBBB.tmp";
  PutFile(outside, "precious too");
  const std::string sizeOf8 = std::to_string(8);
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"a path outside the folder", victim},
      {"an own name outside the folder", outside},
      {"a link with an own name", link},
      {"a climb out of the folder", UndoFolder() + "../victim.txt"},
      {"another name in the folder", UndoFolder() + "notes.txt"},
  };
  for (const Case& c : cases) {
    std::string planted = log;
    const std::size_t at = planted.find(UndoFile[2]);
    ASSERT_NE(at, std::string::npos);
    planted.replace(at, UndoFile[2].size(), c.file);
    Restart();
    PutFile(ActivityLogFile(), planted);
    asked.clear();
    answer = 2;  // delete, were it asked
    EXPECT_FALSE(RestoreFromActivityLog()) << c.name;
    EXPECT_EQ(Alerts(), 0) << c.name;
    EXPECT_EQ(FileBytes(victim), "precious") << c.name;
    EXPECT_EQ(FileBytes(outside), "precious too") << c.name;
    ClearUndoHistory();
  }
  // Nor do the history's own deletions follow such a path.
  UndoCount = 2;
  UndoFile[1] = victim;
  UndoFile[2] = link;
  ClearUndoHistory();
  EXPECT_EQ(FileBytes(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // A log that is itself a link is not read.
  std::filesystem::remove(ActivityLogFile());
  PutFile(Path("elsewhere.dat"), log);
  std::filesystem::create_symlink(Path("elsewhere.dat"), ActivityLogFile());
  asked.clear();
  EXPECT_FALSE(RestoreFromActivityLog());
  EXPECT_EQ(Alerts(), 0);
}

TEST_F(ActivityLogTest, AStepFileThatWentOrChangedSizeMakesTheLogVoid) {
  ThreeEdits();
  const std::string second = UndoFile[2];
  const std::string third = UndoFile[3];
  PutFile(third, FileBytes(third) + "x");
  Restart();
  EXPECT_FALSE(RestoreFromActivityLog());
  EXPECT_EQ(Alerts(), 0);
  EXPECT_TRUE(FileExists(second));  // the remaining files are left alone
}

// The program is killed (SIGKILL) after a few edits; the next start restores
// the last edit's scene byte for byte.
TEST_F(ActivityLogTest, AKilledRunIsRestoredByteForByte) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string expected = Path("before-kill.qzo");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    const std::string last = ThreeEdits();
    PutFile(expected, last);
    const char done = 1;
    if (write(ready[1], &done, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // This process never made the edits: it is the next start.
  EXPECT_EQ(UndoCount, 0);
  answer = 1;
  ASSERT_TRUE(RestoreFromActivityLog());
  EXPECT_EQ(UndoCount, 4);
  EXPECT_TRUE(SameBytes(Save("after-restore.qzo"), FileBytes(expected)));
  StepUndo(-1);
  EXPECT_EQ(UndoCurrent, 3);
}

}  // namespace
}  // namespace hv::testing
