// The project library: the library folders and their recent lists, and the
// project browser's record with its scan and thumbnails that the project
// browser (editors/library/project_browser.h) shows. The dialog host calls
// SelectRecentProjectFolder for the recent-folder pop-up's choice.
//
// Names on disk keep their case: BrowserItemFiles holds them for every path
// that is opened, merged or deleted; the lower-case BrowserItemNames are
// for display (and the sort) only.
//
// The sheet itself, its cells, geometry and painting are the shared
// thumbnail browser (ui/thumbnail_browser.h).
//
// Contents: recent lists / browser record / scan / folders
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"
#include "ui/library_folder_rows.h"
#include "ui/thumbnail_browser.h"

namespace hv {

// ---- Recent lists and library browsers ---------------------------------------

constexpr int RecentProjectSlots = 10;  // entries 0..9
// Highest index of the recent-file list in use (5: six entries); entry 0 is
// the most recent, an empty text a free entry.
inline std::int32_t RecentCount = 5;
inline std::array<std::string, RecentProjectSlots> RecentProjects;

// Library index: 0 projects, 1 materials, 2 backgrounds, 3 landscapes,
// 4 colour maps.
enum LibraryIndex : int {
  LibraryProjects = 0,
  LibraryMaterials = 1,
  LibraryBackgrounds = 2,
  LibraryLandscapes = 3,
  LibraryColourMaps = 4,
};
constexpr int LibraryCount = 5;
constexpr int RecentLibraryFolderSlots = 8;  // entries 0..7 per library
inline std::array<std::array<std::string, RecentLibraryFolderSlots>, LibraryCount>
    RecentLibraryFolders;
inline std::array<std::int32_t, LibraryCount> RecentLibraryFolderCount{};

// One thumbnail browser of a library.
struct LibraryBrowser {
  std::string Folder;
  std::int32_t ThumbnailWidth = 0;
  std::int32_t ThumbnailHeight = 0;
  std::int32_t VisibleRows = 0;
  std::int32_t FirstRow = 0;
  std::int32_t Columns = 3;
  std::int32_t SelectedEntry = 1;
  std::string NameFilter;
  std::string TextFilter;
};
inline std::array<LibraryBrowser, LibraryCount> LibraryBrowsers;
// The project browser's picture of one thumbnail (80 x 60, 3 bytes a pixel),
// a heap block freed at exit.
constexpr int BrowserThumbnailBytes = 80 * 60 * 3;
inline std::uint8_t* ProjectBrowserThumbnail = nullptr;

// ---- Browser record ------------------------------------------------------------

inline ThumbnailBrowserRecord ProjectBrowser;
// The items of the last scan, sorted by their display name: lower-case
// names without the extension, and the file names as they are on disk.
inline std::vector<std::string> BrowserItemNames;
inline std::vector<std::string> BrowserItemFiles;
// The chosen sub-folder of the project library ("" the library itself,
// else its name and "/").
inline std::string ProjectLibrarySubfolder;

// ---- Scan -----------------------------------------------------------------------

// The folder the browser shows: the library folder and the sub-folder.
std::string ProjectBrowserFolder();
// Lists the folder's projects (".qzo" in any case), sorts them, builds the
// sheet and reads each thumbnail; a selection past the count becomes 1.
void ScanProjectLibrary();
// Reads the 80 x 60 thumbnail of the project at path into sheet cell item;
// the cell gets the scheme's shadow colour when the file has none (missing,
// unreadable, foreign, older than 10 or of another size). True when read.
bool ReadProjectThumbnail(const std::string& path, int item);
// The same for any browser of project-format files (projects, background
// presets): from the file at path, or from bytes when they are given. The
// header is checked, every line loop stops at ">EOF" or the end of the data.
bool ReadBrowserThumbnail(ThumbnailBrowserRecord& browser, const std::string& path, const std::string* bytes,
                          int item);
// The path of item (1-based) with its name as on disk; "" outside 1..Count.
std::string ProjectItemPath(int item);

// ---- Folders ------------------------------------------------------------------------

// Puts folder at row 0 of the recent list of kind (0..4): moved up when it
// is there, else pushed in (at most 8 rows, the oldest dropping out).
void PutRecentLibraryFolder(int kind, std::string folder);
// The recent-folder pop-up choice (row of kind 0): that folder becomes the
// library folder and moves to row 0; the open browser follows.
void SelectRecentProjectFolder(int item);
// Makes folder the project library folder (a new one heads the recent
// list) and saves the settings; false when it already was.
bool SetProjectLibraryFolder(const std::string& folder);
// Runs when the library folder changed while the browser is open (set by
// the browser): it refills its list, scans and repaints.
inline void (*ProjectLibraryFolderChanged)() = nullptr;

// Deletes item after the caller's question: a read-only file is kept and
// reported, access denied is reported, other failures pass silently. True
// when the file was deleted.
bool DeleteProjectItem(int item);

// ---- Shared by the library dialogs ----------------------------------------------

// Deletes the library file `file` ("name.ext", as listed) of `folder`, only
// a regular file (not a link) whose own folder is `folder`: a read-only file
// is kept and reported, access denied is reported. True when it went.
bool DeleteLibraryFile(const std::string& folder, const std::string& file);
// The Delete button of a library dialog: asks before + file + after (Yes or
// No, No the default) for the selected item's file, items[Selected - 1] +
// extension in folder, and deletes it as DeleteLibraryFile does; the
// selection moves up one when the file went. True when the listing may have
// changed and wants a rescan (the file was already gone, or the answer was
// Yes), false when the user kept the file. With `files` (the listed file
// names as on disk, in the items' order) the question still shows the item
// name and extension, while the file deleted is the one on disk.
bool DeleteBrowserItemAfterQuestion(ThumbnailBrowserRecord& browser, const std::vector<std::string>& items,
                                    const std::string& folder, const std::string& extension,
                                    const std::string& before, const std::string& after,
                                    const std::vector<std::string>* files = nullptr);
// Makes `folder` the folder of library `kind`, heading its recent list,
// and saves the settings; false when it already was.
bool SetLibraryFolder(int kind, const std::string& folder);
// The recent folders of library `kind` as a pop-up at `screen` over
// `window`: the chosen row (0-based), or -1.
int ChooseRecentLibraryFolder(int kind, WindowId window, PointI screen);

}  // namespace hv
