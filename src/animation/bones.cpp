// Bone point blocks, skin marks and effective weights.
#include "animation/bones.h"

#include <cstring>
#include <map>
#include <vector>

#include "core/scene.h"
#include "core/state_owners.h"
#include "platform/system.h"

namespace hv {

namespace {

// Handles are indices into this table (entry 0 unused), so that the 32-bit
// record field can name a block on any platform.
std::vector<void*>& BlockTable() {
  static std::vector<void*> table(1, nullptr);
  return table;
}

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

std::int32_t NewBonePointBlock(std::size_t bytes) {
  void* block = HeapAlloc(bytes == 0 ? 1 : bytes, true);
  if (!block) return 0;
  std::vector<void*>& table = BlockTable();
  for (std::size_t i = 1; i < table.size(); ++i)
    if (!table[i]) {
      table[i] = block;
      return static_cast<std::int32_t>(i);
    }
  table.push_back(block);
  return static_cast<std::int32_t>(table.size() - 1);
}

void* BonePointBlock(std::int32_t handle) {
  const std::vector<void*>& table = BlockTable();
  if (handle <= 0 || static_cast<std::size_t>(handle) >= table.size()) return nullptr;
  return table[static_cast<std::size_t>(handle)];
}

std::size_t BonePointBlockSize(std::int32_t handle) {
  void* block = BonePointBlock(handle);
  return block ? HeapSize(block) : 0;
}

void ReleaseBonePointBlock(std::int32_t handle) {
  void* block = BonePointBlock(handle);
  if (!block) return;
  HeapFree(block);
  BlockTable()[static_cast<std::size_t>(handle)] = nullptr;
}

void UpdateBoneSkinFlags() {
  for (int object = 1; object <= ObjectCount; ++object) ObjectRecords[object].IsSkin = 0;
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    const ObjectRecord& record = ObjectRecords[bone];
    if (record.BoneKind != 0 && ValidObject(record.BoneSkin)) ObjectRecords[record.BoneSkin].IsSkin = 1;
  }
}

void ComputeEffectiveWeights(int skin) {
  if (!ValidObject(skin)) return;
  struct Binding {
    std::int16_t* effective;
    std::int16_t weight;
  };
  std::map<std::int32_t, std::vector<Binding>> byPoint;
  std::map<std::int32_t, long> sums;
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    const ObjectRecord& record = ObjectRecords[bone];
    if (record.BoneKind == 0 || record.BoneSkin != skin) continue;
    auto* block = static_cast<unsigned char*>(BonePointBlock(record.BonePointList));
    const std::size_t count = static_cast<std::size_t>(record.BonePointCount);
    if (!block || BonePointBlockSize(record.BonePointList) < count * 8) continue;
    for (std::size_t i = 0; i < count; ++i) {
      std::int32_t offset;
      std::memcpy(&offset, block + 4 * i, 4);
      auto* pair = reinterpret_cast<std::int16_t*>(block + 4 * count + 4 * i);
      byPoint[offset].push_back({pair + 1, pair[0]});
      sums[offset] += pair[0] > 0 ? pair[0] : 0;
    }
  }
  for (auto& [offset, bindings] : byPoint) {
    const long sum = sums[offset];
    for (Binding& binding : bindings) {
      const long weight = binding.weight > 0 ? binding.weight : 0;
      *binding.effective = static_cast<std::int16_t>(sum > 32767 ? weight * 32767 / sum : weight);
    }
  }
}

void FreeBoneList(int bone) {
  if (bone < 0 || bone >= ObjectSlotCount) return;
  ReleaseBonePointBlock(ObjectRecords[bone].BonePointList);
  ObjectRecords[bone].BonePointList = 0;
}

// The block table is the authority on what is held, so nothing leaks even
// where a record lost its handle; the records' handles go with it.
void FreeAllBoneLists() {
  std::vector<void*>& table = BlockTable();
  for (void*& block : table) {
    if (block) HeapFree(block);
    block = nullptr;
  }
  table.resize(1);
  for (int bone = UsedObjectSlots(); bone >= 0; --bone) ObjectRecords[bone].BonePointList = 0;
}

}  // namespace hv
