// The project material table: dimensioning, growth, defaults, appending.
#include "materials/material_table.h"

#include <algorithm>
#include <new>

#include "core/numbers.h"
#include "core/objects.h"
#include "core/scene.h"
#include "materials/layers.h"
#include "ui/reports.h"

namespace hv {

namespace {

constexpr std::int32_t StartCapacity = 30;
constexpr std::int32_t SpareSlots = 30;
constexpr std::int64_t BytesPerMaterial = 16600;
constexpr std::int64_t KeptFreeBytes = 4194304;

// Applies an operation to every per-material array, so that sizing and
// restoring can never miss one.
template <class Op>
void ForEachMaterialArray(Op&& op) {
  // A new per-material array has to be added here; otherwise it is neither resized with the rest
  // nor carried along when materials are copied or deleted.
  op(MaterialRecords);
  op(MaterialName);
  op(MaterialThumbnail);
  op(MaterialIcon);
  op(MaterialTextureKind);
  op(MaterialTextureBytes);
  op(MaterialTextureParams);
  op(MaterialTextureScale);
  op(MaterialColour1);
  op(MaterialColour2);
  op(MaterialColourMap);
  op(MaterialLandscapeLayers);
  op(MaterialWave);
  op(MaterialHalo);
  op(MaterialBitmaps);
  op(MaterialBitmapFiles);
  op(MaterialBitmapMapping);
}

// Resizes every array to `size` elements, all or none: a failure puts the
// arrays that were already resized back to their old size.
bool ResizeAllArrays(std::size_t size) {
  // All arrays are kept at one length, so the size of MaterialRecords stands for every one of
  // them.
  const std::size_t old = MaterialRecords.size();
  try {
    ForEachMaterialArray([&](auto& array) { array.resize(size); });
  } catch (const std::bad_alloc&) {
    // The array whose resize threw keeps its old size and the later ones were not reached, so only
    // the longer ones are cut back. Shrinking a vector allocates nothing, so this step cannot run
    // out of memory itself.
    ForEachMaterialArray([&](auto& array) {
      if (array.size() > old) array.resize(old);
    });
    return false;
  }
  return true;
}

// The extra element is the work slot 0.
bool TablesDimensioned() { return MaterialRecords.size() == std::size_t(MaterialCapacity) + 1; }

void SetLandscapeDefaults(std::array<LandscapeColourLayer, LandscapeLayerCount>& layers) {
  for (int k = 0; k < LandscapeLayerCount; ++k) {
    LandscapeColourLayer& layer = layers[std::size_t(k)];
    // The reset on the next line would wipe this value, so it is held until the end of the pass.
    const std::uint8_t snow = layer.Snow;
    // Fields not assigned below go to zero, On included, so a default layer carries usable values
    // but is switched off.
    layer = LandscapeColourLayer{};
    layer.RandomOn = 1;
    layer.ColourMixOn = k < 2 ? 1 : 0;
    layer.ColourMixIterations = 4;
    layer.PatchyOn = 1;
    layer.Patchiness = 0.5f;
    layer.PatchBlend = 0.4f;
    layer.ColourMixScale = 0.2f;
    layer.RandomScale = 0.15f;
    layer.HeightBlend = 0.35f;
    layer.AngleBlend = 0.35f;
    layer.NoiseDistortion = 0.7f;
    layer.NoiseDistortionScale = 0.3f;
    // Only the first layer's snow has a default; the others keep theirs.
    layer.Snow = k == 0 ? 0 : snow;
  }
  layers[0].Colour = {0.65f, 0.5f, 0.1f};
  layers[0].SecondColour = {0.5f, 0.3f, 0.05f};
  layers[0].Height = 0.4;
  layers[0].Angle = 35;
  layers[0].NoiseDistortionXyz = {1, 1, 1};
  layers[0].NoiseAdd = 1;
  layers[0].NoiseIterations = 3;
  layers[1].Colour = {0.62f, 0.64f, 0.125f};
  layers[1].SecondColour = {0.125f, 0.31f, 0.0627f};
  layers[1].Height = 0.3;
  layers[1].Angle = 35;
  layers[1].NoiseDistortionXyz = {1, 1, 1};
  layers[1].NoiseAdd = 1;
  layers[1].NoiseIterations = 3;
  layers[2].Colour = {1, 1, 1};
  layers[2].SecondColour = {1, 1, 1};
  layers[2].Height = -0.6;
  layers[2].Angle = 60;
  layers[2].NoiseDistortionXyz = {0.3f, 1, 0.3f};
  layers[2].NoiseAdd = 0;
  layers[2].NoiseIterations = 1;
}

}  // namespace

void InitMaterialTables() {
  MaterialCount = 0;
  // Set before the call, so that the needed 30 does not exceed it and the capacity stays 30
  // instead of becoming 60.
  MaterialCapacity = StartCapacity;
  CurrentMaterial = 0;
  EnsureMaterialCapacity(true, StartCapacity);
}

bool EnsureMaterialCapacity(bool fresh, std::int32_t needed) {
  const std::int32_t old = MaterialCapacity;
  std::int32_t capacity = old;
  // Needing 31 at capacity 30 gives 61. Shrinking waits until more than 60 slots are spare: at 61,
  // needing 1 changes nothing, while needing 0 gives 30. The gap keeps adding and deleting near
  // one limit from resizing every time.
  if (needed > old || old - 2 * SpareSlots > needed) capacity = needed + SpareSlots;
  if (fresh) {
    MaterialCapacity = capacity;
    // Clearing first drops the old contents, which resize alone would keep. If the resize then
    // fails, the arrays stay empty and TablesDimensioned reports it, so a later call tries again.
    ForEachMaterialArray([](auto& array) { array.clear(); });
    return ResizeAllArrays(std::size_t(capacity) + 1);
  }
  // A table that was never dimensioned starts as a fresh one of its
  // present capacity.
  if (!TablesDimensioned() && !ResizeAllArrays(std::size_t(old) + 1)) return false;
  if (capacity == old) return true;
  if (capacity > old) {
    const std::int64_t need = std::int64_t(capacity - old) * BytesPerMaterial;
    // Signed, because the result goes negative when less than the reserve is free, and growth is
    // then refused. Going from 30 to 61 asks for 31 x 16,600 = 514,600 bytes.
    const std::int64_t available = std::int64_t(GetAvailableMemory()) - KeptFreeBytes;
    if (need > available) return false;
  }
  if (!ResizeAllArrays(std::size_t(capacity) + 1)) return false;
  // Changed only after the arrays have their new size, so that a failed resize leaves capacity and
  // arrays in agreement.
  MaterialCapacity = capacity;
  return true;
}

bool AddMaterial(int kind) {
  if (!TablesDimensioned() && !EnsureMaterialCapacity(false, MaterialCount)) {
    ReportOutOfMemory();
    return false;
  }
  // Grows one material ahead of need, as the new number must have an element before anything is
  // written to it.
  if (MaterialCount >= MaterialCapacity && !EnsureMaterialCapacity(false, MaterialCount + 1)) {
    ReportOutOfMemory();
    return false;
  }
  const int material = MaterialCount + 1;
  // Takes the names of materials 1 to the old count, without the work slot and the new element;
  // for the first material the list is empty.
  std::vector<std::string> names(MaterialName.begin() + 1, MaterialName.begin() + material);
  MaterialCount = material;
  MaterialName[std::size_t(material)] = MakeUniqueName("Material", names);
  // The defaults do not touch MaterialName, so the name just given stays.
  InitMaterialDefaults(material, kind);
  return true;
}

void InitMaterialDefaults(int material, int kind) {
  // Checked against the array size rather than MaterialCount, so the work slot 0 can be
  // initialised too.
  if (material < 0 || std::size_t(material) >= MaterialRecords.size()) return;
  const std::size_t m = std::size_t(material);
  // The element may still hold the values of a deleted material, since DeleteMaterial lowers the
  // count without clearing the last one. Each array therefore has to be set here.
  MaterialRecords[m] = MaterialRecord{};
  MaterialRecords[m].Kind = std::uint8_t(kind != 0 ? 1 : 0);
  MaterialThumbnail[m].fill(0xFF);
  MaterialIcon[m].fill(0xFF);
  MaterialColour1[m] = DefaultMaterialColour1;
  MaterialColour2[m] = DefaultMaterialColour2;
  MaterialColourMap[m] = DefaultTextureColourMap;
  MaterialTextureKind[m] = 0;
  MaterialTextureBytes[m] = {0, 1, 0, 0};
  auto& params = MaterialTextureParams[m];
  params = {};
  params[3] = 0.94;
  params[4] = 0.1;
  params[5] = 0.5;
  params[6] = 0.3;
  params[7] = 15;
  params[8] = 15;
  params[9] = 15;
  MaterialTextureScale[m] = 1.0;
  SetLandscapeDefaults(MaterialLandscapeLayers[m]);
  MaterialWave[m] = MaterialWaveRecord{};
  MaterialHalo[m] = MaterialHaloRecord{};
  // Three quarters of the current default colour, replacing the record's fixed 0.75, so the halo
  // follows a changed DefaultMaterialColour1.
  for (int c = 0; c < 3; ++c) MaterialHalo[m].Colour[std::size_t(c)] = float(0.75 * DefaultMaterialColour1[std::size_t(c)]);
  MaterialBitmaps[m] = {};
  MaterialBitmapFiles[m] = {};
  MaterialBitmapMapping[m] = BitmapMappingRecord{};
}

void ClearMaterialTable() {
  MaterialCount = 0;
  CurrentMaterial = 0;
  // A capacity above 60 drops to 30; a smaller one stays as it is. The elements that remain keep
  // their old values until AddMaterial initialises them.
  EnsureMaterialCapacity(false, 0);
}

bool ObjectUsesMaterial(int material, int object, bool anyShown) {
  const auto uses = [material](int o) {
    for (int slot = 0; slot < MaterialSlotCount; ++slot) {
      const void* block = ObjectMaterialLayers[std::size_t(o)][std::size_t(slot)];
      const int layers = MaterialLayerCount(block);
      for (int k = 0; k < layers; ++k)
        if (GetMaterialLayerEntry(block, k).Material == material) return true;
    }
    return false;
  };
  if (anyShown) {
    const std::size_t group = std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount));
    for (int o = 1; o <= ObjectCount; ++o) {
      // Kinds from KindLight upwards are passed over, which leaves the mesh and analytic objects.
      if (!ObjectShownInGroup[std::size_t(o)][group] || ObjectKind[std::size_t(o)] >= KindLight) continue;
      if (ObjectRecords[std::size_t(o)].FireObject) continue;
      if (uses(o)) return true;
    }
    return false;
  }
  // Object 0 is accepted here, unlike in the loop above, which starts at 1.
  if (object < 0 || object >= ObjectSlotCount) return false;
  return uses(object);
}

