// The material table: names, growth under the memory check, defaults.
#include <gtest/gtest.h>

#include "environment/colour_maps.h"
#include "materials_fixture.h"

namespace hv::testing {
namespace {

using MaterialTable = MaterialsTest;

// Both kinds draw on the same set of names, so the second material is numbered although its kind
// differs from the first.
TEST_F(MaterialTable, NewMaterialsGetUniqueNames) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(1));
  ASSERT_TRUE(AddMaterial(0));
  EXPECT_EQ(MaterialCount, 3);
  EXPECT_EQ(MaterialName[1], "Material");
  EXPECT_EQ(MaterialName[2], "Material1");
  EXPECT_EQ(MaterialName[3], "Material2");
  EXPECT_EQ(MaterialRecords[2].Kind, 1);
}

TEST_F(MaterialTable, GrowsByThirtyAndKeepsItsMaterials) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddMaterial(0));
  // The last filled slot is marked, so that the checks after the growth show its contents were
  // carried over.
  MaterialRecords[30].Reflection = 0.25f;
  MaterialName[30] = "kept";
  EXPECT_EQ(MaterialCapacity, 30);
  ASSERT_TRUE(AddMaterial(0));
  // The new capacity is the 31 materials now held plus 30. The arrays are one longer, 62, because
  // materials count from 1 and slot 0 is not used for one.
  EXPECT_EQ(MaterialCapacity, 61);
  EXPECT_EQ(MaterialRecords.size(), 62u);
  EXPECT_EQ(MaterialThumbnail.size(), 62u);
  EXPECT_FLOAT_EQ(MaterialRecords[30].Reflection, 0.25f);
  EXPECT_EQ(MaterialName[30], "kept");
  // Emptied, the table shrinks back once more than 60 slots are spare.
  ClearMaterialTable();
  // All 61 slots are spare here, just over the limit of 60, so the capacity returns to 30.
  EXPECT_EQ(MaterialCount, 0);
  EXPECT_EQ(MaterialCapacity, 30);
}

TEST_F(MaterialTable, GrowthThatMemoryRefusesAddsNothing) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddMaterial(0));
  // 30 more materials want 498,000 bytes beyond the 4 MiB kept free.
  SetAvailableMemoryOverride(4194304 + 400000);
  // The 400,000 spare bytes fall short of the 498,000 needed. The refusal must leave count,
  // capacity and array sizes as they were and queue one alert.
  EXPECT_FALSE(AddMaterial(0));
  EXPECT_EQ(MaterialCount, 30);
  EXPECT_EQ(MaterialCapacity, 30);
  EXPECT_EQ(MaterialRecords.size(), 31u);
  EXPECT_EQ(AlertQueueCount, 1);
  SetAvailableMemoryOverride(4194304 + 600000);
  // With 600,000 bytes to spare the same call succeeds, so an earlier refusal does not block later
  // growth.
  EXPECT_TRUE(AddMaterial(0));
}

TEST_F(MaterialTable, DefaultsOfANewMaterial) {
  ASSERT_TRUE(AddMaterial(1));
  const MaterialRecord& r = MaterialRecords[1];
  EXPECT_FLOAT_EQ(r.Shininess, 0.01f);
  EXPECT_FLOAT_EQ(r.BumpNoiseScale[1], 0.7f);
  EXPECT_EQ(r.BumpKind, 3);
  EXPECT_EQ(r.HasThumbnail, 0);
  EXPECT_EQ(MaterialThumbnail[1][14399], 0xFF);
  EXPECT_EQ(MaterialColourMap[1], DefaultTextureColourMap);
  EXPECT_EQ(MaterialTextureBytes[1][1], 1);
  EXPECT_DOUBLE_EQ(MaterialTextureParams[1][3], 0.94);
  EXPECT_DOUBLE_EQ(MaterialTextureParams[1][9], 15);
  EXPECT_FLOAT_EQ(MaterialHalo[1].Colour[0], 0.75f);
  EXPECT_EQ(MaterialBitmapMapping[1].MaskColour, 0xFFFFFF);
  EXPECT_EQ(MaterialBitmapMapping[1].Projection, 4);
  EXPECT_EQ(MaterialBitmapMapping[1].TilesY, 2);
  const auto& layers = MaterialLandscapeLayers[1];
  // The three landscape layers have different defaults, so the checks sample several of them
  // instead of the first alone.
  EXPECT_EQ(layers[0].ColourMixOn, 1);
  EXPECT_EQ(layers[2].ColourMixOn, 0);
  EXPECT_FLOAT_EQ(layers[1].SecondColour[2], 0.0627f);
  EXPECT_DOUBLE_EQ(layers[2].Height, -0.6);
  EXPECT_FLOAT_EQ(layers[2].NoiseDistortionXyz[0], 0.3f);
  // Snow has a default only on the first layer; the others keep theirs.
  MaterialLandscapeLayers[1][0].Snow = MaterialLandscapeLayers[1][1].Snow = 1;
  InitMaterialDefaults(1, 0);
  EXPECT_EQ(MaterialLandscapeLayers[1][0].Snow, 0);
  EXPECT_EQ(MaterialLandscapeLayers[1][1].Snow, 1);
}

}  // namespace
}  // namespace hv::testing
