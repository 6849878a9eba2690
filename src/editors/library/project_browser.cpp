// The project library browser (project_browser.h).
//
// Contents: controls / painting / events / commands / the dialog
#include "editors/library/project_browser.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/draw_utils.h"
#include "core/requests.h"
#include "persist/file_checks.h"
#include "persist/file_commands.h"
#include "persist/file_dialogs.h"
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

constexpr int BrowserSection = 269;
constexpr int ScrollPage = 5;

// Texts 1..9 of the section, kept while the browser is open: other texts
// are read in between (the file commands, the questions).
std::array<std::string, 10> g_texts;
WindowId g_scroll = 0, g_combo = 0;
int g_pathText = 0, g_recentButton = 0;
std::array<int, 5> g_actions{};  // Open, Merge, Save, Save selection, Delete
int g_recentX = 0, g_recentBottom = 0, g_pathWidth = 0;

// ---- Controls -------------------------------------------------------------------

void UpdateActionButtons() {
  for (int id : g_actions)
    if (id != 0) SetGadgetEnabled(id, ProjectBrowser.Count > 0 ? 1 : 0);
}

void UpdatePathText() {
  if (g_pathText != 0) SetTextGadgetTextFitted(g_pathText, LibraryBrowsers[LibraryProjects].Folder, 1);
}

void FillProjectFolderCombo() {
  if (g_combo == 0) return;
  ClearItems(g_combo);
  AddItem(g_combo, "/");
  int selected = 0;
  const std::string root = ProjectBrowserFolder().substr(0, ProjectBrowserFolder().size() -
                                                            ProjectLibrarySubfolder.size());
  int index = 0;
  for (const std::string& folder : ListFolder(root, "*", true)) {
    AddItem(g_combo, folder);
    ++index;
    if (folder + "/" == ProjectLibrarySubfolder) selected = index;
  }
  if (selected == 0) ProjectLibrarySubfolder.clear();
  SetSelectedIndex(g_combo, selected);
}

void Repaint() {
  if (ProjectBrowser.Window != 0) Invalidate(ProjectBrowser.Window);
}

void Rescan() {
  SetMousePointer(PointerBusy);
  ScanProjectLibrary();
  SetMousePointer(PointerNormal);
  UpdateActionButtons();
  UpdateProjectBrowserScroll();
  Repaint();
}

// ---- Painting ----------------------------------------------------------------------

void PaintSheet() { PaintThumbnailSheet(ProjectBrowser, BrowserItemNames); }

void BuildProjectBrowserControls(int width, int frameWidth, int frameHeight) {
  const WindowId window = DialogHostWindow;
  const int lh = UiLineHeight;
  ControlEvents frame;
  frame.paint = [](const RectI&) { PaintSheet(); };
  frame.mouseDown = dProjectThumbFrame_MouseDown;
  frame.doubleClick = dProjectThumbFrame_MouseDblClick;
  frame.mouseWheel = [](int, int delta, float, float) { dProjectThumbFrame_MouseWheel(delta); };
  ProjectBrowser.Window =
      CreateControl(window, ControlSurface, "dProjectThumbFrame", 0, 4, 4, frameWidth, frameHeight, ControlBorder);
  SetControlEvents(ProjectBrowser.Window, frame);
  SetSurfaceBackground(ProjectBrowser.Window, UiFaceRgb);
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth) + 2;
  g_scroll = CreateControl(window, ControlVScroll, "dProjectThumbScroll", 0, 4 + frameWidth, 4, scrollWidth,
                           frameHeight, 0);
  ControlEvents scroll;
  auto follow = [](int value) {
    if (value == ProjectBrowser.FirstRow) return;
    ProjectBrowser.FirstRow = value;
    Repaint();
  };
  scroll.scrolling = follow;
  scroll.scroll = [follow](int value) {
    follow(value);
    SetFocus(ProjectBrowser.Window);
  };
  SetControlEvents(g_scroll, scroll);

  int y = frameHeight + 10;
  const int button = CreateButtonGadget(window, BrowserChooseFolder, 4, y, 28, 28, "", ButtonStyleImage, 0,
                                        "b35.bmp", "db35.bmp");
  if (button != 0) GadgetTooltip[button] = g_texts[2];
  g_recentButton = CreateButtonGadget(window, BrowserRecentFolders, 34, y, 13, 28, "", ButtonStyleImage, 0,
                                      "b41.bmp", "db41.bmp");
  if (g_recentButton != 0) GadgetTooltip[g_recentButton] = g_texts[3];
  g_recentX = 34;
  g_recentBottom = y + 28;
  g_pathWidth = width - 56;
  g_pathText = CreateTextGadget(window, 52, y + 14 - lh / 2, "");
  // The path is shortened in the middle to the room right of the buttons.
  if (g_pathText != 0) GadgetRight[g_pathText] = std::int16_t(52 + g_pathWidth);
  UpdatePathText();

  y += 36;
  CreateTextGadget(window, 4, y + 3, g_texts[4]);
  const int labelWidth = GetGadgetTextWidth(window, g_texts[4]);
  g_combo = CreateControl(window, ControlCombo, "ComboProjectVBpath", 0, 4 + labelWidth, y,
                          width - 8 - labelWidth, lh + 8, 0);
  SetComboListHeight(g_combo, 6);
  ControlEvents combo;
  combo.click = ComboProjectVBpath_Click;
  SetControlEvents(g_combo, combo);

  y += lh + 16;
  const int half = (width - 12) / 2;
  const int bh = lh + 8;
  const std::array<std::array<int, 3>, 5> places = {{
      {BrowserOpen, 0, 0}, {BrowserSave, 1, 0}, {BrowserMerge, 0, 1}, {BrowserSaveSelection, 1, 1},
      {BrowserDelete, 0, 2}}};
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

