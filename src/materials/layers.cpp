// Material layer blocks: allocation, appending, removal, release and copies.
#include "materials/layers.h"

#include <algorithm>
#include <cstring>

#include "core/bounds.h"
#include "core/hooks.h"
#include "core/objects.h"
#include "core/state_owners.h"
#include "materials/material_table.h"
#include "platform/system.h"
#include "core/requests.h"
#include "ui/reports.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 0 && object < ObjectSlotCount; }
bool ValidSlot(int slot) { return slot >= 0 && slot < MaterialSlotCount; }

// The size of a block is also the offset of the entry after its last layer, so this serves both
// uses: BlockBytes(0) = 4 is where entry 0 starts, and BlockBytes(2) = 532 is where entry 2 starts
// or a two-layer block ends.
std::size_t BlockBytes(int layers) { return 4 + std::size_t(layers) * MaterialLayerEntryBytes; }

unsigned char* EntryAddress(void* block, int k) {
  return static_cast<unsigned char*>(block) + BlockBytes(k);
}

void SetCount(void* block, std::int32_t count) { std::memcpy(block, &count, sizeof count); }

// The layer-mask track of the object (track 6), or null without one.
bool HasKeyIndex(int object) { return object >= 1 && object - 1 <= KeyObjectIndexMax; }

// KeyCount is the index of the last key, not a number of keys: the loops in this file run from key
// 0 up to and including it. Setting it to 0 therefore leaves key 0 in place.
void ClearLayerMaskTrack(int object) {
  if (HasKeyIndex(object)) KeyCount[6][std::size_t(object - 1)] = 0;
}

bool AnySlotInUse(int object) {
  for (void* block : ObjectMaterialLayers[std::size_t(object)])
    if (block) return true;
  return false;
}

// Bit `bit` of a mask and the bits above it move down by one.
std::int32_t CloseUpBits(std::int32_t bits, int bit) {
  // Unsigned, so that the right shift brings in zeros instead of copies of the sign. Taking bit 1
  // out of 1011 keeps 1 below it and moves 10 from above down to 100, giving 101. The bit must be
  // at most 30, since a shift by 32 is undefined.
  const std::uint32_t value = std::uint32_t(bits);
  const std::uint32_t below = value & ((1u << bit) - 1u);
  const std::uint32_t above = (value >> (bit + 1)) << bit;
  return std::int32_t(below | above);
}

// Works on a caller's copy of an entry, which must be written back afterwards. Only the placement
// changes; material, alpha and scales stay as copied.
void PlaceCopiedLayer(MaterialLayerEntry& entry, double centreX, double centreY, double offsetX,
                      double offsetY) {
  switch (DuplicateMirrorMode) {
    case 0:
      entry.Origin[0] += offsetX;
      break;
    case 1:
      // Mirroring the frame's points (origin + axis) about y = centre and
      // taking the new origin off again turns each axis's y around.
      entry.Origin[1] = offsetY + 2 * centreY - entry.Origin[1];
      entry.Axis1[1] = -entry.Axis1[1];
      entry.Axis2[1] = -entry.Axis2[1];
      entry.Axis3[1] = -entry.Axis3[1];
      break;
    case 2:
      // The same mirroring as in mode 1, here about x = centreX: with centre 5 and offset 0, an
      // origin at x = 2 lands at 8.
      entry.Origin[0] = offsetX + 2 * centreX - entry.Origin[0];
      entry.Axis1[0] = -entry.Axis1[0];
      entry.Axis2[0] = -entry.Axis2[0];
      entry.Axis3[0] = -entry.Axis3[0];
      break;
    default:
      break;
  }
}

