// The project library browser (project_browser.h).
//
// Contents: controls / events / commands / the dialog
#include "editors/library/project_browser.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/draw_utils.h"
#include "core/requests.h"
#include "persist/file_checks.h"
#include "persist/file_commands.h"
#include "persist/file_dialogs.h"
#include "persist/library_browser.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "persist/project_paths.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"
#include "viewport/view_state.h"

namespace hv {

namespace {

// Runs the project library as a modal window with a thumbnail sheet, folder rows and action
// buttons. ShowProjectBrowser sizes and opens the host, builds the controls, scans the folder and
// loops, while HandleMessage passes gadget commands to HandleProjectBrowserCommand until Close
// returns false. The handlers share the ProjectBrowser record, with its selection, count and
// scroll position, and the g_library wiring that the common folder helpers work on. Opening or
// merging a project raises ToolOverlaysOff, which ShowProjectBrowser reads after the loop to
// decide whether the running mode must refresh.
constexpr int BrowserSection = 269;

// Texts 1..9 of the section, kept while the browser is open: other texts
// are read in between (the file commands, the questions).
std::array<std::string, 10> g_texts;
std::array<int, 5> g_actions{};  // Open, Merge, Save, Save selection, Delete
// Declared ahead because the initialiser of g_library takes its address.
void UpdateActionButtons();
LibraryBrowserWiring g_library = WireLibraryBrowser(LibraryProjects, ProjectBrowser, ProjectLibrarySubfolder,
                                                    ScanProjectLibrary, UpdateActionButtons);

// ---- Controls -------------------------------------------------------------------

void UpdateActionButtons() {
  // Ids are 0 before the controls exist and after the dialog has closed, so a call at such a time
  // changes nothing.
  for (int id : g_actions)
    if (id != 0) SetGadgetEnabled(id, ProjectBrowser.Count > 0 ? 1 : 0);
}

void Repaint() { RepaintThumbnailSheet(ProjectBrowser); }

void Rescan() { RescanLibraryBrowser(g_library); }

// Stacks the sheet, the folder rows, three rows of action buttons and Close from the top down.
// ShowProjectBrowser adds up the same heights in content before the window opens, so a changed gap
// or row here must be changed there as well.
void BuildProjectBrowserControls(int width, int frameWidth, int frameHeight) {
  const WindowId window = DialogHostWindow;
  const int lh = UiLineHeight;
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth) + 2;
  ThumbnailSheetEvents events;
  events.captions = &BrowserItemNames;
  // The item passed in is ignored: OpenBrowserProject works from ProjectBrowser.Selected.
  events.activate = [](int) { OpenBrowserProject(MenuItemOpen); };
  events.takesFocus = true;
  CreateThumbnailSheet(ProjectBrowser, window, "dProjectThumbFrame", "dProjectThumbScroll",
                       {4, 4, frameWidth, frameHeight, 4 + frameWidth, 4, scrollWidth, frameHeight}, events);

  int y = frameHeight + 10;
  CreateLibraryBrowserFolderRows(g_library, window, {4, width - 8, BrowserChooseFolder, BrowserRecentFolders},
                                 {g_texts[2], g_texts[3], g_texts[4]}, "ComboProjectVBpath", y);

