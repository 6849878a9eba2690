// Bones and their skins: the point blocks that bind skin points to a bone,
// the skin marks and the effective weights.
//
// A bone's point block (ObjectRecord BonePointList, a handle) holds for each
// of its BonePointCount bound points 4 bytes (the point's offset from the
// skin's first point as i32, or for a NURBS skin two i16, column and row),
// then for each point two i16: the weight and the effective weight.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hv {

// The bone mode's point-assignment tool is on (1) and the step of the
// assignment (0: nothing being assigned).
inline std::int16_t BoneAssignSwitch = 0;
inline std::int16_t BoneAssignStep = 0;

// Point blocks by handle (0 is none): a zero-filled block of `bytes`, its
// memory and size, and its release.
std::int32_t NewBonePointBlock(std::size_t bytes);
void* BonePointBlock(std::int32_t handle);
std::size_t BonePointBlockSize(std::int32_t handle);
void ReleaseBonePointBlock(std::int32_t handle);

// Marks every object that is the skin of a bone (IsSkin) and clears the
// mark of every other object.
void UpdateBoneSkinFlags();
// Recomputes the effective weights of all bones on the skin so that they add
// up to at most 32767 per point.
void ComputeEffectiveWeights(int skin);
// Frees the bone's point block and clears the handle.
void FreeBoneList(int bone);
// The same for every bone (at exit).
void FreeAllBoneLists();

}  // namespace hv
