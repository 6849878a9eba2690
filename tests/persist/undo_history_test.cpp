// The undo history: stepping through whole-scene, selection and view steps,
// folding of repeated navigation, the limits, failed writes and the
// controls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/selection.h"
#include "persist/hooks.h"
#include "persist/settings_file.h"
#include "viewport/viewport_records.h"
#include "undo_fixture.h"

namespace hv::testing {
namespace {

class UndoHistoryTest : public UndoTest {};

const std::string& Gt(int n) { return GeneralTexts[std::size_t(n)]; }

TEST_F(UndoHistoryTest, UndoAndRedoBringBackEachStepsScene) {
  const int mesh = AddTetra("mesh", 0);
  PushUndoStep(InitialUndoTitle);
  const std::string scene1 = Save("1.qzo");
  MovePoint(mesh, 5);
  PushUndoStep("Move");
  const std::string scene2 = Save("2.qzo");
  MovePoint(mesh, 7);
  PushUndoStep("Move again");
  ASSERT_EQ(UndoCount, 3);
  EXPECT_EQ(UndoCurrent, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Mode(UndoFile[std::size_t(i)]), 0600u) << i;
  EXPECT_EQ(Mode(UndoFolder().substr(0, UndoFolder().size() - 1)), 0700u);

  StepUndo(-1);
  EXPECT_EQ(UndoCurrent, 2);
  EXPECT_TRUE(SameBytes(Save("a.qzo"), scene2));
  StepUndo(-1);
  EXPECT_TRUE(SameBytes(Save("b.qzo"), scene1));
  StepUndo(-1);  // at step 1: nothing happens
  EXPECT_EQ(UndoCurrent, 1);
  StepUndo(+1);
  EXPECT_EQ(SceneModified, 255);
  EXPECT_TRUE(SameBytes(Save("c.qzo"), scene2));

  // A new step after an undo drops the redo steps and their files.
  const std::string redoFile = UndoFile[3];
  MovePoint(mesh, 1);
  PushUndoStep("Other");
  EXPECT_EQ(UndoCount, 3);
  EXPECT_EQ(UndoTitle[3], "Other");
  EXPECT_FALSE(FileExists(redoFile));
}

TEST_F(UndoHistoryTest, RepeatedZoomsFoldUntilStepsLandOnOne) {
  PushUndoStep(InitialUndoTitle);
  for (int i = 0; i < 3; ++i) PushUndoStep(Gt(20));
  EXPECT_EQ(UndoCount, 2);
  for (int i = 0; i < 3; ++i) PushUndoStep(Gt(8));
  EXPECT_EQ(UndoCount, 3);
  EXPECT_EQ(UndoStepKindOfTitle(UndoTitle[3]), UndoStepKind::View);

  // Undo lands on the zoom step: it gets its "." and a new zoom no longer
  // replaces it.
  StepUndo(-1);
  EXPECT_EQ(UndoTitle[2], Gt(20) + ".");
  PushUndoStep(Gt(20));
  EXPECT_EQ(UndoCount, 3);
  EXPECT_EQ(UndoTitle[2], Gt(20) + ".");
  EXPECT_EQ(UndoTitle[3], Gt(20));
}

TEST_F(UndoHistoryTest, PartialStepsApplyOnTheNearestWholeSceneBelow) {
  const int mesh = AddTetra("mesh", 0);
  ViewCentre = {1, 2, 3};
  PushUndoStep(InitialUndoTitle);                 // 1 whole
  SelectOnlyObject(mesh);
  PushUndoStep(Gt(77));                           // 2 selection
  ViewCentre = {10, 20, 30};
  PushUndoStep(Gt(8));                            // 3 view
  MovePoint(mesh, 4);
  PushUndoStep("Move");                           // 4 whole
  const double moved = FirstX(mesh);
  ASSERT_EQ(UndoCount, 4);
  EXPECT_EQ(UndoStepKindOfTitle(UndoTitle[2]), UndoStepKind::Selection);
  EXPECT_LT(UndoSize[2], UndoSize[1]);

  // Onto the view step: the scene of step 1, the selection of step 2 and
  // the view of step 3.
  StepUndo(-1);
  EXPECT_EQ(FirstX(mesh), moved - 4);
  EXPECT_EQ(ObjectSelectedInGroup[mesh][1], 1);
  EXPECT_EQ(ViewCentre[0], 10);
  // Onto the selection step: the view of step 1 comes back with its scene.
  StepUndo(-1);
  EXPECT_EQ(ObjectSelectedInGroup[mesh][1], 1);
  EXPECT_EQ(ViewCentre[0], 1);
  StepUndo(-1);
  EXPECT_EQ(ObjectSelectedInGroup[mesh][1], 0);
  // Forward onto a partial step applies only its file.
  StepUndo(+1);
  EXPECT_EQ(ObjectSelectedInGroup[mesh][1], 1);
  StepUndo(+1);
  EXPECT_EQ(ViewCentre[0], 10);
  StepUndo(+1);
  EXPECT_EQ(FirstX(mesh), moved);
}

TEST_F(UndoHistoryTest, ListsNumberTheStepsAndJumpLandsWhereChosen) {
  PushUndoStep(InitialUndoTitle);
  for (const char* title : {"A", "B", "C", "D"}) PushUndoStep(title);
  StepUndo(-1);  // at 4 of 5
  const auto undo = UndoListEntries(0);
  ASSERT_EQ(undo.size(), 4u);  // heading and steps 4..2
  EXPECT_EQ(undo[0].command, 0);
  EXPECT_EQ(undo[0].text, Gt(0) + Gt(1));
  EXPECT_EQ(undo[1].text, "1 - C");
  EXPECT_EQ(undo[1].command, 304);
  EXPECT_EQ(undo[3].text, "3 - A");
  const auto redo = UndoListEntries(1);
  ASSERT_EQ(redo.size(), 2u);
  EXPECT_EQ(redo[1].text, "1 - D");
  EXPECT_EQ(redo[1].command, 305);

  // The third entry of the undo list lands three steps down.
  JumpToUndoStep(undo[3].command - 300);
  EXPECT_EQ(UndoCurrent, 1);
  JumpToUndoStep(redo[1].command - 299);
  EXPECT_EQ(UndoCurrent, 5);
}

TEST_F(UndoHistoryTest, TheStepLimitDropsTheOldestAndTheCurrentStepMovesDown) {
  PushUndoStep(InitialUndoTitle);
  for (int i = 2; i <= 20; ++i) PushUndoStep("step " + std::to_string(i));
  ASSERT_EQ(UndoCount, 20);
  const std::string first = UndoFile[1];
  PushUndoStep("step 21");
  EXPECT_EQ(UndoCount, 20);
  EXPECT_EQ(UndoTitle[1], "step 2");
  EXPECT_FALSE(FileExists(first));

  // A partial step 2 goes instead of the whole scene under it.
  ClearUndoHistory();
  PushUndoStep(InitialUndoTitle);
  PushUndoStep(Gt(77));
  for (int i = 3; i <= 21; ++i) PushUndoStep("step " + std::to_string(i));
  EXPECT_EQ(UndoTitle[1], InitialUndoTitle);
  EXPECT_EQ(UndoTitle[2], "step 3");

  // After two undos the scene is at "step 19"; dropping steps keeps the
  // position on that state.
  StepUndo(-1);
  StepUndo(-1);
  ASSERT_EQ(UndoTitle[std::size_t(UndoCurrent)], "step 19");
  for (int i = 0; i < 5; ++i) DropOldestUndoStep();
  EXPECT_EQ(UndoTitle[std::size_t(UndoCurrent)], "step 19");
}

TEST_F(UndoHistoryTest, TheMemoryLimitKeepsSixStepsHoweverLarge) {
  PushUndoStep(InitialUndoTitle);
  for (int i = 2; i <= 7; ++i) PushUndoStep("step " + std::to_string(i));
  for (int i = 1; i <= 7; ++i) UndoSize[std::size_t(i)] = 100 << 20;
  UndoMemoryMax = 500;
  TrimUndoToMemoryLimit();
  EXPECT_EQ(UndoCount, 6);
  EXPECT_EQ(UndoTitle[1], "step 2");
  // The budget in 64 bits: 2047 MB is past an i32 of bytes.
  UndoMemoryMax = 2047;
  for (int i = 1; i <= 6; ++i) UndoSize[std::size_t(i)] = 2000000000;
  PushUndoStep("step 8");
  EXPECT_EQ(UndoCount, 6);
}

// The ">TEMP" setting: steps go to the user's own folder while it is one of
// theirs closed to everyone else, and to the state folder otherwise; the
// activity log stays in the state folder, and steps made in either folder
// stay the history's own (undone, deleted at the end).
TEST_F(UndoHistoryTest, StepsFollowTheOwnTemporaryFolderWhileItIsPrivate) {
  const std::string own = Path("own-temp");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  const std::string link = Path("own-link");
  ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
  const std::string state = PrivateStateFolder();
  TempFolder = own;
  OwnTempFolderOn = 1;
  const int mesh = AddTetra("mesh", 0);
  PushUndoStep(InitialUndoTitle);
  const std::string scene1 = Save("1.qzo");
  MovePoint(mesh, 5);
  PushUndoStep("Move");
  EXPECT_EQ(UndoFile[1].substr(0, own.size() + 1), own + "/");
  EXPECT_EQ(UndoFile[2].substr(0, own.size() + 1), own + "/");
  EXPECT_EQ(ActivityLogFile().substr(0, state.size()), state);
  StepUndo(-1);
  EXPECT_TRUE(SameBytes(Save("a.qzo"), scene1));
  StepUndo(+1);

  struct Case {
    const char* name;
    std::function<void()> setting;
  };
  const Case refused[] = {
      {"setting off", [&] { OwnTempFolderOn = 0; }},
      {"folder open to others", [&] { chmod(own.c_str(), 0755); }},
      {"a link to the folder", [&] { TempFolder = link; }},
      {"a folder that is gone", [&] { TempFolder = Path("missing"); }},
  };
  for (const Case& c : refused) {
    OwnTempFolderOn = 1;
    TempFolder = own;
    chmod(own.c_str(), 0700);
    c.setting();
    MovePoint(mesh, 1);
    PushUndoStep(c.name);
    EXPECT_EQ(UndoFile[std::size_t(UndoCount)].substr(0, state.size()), state) << c.name;
  }
  chmod(own.c_str(), 0700);
  OwnTempFolderOn = 1;
  TempFolder = own;
  const std::string first = UndoFile[1];
  ClearUndoHistory();
  EXPECT_FALSE(FileExists(first));
  OwnTempFolderOn = 0;
  TempFolder.clear();
}

TEST_F(UndoHistoryTest, AStepThatCannotBeWrittenIsReportedAndLeavesTheHistory) {
  PushUndoStep(InitialUndoTitle);
  PushUndoStep("A");
  PushUndoStep("B");
  StepUndo(-1);
  const auto files = UndoFile;
  const auto before = ListFolder(UndoFolder());
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"full disk", [] { SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(50); }); }},
      {"write error", [] { SetWriteFaultForTests(10); }},
  };
  for (const Case& c : cases) {
    AlertQueueCount = 0;
    c.fault();
    PushUndoStep("C");
    SetFreeSpaceQueryForTests(nullptr);
    SetWriteFaultForTests(-1);
    EXPECT_EQ(UndoCount, 3) << c.name;
    EXPECT_EQ(UndoCurrent, 2) << c.name;
    EXPECT_EQ(UndoFile, files) << c.name;
    EXPECT_EQ(ListFolder(UndoFolder()).size(), before.size()) << c.name;
    EXPECT_EQ(AlertQueueCount, 1) << c.name;
  }
}