  y += 2;
  // Two columns with a gap of 4: for a width of 300, half is 144, the columns start at 4 and 152,
  // and the right one ends at 296, 4 short of the width.
  const int half = (width - 12) / 2;
  const int bh = lh + 8;
  const std::array<std::array<int, 3>, 5> places = {{
      {BrowserOpen, 0, 0}, {BrowserSave, 1, 0}, {BrowserMerge, 0, 1}, {BrowserSaveSelection, 1, 1},
      {BrowserDelete, 0, 2}}};
  // Runs parallel to places, entry by entry: the second place is Save and takes text 7, the third
  // is Merge and takes text 6.
  const std::array<int, 5> captionOf = {5, 7, 6, 8, 9};
  for (std::size_t n = 0; n < places.size(); ++n) {
    const int x = 4 + places[n][1] * (half + 4);
    const int id = CreateButtonGadget(window, places[n][0], x, y + places[n][2] * (bh + 4), half, bh,
                                      g_texts[std::size_t(captionOf[n])], ButtonStylePush, 0, "", "");
    g_actions[n] = id;
  }
  y += 3 * (bh + 4) + 6;
  LoadLanguageSection(130, 1, 1);
  CreateButtonGadget(window, BrowserClose, 4, y, width - 8, bh, LanguageTexts[1], ButtonStyleDefault, 0, "",
                     "");
}

bool HandleMessage(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  return HandleProjectBrowserCommand(command);
}

void ChooseProjectLibraryFolder() {
  // The folder chooser starts in the library folder; the last path of the
  // file dialogs is left as it was.
  const std::string previous = LastDialogPath;
  LastDialogPath = LibraryBrowsers[LibraryProjects].Folder;
  LoadLanguageSection(270, 1, 1);
  ChooseLibraryBrowserFolder(g_library, DialogHostWindow, LanguageTexts[1]);
  LastDialogPath = previous;
}

// Gives the shared helper the argument-free form that the ProjectLibraryFolderChanged hook is
// called with; the hook is set only while the browser is open.
void FolderChanged() { LibraryBrowserFolderChanged(g_library); }

}  // namespace

// ---- Events --------------------------------------------------------------------------

void UpdateProjectBrowserScroll() { UpdateThumbnailBrowserScroll(ProjectBrowser); }

void dProjectThumbFrame_MouseDown(int button, int shift, float x, float y) {
  ThumbnailSheetMouseDown(ProjectBrowser, button, shift, x, y);
}

void dProjectThumbFrame_MouseDblClick(int button, int, float x, float y) {
  ThumbnailSheetDoubleClick(ProjectBrowser, button, x, y);
}

void dProjectThumbFrame_MouseWheel(int delta) { ThumbnailSheetWheel(ProjectBrowser, delta); }

void ComboProjectVBpath_Click() {
  const WindowId combo = g_library.rows.subFolderCombo;
  if (combo == 0) return;
  // The entry "/" or an empty text selects no sub-folder; any other entry gets a closing slash, so
  // "Cars" becomes "Cars/".
  const std::string text = ItemText(combo, SelectedIndex(combo));
  ChooseLibraryBrowserSubFolder(g_library, text == "/" || text.empty() ? "" : text + "/");
}

// ---- Commands ---------------------------------------------------------------------------

void OpenBrowserProject(int command) {
  const std::string path = ProjectItemPath(ProjectBrowser.Selected);
  if (path.empty()) return;
  CurrentFilePath = path;
  if (ValidateFilePath(path, false, false) != 1) return;
  // The running mode's overlays belong to the scene before: none are drawn
  // over the views until the mode has refreshed itself for the new one.
  ToolOverlaysOff = 1;
  StartFile = path;
  // Raised only around RunFileCommand, with StartFile holding the path. Left raised, it would
  // still be in force for later file commands.
  DirectOpen = 255;
  RunFileCommand(command);
  DirectOpen = 0;
}

bool HandleProjectBrowserCommand(int command) {
  ThumbnailBrowserRecord& browser = ProjectBrowser;
  switch (command) {
    case BrowserChooseFolder: ChooseProjectLibraryFolder(); break;
    case BrowserRecentFolders: ShowLibraryBrowserRecentFolders(g_library, DialogHostWindow); break;
    case BrowserOpen: OpenBrowserProject(MenuItemOpen); break;
    case BrowserMerge: OpenBrowserProject(MenuItemMerge); break;
    case BrowserSave:
    case BrowserSaveSelection: {
      RunFileCommand(command == BrowserSave ? MenuItemSave : MenuItemSaveSelection);
      // Without a saved path there is no item to look for, and the sheet stays as it is.
      if (LastSavedProjectPath.empty()) break;
      // The scan has to come before the search, since item numbers refer to the freshly read list.
      // If the project was saved outside the folder shown, no path matches and the selected number
      // stays.
      ScanProjectLibrary();
      for (int item = 1; item <= browser.Count; ++item)
        if (ProjectItemPath(item) == LastSavedProjectPath) browser.Selected = item;
      // Keeps the division below from dividing by zero.
      const int columns = std::max(browser.Columns, 1);
      // Scrolls so that the selected item's row is the last one visible, or to the top if it fits
      // there. With 3 columns and 6 rows, item 20 lies in row (20 + 2) / 3 = 7, so FirstRow
      // becomes 1; item 5 lies in row 2 and gives 0.
      browser.FirstRow = std::max(0, (browser.Selected + columns - 1) / columns - browser.Rows);
      UpdateActionButtons();
      UpdateProjectBrowserScroll();
      Repaint();
      break;
    }
    case BrowserDelete: {
      const int item = browser.Selected;
      const std::string path = ProjectItemPath(item);
      // A file that is already gone skips the question and goes straight to the rescan, whereas
      // any answer but Yes leaves the case without one.
      if (!path.empty() && FileExists(path)) {
        LoadLanguageSection(254, 1, 2);
        const std::string question =
            LanguageTexts[1] + BrowserItemNames[std::size_t(item - 1)] + ".qzo" + LanguageTexts[2];
        if (QuestionBox(question, ProgramTitleText, QuestionYesNo, IconExclamation, 1) != AnswerYes) break;
        // Items count from 1, so deleting item 5 selects item 4 and deleting item 1 keeps 1. After
        // a failed deletion the selection stays, but the folder is still rescanned.
        if (DeleteProjectItem(item)) browser.Selected = std::max(1, item - 1);
      }
      Rescan();
      break;
    }
    case BrowserClose: return false;
    default: break;
  }
  return true;
}

