// The project library: the scan keeps the names on disk for paths and
// shows them in lower case, the thumbnails are read or get the plain field,
// the recent folders and deleting an item by its real name. The cell
// geometry's hit tests and scroll limits are the shared thumbnail
// browser's (tests/ui/thumbnail_browser_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/install.h"
#include "core/state_owners.h"
#include "persist/project_library.h"
#include "persist/tagged_text.h"
#include "platform/dialogs.h"
#include "ui/alerts.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {
namespace {

constexpr const char* Eol = "\n\r";

// A project file's head and, when width > 0, a thumbnail of that size whose
// pixels are all `shade`, after a binary block the reader must step over.
std::string ProjectBytes(double version, int width, int height, std::uint8_t shade,
                         const char* magic = "TARQ3D-QZ-BIN011") {
  std::string text = std::string(magic) + Eol;
  text += std::string("VERSION") + Eol + std::to_string(version) + Eol + "DATE" + Eol + "today" + Eol;
  text += std::string("OBJECTS") + Eol + "3" + Eol + "POINTS" + Eol + "24" + Eol;
  text += std::string(">BEGIN_OBJECT") + Eol + ">DOUBLE" + Eol + "2" + Eol;
  text += std::string(16, '>');  // bytes that look like tags, inside the block
  if (width > 0) {
    text += std::string(">THUMBNAIL_RGB") + Eol + std::to_string(width) + ";" + std::to_string(height) + Eol;
    text += std::string(std::size_t(width) * std::size_t(height) * 3, char(shade));
  }
  text += std::string(">SETTING") + Eol + ">EOF" + Eol;
  return text;
}

class ProjectLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    char pattern[] = "/tmp/hv-library-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    LibraryBrowsers[LibraryProjects].Folder = folder_;
    ProjectLibrarySubfolder.clear();
    ProjectBrowser = ThumbnailBrowserRecord{};
    UiShadowRgb = Rgb(90, 91, 92);
    ProjectLibraryFolderChanged = nullptr;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + name, std::ios::binary) << bytes;
  }
  // The first pixel of item's cell.
  static std::array<int, 3> CellPixel(int item) {
    const auto& b = ProjectBrowser;
    const int column = (item - 1) % 10, row = (item - 1) / 10;
    const std::size_t at = (std::size_t(row * b.CellHeight) * std::size_t(b.SheetWidth) +
                            std::size_t(column * b.CellWidth)) * 3;
    return {b.Sheet[at], b.Sheet[at + 1], b.Sheet[at + 2]};
  }
  std::string folder_;
};

TEST_F(ProjectLibraryTest, NamesShowInLowerCaseWhilePathsKeepTheirCase) {
  Write("Garden.QZO", ProjectBytes(12.01, 80, 60, 10));
  Write("garden.qzo", ProjectBytes(12.01, 80, 60, 20));
  Write("attic.qzo", ProjectBytes(12.01, 80, 60, 30));
  Write("notes.txt", "not a project");
  std::filesystem::create_directory(folder_ + "folder.qzo.d");
  ScanProjectLibrary();
  ASSERT_EQ(ProjectBrowser.Count, 3);
  EXPECT_EQ(BrowserItemNames, (std::vector<std::string>{"attic", "garden", "garden"}));
  // Each item opens and deletes its own file, not the other one's.
  std::vector<std::string> paths = {ProjectItemPath(2), ProjectItemPath(3)};
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{folder_ + "Garden.QZO", folder_ + "garden.qzo"}));
  EXPECT_EQ(ProjectItemPath(4), "");
  const std::string doomed = ProjectItemPath(2);
  EXPECT_TRUE(DeleteProjectItem(2));
  EXPECT_FALSE(std::filesystem::exists(doomed));
  EXPECT_TRUE(std::filesystem::exists(ProjectItemPath(3)));
}

