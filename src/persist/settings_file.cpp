// The least form of the settings file (settings_file.h).
#include "persist/settings_file.h"

#include "app/startup.h"
#include "persist/tagged_text.h"
#include "platform/files.h"

namespace hv {

void LoadSettingsFile() {
  SettingsFileFound = (!SettingsFile.empty() && FileExists(SettingsFile)) ? 255 : 0;
}

void SaveSettingsFile(int) {
  if (SettingsFile.empty()) return;
  std::int64_t free = FreeDiskBytes(FolderOf(SettingsFile));
  WriteErrorFlag = 0;
  WriteBudget = free < 0 ? (1 << 20) : free + FileSize(SettingsFile) + 1;
  if (!OpenDataFileForWriting(SettingsFile)) return;
  WriteTextLine(SettingsMagic);
  WriteTextLine(">EOF");
  CommitDataFile();
}

}  // namespace hv
