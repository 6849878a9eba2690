// Feeds arbitrary bytes to one reader of the exchange formats, chosen at
// build time (HV_FUZZ_EXCHANGE_FORMAT: 1 OBJ, 2 MTL, 3 3DS, 4 DXF, 5 RAW).
// The first byte picks open (replace) or merge; the rest is the file.
// Every input starts from the same default scene (see fuzz_scene.h for the
// state folder and the activity log).
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/dxf_format.h"
#include "exchange/obj_format.h"
#include "exchange/raw_stl_format.h"
#include "exchange/tds_format.h"
#include "fuzz_scene.h"
#include "persist/project_blocks.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "ui/alerts.h"
#include "ui/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    fuzz::PrepareSceneReader();
    LanguageFilePath = LanguageFileOf("GB");
    ReadLanguageIndex();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  ReplaceScene = 255;
  // Every input ends with this clearing (below): only the first needs it
  // here, and a second in a row would clear an empty scene again.
  static bool cleared = false;
  if (!cleared) ClearScene();
  cleared = true;
  CreateDefaultSceneObjects();
  ReplaceScene = (data[0] & 1) ? 0 : 255;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
#if HV_FUZZ_EXCHANGE_FORMAT == 1
  ImportObjBytes(bytes);
#elif HV_FUZZ_EXCHANGE_FORMAT == 2
  ParseMtlText(bytes);
#elif HV_FUZZ_EXCHANGE_FORMAT == 3
  Import3dsBytes(bytes);
#elif HV_FUZZ_EXCHANGE_FORMAT == 4
  ImportDxfBytes(bytes);
#else
  ImportRawBytes(bytes, "fuzz");
#endif
  ReplaceScene = 255;
  AlertQueueCount = 0;
  ClearUndoHistory();
  UndoCount = UndoCurrent = 0;
  // What the input made is freed before it ends, so that an input frees as
  // much as it takes and libFuzzer's leak check (which runs for every input
  // that takes more than it frees) runs only where something leaked.
  ClearScene();
  return 0;
}
