// Preview lighting of the shaded views (preview_lighting.h).
#include "viewport/preview_lighting.h"

#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "raytrace/camera_space.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "raytrace/shading.h"
#include "ui/interface_scheme.h"
#include "viewport/camera_projection.h"
#include "viewport/display_options.h"
#include "viewport/facet_shading.h"
#include "viewport/object_colours.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"

namespace hv {

// PreviewLitColour writes to a context per shading thread, so raising RasterThreadMax can mean
// raising the number of contexts with it.
static_assert(RasterThreadMax <= MaxViewportShadingThreads, "a shading thread without a context of its own");

// Has to finish before the shading threads call PreviewLitColour, as it rewrites the shared light
// state. Without a valid current group nothing lights the view: the listed lights are still
// visited and set inactive, and the emitter count stays 0.
void CollectPreviewLights(bool toCamera) {
  RenderEmitterCount = 0;
  const int group = CurrentObjectGroup;
  const bool grouped = group >= 1 && group <= ObjectGroupCount;
  for (int i = 1; i <= RenderLightCount && i <= ObjectSlotCount; ++i) {
    const int o = RenderLightList[std::size_t(i)];
    if (o < 1 || o >= ObjectSlotCount) continue;
    const auto light = std::size_t(o);
    // A camera view is drawn with the lights hidden as objects: it is lit
    // by those shown when it began. A light that viewport renders leave out
    // lights no view.
    const bool lit = grouped && o <= ObjectCount && ObjectKind[light] == KindLight && ShownWhenViewBegan(o) &&
                     !IsObjectHiddenAtFrame(o) && ObjectRecords[light].HiddenInViewportRender == 0;
    // Written for unlit lights too, so that a listed one does not stay active from an earlier
    // view; just the lit ones go on to be placed.
    LightActive[light] = lit ? 1 : 0;
    if (!lit) continue;
    const Coords3& centre = ObjectCentreDisplay[light];
    // The position is already in the target space; toCamera goes along to say which space that is,
    // so the two have to agree.
    PlaceRenderLight(o, toCamera ? WorldToCamera(centre) : centre, toCamera);
  }
  if (!grouped) return;
  for (int o = 1; o <= ObjectCount && RenderEmitterCount < ObjectSlotCount; ++o) {
    const auto object = std::size_t(o);
    // Lights are left out here even with AreaLightOn set; the loop above deals with the listed
    // ones.
    if (!ObjectRecords[object].AreaLightOn || ObjectKind[object] == KindLight) continue;
    if (ObjectShownInGroup[object][std::size_t(group)] == 0 || IsObjectHiddenAtFrame(o)) continue;
    RenderEmitterList[std::size_t(++RenderEmitterCount)] = std::int16_t(o);
  }
}

Coords3 PreviewLitColour(int thread, int object, const Coords3& position, const Coords3& view,
                         const Coords3& normal, const Coords3& base, const ShadedFacetLook& look) {
  // The view's own context: a render's workers use RayContexts[1..].
  const int own = ViewportShadingContext(thread);
  RayContext& context = RayContexts[std::size_t(own)];
  // The lighting calls below are not handed the facet's highlight and gleam as arguments, so these
  // have to be in the context before either call.
  context.HighlightColour = look.HighlightColour;
  context.HighlightExponent = look.HighlightExponent;
  context.ReflectionAmount = look.HighlightAmount;
  context.Gleam = look.Gleam;
  Coords3 result{};
  if (object > 0) ComputePreviewLighting(own, object, position, view, normal, base, result);
  else ComputePreviewLightingAlt(own, position, view, normal, base, result);
  return result;
}

Coords3 PreviewBaseColour(int o) {
  if (FacetObjectColourOn == 0) {
    const auto& c = InterfaceColours[3];
    return {c[0], c[1], c[2]};
  }
  // An object number out of range, a block without layers or a material index outside the table
  // each lead to the default colour at the end; material 0 is a valid index.
  const void* block = o >= 0 && o < ObjectSlotCount ? ObjectMaterialLayers[std::size_t(o)][0] : nullptr;
  if (block != nullptr && MaterialLayerCount(block) > 0) {
    const int m = GetMaterialLayerEntry(block, 0).Material;
    if (m >= 0 && std::size_t(m) < MaterialColour1.size()) return MaterialColour1[std::size_t(m)];
  }
  return DefaultMaterialColour1;
}

}  // namespace hv
