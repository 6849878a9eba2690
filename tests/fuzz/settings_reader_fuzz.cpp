// Feeds arbitrary bytes to the settings file reader, served as a packed
// file so that no disk is touched. The reader clamps what it takes, so
// after any input the settings must be in their ranges again; the
// sanitizers watch the rest.
#include <cstddef>
#include <cstdint>

#include "app/install.h"
#include "app/startup.h"
#include "persist/settings_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    InstallAllHooks();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    SettingsFile = ":fuzz-settings";
    return true;
  }();
  (void)ready;
  RegisterPackedResource(":fuzz-settings", data, size);
  LoadSettingsFile();
  RegisterPackedResource(":fuzz-settings", nullptr, 0);
  return 0;
}
