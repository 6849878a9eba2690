// The file commands and their dialogs: the reader and writer chosen by the
// extension, the extension completed after a save dialog, the file types
// listed first, Save writing the opened project again, and a failed save
// keeping the old file, the recent list and the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/dialog_hosts.h"
#include "app/dispatcher.h"
#include "app/main_events.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "core/requests.h"
#include "core/scene.h"
#include "frame_support.h"
#include "generators/helper_object.h"
#include "persist/file_commands.h"
#include "persist/file_dialogs.h"
#include "persist/hooks.h"
#include "persist/project_file.h"
#include "persist/project_paths.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "platform/system.h"
#include "ui/alerts.h"

namespace hv {
namespace {

class FileCommandsTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A merge asks its options: closed at once (none of them taken).
    DialogLoopPassHook = [](int host) {
      if (host == NestedDialogHostWindow) InjectClose(host);
    };
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    InstallMainWindowEvents();
    ProgramTitleText = "Halvestra";
    UntitledProjectText = "Untitled";
    MainWindow = OpenForm(MainFormNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
    SettingsFile = home_ / "config/Halvestra/qz120.dat";
    ClearScene();
    CreateDefaultSceneObjects();
    ProjectName = "Project1.qzo";
    ProjectPath = home_ / "PROJECTS/Project1.qzo";
    ProjectHasName = 0;
    RecentProjects = {};
    SaveNeedsFileName = 255;
    SceneModified = 0;
    DirectOpen = 0;
    StartFilePresent = 0;
    LastDialogPath.clear();
    UpdateMainWindowTitle();
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    SetWriteFaultForTests(-1);
    SetAvailableMemoryOverride(std::nullopt);
    MainWindow = 0;
    FrameTest::TearDown();
  }

  // The last request of the kind, or an empty one.
  DialogRequest LastRequest(DialogKind kind) const {
    for (auto it = script.asked.rbegin(); it != script.asked.rend(); ++it)
      if (it->kind == kind) return *it;
    return DialogRequest{};
  }
  int Requests(DialogKind kind) const {
    int n = 0;
    for (const DialogRequest& r : script.asked) n += r.kind == kind;
    return n;
  }
  // Runs the menu item as the dispatcher does, with the path the dialog
  // would give.
  void Run(int item, const std::string& chosen) {
    script.dialogPath = chosen;
    HandleMenuCommand(item);
  }
  void OpenGiven(const std::string& path) {
    StartFile = path;
    DirectOpen = 255;
    RunFileCommand(MenuItemOpen);
    DirectOpen = 0;
  }
};

TEST_F(FileCommandsTest, TheExtensionChoosesTheReaderAndTheWriter) {
  struct Case {
    const char* path;
    FileAction open, save;
  };
  const Case cases[] = {
      {"/p/a.qzo", FileActionProject, FileActionProject}, {"/p/A.QZO", FileActionProject, FileActionProject},
      {"/p/mesh.obj", FileActionObj, FileActionObj},       {"/p/mesh.3DS", FileAction3ds, FileAction3ds},
      {"/p/plan.dxf", FileActionDxf, FileActionDxf},       {"/p/points.raw", FileActionRaw, FileActionRaw},
      {"/p/part.stl", FileActionNone, FileActionStl},      {"/p/world.wrl", FileActionNone, FileActionVrml},
      {"/p/game.x", FileActionNone, FileActionDirectX},    {"/p/notes.txt", FileActionNone, FileActionNone},
      {"/p.d/noext", FileActionNone, FileActionNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenActionOfPath(c.path), c.open) << c.path;
    EXPECT_EQ(SaveActionOfPath(c.path), c.save) << c.path;
  }
}

// Without the exchange formats' hooks a mesh file is no known format: the
// scene and its project name stay, and nothing is reported done.
TEST_F(FileCommandsTest, WithoutTheFormatsInstalledAMeshFileIsLeftAlone) {
  const std::string mesh = home_ / "mesh.obj";
  test::WriteFile(mesh, "v 0 0 0\n");
  PersistHookTable.runImporter = nullptr;
  PersistHookTable.runExporter = nullptr;
  SaveNeedsFileName = 0;
  OpenGiven(mesh);
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(SaveNeedsFileName, 0);
  EXPECT_EQ(ProjectName, "Project1.qzo");
  Run(MenuItemSaveAs, home_ / "part.stl");
  EXPECT_FALSE(std::filesystem::exists(home_ / "part.stl"));
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(ProjectName, "Project1.qzo");
}

TEST_F(FileCommandsTest, OpeningGoesToTheProjectReaderOrTheImporterByExtension) {
  const std::string mesh = home_ / "mesh.obj";
  const std::string other = home_ / "game.x";
  test::WriteFile(mesh, "v 0 0 0\n");
  test::WriteFile(other, "xof 0302txt\n");
  SaveNeedsFileName = 0;
  OpenGiven(mesh);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find("OBJ"), std::string::npos);
  EXPECT_EQ(SaveNeedsFileName, 255);
  EXPECT_EQ(ProjectName, "Project1.qzo");

