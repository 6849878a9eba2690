// Preview lighting of the OpenGL shaded views (preview_lighting.h).
#include "viewport/preview_lighting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "ui/interface_scheme.h"
#include "viewport/display_options.h"
#include "viewport/camera_projection.h"
#include "viewport/object_colours.h"
#include "viewport/view_state.h"

namespace hv {

namespace {

std::vector<PreviewLight> Lights;

double Dot(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Coords3 Unit(Coords3 v) {
  const double length = std::sqrt(Dot(v, v));
  if (length > 1e-9)
    for (auto& c : v) c /= length;
  return v;
}

}  // namespace

void CollectPreviewLights(bool toCamera) {
  Lights.clear();
  const int group = CurrentObjectGroup;
  if (group < 1 || group > ObjectGroupCount) return;
  for (int i = 1; i <= RenderLightCount && i <= ObjectSlotCount; ++i) {
    const int o = RenderLightList[std::size_t(i)];
    if (o < 1 || o >= ObjectSlotCount || ObjectKind[std::size_t(o)] != KindLight) continue;
    const auto object = std::size_t(o);
    // A camera view is drawn with the lights hidden as objects: it is lit
    // by those shown when it began. A light that viewport renders leave out
    // lights no view.
    if (!ShownWhenViewBegan(o) || IsObjectHiddenAtFrame(o)) continue;
    if (ObjectRecords[object].HiddenInViewportRender != 0) continue;
    PreviewLight light;
    light.mode = LightMode[object];
    light.position = ObjectCentreDisplay[object];
    light.direction = LightDirectionDisplay[object];
    const auto& c = LightRecords[object].LightColour;
    light.colour = {c[0], c[1], c[2]};
    if (toCamera) {
      light.position = WorldToCamera(light.position);
      const Coords3 origin = WorldToCamera(ViewPosition);
      const Coords3 tip = WorldToCamera({ViewPosition[0] + light.direction[0], ViewPosition[1] + light.direction[1],
                                         ViewPosition[2] + light.direction[2]});
      light.direction = {tip[0] - origin[0], tip[1] - origin[1], tip[2] - origin[2]};
    }
    Lights.push_back(light);
  }
}

Coords3 PreviewLitColour(const Coords3& position, Coords3 normal, const Coords3& towardsViewer,
                         const Coords3& base) {
  normal = Unit(normal);
  if (Dot(normal, towardsViewer) < 0)
    for (auto& c : normal) c = -c;
  Coords3 result{};
  auto add = [&](const Coords3& colour, double factor) {
    for (std::size_t k = 0; k < 3; ++k) result[k] += base[k] * colour[k] * factor;
  };
  if (Lights.empty()) add({1, 1, 1}, 0.25 + 0.75 * std::max(0.0, Dot(normal, Unit(towardsViewer))));
  for (const PreviewLight& light : Lights) {
    switch (light.mode) {
      case 0:
        for (std::size_t k = 0; k < 3; ++k) result[k] = base[k] * light.colour[k];
        break;
      case 1: {
        const Coords3 d = Unit(light.direction);
        add(light.colour, std::max(0.0, -Dot(normal, d)));
        break;
      }
      default: {
        const Coords3 l = Unit({light.position[0] - position[0], light.position[1] - position[1],
                                light.position[2] - position[2]});
        add(light.colour, std::max(0.0, Dot(normal, l)));
        break;
      }
    }
  }
  for (auto& c : result) c = std::clamp(c, 0.0, 1.0);
  return result;
}

Coords3 PreviewBaseColour(int o) {
  if (FacetObjectColourOn == 0) {
    const auto& c = InterfaceColours[3];
    return {c[0], c[1], c[2]};
  }
  const void* block = o >= 0 && o < ObjectSlotCount ? ObjectMaterialLayers[std::size_t(o)][0] : nullptr;
  if (block != nullptr && MaterialLayerCount(block) > 0) {
    const int m = GetMaterialLayerEntry(block, 0).Material;
    if (m >= 0 && std::size_t(m) < MaterialColour1.size()) return MaterialColour1[std::size_t(m)];
  }
  return DefaultMaterialColour1;
}

}  // namespace hv
