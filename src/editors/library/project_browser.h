// The project library browser (dialog 56 in host window 4): the projects of
// the library folder as a sheet of thumbnails, a sub-folder list, the
// library folder and recent-folder buttons, and Open, Merge, Save, Save
// selection and Delete. The scan is persist/project_library.h; the sheet,
// its geometry and painter are the shared thumbnail browser
// (ui/thumbnail_browser.h) and the folder rows with what they do are
// persist/library_browser.h, as in every library window; the dialog's id
// is in ui/dialog_ids.h.
#pragma once

#include <string>
#include <vector>

#include "persist/project_library.h"
#include "ui/dialog_ids.h"

namespace hv {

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
