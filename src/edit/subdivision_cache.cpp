// Release of cached subdivision levels.
#include "edit/subdivision_cache.h"

#include "core/state_owners.h"
#include "platform/system.h"

namespace hv {

// Frees the heap blocks of cached subdivision levels for one slot or for all used slots.
void FreeSubdivisionCache(int object) {
  if (object < 0 || object >= ObjectSlotCount) return;
  for (SubdivisionCacheLevel& level : ObjectSubdivCache[object]) {
    for (void* block : {level.PointBlock, level.FacetBlock, level.NormalBlock, level.UvBlock,
                        level.FlagBlock})
      if (block) HeapFree(block);
    // Clearing the pointers makes a repeated call harmless, as null blocks are skipped.
    level = SubdivisionCacheLevel{};
  }
  ObjectRecords[object].SubdivisionCachedLevels = 0;
}

void FreeAllSubdivisionCaches() {
  // Counts down to slot 0 inclusive.
  for (int object = UsedObjectSlots(); object >= 0; --object) FreeSubdivisionCache(object);
}

}  // namespace hv
