// The libraries as a user meets them: every library window shows its
// folder in the same thumbnail browser with the same folder rows, so a
// folder the user chooses with the folder button is listed at once, its
// items drawn as cells with their captions, and it heads that library's
// recent folders. Walked here in two of them: the project browser and the
// material editor's library tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "editors/library/project_browser.h"
#include "editors/material/material_editor.h"
#include "journey.h"
#include "persist/material_file.h"
#include "persist/project_library.h"
#include "platform/dialogs.h"
#include "ui/dialog_hosts.h"
#include "ui/interface_scheme.h"

namespace hv::test {
namespace {

using LibrariesJourney = Journey;

TEST_F(LibrariesJourney, AFolderChosenWithTheFolderButtonIsListedAtOnceInTheProjectAndMaterialLibraries) {
  TempFolder projectFolder, materialFolder;
  const std::string projectsChosen = projectFolder.path() + "/", materialsChosen = materialFolder.path() + "/";
  WriteFile(projectsChosen + "Bridge.qzo", "not really a project");
  WriteFile(projectsChosen + "arch.qzo", "not really a project");
  WriteFile(projectsChosen + "notes.txt", "not a project at all");
  WriteFile(materialsChosen + "Brass.mat", "not really a material");
  WriteFile(materialsChosen + "clay.mat", "not really a material");
  WriteFile(materialsChosen + "Wood.MAT", "not really a material");
  WriteFile(materialsChosen + "stone.qzo", "a project among the materials");
  std::string chosen = projectsChosen;
  int folderQuestions = 0;
  Run([&] {
    Act([&] {
      SetDialogResponder([&](const DialogRequest& request) {
        DialogResult result;
        if (request.kind == DialogKind::Folder) {
          ++folderQuestions;
          result.path = chosen;
        }
        return result;
      });
    });

    // The project browser: its folder starts empty (a first run).
    ASSERT_TRUE(Menu(MenuItemProjectBrowser));
    const WindowId projects = ProjectBrowser.Window;
    ASSERT_NE(projects, 0);
    EXPECT_EQ(ProjectBrowser.Count, 0);
    EXPECT_EQ(PixelsOtherThan(projects, UiFaceRgb), 0) << "an empty library draws no cell";
    ASSERT_TRUE(ClickGadgetOfCommand(BrowserChooseFolder));
    EXPECT_EQ(folderQuestions, 1);
    EXPECT_EQ(ProjectBrowser.Count, 2);
    EXPECT_EQ(BrowserItemNames, (std::vector<std::string>{"arch", "bridge"}));
    EXPECT_GT(PixelsOtherThan(projects, UiFaceRgb), 0) << "the chosen folder's projects are not drawn";
    EXPECT_EQ(RecentLibraryFolders[LibraryProjects][0], chosen);
    SavePicture(DialogHostWindow, "library-projects");
    Act([] { InjectClose(DialogHostWindow); });
    ASSERT_FALSE(FormExists(DialogHostWindow) && FormVisible(DialogHostWindow));

    // The material editor's library tab: the same rows, another folder kind.
    chosen = materialsChosen;
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    ASSERT_TRUE(ClickGadgetOfCommand(MeLibraryTab));
    const WindowId materials = MaterialBrowser.Window;
    ASSERT_NE(materials, 0);
    ASSERT_TRUE(ClickGadgetOfCommand(MeFolder));
    EXPECT_EQ(folderQuestions, 2);
    EXPECT_EQ(MaterialBrowser.Count, 3);
    EXPECT_EQ(MaterialLibraryNames, (std::vector<std::string>{"brass", "clay", "wood"}));
    EXPECT_GT(PixelsOtherThan(materials, UiFaceRgb), 0) << "the chosen folder's materials are not drawn";
    EXPECT_EQ(RecentLibraryFolders[LibraryMaterials][0], chosen);
    // Each library keeps its own folder and its own recent list.
    EXPECT_EQ(LibraryBrowsers[LibraryProjects].Folder, projectsChosen);
    EXPECT_EQ(RecentLibraryFolders[LibraryProjects][0], projectsChosen);
    SavePicture(DialogHostWindow, "library-materials");
    Act([] { InjectClose(DialogHostWindow); });
    Act([] { SetDialogResponder(nullptr); });
  });
}

}  // namespace
}  // namespace hv::test
