// The least form of the file commands (file_commands.h).
#include "persist/file_commands.h"

#include <string>

#include "app/defaults.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "core/scene.h"
#include "persist/file_checks.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/project_state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "ui/language.h"

namespace hv {

namespace {

const FileFilters ProjectFilters = {{"Halvestra projects", "*.qzo"}};

// The folder the dialogs start in: the program folder's start pattern
// without its "*.*".
std::string DialogStart() {
  std::string start = ProgramFolderPath;
  if (start.size() >= 3 && start.compare(start.size() - 3, 3, "*.*") == 0) start.resize(start.size() - 3);
  return start;
}

// The scene now belongs to the file at path.
void TakeProjectPath(const std::string& path) {
  ProjectPath = path;
  ProjectName = FileNameOf(path);
  ProjectHasName = 255;
  AddRecentFile(path);
  UpdateMainWindowTitle();
}

void OpenOrMerge(bool replace) {
  if (replace && SceneModified) {
    const std::string text = "The project '" + ProjectName + "' has changed.\rDiscard the changes?";
    if (QuestionBox(text, ProgramTitleText, QuestionYesNo, IconExclamation, 2) != AnswerYes) {
      CurrentFilePath.clear();
      return;
    }
  }
  std::string path = StartFilePresent ? StartFile
                                      : OpenFileDialog(MainFormNumber, "Open", ProjectFilters, DialogStart());
  CurrentFilePath = path;
  if (path.empty() || !ValidateFilePath(path, false, false)) return;
  ReplaceScene = replace ? 255 : 0;
  ReadProjectFile();
  ReplaceScene = 255;
  if (LastProjectReadOk && replace) TakeProjectPath(path);
}

void Save(int mode) {
  std::string path;
  if (mode == 1 && !SaveNeedsFileName && !RecentProjects[0].empty()) path = RecentProjects[0];
  else path = SaveFileDialog(MainFormNumber, "Save", ProjectFilters, "qzo", DialogStart());
  CurrentFilePath = path;
  if (path.empty() || !ValidateFilePath(path, true, false)) return;
  WriteProjectFile(mode);
  if (mode == 1 && SceneModified == 0) TakeProjectPath(path);
}

}  // namespace

void RunFileCommand(int itemId) {
  if (itemId == MenuItemOpen) OpenOrMerge(true);
  else if (itemId == MenuItemMerge) OpenOrMerge(false);
  else if (itemId == MenuItemSave || itemId == MenuItemSaveAs) Save(1);
  else if (itemId == MenuItemSaveSelection) Save(2);
}

bool AnyObjectShownInGroup() {
  for (int object = 1; object <= ObjectCount; ++object)
    if (ObjectShownInGroup[object][CurrentObjectGroup]) return true;
  return false;
}

}  // namespace hv