// Removes entry k (0-based) of the slot's block, closing up the off bits
// of the slot and its masks in the track-6 keys.
void RemoveLayerAt(int object, int slot, int k) {
  // A reference to the table's handle, so that clearing it or replacing it after the reallocation
  // reaches the table itself.
  void*& block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  const int n = MaterialLayerCount(block);
  if (k < 0 || k >= n) return;
  // Without a track the last key is -1, so both key loops below run zero times.
  const int keys = HasKeyIndex(object) ? KeyCount[6][std::size_t(object - 1)] : -1;
  // The last layer takes the block with it, so the handle reads as none and AnySlotInUse no longer
  // counts the slot. The masks go to 0 as well, or a layer added later could start switched off.
  if (n == 1) {
    HeapFree(block);
    block = nullptr;
    ObjectLayerOffBits[std::size_t(object)][std::size_t(slot)] = 0;
    for (int key = 0; key <= keys; ++key) KeyDeformValues(slot, object - 1, key) = 0;
    return;
  }
  unsigned char* at = EntryAddress(block, k);
  // The ranges overlap, so this has to be memmove. With n = 5 and k = 1 the three entries behind
  // the removed one move down, 792 bytes. For the top layer the length is 0.
  std::memmove(at, at + MaterialLayerEntryBytes, std::size_t(n - 1 - k) * MaterialLayerEntryBytes);
  // The count drops before the block shrinks. If the reallocation fails, the old block stays in
  // use with a correct count and some spare bytes at its end.
  SetCount(block, n - 1);
  if (void* smaller = HeapRealloc(block, BlockBytes(n - 1))) block = smaller;
  // CloseUpBits shifts by k + 1, which must stay below 32. AppendMaterialLayerEntry has no layer
  // limit, so larger positions can occur, and those leave the masks as they are.
  if (k < 31) {
    auto& bits = ObjectLayerOffBits[std::size_t(object)][std::size_t(slot)];
    bits = CloseUpBits(bits, k);
    for (int key = 0; key <= keys; ++key) {
      std::int16_t& mask = KeyDeformValues(slot, object - 1, key);
      // The key masks are signed 16-bit values. Without the unsigned cast a set bit 15 would
      // spread into the upper bits and be shifted back in: removing bit 0 from 0x8000 must give
      // 0x4000, not 0xC000.
      mask = std::int16_t(CloseUpBits(std::uint16_t(mask), k));
    }
  }
}

}  // namespace

// The entries start as zero bytes, not as a default MaterialLayerEntry, so their scales read 0
// until entries are written. A request outside 0..16 is clamped, and the stored count shows what
// was granted.
void* AllocateMaterialLayerBlock(int layers) {
  if (layers < 0) layers = 0;
  if (layers > MaterialLayerMax) layers = MaterialLayerMax;
  void* block = HeapAlloc(BlockBytes(layers), true);
  if (block) SetCount(block, layers);
  return block;
}

int MaterialLayerCount(const void* block) {
  if (!block) return 0;
  std::int32_t count = 0;
  std::memcpy(&count, block, sizeof count);
  return count;
}

// Neither the block nor k is checked: the caller must have a block with more than k layers. The
// copy is detached, so changes to it reach the block only through SetMaterialLayerEntry.
MaterialLayerEntry GetMaterialLayerEntry(const void* block, int k) {
  MaterialLayerEntry entry;
  std::memcpy(&entry, static_cast<const unsigned char*>(block) + BlockBytes(k), sizeof entry);
  return entry;
}

// The count is not touched. AppendMaterialLayerEntry relies on this to write the new entry at
// position n before raising the count.
void SetMaterialLayerEntry(void* block, int k, const MaterialLayerEntry& entry) {
  std::memcpy(EntryAddress(block, k), &entry, sizeof entry);
}

bool AppendMaterialLayerEntry(int object, int slot, const MaterialLayerEntry& entry) {
  if (!ValidObject(object) || !ValidSlot(slot)) return false;
  void*& block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  const int n = MaterialLayerCount(block);
  // The used-slot mark goes up before a block is stored, because FreeAllMaterialLayers walks down
  // from that mark and would miss a block above it.
  NoteObjectSlotUsed(object);
  // The result is held apart from the handle, so when memory runs out the slot keeps its old block
  // and layers.
  void* grown = block ? HeapRealloc(block, BlockBytes(n + 1)) : HeapAlloc(BlockBytes(1), true);
  if (!grown) return false;
  block = grown;
  SetMaterialLayerEntry(block, n, entry);
  // The count is raised last, so the block does not claim an entry that has not been filled yet.
  SetCount(block, n + 1);
  return true;
}

