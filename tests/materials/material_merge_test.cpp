// Equal materials: which values count for each kind and feature, merges
// that remap every layer before the duplicate goes, and the purge.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "materials/material_merge.h"
#include "materials_fixture.h"

namespace hv::testing {
namespace {

using MaterialMerge = MaterialsTest;

// The material of layer k of the object's slot.
int LayerMaterial(int object, int slot, int k = 0) {
  return GetMaterialLayerEntry(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)], k).Material;
}

TEST_F(MaterialMerge, WhichDifferencesCount) {
  // Each case changes material 2 (a copy of 1) and says whether the two
  // still render alike.
  struct Case {
    const char* what;
    int kind;
    std::function<void(std::size_t)> change;
    bool equal;
  };
  const Case cases[] = {
      {"name and thumbnail", 0, [](std::size_t m) { MaterialName[m] = "other"; MaterialThumbnail[m][0] = 1; }, true},
      {"colour 2", 0, [](std::size_t m) { MaterialColour2[m][2] = 0.25; }, false},
      {"kind", 0, [](std::size_t m) { MaterialRecords[m].Kind = 1; }, false},
      {"density while opaque", 0, [](std::size_t m) { MaterialRecords[m].Density = 1.5f; }, true},
      {"transparency on", 0, [](std::size_t m) { MaterialRecords[m].TransparentOn = 1; }, false},
      {"texture params while off", 0, [](std::size_t m) { MaterialTextureParams[m][7] = 3; }, true},
      {"texture on", 0, [](std::size_t m) { MaterialTextureKind[m] = 1; }, false},
      {"landscape layer while off", 0, [](std::size_t m) { MaterialLandscapeLayers[m][0].On = 1; }, true},
      {"wave direction while off", 0, [](std::size_t m) { MaterialWave[m].Direction = 10; }, true},
      {"wave on", 0, [](std::size_t m) { MaterialWave[m].On = 1; }, false},
      {"halo radius while off", 0, [](std::size_t m) { MaterialHalo[m].Radius = 3; }, true},
      {"bitmap colours", 1, [](std::size_t m) { MaterialColour1[m][0] = 0.1; }, true},
      {"bitmap file", 1, [](std::size_t m) { MaterialBitmapFiles[m][BitmapColour] = "b.png"; }, false},
      {"bitmap mapping", 1, [](std::size_t m) { MaterialBitmapMapping[m].Projection = 2; }, false},
      {"mapping with only the alpha on", 1,
       [](std::size_t m) {
         MaterialBitmaps[m][BitmapColour].On = 0;
         MaterialBitmaps[m - 1][BitmapColour].On = 0;
         MaterialBitmaps[m][BitmapAlpha].On = MaterialBitmaps[m - 1][BitmapAlpha].On = 1;
         MaterialBitmapMapping[m].Projection = 2;
       },
       true},
      {"alpha invert", 1,
       [](std::size_t m) {
         MaterialBitmaps[m][BitmapAlpha].On = MaterialBitmaps[m - 1][BitmapAlpha].On = 1;
         MaterialBitmaps[m][BitmapAlpha].Invert = 1;
       },
       false},
  };
  for (const Case& c : cases) {
    InitMaterialTables();
    ASSERT_TRUE(AddMaterial(c.kind));
    if (c.kind == 1) {
      MaterialBitmaps[1][BitmapColour].On = 1;
      MaterialBitmapFiles[1][BitmapColour] = "a.png";
    }
    ASSERT_TRUE(DuplicateMaterial(1));
    c.change(2);
    EXPECT_EQ(MaterialsEqual(1, 2), c.equal) << c.what;
    EXPECT_EQ(MaterialsEqual(2, 1), c.equal) << c.what;
  }
}

