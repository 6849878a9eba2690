// The least form of the file dialogs (file_dialogs.h).
#include "persist/file_dialogs.h"

#include "app/startup.h"
#include "persist/project_file.h"
#include "platform/dialogs.h"

namespace hv {

void SelectImageFile(int ownerForm, const std::string& title) {
  std::string start = ProgramFolderPath;
  if (start.size() >= 3 && start.compare(start.size() - 3, 3, "*.*") == 0) start.resize(start.size() - 3);
  CurrentFilePath = OpenFileDialog(
      ownerForm, title,
      {{"Images", "*.bmp;*.jpg;*.jpeg;*.png;*.pcx;*.tga;*.tif;*.tiff"}, {"All files", "*"}}, start);
}

}  // namespace hv