// The material number is stored as given, without a check against the table;
// DropInvalidMaterialLayers is what removes layers with numbers outside it.
bool AddMaterialLayer(int object, int material, int slot, bool useRestShape, bool clearInKeys) {
  if (!ValidObject(object) || !ValidSlot(slot)) return false;
  const int n = MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]);
  // The limit has to be tested here, since AppendMaterialLayerEntry would go on past 16.
  if (n >= MaterialLayerMax) {
    ReportMaterialLayerLimit();
    return false;
  }
  MaterialLayerEntry entry;
  entry.Material = material;
  // The bounds functions leave their result in the shared ObjectBounds variables, so earlier
  // values there are lost. An object without points has no bounds to take a middle from and uses
  // its centre.
  if (ObjectPointCount[std::size_t(object)] > 0) {
    if (useRestShape)
      ComputeRestObjectBounds(object);
    else
      ComputeObjectBounds(object);
    entry.Origin = {(ObjectBoundsMinX + ObjectBoundsMaxX) / 2, (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                    (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
  } else {
    entry.Origin = ObjectCentre[std::size_t(object)];
  }
  // A number outside the records counts as not bitmap, which keeps the lookup inside the vector.
  const bool bitmap = material >= 0 && std::size_t(material) < MaterialRecords.size() &&
                      MaterialRecords[std::size_t(material)].Kind != 0;
  // The bitmap's second axis points along world z here. The third is -y, because x cross z is -y,
  // which keeps the frame right-handed like the world axes in the other branch.
  if (ObjectKind[std::size_t(object)] == KindGridPlane && bitmap) {
    entry.Axis1 = {1, 0, 0};
    entry.Axis2 = {0, 0, 1};
    entry.Axis3 = {0, -1, 0};
  } else {
    entry.Axis1 = {1, 0, 0};
    entry.Axis2 = {0, 1, 0};
    entry.Axis3 = {0, 0, 1};
  }
  if (!AppendMaterialLayerEntry(object, slot, entry)) return false;
  if (n < 31) {
    // n was read before the append, so it is the new layer's 0-based position and its bit. For a
    // third layer n = 2 and bit value 4 is cleared, so a bit left at that position cannot hide the
    // new layer.
    const std::int32_t clear = ~std::int32_t(1u << n);
    ObjectLayerOffBits[std::size_t(object)][std::size_t(slot)] &= clear;
    if (clearInKeys && HasKeyIndex(object))
      for (int key = 0; key <= KeyCount[6][std::size_t(object - 1)]; ++key)
        KeyDeformValues(slot, object - 1, key) = std::int16_t(KeyDeformValues(slot, object - 1, key) & clear);
  }
  return true;
}

void RemoveMaterialLayer(int object, int slot, int material, int k) {
  if (!ValidObject(object) || !ValidSlot(slot)) return;
  const void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  if (k < 1 || k > MaterialLayerCount(block)) return;
  // A position alone may point at another layer once the stack has changed, so the entry must also
  // still name the expected material; otherwise nothing is removed.
  if (GetMaterialLayerEntry(block, k - 1).Material != material) return;
  RemoveLayerAt(object, slot, k - 1);
}

void FreeObjectMaterialLayers(int object) {
  if (!ValidObject(object)) return;
  // The walk covers the whole table rather than the object's named groups, so a block in a slot
  // beyond the group count is released too.
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    void*& block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
    if (block) HeapFree(block);
    block = nullptr;
  }
  ObjectLayerOffBits[std::size_t(object)] = {};
  ClearLayerMaskTrack(object);
  TextureMapsStale = 1;
}

// Blocks are stored only through this file and the slot moves and copies,
// each of which raises the used-slot mark, so no slot above it holds one.
void FreeAllMaterialLayers() {
  for (int object = UsedObjectSlots(); object >= 0; --object) FreeObjectMaterialLayers(object);
}

bool FreeMaterialSlot(int object, int slot) {
  if (!ValidObject(object) || !ValidSlot(slot)) return false;
  void*& block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  const bool freed = block != nullptr;
  if (block) HeapFree(block);
  block = nullptr;
  ObjectLayerOffBits[std::size_t(object)][std::size_t(slot)] = 0;
  // The object's slots share one layer-mask track, so it must survive while another slot still
  // holds a block.
  if (!AnySlotInUse(object)) ClearLayerMaskTrack(object);
  TextureMapsStale = 1;
  return freed;
}

void CopyObjectMaterialLayers(int source, int target, double centreX, double centreY,
                              double /*centreZ*/, double offsetX, double offsetY) {
  // Source and target must differ, because the target's blocks are freed first and a copy onto
  // itself would lose the layers.
  if (!ValidObject(source) || !ValidObject(target) || source == target) return;
  for (void*& block : ObjectMaterialLayers[std::size_t(target)]) {
    if (block) HeapFree(block);
    block = nullptr;
  }
  // Tested only after the target has been emptied, so a target of such a source ends up with no
  // blocks rather than with its old ones.
  if (ObjectKind[std::size_t(source)] > 110 || ObjectRecords[std::size_t(source)].FireObject) return;
  NoteObjectSlotUsed(target);
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    const void* from = ObjectMaterialLayers[std::size_t(source)][std::size_t(slot)];
    if (!from) continue;
    const int layers = MaterialLayerCount(from);
    void* to = HeapAlloc(BlockBytes(layers), true);
    if (!to) return;  // the copy keeps the slots made so far
    // The raw copy brings the count and all entries along; the loop below then rewrites just the
    // placements.
    std::memcpy(to, from, BlockBytes(layers));
    for (int k = 0; k < layers; ++k) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(to, k);
      PlaceCopiedLayer(entry, centreX, centreY, offsetX, offsetY);
      SetMaterialLayerEntry(to, k, entry);
    }
    ObjectMaterialLayers[std::size_t(target)][std::size_t(slot)] = to;
  }
}

