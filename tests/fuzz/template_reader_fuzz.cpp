// Feeds arbitrary bytes to the profile template reader. A file is taken
// whole or refused whole: after any input the profile store must hold a
// consistent profile (the old one when refused); the sanitizers watch the
// rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "generators/profile_store.h"
#include "generators/profile_template.h"
#include "persist/tagged_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  ClearProfileStore();
  OpenDataMemoryForReading(std::string_view(reinterpret_cast<const char*>(data), size));
  const bool taken = ReadProfileTemplate();
  CloseDataFile();
  if (!taken && ProfileTotalPoints != 0) std::abort();
  int sum = 0;
  for (int i = 0; i <= ProfileLastPolygon; ++i) sum += ProfilePolygonLast[i] - ProfilePolygonFirst[i] + 1;
  if (sum != ProfileTotalPoints || ProfileTotalPoints > ProfileCurvePointLimit) std::abort();
  if (ProfileCurrentPolygon < 0 || ProfileCurrentPolygon > ProfileLastPolygon) std::abort();
  FlattenProfileSplines();
  return 0;
}
