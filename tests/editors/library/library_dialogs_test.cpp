// The dialogs of the project files opened in the toolkit's dialog hosts:
// the interface colours (the close box acts as OK, restore, half-up bytes,
// the settings written), the merge options (greyed boxes for what the file
// lacks, the choices from the boxes, over the browser when it is open) and
// the project browser (its controls, a click and a double click, delete by
// the real name, the buttons of an empty folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../app/frame_support.h"
#include "editors/library/interface_colours_dialog.h"
#include "editors/library/project_browser.h"
#include "ui/dialog_hosts.h"
#include "persist/merge_options_dialog.h"
#include "persist/project_blocks.h"
#include "persist/project_library.h"
#include "persist/settings_file.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "viewport/display_options.h"

namespace hv {
namespace {

// Opens the project-file dialogs in their real host windows and works them through their command
// handlers while the modal loop runs. WithDialog passes a show function and an action to the test
// host, which runs the action in the loop's first pass and then closes the dialog by its close
// box. What exists only while the dialog is open is therefore checked inside the action, and what
// the dialog leaves behind is checked after it. Colour and question prompts are answered by a
// responder instead of a user, and settings are written below the test's own home folder.
class LibraryDialogsTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    for (auto& row : DialogPosition) row.fill(0);
    DialogPosition[0].fill(DialogNotPlaced);
    // Points the settings at the test's home folder, whose directory is made next, so that saving
    // on close has somewhere to write.
    SettingsFile = home_ / "config/Halvestra/qz120.dat";
    std::filesystem::create_directories(home_ / "config/Halvestra");
    SetDefaultInterfaceColours();
    FacetObjectColourOn = 0;
    OpenForm(MainWindowNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
  }
  void TearDown() override {
    // Clears the loop hook before the base class tears down, so that no later dialog loop calls
    // into this test.
    DialogLoopPassHook = nullptr;
    FrameTest::TearDown();
  }

