// Whether an object's materials can make it transparent (transparency.h).
#include "materials/transparency.h"

#include <algorithm>
#include <cstddef>

#include "core/scene.h"
#include "materials/layers.h"
#include "materials/material_table.h"

namespace hv {

// Walks the object's material slots and their layers and stops at the first material that passes
// the test, so one transparent layer is enough. With transparency off or an object number out of
// range it reads no record and answers false.
bool ObjectHasTransparency(int object, bool transparencyOn) {
  if (!transparencyOn || object < 1 || object >= ObjectSlotCount) return false;
  // NamedGroupCount serves as the last slot's number, hence the <= in the loop.
  const int slots = std::min<int>(ObjectRecords[object].NamedGroupCount, MaterialSlotCount - 1);
  for (int slot = 0; slot <= slots; ++slot) {
    const void* block = ObjectMaterialLayers[object][static_cast<std::size_t>(slot)];
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      const int m = GetMaterialLayerEntry(block, k).Material;
      // Material numbers start at 1; an entry naming no material is skipped and the next layer
      // still counts.
      if (m < 1 || m > MaterialCount || m >= static_cast<int>(MaterialRecords.size())) continue;
      const MaterialRecord& r = MaterialRecords[static_cast<std::size_t>(m)];
      if (!r.TransparentOn) continue;
      if (r.Transparency > 0.01f) return true;
      if (r.Kind != 0 && static_cast<std::size_t>(m) < MaterialBitmaps.size() &&
          MaterialBitmaps[static_cast<std::size_t>(m)][BitmapTransparency].On)
        return true;
    }
  }
  return false;
}

}  // namespace hv
