// Writes the settings reader's seed corpus into the folder named on the
// command line: the file as the program saves it with and without the
// layout blocks.
#include <cstdint>
#include <string>

#include "app/install.h"
#include "app/startup.h"
#include "persist/settings_file.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  using namespace hv;
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  InstallAllHooks();
  SetAvailableMemoryOverride(std::int64_t{1} << 31);
  SettingsFile = folder + "/settings-plain";
  SaveSettingsFile(0);
  SettingsFile = folder + "/settings-layout";
  SaveSettingsFile(1);
  return 0;
}