  AlertQueueCount = 0;
  OpenGiven(other);
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(ProjectName, "Project1.qzo");

  // A saved project opens and becomes the scene's file.
  const std::string saved = home_ / "saved.qzo";
  Run(MenuItemSaveAs, saved);
  ClearScene();
  OpenGiven(saved);
  EXPECT_TRUE(LastProjectReadOk);
  EXPECT_EQ(ProjectName, "saved.qzo");
  EXPECT_EQ(RecentProjects[0], saved);
  EXPECT_EQ(FormTitle(MainFormNumber), MainWindowTitle());
  EXPECT_NE(FormTitle(MainFormNumber).find("saved.qzo"), std::string::npos);
}

// A mesh file opened in place of the scene names it as a project file
// would: the list, the name and the title follow it. A merge keeps the
// name, and the next Save asks for a project file's name.
TEST_F(FileCommandsTest, AnOpenedMeshFileNamesTheSceneAndAMergeDoesNot) {
  const std::string mesh = home_ / "tri.obj";
  const std::string other = home_ / "other.obj";
  test::WriteFile(mesh, "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n");
  test::WriteFile(other, "v 0 0 0\nv 0 0 100\nv 0 100 0\nf 1 2 3\n");
  // The settings are saved with the new name.
  std::filesystem::create_directories(std::filesystem::path(SettingsFile).parent_path());
  OpenGiven(mesh);
  ASSERT_EQ(AlertQueueCount, 0) << AlertQueue[1];
  EXPECT_EQ(ObjectPointCount[ObjectCount], 3);
  EXPECT_EQ(ProjectName, "tri.obj");
  EXPECT_EQ(ProjectHasName, 255);
  EXPECT_EQ(RecentProjects[0], mesh);
  EXPECT_EQ(FormTitle(MainFormNumber), MainWindowTitle());
  EXPECT_NE(FormTitle(MainFormNumber).find("tri.obj"), std::string::npos);
  EXPECT_EQ(SaveNeedsFileName, 255);

  const int objects = ObjectCount;
  Run(MenuItemMerge, other);
  EXPECT_GT(ObjectCount, objects);
  EXPECT_EQ(ProjectName, "tri.obj");
  EXPECT_EQ(RecentProjects[0], mesh);
  script.asked.clear();
  Run(MenuItemSave, "");
  EXPECT_EQ(Requests(DialogKind::SaveFile), 1);
}

TEST_F(FileCommandsTest, OpeningAChangedSceneAsksFirstAndMergingDoesNot) {
  const std::string saved = home_ / "saved.qzo";
  CreateHelperObject();
  Run(MenuItemSaveAs, saved);
  const int objects = ObjectCount;
  SceneModified = 255;
  script.questionAnswer = AnswerNo;
  script.asked.clear();
  OpenGiven(saved);
  EXPECT_EQ(Requests(DialogKind::Question), 1);
  EXPECT_TRUE(CurrentFilePath.empty());
  EXPECT_EQ(SceneModified, 255);

  script.asked.clear();
  Run(MenuItemMerge, saved);
  EXPECT_EQ(Requests(DialogKind::Question), 0);
  EXPECT_EQ(Requests(DialogKind::OpenFile), 1);
  EXPECT_GT(ObjectCount, objects);
}