TEST_F(MaterialMerge, TexturePatternsCompareTheirOwnParameters) {
  struct Case {
    int pattern, param;
    bool equal;
  } const cases[] = {{1, 11, false}, {2, 10, true}, {2, 9, false}, {4, 9, true}, {5, 8, true}, {5, 9, false}, {6, 7, true}};
  for (const Case& c : cases) {
    InitMaterialTables();
    ASSERT_TRUE(AddMaterial(0));
    MaterialTextureKind[1] = 1;
    MaterialTextureBytes[1][1] = std::int16_t(c.pattern);
    ASSERT_TRUE(DuplicateMaterial(1));
    MaterialTextureParams[2][std::size_t(c.param)] += 1;
    EXPECT_EQ(MaterialsEqual(1, 2), c.equal) << "pattern " << c.pattern << " parameter " << c.param;
  }
  // Pattern 5 compares the colour map's stops, not the bytes past them.
  InitMaterialTables();
  ASSERT_TRUE(AddMaterial(0));
  MaterialTextureKind[1] = 1;
  MaterialTextureBytes[1][1] = 5;
  ASSERT_TRUE(DuplicateMaterial(1));
  MaterialColourMap[2][100] = 7;
  EXPECT_TRUE(MaterialsEqual(1, 2));
  MaterialColourMap[2][5] = 7;  // stop 1's position
  EXPECT_FALSE(MaterialsEqual(1, 2));
}

TEST_F(MaterialMerge, MergeRemapsEveryLayerAndKeepsTheEditorOnItsMaterial) {
  // 1 red, 2 blue, 3 red, 4 blue, 5 green: 3 and 4 are duplicates.
  const double colours[5][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  for (const auto& c : colours) {
    ASSERT_TRUE(AddMaterial(0));
    MaterialColour1[std::size_t(MaterialCount)] = {c[0], c[1], c[2]};
  }
  const int a = AddBox({0, 1, 0, 1, 0, 1});
  const int b = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(a, 3, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(a, 5, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(b, 4, 2, false, false));  // a named group's slot
  ASSERT_TRUE(AddMaterialLayer(b, 2, 0, false, false));
  CurrentMaterial = 4;
  MergeDuplicateMaterials(1);
  ASSERT_EQ(MaterialCount, 3);
  EXPECT_EQ(LayerMaterial(a, 0, 0), 1);
  EXPECT_EQ(LayerMaterial(a, 0, 1), 3);  // green moved down two
  EXPECT_EQ(MaterialColour1[3][1], 1.0);
  EXPECT_EQ(LayerMaterial(b, 2), 2);
  EXPECT_EQ(LayerMaterial(b, 0), 2);
  EXPECT_EQ(CurrentMaterial, 2);  // the blue one it showed
  // From a later first, earlier materials are neither merged nor merged into.
  ASSERT_TRUE(DuplicateMaterial(1));
  ASSERT_TRUE(DuplicateMaterial(3));
  ASSERT_TRUE(DuplicateMaterial(3));
  MergeDuplicateMaterials(5);
  EXPECT_EQ(MaterialCount, 5);
  EXPECT_TRUE(MaterialsEqual(1, 4));
}

TEST_F(MaterialMerge, MergeOfAnObjectPointsItsLayersAtTheEqualMaterial) {
  ASSERT_TRUE(AddMaterial(0));  // 1 the scene's own
  MaterialColour1[1] = {1, 0, 0};
  ASSERT_TRUE(AddMaterial(0));  // 2 something else
  ASSERT_TRUE(DuplicateMaterial(1));  // 3 the import's copy of 1
  const int n = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(n, 3, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(n, 2, 0, false, false));
  // A stray layer in a group slot that names the copy too.
  ASSERT_TRUE(AddMaterialLayer(n, 3, 4, false, false));
  MergeDuplicateMaterialsOfObject(n);
  EXPECT_EQ(MaterialCount, 2);
  EXPECT_EQ(LayerMaterial(n, 0, 0), 1);
  EXPECT_EQ(LayerMaterial(n, 0, 1), 2);
  EXPECT_EQ(LayerMaterial(n, 4), 1);  // never left on a deleted number
}

TEST_F(MaterialMerge, PurgeDropsOnlyUnusedMaterials) {
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(AddMaterial(0));
  MaterialName[3] = "used";
  const int n = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(n, 3, 1, false, false));
  CurrentMaterial = 4;
  PurgeUnusedMaterials();
  ASSERT_EQ(MaterialCount, 1);
  EXPECT_EQ(MaterialName[1], "used");
  EXPECT_EQ(LayerMaterial(n, 1), 1);
  EXPECT_EQ(CurrentMaterial, 1);
}

}  // namespace
}  // namespace hv::testing