void CopyReferencedMaterialLayers(int object, int reference) {
  if (object < 1 || object > ObjectCount || reference < 1 || reference > ObjectCount || reference == object) return;
  FreeObjectMaterialLayers(object);
  ObjectRecord& record = ObjectRecords[std::size_t(object)];
  // The reference is cleared before the allocation, so the early return on short memory leaves the
  // object with neither layers nor a reference.
  record.TextureReferenceObject = 0;
  const void* from = ObjectMaterialLayers[std::size_t(reference)][0];
  if (const int layers = MaterialLayerCount(from); layers > 0) {
    void* to = HeapAlloc(BlockBytes(layers), true);
    if (!to) return;
    std::memcpy(to, from, BlockBytes(layers));
    const Coords3& here = ObjectCentre0[std::size_t(object)];
    const Coords3& there = ObjectCentre0[std::size_t(reference)];
    for (int k = 0; k < layers; ++k) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(to, k);
      // The origin keeps its distance from the centre: with the reference centred at x = 10, a
      // layer origin at 12 and this object centred at 3, the new origin is 5. The axes are taken
      // over unchanged.
      for (std::size_t c = 0; c < 3; ++c) entry.Origin[c] = here[c] + (entry.Origin[c] - there[c]);
      SetMaterialLayerEntry(to, k, entry);
    }
    NoteObjectSlotUsed(object);
    ObjectMaterialLayers[std::size_t(object)][0] = to;
  }
  // Recorded even when the reference has no layers at the moment, so that RefreshReferencedLayers
  // picks them up once it has some.
  record.TextureReferenceObject = reference;
  if (!HasKeyIndex(object) || !HasKeyIndex(reference)) return;
  const int i = object - 1, r = reference - 1;
  const int keys = KeyCount[6][std::size_t(r)];
  // The object's own track was reset by the free above; from here it is as long as the
  // reference's.
  KeyCount[6][std::size_t(i)] = std::int16_t(keys);
  for (int key = 0; key <= keys; ++key) {
    // Read first: a write may grow the key store under the other reference.
    const KeyHeader header = KeyHeaderOf(6, r, key);
    const std::int16_t mask = KeyDeformValues(0, r, key);
    KeyHeaderOf(6, i, key) = header;
    KeyDeformValues(0, i, key) = mask;
    // Only slot 0 received a block, so the group masks have no layers to switch off.
    for (int slot = 1; slot < MaterialSlotCount; ++slot) KeyDeformValues(slot, i, key) = 0;
  }
  // The free zeroed the object's off bits, so the track is evaluated once its keys are in place to
  // give the current frame's mask.
  CallEvaluateLayerMaskTrack(object);
}

