// Small rendered scenes for the tracer's tests: materials on objects,
// lights, and one frame rendered through RenderScene into RenderBuffer at
// a small size.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "raytrace/background_shading.h"
#include "raytrace/hit_material.h"
#include "raytrace/primitives.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "raytrace/render_lights.h"
#include "scene_fixture.h"

namespace hv::testing {

// An empty scene with the driver behind RenderScene, no materials, no
// lights and a black background that is not shown.
inline void ResetRenderScene(int threads) {
  FreeAllMaterialLayers();
  ResetTraceScene(threads);
  InitMaterialTables();
  RenderImageCall = RenderImage;
  IsHitFullyTransparent = IsHitFullyTransparentAtHit;
  IsShadowHitTransparent = IsShadowHitTransparentAtHit;
  RenderLightCount = 0;
  RenderEmitterCount = 0;
  SkyDomeOn = 0;
  BackgroundShown = 0;
  BackgroundMode = 0;
  DepthBufferOn = AlphaBufferOn = SparkleActive = ObjectHaloActive = 0;
  PrecipitationActive = 0;
  FieldRenderActive = 0;
  BackgroundImagePixels.clear();
  BackgroundImageWidth = BackgroundImageHeight = 0;
  ShowRenderBufferCall = nullptr;
  CheckRenderAbortCall = nullptr;
  SmoothChannelBufferCall = nullptr;
  RenderEffects = RenderEffectCalls{};
  RenderWorkerMayStart = nullptr;
  RenderWorkersFailed.store(false);
  for (auto& level : ShadowBlockerCache)
    for (auto& light : level) light.fill(0);
}

// A volume material on slot 0 of the object; `edit` sets its values.
inline int GiveMaterial(int object, const Coords3& colour,
                        const std::function<void(MaterialRecord&)>& edit = {}) {
  AddMaterial(0);
  const int m = MaterialCount;
  MaterialColour1[static_cast<std::size_t>(m)] = colour;
  MaterialRecord& r = MaterialRecords[static_cast<std::size_t>(m)];
  r.GleamOn = 0;
  if (edit) edit(r);
  MaterialLayerEntry entry;
  entry.Material = m;
  AppendMaterialLayerEntry(object, 0, entry);
  if (r.TransparentOn) ObjectRecords[object].RenderTransparent = 1;
  return m;
}

// A light object of the mode at `position` (lamps and spots) shining along
// `direction` (parallel and spots).
inline int AddLight(int mode, const Coords3& position, const Coords3& direction,
                    const Coords3& colour) {
  MeshData marker;
  marker.points = {position};
  const int l = AddObject(KindLight, marker);
  ObjectFacetCount[l] = 0;
  ObjectLastFacet[l] = ObjectFirstFacet[l] - 1;
  ObjectCentreDisplay[l] = position;
  LightMode[l] = static_cast<std::int16_t>(mode);
  LightRecords[l] = LightRecord{};
  LightRecords[l].LightColour = {float(colour[0]), float(colour[1]), float(colour[2])};
  LightRecords[l].LightMaxDistance = 100000;
  const double n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                             direction[2] * direction[2]);
  LightDirectionDisplay[l] = n > 0 ? Coords3{direction[0] / n, direction[1] / n, direction[2] / n}
                                   : Coords3{0, 0, 1};
  ObjectRenderFlag[l] = 0;
  RenderLightList[static_cast<std::size_t>(++RenderLightCount)] = static_cast<std::int16_t>(l);
  return l;
}

// A quad in the plane y = level from (x0, z0) to (x1, z1), facing up.
inline MeshData FloorQuad(double level, double x0, double x1, double z0, double z1) {
  MeshData m;
  m.points = {{x0, level, z0}, {x1, level, z0}, {x1, level, z1}, {x0, level, z1}};
  m.facets = {{0, 2, 1}, {0, 3, 2}};
  return m;
}

// Renders one frame of w x h with focal factor `focal` and returns the image.
inline std::vector<std::uint8_t> RenderFrame(int w, int h, double focal) {
  Trace.Width = w;
  Trace.Height = h;
  SetViewForImage(w, h, focal);
  RenderBuffer.assign(static_cast<std::size_t>(w) * h * 3, 0);
  RenderBufferWidth = w;
  RenderBufferHeight = h;
  const std::size_t pixels = static_cast<std::size_t>(w) * h;
  if (DepthBufferOn) DepthBuffer.assign(pixels, 0);
  if (AlphaBufferOn) AlphaBuffer.assign(pixels, 0);
  if (ObjectHaloActive) ObjectIdBuffer.assign(pixels, 0);
  for (auto& level : ShadowBlockerCache)
    for (auto& light : level) light.fill(0);
  PrepareFrame();
  TransformSceneToWorld();
  FreeRenderTrees();
  return RenderBuffer;
}

struct Rgb {
  int r, g, b;
  int Sum() const { return r + g + b; }
};

inline Rgb PixelOf(const std::vector<std::uint8_t>& image, int w, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
  return {image[i], image[i + 1], image[i + 2]};
}

// Where the camera-space point lands in the image.
inline void ProjectPoint(const Coords3& p, int& column, int& row) {
  column = static_cast<int>(std::floor(p[0] * View.FocalFactor / p[2] + View.ProjectionCentreX));
  row = static_cast<int>(std::floor(View.ProjectionCentreY - p[1] * View.FocalFactor / p[2]));
}

}  // namespace hv::testing
