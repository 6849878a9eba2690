// One library window's browser wired to its library: the thumbnail sheet
// (ui/thumbnail_browser.h), the folder rows (ui/library_folder_rows.h) and
// what they do to the library's folder, its recent list and the settings.
// Each library window (projects, materials, background presets,
// landscapes, colour maps) fills one LibraryBrowserWiring with its kind,
// its browser record, its sub-folder and its scan, and leaves the folder
// button, the recent-folder pop-up, the sub-folder choice and the rescan
// that follows each of them to the functions here.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "persist/project_library.h"

namespace hv {

struct LibraryBrowserWiring {
  int kind = LibraryProjects;                 // LibraryIndex
  ThumbnailBrowserRecord* browser = nullptr;  // the sheet
  std::string* subFolder = nullptr;           // "" the folder itself, else "name/"
  // The folder under UserFolder() the library uses while none is chosen
  // ("COLORMAPS/"); "" keeps an empty folder empty.
  std::string defaultFolder;
  // Lists the shown folder and fills the sheet (the library's own kind of
  // file and thumbnail); the wiring then fixes the scroll bar and repaints.
  std::function<void()> scan;
  // After each scan: the library's buttons that need an item.
  std::function<void()> scanned;
  // The library's window is open (a folder chosen elsewhere is only stored).
  bool open = false;
  // The rows' controls, once made (CreateLibraryBrowserFolderRows).
  LibraryFolderRows rows;
};

// A wiring of library `kind` to its sheet, sub-folder and scan (and the
// buttons that follow each scan); closed until its window opens.
LibraryBrowserWiring WireLibraryBrowser(int kind, ThumbnailBrowserRecord& browser, std::string& subFolder,
                                        std::function<void()> scan, std::function<void()> scanned,
                                        std::string defaultFolder = "");

// The library folder, ending in "/" (the default while none is set), and
// the folder the browser shows (with the sub-folder).
std::string LibraryFolderOf(const LibraryBrowserWiring& wiring);
std::string LibraryShownFolder(const LibraryBrowserWiring& wiring);
// Scans, then fits the scroll bar and repaints the sheet.
void RescanLibraryBrowser(LibraryBrowserWiring& wiring);
// The folder changed: its name, the sub-folder choice, the first item
// selected at the top, a rescan.
void LibraryBrowserFolderChanged(LibraryBrowserWiring& wiring);
// Makes folder the library's folder (a new one heads the recent list, the
// settings are saved, the sub-folder starts again at the folder itself);
// an open window follows. False when it already was the folder.
bool SetLibraryBrowserFolder(LibraryBrowserWiring& wiring, const std::string& folder);
// The folder button: the folder chooser (titled `title`, over window),
// then SetLibraryBrowserFolder with an existing choice.
void ChooseLibraryBrowserFolder(LibraryBrowserWiring& wiring, WindowId window, const std::string& title);
// The recent-folder button: the pop-up of the library's recent folders
// under the button, then the choice as SelectLibraryBrowserRecentFolder.
void ShowLibraryBrowserRecentFolders(LibraryBrowserWiring& wiring, WindowId window);
// Row `row` of the library's recent list becomes its folder; nothing for
// a row outside the list, an empty one or a folder that no longer exists.
void SelectLibraryBrowserRecentFolder(LibraryBrowserWiring& wiring, int row);
// Where a library's folder rows go and the commands of their two buttons.
struct LibraryFolderRowsPlace {
  int left, width;
  int folderCommand, recentCommand;
};
// Makes the folder rows from y on (texts: the folder button's tip, the
// recent button's tip, the sub-folder label; comboName the sub-folder
// combo's control name), whose combo chooses a sub-folder and rescans;
// fills the sub-folder choice and keeps the controls in wiring.rows.
void CreateLibraryBrowserFolderRows(LibraryBrowserWiring& wiring, WindowId window, const LibraryFolderRowsPlace& place,
                                    const std::array<std::string, 3>& texts, const std::string& comboName, int& y);
// Takes the sub-folder chosen in a combo ("" the folder itself, else
// "name/"): the first item selected at the top, a rescan (choosing the
// shown one again is how the user refreshes the list).
void ChooseLibraryBrowserSubFolder(LibraryBrowserWiring& wiring, const std::string& subFolder);
// Fills the sub-folder choice (wiring.rows.subFolderCombo) from the folder.
void FillLibraryBrowserSubFolders(LibraryBrowserWiring& wiring);
// The window closed: the controls the rows and the sheet made are
// destroyed, the sheet freed, the wiring closed.
void CloseLibraryBrowser(LibraryBrowserWiring& wiring);

}  // namespace hv
