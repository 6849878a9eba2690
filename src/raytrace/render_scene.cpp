// The last preparation of a ray-traced image (render_scene.h).
#include "raytrace/render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/scene.h"
#include "environment/lights.h"
#include "materials/material_table.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/hit_material.h"
#include "raytrace/primitives.h"
#include "raytrace/render_lights.h"
#include "raytrace/ray_context.h"
#include "raytrace/scene_cast.h"
#include "raytrace/small_object_grid.h"

namespace hv {

namespace {

struct ScreenBounds {
  int minX, maxX, minY, maxY;
};

// Clips one box face against the cone planes and grows the bounds by its
// projection; a face wholly behind the near plane adds nothing.
void ProjectBoxFaceToScreen(const Coords3 (&corners)[4], ScreenBounds& bounds) {
  ClipPolygon face;
  face.Count = 4;
  for (int k = 0; k < 4; ++k) face.X[k] = corners[k][0], face.Y[k] = corners[k][1], face.Z[k] = corners[k][2];
  for (auto& c : face.Carry3) c[0] = c[1] = c[2] = 0;
  for (auto& c : face.Carry2) c[0] = c[1] = 0;
  ClipPolygonToViewCone(View, face);
  const int n = face.Count;
  if (n < 3) return;
  const auto& draw = View.DrawRegion;
  for (int k = 0; k < n; ++k) {
    const int x = std::clamp<int>(ProjectToColumn(face.X[k], face.Z[k]), 0, draw[1]);
    const int y = std::clamp<int>(ProjectToRow(face.Y[k], face.Z[k]), 0, draw[3]);
    bounds.minX = std::min(bounds.minX, x);
    bounds.maxX = std::max(bounds.maxX, x);
    bounds.minY = std::min(bounds.minY, y);
    bounds.maxY = std::max(bounds.maxY, y);
  }
}

Coords3 Plus(const Coords3& a, const Coords3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The pixels whose rays can see object o, strictly inside its rectangle
// as the primary cast tests them, within the rows and columns of the
// table; none for an object the camera does not see.
bool ObjectPixels(int o, std::int32_t rows, std::int32_t columns, std::int32_t (&range)[4]) {
  if (ObjectRenderFlag[o] <= 0 || ObjectRecords[o].InvisibleToCamera) return false;
  const auto& r = ObjectScreenRect[o];
  range[0] = std::max<std::int32_t>(r[0] + 1, 0);
  range[1] = std::min<std::int32_t>(r[1] - 1, rows - 1);
  range[2] = std::max<std::int32_t>(r[2] + 1, 0);
  range[3] = std::min<std::int32_t>(r[3] - 1, columns - 1);
  return range[0] <= range[1] && range[2] <= range[3];
}

// Past this many entries the pixels take the whole list.
constexpr std::size_t ScreenCellEntryLimit = std::size_t{1} << 22;

void BuildScreenCellTable() {
  ScreenCellRows = ScreenCellWidth = ScreenCellBands = 0;
  const std::int32_t rows = View.DrawRegion[3] + 1, columns = View.DrawRegion[1] + 1;
  if (rows <= 0 || columns <= 0) return;
  const std::int32_t bands = (columns + ScreenCellColumns - 1) / ScreenCellColumns;
  // Each object's cells, row by row: call visit(cell) for every one.
  auto forEachCell = [&](int k, auto visit) {
    std::int32_t range[4];
    if (!ObjectPixels(RenderObjectList[static_cast<std::size_t>(k)], rows, columns, range)) return;
    for (std::int32_t y = range[0]; y <= range[1]; ++y)
      for (std::int32_t b = range[2] / ScreenCellColumns; b <= range[3] / ScreenCellColumns; ++b)
        visit(static_cast<std::size_t>(y) * static_cast<std::size_t>(bands) + static_cast<std::size_t>(b));
  };
  std::size_t total = 0;
  for (int k = 1; k <= RenderObjectCount; ++k) {
    std::int32_t range[4];
    if (ObjectPixels(RenderObjectList[static_cast<std::size_t>(k)], rows, columns, range))
      total += static_cast<std::size_t>(range[1] - range[0] + 1) *
               static_cast<std::size_t>(range[3] / ScreenCellColumns - range[2] / ScreenCellColumns + 1);
  }
  if (total > ScreenCellEntryLimit) return;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(bands);
  ScreenCellStart.assign(cells + 1, 0);
  ScreenCellEntries.resize(total);
  for (int k = 1; k <= RenderObjectCount; ++k) forEachCell(k, [](std::size_t cell) { ++ScreenCellStart[cell + 1]; });
  for (std::size_t cell = 0; cell < cells; ++cell) ScreenCellStart[cell + 1] += ScreenCellStart[cell];
  std::vector<std::int32_t> next(ScreenCellStart.begin(), ScreenCellStart.end() - 1);
  for (int k = 1; k <= RenderObjectCount; ++k)
    forEachCell(k, [&](std::size_t cell) {
      ScreenCellEntries[static_cast<std::size_t>(next[cell]++)] = static_cast<std::int16_t>(k);
    });
  ScreenCellRows = rows;
  ScreenCellWidth = columns;
  ScreenCellBands = bands;
}

}  // namespace

void ComputeObjectScreenRect(int o) {
  const auto& draw = View.DrawRegion;
  ScreenBounds bounds{draw[1], draw[0], draw[3], draw[2]};
  const BoxFrame& box = ObjectBoxFrameRender[o];
  const Coords3 p = box[0], pu = Plus(p, box[1]), puv = Plus(pu, box[2]), pv = Plus(p, box[2]);
  const Coords3 pw = Plus(p, box[3]), puw = Plus(pu, box[3]), puvw = Plus(puv, box[3]),
                pvw = Plus(pv, box[3]);
  const Coords3 faces[6][4] = {{p, pu, puv, pv},     {pv, puv, puvw, pvw}, {pvw, puvw, puw, pw},
                               {pw, puw, pu, p},     {pw, p, pv, pvw},     {puw, puvw, puv, pu}};
  for (const auto& face : faces) ProjectBoxFaceToScreen(face, bounds);
  // The casters test a sample strictly inside the rectangle by its whole
  // pixel, while a supersample lies anywhere in the pixel and the corners
  // were rounded: two pixels of margin keep every sample that can see the
  // object inside, one on each side of the strict test.
  auto& rect = ObjectScreenRect[o];
  rect = {static_cast<std::int16_t>(bounds.minY - 2), static_cast<std::int16_t>(bounds.maxY + 2),
          static_cast<std::int16_t>(bounds.minX - 2), static_cast<std::int16_t>(bounds.maxX + 2)};
  RenderRegion[0] = std::min(RenderRegion[0], rect[2]);
  RenderRegion[1] = std::max(RenderRegion[1], rect[3]);
  RenderRegion[2] = std::min(RenderRegion[2], rect[0]);
  RenderRegion[3] = std::max(RenderRegion[3], rect[1]);
}

// The light cones of volumetric spots light the air wherever they cross
// the view, with or without an object there: the traced region takes in
// the projection of every cone facet.
void AddVolumetricConesToRenderRegion() {
  for (int e = 1; e <= RenderLightCount; ++e) {
    const int light = RenderLightList[static_cast<std::size_t>(e)];
    if (!IsVolumetricSpot(light)) continue;
    for (int f = ObjectFirstFacet[light]; f <= ObjectLastFacet[light]; ++f) {
      std::int16_t box[4];
      if (!ClippedFacetScreenBox(f, box)) continue;
      RenderRegion[0] = std::min(RenderRegion[0], box[0]);
      RenderRegion[1] = std::max(RenderRegion[1], box[1]);
      RenderRegion[2] = std::min(RenderRegion[2], box[2]);
      RenderRegion[3] = std::max(RenderRegion[3], box[3]);
    }
  }
}

void RenderScene() {
  ScreenCellRows = ScreenCellWidth = ScreenCellBands = 0;
  if (ObjectCount > 0) {
    if (Trace.VolumetricLightOn) AddVolumetricConesToRenderRegion();
    if (Trace.TransparencyOn)
      for (int m = 1; m <= MaterialCount && m < static_cast<int>(MaterialRecords.size()); ++m) {
        MaterialRecord& record = MaterialRecords[static_cast<std::size_t>(m)];
        if (!record.TransparentOn) continue;
        const double n = record.Density;
        record.FresnelReflectance = (1 - n) * (1 - n) / ((1 + n) * (1 + n));
      }
    RenderObjectCount = 0;
    const bool secondary = SecondaryRaysNeeded();
    for (int i = 1; i <= ObjectCount; ++i) {
      const bool seen = ObjectRenderFlag[i] > 0;
      if (!seen && !(ObjectShownInGroup[i][CurrentObjectGroup] == 1 && secondary)) continue;
      const int kind = ObjectKind[i];
      const bool mesh = kind == KindMesh || kind == KindNurbsPatch;
      if (mesh && ObjectRecords[i].PointSpheresOn != 1) continue;
      RenderObjectList[static_cast<std::size_t>(++RenderObjectCount)] = static_cast<std::int16_t>(i);
      if (seen) ComputeObjectScreenRect(i);
      if (!mesh) PreparePrimitiveForRender(i);
    }
    BuildScreenCellTable();
    if (SmallObjectGroupOn) BuildSmallObjectTree();
    const auto& draw = View.DrawRegion;
    RenderRegion[2] = std::max(RenderRegion[2], draw[2]);
    RenderRegion[3] = std::min(RenderRegion[3], draw[3]);
    RenderRegion[1] = std::min(RenderRegion[1], draw[1]);
    RenderRegion[0] = std::max(RenderRegion[0], draw[0]);
  }
  CopyMaterialLayersForRender();
  if (RenderImageCall != nullptr) RenderImageCall();
  DropMaterialLayerCopies();
}

}  // namespace hv
