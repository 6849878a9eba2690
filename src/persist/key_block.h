// The animation-key block of an object inside its object block:
// ">A_BEGIN_ANIM" .. ">END_ANIMATION_DATA" (older files ">BEGIN_ANIMATION_DATA").
// Per track that applies to the object: ">K_T" t, ">KEY_NO" n, then keys
// 0..n, each ">KBG", ">KFP" frame, ">K_A" eases / 100, the track's value
// tags, ">END_KEY". WriteAnimationBlock and ReadAnimationBlock are declared
// with the other blocks in project_blocks.h.
//
// Reading is safe against what a file may hold: keys past KeyCapacity are
// skipped and a track's count is never above the last key stored, tracks
// above 6 are passed over, group values stop at slot 30, colour maps keep
// at most 10 (objects, lights) or 30 (background) entries, and bytes are
// held to 0..255.
#pragma once

namespace hv {

// The tag that opens the block; the object blocks' readers hand it on.
constexpr const char* AnimationBlockTag = ">A_BEGIN_ANIM";

// The scene's current background value of key component 0..35, for the
// components that background keys of files up to 10.03 lack. The recording
// of background keys sets it when it lands; until then such components
// keep what the key held.
struct KeyBlockNeighbourServices {
  double (*BackgroundKeyValue)(int component) = nullptr;
};
inline KeyBlockNeighbourServices KeyBlockNeighbours;

}  // namespace hv
