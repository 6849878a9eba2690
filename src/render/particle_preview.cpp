// The particle systems in the viewports (particle_preview.h).
#include "render/particle_preview.h"

#include <vector>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/particle_systems.h"
#include "raytrace/face_clip.h"
#include "raytrace/render_buffers.h"
#include "render/particle_emission.h"
#include "render/particle_sprites.h"
#include "render/particles.h"
#include "viewport/camera_projection.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

bool AnySpriteSystem() {
  if (ParticleSystemOn == 0 || ParticleSystemCount <= 0) return false;
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s)
    if (ParticleSystemRecords[std::size_t(s)].On && ParticleSystemRecords[std::size_t(s)].TwoD &&
        IsPlainObjectIndex(ParticleReferenceObject[std::size_t(s)]))
      return true;
  return false;
}

bool Busy = false;

}  // namespace

void ResetParticlePreview() {
  if (ParticlePreviewFrame >= 0) {
    ClearParticles();
    ParticlesInUse = 0;
  }
  ParticlePreviewFrame = -1;
}

void BringParticlesToCurrentFrame() {
  // An animation render runs its own simulation; a nested evaluation
  // below comes back here.
  if (Busy || ParticleSimulationActive) return;
  const int target = CurrentFrame;
  if (target <= 0 || !AnySpriteSystem()) {
    ResetParticlePreview();
    return;
  }
  if (target == ParticlePreviewFrame) return;
  Busy = true;
  ParticleSpritesOnly = 1;
  if (ParticlePreviewFrame >= 0 && target == ParticlePreviewFrame + 1) {
    StepParticleFrame();
  } else {
    ClearParticles();
    PrepareParticleEmitters();
    ParticleSimulationActive = 0;
    const int start = ParticlePreRollStartFrame(target);
    for (int f = start; f < target; ++f) {
      CurrentFrame = f;
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(0);
      StepParticleFrame();
    }
    CurrentFrame = target;
    if (start < target) {
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(0);
    }
    StepParticleFrame();
  }
  ParticleSpritesOnly = 0;
  ParticlePreviewFrame = target;
  Busy = false;
}

void DrawViewportParticles(int v) {
  BringParticlesToCurrentFrame();
  if (ParticleCount <= 0 || v < 1 || v > ViewportRecordMax) return;
  ViewportRecord& r = ViewportRecords[std::size_t(v)];
  if (r.ViewKind != 0 || r.ColourBuffer == nullptr || r.DepthBuffer == nullptr) return;
  // The sprite drawer reads camera-space positions and the trace view's
  // projection: both are lent for the drawing.
  const auto savedView = View;
  const std::int16_t savedViewport = CurrentViewport;
  DrawRegion[0] = DrawRegion[std::size_t(v)];
  SetupViewportProjection(0);
  ComputeViewMatrices();
  View.FocalFactor = ProjectionFocalFactor;
  View.ProjectionCentreX = ProjectionCentreX;
  View.ProjectionCentreY = ProjectionCentreY;
  View.ViewConeSlopeX = ViewConeSlopeX;
  View.ViewConeSlopeY = ViewConeSlopeY;
  std::vector<Coords3> world(std::size_t(ParticleCount) + 1);
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    world[std::size_t(i)] = {p.X, p.Y, p.Z};
    const Coords3 c = WorldToCamera({p.X, p.Y, p.Z});
    p.X = c[0], p.Y = c[1], p.Z = c[2];
  }
  CurrentViewport = std::int16_t(v);
  DrawParticlesInViewport();
  for (int i = 1; i <= ParticleCount; ++i) {
    ParticleRecord& p = ParticleRecords[std::size_t(i)];
    p.X = world[std::size_t(i)][0], p.Y = world[std::size_t(i)][1], p.Z = world[std::size_t(i)][2];
  }
  CurrentViewport = savedViewport;
  View = savedView;
}

}  // namespace hv
