// The particle-system block of the project file, one per system after the
// material list: ">BEGIN_OBJECT_PARTICLESYSTEM", the 65 value tags of the
// system in a fixed order, ">END_OBJECT_PARTICLESYSTEM" and the separator
// "===". WriteParticleSystemBlock and ReadParticleSystemBlock are declared
// with the other blocks in project_blocks.h.
//
// Reading appends the system as number ParticleSystemCount + 1 with its
// defaults first, so a missing tag keeps its default; a block past the
// 99th system is passed over without a message. Values that index tables
// or size emissions are held to their ranges: emission axis 0..5, sprite
// size 1..5, colour 0..1, emission count, interval and spread >= 0.
#pragma once

namespace hv {

// The separator line the writer puts after each block.
constexpr const char* ParticleBlockSeparator = "===";

}  // namespace hv
