// Skin deformation during the evaluation: every bound skin point moves by
// the weighted sum of its bones' motions relative to the skin, first the
// rigid motion of each bone, then the scale of each scaled bone.
//
// Main thread only; runs inside EvaluateTransformTracks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// Per bone: its frame-0 joint (row 0) and axis vectors (rows 1..3), carried
// by the skin's motion of this evaluation.
inline PerObject<std::array<Coords3, 4>> BoneBindFrame{};
// Per bone: its scale matrix at this frame.
inline PerObject<MatrixTable> ObjectDeltaMatrix{};
// Bookkeeping of one evaluation (cleared at its start).
inline PerObject<std::uint8_t> BoneUnderSkinBits{}, SkinDeformBits{}, BoneScaledBits{}, SkinScaleBits{};
inline std::uint8_t SkinDeformPending = 0;

// The skin was just placed by `motion` (row-vector table) from oldPivot to
// newPivot: the bind frames of its bones.
void PrepareBoneBindFrames(int skin, const MatrixTable& motion, const Coords3& oldPivot, const Coords3& newPivot);
void DeformSkinsByBoneFrames();
void DeformSkinsByScaledBones();

// The global point number that bind entry `entry` of the bone names in its
// skin, or 0 when the entry lies outside the skin.
int BoundSkinPoint(int bone, int entry);
// The effective weight of entry `entry` as a fraction of 32767.
double BoundEffectiveWeight(int bone, int entry);

}  // namespace hv
