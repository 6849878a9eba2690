// The glass-ball caustic scene of the photon tests: a floor, a glass ball
// that focuses caustics and a photon lamp above it.
#pragma once

#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/shading.h"
#include "render_fixture.h"

namespace hv::testing {

// An empty render scene of `threads` threads with the photon maps' calls
// in place and both maps on, then the floor, the ball and the lamp "Lamp"
// shooting 20000 photons (three times as many more in its caustic pass).
inline void BuildGlassBallCausticScene(int threads) {
  ResetRenderScene(threads);
  ErasePhotonMaps();
  RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
  GatherPhotonsCall = GatherPhotons;
  PhotonLightContributionCall = PhotonLightContribution;
  Trace.PhotonMapOn = Trace.CausticMapOn = Trace.ShadowsOn = 1;
  GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -600, 600, 200, 1400)), {0.9, 0.9, 0.9});
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 700}, 80));
  ObjectRecords[ball].CausticFocus = 1;
  GiveMaterial(ball, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.95f;
    r.Density = 1.5f;
  });
  const int lamp = AddLight(LightLamp, {0, 500, 700}, {}, {1, 1, 1});
  MakeCausticPhotonLamp(LightRecords[lamp], 20000, 4, 1000);
  ObjectName[lamp] = "Lamp";
}

// Frees the maps and gather blocks a render left and unsets the calls.
inline void ClearGlassBallCausticScene() {
  ErasePhotonMaps();
  FreePhotonGatherArrays();
  GatherPhotonsCall = nullptr;
  PhotonLightContributionCall = nullptr;
}

}  // namespace hv::testing
