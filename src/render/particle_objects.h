// Particle objects: a system that is not 2-D turns each particle into a
// copy of its reference object; the copies of one emission are gathered
// into objects named "POB_" and a number, appended after every other
// object while the simulation runs.
//
// The layout of a particle object's points and facets is described with
// its constants in core/particle_systems.h.
//
// Contents: table / emission / queries
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/particle_systems.h"
#include "core/scene.h"

namespace hv {

// ---- Table ---------------------------------------------------------------------------

// Row k (1..ParticleObjectCount): the particle object, its source and its
// system.
struct ParticleObjectRow {
  std::int16_t Object = 0, Source = 0, System = 0;
};
inline std::array<ParticleObjectRow, 5001> ParticleObjectTable{};
inline std::int16_t ParticleObjectCount = 0;
inline std::int32_t ParticleObjectNameCounter = 0;

// ---- Emission --------------------------------------------------------------------------

// One emission of object system s.
void EmitParticleObjects(int s);
// Appends the slot of a particle object of system s named `name`: a copy
// of the reference object without its keys, in the table, its points and
// facets still the source's for the caller to write. Returns the new
// object, 0 when none could be made.
int AppendParticleObject(int s, const std::string& name);
// Appends one particle object of system s holding c copies whose start
// offsets are offsets[0..c-1] (empty with place along vector). Returns the
// new object, 0 when none could be made.
int CreateParticleObject(int s, int c, const Coords3* offsets);
// RunningBounds and SetObjectBoundsFromBox, which the aims share, are in
// core/particle_systems.h.

// ---- Queries ---------------------------------------------------------------------------

// True when ParticleSystemOn, systems exist and a system that is on has the
// object as its reference object.
bool IsEmitterSourceObject(int object);

}  // namespace hv
