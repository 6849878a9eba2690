// What the particle systems and the render settings own per object
// (install.h).
#include "render/install.h"

#include <algorithm>

#include "core/particle_systems.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "platform/window.h"
#include "materials/layers.h"
#include "raytrace/render_buffers.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "render/render_control.h"
#include "render/hooks.h"
#include "render/image_output.h"
#include "ui/gadget_host.h"
#include "ui/hooks.h"
#include "raytrace/camera_space.h"
#include "raytrace/render_driver.h"
#include "render/particle_emission.h"
#include "render/particle_preview.h"
#include "render/particle_sprites.h"
#include "render/precipitation.h"
#include "viewport/hooks.h"
#include "render/particles.h"
#include "render/photon_progress.h"
#include "render/render_display.h"
#include "render/render_settings.h"

namespace hv {

namespace {

// While a simulation runs a particle shares its source's layers: the
// handle is dropped before the layers' owner frees the slot's blocks.
void ReleaseSlot(int slot) {
  if (ParticleSimulationActive && ObjectIsParticleInstance[slot]) ObjectMaterialLayers[slot] = {};
}

// Passes the stored object numbers through Fix, so that they still name the same objects after the
// scene's slots move. Systems count from 1, and the loop also stops at ParticleSystemCapacity, so
// a count above the capacity cannot index past it.
void Renumber(const ObjectRenumbering& renumber) {
  for (int s = 1; s <= ParticleSystemCount && s <= ParticleSystemCapacity; ++s)
    ParticleReferenceObject[s] = static_cast<std::int16_t>(renumber.Fix(ParticleReferenceObject[s]));
  DepthOfFieldObject = static_cast<std::int16_t>(renumber.Fix(DepthOfFieldObject));
}

// Clears every particle reference, not just those in use, so that a later, larger count cannot
// bring back an old object number. The frame range becomes the single frame 1.
void ResetForRead() {
  ParticleSystemCount = 0;
  ParticleReferenceObject.fill(0);
  RenderStartFrame = 1;
  RenderEndFrame = 1;
}

void ResetForProject() {
  DepthOfFieldObject = 0;
  ResetParticlePreview();
}

}  // namespace

void InstallRenderHooks() {
  StateOwner owner;
  owner.Name = "render";
  owner.ReleaseSlot = ReleaseSlot;
  owner.Renumber = Renumber;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProject = ResetForProject;
  // Runs both smaller resets first and then drops the simulation flag, which neither of them
  // touches. ReleaseSlot reads that flag to decide whether a particle's layer handle is a shared
  // one.
  owner.ResetForProgram = [] {
    ResetForRead();
    ResetForProject();
    ParticleSimulationActive = 0;
  };
  RegisterStateOwner(owner);
  ShowRenderBufferCall = ShowRenderBuffer;
  CheckRenderAbortCall = CheckRenderAbort;
  SmoothChannelBufferCall = SmoothChannelBuffer;
  CollectRenderLightsCall = CollectLightsForRender;
  // The hook takes no arguments, so the lambda supplies the 1.
  RenderEffects.DrawParticlesIntoImage = [] { DrawParticlesIntoImage(1); };
  RenderEffects.DrawPrecipitation = DrawPrecipitation;
  MoveParticlePositionsCall = [](Coords3 (*move)(const Coords3&)) {
    // Records are used from index 1, so the last valid index is size() - 1. With an empty vector
    // this gives -1 and the loop does not run; the size is cast to int first because an unsigned 0
    // - 1 would wrap.
    const int count = std::min<int>(ParticleCount, static_cast<int>(ParticleRecords.size()) - 1);
    for (int i = 1; i <= count; ++i) {
      ParticleRecord& p = ParticleRecords[static_cast<std::size_t>(i)];
      const Coords3 q = move({p.X, p.Y, p.Z});
      p.X = q[0], p.Y = q[1], p.Z = q[2];
    }
  };
  ViewportHookTable.drawSceneExtras = DrawViewportParticles;
  // A viewport's camera view hides what viewport renders leave out.
  ViewportHookTable.saveVisibilityForRender = [](int mode) {
    // The flag is raised only for the call and then put back, so a render that has set its own
    // value finds it unchanged.
    const std::uint8_t viewport = Trace.RenderIntoViewportFlag;
    Trace.RenderIntoViewportFlag = 255;
    SaveVisibilityForRender(mode);
    Trace.RenderIntoViewportFlag = viewport;
  };
  ViewportHookTable.shownBeforeSave = [](int object) { return ObjectShownSaved[std::size_t(object)] != 0; };
  InstallPhotonProgressWindow();
}

}  // namespace hv
