// The main window's events: the close box posts Exit unless a render runs,
// the end of the desktop session and dropped files wait for or are refused
// during busy work, resizes before the window is complete do nothing, and
// a display change keeps OpenGL off on screens of 256 colours or fewer.
#include <gtest/gtest.h>

#include <string>

#include "app/dispatcher.h"
#include "app/layouts.h"
#include "app/main_events.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/startup.h"
#include "core/requests.h"
#include "core/scene.h"
#include "frame_support.h"
#include "persist/file_commands.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "platform/system.h"
#include "render/render_control.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

class MainEventsTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    InstallMainWindowEvents();
    MainWindow = OpenForm(MainFormNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
    AttachMainWindowEventSubs();
    AcceptDrops(MainFormNumber, true);
    SettingsFile = home_ / "config/Halvestra/qz120.dat";
    ClearScene();
    CreateDefaultSceneObjects();
    ProjectName = "current.qzo";
    ProjectHasName = 255;
    RecentProjects = {};
    RenderBusy = 0;
    EditBoxActive = 0;
    SceneModified = 0;
    ClearRenderStop();
    DropRefreshRequest = 0;
    MainWindowReady = 0;
  }
  void TearDown() override {
    SetScreenColourBits(32);
    SetAvailableMemoryOverride(std::nullopt);
    OpenGlOn = 0;
    OpenGlToggleRequest = 0;
    EditorMode = ModeEditObjects;
    MainWindow = 0;
    FrameTest::TearDown();
  }

  // A project file of the default scene.
  std::string WriteProject(const std::string& name) {
    const std::string path = home_ / name;
    CurrentFilePath = path;
    WriteProjectFile(1);
    EXPECT_GT(LastUndoFileSize, 0);
    return path;
  }
  int Questions() const {
    int n = 0;
    for (const DialogRequest& r : script.asked) n += r.kind == DialogKind::Question;
    return n;
  }
};

TEST_F(MainEventsTest, TheCloseBoxPostsExitUnlessARenderRuns) {
  struct Case {
    const char* name;
    int mode;
    bool busy;
    int posted;  // 0 for nothing
  };
  const Case cases[] = {{"edit mode", ModeEditObjects, false, 11},
                        {"camera mode", ModeCamera, false, 11},
                        {"extrusion profile", ModeExtrudeProfile, false, 107},
                        {"lathe profile", ModeLatheProfile, false, 107},
                        {"render", ModeEditObjects, true, 0}};
  for (const Case& c : cases) {
    MenuCommandPending = 0;
    PendingMenuCommandId = 0;
    EditorMode = std::int16_t(c.mode);
    RenderBusy = c.busy ? 255 : 0;
    InjectClose(MainFormNumber);
    PumpEvents();
    EXPECT_TRUE(FormExists(MainFormNumber)) << c.name;
    EXPECT_EQ(MenuCommandPending != 0, c.posted != 0) << c.name;
    if (c.posted != 0) {
      EXPECT_EQ(PendingMenuCommandId, c.posted) << c.name;
    }
    EXPECT_EQ(MenuCommandFromMenuBar, 0) << c.name;
  }
  EXPECT_TRUE(exits.empty());
}

TEST_F(MainEventsTest, TheEndOfTheSessionWaitsForBusyWork) {
  SceneModified = 255;
  // A render: stopped, and Exit waits for the mode loop.
  RenderBusy = 255;
  InjectEndSession();
  PumpEvents();
  EXPECT_EQ(RenderStopText, "Q");
  EXPECT_TRUE(RenderStopPending());
  EXPECT_TRUE(MenuCommandPending);
  EXPECT_EQ(PendingMenuCommandId, 11);
  EXPECT_EQ(Questions(), 0);

  // A modal dialog or a field being edited: Exit waits as well.
  RenderBusy = 0;
  for (int busy = 0; busy < 2; ++busy) {
    MenuCommandPending = 0;
    if (busy == 0) EnableWindow(MainFormNumber, false);
    else EditBoxActive = 255;
    InjectEndSession();
    PumpEvents();
    EXPECT_TRUE(MenuCommandPending) << busy;
    EXPECT_EQ(Questions(), 0) << busy;
    EnableWindow(MainFormNumber, true);
    EditBoxActive = 0;
  }

  // Idle: the Exit command at once, with its save question (cancelled).
  MenuCommandPending = 0;
  script.questionAnswer = AnswerCancel;
  InjectEndSession();
  PumpEvents();
  EXPECT_EQ(Questions(), 1);
  EXPECT_FALSE(MenuCommandPending);
  EXPECT_TRUE(exits.empty());
}

TEST_F(MainEventsTest, AFileDroppedWhileBusyIsRefused) {
  const std::string dropped = WriteProject("dropped.qzo");
  struct Case {
    const char* name;
    std::function<void()> make, undo;
  };
  const Case cases[] = {
      {"render", [] { RenderBusy = 255; }, [] { RenderBusy = 0; }},
      {"field edited", [] { EditBoxActive = 255; }, [] { EditBoxActive = 0; }},
      {"modal dialog", [] { EnableWindow(MainFormNumber, false); }, [] { EnableWindow(MainFormNumber, true); }},
      {"dialog id", [] { CurrentDialogId = 53; }, [] { CurrentDialogId = 0; }},
      {"profile editor", [] { EditorMode = ModeLatheProfile; }, [] { EditorMode = ModeEditObjects; }},
  };
  for (const Case& c : cases) {
    c.make();
    Win_1_DropFile(dropped);
    c.undo();
    EXPECT_EQ(ProjectName, "current.qzo") << c.name;
    EXPECT_EQ(DropRefreshRequest, 0) << c.name;
    EXPECT_EQ(Questions(), 0) << c.name;
  }

  // Idle: the drop asks about the changes first, then opens the file and
  // puts it at the top of the recent list.
  SceneModified = 255;
  script.questionAnswer = AnswerYes;
  InjectDrop(MainFormNumber, {"file://" + dropped});
  PumpEvents();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(ProjectName, "dropped.qzo");
  EXPECT_EQ(RecentProjects[0], dropped);
  EXPECT_EQ(DropRefreshRequest, 255);
}

TEST_F(MainEventsTest, ResizesBeforeTheWindowIsCompleteOrInTheProfileEditorLeaveTheViewports) {
  Win_1_ReSize();
  EXPECT_EQ(ViewportsResized, 0);
  MainWindowReady = 255;
  EditorMode = ModeExtrudeProfile;
  Win_1_ReSize();
  EXPECT_EQ(ViewportsResized, 0);
  EditorMode = ModeEditObjects;
  Win_1_ReSize();
  EXPECT_EQ(ViewportsResized, 255);
}

TEST_F(MainEventsTest, ADisplayChangeKeepsOpenGlOffOnFewColours) {
  // 256 colours: a change with OpenGL on leaves it off and does not try it.
  SetScreenColourBits(8);
  OpenGlOn = 255;
  AlertQueueCount = 0;
  Win_1_DisplayChange();
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_EQ(AlertQueueCount, 0);
  // Back to more colours: it was off at that change, so it stays off.
  SetScreenColourBits(32);
  Win_1_DisplayChange();
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_EQ(AlertQueueCount, 0);
  // The display item's toggle turns it on, and again off.
  OpenGlToggleRequest = 255;
  Win_1_DisplayChange();
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_NE(OpenGlOn, 0);
  Win_1_DisplayChange();
  OpenGlToggleRequest = 0;
  EXPECT_EQ(OpenGlOn, 0);
}

}  // namespace
}  // namespace hv