void CopyMaterialValues(int from, int to) {
  const std::size_t size = MaterialRecords.size();
  if (from < 0 || to < 0 || std::size_t(from) >= size || std::size_t(to) >= size || from == to) return;
  ForEachMaterialArray([&](auto& array) { array[std::size_t(to)] = array[std::size_t(from)]; });
}

bool DuplicateMaterial(int material) {
  if (material < 1 || material > MaterialCount) return false;
  // The kind passed here does not matter, as the copy below overwrites the whole record.
  if (!AddMaterial(0)) return false;
  const int copy = MaterialCount;
  CopyMaterialValues(material, copy);
  // The copy has just taken over its source's name, so a unique one is made only now. The list
  // leaves out the copy itself but holds the source, whose name therefore counts as taken.
  std::vector<std::string> names(MaterialName.begin() + 1, MaterialName.begin() + copy);
  MaterialName[std::size_t(copy)] = MakeUniqueName(MaterialName[std::size_t(material)], names);
  return true;
}

namespace {

// Calls edit(entry) for every layer of every slot of every object and
// writes the entry back when it returns true.
template <class Edit>
void ForEachMaterialLayer(Edit&& edit) {
  for (int o = 1; o <= ObjectCount && o < ObjectSlotCount; ++o) {
    for (int slot = 0; slot < MaterialSlotCount; ++slot) {
      void* block = ObjectMaterialLayers[std::size_t(o)][std::size_t(slot)];
      const int layers = MaterialLayerCount(block);
      for (int k = 0; k < layers; ++k) {
        MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
        // The callback works on a local copy of the entry, so its changes reach the block only
        // through this call.
        if (edit(entry)) SetMaterialLayerEntry(block, k, entry);
      }
    }
  }
}

}  // namespace

