// Builds small scenes straight into the scene arrays for the tracer's tests
// and benchmark: meshes from point and facet lists, analytic objects with
// their render boxes, and the per-frame preparation in the order the render
// driver runs it.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "core/capacity.h"
#include "core/maths.h"
#include "core/scene.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/object_bounds.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_scene.h"
#include "raytrace/render_setup.h"
#include "raytrace/small_object_grid.h"

namespace hv::testing {

struct MeshData {
  std::vector<Coords3> points;
  std::vector<std::array<int, 3>> facets;  // 0-based corners
};

// An empty scene with `threads` render threads and the identity camera.
inline void ResetTraceScene(int threads = 1) {
  FreeRenderTrees();
  RenderWorkerCount = threads;
  ObjectCount = 0;
  CurrentObjectGroup = 1;
  EnsureGeometryCapacity(-1, 0);
  Trace = TraceSettings{};
  SmallObjectGroupOn = 0;
  TraceStopRequested.store(false);
  CurrentMatrix = LoadedMatrix{};
  ViewCameraPosX = ViewCameraPosY = ViewCameraPosZ = 0;
  SetViewForImage(320, 240, 300);
  for (auto& c : RayContexts) c = RayContext{};
}

// Appends an object of the kind with the mesh; its world box comes from its
// points (widened by 1), as the camera-view set-up makes it.
inline int AddObject(std::int16_t kind, const MeshData& mesh) {
  const int points = static_cast<int>(mesh.points.size());
  const int facets = static_cast<int>(mesh.facets.size());
  EnsureGeometryCapacity(points, facets);
  const int n = ++ObjectCount;
  ObjectKind[n] = kind;
  ObjectRecords[n] = ObjectRecord{};
  ObjectOpen[n] = 0;
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectPointCount[n] = points;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + points - 1;
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectFacetCount[n] = facets;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + facets - 1;
  for (int k = 0; k < points; ++k) {
    const int p = ObjectFirstPoint[n] + k;
    PointDisplayX[p] = PointX[p] = mesh.points[static_cast<std::size_t>(k)][0];
    PointDisplayY[p] = PointY[p] = mesh.points[static_cast<std::size_t>(k)][1];
    PointDisplayZ[p] = PointZ[p] = mesh.points[static_cast<std::size_t>(k)][2];
  }
  for (int k = 0; k < facets; ++k) {
    const int f = ObjectFirstFacet[n] + k;
    const auto& c = mesh.facets[static_cast<std::size_t>(k)];
    FacetV1[f] = ObjectFirstPoint[n] + c[0];
    FacetV2[f] = ObjectFirstPoint[n] + c[1];
    FacetV3[f] = ObjectFirstPoint[n] + c[2];
    FacetSmoothOff[f] = 0;
  }
  ObjectShownInGroup[n] = {};
  ObjectShownInGroup[n][1] = 1;
  ObjectRenderFlag[n] = 16;
  ComputeObjectBoxFromPoints(n);
  for (auto& p : ObjectAxisFrameDisplay[n]) p = ObjectCentreDisplay[n];
  return n;
}

// The twelve triangles of the box P + aU + bV + cW.
inline MeshData BoxMesh(const BoxFrame& box) {
  MeshData m;
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        Coords3 p = box[0];
        for (int k = 0; k < 3; ++k) p[k] += a * box[1][k] + b * box[2][k] + c * box[3][k];
        m.points.push_back(p);
      }
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& q : quads) {
    m.facets.push_back({q[0], q[1], q[2]});
    m.facets.push_back({q[0], q[2], q[3]});
  }
  return m;
}

// An analytic object whose render box is exactly the given box (proxy mesh
// the box itself, so the cell grids see the whole shape).
inline int AddAnalytic(std::int16_t kind, const BoxFrame& box) {
  const int n = AddObject(kind, BoxMesh(box));
  ObjectBoxFrameDisplay[n] = box;
  Coords3 centre = box[0];
  for (int k = 0; k < 3; ++k) centre[k] += (box[1][k] + box[2][k] + box[3][k]) / 2;
  ObjectCentreDisplay[n] = centre;
  return n;
}

// A sphere of radius r: the axis-aligned box of side 2r around its centre.
inline BoxFrame CubeAround(const Coords3& c, double r) {
  return {Coords3{c[0] - r, c[1] + r, c[2] - r}, Coords3{0, -2 * r, 0}, Coords3{2 * r, 0, 0},
          Coords3{0, 0, 2 * r}};
}

// A UV sphere mesh of radius r with `rings` x `segments` quads.
inline MeshData SphereMesh(const Coords3& c, double r, int rings, int segments) {
  MeshData m;
  for (int i = 0; i <= rings; ++i) {
    const double theta = M_PI * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * M_PI * j / segments;
      m.points.push_back({c[0] + r * std::sin(theta) * std::cos(phi), c[1] + r * std::cos(theta),
                          c[2] + r * std::sin(theta) * std::sin(phi)});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = i * segments + (j + 1) % segments;
      const int c2 = a + segments, d = b + segments;
      m.facets.push_back({a, c2, b});
      m.facets.push_back({b, c2, d});
    }
  return m;
}

// The frame's preparation in the render driver's order.
inline void PrepareFrame() {
  GroupSmallObjectsForRender();
  TransformSceneToCamera();
  PrepareSceneForRender();
  RenderScene();
}

}  // namespace hv::testing