// Each copy clears the reference and records it again, so the link normally survives a refresh. An
// object whose block could not be allocated loses it and is passed over by later refreshes.
void RefreshReferencedLayers() {
  for (int object = 1; object <= ObjectCount; ++object)
    if (const int reference = ObjectRecords[std::size_t(object)].TextureReferenceObject; reference != 0)
      CopyReferencedMaterialLayers(object, reference);
}

void MoveMaterialLayers(int object, double dx, double dy, double dz) {
  if (!ValidObject(object)) return;
  for (void* block : ObjectMaterialLayers[std::size_t(object)]) {
    // An empty slot needs no test of its own, since MaterialLayerCount gives 0 for a null block.
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
      entry.Origin[0] += dx;
      entry.Origin[1] += dy;
      entry.Origin[2] += dz;
      SetMaterialLayerEntry(block, k, entry);
    }
  }
}

void ScaleMaterialLayers(int object, double factor) {
  if (!ValidObject(object)) return;
  // Only the whole-object slot and the slots of existing groups are scaled. The cap keeps a larger
  // group count from running past the slot table.
  const int groups = std::min<int>(ObjectRecords[std::size_t(object)].NamedGroupCount, MaterialSlotCount - 1);
  for (int slot = 0; slot <= groups; ++slot) {
    void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
      const int m = entry.Material;
      // A layer naming no material of the table has no kind or projection to decide by, so it
      // stays unscaled.
      if (m < 1 || m > MaterialCount || std::size_t(m) >= MaterialRecords.size()) continue;
      if (MaterialRecords[std::size_t(m)].Kind == 0) {
        entry.Scale = float(entry.Scale * factor);
      } else {
        const int projection = MaterialBitmapMapping[std::size_t(m)].Projection;
        // With factor 2, projection 0 doubles both bitmap scales, projection 1 only the second,
        // and projection 3 neither.
        if (projection == 0 || projection == 5) entry.BitmapScale1 = float(entry.BitmapScale1 * factor);
        if (projection == 0 || projection == 5 || projection == 1 || projection == 2)
          entry.BitmapScale2 = float(entry.BitmapScale2 * factor);
      }
      SetMaterialLayerEntry(block, k, entry);
    }
  }
}

namespace {

// Stricter than ValidObject and ValidSlot: the object must be in the scene and the slot within its
// groups. A null block needs no separate test, since it counts 0 layers and k is at least 1.
void* LayerBlockOf(int object, int slot, int k) {
  if (object < 1 || object > ObjectCount || slot < 0 || slot >= MaterialSlotCount || k < 1) return nullptr;
  if (slot > ObjectRecords[std::size_t(object)].NamedGroupCount) return nullptr;
  void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  return k <= MaterialLayerCount(block) ? block : nullptr;
}

// The current layer's block when that layer still holds its material.
void* CurrentLayerBlock() {
  // With no current layer these values are all 0, which the object test in LayerBlockOf turns into
  // null.
  void* block = LayerBlockOf(CurrentLayerObject[0], CurrentLayerObject[1], CurrentLayerChoice);
  if (!block || GetMaterialLayerEntry(block, CurrentLayerChoice - 1).Material != CurrentLayerObject[2]) return nullptr;
  return block;
}

// Numbers other than 2 and 3 select the layer scale. The reference points into the caller's copy
// of the entry, so a changed value must still be stored with SetMaterialLayerEntry.
float& ScaleValue(MaterialLayerEntry& entry, int which) {
  return which == 2 ? entry.BitmapScale1 : which == 3 ? entry.BitmapScale2 : entry.Scale;
}

}  // namespace

