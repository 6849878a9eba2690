// New and Exit behind the save question: Cancel keeps everything, No
// discards the changes, Yes goes on only after a save that succeeded, and
// a busy render makes Exit wait.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/help.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/startup.h"
#include "core/requests.h"
#include "core/scene.h"
#include "frame_support.h"
#include "generators/helper_object.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "render/render_control.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

using test::FrameTest;
using test::WriteFile;

enum class SaveOutcome { None, DialogCancelled, DiskFull, Saved };

struct Case {
  const char* name;
  int answer;
  SaveOutcome save;
  bool goesOn;
};

const Case Cases[] = {
    {"cancel", AnswerCancel, SaveOutcome::None, false},
    {"no", AnswerNo, SaveOutcome::None, true},
    {"yes, dialog cancelled", AnswerYes, SaveOutcome::DialogCancelled, false},
    {"yes, disk full", AnswerYes, SaveOutcome::DiskFull, false},
    {"yes, saved", AnswerYes, SaveOutcome::Saved, true},
};

class NewExitTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    PrepareCase();
  }
  // A changed scene of five objects with one undo step, a log and an older
  // file where the save goes.
  void PrepareCase() {
    script.asked.clear();
    exits.clear();
    test::ResetUndoAndScene();
    CreateDefaultSceneObjects();
    CreateHelperObject();
    ProjectName = "scene.qzo";
    ProjectPath = home_ / "projects/scene.qzo";
    ProjectHasName = 255;
    RecentProjects = {};
    SaveNeedsFileName = 255;
    SceneModified = 255;
    PushUndoStep("Move");
    UndoSteps = UndoCount;
    Objects = ObjectCount;
    LogFile = ActivityLogFile();
    SettingsFile = home_ / "config/Halvestra/qz120.dat";
    WriteFile(LogFile, "TARQ3D-QZLOG\n");
    ActivityLogOn = 255;
    // The file a save writes; it holds an older project already.
    Target = home_ / "saved.qzo";
    WriteFile(Target, "older project");
    RenderBusy = 0;
    MenuCommandPending = 0;
  }
  void TearDown() override {
    SetWriteFaultForTests(-1);
    FrameTest::TearDown();
  }

  void Answer(const Case& c) {
    script.questionAnswer = c.answer;
    script.dialogPath = c.save == SaveOutcome::DialogCancelled ? "" : Target;
    SetWriteFaultForTests(c.save == SaveOutcome::DiskFull ? 100 : -1);
  }

  // Nothing changed: the scene, its name, the undo steps and the log.
  void ExpectKept() {
    EXPECT_EQ(ObjectCount, Objects);
    EXPECT_EQ(SceneModified, 255);
    EXPECT_EQ(ProjectName, "scene.qzo");
    EXPECT_EQ(UndoCount, UndoSteps);
    EXPECT_TRUE(std::filesystem::exists(LogFile));
    EXPECT_EQ(test::ReadWholeFile(Target), "older project");
  }

  int UndoSteps = 0;
  int Objects = 0;
  std::string Target;
};

TEST_F(NewExitTest, NewAsksOnceAndGoesOnOnlyAfterNoOrASuccessfulSave) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    PrepareCase();
    Answer(c);
    NewProject();
    int questions = 0;
    for (const DialogRequest& request : script.asked) questions += request.kind == DialogKind::Question;
    EXPECT_EQ(questions, 1);
    if (!c.goesOn) {
      ExpectKept();
      continue;
    }
    // The empty default scene under the default name, in the folder of the
    // project it replaced (the one just saved, when it was saved).
    EXPECT_EQ(ObjectCount, 4);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(ProjectHasName, 0);
    EXPECT_EQ(ProjectName, "Project1.qzo");
    EXPECT_EQ(ProjectPath, (c.save == SaveOutcome::Saved ? home_.path() : home_ / "projects") + "/Project1.qzo");
    ASSERT_GT(UndoCount, 0);
    EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[79]);
    if (c.save == SaveOutcome::Saved) {
      EXPECT_NE(test::ReadWholeFile(Target), "older project");
    }
  }
}

TEST_F(NewExitTest, ExitEndsTheProgramOnlyAfterNoOrASuccessfulSave) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    PrepareCase();
    Answer(c);
    ExitProgram();
    if (!c.goesOn) {
      EXPECT_TRUE(exits.empty());
      ExpectKept();
      continue;
    }
    EXPECT_EQ(exits, std::vector<int>{0});
    // A run that ends normally leaves no activity log and no undo steps.
    EXPECT_FALSE(std::filesystem::exists(LogFile));
    EXPECT_EQ(UndoCount, 0);
  }
}

TEST_F(NewExitTest, AnUnchangedSceneIsNotAskedAbout) {
  SceneModified = 0;
  NewProject();
  EXPECT_TRUE(script.asked.empty());
  EXPECT_EQ(ObjectCount, 4);
  SceneModified = 0;
  ExitProgram();
  EXPECT_TRUE(script.asked.empty());
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(NewExitTest, ALogThatWasNotWrittenIsLeftAlone) {
  ActivityLogOn = 0;
  SceneModified = 0;
  ExitProgram();
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(std::filesystem::exists(LogFile));
}

TEST_F(NewExitTest, ExitDuringARenderStopsItAndAsksOnceItHasUnwound) {
  for (int mode : {1, 5}) {
    SCOPED_TRACE(mode);
    EditorMode = static_cast<std::int16_t>(mode);
    RenderBusy = 255;
    ClearRenderStop();
    MenuCommandPending = 0;
    ExitProgram();
    EXPECT_TRUE(script.asked.empty());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(RenderStopText, "Q");
    EXPECT_TRUE(RenderStopPending());
    EXPECT_EQ(MenuCommandPending, 255);
    EXPECT_EQ(PendingMenuCommandId, mode == 5 ? ProfileItemExit : MenuItemExit);
    ExpectKept();
  }
  EditorMode = 1;
  RenderBusy = 0;
}

}  // namespace
}  // namespace hv
