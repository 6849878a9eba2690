// The particle systems in the viewports: while the time bar plays or steps,
// the systems are simulated up to the current frame (sprites alone: one
// step when the frame follows the last one simulated, from the pre-roll on
// after a jump) and the camera view draws their sprites and the copies of
// the object systems. The particle objects that hold the copies never stay
// in the edited scene: their facets are taken out as world triangles and
// the objects removed at once, so a scene with object systems is simulated
// again from the pre-roll at each frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// The frame the live particles were simulated to for the viewports; -1
// none (an animation render's own simulation clears it).
inline std::int32_t ParticlePreviewFrame = -1;

// The facets of the copies at ParticlePreviewFrame, in world space, with
// the base colour of their source.
struct PreviewCopyFacet {
  std::array<Coords3, 3> Corners{};
  Coords3 Colour{};
};
inline std::vector<PreviewCopyFacet> PreviewCopyFacets;

// Brings the live 2-D particles to CurrentFrame (evaluating the animation
// at the frames in between after a jump, ending at CurrentFrame).
void BringParticlesToCurrentFrame();
// Drops the viewport simulation (a new project, a changed system).
void ResetParticlePreview();
// The camera view of viewport v just drawn: its particles as sprites.
void DrawViewportParticles(int v);

}  // namespace hv