// ---- The dialog -------------------------------------------------------------------------

void ShowProjectBrowser() {
  LoadLanguageSection(BrowserSection, 1, 9);
  for (int n = 1; n <= 9; ++n) g_texts[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  ThumbnailBrowserRecord& browser = ProjectBrowser;
  const LibraryBrowser& library = LibraryBrowsers[LibraryProjects];
  // Sizes that are zero or negative fall back to cells of 80 by 60 and six visible rows.
  browser.CellWidth = library.ThumbnailWidth > 0 ? library.ThumbnailWidth : 80;
  browser.CellHeight = library.ThumbnailHeight > 0 ? library.ThumbnailHeight : 60;
  browser.Rows = library.VisibleRows > 0 ? library.VisibleRows : 6;
  browser.Columns = 3;
  const int lh = UiLineHeight;
  // Each cell takes 10 extra units across, and its height adds a text line and 7: three cells of
  // 80 make a frame 280 wide.
  const int frameWidth = browser.Columns * (browser.CellWidth + 10) + 10;
  const int frameHeight = browser.Rows * (browser.CellHeight + lh + 7) + 10;
  const int width = frameWidth + GetSystemMetric(MetricVScrollWidth) + 2 + 8;
  const int bh = lh + 8;
  // The folder rows: 28 + 4, then the sub-folder row of lh + 14.
  const int content = frameHeight + 10 + 32 + lh + 14 + 2 + 3 * (bh + 4) + 6 + bh + 6;
  const int caption = DialogCaptionAndFrameHeight();
  RegisterDialogHandlers(ProjectBrowserDialogId, {.menu = SelectRecentProjectFolder});
  if (OpenDialogHost(DialogHostWindow, ProjectBrowserDialogId, g_texts[1], width + 6,
                                      content + caption, MainWindowNumber) == 0)
    return;
  // Cleared once the window is open, so that a value other than 0 after the loop can be taken to
  // mean that a project was opened or merged.
  ToolOverlaysOff = 0;
  g_library.open = true;
  BuildProjectBrowserControls(width, frameWidth, frameHeight);
  ProjectLibraryFolderChanged = FolderChanged;
  Rescan();
  SetFocus(browser.Window);
  RunDialogHostLoop(DialogHostWindow, ProjectBrowserHelpContext, HandleMessage);
  // The hook goes before the library is closed, so that no folder change can reach a browser that
  // is being taken down.
  ProjectLibraryFolderChanged = nullptr;
  CloseLibraryBrowser(g_library);
  g_actions.fill(0);
  CloseDialogHost(DialogHostWindow, ProjectBrowserDialogId, MainWindowNumber);
  if (ToolOverlaysOff != 0) {
    // The running mode refreshes itself for the scene opened or merged here.
    ToolOverlaysOff = 0;
    ModeRefreshRequest = 1;
    DropRefreshRequest = 255;
  }
}

}  // namespace hv