TEST_F(UndoHistoryTest, AStepThatCannotBeReadEmptiesTheHistoryAndKeepsTheScene) {
  const int mesh = AddTetra("mesh", 0);
  PushUndoStep(InitialUndoTitle);
  MovePoint(mesh, 3);
  PushUndoStep("Move");
  const std::string scene = Save("now.qzo");
  PutFile(UndoFile[1], "TARQ3D-QZ-BIN011\rgarbage");
  StepUndo(-1);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(UndoCurrent, 0);
  EXPECT_TRUE(SameBytes(Save("after.qzo"), scene));
}

TEST_F(UndoHistoryTest, ControlsAreGreyWithNothingToUndoOrRedo) {
  struct Shown {
    bool undo = true, redo = true;
    std::string undoTip, redoTip;
  };
  static Shown shown;
  PersistHookTable.showUndoControls = [](bool u, bool r, const std::string& ut, const std::string& rt) {
    shown = {u, r, ut, rt};
  };
  PushUndoStep(InitialUndoTitle);
  EXPECT_FALSE(shown.undo);
  EXPECT_FALSE(shown.redo);
  EXPECT_EQ(shown.undoTip, Gt(1));
  PushUndoStep("Move");
  EXPECT_TRUE(shown.undo);
  EXPECT_FALSE(shown.redo);
  EXPECT_EQ(shown.undoTip, Gt(1) + " - Move");
  StepUndo(-1);
  EXPECT_FALSE(shown.undo);
  EXPECT_TRUE(shown.redo);
  EXPECT_EQ(shown.redoTip, Gt(2) + " - Move");
  ClearUndoHistory();
  EXPECT_FALSE(shown.undo);
  EXPECT_FALSE(shown.redo);
  PersistHookTable.showUndoControls = nullptr;
}

}  // namespace
}  // namespace hv::testing
