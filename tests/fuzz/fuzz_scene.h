// Set-up shared by the fuzz targets that read into the scene.
//
// A load or import that succeeds records its undo step in a file, as in the
// program. Those files go to a state folder of the run's own in memory (not
// the user's, where every save would also scan the files left by others),
// and the activity log is off: it would rewrite the user's log on every
// input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/install.h"
#include "persist/activity_log.h"
#include "platform/system.h"

namespace hv::fuzz {

inline void PrepareSceneReader() {
  static std::string state = access("/dev/shm", W_OK) == 0 ? "/dev/shm/hv-fuzz-XXXXXX" : "/tmp/hv-fuzz-XXXXXX";
  if (!mkdtemp(state.data())) std::abort();
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
  });
  InstallAllHooks();
  ActivityLogOn = 0;
  SetAvailableMemoryOverride(std::int64_t{1} << 31);
}

}  // namespace hv::fuzz