TEST_F(ProjectLibraryTest, ThumbnailsAreReadOrLeftAsThePlainField) {
  struct Case {
    const char* name;
    std::string bytes;
    bool read;
  };
  const std::vector<Case> cases = {
      {"a", ProjectBytes(12.01, 80, 60, 200), true},
      {"b", ProjectBytes(10.0, 80, 60, 150), true},
      {"c", ProjectBytes(12.01, 60, 80, 200), false},   // another size
      {"d", ProjectBytes(9.0, 80, 60, 200), false},     // too old
      {"e", ProjectBytes(12.01, 0, 0, 0), false},       // no thumbnail
      {"f", ProjectBytes(12.01, 80, 60, 200, "SOMETHING-ELSE16"), false},
      {"g", ProjectBytes(12.01, 80, 60, 200).substr(0, 300), false},  // cut short
      {"h", ProjectBytes(12.01, -80, 60, 0), false},    // a size that runs backwards
  };
  for (const Case& c : cases) Write(std::string(c.name) + ".qzo", c.bytes);
  ScanProjectLibrary();
  ASSERT_EQ(ProjectBrowser.Count, int(cases.size()));
  EXPECT_EQ(ProjectBrowser.SheetWidth, 800);
  EXPECT_EQ(ProjectBrowser.SheetHeight, 60);
  EXPECT_EQ(DataFileOpen, 0);
  const std::array<int, 3> plain = {90, 91, 92};
  EXPECT_EQ(CellPixel(1), (std::array<int, 3>{200, 200, 200}));
  EXPECT_EQ(CellPixel(2), (std::array<int, 3>{150, 150, 150}));
  for (int item = 3; item <= int(cases.size()); ++item) EXPECT_EQ(CellPixel(item), plain) << cases[item - 1].name;
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(ProjectLibraryTest, AnEmptyFolderAndAVanishedSelection) {
  ProjectBrowser.Selected = 4;
  ScanProjectLibrary();
  EXPECT_EQ(ProjectBrowser.Count, 0);
  EXPECT_TRUE(ProjectBrowser.Sheet.empty());
  EXPECT_EQ(ProjectBrowser.Selected, 1);
  EXPECT_EQ(BrowserItemAt(ProjectBrowser, 50, 50, 15), 0);
  EXPECT_FALSE(DeleteProjectItem(1));
}

TEST_F(ProjectLibraryTest, RecentFoldersMoveUpWithoutDoublesAndDropTheOldest) {
  RecentLibraryFolders[LibraryProjects] = {};
  RecentLibraryFolders[LibraryProjects][0] = "/a/";
  RecentLibraryFolders[LibraryProjects][1] = "/b/";
  RecentLibraryFolders[LibraryProjects][2] = "/c/";
  RecentLibraryFolderCount[LibraryProjects] = 3;
  PutRecentLibraryFolder(LibraryProjects, "/c/");
  EXPECT_EQ(RecentLibraryFolderCount[LibraryProjects], 3);
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][0], "/c/");
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][1], "/a/");
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][2], "/b/");
  for (int n = 1; n <= 5; ++n) PutRecentLibraryFolder(LibraryProjects, "/new" + std::to_string(n) + "/");
  EXPECT_EQ(RecentLibraryFolderCount[LibraryProjects], 8);
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][7], "/b/");
  PutRecentLibraryFolder(LibraryProjects, "/ninth/");
  EXPECT_EQ(RecentLibraryFolderCount[LibraryProjects], 8);
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][0], "/ninth/");
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][7], "/a/");

  // The pop-up's choice: row 2 becomes the library folder and row 0; the
  // open browser is told.
  int told = 0;
  static int* counter = nullptr;
  counter = &told;
  ProjectLibraryFolderChanged = [] { ++*counter; };
  const std::string chosen = RecentLibraryFolders[LibraryProjects][2];
  SelectRecentProjectFolder(2);
  EXPECT_EQ(LibraryBrowsers[LibraryProjects].Folder, chosen);
  EXPECT_EQ(RecentLibraryFolders[LibraryProjects][0], chosen);
  EXPECT_EQ(told, 1);
  SelectRecentProjectFolder(0);  // already the library folder
  SelectRecentProjectFolder(9);  // no such row
  EXPECT_EQ(told, 1);
  ProjectLibraryFolderChanged = nullptr;
}