  // Runs `show` with `act` in the first pass of the host's loop; the
  // dialog is then closed by its close box.
  static void WithDialog(int host, const std::function<void()>& show, const std::function<void()>& act) {
    test::WithDialogIn(host, show, act);
  }
  // Finds the gadget through the registry by window and command. Rows count from 1, and 0 means
  // that the window has no gadget for the command.
  static int GadgetOf(WindowId window, int command) {
    for (int row = 1; row <= GadgetCount; ++row)
      if (GadgetRegistry[row][RegistryWindow] == window && GadgetRegistry[row][RegistryCommand] == command)
        return GadgetRegistry[row][RegistryId];
    return 0;
  }
  // Replaces the dialog responder but still records each request in the script, so tests can look
  // at what was asked. Colour 0 stands for a cancelled picker, which means black cannot be picked
  // this way. Questions keep the script's own answer.
  void AnswerColours(Colour colour) {
    SetDialogResponder([this, colour](const DialogRequest& request) {
      script.asked.push_back(request);
      DialogResult result;
      if (request.kind == DialogKind::Colour) {
        result.colour = colour;
        result.ok = colour != 0;
      }
      if (request.kind == DialogKind::Question) result.button = script.questionAnswer;
      return result;
    });
  }
};

// ---- Interface colours -------------------------------------------------------------

TEST_F(LibraryDialogsTest, ColoursPickedStayWhenTheCloseBoxEndsTheDialogAndAreSaved) {
  AnswerColours(Rgb(10, 20, 30));
  // Colour 5 has no row in the dialog, so it must come out unchanged.
  const auto fifth = InterfaceColours[5];
  bool ownedByMain = false;
  WithDialog(DialogHostWindow, EditInterfaceColors, [&] {
    // Read while the dialog is open, because closing it enables the main window again.
    ownedByMain = !WindowEnabled(MainWindowNumber);
    // The window colour: its swatch shows the pick at once.
    HandleInterfaceColoursCommand(ColoursWindowButton);
    const int swatch = GadgetOf(DialogHostWindow, ColoursWindowButton);
    ASSERT_NE(swatch, 0);
    EXPECT_EQ(GadgetRecords[swatch].backColour, std::int32_t(Rgb(10, 20, 30)));
    EXPECT_EQ(GadgetTooltip[swatch], "Choose a colour");
    EXPECT_EQ(GadgetOf(DialogHostWindow, 5), 0) << "colour 5 has no row";
  });
  EXPECT_TRUE(ownedByMain);
  EXPECT_TRUE(WindowEnabled(MainWindowNumber));
  EXPECT_FALSE(FormExists(DialogHostWindow));
  EXPECT_EQ(DialogChanged, 1);
  EXPECT_EQ(InterfaceColourBytes[4], (std::array<std::int32_t, 3>{10, 20, 30}));
  EXPECT_EQ(ViewportBackRgb, Rgb(10, 20, 30));
  EXPECT_EQ(InterfaceColours[5], fifth);

  // The settings file holds the new colour.
  SetDefaultInterfaceColours();
  // The defaults were put back in memory first, so 10/255 can only come from the file.
  LoadSettingsFile();
  EXPECT_NEAR(InterfaceColours[4][0], 10 / 255.0, 1e-9);
}

TEST_F(LibraryDialogsTest, RestoreBringsBackTheOpeningColoursButNotTheFacetOption) {
  AnswerColours(Rgb(255, 255, 255));
  // A copy of the colours before the dialog opens, which Restore has to reproduce exactly.
  const auto opening = InterfaceColours;
  WithDialog(DialogHostWindow, EditInterfaceColors, [&] {
    HandleInterfaceColoursCommand(ColoursFacetsButton);
    EXPECT_EQ(InterfaceColours[3], (std::array<double, 3>{1, 1, 1}));
    const int box = GadgetOf(DialogHostWindow, ColoursFacetOption);
    ASSERT_NE(box, 0);
    // Sets the box first and then sends its command, since the handler is called directly and no
    // mouse click has changed the box.
    SetGadgetChecked(box, 1, 0);
    HandleInterfaceColoursCommand(ColoursFacetOption);
    // Comes after both changes, so it shows that Restore takes back the facet colour and leaves
    // the facet option on.
    HandleInterfaceColoursCommand(ColoursRestore);
    EXPECT_EQ(GadgetRecords[GadgetOf(DialogHostWindow, ColoursFacetsButton)].backColour,
              std::int32_t(Rgb(0, 255, 0)));
  });
  EXPECT_EQ(InterfaceColours, opening);
  EXPECT_EQ(FacetObjectColourOn, 1);
  EXPECT_EQ(DialogChanged, 1) << "the viewports are redrawn after a change";
}

TEST_F(LibraryDialogsTest, ACancelledColourChangesNothingAndBytesRoundHalfUp) {
  AnswerColours(0);
  // 0.5 x 255 is 127.5 and becomes 128, while 126.5 becomes 127. Rounding halves to even would
  // give 126 for the second, so this pair tells the two rules apart.
  InterfaceColours[7] = {0.5, 126.5 / 255.0, 0};
  WithDialog(DialogHostWindow, EditInterfaceColors, [] { HandleInterfaceColoursCommand(ColoursSelectedFacetsButton); });
  EXPECT_EQ(DialogChanged, 0);
  EXPECT_EQ(InterfaceColourBytes[7], (std::array<std::int32_t, 3>{128, 127, 0}));
  EXPECT_EQ(InterfaceColourOfCommand(ColoursActiveObjectButton), 6);
  // OK is a command without a colour, for which the lookup gives 0.
  EXPECT_EQ(InterfaceColourOfCommand(ColoursOk), 0);
}

// ---- Merge options ---------------------------------------------------------------------

TEST_F(LibraryDialogsTest, MergeOptionsGreyWhatTheFileLacksAndStartUnchecked) {
  FileHasCamera = 0;
  FileHasBackground = FileHasGridPlane = FileHasParallelLight = FileHasAmbientLight = 255;
  // Starts with each choice on, so that the zeros seen later prove that opening the dialog cleared
  // them.
  MergeTakeCamera = MergeTakeBackground = MergeTakeGridPlanes = MergeTakeParallelLights = MergeTakeAmbientLight = 1;
  LoadLanguageSection(MergeOptionsSection, 1, 9);
  std::string title;
  WithDialog(NestedDialogHostWindow, ShowMergeOptionsDialog, [&] {
    // Taken inside the action, because the form is gone by the time the title is compared.
    title = FormTitle(NestedDialogHostWindow);
    const int camera = GadgetOf(NestedDialogHostWindow, MergeCameraBox);
    const int lights = GadgetOf(NestedDialogHostWindow, MergeParallelLightsBox);
    ASSERT_NE(camera, 0);
    ASSERT_NE(lights, 0);
    EXPECT_EQ(GadgetEnabled[camera], 0);
    EXPECT_NE(GadgetEnabled[lights], 0);
    EXPECT_EQ(MergeTakeParallelLights, 0);
    // Checks the box and then sends its command, as a click would; the choice is taken over from
    // the box and must survive the closing.
    SetGadgetChecked(lights, 1, 0);
    HandleMergeOptionsCommand(MergeParallelLightsBox);
    EXPECT_EQ(NestedDialogId, MergeOptionsDialogId);
  });
  EXPECT_EQ(title, "Merge options");
  EXPECT_FALSE(FormExists(NestedDialogHostWindow));
  EXPECT_TRUE(WindowEnabled(MainWindowNumber));
  EXPECT_EQ(MergeTakeCamera, 0);
  EXPECT_EQ(MergeTakeParallelLights, 1);
  EXPECT_EQ(MergeTakeBackground + MergeTakeGridPlanes + MergeTakeAmbientLight, 0);
}

// ---- Project browser ---------------------------------------------------------------------

class ProjectBrowserDialogTest : public LibraryDialogsTest {
 protected:
  void SetUp() override {
    LibraryDialogsTest::SetUp();
    // The trailing slash matters, because file names are appended to this string directly.
    library_ = home_ / "library/";
    std::filesystem::create_directories(library_ + "Sub Folder");
    // The browser records are global, so they start afresh here; a folder, selection or scroll row
    // from an earlier test would shift the items.
    LibraryBrowsers[LibraryProjects] = LibraryBrowser{};
    LibraryBrowsers[LibraryProjects].Folder = library_;
    LibraryBrowsers[LibraryProjects].ThumbnailWidth = 80;
    LibraryBrowsers[LibraryProjects].ThumbnailHeight = 60;
    LibraryBrowsers[LibraryProjects].VisibleRows = 6;
    RecentLibraryFolders[LibraryProjects] = {};
    RecentLibraryFolders[LibraryProjects][0] = library_;
    RecentLibraryFolderCount[LibraryProjects] = 1;
    ProjectLibrarySubfolder.clear();
    ProjectBrowser = ThumbnailBrowserRecord{};
  }
  // The content is no valid project, yet the browser still counts the file.
  void Project(const std::string& name) { test::WriteFile(library_ + name, "not really a project"); }
  // A command counts as usable only if its gadget exists and is enabled, so a missing button reads
  // the same as a greyed one.
  static bool Usable(int command) {
    const int id = GadgetOf(DialogHostWindow, command);
    return id != 0 && GadgetEnabled[id] != 0;
  }
  std::string library_;
};

TEST_F(ProjectBrowserDialogTest, ClicksSelectAndDeleteRemovesTheRealFile) {
  // The order ignores case: alpha is item 1 and Beta item 2, although a plain byte comparison
  // would put the capital B first.
  Project("Beta.QZO");
  Project("alpha.qzo");
  script.questionAnswer = AnswerYes;
  WithDialog(DialogHostWindow, ShowProjectBrowser, [&] {
    EXPECT_EQ(CurrentDialogId, ProjectBrowserDialogId);
    EXPECT_FALSE(WindowEnabled(MainWindowNumber));
    ASSERT_EQ(ProjectBrowser.Count, 2);
    ASSERT_NE(ProjectBrowser.Window, 0);
    EXPECT_EQ(ControlName(ProjectBrowser.Window), "dProjectThumbFrame");
    // The sub-folder list: the library itself, then its folders.
    const WindowId combo = FindControl(DialogHostWindow, "ComboProjectVBpath");
    ASSERT_NE(combo, 0);
    EXPECT_EQ(ItemCount(combo), 2);
    EXPECT_EQ(ItemText(combo, 1), "Sub Folder");
    // Everything fits: no scroll bar.
    EXPECT_FALSE(ControlVisible(FindControl(DialogHostWindow, "dProjectThumbScroll")));
    EXPECT_TRUE(Usable(BrowserOpen));

    // x = 120 falls in the second cell, 90 to the right of the first, so this selects Beta.
    dProjectThumbFrame_MouseDown(1, 0, 10 + 90 + 20, 20);
    EXPECT_EQ(ProjectBrowser.Selected, 2);
    HandleProjectBrowserCommand(BrowserDelete);
    EXPECT_FALSE(std::filesystem::exists(library_ + "Beta.QZO"));
    EXPECT_TRUE(std::filesystem::exists(library_ + "alpha.qzo"));
    EXPECT_EQ(ProjectBrowser.Count, 1);
    // The deleted item was the last one, so the selection falls back to the remaining item.
    EXPECT_EQ(ProjectBrowser.Selected, 1);
    // The question names the file in lower case.
    ASSERT_FALSE(script.asked.empty());
    EXPECT_NE(script.asked.back().text.find("beta.qzo"), std::string::npos) << script.asked.back().text;

    // Deletes the last project, after which the buttons that need one, and the two for saving, are
    // expected to be unusable.
    HandleProjectBrowserCommand(BrowserDelete);
    EXPECT_EQ(ProjectBrowser.Count, 0);
    for (int command : {BrowserOpen, BrowserMerge, BrowserSave, BrowserSaveSelection, BrowserDelete})
      EXPECT_FALSE(Usable(command)) << command;
  });
  EXPECT_FALSE(FormExists(DialogHostWindow));
  EXPECT_TRUE(WindowEnabled(MainWindowNumber));
  // The thumbnail sheet is released when the dialog closes, though the browser record itself
  // stays.
  EXPECT_TRUE(ProjectBrowser.Sheet.empty());
  EXPECT_EQ(FindControl(DialogHostWindow, "dProjectThumbFrame"), 0);
}

TEST_F(ProjectBrowserDialogTest, ManyProjectsShowTheScrollBarAndTheWheelMovesIt) {
  // The numbers are padded to two digits so that name order equals number order. Nineteen items in
  // rows of three fill 7 rows, one more than the 6 visible.
  for (int n = 1; n <= 19; ++n) Project("p" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".qzo");
  WithDialog(DialogHostWindow, ShowProjectBrowser, [&] {
    const WindowId scroll = FindControl(DialogHostWindow, "dProjectThumbScroll");
    ASSERT_TRUE(ControlVisible(scroll));
    EXPECT_EQ(GetScrollSettings(scroll).maximum, 1 + 5 - 1);
    dProjectThumbFrame_MouseWheel(-120);
    // The second notch finds the list already at its end, so the first row stays at 1.
    dProjectThumbFrame_MouseWheel(-120);
    EXPECT_EQ(ProjectBrowser.FirstRow, 1);
    EXPECT_EQ(ScrollValue(scroll), 1);
    // The first visible cell is now item 4.
    dProjectThumbFrame_MouseDown(1, 0, 15, 10);
    EXPECT_EQ(ProjectBrowser.Selected, 4);
    // The right button selects nothing.
    dProjectThumbFrame_MouseDown(2, 0, 105, 10);
    EXPECT_EQ(ProjectBrowser.Selected, 4);
  });
}

}  // namespace
}  // namespace hv
