// Particle systems as the scene model sees them: the object each system
// emits from or copies, and whether a simulation runs.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

constexpr int ParticleSystemCapacity = 99;

inline std::int32_t ParticleSystemCount = 0;
// Per system 1..99: the object it emits from or copies, 0 for none.
inline std::array<std::int16_t, ParticleSystemCapacity + 1> ParticleReferenceObject{};
// Set while particle objects exist during an animation render with active
// emitters; deleting such a particle object then keeps its layer blocks.
inline std::uint8_t ParticleSimulationActive = 0;

}  // namespace hv