TEST_F(FileCommandsTest, SaveWritesTheOpenedProjectAgainAndAsksAgainAfterAnExport) {
  const std::string saved = home_ / "saved.qzo";
  Run(MenuItemSaveAs, saved);
  ASSERT_TRUE(std::filesystem::exists(saved));
  std::filesystem::remove(saved);
  script.asked.clear();
  Run(MenuItemSave, "");
  EXPECT_EQ(Requests(DialogKind::SaveFile), 0);
  EXPECT_TRUE(std::filesystem::exists(saved));

  // An export is no project file of the scene: it keeps the name and the
  // next Save asks for one.
  Run(MenuItemSaveAs, home_ / "part.stl");
  EXPECT_EQ(ProjectName, "saved.qzo");
  EXPECT_EQ(RecentProjects[0], saved);
  script.asked.clear();
  Run(MenuItemSave, "");
  EXPECT_EQ(Requests(DialogKind::SaveFile), 1);
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheOldFileTheListAndTheTitle) {
  const std::string saved = home_ / "saved.qzo";
  Run(MenuItemSaveAs, saved);
  const std::string bytes = test::ReadWholeFile(saved);
  const std::string title = FormTitle(MainFormNumber);
  ASSERT_NE(title.find("saved.qzo"), std::string::npos);

  for (const std::string& target : {saved, home_ / "other.qzo"}) {
    SetWriteFaultForTests(100);
    AlertQueueCount = 0;
    Run(MenuItemSaveAs, target);
    EXPECT_EQ(AlertQueueCount, 1) << target;
    EXPECT_EQ(test::ReadWholeFile(saved), bytes) << target;
    EXPECT_EQ(ProjectName, "saved.qzo") << target;
    EXPECT_EQ(RecentProjects[0], saved) << target;
    EXPECT_TRUE(RecentProjects[1].empty()) << target;
    EXPECT_EQ(FormTitle(MainFormNumber), title) << target;
    EXPECT_EQ(SceneModified, 255) << target;
  }
  EXPECT_FALSE(std::filesystem::exists(home_ / "other.qzo"));
}

TEST_F(FileCommandsTest, TheSaveDialogCompletesTheExtension) {
  const std::string existing = home_ / "taken.abc.qzo";
  test::WriteFile(existing, "older");
  struct Case {
    std::string typed;
    int answer;
    std::string result;
  };
  const Case cases[] = {
      {home_ / "mesh.3ds", AnswerNo, home_ / "mesh.3ds"},
      {home_ / "scene.abc", AnswerNo, home_ / "scene.abc.qzo"},
      {home_ / "scene.", AnswerNo, home_ / "scene.qzo"},
      {home_ / "Scene.QZO", AnswerNo, home_ / "Scene.QZO"},
      {home_ / "taken.abc", AnswerNo, ""},
      {home_ / "taken.abc", AnswerYes, existing},
      {"", AnswerNo, ""},
  };
  for (const Case& c : cases) {
    script.dialogPath = c.typed;
    script.questionAnswer = c.answer;
    script.asked.clear();
    ShowSaveAsDialog(MainFormNumber, "Save");
    EXPECT_EQ(CurrentFilePath, c.result) << c.typed;
    // The question is asked only when a completed name replaces a file.
    EXPECT_EQ(Requests(DialogKind::Question), c.typed == home_ / "taken.abc" ? 1 : 0) << c.typed;
  }
}