bool GetMaterialLayerAxis(int object, int slot, int k, MaterialLayerEntry& entry) {
  const void* block = LayerBlockOf(object, slot, k);
  if (!block) return false;
  entry = GetMaterialLayerEntry(block, k - 1);
  return true;
}

bool SetMaterialLayerAxis(int object, int slot, int k, const MaterialLayerEntry& entry) {
  void* block = LayerBlockOf(object, slot, k);
  if (!block) return false;
  // The whole entry is replaced, material and scales included. To change the axes alone, start
  // from the entry GetMaterialLayerAxis returned.
  SetMaterialLayerEntry(block, k - 1, entry);
  return true;
}

double GetMaterialLayerScale(int which) {
  const void* block = CurrentLayerBlock();
  if (!block) return 1.0;
  MaterialLayerEntry entry = GetMaterialLayerEntry(block, CurrentLayerChoice - 1);
  return ScaleValue(entry, which);
}

bool SetMaterialLayerScale(int which, double value) {
  void* block = CurrentLayerBlock();
  if (!block) return false;
  MaterialLayerEntry entry = GetMaterialLayerEntry(block, CurrentLayerChoice - 1);
  // The value is narrowed to float, so GetMaterialLayerScale may return it slightly rounded.
  ScaleValue(entry, which) = float(value);
  SetMaterialLayerEntry(block, CurrentLayerChoice - 1, entry);
  return true;
}

void SyncBitmapLayerScales(int object) {
  if (!ValidObject(object) || ObjectKind[std::size_t(object)] > 110 || ObjectRecords[std::size_t(object)].FireObject)
    return;
  for (void* block : ObjectMaterialLayers[std::size_t(object)]) {
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
      const int material = entry.Material;
      if (material < 1 || material > MaterialCount || std::size_t(material) >= MaterialRecords.size()) continue;
      // Layers of other materials keep their bitmap scales, as the mapping is read only for bitmap
      // materials.
      if (MaterialRecords[std::size_t(material)].Kind == 0) continue;
      entry.BitmapScale1 = MaterialBitmapMapping[std::size_t(material)].ScaleA;
      entry.BitmapScale2 = MaterialBitmapMapping[std::size_t(material)].ScaleB;
      SetMaterialLayerEntry(block, k, entry);
    }
  }
}

int DropInvalidMaterialLayers(int firstObject) {
  int removed = 0;
  // Scene objects count from 1, so a lower start is raised to 1.
  for (int object = std::max(firstObject, 1); object <= ObjectCount; ++object) {
    for (int slot = 0; slot < MaterialSlotCount; ++slot) {
      // Counting down means a removal shifts only layers that were already checked. Counting up
      // would skip the layer that moves into the gap.
      for (int k = MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]) - 1; k >= 0; --k) {
        // The handle is read from the table again each time, because RemoveLayerAt may have moved
        // the block.
        const int material = GetMaterialLayerEntry(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)], k).Material;
        if (material >= 1 && material <= MaterialCount) continue;
        RemoveLayerAt(object, slot, k);
        ++removed;
      }
    }
  }
  // RemoveLayerAt does not mark the image maps, so it is done once here, and only when something
  // was removed.
  if (removed > 0) TextureMapsStale = 1;
  return removed;
}

}  // namespace hv