void ShowRecentPathsMenu(int kind) {
  const MenuHandle menu = CreatePopupMenu();
  for (int row = 0; row < RecentLibraryFolderCount[std::size_t(kind)] && row < RecentLibraryFolderSlots; ++row)
    AppendMenu(menu, MenuString, Handle(row), RecentLibraryFolders[std::size_t(kind)][std::size_t(row)]);
  const PointI at = ClientToScreen(DialogHostWindow, PointI{g_recentX, g_recentBottom});
  // The choice comes back here (0 for none, which is also row 0, the folder
  // shown already).
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand | TrackNoNotify, at.x, at.y,
                                    DialogHostWindow);
  DestroyMenu(menu);
  if (chosen > 0) SelectRecentProjectFolder(chosen);
}

void ChooseProjectLibraryFolder() {
  const std::string previous = LastDialogPath;
  LastDialogPath = LibraryBrowsers[LibraryProjects].Folder;
  LoadLanguageSection(270, 1, 1);
  const std::string chosen = FolderDialog(DialogHostWindow, LanguageTexts[1], LastDialogPath);
  LastDialogPath = previous;
  if (chosen.empty() || !FolderExists(chosen)) return;
  std::string folder = chosen;
  if (folder.back() != '/') folder += '/';
  SetProjectLibraryFolder(folder);
}

void FolderChanged() {
  ProjectBrowser.FirstRow = 0;
  ProjectBrowser.Selected = 1;
  UpdatePathText();
  FillProjectFolderCombo();
  Rescan();
}

}  // namespace

// ---- Events --------------------------------------------------------------------------

void UpdateProjectBrowserScroll() { UpdateThumbnailBrowserScroll(ProjectBrowser, g_scroll, ScrollPage); }

void dProjectThumbFrame_MouseDown(int button, int, float x, float y) {
  if (ProjectBrowser.Window != 0) SetFocus(ProjectBrowser.Window);
  if (button != 1) return;
  const int item = BrowserItemAt(ProjectBrowser, x, y, UiLineHeight);
  if (item == 0) return;
  ProjectBrowser.Selected = item;
  Repaint();
}

void dProjectThumbFrame_MouseDblClick(int, int, float x, float y) {
  const int item = BrowserItemAt(ProjectBrowser, x, y, UiLineHeight);
  if (item != 0) {
    ProjectBrowser.Selected = item;
    Repaint();
    OpenBrowserProject(MenuItemOpen);
  }
  if (ProjectBrowser.Window != 0) SetFocus(ProjectBrowser.Window);
}

void dProjectThumbFrame_MouseWheel(int delta) {
  if (!ScrollBrowserByWheel(ProjectBrowser, delta)) return;
  Repaint();
  if (g_scroll != 0) SetScrollValue(g_scroll, ProjectBrowser.FirstRow);
}

