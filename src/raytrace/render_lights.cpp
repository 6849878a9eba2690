// The lights of one render (render_lights.h).
#include "raytrace/render_lights.h"

#include "environment/lights.h"

namespace hv {

void CollectRenderLights() {
  for (int g = 1; g <= RenderLightCount; ++g) {
    const int light = RenderLightList[static_cast<std::size_t>(g)];
    if (light < 1 || light > ObjectCount) continue;
    // Only listed lights are written here; an object outside RenderLightList keeps whatever
    // LightActive held before.
    LightActive[light] = ObjectShownInGroup[light][CurrentObjectGroup] == 1 ? 1 : 0;
  }
  RenderEmitterCount = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectShownInGroup[o][CurrentObjectGroup] == 0 || !ObjectRecords[o].AreaLightOn) continue;
    if (ObjectKind[o] == KindLight) continue;
    // The count rises before the store, so slot 0 stays unused: if objects 2 and 5 qualify,
    // entries 1 and 2 hold them.
    RenderEmitterList[static_cast<std::size_t>(++RenderEmitterCount)] = static_cast<std::int16_t>(o);
  }
}

}  // namespace hv
