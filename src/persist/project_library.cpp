// The project library: folders, scan, thumbnails and geometry
// (project_library.h).
#include "persist/project_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/settings_file.h"
#include "persist/tagged_text.h"
#include "core/draw_utils.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/menus.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Finds the project files of a library folder and turns them into a list of names and a sheet of
// thumbnails, and handles changing that folder and deleting from it. A scan fills two parallel
// lists and the browser record's count, then opens each file through the shared data-file reader
// and copies its thumbnail rows into the sheet. Items are 1-based positions in those lists, so one
// is meaningful only until the next scan. Folder changes update the current folder and its recent
// list, then save the settings; deletions of every kind end in the same file check.
bool IsProjectName(const std::string& name) {
  return name.size() >= 4 && LowerCaseOf(name.substr(name.size() - 4)) == ".qzo";
}

// Reads the header and the lines up to the thumbnail; copies it into the
// cell when it has the cell's size. Throws on a cut-short or broken file.
bool CopyThumbnail(ThumbnailBrowserRecord& browser, int item) {
  // The 18 bytes are the 16 of the magic and the 2 skipped after it, so a shorter file is turned
  // down before anything is read.
  if (DataBytesLeft() < 18) return false;
  char magic[16];
  ReadBlockBytes(magic, 16);
  SkipFileBytes(2);
  if (std::none_of(ProjectMagics.begin(), ProjectMagics.end(),
                   [&](const char* m) { return std::memcmp(magic, m, 16) == 0; }))
    return false;
  if (ReadLineView() != "VERSION") return false;
  const double version = ReadRealLine();
  if (ReadLineView() != "DATE") return false;
  ReadLineView();
  if (ReadLineView() != "OBJECTS") return false;
  ReadLineView();
  if (ReadLineView() != "POINTS") return false;
  ReadLineView();
  // Tested only after the fixed header lines have been consumed in their order. Written as a
  // negation, it also rejects a version that is not a number.
  if (!(version >= 10)) return false;
  for (;;) {
    const std::string line(ReadLineView());
    if (line == ">EOF" || line == ">SETTING") return false;
    if (line == ">THUMBNAIL_RGB") {
      std::int32_t width = 0, height = 0;
      ReadIntPairLine(width, height);
      // The pixels go into the sheet unscaled, so a thumbnail of another size would spill into
      // neighbouring cells or leave part of its own unfilled.
      if (width != browser.CellWidth || height != browser.CellHeight) return false;
      // Items count from 1, row by row: with four cells per row, item 6 lands in column 1, row 1.
      const int column = (item - 1) % SheetCellsPerRow, row = (item - 1) / SheetCellsPerRow;
      const std::size_t stride = std::size_t(browser.SheetWidth) * 3;
      // The thumbnail's rows lie together in the file but a whole sheet row apart in memory, so
      // each is read separately to its own offset.
      for (int y = 0; y < height; ++y)
        ReadBlockBytes(browser.Sheet.data() + std::size_t(row * height + y) * stride +
                           std::size_t(column * width) * 3,
                       std::size_t(width) * 3);
      return true;
    }
    // A block's contents are passed over as a unit, so that its data is not taken for marker
    // lines.
    if (const BlockType type = BlockTypeOfLine(line); type != BlockType::None) SkipTypedBlock(type);
  }
}

}  // namespace

// ---- Scan ------------------------------------------------------------------------

std::string ProjectBrowserFolder() {
  std::string root = LibraryBrowsers[LibraryProjects].Folder;
  // An empty library folder stays empty rather than becoming "/", which would point at the root of
  // the file system.
  if (!root.empty() && root.back() != '/') root += '/';
  return root + ProjectLibrarySubfolder;
}

std::string ProjectItemPath(int item) {
  if (item < 1 || item > ProjectBrowser.Count || std::size_t(item) > BrowserItemFiles.size()) return "";
  return ProjectBrowserFolder() + BrowserItemFiles[std::size_t(item - 1)];
}

