// The particle systems in the viewports: while the time bar plays or steps,
// the systems are simulated up to the current frame (each frame once:
// stepped on from the last frame simulated when time goes forward, from
// the pre-roll on when it goes back or what the simulation starts from
// changed) and every view draws their sprites and the copies of the object
// systems. The particle objects that hold the copies never stay in the
// edited scene: their facets are taken out as world triangles and the
// objects kept aside until the next frame puts them back. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// The frame the live particles were simulated to for the viewports; -1
// none (an animation render's own simulation clears it).
inline std::int32_t ParticlePreviewFrame = -1;

// Frames the viewport simulation has stepped since start-up: once each
// while the time bar plays on, every frame from the pre-roll after a jump
// back or a change.
inline std::int64_t ParticlePreviewFramesStepped = 0;

// The facets of the copies at ParticlePreviewFrame, in world space, with
// the base colour of their source.
struct PreviewCopyFacet {
  std::array<Coords3, 3> Corners{};
  Coords3 Colour{};
  // Bit k: the edge from corner k to the next is not drawn in wireframe.
  std::uint8_t HiddenEdges = 0;
};
inline std::vector<PreviewCopyFacet> PreviewCopyFacets;

// Brings the live 2-D particles to CurrentFrame (evaluating the animation
// at the frames in between after a jump, ending at CurrentFrame).
void BringParticlesToCurrentFrame();
// Drops the viewport simulation (a new project, a changed system).
void ResetParticlePreview();
// Viewport v just drawn (the camera view or an axis view): its sprites and
// the copies, as wire edges in a wireframe mode and lit facets in a shaded
// one.
void DrawViewportParticles(int v);

}  // namespace hv
