// What the dialog host calls in the project library browser (dialog 56)
// while it is open in host window 4: its recent-folder choice.
//
// This is the least form until the browser is built (it never opens, so
// the host never calls it).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// The recent-folder pop-up choice (column 0 of the folder table).
void SelectRecentProjectFolder(int item);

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

}  // namespace hv
