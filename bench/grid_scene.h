// The benchmarks' scene: the default camera, background and lights beside
// one grid mesh of columns x rows points (2 (columns - 1)(rows - 1)
// facets), its heights a fixed pseudo-random ripple.
#pragma once

#include <cstdlib>

#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "persist/persist_local.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "scenetree/hierarchy.h"

namespace hv::bench {

// Replaces the scene with the default objects and one mesh, written straight into the shared point
// and facet arrays. Room for the mesh is secured before the object is appended, and the process
// aborts if there is none. The object's first point and facet then fix where its data goes, and
// its hierarchy row and keys follow once the geometry stands.
inline void BuildGridScene(int columns, int rows) {
  UndoMode = 0;
  ReplaceScene = 255;
  ClearScene();
  CreateDefaultSceneObjects();
  const int points = columns * rows;
  const int facets = 2 * (columns - 1) * (rows - 1);
  if (!EnsureGeometryCapacity(points, facets)) std::abort();
  const int object = AppendSceneObject(KindMesh, "Grid");
  const int p0 = ObjectFirstPoint[object];
  ObjectPointCount[object] = points;
  ObjectLastPoint[object] = p0 + points - 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::size_t p = std::size_t(p0 + r * columns + c);
      PointX[p] = c * 1.25;
      // Heights run from 0 to 0.999 and repeat exactly on every run: row 1, column 0 gives 7919 %
      // 1000 = 919, so 0.919.
      PointY[p] = 0.001 * ((r * 7919 + c * 104729) % 1000);
      PointZ[p] = r * 0.75;
    }
  const int f0 = ObjectFirstFacet[object];
  ObjectFacetCount[object] = facets;
  ObjectLastFacet[object] = f0 + facets - 1;
  int f = f0;
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < columns; ++c) {
      const int a = p0 + r * columns + c;
      const int b = a + 1;
      const int d = a + columns;
      const int e = d + 1;
      // Both triangles share the diagonal b-d and wind the same way.
      FacetV1[std::size_t(f)] = a, FacetV2[std::size_t(f)] = b, FacetV3[std::size_t(f)] = d, ++f;
      FacetV1[std::size_t(f)] = b, FacetV2[std::size_t(f)] = e, FacetV3[std::size_t(f)] = d, ++f;
    }
  ObjectShownInGroup[object][1] = 1;
  AppendHierarchyRow();
  InitObjectKeys(object);
}

}  // namespace hv::bench
