// What the material layers own per object and per selection group
// (install.h).
#include "materials/install.h"

#include "core/scene.h"
#include "core/state_owners.h"
#include "materials/layers.h"
#include "materials/material_table.h"

namespace hv {

namespace {

// The handles are cleared without freeing anything, unlike ReleaseSlot, so the slot must not own
// blocks when this runs.
void ResetSlot(int slot) {
  ObjectMaterialLayers[slot] = {};
  ObjectLayerOffBits[slot] = {};
}

// The free also zeroes the off bits, clears the object's layer-mask track and marks the image maps
// stale.
void ReleaseSlot(int slot) {
  FreeObjectMaterialLayers(slot);
  ObjectMaterialLayers[slot] = {};
}

// Ownership of the blocks passes to the target. Its old handles are overwritten unfreed, so it
// must hold none, and from and to must differ or the moved handles are wiped.
void MoveSlot(int from, int to) {
  ObjectMaterialLayers[to] = ObjectMaterialLayers[from];
  ObjectLayerOffBits[to] = ObjectLayerOffBits[from];
  ObjectMaterialLayers[from] = {};
}

void CopySlot(const SlotCopy& copy) {
  if (copy.Mode != 3 && !copy.CopyGeometry) return;
  CopyObjectMaterialLayers(copy.Source, copy.Target, copy.CentreX, copy.CentreY, copy.CentreZ, copy.OffsetX,
                           copy.OffsetY);
  // CopyObjectMaterialLayers copies blocks only and leaves the masks alone, so they are brought
  // over here.
  ObjectLayerOffBits[copy.Target] = ObjectLayerOffBits[copy.Source];
}

bool RemoveGroupSlot(int object, int g, int n) {
  // The block of slot g goes first, because the shift below overwrites its handle. With g = 2 and
  // n = 4, slots 3 and 4 then move to 2 and 3, and slot 4 is cleared.
  const bool freed = FreeMaterialSlot(object, g);
  for (int l = g; l <= n - 1; ++l) {
    ObjectMaterialLayers[object][l] = ObjectMaterialLayers[object][l + 1];
    ObjectLayerOffBits[object][l] = ObjectLayerOffBits[object][l + 1];
  }
  // Slot n was moved down (or freed above); it no longer owns a block.
  ObjectMaterialLayers[object][n] = nullptr;
  ObjectLayerOffBits[object][n] = 0;
  return freed;
}

void EmptyGroupSlot(int object, int slot) {
  if (ObjectMaterialLayers[object][slot]) FreeMaterialSlot(object, slot);
  ObjectLayerOffBits[object][slot] = 0;
}

void MoveGroupSlot(int target, int targetGroup, int source, int sourceGroup) {
  ObjectMaterialLayers[target][targetGroup] = ObjectMaterialLayers[source][sourceGroup];
  ObjectLayerOffBits[target][targetGroup] = ObjectLayerOffBits[source][sourceGroup];
  // The source lets go of the block, so that it has one owner and is not freed twice.
  ObjectMaterialLayers[source][sourceGroup] = nullptr;
  ObjectLayerOffBits[source][sourceGroup] = 0;
}

void DropGroupSlot(int object, int group) {
  FreeMaterialSlot(object, group);
  ObjectMaterialLayers[object][group] = nullptr;
  ObjectLayerOffBits[object][group] = 0;
}

// The layer mask keys of the groups above the joined ones take the slots'
// off bits.
void GroupSlotsJoined(int target, int c) {
  // Slots count objects from 1 and the key tracks from 0, hence target - 1.
  if (c >= NamedGroupMax || target - 1 > KeyObjectIndexMax || target < 1) return;
  const int index = target - 1;
  for (int m = c + 1; m <= NamedGroupMax; ++m)
    for (int key = 0; key <= KeyCount[6][index]; ++key)
      KeyDeformValues(m, index, key) = static_cast<std::int16_t>(ObjectLayerOffBits[target][m]);
}

void ResetForRead() {
  FreeAllMaterialLayers();
  ClearMaterialTable();
}

}  // namespace

void InstallMaterialsHooks() {
  StateOwner owner;
  owner.Name = "materials";
  owner.ResetSlot = ResetSlot;
  owner.ReleaseSlot = ReleaseSlot;
  owner.MoveSlot = MoveSlot;
  owner.CopySlot = CopySlot;
  owner.RemoveGroupSlot = RemoveGroupSlot;
  owner.EmptyGroupSlot = EmptyGroupSlot;
  owner.MoveGroupSlot = MoveGroupSlot;
  owner.DropGroupSlot = DropGroupSlot;
  owner.GroupSlotsJoined = GroupSlotsJoined;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
