// Reproducible random numbers of a render: one column of 256 values in
// -1..1 per material or object whose procedural effects need them (lattice
// noise, roughness, waves, landscape layers, ground fog, fire), the same
// from frame to frame for the same seed; and the small congruential
// generator of the precipitation set-up and the landscape generator.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

constexpr int RandomTableLastIndex = 255;
// Column c (1..RandomSlotCount) at [c * 256 + i]; column 0 is never used.
inline std::vector<float> RenderRandomTable;
inline std::int32_t RandomSlotCount = 0;
// The state of NextLcgRandom, set by its users before a series of draws.
inline std::int32_t LcgSeed = 0;

// Gives every selected material (MaterialRecord::RandomColumn) and object
// (ObjectRecord::RandomSlot) its column and fills it. Every other material
// and object is set to column 0, so no stale column of an earlier render is
// ever read.
void BuildRenderRandomTables();
// Erases the table when columns were given out.
void FreeRenderRandomTables();
// Value i (masked to 0..255) of a column; 0 for column 0 or a column that
// was not given out.
float RandomTableValue(std::int32_t column, int index);
// LcgSeed := (LcgSeed * 2416 + 374441) mod 1771875; the new seed / 1771875.
double NextLcgRandom();

}  // namespace hv
