// Feeds arbitrary bytes to the landscape file reader, in library mode and
// in snapshot mode. The reader clamps what it takes, so after any input the
// grid and the values generation divides by must be in their ranges; the
// sanitizers watch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/install.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_state.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    InstallAllHooks();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    return true;
  }();
  (void)ready;
  InitialiseLandscapeState();
  // Small grids only: a 1024 x 1024 generation per input would starve the
  // fuzzer of runs without finding more.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadLandscapeBytes(bytes, size % 2 == 1);
  const auto& p = LandscapeParameters;
  if (LandscapeGridWidth < 2 || LandscapeGridWidth > 1024 || LandscapeGridDepth < 2 ||
      LandscapeGridDepth > 1024 || !(p.WIDTH >= 5) || !(p.DEPTH >= 5) || p.TERRACENO < 2 ||
      p.ITERATION < 1 || p.ITERATION > 10 || p.DUNESROWS < 1 || LandscapeColorMap[0] < 1 ||
      LandscapeColorMap[0] > 30)
    std::abort();
  return 0;
}
