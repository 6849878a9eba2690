// The two rows above or below a library browser: the folder button with
// the recent-folder button and the folder's name, then the sub-folder
// choice. Shared by the library dialogs (colour maps, background presets,
// landscapes).
#pragma once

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
  void (*subFolderChosen)(const std::string& subFolder) = nullptr;
};

struct LibraryFolderRows {
  int folderButton = 0, recentButton = 0, folderText = 0;
  WindowId subFolderCombo = 0;
};

// Creates both rows from y on and moves y below them. The caller fills the
// combo (FillLibrarySubFolderCombo) and destroys it with its other controls.
LibraryFolderRows CreateLibraryFolderRows(WindowId window, const LibraryFolderRowsLayout& layout, int& y);

}  // namespace hv