void ComboProjectVBpath_Click() {
  if (g_combo == 0) return;
  const std::string text = ItemText(g_combo, SelectedIndex(g_combo));
  ProjectLibrarySubfolder = text == "/" || text.empty() ? "" : text + "/";
  ProjectBrowser.Selected = 1;
  ProjectBrowser.FirstRow = 0;
  Rescan();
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
  DirectOpen = 255;
  RunFileCommand(command);
  DirectOpen = 0;
}

bool HandleProjectBrowserCommand(int command) {
  ThumbnailBrowserRecord& browser = ProjectBrowser;
  switch (command) {
    case BrowserChooseFolder: ChooseProjectLibraryFolder(); break;
    case BrowserRecentFolders: ShowRecentPathsMenu(LibraryProjects); break;
    case BrowserOpen: OpenBrowserProject(MenuItemOpen); break;
    case BrowserMerge: OpenBrowserProject(MenuItemMerge); break;
    case BrowserSave:
    case BrowserSaveSelection: {
      RunFileCommand(command == BrowserSave ? MenuItemSave : MenuItemSaveSelection);
      if (LastSavedProjectPath.empty()) break;
      ScanProjectLibrary();
      for (int item = 1; item <= browser.Count; ++item)
        if (ProjectItemPath(item) == LastSavedProjectPath) browser.Selected = item;
      const int columns = std::max(browser.Columns, 1);
      browser.FirstRow = std::max(0, (browser.Selected + columns - 1) / columns - browser.Rows);
      UpdateActionButtons();
      UpdateProjectBrowserScroll();
      Repaint();
      break;
    }
    case BrowserDelete: {
      const int item = browser.Selected;
      const std::string path = ProjectItemPath(item);
      if (!path.empty() && FileExists(path)) {
        LoadLanguageSection(254, 1, 2);
        const std::string question =
            LanguageTexts[1] + BrowserItemNames[std::size_t(item - 1)] + ".qzo" + LanguageTexts[2];
        if (QuestionBox(question, ProgramTitleText, QuestionYesNo, IconExclamation, 1) != AnswerYes) break;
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
  browser.CellWidth = library.ThumbnailWidth > 0 ? library.ThumbnailWidth : 80;
  browser.CellHeight = library.ThumbnailHeight > 0 ? library.ThumbnailHeight : 60;
  browser.Rows = library.VisibleRows > 0 ? library.VisibleRows : 6;
  browser.Columns = 3;
  const int lh = UiLineHeight;
  const int frameWidth = browser.Columns * (browser.CellWidth + 10) + 10;
  const int frameHeight = browser.Rows * (browser.CellHeight + lh + 7) + 10;
  const int width = frameWidth + GetSystemMetric(MetricVScrollWidth) + 2 + 8;
  const int bh = lh + 8;
  const int content = frameHeight + 10 + 36 + lh + 16 + 3 * (bh + 4) + 6 + bh + 6;
  const int caption = DialogCaptionAndFrameHeight();
  RegisterDialogHandlers(ProjectBrowserDialogId, {.menu = SelectRecentProjectFolder});
  if (OpenDialogHost(DialogHostWindow, ProjectBrowserDialogId, g_texts[1], width + 6,
                                      content + caption, MainWindowNumber) == 0)
    return;
  ToolOverlaysOff = 0;
  BuildProjectBrowserControls(width, frameWidth, frameHeight);
  FillProjectFolderCombo();
  ProjectLibraryFolderChanged = FolderChanged;
  Rescan();
  SetFocus(browser.Window);
  RunDialogHostLoop(DialogHostWindow, ProjectBrowserHelpContext, HandleMessage);
  ProjectLibraryFolderChanged = nullptr;
  if (g_scroll != 0) DestroyControl(g_scroll);
  if (g_combo != 0) DestroyControl(g_combo);
  if (browser.Window != 0) DestroyControl(browser.Window);
  g_scroll = g_combo = 0;
  browser.Window = 0;
  g_pathText = g_recentButton = 0;
  g_actions.fill(0);
  browser.Sheet.clear();
  browser.Sheet.shrink_to_fit();
  CloseDialogHost(DialogHostWindow, ProjectBrowserDialogId, MainWindowNumber);
  if (ToolOverlaysOff != 0) {
    // The running mode refreshes itself for the scene opened or merged here.
    ToolOverlaysOff = 0;
    ModeRefreshRequest = 1;
    DropRefreshRequest = 255;
  }
}

}  // namespace hv
