// Material layer blocks: adding with its limit and placement, removal
// with the off bits, copies mirrored, references to missing materials,
// references to another object's layers, and scaling with the object.
#include <gtest/gtest.h>

#include <iterator>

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

// A reference copies the reference's whole-object layers, shifted by the
// two objects' frame-0 centres, and its layer-mask track; the object's own
// layers go, and a refresh follows the reference's later changes.
TEST_F(Layers, AReferenceCopiesShiftedLayersAndTheMaskTrack) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int object = AddBox({0, 1, 0, 1, 0, 1});
  const int reference = AddBox({0, 1, 0, 1, 0, 1});
  ObjectCentre0[object] = {0, 0, 0};
  ObjectCentre0[reference] = {10, 0, 0};  // ten units further in x
  ObjectRecords[object].NamedGroupCount = 2;
  ASSERT_TRUE(AddMaterialLayer(object, 2, 2, false, false));
  MaterialLayerEntry entry;
  entry.Material = 1;
  entry.Origin = {12, 1, -3};
  ASSERT_TRUE(AppendMaterialLayerEntry(reference, 0, entry));
  KeyCount[6][reference - 1] = 1;
  KeyFrame(6, reference - 1, 1) = 10;
  KeyDeformValues(0, reference - 1, 1) = 0b1;
  KeyDeformValues(2, reference - 1, 1) = 0b11;

  CopyReferencedMaterialLayers(object, reference);
  EXPECT_EQ(ObjectRecords[object].TextureReferenceObject, reference);
  ASSERT_EQ(LayerMaterials(object, 0), (std::vector<int>{1}));
  EXPECT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[object][0], 0).Origin, (Coords3{2, 1, -3}));
  EXPECT_EQ(ObjectMaterialLayers[object][2], nullptr);
  EXPECT_EQ(KeyCount[6][object - 1], 1);
  EXPECT_EQ(KeyFrame(6, object - 1, 1), 10);
  EXPECT_EQ(KeyDeformValues(0, object - 1, 1), 0b1);
  EXPECT_EQ(KeyDeformValues(2, object - 1, 1), 0);

  entry.Origin = {20, 0, 0};
  SetMaterialLayerEntry(ObjectMaterialLayers[reference][0], 0, entry);
  RefreshReferencedLayers();
  EXPECT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[object][0], 0).Origin, (Coords3{10, 0, 0}));
  EXPECT_NE(ObjectMaterialLayers[object][0], ObjectMaterialLayers[reference][0]);

  // Itself or an object outside the scene: nothing happens.
  CopyReferencedMaterialLayers(object, object);
  CopyReferencedMaterialLayers(object, ObjectCount + 1);
  EXPECT_EQ(ObjectRecords[object].TextureReferenceObject, reference);
}

// Scaling an object alike on every axis scales its textures: a volume
// layer's scale, a bitmap layer's scales by its projection.
TEST_F(Layers, ScalingTheObjectScalesItsLayersByProjection) {
  ASSERT_TRUE(AddMaterial(0));
  const struct {
    int projection;
    float first, second;
  } cases[] = {{0, 2, 2}, {5, 2, 2}, {1, 1, 2}, {2, 1, 2}, {3, 1, 1}, {4, 1, 1}};
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, 1, 0, false, false));
  for (const auto& c : cases) {
    ASSERT_TRUE(AddMaterial(1));
    MaterialBitmapMapping[std::size_t(MaterialCount)].Projection = std::uint8_t(c.projection);
    ASSERT_TRUE(AddMaterialLayer(box, MaterialCount, 0, false, false));
  }
  ScaleMaterialLayers(box, 2);
  const void* block = ObjectMaterialLayers[box][0];
  EXPECT_FLOAT_EQ(GetMaterialLayerEntry(block, 0).Scale, 2);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].projection);
    const MaterialLayerEntry e = GetMaterialLayerEntry(block, int(k) + 1);
    EXPECT_FLOAT_EQ(e.BitmapScale1, cases[k].first);
    EXPECT_FLOAT_EQ(e.BitmapScale2, cases[k].second);
    EXPECT_FLOAT_EQ(e.Scale, 1);
  }
}

// The current layer's scale is read and stored only while that layer
// still holds the material it was chosen with.
TEST_F(Layers, TheCurrentLayersScaleFollowsOnlyItsOwnMaterial) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, 1, 0, false, false));
  CurrentLayerObject = {box, 0, 1};
  CurrentLayerChoice = 1;
  EXPECT_TRUE(SetMaterialLayerScale(1, 3));
  EXPECT_DOUBLE_EQ(GetMaterialLayerScale(1), 3);
  MaterialLayerEntry entry;
  ASSERT_TRUE(GetMaterialLayerAxis(box, 0, 1, entry));
  EXPECT_FLOAT_EQ(entry.Scale, 3);
  EXPECT_FALSE(GetMaterialLayerAxis(box, 0, 2, entry));
  EXPECT_FALSE(GetMaterialLayerAxis(box, 1, 1, entry));  // beyond the group count
  CurrentLayerObject[2] = 2;  // the layer no longer holds the chosen material
  EXPECT_FALSE(SetMaterialLayerScale(1, 5));
  EXPECT_DOUBLE_EQ(GetMaterialLayerScale(1), 1);
  CurrentLayerObject = {};
  CurrentLayerChoice = 0;
}

}  // namespace
}  // namespace hv::testing
