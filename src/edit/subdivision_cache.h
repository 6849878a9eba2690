// Cached subdivision levels of the objects: per object and level 0..5 the
// subdivided mesh (counts and heap blocks). Moved with the objects, cleared
// for a copy.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

constexpr int SubdivisionLevelCount = 6;  // levels 0..5

struct SubdivisionCacheLevel {
  std::int32_t PointCount = 0;
  std::int32_t FacetCount = 0;
  void* PointBlock = nullptr;
  void* FacetBlock = nullptr;
  void* NormalBlock = nullptr;
  void* UvBlock = nullptr;
  void* FlagBlock = nullptr;
};

inline PerObject<std::array<SubdivisionCacheLevel, SubdivisionLevelCount>> ObjectSubdivCache{};

// Frees the cached levels of the object and clears its entries.
void FreeSubdivisionCache(int object);
// The same for every used slot (at exit and before a read). Whatever stores
// a level in a slot raises the used-slot mark (NoteObjectSlotUsed) first.
void FreeAllSubdivisionCaches();

}  // namespace hv
