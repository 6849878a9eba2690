// Material layer blocks: allocation, release and copying with the objects.
#include "materials/layers.h"

#include <cstring>

#include "core/objects.h"
#include "platform/system.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 0 && object < ObjectSlotCount; }

double* Placement(void* block, int entry) {
  auto* bytes = static_cast<unsigned char*>(block) + 4 +
                static_cast<std::size_t>(entry) * MaterialLayerEntryBytes +
                MaterialLayerPlacementOffset;
  return reinterpret_cast<double*>(bytes);
}

// Mirrors or offsets one layer's placement like the copied points: the
// origin moves, the axes of a mirrored copy flip in the mirrored coordinate.
void PlaceCopiedLayer(void* block, int entry, double centreX, double centreY, double offsetX,
                      double offsetY) {
  double placement[30];
  std::memcpy(placement, Placement(block, entry), sizeof placement);
  switch (DuplicateMirrorMode) {
    case 0:
      placement[0] += offsetX;
      break;
    case 1:
      placement[1] = offsetY + 2 * centreY - placement[1];
      for (int axis = 0; axis < 3; ++axis) placement[3 + axis * 3 + 1] = -placement[3 + axis * 3 + 1];
      break;
    case 2:
      placement[0] = offsetX + 2 * centreX - placement[0];
      for (int axis = 0; axis < 3; ++axis) placement[3 + axis * 3] = -placement[3 + axis * 3];
      break;
    default:
      break;
  }
  std::memcpy(Placement(block, entry), placement, sizeof placement);
}

}  // namespace

void* AllocateMaterialLayerBlock(int layers) {
  if (layers < 0) layers = 0;
  if (layers > MaterialLayerMax) layers = MaterialLayerMax;
  void* block = HeapAlloc(4 + static_cast<std::size_t>(MaterialLayerMax) * MaterialLayerEntryBytes, true);
  if (block) {
    const std::int32_t count = layers;
    std::memcpy(block, &count, sizeof count);
  }
  return block;
}

int MaterialLayerCount(const void* block) {
  if (!block) return 0;
  std::int32_t count = 0;
  std::memcpy(&count, block, sizeof count);
  return count;
}

void FreeObjectMaterialLayers(int object) {
  if (!ValidObject(object)) return;
  for (void*& block : ObjectMaterialLayers[object]) {
    if (block) HeapFree(block);
    block = nullptr;
  }
}

void FreeAllMaterialLayers() {
  for (int object = 0; object < ObjectSlotCount; ++object) FreeObjectMaterialLayers(object);
}

bool FreeMaterialSlot(int object, int slot) {
  if (!ValidObject(object) || slot < 0 || slot >= MaterialSlotCount) return false;
  void*& block = ObjectMaterialLayers[object][slot];
  const bool freed = block != nullptr;
  if (block) HeapFree(block);
  block = nullptr;
  ObjectLayerOffBits[object][slot] = 0;
  bool anyLeft = false;
  for (void* other : ObjectMaterialLayers[object]) anyLeft = anyLeft || other != nullptr;
  if (!anyLeft && object >= 1 && object - 1 <= KeyObjectIndexMax) KeyCount[6][object - 1] = 0;
  return freed;
}

void CopyObjectMaterialLayers(int source, int target, double centreX, double centreY,
                              double /*centreZ*/, double offsetX, double offsetY) {
  if (!ValidObject(source) || !ValidObject(target) || source == target) return;
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    void*& to = ObjectMaterialLayers[target][slot];
    if (to) HeapFree(to);
    to = nullptr;
    const void* from = ObjectMaterialLayers[source][slot];
    if (!from) continue;
    const std::size_t bytes = HeapSize(from);
    to = HeapAlloc(bytes, false);
    if (!to) continue;  // the copy goes without this slot's layers
    std::memcpy(to, from, bytes);
    const int room = bytes >= 4 ? static_cast<int>((bytes - 4) / MaterialLayerEntryBytes) : 0;
    const int layers = MaterialLayerCount(to);
    for (int entry = 0; entry < layers && entry < room; ++entry)
      PlaceCopiedLayer(to, entry, centreX, centreY, offsetX, offsetY);
  }
}

}  // namespace hv
