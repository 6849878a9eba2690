// Linked into every benchmark program: the run gets a state folder of its
// own under /tmp before main starts, so that the undo steps and the
// activity log its work records never land in the user's state folder
// (where a running program keeps the log it restores from). The folder is
// removed when the program ends.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct OwnStateFolder {
  std::string path = "/tmp/hv-bench-XXXXXX";

  OwnStateFolder() {
    // Without a folder of its own the run would fall back on the user's.
    if (mkdtemp(path.data()) == nullptr) {
      std::perror("benchmark state folder");
      std::abort();
    }
    setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  ~OwnStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const OwnStateFolder StateFolder;

}  // namespace
