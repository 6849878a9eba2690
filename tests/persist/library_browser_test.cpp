// A library window's browser wired to its library: the folder button sets
// the library's own folder, heads its recent list and shows the new folder
// from its top at once; a recent row is taken only while its folder still
// exists; a sub-folder choice rescans from the first item.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/install.h"
#include "core/state_owners.h"
#include "persist/library_browser.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace hv {
namespace {

class LibraryBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    char pattern[] = "/tmp/hv-library-wiring-XXXXXX";
    root_ = std::string(mkdtemp(pattern)) + "/";
    std::filesystem::create_directories(root_ + "first/stones");
    std::filesystem::create_directories(root_ + "second/stones");
    LibraryBrowsers[LibraryColourMaps].Folder = root_ + "first/";
    subFolder_ = "stones/";
    browser_ = ThumbnailBrowserRecord{};
    browser_.Selected = 3;
    browser_.FirstRow = 2;
    wiring_.kind = LibraryColourMaps;
    wiring_.browser = &browser_;
    wiring_.subFolder = &subFolder_;
    wiring_.scan = [this] {
      ++scans_;
      scannedFolder_ = LibraryShownFolder(wiring_);
      browser_.Count = 4;
    };
    wiring_.open = true;
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void AnswerFolder(const std::string& folder) {
    SetDialogResponder([folder](const DialogRequest& request) {
      DialogResult result;
      if (request.kind == DialogKind::Folder) result.path = folder;
      return result;
    });
  }

  std::string root_, subFolder_, scannedFolder_;
  ThumbnailBrowserRecord browser_;
  LibraryBrowserWiring wiring_;
  int scans_ = 0;
};

TEST_F(LibraryBrowserTest, AChosenFolderBecomesTheLibrarysOwnAndIsShownFromItsTopAtOnce) {
  const std::string projectsBefore = LibraryBrowsers[LibraryProjects].Folder;
  AnswerFolder(root_ + "second");
  ChooseLibraryBrowserFolder(wiring_, 0, "Choose a folder");
  EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].Folder, root_ + "second/");
  EXPECT_EQ(RecentLibraryFolders[LibraryColourMaps][0], root_ + "second/");
  EXPECT_EQ(LibraryBrowsers[LibraryProjects].Folder, projectsBefore) << "another library's folder moved";
  // The new folder from its top, though it holds a sub-folder of the old name.
  EXPECT_EQ(subFolder_, "");
  EXPECT_EQ(scans_, 1);
  EXPECT_EQ(scannedFolder_, root_ + "second/");
  EXPECT_EQ(browser_.Selected, 1);
  EXPECT_EQ(browser_.FirstRow, 0);

  // The folder it already is: nothing is scanned again.
  ChooseLibraryBrowserFolder(wiring_, 0, "Choose a folder");
  EXPECT_EQ(scans_, 1);
  // A cancelled chooser or a folder that is not there changes nothing.
  for (const std::string& answer : {std::string(), root_ + "missing/"}) {
    AnswerFolder(answer);
    ChooseLibraryBrowserFolder(wiring_, 0, "Choose a folder");
    EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].Folder, root_ + "second/") << answer;
  }
  // A closed window's library only stores the folder.
  wiring_.open = false;
  AnswerFolder(root_ + "first/");
  ChooseLibraryBrowserFolder(wiring_, 0, "Choose a folder");
  EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].Folder, root_ + "first/");
  EXPECT_EQ(scans_, 1);
}

TEST_F(LibraryBrowserTest, ARecentRowIsTakenOnlyWhileItsFolderStillExists) {
  RecentLibraryFolders[LibraryColourMaps] = {root_ + "second/", "", root_ + "gone/", root_ + "first/"};
  RecentLibraryFolderCount[LibraryColourMaps] = 4;
  struct Case {
    int row;
    const char* why;
  };
  for (const Case& refused : {Case{-1, "before the list"}, Case{4, "past the count"}, Case{1, "an empty row"},
                              Case{2, "a folder removed since"}, Case{3, "the folder shown already"}}) {
    SelectLibraryBrowserRecentFolder(wiring_, refused.row);
    EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].Folder, root_ + "first/") << refused.why;
    EXPECT_EQ(scans_, 0) << refused.why;
  }
  SelectLibraryBrowserRecentFolder(wiring_, 0);
  EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].Folder, root_ + "second/");
  EXPECT_EQ(scans_, 1);
  EXPECT_EQ(RecentLibraryFolders[LibraryColourMaps][0], root_ + "second/");
}

TEST_F(LibraryBrowserTest, ASubFolderChoiceRescansFromTheFirstItemAndAnEmptyFolderFallsBackToItsDefault) {
  ChooseLibraryBrowserSubFolder(wiring_, "stones/");
  EXPECT_EQ(scannedFolder_, root_ + "first/stones/");
  EXPECT_EQ(browser_.Selected, 1);
  EXPECT_EQ(browser_.FirstRow, 0);
  // A selection past what the scan found goes back to the first item.
  wiring_.scan = [this] { browser_.Count = 2; };
  browser_.Selected = 5;
  RescanLibraryBrowser(wiring_);
  EXPECT_EQ(browser_.Selected, 1);

  LibraryBrowsers[LibraryColourMaps].Folder.clear();
  EXPECT_EQ(LibraryFolderOf(wiring_), "");
  wiring_.defaultFolder = "COLORMAPS/";
  EXPECT_EQ(LibraryFolderOf(wiring_), UserFolder() + "COLORMAPS/");
}

}  // namespace
}  // namespace hv
