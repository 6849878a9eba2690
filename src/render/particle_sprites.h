// The live particles in the image: after the image has been traced each
// live particle is drawn as a small sprite into the render image,
// depth-tested against DepthBuffer and seen through the air; the camera
// and axis views of a viewport show the same particles with
// DrawParticlesInViewport.
// Both paint with DrawParticleSprite. Main thread only.
//
// Sprite shapes (ParticleSystemRecord::SpriteSize): 1 the particle's own
// pixel, 2..5 the masks of ParticleSpriteMasks, each cell a coverage level
// 0..4 laid over the image with the particle pixel at the mask's anchor;
// any other shape draws nothing.
//
// Contents: masks / drawing
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// ---- Masks ---------------------------------------------------------------------

struct SpriteMask {
  int Rows = 0, Columns = 0;
  // The cell under the particle pixel.
  int AnchorRow = 0, AnchorColumn = 0;
  std::array<std::array<std::uint8_t, 7>, 7> Levels{};
};
// Masks A..D of shapes 2..5 (entry 0 unused); the precipitation drawing
// reads the same grids.
extern const std::array<SpriteMask, 5> ParticleSpriteMasks;

// ---- Drawing -------------------------------------------------------------------

// Every live particle into the render image, far ones first; `thread` is
// the thread whose context the air uses.
void DrawParticlesIntoImage(int thread);
// Every live particle into the current viewport (its colour and depth
// buffers), not writing depth: through the current view projection (the
// camera view, positions in camera space) or, for an axis view, through
// the axis projection of CurrentViewKind (positions in world space).
void DrawParticlesInViewport(bool axisView = false);
// One sprite in the current raster colour at pixel (x, y) of the current
// drawing target (CurrentViewport; 0 is the render image).
void DrawParticleSprite(int system, int particle, int x, int y);

}  // namespace hv
