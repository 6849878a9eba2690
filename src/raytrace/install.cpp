// The texture maps' entries of core's hook table and their project reset,
// the render driver behind RenderScene and the material's transparency
// tests of the casters (install.h).
#include "raytrace/install.h"

#include "core/hooks.h"
#include "core/state_owners.h"
#include "raytrace/hit_material.h"
#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/primitives.h"
#include "raytrace/render_driver.h"
#include "raytrace/render_scene.h"
#include "raytrace/shading.h"
#include "raytrace/texture_maps.h"

namespace hv {

void InstallRaytraceHooks() {
  Hooks.LoadSceneTextureMaps = LoadSceneTextureMaps;
  RenderImageCall = RenderImage;
  IsHitFullyTransparent = IsHitFullyTransparentAtHit;
  IsShadowHitTransparent = IsShadowHitTransparentAtHit;
  RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
  GatherPhotonsCall = GatherPhotons;
  PhotonLightContributionCall = PhotonLightContribution;
  StateOwner owner;
  owner.Name = "raytrace";
  owner.ResetForProject = [] {
    FreeSceneTextureMaps();
    ErasePhotonMaps();
    FreePhotonGatherArrays();
  };
  owner.ResetForProgram = owner.ResetForProject;
  RegisterStateOwner(owner);
}

}  // namespace hv
