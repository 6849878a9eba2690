// A library window's browser wired to its library (library_browser.h).
#include "persist/library_browser.h"

#include <utility>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "ui/gadgets.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"

namespace hv {

// Connects a library window's thumbnail sheet, folder rows and scan callbacks to the stored folder
// of its library kind. A folder choice, from the dialog or the recent list, goes through
// SetLibraryBrowserFolder, which stores it and, if the window is open, refreshes the rows and
// rescans. A sub-folder choice goes straight to the rescan. The wiring holds plain pointers to the
// caller's sheet record and sub-folder string, so both must outlive it.
LibraryBrowserWiring WireLibraryBrowser(int kind, ThumbnailBrowserRecord& browser, std::string& subFolder,
                                        std::function<void()> scan, std::function<void()> scanned,
                                        std::string defaultFolder) {
  LibraryBrowserWiring wiring;
  wiring.kind = kind;
  wiring.browser = &browser;
  wiring.subFolder = &subFolder;
  wiring.defaultFolder = std::move(defaultFolder);
  wiring.scan = std::move(scan);
  wiring.scanned = std::move(scanned);
  return wiring;
}

std::string LibraryFolderOf(const LibraryBrowserWiring& wiring) {
  std::string folder = LibraryBrowsers[std::size_t(wiring.kind)].Folder;
  // The default is only worked out here and not stored: with no folder set and "COLORMAPS/" as
  // default, the result is UserFolder() + "COLORMAPS/".
  if (folder.empty() && !wiring.defaultFolder.empty()) folder = UserFolder() + wiring.defaultFolder;
  // The empty test must come first, since back() on an empty string is undefined; an empty folder
  // stays empty rather than becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string LibraryShownFolder(const LibraryBrowserWiring& wiring) {
  return LibraryFolderOf(wiring) + (wiring.subFolder != nullptr ? *wiring.subFolder : std::string());
}

void RescanLibraryBrowser(LibraryBrowserWiring& wiring) {
  if (wiring.scan) {
    SetMousePointer(PointerBusy);
    wiring.scan();
    SetMousePointer(PointerNormal);
  }
  if (wiring.browser != nullptr) {
    ThumbnailBrowserRecord& browser = *wiring.browser;
    // Selected counts from 1. If a scan leaves 4 items and Selected was 7, it returns to 1; with
    // no items it is also 1, so Selected alone does not prove that an item exists.
    if (browser.Selected > browser.Count || browser.Selected < 1) browser.Selected = 1;
  }
  // Runs after the selection is corrected, so the callback sees the final value, and it runs even
  // without a sheet.
  if (wiring.scanned) wiring.scanned();
  if (wiring.browser == nullptr) return;
  UpdateThumbnailBrowserScroll(*wiring.browser);
  RepaintThumbnailSheet(*wiring.browser);
}

void FillLibraryBrowserSubFolders(LibraryBrowserWiring& wiring) {
  if (wiring.subFolder == nullptr) return;
  FillLibrarySubFolderCombo(int(wiring.rows.subFolderCombo), LibraryFolderOf(wiring), *wiring.subFolder);
}

void LibraryBrowserFolderChanged(LibraryBrowserWiring& wiring) {
  if (wiring.rows.folderText != 0) SetTextGadgetTextFitted(wiring.rows.folderText, LibraryFolderOf(wiring), 1);
  FillLibraryBrowserSubFolders(wiring);
  if (wiring.browser != nullptr) {
    // Reset before the rescan, which would otherwise keep an old selection that is still in range.
    wiring.browser->Selected = 1;
    wiring.browser->FirstRow = 0;
  }
  RescanLibraryBrowser(wiring);
}

bool SetLibraryBrowserFolder(LibraryBrowserWiring& wiring, const std::string& folder) {
  // Returning here leaves the sub-folder and the sheet as they were.
  if (!SetLibraryFolder(wiring.kind, folder)) return false;
  // A new folder is shown from its top, not from a sub-folder of the
  // same name it may happen to hold.
  if (wiring.subFolder != nullptr) wiring.subFolder->clear();
  if (wiring.open) LibraryBrowserFolderChanged(wiring);
  return true;
}

void ChooseLibraryBrowserFolder(LibraryBrowserWiring& wiring, WindowId window, const std::string& title) {
  std::string chosen = FolderDialog(int(window), title, LibraryFolderOf(wiring));
  if (chosen.empty() || !FolderExists(chosen)) return;
  if (chosen.back() != '/') chosen += '/';
  SetLibraryBrowserFolder(wiring, chosen);
}

void ShowLibraryBrowserRecentFolders(LibraryBrowserWiring& wiring, WindowId window) {
  const int under = wiring.rows.recentButton;
  // Gadget coordinates are relative to the window, so the button's bottom-left corner is converted
  // to screen coordinates below; without a button the window's origin serves.
  const PointI at = under > 0 ? PointI{GadgetLeft[std::size_t(under)], GadgetBottom[std::size_t(under)]} : PointI{0, 0};
  const int chosen = ChooseRecentLibraryFolder(wiring.kind, window, ClientToScreen(window, at));
  if (chosen >= 0) SelectLibraryBrowserRecentFolder(wiring, chosen);
}

void SelectLibraryBrowserRecentFolder(LibraryBrowserWiring& wiring, int row) {
  const std::size_t kind = std::size_t(wiring.kind);
  // Checked against both the count in use and the array's size before row is used as an index.
  if (row < 0 || row >= RecentLibraryFolderCount[kind] || row >= RecentLibraryFolderSlots) return;
  // A copy: the rows shift under the folder as it moves to the top.
  const std::string folder = RecentLibraryFolders[kind][std::size_t(row)];
  if (folder.empty() || !FolderExists(folder)) return;
  SetLibraryBrowserFolder(wiring, folder);
}

void ChooseLibraryBrowserSubFolder(LibraryBrowserWiring& wiring, const std::string& subFolder) {
  if (wiring.subFolder != nullptr) *wiring.subFolder = subFolder;
  if (wiring.browser != nullptr) {
    wiring.browser->Selected = 1;
    wiring.browser->FirstRow = 0;
  }
  RescanLibraryBrowser(wiring);
}

void CreateLibraryBrowserFolderRows(LibraryBrowserWiring& wiring, WindowId window, const LibraryFolderRowsPlace& place,
                                    const std::array<std::string, 3>& texts, const std::string& comboName, int& y) {
  LibraryFolderRowsLayout layout;
  layout.left = place.left;
  layout.width = place.width;
  layout.folderCommand = place.folderCommand;
  layout.recentCommand = place.recentCommand;
  layout.folderTip = texts[0];
  layout.recentTip = texts[1];
  layout.subFolderLabel = texts[2];
  layout.comboName = comboName;
  layout.folder = LibraryFolderOf(wiring);
  // The combo's callback keeps this address, so the wiring must not be moved or destroyed while
  // the combo can still call it.
  LibraryBrowserWiring* wired = &wiring;
  layout.subFolderChosen = [wired](const std::string& subFolder) { ChooseLibraryBrowserSubFolder(*wired, subFolder); };
  // Stored before the fill below, which reads the combo's number from wiring.rows.
  wiring.rows = CreateLibraryFolderRows(window, layout, y);
  FillLibraryBrowserSubFolders(wiring);
}

void CloseLibraryBrowser(LibraryBrowserWiring& wiring) {
  if (wiring.rows.subFolderCombo != 0) DestroyControl(wiring.rows.subFolderCombo);
  // Zeroed numbers mean "no control", so closing again does not destroy the combo twice.
  wiring.rows = LibraryFolderRows{};
  if (wiring.browser != nullptr) DestroyThumbnailSheet(*wiring.browser);
  wiring.open = false;
}

}  // namespace hv