TEST_F(ProjectLibraryTest, AReadOnlyProjectIsKeptAndReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  Write("Kept.qzo", ProjectBytes(12.01, 80, 60, 1));
  std::filesystem::permissions(folder_ + "Kept.qzo", std::filesystem::perms::owner_read);
  ScanProjectLibrary();
  ASSERT_EQ(ProjectBrowser.Count, 1);
  EXPECT_FALSE(DeleteProjectItem(1));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "Kept.qzo"));
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find("'kept.qzo'"), std::string::npos) << AlertQueue[1];
}

// The helpers that the colour-map and landscape libraries share with this
// one: the sheet's cells, the save-as selection and the Delete button.
TEST_F(ProjectLibraryTest, SheetCellsSelectionByNameAndTheDeleteQuestion) {
  ThumbnailBrowserRecord browser;
  browser.Count = 23;
  browser.Columns = 3;
  browser.Rows = 5;
  ResetBrowserSheet(browser);
  ASSERT_EQ(browser.SheetHeight, 3 * browser.CellHeight);
  // Item 12 is column 1 of row 1 of the sheet; item 31 does not fit.
  EXPECT_EQ(BrowserCellPixels(browser, 12),
            browser.Sheet.data() + (std::size_t(browser.CellHeight) * std::size_t(browser.SheetWidth) +
                                    std::size_t(browser.CellWidth)) * 3);
  EXPECT_EQ(BrowserCellPixels(browser, 0), nullptr);
  EXPECT_EQ(BrowserCellPixels(browser, 31), nullptr);
  ThumbnailBrowserRecord empty;
  ResetBrowserSheet(empty);
  EXPECT_TRUE(empty.Sheet.empty());
  EXPECT_EQ(BrowserCellPixels(empty, 1), nullptr);

  std::vector<std::string> names;
  for (int i = 1; i <= 23; ++i) names.push_back("map" + std::to_string(i));
  SelectBrowserItemNamed(browser, names, "map22");  // row 7: scrolled down to show it last
  EXPECT_EQ(browser.Selected, 22);
  EXPECT_EQ(browser.FirstRow, 3);
  SelectBrowserItemNamed(browser, names, "map2");  // row 0: scrolled back up
  EXPECT_EQ(browser.Selected, 2);
  EXPECT_EQ(browser.FirstRow, 0);
  SelectBrowserItemNamed(browser, names, "map13");  // row 4 is in view: no scroll
  EXPECT_EQ(browser.FirstRow, 0);
  SelectBrowserItemNamed(browser, names, "other");
  EXPECT_EQ(browser.Selected, 13);

  Write("Dune.qzf", "x");
  Write("Hill.qzf", "x");
  const std::vector<std::string> files = {"Dune", "Hill"};
  ThumbnailBrowserRecord library;
  library.Count = 2;
  library.Selected = 2;
  std::vector<std::string> asked;
  int answer = AnswerNo;
  SetDialogResponder([&](const DialogRequest& request) {
    asked.push_back(request.text);
    DialogResult result;
    result.button = answer;
    return result;
  });
  EXPECT_FALSE(DeleteBrowserItemAfterQuestion(library, files, folder_, ".qzf", "Delete '", "'?"));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "Hill.qzf"));
  answer = AnswerYes;
  EXPECT_TRUE(DeleteBrowserItemAfterQuestion(library, files, folder_, ".qzf", "Delete '", "'?"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "Hill.qzf"));
  EXPECT_EQ(library.Selected, 1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Delete 'Hill.qzf'?");
  // A file gone behind the dialog's back asks nothing and wants a rescan.
  library.Selected = 2;
  EXPECT_TRUE(DeleteBrowserItemAfterQuestion(library, files, folder_, ".qzf", "Delete '", "'?"));
  EXPECT_EQ(asked.size(), 2u);
  // With the listed file names the one on disk goes, whatever its case,
  // while the question shows the item's name.
  Write("Sky.QZS", "x");
  const std::vector<std::string> shown = {"dune", "sky"}, onDisk = {"Dune.qzf", "Sky.QZS"};
  library.Selected = 2;
  EXPECT_TRUE(DeleteBrowserItemAfterQuestion(library, shown, folder_, ".qzs", "Delete '", "'?", &onDisk));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "Sky.QZS"));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2], "Delete 'sky.qzs'?");
  SetDialogResponder(nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "Dune.qzf"));
}

}  // namespace
}  // namespace hv
