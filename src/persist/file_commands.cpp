// The file commands (file_commands.h).
//
// Contents: extensions / the project's path / open and merge / save /
// the commands

#include "persist/file_commands.h"

#include <algorithm>
#include <cctype>

#include "core/requests.h"
#include "core/scene.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/hooks.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "persist/project_paths.h"
#include "persist/settings_file.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/window.h"
#include "render/render_control.h"
#include "ui/dialog_ids.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

// ---- Extensions ------------------------------------------------------------------

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

FileAction OpenActionOfPath(const std::string& path) {
  const std::string last = Upper(path.size() <= 3 ? path : path.substr(path.size() - 3));
  if (last == "QZO") return FileActionProject;
  if (last == "DXF") return FileActionDxf;
  if (last == "RAW") return FileActionRaw;
  if (last == "3DS") return FileAction3ds;
  if (last == "OBJ") return FileActionObj;
  return FileActionNone;
}

FileAction SaveActionOfPath(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return FileActionNone;
  const std::string e = Upper(name.substr(dot + 1));
  if (e == "QZO") return FileActionProject;
  if (e == "DXF") return FileActionDxf;
  if (e == "RAW") return FileActionRaw;
  if (e == "STL") return FileActionStl;
  if (e == "3DS") return FileAction3ds;
  if (e == "WRL") return FileActionVrml;
  if (e == "OBJ") return FileActionObj;
  if (e == "X") return FileActionDirectX;
  return FileActionNone;
}

// ---- The project's path ---------------------------------------------------------------

void AdoptProjectPath(const std::string& path) {
  if (PersistHookTable.addRecentFile) PersistHookTable.addRecentFile(path);
  ProjectHasName = 255;
  ProjectPath = path;
  ProjectName = FileNameOf(path);
  if (PersistHookTable.updateTitle) PersistHookTable.updateTitle();
  SaveSettingsFile(0);
}

bool AnyObjectShownInGroup() {
  const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  for (int object = 1; object <= ObjectCount; ++object)
    if (ObjectShownInGroup[std::size_t(object)][std::size_t(group)] == 1) return true;
  return false;
}

// ---- Open and merge ---------------------------------------------------------------------

namespace {

bool GivenPath() { return DirectOpen != 0 || StartFilePresent != 0; }

// The question before a changed scene is replaced; false when the user
// keeps the scene.
bool MayDiscardChanges() {
  if (!SceneModified) return true;
  LoadLanguageSection(279, 1, 2);
  // The question has to be seen over a render window that covers the main
  // window.
  if (RenderWindowOpen && FormExists(RenderWindowNumber) && !FormIsMinimised(RenderWindowNumber))
    ShowForm(RenderWindowNumber, ShowMinimised);
  const std::string text = LanguageTexts[1] + "'" + ProjectName + "' \r" + LanguageTexts[2];
  return QuestionBox(text, ProgramTitleText, QuestionYesNo, IconExclamation, 2) == AnswerYes;
}

// The path of an open or merge: the given one, or the dialog's. True when
// it names an existing file that may be read.
bool ChooseFileToRead(int titleSection) {
  if (GivenPath()) {
    CurrentFilePath = StartFile;
  } else {
    LoadLanguageSection(titleSection, 1, 1);
    ShowOpenProjectDialog(MainWindowNumber, LanguageTexts[1]);
  }
  if (ValidateFilePath(CurrentFilePath, false, false) != 1) return false;
  if (!FileExists(CurrentFilePath)) {
    // A recent, dropped or command-line file that has gone.
    ReportFileError();
    return false;
  }
  return true;
}

// The importer of a mesh format; false for a path of no known format.
bool RunImporter(FileAction action) {
  if (!PersistHookTable.runImporter || !PersistHookTable.runImporter(action)) return false;
  // The scene's project file is no longer what the scene holds.
  SaveNeedsFileName = 255;
  return true;
}

void OpenFile() {
  if (!MayDiscardChanges()) {
    CurrentFilePath.clear();
    return;
  }
  ReplaceScene = 255;
  if (!ChooseFileToRead(95)) return;
  const std::string path = CurrentFilePath;
  const FileAction action = OpenActionOfPath(path);
  if (action == FileActionProject) {
    ReadProjectFile();
    // The list, the name and the title follow the file only once it is the
    // scene: a refused file keeps the old scene and its name.
    if (LastProjectReadOk) AdoptProjectPath(path);
    return;
  }
  // A mesh file likewise names the scene once its objects replaced it (a
  // refused or cancelled import keeps the old scene and its name); the
  // next save still asks for a project file's name.
  ImportReplacedScene = 0;
  if (RunImporter(action) && ImportReplacedScene) AdoptProjectPath(path);
  ImportReplacedScene = 0;
}

void MergeFile() {
  if (!ChooseFileToRead(96)) return;
  if (OpenActionOfPath(CurrentFilePath) == FileActionProject) {
    LoadLanguageSection(101, 1, 9);  // the texts of the merge options
    ReadProjectFile();
    return;
  }
  RunImporter(OpenActionOfPath(CurrentFilePath));
}

// ---- Save ----------------------------------------------------------------------------------

bool RunExporter(FileAction action, int mode) {
  if (!PersistHookTable.runExporter || !PersistHookTable.runExporter(action, mode)) return false;
  // The scene's own project file is no longer the file written last.
  SaveNeedsFileName = 255;
  return true;
}

void SaveFile(int mode) {
  LoadLanguageSection(94, 1, 1);
  const std::string title = LanguageTexts[1];
  if (CurrentDialogId == ProjectBrowserDialogId) {
    ShowSaveProjectDialog(FormExists(DialogHostWindow) ? DialogHostWindow : MainWindowNumber, title);
  } else if (RecentProjects[0].empty() || SaveNeedsFileName) {
    ShowSaveAsDialog(MainWindowNumber, title);
  } else {
    CurrentFilePath = RecentProjects[0];
  }
  const std::string path = CurrentFilePath;
  if (ValidateFilePath(path, true, false) != 1 || FileNameOf(path).find('.') == std::string::npos) {
    LastSavedProjectPath.clear();
    return;
  }
  const FileAction action = SaveActionOfPath(path);
  if (action != FileActionProject) {
    LastSavedProjectPath.clear();
    RunExporter(action, mode);
    return;
  }
  WriteProjectFile(mode);
  const bool written = LastUndoFileSize > 0;
  if (!written) {
    // The writer reported why; the old file, the list and the title stay.
    LastSavedProjectPath.clear();
    return;
  }
  if (mode == 1) {
    AdoptProjectPath(path);
  } else {
    // A selection is not the scene: the next Save asks for a name.
    SaveNeedsFileName = 255;
  }
}

}  // namespace

// ---- The commands ----------------------------------------------------------------------------

void RunFileCommand(int itemId) {
  const std::uint8_t replaceBefore = ReplaceScene;
  ReplaceScene = 0;
  if (itemId == MenuItemOpen) {
    OpenFile();
    return;  // the open command leaves ReplaceScene set
  }
  if (itemId == MenuItemMerge) MergeFile();
  else if (itemId == MenuItemSave || itemId == MenuItemSaveAs) SaveFile(1);
  else if (itemId == MenuItemSaveSelection) SaveFile(2);
  // The undo history reads its snapshots as the whole scene again.
  ReplaceScene = replaceBefore;
}

void OpenDroppedFile(const std::string& path) {
  StartFile = path.substr(0, std::size_t(MaxDroppedPathLength));
  DirectOpen = 255;
  RunFileCommand(MenuItemOpen);
  DirectOpen = 0;
  DropRefreshRequest = 255;
}

}  // namespace hv
