// Particle systems (emitters): the run-time state of an animation render
// and the live 2-D particles. Their stored settings are core's
// (core/particle_systems.h).
//
// Contents: run-time state / live particles / operations
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/particle_systems.h"
#include "raytrace/render_buffers.h"

namespace hv {

// ---- Run-time state of an animation render -----------------------------------

inline PerSystem<std::int32_t> NextEmitFrame{};       // -1 none
inline PerSystem<std::int16_t> EmitStepsLeft{};       // emissions due from a spread
inline PerSystem<double> EmitterRandomState{};
// Set while particle objects exist during an animation render with active
// emitters; deleting such a particle object then keeps its layer blocks.
inline std::uint8_t ParticleSimulationActive = 0;

// ---- Live particles ------------------------------------------------------------

// One live 2-D particle.
struct ParticleRecord {
  double X = 0, Y = 0, Z = 0;
  float DirectionX = 0, DirectionY = 0, DirectionZ = 0;  // unit vector
  float Speed = 0;
  float Acceleration = 0;
  float WhirlwindInnerVelocity = 0;
  float WhirlwindOuterVelocity = 0;
  float Reflexion = 0;
  // Per frame; its sign flips at each turn of a pulsing particle.
  float IntensityDecrease = 0;
  float Intensity = 1.0f;
  std::int32_t Batch = 0;           // the emission that made it
  std::int16_t Lifetime = -1;       // frames, -1 endless
  std::int16_t RemainingLife = -1;
  std::int16_t System = 0;
};

// Slots 1..ParticleCount in emission order (slot 0 unused).
inline std::vector<ParticleRecord> ParticleRecords;
inline std::int32_t ParticleCount = 0;
// ParticlesExist, the per-render flag, lives with the render buffers.
inline std::int32_t ParticleBatchCounter = 0;

// ---- Operations ------------------------------------------------------------------

// Start-up: loads the two texts, empties the system list and gives the work
// slot 0 its defaults.
void InitialiseParticleSystems();
// Reads the two default texts of section 48.
void LoadParticleSystemTexts();

}  // namespace hv
