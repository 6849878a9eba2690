// Small rendered scenes for the tracer's tests: materials on objects,
// lights, and one frame rendered through RenderScene into RenderBuffer at
// a small size.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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
#include "photon_lamp.h"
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
  ClearShadowBlockerCache();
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
  return m;
}

// The point and facet room of a light's mesh: one point and no facets, or
// the room of the program's own spot marker, which a render turns into the
// light cone of a volumetric spot.
struct LightMeshRoom {
  int Points = 1, Facets = 0;
};
inline LightMeshRoom SpotMarkerRoom() {
  const int points = 4 * (SpotMarkerSegments + 1);
  return {points, 2 * (points - 2)};
}

// A light object of the mode at `position` (lamps and spots) shining along
// `direction` (parallel and spots). A light with facet room also has the
// frame angles of its direction, so that a cone built from its mesh aims
// the same way.
inline int AddLight(int mode, const Coords3& position, const Coords3& direction,
                    const Coords3& colour, LightMeshRoom room = {}) {
  MeshData marker;
  marker.points.assign(static_cast<std::size_t>(std::max(room.Points, 1)), position);
  marker.facets.assign(static_cast<std::size_t>(std::max(room.Facets, 0)), {0, 1, 2});
  const int l = AddObject(KindLight, marker);
  ObjectCentreDisplay[l] = position;
  LightMode[l] = static_cast<std::int16_t>(mode);
  LightRecords[l] = LightRecord{};
  LightRecords[l].LightColour = {float(colour[0]), float(colour[1]), float(colour[2])};
  LightRecords[l].LightMaxDistance = 100000;
  const double n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                             direction[2] * direction[2]);
  LightDirectionDisplay[l] = n > 0 ? Coords3{direction[0] / n, direction[1] / n, direction[2] / n}
                                   : Coords3{0, 0, 1};
  if (room.Facets > 0) {
    const Coords3& u = LightDirectionDisplay[l];
    LightObjectReals[l][LightAngle1Display] = std::asin(u[1]) * 57.29577951308232;
    LightObjectReals[l][LightAngle2Display] = std::atan2(u[2], u[0]) * 57.29577951308232;
  }
  ObjectRenderFlag[l] = 0;
  RenderLightList[static_cast<std::size_t>(++RenderLightCount)] = static_cast<std::int16_t>(l);
  return l;
}

// A user's lens flare on a light: a shown glow in orange, a six-ray star,
// a ring and flare spots, at `intensity` hundredths.
inline void GiveLensFlare(int light, std::uint8_t intensity) {
  LightRecord& rec = LightRecords[light];
  rec.HaloColour = {0.8f, 0.3f, 0.1f};
  rec.LightVisible = 1;
  rec.LightRadius = 6;
  rec.HaloRadius = 40;
  rec.StarOn = 1;
  rec.StarSize = 60;
  rec.StarCount = 6;
  rec.StarIterations = 1;
  rec.StarWidth = 5;
  rec.RingOn = 1;
  rec.RingRadius = 50;
  rec.RingWidth = 10;
  rec.LensFlareIntensity = intensity;
  rec.FlareSpotSize = 30;
  rec.FlareSpotType = 1;
  LightFlareSpots[light] = {1, 6, 42, 60};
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
  ClearShadowBlockerCache();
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
