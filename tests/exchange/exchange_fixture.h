// The scene of the exchange tests: the project tests' default scene and
// folder, and what the format tests share: writing the export of a format
// into memory, and importing bytes as a file of the folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../persist/project_fixture.h"
#include "exchange/exchange_frame.h"
#include "materials/material_table.h"
#include "persist/undo.h"

namespace hv::testing {

class ExchangeTest : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    ImportScaleToWindow = 0;
  }

  // The file at the folder's name, then the current path.
  void UseFile(const std::string& name, const std::string& bytes) {
    PutFile(Path(name), bytes);
    CurrentFilePath = Path(name);
  }

  // Facets of an object as triples of point positions (x, y, z each), in
  // facet order.
  static std::vector<std::array<double, 9>> FacetPositions(int object) {
    std::vector<std::array<double, 9>> out;
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      std::array<double, 9> v{};
      const int c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      for (int k = 0; k < 3; ++k) {
        v[std::size_t(3 * k)] = PointX[c[k]];
        v[std::size_t(3 * k + 1)] = PointY[c[k]];
        v[std::size_t(3 * k + 2)] = PointZ[c[k]];
      }
      out.push_back(v);
    }
    return out;
  }

  // A tetrahedron of four facets with texture coordinates of its own
  // (step per corner value), the modelling state shown.
  static int AddTexturedTetra(const std::string& name, float step) {
    const int n = AddMesh(name, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}},
                          {{1, 2, 3}, {1, 4, 2}, {2, 4, 3}, {1, 3, 4}});
    ObjectUvFlags[n] = 1;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f)
      for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][std::size_t(f)] = step * float(k + f);
    return n;
  }

  // The own texture coordinates of the object's facets.
  static std::vector<std::array<float, 6>> FacetUvs(int object) {
    std::vector<std::array<float, 6>> uv;
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      std::array<float, 6> u{};
      for (int k = 0; k < 6; ++k) u[std::size_t(k)] = FacetUvA[std::size_t(k)][std::size_t(f)];
      uv.push_back(u);
    }
    return uv;
  }

  // The object of that name (0 when none).
  static int ObjectNamed(const std::string& name) {
    for (int n = 1; n <= ObjectCount; ++n)
      if (ObjectName[n] == name) return n;
    return 0;
  }

  // What a refused import must leave: the object count, the undo count and
  // the modified flag as they were, and one message.
  struct SceneState {
    int objects, undo, materials;
    std::uint8_t modified;
  };
  static SceneState State() { return {ObjectCount, UndoCount, MaterialCount, SceneModified}; }
  static void ExpectUnchanged(const SceneState& before) {
    EXPECT_EQ(ObjectCount, before.objects);
    EXPECT_EQ(UndoCount, before.undo);
    EXPECT_EQ(MaterialCount, before.materials);
    EXPECT_EQ(SceneModified, before.modified);
  }
};

}  // namespace hv::testing
