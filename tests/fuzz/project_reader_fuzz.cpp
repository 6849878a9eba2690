// Feeds arbitrary bytes to the project reader. The first byte picks the
// load: replace, merge, or an undo snapshot; the rest is the file. Every
// input starts from the same default scene (see fuzz_scene.h for the state
// folder and the activity log).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/dialog_hosts.h"
#include "fuzz_scene.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "ui/alerts.h"
#include "ui/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    fuzz::PrepareSceneReader();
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
  // Every input ends with this clearing (below): only the first needs it
  // here, and a second in a row would clear an empty scene again.
  static bool cleared = false;
  if (!cleared) ClearScene();
  cleared = true;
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
  ClearScene();  // an input frees what it made (see exchange_reader_fuzz.cpp)
  return 0;
}