bool ReadBrowserThumbnail(ThumbnailBrowserRecord& browser, const std::string& path, const std::string* bytes,
                          int item) {
  if (item < 1 || item > browser.Count) return false;
  // A sheet too small for its stated size is left untouched: neither the thumbnail nor the plain
  // fill is written.
  if (browser.Sheet.size() < std::size_t(browser.SheetWidth) * std::size_t(browser.SheetHeight) * 3) return false;
  bool copied = false;
  int error = 0;
  // A file of the folder is outside input: a broken one gets the plain
  // field, and the own-file state is left as the scan found it.
  bool opened = false;
  // The reader holds one open file at a time. While another is open nothing is read here and the
  // cell gets the plain colour; otherwise given bytes win over the path.
  if (!DataFileOpen && bytes != nullptr) {
    OpenDataMemoryForReading(std::string_view(*bytes));
    opened = true;
  } else if (!DataFileOpen && FileExists(path)) {
    opened = LoadDataFileForReading(path, &error);
  }
  if (opened) {
    const std::uint8_t undoMode = UndoMode;
    const double fileVersion = FileVersion;
    UndoMode = 0;
    // The flag is set only when CopyThumbnail returns, so a failure halfway leaves it false and
    // the fill below covers the rows already copied.
    CatchFileReadFailure([&] { copied = CopyThumbnail(browser, item); });
    CloseDataFile();
    UndoMode = undoMode;
    FileVersion = fileVersion;
  }
  if (!copied) FillBrowserCell(browser, item, UiShadowRgb);
  return copied;
}

bool ReadProjectThumbnail(const std::string& path, int item) {
  return ReadBrowserThumbnail(ProjectBrowser, path, nullptr, item);
}

void ScanProjectLibrary() {
  ThumbnailBrowserRecord& browser = ProjectBrowser;
  const std::string folder = ProjectBrowserFolder();
  std::vector<std::string> files;
  for (std::string& name : ListFolder(folder, "*"))
    if (IsProjectName(name)) files.push_back(std::move(name));
  // Sorted by the shown name; equal shown names keep a stable order of the
  // real ones, so "A.qzo" and "a.qzo" stay two items.
  std::vector<std::pair<std::string, std::string>> items;
  // The lower-case name leads the pair and so decides the order: "B.qzo" and "a.qzo" sort as "a",
  // "b", each still carrying its name on disk.
  for (const std::string& file : files) items.emplace_back(LowerCaseOf(file.substr(0, file.size() - 4)), file);
  std::sort(items.begin(), items.end());
  BrowserItemNames.clear();
  BrowserItemFiles.clear();
  for (auto& [name, file] : items) {
    BrowserItemNames.push_back(name);
    BrowserItemFiles.push_back(file);
  }
  // Set before the thumbnails are read, because ProjectItemPath and ReadBrowserThumbnail both
  // refuse items above the count.
  browser.Count = std::int32_t(items.size());
  browser.Sheet.clear();
  browser.Sheet.shrink_to_fit();
  ResetBrowserSheet(browser);
  for (int item = 1; item <= browser.Count; ++item) ReadProjectThumbnail(ProjectItemPath(item), item);
  // An empty folder also gives 1, so the selection can exceed the count; code using it has to
  // check, as DeleteBrowserItemAfterQuestion does.
  if (browser.Count < browser.Selected) browser.Selected = 1;
}

// ---- Folders ------------------------------------------------------------------------

void PutRecentLibraryFolder(int kind, std::string folder) {
  if (kind < 0 || kind >= LibraryCount) return;
  auto& rows = RecentLibraryFolders[std::size_t(kind)];
  std::int32_t& count = RecentLibraryFolderCount[std::size_t(kind)];
  count = std::clamp(count, 0, RecentLibraryFolderSlots);
  int at = -1;
  for (int row = 0; row < count; ++row)
    if (rows[std::size_t(row)] == folder) at = row;
  if (at < 0) {
    // In a full list the count stays at 8 and the new folder takes over the last row, which drops
    // the oldest.
    count = std::min(count + 1, RecentLibraryFolderSlots);
    at = count - 1;
  }
  // Only the rows above the found one shift: putting C into A, B, C, D gives C, A, B, D.
  for (int row = at; row > 0; --row) rows[std::size_t(row)] = rows[std::size_t(row - 1)];
  rows[0] = folder;
}

