// Feeds arbitrary bytes to the background preset readers: the thumbnail
// reader of the library browser, then the project reader in preset mode,
// which merges the file into a default scene. Whatever comes in, the
// browser's sheet keeps its size and the scene keeps one background and
// no more objects than the limit; the sanitizers watch the rest. See
// fuzz_scene.h for the state folder and the activity log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/scene.h"
#include "environment/lights.h"
#include "fuzz_scene.h"
#include "persist/background_presets.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    fuzz::PrepareSceneReader();
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // One sheet for the run: each input paints its cell over the last one's.
  static ThumbnailBrowserRecord browser;
  browser.Count = 1;
  browser.SheetWidth = SheetCellsPerRow * 80;
  browser.SheetHeight = 60;
  browser.Sheet.resize(std::size_t(browser.SheetWidth) * 60 * 3);
  ReadBrowserThumbnail(browser, "", &bytes, 1);
  if (browser.Sheet.size() != std::size_t(browser.SheetWidth) * 60 * 3) std::abort();

  ClearScene();
  CreateDefaultSceneObjects();
  ReplaceScene = 0;
  ReadingBackgroundPreset = 1;
  ReadProjectData(bytes);
  ReadingBackgroundPreset = 0;
  ReplaceScene = 255;
  int backgrounds = 0;
  for (int o = 1; o <= ObjectCount; ++o) backgrounds += ObjectKind[o] == KindBackground;
  if (backgrounds > 1 || ObjectCount > ObjectSlotCount - 1) std::abort();
  ClearScene();  // an input frees what it made (see exchange_reader_fuzz.cpp)
  return 0;
}
