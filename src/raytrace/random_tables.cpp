// Render random tables (random_tables.h).
#include "raytrace/random_tables.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/material_table.h"
#include "platform/random.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// The per-material vectors may be shorter than MaterialRecords, so a missing entry counts as no
// procedural texture or no waves; m itself must be a valid MaterialRecords index.
bool MaterialNeedsColumn(int m) {
  const auto index = static_cast<std::size_t>(m);
  const MaterialRecord& record = MaterialRecords[index];
  const bool procedural = index < MaterialTextureKind.size() && MaterialTextureKind[index] == 1;
  const bool waves = index < MaterialWave.size() && MaterialWave[index].On;
  return record.Roughness > 0 || record.LandscapeLayersOn || waves || procedural;
}

double MaterialSeed(int m) {
  const auto index = static_cast<std::size_t>(m);
  return index < MaterialTextureParams.size() ? MaterialTextureParams[index][3] : 0.0;
}

// Visits every selected material and object with its seed; give(column
// slot, seed) hands out the next column.
template <class Give>
void SelectColumns(Give give) {
  // Material 0 is skipped, hence the size less one; an empty record list gives -1 and the loop
  // does not run.
  const int materials = std::min<int>(MaterialCount, static_cast<int>(MaterialRecords.size()) - 1);
  if (Trace.TexturesOn)
    for (int m = 1; m <= materials; ++m)
      if (MaterialNeedsColumn(m)) give(MaterialRecords[static_cast<std::size_t>(m)].RandomColumn,
                                        MaterialSeed(m));
  for (int o = 1; o <= ObjectCount; ++o) {
    // The background test comes first, so that object takes the ground fog seed even when it is
    // also marked as a fire object.
    if (o == BackgroundObject)
      give(ObjectRecords[o].RandomSlot, BackgroundSettings.GroundFogRandom);
    else if (ObjectRecords[o].FireObject)
      give(ObjectRecords[o].RandomSlot, ObjectRecords[o].FireRandom);
  }
}

// The seed counts in hundredths: 0.25 seeds the generator with 25, and seeds that round to the
// same hundredth give identical columns. The clamp keeps the conversion to 64 bits in range, and a
// NaN, which passes through it, becomes 0.
void FillColumn(std::int32_t column, double seed) {
  RandomState random;
  const double scaled = std::clamp(seed * 100.0, -9.2e18, 9.2e18);
  SeedRandom(random, static_cast<std::int64_t>(std::nearbyint(scaled == scaled ? scaled : 0.0)));
  float* values = RenderRandomTable.data() + static_cast<std::size_t>(column) * 256;
  for (int i = 0; i <= RandomTableLastIndex; ++i)
    values[i] = static_cast<float>(1.0 - 2.0 * NextRandom(random));
}

}  // namespace

void BuildRenderRandomTables() {
  // The noise that reads these columns also needs its own tables, also in
  // a render that did not pass the program's start-up (a tool's, a test's).
  EnsureLatticeNoiseTables();
  for (MaterialRecord& record : MaterialRecords) record.RandomColumn = 0;
  for (int o = 0; o <= ObjectCount; ++o) ObjectRecords[o].RandomSlot = 0;
  std::int32_t count = 0;
  // This first walk only counts, so the table is allocated once. The second must select the same
  // entries, because FillColumn writes without a bounds check.
  SelectColumns([&](std::int32_t&, double) { ++count; });
  RandomSlotCount = 0;
  RenderRandomTable.clear();
  if (count == 0) return;
  // One extra column keeps the numbering 1-based: 3 selected entries take 4 * 256 = 1024 floats.
  RenderRandomTable.assign(static_cast<std::size_t>(count + 1) * 256, 0.0f);
  SelectColumns([&](std::int32_t& slot, double seed) {
    slot = ++RandomSlotCount;
    FillColumn(slot, seed);
  });
}

void FreeRenderRandomTables() {
  if (RandomSlotCount == 0) return;
  RenderRandomTable.clear();
  RenderRandomTable.shrink_to_fit();
  RandomSlotCount = 0;
}

// The index wraps round the column: 256 reads value 0 and -1 reads value 255.
float RandomTableValue(std::int32_t column, int index) {
  if (column < 1 || column > RandomSlotCount) return 0.0f;
  return RenderRandomTable[static_cast<std::size_t>(column) * 256 +
                           static_cast<std::size_t>(index & RandomTableLastIndex)];
}

double NextLcgRandom() {
  // The product needs 64 bits, as 1771874 * 2416 is already above 4.2e9. A seed of 0 becomes
  // 374441 and returns about 0.211.
  const std::int64_t next = (static_cast<std::int64_t>(LcgSeed) * 2416 + 374441) % 1771875;
  // The remainder of a negative seed can be negative; adding the modulus brings it back to
  // 0..1771874, so the result stays below 1.
  LcgSeed = static_cast<std::int32_t>(next < 0 ? next + 1771875 : next);
  return LcgSeed / 1771875.0;
}

}  // namespace hv
