// Particle collisions: particles of a system with collision test on bounce
// off the shown reflector objects. The reflectors are prepared once per
// dynamics step as the tracer prepares them for a render, but in world
// space; each moving particle or copy then casts one of the tracer's
// secondary rays along its move for the frame, so meshes, patches, point
// spheres and the analytic objects are all met as a render meets them, and
// a grid plane as the tracer's unbounded plane. A hit stops the particle
// 0.01 short of the surface, mirrors its direction and scales its speed by
// the reflexion.
//
// Preparing and releasing run on the main thread; the casts may run on
// worker threads between them, each with its own ray context (1..8).
#pragma once

namespace hv {

// Mode 0 prepares the reflectors for a dynamics step and turns the
// tracer's particle ray mode on; mode 1 undoes what mode 0 changed (the
// stretched grid planes) and turns it off.
void PrepareParticleColliders(int mode);
// One live 2-D particle (its move is StepState.Move), cast with ray
// context `thread`.
void Collide2DParticle(int s, int particle, int thread = 1);
// One copy (state point 0 at index `state`, shape points first..last);
// true on a hit.
bool CollideParticleCopy(int s, int state, int first, int last, int thread = 1);

}  // namespace hv