void RemapMaterialReferences(int from, int to) {
  ForEachMaterialLayer([&](MaterialLayerEntry& entry) {
    // When `from` is to be deleted, this must run first: afterwards that number belongs to the
    // material that moved down.
    if (entry.Material != from) return false;
    entry.Material = to;
    return true;
  });
}

void RemoveMaterialFromObject(int object, int material) {
  if (object < 1 || object >= ObjectSlotCount) return;
  for (int slot = 0; slot < MaterialSlotCount; ++slot) {
    // Top first, so that the 1-based numbers of the layers still to look
    // at do not move.
    for (int k = MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]); k >= 1; --k) {
      // Fetched again on every pass, so that no block pointer is held across a removal. Entries
      // are read from 0 but removed by 1-based number, hence k - 1 here and k in the removal.
      const void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
      if (GetMaterialLayerEntry(block, k - 1).Material == material) RemoveMaterialLayer(object, slot, material, k);
    }
  }
}

void DeleteMaterial(int material, bool removeLayers) {
  if (material < 1 || material > MaterialCount) return;
  // Runs upwards so that each material is copied down before its own element is overwritten:
  // deleting 2 of 4 moves 3 to 2, then 4 to 3.
  for (int i = material + 1; i <= MaterialCount; ++i) CopyMaterialValues(i, i - 1);
  --MaterialCount;
  // Has to come before the renumbering below. Afterwards the layers that named material + 1 would
  // carry this number and be removed as well.
  if (removeLayers)
    for (int o = 1; o <= ObjectCount; ++o) RemoveMaterialFromObject(o, material);
  ForEachMaterialLayer([&](MaterialLayerEntry& entry) {
    // With removeLayers false, a layer naming the deleted material keeps its number and so names
    // the one that moved into its place; callers that do not want this remap such layers first.
    // CurrentMaterial is not adjusted here either.
    if (entry.Material <= material) return false;
    --entry.Material;
    return true;
  });
}

}  // namespace hv
