// The particle systems in the viewports: while the time bar plays or steps,
// the 2-D systems are simulated up to the current frame (one step when the
// frame follows the last one simulated, from the pre-roll on after a jump)
// and the camera view draws their sprites. Object systems appear in
// animation renders only: their particle objects would otherwise become
// part of the edited scene. Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// The frame the live particles were simulated to for the viewports; -1
// none (an animation render's own simulation clears it).
inline std::int32_t ParticlePreviewFrame = -1;

// Brings the live 2-D particles to CurrentFrame (evaluating the animation
// at the frames in between after a jump, ending at CurrentFrame).
void BringParticlesToCurrentFrame();
// Drops the viewport simulation (a new project, a changed system).
void ResetParticlePreview();
// The camera view of viewport v just drawn: its particles as sprites.
void DrawViewportParticles(int v);

}  // namespace hv
