// Feeds arbitrary bytes to the landscape file reader, in library mode and
// in snapshot mode. The reader clamps what it takes, so after any input the
// grid and the values generation divides by must be in their ranges; the
// sanitizers watch the rest.
//
// A file of a few bytes may ask for a 1024 x 1024 ground, which is real
// work (seconds under the sanitizers) and meets no code that a small grid
// does not: inputs that ask for more than a small grid are passed over, as
// found by the reader's own line reader, and kept out of the corpus. A
// read recolours the preview of the whole grid, so even the 100 points a
// side of a new landscape cost milliseconds an input: each input starts
// from a landscape of a small grid instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/install.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_state.h"
#include "persist/tagged_text.h"
#include "platform/system.h"

namespace {

constexpr int LargestFuzzedResolution = 32;
constexpr int StartResolution = 16;

// The largest resolution any line of the file asks for.
std::int32_t LargestResolutionAsked(const std::string& bytes) {
  using namespace hv;
  std::int32_t largest = 0;
  OpenDataMemoryForReading(std::string_view(bytes));
  CatchFileReadFailure([&] {
    while (DataBytesLeft() > 0)
      if (ReadLineView() == ">RESOLUTION") largest = std::max(largest, ReadIntLine());
  });
  CloseDataFile(1);
  return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    InstallAllHooks();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (LargestResolutionAsked(bytes) > LargestFuzzedResolution) return -1;
  InitialiseLandscapeState();
  LandscapeParameters.RESOLUTION = StartResolution;
  ApplyLandscapeResolution();
  ReadLandscapeBytes(bytes, size % 2 == 1);
  const auto& p = LandscapeParameters;
  if (LandscapeGridWidth < 2 || LandscapeGridWidth > 1024 || LandscapeGridDepth < 2 ||
      LandscapeGridDepth > 1024 || !(p.WIDTH >= 5) || !(p.DEPTH >= 5) || p.TERRACENO < 2 ||
      p.ITERATION < 1 || p.ITERATION > 10 || p.DUNESROWS < 1 || LandscapeColorMap[0] < 1 ||
      LandscapeColorMap[0] > 30)
    std::abort();
  return 0;
}
