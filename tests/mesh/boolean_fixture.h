// Meshes for the boolean tests: closed, outward-wound boxes and spheres,
// and measures of a result (volume, area, closedness, degenerate facets).
#pragma once

#include <cmath>
#include <map>
#include <utility>

#include "../core/scene_fixture.h"

namespace hv::testing {

// The builders return the object number that the measures take. Corners passed to AddMesh count
// from 0 within the new mesh, while FacetV1 to FacetV3 hold point numbers of the whole scene, so
// the measures index the point arrays directly.
class BooleanTest : public SceneTest {
 public:
  // An axis-aligned box whose facet normals (V2 - V1) x (V3 - V1) point out.
  static int AddBox(const std::string& name, double x0, double x1, double y0, double y1, double z0, double z1) {
    std::vector<Point3> p;
    // Bits 0, 1 and 2 of i choose the x, y and z side, so corner 5 is (x1, y0, z1). The facet
    // table relies on this order and on each minimum lying below its maximum; one swapped pair
    // would turn the box inside out.
    for (int i = 0; i < 8; ++i) p.push_back({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
    // Two facets per face. In the first, 0, 3, 1 on the z0 side, (1, 1, 0) x (1, 0, 0) = (0, 0,
    // -1) points out of the box.
    const std::vector<Corners> f = {{0, 3, 1}, {0, 2, 3}, {4, 5, 7}, {4, 7, 6}, {0, 5, 4}, {0, 1, 5},
                                    {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};
    return AddMesh(name, p, f);
  }
  // A latitude-longitude sphere, outward wound, its poles on the axis.
  static int AddSphere(const std::string& name, double cx, double cy, double cz, double r, int rings, int segments) {
    std::vector<Point3> p{{cx, cy + r, cz}};
    for (int i = 1; i < rings; ++i) {
      const double theta = M_PI * i / rings;
      for (int j = 0; j < segments; ++j) {
        const double phi = 2 * M_PI * j / segments;
        p.push_back({cx + r * std::sin(theta) * std::cos(phi), cy + r * std::cos(theta),
                     cz + r * std::sin(theta) * std::sin(phi)});
      }
    }
    p.push_back({cx, cy - r, cz});
    const int bottom = int(p.size()) - 1;
    // Rings count from 1 because point 0 is the upper pole. The modulo joins the last segment to
    // the first: with 24 segments at(1, 24) is at(1, 0), so no seam of doubled points arises.
    auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
    std::vector<Corners> f;
    for (int j = 0; j < segments; ++j) f.push_back({0, at(1, j + 1), at(1, j)});
    // Each quad between two rings becomes two facets that share a diagonal. With the two pole fans
    // that makes 2 * segments * (rings - 1) facets, for example 4,992 for 40 rings and 64
    // segments.
    for (int i = 1; i < rings - 1; ++i)
      for (int j = 0; j < segments; ++j) {
        f.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
        f.push_back({at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
      }
    for (int j = 0; j < segments; ++j) f.push_back({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
    return AddMesh(name, p, f);
  }
  // A cylinder along the axis (0 x, 2 z) through (0, 0, 0).
  static int AddCylinder(const std::string& name, int axis, double r, double half, int segments) {
    std::vector<Point3> p;
    // Both branches are cyclic orders of (a, b, along), so the same facet lists wind outward for
    // either axis. Any axis other than 0 gives z.
    auto point = [&](double a, double b, double along) {
      return axis == 0 ? Point3{along, a, b} : Point3{a, b, along};
    };
    for (int end = 0; end < 2; ++end)
      for (int j = 0; j < segments; ++j) {
        // The offset of 0.37 of a step keeps the rim points off the coordinate planes through the
        // axis, whatever the segment count.
        const double phi = 2 * M_PI * (j + 0.37) / segments;
        p.push_back(point(r * std::cos(phi), r * std::sin(phi), end ? half : -half));
      }
    p.push_back(point(0, 0, -half));
    p.push_back(point(0, 0, half));
    // The cap centres follow the two rims: c0 at -half, c1 at +half.
    const int c0 = 2 * segments, c1 = c0 + 1;
    std::vector<Corners> f;
    for (int j = 0; j < segments; ++j) {
      const int a = j, b = (j + 1) % segments;
      f.push_back({a, b, segments + b});
      f.push_back({a, segments + b, segments + a});
      f.push_back({c0, b, a});
      f.push_back({c1, segments + a, segments + b});
    }
    return AddMesh(name, p, f);
  }
  static void Flip(int n) {
    // Swapping two corners reverses the facet's normal, so Volume changes sign; a second call
    // restores the winding.
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) std::swap(FacetV2[f], FacetV3[f]);
  }

  // Sums the signed tetrahedra from the origin to each facet, a . (b x c) / 6. On a closed mesh
  // the parts outside cancel wherever the origin lies. The result is positive for outward winding
  // and negative for inward.
  static double Volume(int n) {
    double v = 0;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
      v += PointX[a] * (PointY[b] * PointZ[c] - PointZ[b] * PointY[c]) -
           PointY[a] * (PointX[b] * PointZ[c] - PointZ[b] * PointX[c]) +
           PointZ[a] * (PointX[b] * PointY[c] - PointY[b] * PointX[c]);
    }
    return v / 6;
  }
  static double FacetArea(int f) {
    const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
    const double ux = PointX[b] - PointX[a], uy = PointY[b] - PointY[a], uz = PointZ[b] - PointZ[a];
    const double vx = PointX[c] - PointX[a], vy = PointY[c] - PointY[a], vz = PointZ[c] - PointZ[a];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
  }
  static double Area(int n) {
    double s = 0;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) s += FacetArea(f);
    return s;
  }
  // Every edge is used once in each direction: a closed surface wound one
  // way throughout.
  static void ExpectClosedAndOriented(int n) {
    // Edges are keyed by point number, not position, so coincident points that were not welded
    // show up as open edges.
    std::map<std::pair<int, int>, int> edges;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      const int c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int e = 0; e < 3; ++e) ++edges[{c[e], c[(e + 1) % 3]}];
    }
    int open = 0, doubled = 0;
    for (const auto& [edge, count] : edges) {
      if (count > 1) ++doubled;
      if (edges.find({edge.second, edge.first}) == edges.end()) ++open;
    }
    EXPECT_EQ(open, 0) << "edges without a twin in " << ObjectName[n];
    EXPECT_EQ(doubled, 0) << "edges used twice the same way in " << ObjectName[n];
  }
  static void ExpectNoDegenerateFacet(int n) {
    int degenerate = 0;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f)
      if (FacetArea(f) < 1e-9) ++degenerate;
    EXPECT_EQ(degenerate, 0) << ObjectName[n];
  }
  // The first operand becomes the active object; a test that wants the second active sets it after
  // this call.
  static void SelectOperands(int a, int b) {
    Select(a);
    Select(b);
    GroupActiveObject[std::size_t(CurrentObjectGroup)] = a;
  }
};

}  // namespace hv::testing
