// The ray tracer benchmarks' mesh: one bumpy sphere of `rings` x `segments`
// quads (two facets each) made as the scene's only object, 400 units round
// and 1200 in front of the camera, so that every benchmark of the trees
// and the rays builds the same surface.
#pragma once

#include <cmath>

#include "core/capacity.h"
#include "core/maths.h"
#include "core/scene.h"
#include "raytrace/object_bounds.h"

namespace hv {

inline void BuildBumpySphereMesh(int rings, int segments) {
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  const int points = (rings + 1) * segments, facets = 2 * rings * segments;
  EnsureGeometryCapacity(points, facets);
  ObjectCount = 1;
  ObjectKind[1] = KindMesh;
  ObjectRecords[1] = ObjectRecord{};
  ObjectFirstPoint[1] = 1;
  ObjectPointCount[1] = points;
  ObjectLastPoint[1] = points;
  ObjectFirstFacet[1] = 1;
  ObjectFacetCount[1] = facets;
  ObjectLastFacet[1] = facets;
  ObjectShownInGroup[1][1] = 1;
  ObjectRenderFlag[1] = 16;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double theta = M_PI * i / rings, phi = 2 * M_PI * j / segments;
      const double r = 400 * (1 + 0.05 * std::sin(7 * theta) * std::cos(9 * phi));
      const int p = 1 + i * segments + j;
      PointDisplayX[p] = r * std::sin(theta) * std::cos(phi);
      PointDisplayY[p] = r * std::cos(theta);
      PointDisplayZ[p] = 1200 + r * std::sin(theta) * std::sin(phi);
    }
  int f = 1;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = 1 + i * segments + j, b = 1 + i * segments + (j + 1) % segments;
      FacetV1[f] = a;
      FacetV2[f] = a + segments;
      FacetV3[f] = b;
      FacetSmoothOff[f++] = 0;
      FacetV1[f] = b;
      FacetV2[f] = a + segments;
      FacetV3[f] = b + segments;
      FacetSmoothOff[f++] = 0;
    }
  ComputeObjectBoxFromPoints(1);
}

}  // namespace hv
