// Material layers of the objects: per object 32 slots (slot 0 the whole
// object, slot g the named group g), each a heap block with the slot's
// layers, bottom layer first, and a layers-off mask per slot (bit k - 1:
// layer k is switched off at the current frame; the layer-mask track 6
// keeps one such mask per slot in every key). Moved with the objects.
//
// Block format (the renderer addresses it by offset): i32 layer count n,
// then n entries of 264 bytes, 4 + 264 n bytes in all. Entries are not
// 8-byte aligned inside the block, so they are read and written whole
// through GetMaterialLayerEntry and SetMaterialLayerEntry.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

constexpr int MaterialLayerMax = 16;
constexpr int MaterialLayerEntryBytes = 264;
constexpr int MaterialLayerPlacementOffset = 24;  // bytes into an entry

// One layer as it lies in a block.
struct MaterialLayerEntry {
  std::int32_t Material = 0;     // ">OMREF", 1..MaterialCount
  float Alpha = 0;               // ">OMALPHA" 0 covers fully, 1 invisible
  float EffectiveAlpha = 0;      // the alpha in force at the current frame
  float Scale = 1;               // ">OMSC" texture scale
  float BitmapScale1 = 1;        // ">OMBSC"
  float BitmapScale2 = 1;
  Coords3 Origin{};              // ">OMAXIS": placement origin, world units,
  Coords3 Axis1{};               // and its three axes
  Coords3 Axis2{};
  Coords3 Axis3{};
  std::array<double, 9> AxesInverse{};    // derived before each render
  std::array<double, 9> ObjectToLayer{};  // derived before each render
};
static_assert(sizeof(MaterialLayerEntry) == MaterialLayerEntryBytes, "the block layout is fixed");

// [object][slot]: the slot's layer block (nullptr: none) and its mask.
inline PerObject<std::array<void*, MaterialSlotCount>> ObjectMaterialLayers{};
inline PerObject<std::array<std::int32_t, MaterialSlotCount>> ObjectLayerOffBits{};

// The layer the move, scale and rotate tools edit: its 1-based position in
// its slot (0 for none), and the object, slot and material of that layer
// (all 0 for none). The edit mode's layer choice keeps them.
inline std::int16_t CurrentLayerChoice = 0;
inline std::array<std::int32_t, 3> CurrentLayerObject{};

// A zero-filled block for `layers` entries (0..16) with its count set;
// nullptr when memory is short.
void* AllocateMaterialLayerBlock(int layers);
// The layer count a block holds (0 for none).
int MaterialLayerCount(const void* block);
// Entry k (0-based) of a block that holds more than k layers.
MaterialLayerEntry GetMaterialLayerEntry(const void* block, int k);
void SetMaterialLayerEntry(void* block, int k, const MaterialLayerEntry& entry);

// Appends one entry to the slot's block (grown by one zero-filled entry,
// or made), without the 16-layer limit of the editor. False when memory
// is short or the object or slot is outside the tables.
bool AppendMaterialLayerEntry(int object, int slot, const MaterialLayerEntry& entry);
// The editor's and the old files' way to add a layer: at most 16 per slot
// (a 17th queues the layer-limit message and adds nothing), alpha 0,
// scales 1, the placement at the centre of the object's bounds (its
// current points, or its frame-0 points with useRestShape) with the world
// axes (a bitmap material on a grid plane lies in the plane), and the
// layer's off bit cleared (with clearInKeys also in every key of track 6).
bool AddMaterialLayer(int object, int material, int slot, bool useRestShape, bool clearInKeys);
// Removes layer k (1-based) of the slot when it exists and names the
// material; later layers and their off bits (and the masks of the track-6
// keys) move down. The last layer of a slot takes its block with it.
void RemoveMaterialLayer(int object, int slot, int material, int k);

// Releases the blocks of all slots of the object with their masks, clears
// its layer-mask track and marks the image maps stale.
void FreeObjectMaterialLayers(int object);
// Releases every object's blocks (a cleared scene, exit).
void FreeAllMaterialLayers();
// Releases slot g's block when it has one, sets the handle to none and the
// mask to 0; when no slot of the object holds a block afterwards, its
// layer-mask track is cleared. True when a block was released.
bool FreeMaterialSlot(int object, int slot);
// Gives a newly copied object its own copies of the source's blocks (none
// for lights, cameras, backgrounds and fire objects; copying stops at the
// first block that memory refuses), the placements offset or mirrored as
// DuplicateMirrorMode asks with the mirror centre and offsets of the copy's
// points.
void CopyObjectMaterialLayers(int source, int target, double centreX, double centreY,
                              double centreZ, double offsetX, double offsetY);
// Makes the object share the whole-object layers of `reference`: its own
// layers go; it gets a copy of the reference's slot-0 block whose origins
// move by the difference of the two objects' frame-0 centres (so a texture
// sits on it as on the reference), records the reference, and takes a copy
// of the reference's layer-mask track (the whole-object masks; the others
// 0), evaluated at the current frame. Without memory for the copy it keeps
// no layers and no reference. A reference to itself or outside the scene
// does nothing.
void CopyReferencedMaterialLayers(int object, int reference);
// Copies the layers again for every object that has a reference, so that
// referring objects follow their reference.
void RefreshReferencedLayers();
// Moves the placement origin of every layer of the object.
void MoveMaterialLayers(int object, double dx, double dy, double dz);
// An object scaled alike on all three axes scales its textures with it: a
// volume material's layer scale is multiplied by the factor, a bitmap
// material's bitmap scales by its projection (0 and 5 both, 1 and 2 the
// second, the others none).
void ScaleMaterialLayers(int object, double factor);

// Layer k (1-based) of the object's slot, read and written whole; false
// when the slot is beyond the object's group count, has no block or fewer
// than k layers.
bool GetMaterialLayerAxis(int object, int slot, int k, MaterialLayerEntry& entry);
bool SetMaterialLayerAxis(int object, int slot, int k, const MaterialLayerEntry& entry);
// Scale value `which` (1 the layer scale, 2 and 3 the bitmap scales) of
// the current layer (CurrentLayerObject, CurrentLayerChoice); 1 when that
// layer is missing or now holds another material.
double GetMaterialLayerScale(int which);
// Stores it under the same conditions; false when it was not stored.
bool SetMaterialLayerScale(int which, double value);
// The layers of bitmap materials on a mesh or analytic object (not a fire
// object) take the bitmap scales of their material's mapping, as files
// before 11.03 want it.
void SyncBitmapLayerScales(int object);
// Objects firstObject..ObjectCount lose every layer that names no material
// of the table (a number outside 1..MaterialCount), so that a file's bad
// reference never reaches the renderer. Returns the layers removed.
int DropInvalidMaterialLayers(int firstObject);

}  // namespace hv
