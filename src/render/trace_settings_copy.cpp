// The render settings the tracer reads, copied into its Trace word before
// each frame (render_control.h).
#include "raytrace/ray_context.h"
#include "render/render_control.h"
#include "render/render_settings.h"

namespace hv {

void CopyRenderSettingsToTrace() {
  Trace.ShadowsOn = ShadowsOn != 0;
  Trace.ReflectionOn = ReflectionOn != 0;
  Trace.TransparencyOn = TransparencyOn != 0;
  Trace.PhotonMapOn = PhotonMapOn != 0;
  Trace.LensFlaresOn = LensFlaresOn != 0;
  Trace.VolumetricLightOn = VolumetricLightOn != 0;
  Trace.SmoothShadingOn = SmoothShadingOn != 0;
  Trace.TexturesOn = TexturesOn != 0;
}

}  // namespace hv
