// Particle dynamics: the per-frame move of every live 2-D particle and of
// every copy inside the particle objects, the forces that act on them, and
// the record of how each reference object moved between frames. Called on
// the main thread (see particle_emission.h for the order of the steps); the
// per-particle part of the 2-D step runs on worker threads, each writing
// only its own particles.
//
// Contents: state / step / forces / source movement / particle objects
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// ---- State ---------------------------------------------------------------------------

// Set when particle objects were removed; the render loop clears it when it
// fits the geometry arrays.
inline std::uint8_t ParticleObjectsRemoved = 0;
inline std::uint8_t CollidersNeeded = 0;
inline std::uint8_t CollidersPrepared = 0;
// Per object: the display origin and the three (unnormalised) display axis
// vectors recorded after the last emitter step.
inline PerObject<std::array<Coords3, 4>> PreviousSourceFrame{};
// Per object: the movement of the display origin since that record.
inline PerObject<Coords3> ObjectMovement{};
// Per object: the turn and scale carrying the recorded axes onto the
// current ones (Matrix3x3 form).
inline PerObject<Matrix3x3> SourceFrameMatrix{};

// The step state of the particle being stepped (one per thread: the 2-D
// particles are stepped on several threads at once).
struct ParticleStepState {
  Coords3 P{};        // position, or a copy's pivot
  Coords3 D{};        // unit direction
  double V = 0;       // speed, scene units per second
  double V0 = 0;      // speed before the forces
  double K = 0;       // friction / mapping
  double A = 0;       // acceleration / mapping
  Coords3 Move{};     // displacement of this frame
  double Reflexion = 1;
};
inline thread_local ParticleStepState StepState;

// Threads that step the 2-D particles and the copies: 0 lets the thread
// count setting decide (one for a small crowd, RenderWorkerCount for a
// large one).
// The result does not depend on it: each particle and each copy is
// stepped alone from the state of the frame before.
inline int ParticleStepThreads = 0;

// ---- Step ------------------------------------------------------------------------------

// The dynamics step of CurrentFrame: 2-D particles, then particle objects.
void StepDynamics();
void Step2DParticles();
// The threads a step uses for `count` particles (or, for the copies, the
// work of as many).
int ParticleStepThreadCount(std::int32_t count);
// Calls work(from, to, thread) over first..last in claimed chunks on up to
// `threads` threads of the pool (core/parallel.h; thread 1 is the caller,
// thread t its worker t - 1); returns when all are done.
void RunStepChunks(std::int32_t first, std::int32_t last, std::int32_t chunk, int threads,
                   const std::function<void(std::int32_t, std::int32_t, int)>& work);
// Loads the step state from a speed, direction, friction and acceleration
// (stored units): v and a divided by CoordMapping, d = (v / fps) D.
void LoadStepState(const Coords3& p, const Coords3& d, double speed, double friction,
                   double acceleration, double reflexion);
// The forces of system s in their fixed order (acceleration, friction,
// turbulence) on StepState; source is the reference object.
void ApplyParticleForces(int s, int source);
// The intensity update of a particle with intensity decrease on.
void UpdateParticleIntensity(int s, double& intensity, double& decrease);

// ---- Forces ----------------------------------------------------------------------------

void ApplyParticleAcceleration(int source, int s);
void ApplyParticleFriction();
void ApplyParticleTurbulence(double strength, double scale);
// Turns the move about the vertical axis through (cx, cz); inner and outer
// are degrees per frame at the centre and at radius R (R > 0).
void ApplyWhirlwind(int s, double inner, double outer, double cx, double cz, double radius);
void Apply2DWhirlwind(int s, int particle, double cx, double cz, double radius);
// Normalises w into StepState.D and StepState.V.
void NormaliseIntoStepState(double wx, double wy, double wz);

// ---- Source movement -------------------------------------------------------------------

void ApplySourceMovement();
void RecordSourceFrames();

// ---- Particle objects ------------------------------------------------------------------

// Moves one copy (shape points first..last, state point 0 at last + 1) in
// place by its turn for the frame (about its pivot) and StepState.Move,
// casting its collision rays with ray context `thread`.
void MoveParticleCopy(int s, int first, int last, const MatrixTable& turn, int thread);
// Deletes the particle object of table row k.
void RemoveParticleObject(int k);
// Deletes the particle objects of the rows given (any order), in one
// compaction of the scene arrays.
void RemoveParticleObjects(std::vector<int> rows);

}  // namespace hv
