// The scene fixture of the generator tests: an empty scene, quiet object
// creation (no name window), and helpers that fill the profile store.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "../core/scene_fixture.h"
#include "generators/extrusion.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_caps.h"
#include "generators/profile_store.h"

namespace hv::testing {

using Polygon = std::vector<std::array<double, 2>>;

class GeneratorTest : public SceneTest {
 public:
  // The scene fixture's program reset (every owner's, the generators'
  // builder parameters and profile store among them) runs around each
  // test; the generators build quietly.
  void SetUp() override {
    SceneTest::SetUp();
    QuietObjectCreation = 255;
  }

  // The generators' own program reset alone, for a test that builds again
  // from the start values; the quiet building stays.
  static void ResetBuilderParameters() {
    const std::uint8_t quiet = QuietObjectCreation;
    for (const StateOwner& owner : StateOwners())
      if (std::string_view(owner.Name) == "generators") owner.ResetForProgram();
    QuietObjectCreation = quiet;
  }

  // Polygon 0 is the outline, later ones its holes; the last is current.
  static void SetProfile(const std::vector<Polygon>& polygons) {
    int p = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
      ProfilePolygonFirst[i] = std::int16_t(p + 1);
      for (const auto& point : polygons[i]) {
        ++p;
        ProfileAllX[p] = point[0];
        ProfileAllY[p] = point[1];
        ProfileAllPointKind[p] = 0;
        ProfileAllSplineSteps[p] = 0;
      }
      ProfilePolygonLast[i] = std::int16_t(p);
    }
    ProfileTotalPoints = p;
    ProfileLastPolygon = std::int16_t(polygons.size() - 1);
    ProfileCurrentPolygon = ProfileLastPolygon;
    int n = 0;
    for (int q = ProfilePolygonFirst[ProfileCurrentPolygon]; q <= ProfilePolygonLast[ProfileCurrentPolygon]; ++q) {
      ++n;
      ProfileX[n] = ProfileAllX[q];
      ProfileY[n] = ProfileAllY[q];
      ProfilePointKind[n] = 0;
      ProfileSplineSteps[n] = 0;
    }
    ProfilePointCount = n;
  }

  // A clockwise square (y up) of half-size h about (cx, cy).
  static Polygon Square(double h, double cx = 0, double cy = 0) {
    return {{cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}, {cx - h, cy - h}};
  }
  static Polygon Reversed(Polygon polygon) {
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
  }

  static std::array<double, 6> BoxOf(int n) {
    const Bounds6 b = ObjectBox[n];
    return {b[0], b[1], b[2], b[3], b[4], b[5]};
  }

  // Every facet corner lies in the object and no facet repeats a corner.
  static void ExpectSoundFacets(int n) {
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
        ASSERT_GE(v, ObjectFirstPoint[n]) << "facet " << f;
        ASSERT_LE(v, ObjectLastPoint[n]) << "facet " << f;
      }
      EXPECT_TRUE(FacetV1[f] != FacetV2[f] && FacetV2[f] != FacetV3[f] && FacetV1[f] != FacetV3[f]) << "facet " << f;
    }
  }

  // Every edge of a closed mesh is used by exactly two facets, in opposite
  // directions.
  static void ExpectClosedMesh(int n) {
    std::map<std::pair<int, int>, int> edges;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      const int c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
    }
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
    }
  }
};

}  // namespace hv::testing
