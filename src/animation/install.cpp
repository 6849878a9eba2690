// What the keys and bones own per object, and their entries of core's hook
// table (install.h).
#include "animation/install.h"

#include <algorithm>
#include <cstring>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/value_tracks.h"
#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

void ReleaseSlot(int slot) {
  if (ObjectRecords[slot].BoneKind != 0 || ObjectRecords[slot].BonePointList != 0) FreeBoneList(slot);
}

// A removed skin takes its bones' point blocks with it.
void Renumber(const ObjectRenumbering& renumber) {
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    ObjectRecord& record = ObjectRecords[bone];
    if (record.BoneKind == 0) continue;
    if (renumber.Removed(record.BoneSkin) && !renumber.Removed(bone)) {
      FreeBoneList(bone);
      record.BoneSkin = 0;
    }
  }
}

void CopySlot(const SlotCopy& copy) {
  const int s = copy.Source, c = copy.Target;
  // The copy of a bone keeps its binding only to a selected skin, and then
  // to the skin's copy when the skin is copied in the same run.
  if (ObjectRecords[s].BoneKind != 0) {
    ObjectRecords[c].BoneSkin = 0;
    ObjectRecords[c].BonePointCount = 0;
    const int skin = ObjectRecords[s].BoneSkin;
    if (ValidObject(skin) && ObjectSelectedInGroup[skin][CurrentObjectGroup] == 1) {
      const std::int32_t sourceBlock = ObjectRecords[s].BonePointList;
      if (void* from = BonePointBlock(sourceBlock)) {
        const std::size_t bytes = static_cast<std::size_t>(std::max(ObjectRecords[s].BonePointCount, 0)) * 8;
        const std::int32_t block = NewBonePointBlock(bytes);
        if (block != 0) {
          std::memcpy(BonePointBlock(block), from, std::min(bytes, BonePointBlockSize(sourceBlock)));
          ObjectRecords[c].BonePointList = block;
          ObjectRecords[c].BonePointCount = ObjectRecords[s].BonePointCount;
        }
      }
      for (int k = 1; k <= copy.CopyCount && k < ObjectSlotCount; ++k)
        if (ObjectWorkList[k] == skin) {
          ObjectRecords[c].BoneSkin = copy.BaseCount + k;
          break;
        }
    }
  }
  // The displayed shape starts clean tracks from its frame-0 state.
  if (copy.Mode == 3) {
    const std::int32_t frame = CurrentFrame;
    CurrentFrame = 0;
    RestoreObjectBaseState(c);
    ResetObjectTracks(c);
    CurrentFrame = frame;
  }
}

void ResetForRead() {
  FreeAllBoneLists();
  CurrentFrame = 0;
  LastEvaluatedFrame = 0;
  LastFrame = 1;
}

}  // namespace

void InstallAnimationHooks() {
  CoreHookTable.EvaluateCurrentFrame = [] { StepCurrentFrame(0); };
  CoreHookTable.EvaluateLayerMaskTrack = EvaluateLayerMaskTrack;
  CoreHookTable.UpdateBoneSkinFlags = UpdateBoneSkinFlags;
  CoreHookTable.ComputeEffectiveWeights = ComputeEffectiveWeights;
  StateOwner owner;
  owner.Name = "animation";
  owner.ReleaseSlot = ReleaseSlot;
  owner.Renumber = Renumber;
  owner.CopySlot = CopySlot;
  owner.ObjectAppended = StoreObjectBaseState;
  owner.ObjectPlaced = ResetObjectTracks;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
