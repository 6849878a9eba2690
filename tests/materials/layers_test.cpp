// Material layer blocks: adding with its limit and placement, removal
// with the off bits, copies mirrored, references to missing materials.
#include <gtest/gtest.h>

#include "materials_fixture.h"

namespace hv::testing {
namespace {

using Layers = MaterialsTest;

TEST_F(Layers, ANewLayerSitsAtTheCentreOfTheBounds) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(1));
  const int box = AddBox({-10, 10, 0, 4, 5, 7});
  ASSERT_TRUE(AddMaterialLayer(box, 1, 0, false, false));
  const MaterialLayerEntry entry = GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 0);
  EXPECT_EQ(entry.Origin, (Coords3{0, 2, 6}));
  EXPECT_EQ(entry.Axis2, (Coords3{0, 1, 0}));
  EXPECT_FLOAT_EQ(entry.Scale, 1);
  EXPECT_FLOAT_EQ(entry.Alpha, 0);
  EXPECT_EQ(HeapSize(ObjectMaterialLayers[box][0]) >= 4u + 264u, true);

  // On a grid plane a bitmap lies in the plane.
  const int plane = AddBox({0, 100, 0, 0, 0, 100}, KindGridPlane);
  ASSERT_TRUE(AddMaterialLayer(plane, 2, 0, false, false));
  const MaterialLayerEntry onPlane = GetMaterialLayerEntry(ObjectMaterialLayers[plane][0], 0);
  EXPECT_EQ(onPlane.Axis2, (Coords3{0, 0, 1}));
  EXPECT_EQ(onPlane.Axis3, (Coords3{0, -1, 0}));
}

TEST_F(Layers, ASeventeenthLayerIsRefusedWithAMessage) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(AddMaterialLayer(box, 1, 3, false, false));
  EXPECT_FALSE(AddMaterialLayer(box, 2, 3, false, false));
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(LayerMaterials(box, 3), std::vector<int>(16, 1));
}

TEST_F(Layers, RemovingALayerClosesUpItsOffBitsAndKeyMasks) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(AddMaterial(0));
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  for (int m = 1; m <= 4; ++m) ASSERT_TRUE(AddMaterialLayer(box, m, 0, false, false));
  ObjectLayerOffBits[box][0] = 0b1010;  // layers 2 and 4 off
  KeyCount[6][box - 1] = 1;
  KeyDeformValues(0, box - 1, 1) = 0b1010;
  RemoveMaterialLayer(box, 0, 3, 2);  // names another material: nothing
  EXPECT_EQ(LayerMaterials(box, 0).size(), 4u);
  RemoveMaterialLayer(box, 0, 2, 2);
  EXPECT_EQ(LayerMaterials(box, 0), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(ObjectLayerOffBits[box][0], 0b100);
  EXPECT_EQ(KeyDeformValues(0, box - 1, 1), 0b100);

  for (int m : {1, 3, 4}) RemoveMaterialLayer(box, 0, m, 1);
  EXPECT_EQ(ObjectMaterialLayers[box][0], nullptr);
  EXPECT_EQ(ObjectLayerOffBits[box][0], 0);
}

TEST_F(Layers, AMirroredCopyTurnsItsPlacements) {
  ASSERT_TRUE(AddMaterial(0));
  const int source = AddBox({0, 1, 0, 1, 0, 1});
  const int target = AddBox({0, 1, 0, 1, 0, 1});
  MaterialLayerEntry entry;
  entry.Material = 1;
  entry.Origin = {1, 2, 3};
  entry.Axis1 = {1, 0, 0};
  entry.Axis2 = {0, 1, 0};
  entry.Axis3 = {0, 0, 1};
  ASSERT_TRUE(AppendMaterialLayerEntry(source, 4, entry));
  DuplicateMirrorMode = 1;
  CopyObjectMaterialLayers(source, target, 0, 5, 0, 0, 0);
  DuplicateMirrorMode = 0;
  ASSERT_NE(ObjectMaterialLayers[target][4], ObjectMaterialLayers[source][4]);
  const MaterialLayerEntry copy = GetMaterialLayerEntry(ObjectMaterialLayers[target][4], 0);
  EXPECT_EQ(copy.Origin, (Coords3{1, 8, 3}));
  EXPECT_EQ(copy.Axis2, (Coords3{0, -1, 0}));
  EXPECT_EQ(copy.Axis1, (Coords3{1, 0, 0}));

  // Lights, cameras and backgrounds carry no layers into their copies.
  ObjectKind[source] = KindLight;
  CopyObjectMaterialLayers(source, target, 0, 5, 0, 0, 0);
  EXPECT_EQ(ObjectMaterialLayers[target][4], nullptr);
}

TEST_F(Layers, LayersOfMissingMaterialsAreDropped) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int first = AddBox({0, 1, 0, 1, 0, 1});
  const int second = AddBox({0, 1, 0, 1, 0, 1});
  for (int material : {1, 3, 2, 0, -4}) {
    MaterialLayerEntry entry;
    entry.Material = material;
    ASSERT_TRUE(AppendMaterialLayerEntry(first, 0, entry));
    ASSERT_TRUE(AppendMaterialLayerEntry(second, 0, entry));
  }
  EXPECT_TRUE(ObjectUsesMaterial(3, first));
  ObjectShownInGroup[first][CurrentObjectGroup] = 1;
  EXPECT_TRUE(ObjectUsesMaterial(2, 0, true));
  EXPECT_FALSE(ObjectUsesMaterial(7, 0, true));
  // Only objects from the second on were read from the file.
  EXPECT_EQ(DropInvalidMaterialLayers(second), 3);
  EXPECT_EQ(LayerMaterials(second, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(LayerMaterials(first, 0).size(), 5u);
  EXPECT_FALSE(ObjectUsesMaterial(3, second));
}

TEST_F(Layers, BitmapLayersTakeTheScalesOfTheirMaterial) {
  ASSERT_TRUE(AddMaterial(1));
  ASSERT_TRUE(AddMaterial(0));
  MaterialBitmapMapping[1].ScaleA = 2;
  MaterialBitmapMapping[1].ScaleB = 3;
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  for (int material : {1, 2}) ASSERT_TRUE(AddMaterialLayer(box, material, 0, false, false));
  SyncBitmapLayerScales(box);
  const void* block = ObjectMaterialLayers[box][0];
  EXPECT_FLOAT_EQ(GetMaterialLayerEntry(block, 0).BitmapScale2, 3);
  EXPECT_FLOAT_EQ(GetMaterialLayerEntry(block, 1).BitmapScale2, 1);
  MoveMaterialLayers(box, 1, -2, 3);
  EXPECT_EQ(GetMaterialLayerEntry(block, 1).Origin, (Coords3{1.5, -1.5, 3.5}));
}

}  // namespace
}  // namespace hv::testing
