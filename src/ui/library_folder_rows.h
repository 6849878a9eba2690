// The library-folder row set above or below a thumbnail browser
// (thumbnail_browser.h): the folder button with the recent-folder button
// and the folder's name, then the sub-folder choice. Shared by every
// library window; what a choice does to the library's folder and its
// recent list is persist/library_browser.h.
#pragma once

#include <functional>
#include <string>

#include "platform/window.h"

namespace hv {

struct LibraryFolderRowsLayout {
  int left = 0, width = 0;
  int buttonHeight = 28;
  int folderCommand = 0, recentCommand = 0;
  std::string folderTip, recentTip, subFolderLabel;
  std::string comboName;  // the sub-folder combo's control name
  std::string folder;     // the library folder shown
  // Called with the chosen sub-folder ("" the library itself, else "name/").
  std::function<void(const std::string& subFolder)> subFolderChosen;
};

struct LibraryFolderRows {
  int folderButton = 0, recentButton = 0, folderText = 0;
  WindowId subFolderCombo = 0;
};

// Creates both rows from y on and moves y below them. The caller fills the
// combo (FillLibrarySubFolderCombo) and destroys it with its other controls.
LibraryFolderRows CreateLibraryFolderRows(WindowId window, const LibraryFolderRowsLayout& layout, int& y);
// Fills a sub-folder combo with "/" and the sub-folders of `folder`,
// choosing `subFolder` ("name/"), which is cleared when the folder no
// longer holds it.
void FillLibrarySubFolderCombo(int combo, const std::string& folder, std::string& subFolder);

}  // namespace hv