TEST_F(FileCommandsTest, TheDialogsListTheExpectedTypeFirstAndProposeItsExtension) {
  ProjectPath = home_ / "PROJECTS/noext";
  script.dialogPath.clear();
  ShowSaveAsDialog(MainFormNumber, "Save");
  DialogRequest asked = LastRequest(DialogKind::SaveFile);
  EXPECT_EQ(asked.text, home_ / "PROJECTS/noext.qzo");
  ASSERT_EQ(asked.filters.size(), 8u);
  EXPECT_EQ(asked.filters[0].first, "Halvestra  (*.qzo)");

  ProjectPath = home_ / "PROJECTS/part.STL";
  ShowSaveAsDialog(MainFormNumber, "Save");
  asked = LastRequest(DialogKind::SaveFile);
  EXPECT_EQ(asked.filters[0].second, "*.stl");
  EXPECT_EQ(asked.filters[1].second, "*.qzo");
  EXPECT_EQ(asked.defaultExtension, "stl");

  ProjectPath = home_ / "PROJECTS/mesh.dxf";
  ShowOpenProjectDialog(MainFormNumber, "Open");
  asked = LastRequest(DialogKind::OpenFile);
  ASSERT_EQ(asked.filters.size(), 5u);
  EXPECT_EQ(asked.filters[0].first, "AutoCad  (*.dxf)");
  EXPECT_EQ(asked.filters[1].second, "*.qzo");

  LastImageType = "tif";
  SelectImageFile(MainFormNumber, "Picture");
  asked = LastRequest(DialogKind::OpenFile);
  ASSERT_EQ(asked.filters.size(), 7u);
  EXPECT_EQ(asked.filters[0].second, "*.tif");

  // A 32-bit image offers png, tga and tif; a remembered bmp becomes tga.
  LastImageSavePath = home_ / "render.bmp";
  ShowImageSaveDialog(MainFormNumber, "Image", false, 32);
  asked = LastRequest(DialogKind::SaveFile);
  ASSERT_EQ(asked.filters.size(), 3u);
  EXPECT_EQ(asked.filters[0].second, "*.tga");
  EXPECT_EQ(asked.text, home_ / "render.tga");
  ShowImageSaveDialog(MainFormNumber, "Image", false, 24);
  asked = LastRequest(DialogKind::SaveFile);
  ASSERT_EQ(asked.filters.size(), 6u);
  EXPECT_EQ(asked.filters[0].second, "*.bmp");

  // The folder dialog: the result is the folder followed by "path".
  script.dialogPath = home_ / "chosen";
  ShowFileDialog(MainFormNumber, FileDialogFolder, "*", "Folder");
  EXPECT_EQ(CurrentFilePath, home_ / "chosen/path");
  CurrentFilePath = "unchanged";
  ShowFileDialog(3, FileDialogOpen, "qzo", "Open");
  EXPECT_EQ(CurrentFilePath, "unchanged");
}

// The editors' image chooser: titled by its own line, it opens in the first
// image folder until an image has been chosen, gives the chosen file's full
// path, and nothing on a cancel.
TEST_F(FileCommandsTest, TheImageChooserOpensInTheImageFolderAndGivesTheFullPath) {
  std::filesystem::create_directories(home_ / "images");
  const std::string picture = home_ / "images/wood.png";
  std::ofstream(picture) << "picture";
  BitmapPaths[0] = home_ / "images/";
  LastImagePath.clear();
  script.dialogPath = picture;
  EXPECT_EQ(ChooseImagePath(MainFormNumber), picture);
  const DialogRequest asked = LastRequest(DialogKind::OpenFile);
  EXPECT_EQ(asked.title, "Choose an image");
  EXPECT_EQ(asked.text.rfind(home_ / "images/", 0), 0u) << asked.text;
  script.dialogPath.clear();
  EXPECT_EQ(ChooseImagePath(MainFormNumber), "");
  BitmapPaths[0].clear();
}

TEST_F(FileCommandsTest, HelpersReplaceExtensionsAndMoveFilters) {
  EXPECT_EQ(ReplaceExtension("/a/b.c/name", "qzo"), "/a/b.c/name.qzo");
  EXPECT_EQ(ReplaceExtension("/a/name.3ds", "qzo"), "/a/name.qzo");
  EXPECT_EQ(ReplaceExtension("/a/name.QZO", "qzo"), "/a/name.QZO");
  EXPECT_EQ(ReplaceExtension("/a/*.*", "mat"), "/a/*.mat");
  EXPECT_EQ(NormaliseSaveAsExtension("X"), "x");
  EXPECT_EQ(NormaliseSaveAsExtension("abc"), "qzo");
  EXPECT_EQ(NormaliseImageExtension("bmp", 32, false), "tga");
  EXPECT_EQ(NormaliseImageExtension("bmp", 24, false), "bmp");
  EXPECT_EQ(NormaliseImageExtension("jpg", 8, false), "tga");
  EXPECT_EQ(NormaliseImageExtension("gif", 24, false), "jpg");
  EXPECT_EQ(NormaliseImageExtension("png", 24, true), "avi");
  FileFilters filters = {{"a", "*.a"}, {"b", "*.b"}, {"c", "*.C"}};
  MoveFilterToFront(3, "*.c", filters);
  EXPECT_EQ(filters[0].first, "c");
  EXPECT_EQ(filters[1].first, "a");
  EXPECT_EQ(filters[2].first, "b");
  MoveFilterToFront(3, "*.z", filters);
  EXPECT_EQ(filters[0].first, "c");
}

}  // namespace
}  // namespace hv
