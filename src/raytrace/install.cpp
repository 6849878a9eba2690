// The texture maps' entries of core's hook table and their project reset
// (install.h).
#include "raytrace/install.h"

#include "core/hooks.h"
#include "core/state_owners.h"
#include "raytrace/texture_maps.h"

namespace hv {

void InstallRaytraceHooks() {
  Hooks.LoadSceneTextureMaps = LoadSceneTextureMaps;
  StateOwner owner;
  owner.Name = "raytrace";
  owner.ResetForProject = FreeSceneTextureMaps;
  owner.ResetForProgram = FreeSceneTextureMaps;
  RegisterStateOwner(owner);
}

}  // namespace hv
