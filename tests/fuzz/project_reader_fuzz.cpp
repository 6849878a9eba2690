// Feeds arbitrary bytes to the project reader. The first byte picks the
// load: replace, merge, or an undo snapshot; the rest is the file. Every
// input starts from the same default scene.
//
// A load that succeeds records its undo step in a file, as in the program.
// Those files go to a state folder of the run's own in memory (not the
// user's, where every save would also scan the files left by others), and
// the activity log is off: it would rewrite the user's log on every input.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dialog_hosts.h"
#include "app/install.h"
#include "persist/activity_log.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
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
    LanguageFilePath = LanguageFileOf("GB");
    ReadLanguageIndex();
    // No one answers the merge options here: each dialog closes on its
    // first pass and the merge goes on with the choices the input made.
    DialogLoopPassHook = [](int host) { CloseForm(host); };
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const int load = data[0] % 3;
  UndoMode = 0;
  ReplaceScene = 255;
  ClearScene();
  CreateDefaultSceneObjects();
  ReplaceScene = load == 1 ? 0 : 255;
  UndoMode = load == 2 ? 255 : 0;
  MergeTakeCamera = MergeTakeBackground = MergeTakeAmbientLight = (data[0] >> 2) & 1;
  MergeTakeParallelLights = MergeTakeGridPlanes = (data[0] >> 3) & 1;
  ReadProjectData(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  UndoMode = 0;
  ReplaceScene = 255;
  AlertQueueCount = 0;
  ClearUndoHistory();
  UndoCount = UndoCurrent = 0;
  return 0;
}
