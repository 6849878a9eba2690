// Material layers of the objects: per object 32 slots (slot 0 the whole
// object, slot g the named group g), each a heap block of up to 16 layer
// entries, with a layers-off mask per slot. Moved with the objects.
//
// Block format: i32 layer count, then that many 264-byte entries: i32
// material, f32 alpha, f32 effective alpha, f32 scale, f32 texel sizes a and
// b, then 30 f64 of placement: origin (0..2), axes (3..11), inverse (12..20),
// rotation (21..29).
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

constexpr int MaterialLayerMax = 16;
constexpr int MaterialLayerEntryBytes = 264;
constexpr int MaterialLayerPlacementOffset = 24;  // bytes into an entry

// [object][slot]: the slot's layer block (nullptr: none) and its mask.
inline PerObject<std::array<void*, MaterialSlotCount>> ObjectMaterialLayers{};
inline PerObject<std::array<std::int32_t, MaterialSlotCount>> ObjectLayerOffBits{};

// A zero-filled block for `layers` entries with its count set; nullptr when
// memory is short.
void* AllocateMaterialLayerBlock(int layers);
// The layer count a block holds (0 for none).
int MaterialLayerCount(const void* block);

// Releases the blocks of all slots of the object (the masks stay).
void FreeObjectMaterialLayers(int object);
// Releases every object's blocks (at exit).
void FreeAllMaterialLayers();
// Releases slot g's block when it has one, sets the handle to none and the
// mask to 0; when no slot of the object holds a block afterwards, its
// material-mask track (track 6) is removed. True when a block was released.
bool FreeMaterialSlot(int object, int slot);
// Gives the target a copy of every slot block of the source, the placements
// offset or mirrored as the duplicate's DuplicateMirrorMode asks (mirror
// centre and offsets as the copy's points get them).
void CopyObjectMaterialLayers(int source, int target, double centreX, double centreY,
                              double centreZ, double offsetX, double offsetY);

}  // namespace hv
