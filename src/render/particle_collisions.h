// Particle collisions: particles of a system with collision test on bounce
// off the shown reflector objects. Each moving particle or copy casts a ray
// along its move for the frame; a hit stops it 0.01 short of the surface,
// mirrors its direction and scales its speed by the reflexion. Grid planes
// act as unbounded planes. Main thread only, between frames.
#pragma once

namespace hv {

// Mode 0 gathers the reflectors for a dynamics step, mode 1 lets them go.
void PrepareParticleColliders(int mode);
// One live 2-D particle (its move is StepState.Move).
void Collide2DParticle(int s, int particle);
// One copy (state point 0 at index `state`, shape points first..last);
// true on a hit.
bool CollideParticleCopy(int s, int state, int first, int last);

}  // namespace hv