bool SetProjectLibraryFolder(const std::string& folder) {
  if (folder.empty() || folder == LibraryBrowsers[LibraryProjects].Folder) return false;
  LibraryBrowsers[LibraryProjects].Folder = folder;
  PutRecentLibraryFolder(LibraryProjects, folder);
  // Cleared before the callback, since a rescan builds its path from the new folder and this
  // sub-folder.
  ProjectLibrarySubfolder.clear();
  if (ProjectLibraryFolderChanged) ProjectLibraryFolderChanged();
  SaveSettingsFile(0);
  return true;
}

void SelectRecentProjectFolder(int item) {
  if (item < 0 || item >= RecentLibraryFolderCount[LibraryProjects] || item >= RecentLibraryFolderSlots)
    return;
  // A copy: the rows shift under the folder as it moves to the top.
  const std::string folder = RecentLibraryFolders[LibraryProjects][std::size_t(item)];
  SetProjectLibraryFolder(folder);
}

bool DeleteProjectItem(int item) {
  const std::string path = ProjectItemPath(item);
  if (path.empty()) return false;
  return DeleteLibraryFile(path.substr(0, path.size() - FileNameOf(path).size()), FileNameOf(path));
}

bool DeleteLibraryFile(const std::string& folder, const std::string& file) {
  const std::string path = folder + file;
  std::error_code ec;
  const std::filesystem::path target(path);
  // symlink_status examines the link itself instead of its target, and comparing resolved folders
  // rejects a name that leads elsewhere, such as one with "../" in it.
  if (file.empty() || !FileExists(path) ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec)) ||
      std::filesystem::canonical(target.parent_path(), ec) != std::filesystem::canonical(folder, ec))
    return false;
  if (FileIsReadOnly(path)) {
    ReportReadOnlyFileNotDeleted(file);
    return false;
  }
  const int result = DeleteFile(path);
  if (result == 0) return true;
  if (result == FileAccessDenied) ReportAccessDenied();
  return false;
}

bool DeleteBrowserItemAfterQuestion(ThumbnailBrowserRecord& browser, const std::vector<std::string>& items,
                                    const std::string& folder, const std::string& extension,
                                    const std::string& before, const std::string& after,
                                    const std::vector<std::string>* files) {
  // A selection of 0 wraps to a huge index here, but the range test that follows returns before it
  // is used.
  const std::size_t at = std::size_t(browser.Selected - 1);
  if (browser.Selected < 1 || browser.Selected > browser.Count || at >= items.size() ||
      (files != nullptr && at >= files->size()))
    return true;
  const std::string shown = items[at] + extension;
  const std::string file = files != nullptr ? (*files)[at] : shown;
  if (!FileExists(folder + file)) return true;
  if (QuestionBox(before + shown + after, ProgramTitleText, QuestionYesNo, IconQuestion, 2) != AnswerYes) return false;
  // The name comes from the folder listing; still, only a regular file (not
  // a link) whose own folder is the library folder is ever deleted.
  if (DeleteLibraryFile(folder, file)) browser.Selected = std::max(1, browser.Selected - 1);
  // Also returned when the deletion failed; the selection then stays where it was.
  return true;
}

bool SetLibraryFolder(int kind, const std::string& folder) {
  // The kind indexes the table directly, so it must be 0 to 4. Unlike SetProjectLibraryFolder,
  // this neither clears the project sub-folder nor runs the browser's callback.
  if (folder.empty() || folder == LibraryBrowsers[std::size_t(kind)].Folder) return false;
  LibraryBrowsers[std::size_t(kind)].Folder = folder;
  PutRecentLibraryFolder(kind, folder);
  SaveSettingsFile(0);
  return true;
}

int ChooseRecentLibraryFolder(int kind, WindowId window, PointI screen) {
  const MenuHandle menu = CreatePopupMenu();
  // Commands are numbered from 1 because the pop-up returns 0 when nothing is chosen; command 3
  // becomes row 2 again at the end.
  for (int row = 0; row < RecentLibraryFolderCount[std::size_t(kind)] && row < RecentLibraryFolderSlots; ++row)
    AppendMenu(menu, MenuString, Handle(row + 1), RecentLibraryFolders[std::size_t(kind)][std::size_t(row)]);
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand | TrackNoNotify, screen.x, screen.y, window);
  DestroyMenu(menu);
  return chosen > 0 ? chosen - 1 : -1;
}

}  // namespace hv
