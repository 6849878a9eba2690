// Particle emission: the emitter step of a frame, the systems' random
// sequences, start directions, 2-D emission, the life step of the live
// particles, and the per-render set-up and tear-down that the animation
// render and the viewport playback share.
//
// A simulated frame f runs, after the animation has been evaluated for f
// (display geometry included): ApplySourceMovement, StepDynamics
// (particle_dynamics.h), StepParticleEmitters, RecordSourceFrames, in this
// order; StepParticleFrame does the four. Before the first rendered frame
// the pre-roll runs them for every frame from ParticlePreRollStartFrame on.
// Main thread only.
//
// Contents: per-render flags / set-up and tear-down / emitter step /
// random sequence and directions / 2-D particles
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// ---- Per-render flags ------------------------------------------------------------

// Counts the runs PrepareParticleEmitters starts: a simulation kept
// between frames steps on only while no other run began in between.
inline std::uint32_t ParticleRunCount = 0;
// Set by PrepareParticleEmitters when some system takes part in the run.
inline std::uint8_t ParticlesInUse = 0;
// How the running render divides a frame, for the spread of an emission:
// the render loop sets these for its run (both 0 for playback).
inline std::uint8_t ParticleMotionBlurActive = 0;
inline std::uint8_t ParticleFieldsActive = 0;
// Set while the viewports simulate: object systems do not emit.
inline std::uint8_t ParticleSpritesOnly = 0;
// Cleared at the start of each emitter step; the first emission that drops
// particles onto ground objects builds the grids once for the step.
inline std::uint8_t DropGridsBuilt = 0;
// The start direction of the particle being made.
inline Coords3 EmissionDirection{};

// ---- Set-up and tear-down ----------------------------------------------------------

// The start of an animation render (or of a playback simulation): when
// ParticleSystemOn is set and systems exist, every system that is on with
// a mesh as its reference object gets its random state, next emission
// frame and spread reset, and ParticlesInUse is set; then the counters
// start at 0 and ObjectIsParticleInstance is cleared for every object. Returns
// ParticlesInUse.
bool PrepareParticleEmitters();
// The first frame the pre-roll simulates for a run that starts at
// firstFrame: the smallest start frame of the systems that are on, have a
// usable reference object and end at or after firstFrame; firstFrame when
// there is none (nothing to pre-roll).
int ParticlePreRollStartFrame(int firstFrame);
// One simulated frame at CurrentFrame: the four particle steps in order.
void StepParticleFrame();
// The end of the run: every particle object removed (last row first, in
// one compaction), the live particles cleared, the flags and counters
// reset and the geometry arrays fitted.
void EndParticleSimulation();

// ---- Emitter step ------------------------------------------------------------------

// The emitter step for CurrentFrame (after StepDynamics).
void StepParticleEmitters();

// ---- Random sequence and directions ------------------------------------------

// Advances system s's sequence; 0 <= r < 1.
double NextEmitterRandom(int s);
// b + v - 2 r v with r the next number of system s.
double VariedReal(int s, double base, double variance);
// The integer form: 2 r v rounded to the nearest integer first.
std::int32_t VariedInteger(int s, std::int32_t base, std::int32_t variance);
// The reference object's origin and normalised axes (the current frame,
// or the display frame), as PickEmissionDirection expects them.
struct EmitterFrame {
  Coords3 Origin{};
  std::array<Coords3, 3> Axes{};
};
EmitterFrame LoadEmitterFrame(int object, bool display);
// The start direction of a new particle of system s into
// EmissionDirection, from the axes loaded into `frame`.
void PickEmissionDirection(int s, const EmitterFrame& frame);
// The start offset of a particle in the box or ellipsoid of system s.
Coords3 DrawStartOffset(int s);

// ---- 2-D particles ------------------------------------------------------------------

// One emission of 2-D system s.
void Emit2DParticles(int s);
// Closes up the slots of the particles whose lives ended with this frame's
// count (RemainingLife 0; the dynamics step counts the lives down as it
// passes over them).
void RemoveEndedParticles();
// Empties the live particle array.
void ClearParticles();

}  // namespace hv
