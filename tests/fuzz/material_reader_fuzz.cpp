// Feeds arbitrary bytes to the material file reader. A file is taken whole
// or refused whole: a refused file leaves the material in use as it was,
// and the table keeps its count; the sanitizers watch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "materials/material_table.h"
#include "persist/material_file.h"
#include "persist/tagged_text.h"
#include "platform/system.h"
#include "ui/alerts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static const bool ready = [] {
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    InitMaterialTables();
    return AddMaterial(0);
  }();
  if (!ready) std::abort();
  MaterialName[1] = "kept";
  MaterialColour1[1] = {0.25, 0.5, 0.75};
  const bool loaded =
      LoadMaterialFromBytes(std::string(reinterpret_cast<const char*>(data), size), 1, "fuzzed");
  AlertQueueCount = 0;
  if (DataFileOpen != 0 || MaterialCount != 1 || MaterialFileLoading != 0) std::abort();
  if (!loaded && (MaterialName[1] != "kept" || MaterialColour1[1][1] != 0.5)) std::abort();
  InitMaterialDefaults(1, 0);
  return 0;
}
