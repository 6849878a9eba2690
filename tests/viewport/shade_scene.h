// Small camera-space scenes for the shaded-view tests and benchmark: meshes
// written straight into the scene arrays, wound so that their facets face
// outwards (front-facing where the corner's position dotted with the facet
// normal is negative), with unit corner normals on the spheres.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/capacity.h"
#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv::shade_scene {

using Vec = std::array<double, 3>;

struct Mesh {
  std::vector<Vec> Points;
  std::vector<std::array<int, 3>> Facets;  // 0-based corners
  bool Smooth = false;
  Vec Centre{};
};

// Empties the scene and makes room for the given totals.
inline void BeginScene(std::int32_t points, std::int32_t facets) {
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  EnsureGeometryCapacity(points, facets);
}

inline void AddObject(const Mesh& mesh, bool open = false) {
  const int object = ++ObjectCount;
  const std::int32_t firstPoint = object == 1 ? 1 : ObjectLastPoint[object - 1] + 1;
  const std::int32_t firstFacet = object == 1 ? 1 : ObjectLastFacet[object - 1] + 1;
  ObjectKind[object] = 0;
  ObjectOpen[object] = open ? 1 : 0;
  ObjectRecords[object] = ObjectRecord{};
  ObjectRenderFlag[object] = 16;  // as the view's preparation marks what it shows
  ObjectFirstPoint[object] = firstPoint;
  ObjectPointCount[object] = std::int32_t(mesh.Points.size());
  ObjectLastPoint[object] = firstPoint + std::int32_t(mesh.Points.size()) - 1;
  ObjectFirstFacet[object] = firstFacet;
  ObjectFacetCount[object] = std::int32_t(mesh.Facets.size());
  ObjectLastFacet[object] = firstFacet + std::int32_t(mesh.Facets.size()) - 1;
  for (std::size_t i = 0; i < mesh.Points.size(); ++i) {
    const std::int32_t p = firstPoint + std::int32_t(i);
    PointDisplayX[p] = mesh.Points[i][0];
    PointDisplayY[p] = mesh.Points[i][1];
    PointDisplayZ[p] = mesh.Points[i][2];
  }
  for (std::size_t i = 0; i < mesh.Facets.size(); ++i) {
    const std::int32_t f = firstFacet + std::int32_t(i);
    std::array<int, 3> c = mesh.Facets[i];
    const Vec& a = mesh.Points[c[0]];
    const Vec& b = mesh.Points[c[1]];
    const Vec& d = mesh.Points[c[2]];
    const Vec e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    const Vec n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const Vec out{a[0] - mesh.Centre[0], a[1] - mesh.Centre[1], a[2] - mesh.Centre[2]};
    if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) std::swap(c[1], c[2]);
    FacetV1[f] = firstPoint + c[0];
    FacetV2[f] = firstPoint + c[1];
    FacetV3[f] = firstPoint + c[2];
    FacetEdgeLines[f] = 0;
    FacetSmoothOff[f] = mesh.Smooth ? 0 : 1;
    FacetFlags[f] = 0;
    for (int k = 0; k < 3; ++k) {
      const Vec& p = mesh.Points[c[k]];
      const Vec r{p[0] - mesh.Centre[0], p[1] - mesh.Centre[1], p[2] - mesh.Centre[2]};
      const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      for (int j = 0; j < 3; ++j)
        FacetCornerNormals[3 * k + j][f] = mesh.Smooth && length > 0 ? float(r[j] / length) : 0.0f;
    }
  }
}

inline Mesh Cube(const Vec& centre, double half) {
  Mesh m;
  m.Centre = centre;
  for (int i = 0; i < 8; ++i)
    m.Points.push_back({centre[0] + (i & 1 ? half : -half), centre[1] + (i & 2 ? half : -half),
                        centre[2] + (i & 4 ? half : -half)});
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    m.Facets.push_back({q[0], q[1], q[2]});
    m.Facets.push_back({q[0], q[2], q[3]});
  }
  return m;
}

// A latitude-longitude sphere of rings x segments quads, two facets each
// (the pole rows make degenerate facets, as real meshes often have).
inline Mesh Sphere(const Vec& centre, double radius, int rings, int segments) {
  Mesh m;
  m.Centre = centre;
  m.Smooth = true;
  for (int i = 0; i <= rings; ++i) {
    const double theta = 3.14159265358979 * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * 3.14159265358979 * j / segments;
      m.Points.push_back({centre[0] + radius * std::sin(theta) * std::cos(phi),
                          centre[1] + radius * std::cos(theta),
                          centre[2] + radius * std::sin(theta) * std::sin(phi)});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = i * segments + (j + 1) % segments;
      const int c = a + segments, d = b + segments;
      m.Facets.push_back({a, b, d});
      m.Facets.push_back({a, d, c});
    }
  return m;
}

}  // namespace hv::shade_scene
