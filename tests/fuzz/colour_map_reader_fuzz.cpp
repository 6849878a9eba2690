// Feeds arbitrary bytes to the colour-map library reader, with the two
// maxima its callers use. Whatever comes in, the map's count stays within
// 1..the maximum and its positions within 0..100 in the order of the stops;
// the sanitizers watch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/install.h"
#include "persist/colour_map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    InstallAllHooks();
    return true;
  }();
  (void)ready;
  const int maxStops = size % 2 == 1 ? ObjectColourMapMaxStops : ColorMapMaxStops;
  ColorMap map{};
  map[0] = 1;
  ReadColorMapBytes(std::string_view(reinterpret_cast<const char*>(data), size), map, maxStops);
  if (map[0] < 1 || map[0] > maxStops) std::abort();
  int previous = 0;
  for (int k = 2; k <= map[0]; ++k) {
    const int position = ColorStopPosition(map, k);
    if (position < previous || position > 100) std::abort();
    previous = position;
  }
  return 0;
}
