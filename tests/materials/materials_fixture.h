// An empty scene and a fresh material table for the material tests, with
// a helper that appends a box-shaped mesh.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/install.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/scene_reset.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv::testing {

class MaterialsTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    ClearScene();
    InitMaterialTables();
  }
  void TearDown() override {
    ClearScene();
    InitMaterialTables();
    SetAvailableMemoryOverride(std::nullopt);
  }

  // A mesh with the eight corners of the box (min x, max x, min y, ...)
  // and no facets.
  static int AddBox(std::array<double, 6> box, std::int16_t kind = KindMesh) {
    EXPECT_TRUE(EnsureGeometryCapacity(8, 0));
    const int n = ObjectCount + 1;
    ResetObjectSlot(n);
    ObjectCount = n;
    ObjectKind[n] = kind;
    ObjectPointCount[n] = 8;
    ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
    ObjectLastPoint[n] = ObjectFirstPoint[n] + 7;
    ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
    ObjectLastFacet[n] = ObjectFirstFacet[n] - 1;
    for (int k = 0; k < 8; ++k) {
      const std::size_t p = std::size_t(ObjectFirstPoint[n] + k);
      PointX[p] = PointFrame0X[p] = box[std::size_t(k & 1)];
      PointY[p] = PointFrame0Y[p] = box[std::size_t(2 + ((k >> 1) & 1))];
      PointZ[p] = PointFrame0Z[p] = box[std::size_t(4 + ((k >> 2) & 1))];
    }
    return n;
  }

  // The material numbers of the slot's layers, bottom first.
  static std::vector<int> LayerMaterials(int object, int slot) {
    std::vector<int> materials;
    const void* block = ObjectMaterialLayers[object][slot];
    for (int k = 0; k < MaterialLayerCount(block); ++k) materials.push_back(GetMaterialLayerEntry(block, k).Material);
    return materials;
  }
};

}  // namespace hv::testing
