// The texture maps' entries of core's hook table and their project reset,
// the render driver behind RenderScene and the material's transparency
// tests of the casters (install.h).
#include "raytrace/install.h"

#include "core/hooks.h"
#include "core/state_owners.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/depth_of_field.h"
#include "raytrace/fire_volumes.h"
#include "raytrace/halo.h"
#include "raytrace/hit_material.h"
#include "raytrace/lens_flares.h"
#include "raytrace/light_images.h"
#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/primitives.h"
#include "raytrace/procedural_textures.h"
#include "raytrace/render_driver.h"
#include "raytrace/render_scene.h"
#include "raytrace/shading.h"
#include "raytrace/sky.h"
#include "raytrace/sparkles.h"
#include "raytrace/stars.h"
#include "raytrace/texture_layers.h"
#include "raytrace/texture_maps.h"
#include "raytrace/trace_ray.h"
#include "raytrace/volume_light.h"

namespace hv {

// Points the ray tracer's call pointers, its entries in RenderEffects and one entry of
// CoreHookTable at the implementations, so that a caller using a hook reaches them without naming
// them. Each assignment is unconditional and replaces whatever the hook held, so the function has
// to run before a caller relies on one of these hooks. It then registers a state owner named
// raytrace, whose reset callback frees the scene texture maps, the photon maps and the photon
// gather arrays.
void InstallRaytraceHooks() {
  CoreHookTable.LoadSceneTextureMaps = LoadSceneTextureMaps;
  RenderImageCall = RenderImage;
  IsHitFullyTransparent = IsHitFullyTransparentAtHit;
  IsShadowHitTransparent = IsShadowHitTransparentAtHit;
  ShadeSkyCall = ShadeSky;
  IntegrateAirCall = IntegrateAir;
  VolumetricLightAlongRayCall = VolumetricLightAlongRay;
  CollectFireIntervalsCall = CollectFireIntervals;
  RenderEffects.DrawStarField = DrawStarField;
  EvaluateBitmapLayerCall = EvaluateBitmapLayer;
  VolumePatternCall = EvaluateVolumePatterns;
  LightColourAtPointCall = GetLightColourAtPoint;
  RenderEffects.ApplyObjectHalo = ApplyObjectHalo;
  RenderEffects.ApplyDepthOfField = ApplyDepthOfField;
  RenderEffects.DrawSparkles = DrawSparkles;
  RenderEffects.DrawLensFlares = DrawLensFlares;
  RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
  GatherPhotonsCall = GatherPhotons;
  PhotonLightContributionCall = PhotonLightContribution;
  StateOwner owner;
  owner.Name = "raytrace";
  // Captures nothing, so the stored callback stays valid after this function returns and its local
  // owner is gone.
  owner.ResetForProject = [] {
    FreeSceneTextureMaps();
    ErasePhotonMaps();
    FreePhotonGatherArrays();
  };
  // Ending the program releases the same data as changing the project. Both callbacks are set
  // before the record goes to RegisterStateOwner.
  owner.ResetForProgram = owner.ResetForProject;
  RegisterStateOwner(owner);
}

}  // namespace hv
