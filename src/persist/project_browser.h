// The project library browser (dialog 56 in host window 4): the projects of
// the library folder as a sheet of thumbnails, a sub-folder list, the
// library folder and recent-folder buttons, and Open, Merge, Save, Save
// selection and Delete. The scan, the sheet and the cell geometry are in
// project_library.h.
#pragma once

#include <string>
#include <vector>

#include "persist/project_library.h"
#include "ui/dialog_ids.h"

namespace hv {

// The painter and the scroll bar that every thumbnail browser shares: the
// visible cells of the sheet with the selection and each item's caption,
// and a vertical scroll bar that follows the first row (hidden when every
// row fits; page is its large step).
void PaintThumbnailSheet(const ThumbnailBrowserRecord& browser, const std::vector<std::string>& captions);
void UpdateThumbnailBrowserScroll(ThumbnailBrowserRecord& browser, WindowId scroll, int page);

constexpr int ProjectBrowserHelpContext = 6;

enum ProjectBrowserCommand : int {
  BrowserChooseFolder = 1,
  BrowserRecentFolders = 2,
  BrowserOpen = 5,
  BrowserMerge = 6,
  BrowserSave = 7,
  BrowserSaveSelection = 8,
  BrowserDelete = 9,
  BrowserClose = 99,
};

// Runs the modal project browser; returns when it closes.
void ShowProjectBrowser();

// One command of the open browser; false ends it (close).
bool HandleProjectBrowserCommand(int command);
// Opens or merges the selected item (command MenuItemOpen or MenuItemMerge)
// by its real path; nothing for a selection past the count.
void OpenBrowserProject(int command);
// Events of the frame and the list: a click (left button) selects, a
// double click opens, the wheel scrolls.
void dProjectThumbFrame_MouseDown(int button, int shift, float x, float y);
void dProjectThumbFrame_MouseDblClick(int button, int shift, float x, float y);
void dProjectThumbFrame_MouseWheel(int delta);
void ComboProjectVBpath_Click();
// The scroll bar follows the first row: hidden when everything fits.
void UpdateProjectBrowserScroll();

}  // namespace hv
