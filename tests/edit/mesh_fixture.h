// The mesh tests' scene: the edit fixture with small meshes (a grid, a
// tetrahedron), the selection of points and facets, and the point reads.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/selection.h"
#include "edit_fixture.h"

namespace hv::testing {

class MeshTest : public EditTest {
 protected:
  static Point3 P(int object, int k) {
    const int p = ObjectFirstPoint[object] + k;
    return {PointX[p], PointY[p], PointZ[p]};
  }
  static void SelectPoints(int object, std::initializer_list<int> points) {
    for (int k : points) PointFlags[ObjectFirstPoint[object] + k] |= 1u;
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  static void SelectFacets(int object, std::initializer_list<int> facets) {
    for (int k : facets) {
      const int f = ObjectFirstFacet[object] + k;
      FacetFlags[f] |= 1u;
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) PointFlags[v] |= 1u;
    }
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  // A tetrahedron: every point has three neighbours.
  static int AddTetrahedron(const std::string& name) {
    return AddMesh(name, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}},
                   {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
  }
  // An open n x n grid of squares (two facets each) in the x-y plane,
  // facing +z.
  static int AddGrid(const std::string& name, int n, double step = 10) {
    std::vector<Point3> points;
    std::vector<Corners> facets;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) points.push_back({i * step, j * step, 0});
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int a = j * (n + 1) + i;
        facets.push_back({a, a + 1, a + n + 2});
        facets.push_back({a, a + n + 2, a + n + 1});
      }
    return AddMesh(name, points, facets);
  }
  static void ExpectNear(Point3 a, Point3 b, double e = 1e-9) {
    EXPECT_NEAR(a.x, b.x, e);
    EXPECT_NEAR(a.y, b.y, e);
    EXPECT_NEAR(a.z, b.z, e);
  }
};

}  // namespace hv::testing
