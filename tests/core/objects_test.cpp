/*
 * Checks naming, copying, mirroring, deletion and scene resets by building small scenes in the
 * global arrays and reading them back. The usual path is to add objects, select them in group 1,
 * then call DuplicateObjects or DuplicateOrDeleteSelected. Copies go after the last object, while
 * a deletion moves the survivors down, so stored object numbers must be renumbered or cleared.
 * Objects count from 1, but the key tables are indexed by object number minus one. Later tests
 * rely on vacated slots looking like fresh ones, so that a new object inherits nothing.
 */
#include "core/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/object_commands.h"
#include "scene_fixture.h"

namespace hv::testing {
namespace {

using ObjectsTest = SceneTest;

// Sorting makes two objects comparable whatever the order of their points, which a mirrored copy
// may change. The point range includes its last index.
std::vector<double> FrameZeroX(int object) {
  std::vector<double> xs;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) xs.push_back(PointFrame0X[p]);
  std::sort(xs.begin(), xs.end());
  return xs;
}

// A bone on a skin with its point block: `count` bound points at offsets
// 0.., each with the weight given.
void BindBone(int bone, int skin, int count, std::int16_t weight) {
  ObjectRecords[bone].BoneKind = 1;
  ObjectRecords[bone].BoneSkin = skin;
  ObjectRecords[bone].BonePointCount = count;
  // A bound point takes 8 bytes: a 4-byte offset in the first half of the block and two 16-bit
  // values in the second. With count 4, the offsets fill bytes 0 to 15 and the pairs bytes 16 to
  // 31.
  ObjectRecords[bone].BonePointList = NewBonePointBlock(static_cast<std::size_t>(count) * 8);
  auto* block = static_cast<unsigned char*>(BonePointBlock(ObjectRecords[bone].BonePointList));
  for (int i = 0; i < count; ++i) {
    const std::int32_t offset = i;
    std::memcpy(block + 4 * i, &offset, 4);
    // The first value is the weight as set and the second the effective weight. The second starts
    // at 1, so a test can tell whether it was worked out again.
    const std::int16_t pair[2] = {weight, 1};
    std::memcpy(block + 4 * count + 4 * i, pair, 4);
  }
}

// Skips the offsets and returns the second value of pair i. The index counts from 0 and must be
// below the bone's point count.
std::int16_t EffectiveWeight(int bone, int i) {
  const int count = ObjectRecords[bone].BonePointCount;
  auto* block = static_cast<unsigned char*>(BonePointBlock(ObjectRecords[bone].BonePointList));
  std::int16_t pair[2];
  std::memcpy(pair, block + 4 * count + 4 * i, 4);
  return pair[1];
}

// ---- Names ---------------------------------------------------------------------

TEST(UniqueNameTest, TrailingNumberIsReplacedByTheSmallestFreeOne) {
  // A free name is kept as it is. A taken one loses its trailing number and gets the smallest free
  // number from 1, so "Box2" becomes "Box1" although plain "Box" is free. A name made of digits
  // alone has an empty stem, which turns "12" into "1".
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    const char* expected;
  } cases[] = {
      {"Box2", {"Box2"}, "Box1"},
      {"Box", {"Box", "Box1"}, "Box2"},
      {"Sphere", {"Box"}, "Sphere"},
      {"Box", {"Box", "Box1", "Box3"}, "Box2"},
      {"12", {"12"}, "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeUniqueName(c.name, c.taken), c.expected) << c.name;
}

TEST(UniqueNameTest, ARunHandsOutEachFreeNumberOnce) {
  UniqueNames names;
  for (const char* taken : {"Box", "Box2", "Box5"}) names.Add(taken);
  std::vector<std::string> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(names.Make("Box"));
    // Adding the name before the next call marks it as taken. Starting with 2 and 5 in use, the
    // run yields 1, 3, 4, 6 and 7.
    names.Add(made.back());
  }
  EXPECT_EQ(made, (std::vector<std::string>{"Box1", "Box3", "Box4", "Box6", "Box7"}));
}

TEST_F(ObjectsTest, DuplicateNamesCopiesUniquely) {
  const int box = AddCube("Box2", 0, 1);
  Select(box);
  DuplicateObjects(0);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(ObjectName[2], "Box1");
  // Both the original "Box2" and its copy "Box1" are selected. Numbers 1 and 2 are taken by then,
  // so the two new copies get 3 and 4.
  Select(1);
  Select(2);
  DuplicateObjects(0);
  ASSERT_EQ(ObjectCount, 4);
  EXPECT_EQ(ObjectName[3], "Box3");
  EXPECT_EQ(ObjectName[4], "Box4");
  EXPECT_EQ(UndoTitleList().back(), "general 45");
}

// ---- Duplicate -------------------------------------------------------------------

TEST_F(ObjectsTest, MirrorInXAloneStaysInPlaceWithReversedWinding) {
  const int cube = AddCube("cube", 10, 20);
  // Marks one edge per facet. Reversing the winding swaps corners 1 and 3, so the edge between
  // corners 1 and 2 becomes the one between 2 and 3, and bit 0 must move to bit 1.
  for (int f = ObjectFirstFacet[cube]; f <= ObjectLastFacet[cube]; ++f) FacetEdgeLines[f] = 0b001;
  Select(cube);
  // Mode 2 mirrors in x about the middle of the selection, here x = 15. The cube is symmetric
  // about that plane, so the copy covers the same x values.
  DuplicateObjects(2);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(FrameZeroX(2), FrameZeroX(cube));
  // Facet corners are indices into the shared point arrays. The copy's corners must therefore be
  // moved on by the distance between the two point ranges.
  const int d = ObjectFirstPoint[2] - ObjectFirstPoint[cube];
  for (int i = 0; i < ObjectFacetCount[cube]; ++i) {
    const int from = ObjectFirstFacet[cube] + i, to = ObjectFirstFacet[2] + i;
    EXPECT_EQ(FacetV1[to], FacetV3[from] + d);
    EXPECT_EQ(FacetV2[to], FacetV2[from] + d);
    EXPECT_EQ(FacetV3[to], FacetV1[from] + d);
    EXPECT_EQ(FacetEdgeLines[to], 0b010);
    // Each point mirrored about x = 15.
    EXPECT_EQ(PointFrame0X[FacetV1[to]], 30 - PointFrame0X[FacetV3[from]]);
  }
  EXPECT_EQ(ObjectAxisFrame0[2][6][0], 15);
  ExpectConsistentRanges();
}

TEST_F(ObjectsTest, MirrorCentreSpansEverySelectedObjectButGridPlanesInX) {
  const int cube = AddCube("cube", 10, 20);
  const int other = AddCube("other", -30, -20);
  // Counting this plane in x would move the mirror centre from -5 to (-500 + 20) / 2 = -240 and
  // misplace all three copies.
  const int plane = AddCube("plane", -500, -400, 0, 10, 300, 400);
  ObjectKind[plane] = KindGridPlane;
  Select(cube);
  Select(other);
  Select(plane);
  DuplicateObjects(2);
  ASSERT_EQ(ObjectCount, 6);
  // Centre x = -5 from the two cubes; the grid plane does not count in x.
  EXPECT_EQ(FrameZeroX(4), (std::vector<double>{-30, -30, -30, -30, -20, -20, -20, -20}));
  EXPECT_EQ(FrameZeroX(5), (std::vector<double>{10, 10, 10, 10, 20, 20, 20, 20}));
  // The plane is still mirrored about the cubes' centre: x becomes -10 - x, so -500..-400 turns
  // into 390..490 and the smallest value is 390.
  EXPECT_EQ(FrameZeroX(6).front(), -10 - (-400));
}

TEST_F(ObjectsTest, MirroredCopyKeepsKeyValues) {
  const int cube = AddCube("cube", 0, 10);
  KeyCount[0][cube - 1] = 2;
  // The object index is zero-based here, while the key number counts from 1. The copy is object 2,
  // so its keys are read at index 1 below.
  KeyFrame(0, cube - 1, 2) = 40;
  KeyPosition(0, cube - 1, 2) = 7.5;
  KeyCount[6][cube - 1] = 1;
  KeyDeformValues(3, cube - 1, 1) = 5;
  Select(cube);
  DuplicateObjects(1);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(KeyCount[0][1], 2);
  EXPECT_EQ(KeyFrame(0, 1, 2), 40);
  // Key values are carried over as they stand: the position 7.5 is not reflected.
  EXPECT_EQ(KeyPosition(0, 1, 2), 7.5);
  EXPECT_EQ(KeyDeformValues(3, 1, 1), 5);
}

TEST_F(ObjectsTest, ACopyTakesItsSourcesRestFrameAlongWithItsAxes) {
  const int cube = AddCube("cube", 0, 10);
  // Row k gets x = k, so a row copied to the wrong place would show.
  for (int k = 0; k < 7; ++k) ObjectRestAxisFrame[cube][k] = {1.0 * k, 2, 3};
  StoreObjectBaseState(cube);
  Select(cube);
  DuplicateObjects(0);
  ASSERT_EQ(ObjectCount, 2);
  // The distance by which the copy was moved is measured from the axis frames instead of being
  // assumed. The rest frame must move by the same amount in x, with y and z unchanged.
  const double shift = ObjectAxisFrame0[2][6][0] - ObjectAxisFrame0[cube][6][0];
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(ObjectRestAxisFrame0[2][k], (Coords3{1.0 * k + shift, 2, 3})) << k;
    EXPECT_EQ(ObjectRestAxisFrame[2][k], ObjectRestAxisFrame0[2][k]) << k;
  }
}

TEST_F(ObjectsTest, DuplicatedParentAndChildStayRelated) {
  const int parent = AddCube("parent", 0, 1);
  const int child = AddCube("child", 2, 3);
  MakeChildOfRowAbove(child);
  AddCube("other", 5, 6);
  Select(parent);
  Select(child);
  DuplicateObjects(0);
  ASSERT_EQ(ObjectCount, 5);
  // The copied child must hang below the copied parent, object 4, and not below the original.
  EXPECT_EQ(ParentOfObject(5), 4);
  EXPECT_EQ(ParentOfObject(4), 0);
  EXPECT_EQ(ObjectTreeDepth[0][5], 1);
  // The copies' keys follow the last key of the list.
  EXPECT_EQ(ObjectTreeDepth[1][4], ObjectTreeDepth[1][3] + 1);
  // Rows of one tree share a key, so the copied child has its parent's key. Keys count from 0,
  // which is why TreeBlockCount is one more than the last key.
  EXPECT_EQ(ObjectTreeDepth[1][5], ObjectTreeDepth[1][4]);
  EXPECT_EQ(TreeBlockCount, ObjectTreeDepth[1][5] + 1);
  // The copies are the selection; the first copy is active.
  EXPECT_EQ(ObjectSelectedInGroup[parent][1], 0);
  EXPECT_EQ(ObjectSelectedInGroup[4][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[5][1], 1);
  EXPECT_EQ(GroupActiveObject[1], 4);
}

TEST_F(ObjectsTest, NothingCopiableSelectedCopiesNothing) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  const int background = AddMesh("background", {}, {}, KindBackground);
  const int ambient = AddLight("ambient", LightAmbient);
  for (int o : {camera, background, ambient}) Select(o);
  // An active object is set as well, to show that a duplicate with nothing to copy clears both the
  // selection and the active entry.
  GroupActiveObject[1] = camera;
  DuplicateObjects(0);
  EXPECT_EQ(ObjectCount, 3);
  EXPECT_EQ(ObjectSelectedInGroup[camera][1], 0);
  EXPECT_EQ(ObjectSelectedInGroup[background][1], 0);
  EXPECT_EQ(GroupActiveObject[1], 0);
  // This is the title DeselectAllObjects records, since the cleared selection is the one thing
  // that changed.
  EXPECT_EQ(UndoTitleList().back(), "general 77");
}

TEST_F(ObjectsTest, BoneCopiedWithItsSkinBindsToTheSkinsCopy) {
  const int skin = AddCube("skin", 0, 1);
  const int bone = AddCube("bone", 2, 3);
  BindBone(bone, skin, 4, 1000);
  const int light = AddLight("lamp", LightLamp);
  Select(skin);
  Select(bone);
  Select(light);
  DuplicateObjects(0);
  ASSERT_EQ(ObjectCount, 6);
  // Skin, bone and lamp are copied in order to 4, 5 and 6. The bone's copy must follow the copied
  // skin, or deforming with it would act on the original.
  EXPECT_EQ(ObjectRecords[5].BoneSkin, 4);
  EXPECT_EQ(ObjectRecords[5].BonePointCount, 4);
  // The point block has to be a separate one with equal contents, because deleting one bone frees
  // its block. The 32 bytes compared are 4 points of 8 bytes.
  EXPECT_NE(ObjectRecords[5].BonePointList, ObjectRecords[bone].BonePointList);
  EXPECT_EQ(std::memcmp(BonePointBlock(ObjectRecords[5].BonePointList),
                        BonePointBlock(ObjectRecords[bone].BonePointList), 32),
            0);
  // The light copy joins the light list and becomes the editor's entry.
  EXPECT_EQ(RenderLightList[RenderLightCount], 6);
  EXPECT_EQ(CurrentLightListEntry, RenderLightCount);
  ExpectNoSharedBlocks();
}

TEST_F(ObjectsTest, CopyOfDisplayedShapeTakesTheDisplayPoints) {
  const int cube = AddCube("cube", 0, 10);
  // Moves the displayed points alone and leaves frame 0 at 0..10. A copy that starts at 100 can
  // therefore only have come from the display points.
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) PointDisplayX[p] += 100;
  ObjectDeform[cube].BendScale = 3;
  KeyCount[0][cube - 1] = 4;
  Select(cube);
  DuplicateObjects(3);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(FrameZeroX(2).front(), 100);
  EXPECT_EQ(FrameZeroX(2).back(), 110);
  // The displayed shape already contains the deformation and the animation. Keeping the bend or
  // the keys on the copy would apply them a second time, so the deform values return to their
  // defaults and the keys are dropped.
  EXPECT_EQ(ObjectDeform[2].BendScale, 0);
  EXPECT_EQ(ObjectDeform[2].CurveScale, 1.0f);
  EXPECT_EQ(KeyCount[0][1], 0);
}

TEST_F(ObjectsTest, ObjectLimitStopsTheRunAndKeepsTheCopiesMade) {
  // 4997 empty objects, then two cubes: room for one copy.
  for (int n = 1; n <= 4997; ++n) {
    // Fills the slots directly, without points or facets, which keeps thousands of objects cheap.
    ObjectCount = n;
    ObjectFirstPoint[n] = 1;
    ObjectFirstFacet[n] = 1;
    ObjectName[n] = "empty";
    AppendHierarchyRow();
  }
  const int a = AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  Select(a);
  Select(b);
  ASSERT_TRUE(EnsureKeyCapacity(ObjectCount, KeyCapacity, 29, false));
  // The cubes are objects 4998 and 4999. The copy of a takes slot 5000, the last one, and the copy
  // of b is refused with one alert while the first copy stays.
  DuplicateObjects(0);
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_EQ(ObjectName[5000], "a1");
  EXPECT_EQ(AlertQueueCount, 1);
  ExpectConsistentRanges();
  // Clearing the queue lets the next check count the alert from the direct CopyObject call alone.
  AlertQueueCount = 0;
  CopyObject(ObjectCount, 1, a, 0, 0, 0, 0, 0, true, false);
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_EQ(LastErrorCode, 3u);
  EXPECT_EQ(AlertQueueCount, 1);
}

// ---- Delete ----------------------------------------------------------------------

TEST_F(ObjectsTest, DeleteFixesEveryReference) {
  // Objects 3 and 4 will be deleted, so 5 becomes 3 and 6 becomes 4, while 1 and 2 keep their
  // numbers. References to 3 or 4 must turn into 0. The expected values below follow from this
  // mapping.
  for (int i = 1; i <= 3; ++i) AddCube("c" + std::to_string(i), i, i + 1);  // 1..3
  const int lamp = AddLight("lamp", LightLamp);                               // 4
  AddLight("spot", LightSpot);                                                // 5
  const int last = AddCube("c6", 9, 10);                                      // 6
  ObjectRecords[last].AimTarget = 4;
  ObjectRecords[1].AimTarget = 3;
  ObjectRecords[2].TextureReferenceObject = 6;
  ObjectRecords[last].TextureReferenceObject = 3;
  ParticleSystemCount = 2;
  ParticleReferenceObject[1] = 3;
  ParticleReferenceObject[2] = 6;
  DepthOfFieldObject = 5;
  CurrentCamera = 6;
  // This is a position in the light list and not an object number. It must not go through the
  // object renumbering.
  CurrentLightListEntry = 1;  // the lamp, which goes
  PickedGroupObject = 6;
  PickedGroup = 2;
  GroupActiveObject[3] = 6;
  Select(3);
  Select(lamp);
  // Mode 0 deletes the selection.
  DuplicateOrDeleteSelected(0);
  ASSERT_EQ(ObjectCount, 4);
  EXPECT_EQ(ObjectRecords[4].AimTarget, 0);  // pointed at the lamp
  EXPECT_EQ(ObjectRecords[1].AimTarget, 0);
  EXPECT_EQ(ObjectRecords[2].TextureReferenceObject, 4);
  EXPECT_EQ(ObjectRecords[4].TextureReferenceObject, 0);
  EXPECT_EQ(ParticleReferenceObject[1], 0);
  EXPECT_EQ(ParticleReferenceObject[2], 4);
  EXPECT_EQ(DepthOfFieldObject, 3);
  EXPECT_EQ(CurrentCamera, 4);
  ASSERT_EQ(RenderLightCount, 1);
  EXPECT_EQ(RenderLightList[1], 3);
  // The list shrank from two lights to one, and the entry beyond the new end must be zeroed too.
  EXPECT_EQ(RenderLightList[2], 0);
  EXPECT_EQ(CurrentLightListEntry, 1);  // the spot that followed the lamp
  EXPECT_EQ(PickedGroupObject, 4);
  EXPECT_EQ(PickedGroup, 2);
  EXPECT_EQ(GroupActiveObject[3], 4);
  EXPECT_EQ(ObjectName[3], "spot");
  // The hierarchy renumbered with the objects.
  for (int p = 1; p <= ObjectCount; ++p) EXPECT_EQ(ObjectTreeOrder[p], p);
}

TEST_F(ObjectsTest, DeleteClearsReferencesToAndPicksOfTheDeleted) {
  AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  AddCube("c", 4, 5);
  // Object 3 moves into slot 2, the very number it aimed at. If the reference were left alone, it
  // would aim at itself.
  ObjectRecords[3].AimTarget = b;
  PickedGroupObject = b;
  PickedGroup = 1;
  // The first word of the picked layer is an object number, so it must be cleared along with the
  // other picks.
  PickedLayerWords = {b, 1, 2, 0, 0};
  DepthOfFieldObject = static_cast<std::int16_t>(b);
  Select(b);
  DuplicateOrDeleteSelected(0);
  EXPECT_EQ(ObjectRecords[2].AimTarget, 0);
  EXPECT_EQ(PickedGroupObject, 0);
  EXPECT_EQ(PickedGroup, 0);
  EXPECT_EQ(PickedLayerWords[0], 0);
  EXPECT_EQ(DepthOfFieldObject, 0);
}

TEST_F(ObjectsTest, DeleteCompactsGeometryAndResetsVacatedSlots) {
  std::vector<int> objects;
  // The data of object i is derived from i, so after the deletion any array that was not moved
  // along with its object gives itself away.
  for (int i = 1; i <= 5; ++i) {
    objects.push_back(AddCube("c" + std::to_string(i), 10 * i, 10 * i + 1));
    ObjectMaterialLayers[i][0] = AllocateMaterialLayerBlock(1);
    ObjectLayerOffBits[i][0] = i;
    ObjectSubdivCache[i] = std::make_unique<SubdivisionCache>();
    ObjectRecords[i].SubdivisionOn = 1;
    KeyCount[0][i - 1] = static_cast<std::int16_t>(i);
    KeyPosition(0, i - 1, 1) = i;
    PointFlags[ObjectFirstPoint[i]] = static_cast<std::uint32_t>(i << 1);
    FacetUvA[2][ObjectFirstFacet[i]] = static_cast<float>(i);
    ObjectRestAxisFrame[i][6][0] = ObjectRestAxisFrame0[i][6][0] = i;
    ObjectRestAxisFrame[i][1][2] = ObjectRestAxisFrame0[i][1][2] = -i;
  }
  // Removing 2 and 4 leaves gaps of different depth: object 3 moves down by one slot and object 5
  // by two.
  Select(2);
  Select(4);
  DuplicateOrDeleteSelected(0);
  ASSERT_EQ(ObjectCount, 3);
  ExpectConsistentRanges();
  // Material layers are held as raw pointers. A slot that kept its pointer after the move would
  // leave one block with two owners, and freeing both would free it twice.
  ExpectNoSharedBlocks();
  const int survivors[] = {1, 3, 5};
  for (int n = 1; n <= 3; ++n) {
    const int was = survivors[n - 1];
    EXPECT_EQ(ObjectName[n], "c" + std::to_string(was));
    EXPECT_EQ(FrameZeroX(n).front(), 10 * was);
    EXPECT_EQ(PointFlags[ObjectFirstPoint[n]], static_cast<std::uint32_t>(was << 1));
    EXPECT_EQ(FacetUvA[2][ObjectFirstFacet[n]], was);
    EXPECT_EQ(ObjectLayerOffBits[n][0], was);
    EXPECT_NE(ObjectMaterialLayers[n][0], nullptr);
    EXPECT_EQ(KeyCount[0][n - 1], was);
    EXPECT_EQ(KeyPosition(0, n - 1, 1), was);
    EXPECT_EQ(ObjectRestAxisFrame[n][6][0], was);
    EXPECT_EQ(ObjectRestAxisFrame0[n][6][0], was);
    EXPECT_EQ(ObjectRestAxisFrame[n][1][2], -was);
  }
  // Slots 4 and 5 lie above the new count but are used again by the next objects added, so their
  // old contents must be gone.
  for (int slot = 4; slot <= 5; ++slot) {
    EXPECT_TRUE(ObjectName[slot].empty());
    EXPECT_EQ(ObjectRestAxisFrame[slot], AxisFrame{});
    EXPECT_EQ(ObjectRestAxisFrame0[slot], AxisFrame{});
    EXPECT_EQ(KeyCount[0][slot - 1], 0);
    EXPECT_EQ(ObjectLayerOffBits[slot][0], 0);
    EXPECT_EQ(ObjectPointCount[slot], 0);
    EXPECT_EQ(ObjectShownInGroup[slot][1], 0);
    EXPECT_EQ(ObjectRecords[slot].SubdivisionOn, 0);
  }
  // Capacity shrinks to what the three remaining cubes need: 3 * 8 points and 3 * 12 facets.
  EXPECT_EQ(PointCapacity(), 24);
  EXPECT_EQ(FacetCapacity(), 36);
}

TEST_F(ObjectsTest, CopyIntoAVacatedSlotInheritsNoKeys) {
  AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  KeyCount[3][b - 1] = 6;
  // Leaves a key behind in the slot that is about to be vacated. If the deletion did not wipe it,
  // the next object in slot 2 would pick it up.
  KeyFrame(3, b - 1, 6) = 60;
  Select(b);
  DuplicateOrDeleteSelected(0);
  // The particle engine's copy: no geometry, no flags.
  DuplicateMirrorMode = 0;
  CopyObject(ObjectCount, 1, 1, 0, 0, 0, 0, 0, false, true);
  ASSERT_EQ(ObjectCount, 2);
  for (int track = 0; track < TrackCount; ++track) EXPECT_EQ(KeyCount[track][1], 0);
  // The stored value is checked as well as the count, since a later rise of the count would bring
  // a leftover 60 back to life.
  EXPECT_EQ(KeyFrame(3, 1, 6), 0);
  EXPECT_EQ(ObjectMaterialLayers[2][0], nullptr);
}

TEST_F(ObjectsTest, DeletingABoneReweightsTheSkinThatStays) {
  const int skin = AddCube("skin", 0, 1);
  const int bone = AddCube("bone", 2, 3);
  const int other = AddCube("other", 4, 5);
  BindBone(bone, skin, 2, 30000);
  // Both bones hold the same two points at the same weight, so removing one changes the share of
  // the other.
  BindBone(other, skin, 2, 30000);
  Select(bone);
  DuplicateOrDeleteSelected(0);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(ObjectRecords[2].BoneSkin, 1);
  // The pair started with an effective weight of 1. Reading 30000 shows that the weights were
  // worked out again with the remaining bone alone.
  EXPECT_EQ(EffectiveWeight(2, 0), 30000);
  EXPECT_EQ(ObjectRecords[1].IsSkin, 1);
}

TEST_F(ObjectsTest, DeletingASkinFreesItsBonesBlocks) {
  AddCube("first", 0, 1);
  const int skin = AddCube("skin", 0, 1);
  const int bone = AddCube("bone", 2, 3);
  BindBone(bone, skin, 3, 100);
  Select(skin);
  DuplicateOrDeleteSelected(0);
  ASSERT_EQ(ObjectCount, 2);
  // The skin was object 2 and the bone moves into that number. A link left at 2 would bind the
  // bone to itself, so it is cleared and its point block released.
  EXPECT_EQ(ObjectRecords[2].BoneSkin, 0);
  EXPECT_EQ(ObjectRecords[2].BonePointList, 0);
  EXPECT_EQ(ObjectRecords[1].IsSkin, 0);
}

TEST_F(ObjectsTest, DeletingTheLastObjectClearsItsSlot) {
  AddCube("a", 0, 1);
  // Nothing follows b, so no survivor is moved over its slot. The slot has to be cleared as a step
  // of its own.
  const int b = AddCube("b", 2, 3);
  ObjectAnchorTexts[b][1] = "text";
  ObjectGroupNames[b][0] = "group";
  ObjectOpen[b] = 1;
  Select(b);
  DuplicateOrDeleteSelected(0);
  EXPECT_EQ(ObjectCount, 1);
  EXPECT_TRUE(ObjectName[b].empty());
  EXPECT_TRUE(ObjectAnchorTexts[b][1].empty());
  EXPECT_TRUE(ObjectGroupNames[b][0].empty());
  EXPECT_EQ(ObjectOpen[b], 0);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 0);
  EXPECT_EQ(ObjectName[1], "a");
  EXPECT_EQ(PointCapacity(), 8);
}

// A group name list holds its names apart: a copy is deep, a reset or a
// move leaves empty names, and reading a list never written (through a
// const view, as the file writers and painters may) sees 31 empty names.
TEST(GroupNameListTest, CopiesAreDeepAndUnwrittenListsReadEmpty) {
  GroupNameList a;
  const GroupNameList& unwritten = a;
  EXPECT_EQ(unwritten[30], "");
  EXPECT_EQ(std::count(unwritten.begin(), unwritten.end(), std::string()), NamedGroupMax);

  a[0] = "rim";
  a[30] = "foot";
  GroupNameList b = a;
  // Writing to the copy must not reach the source, so a[0] still reads "rim" afterwards.
  b[0] = "top";
  EXPECT_EQ(a[0], "rim");
  EXPECT_EQ(b[0], "top");
  EXPECT_EQ(b[30], "foot");

  GroupNameList c;
  c = b;
  // Resetting b after c was assigned from it shows that assignment is deep as well: c keeps "top".
  b = {};
  EXPECT_EQ(c[0], "top");
  EXPECT_EQ(b[0], "");
  GroupNameList d = std::move(c);
  EXPECT_EQ(d[30], "foot");
  // c was moved from just above. Assigning to it must make it usable again before its names are
  // read.
  c = d;
  GroupNameList& same = c;
  // Self-assignment through a reference. An assignment that dropped its own names before reading
  // the source would lose them here.
  c = same;
  EXPECT_EQ(c[0], "top");
  EXPECT_EQ(c[30], "foot");
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {

// ---- Resets through the state owners -------------------------------------------

class OwnerResetTest : public ObjectsTest {
 protected:
  // A scene whose owners all hold something for its slots.
  void FillScene() {
    const int mesh = AddCube("mesh", 0, 1);
    const int light = AddLight("lamp", LightLamp);
    CurrentLightListEntry = 1;
    LightBitmapFile[light] = "flare.bmp";
    ParticleSystemCount = 1;
    ParticleReferenceObject[1] = static_cast<std::int16_t>(mesh);
    DepthOfFieldObject = static_cast<std::int16_t>(mesh);
    // A group other than 1 is made current, because 1 is the value a project reset restores and
    // would prove nothing.
    CurrentObjectGroup = 2;
    ObjectSelectedInGroup[light][2] = 1;
    GroupActiveObject[2] = light;
    CurrentFrame = 7;
    ObjectTreeDepth[0][light] = 1;
    ObjectTreeDepth[1][light] = 1;
    ObjectTreeExpand[mesh][1] = 2;
    // The light is object 2, so its key count is at index 1. The cast comes after the subtraction,
    // which is fine for object numbers of 1 or more.
    KeyCount[1][std::size_t(light - 1)] = 4;
  }
  // Every slot the scene used looks like a slot of a fresh start.
  static void ExpectEmptySlots(int upTo) {
    // Slot 0 is included although objects start at 1. Since key counts are indexed one lower than
    // objects, the same loop also covers the key slot just past the last object.
    for (int slot = 0; slot <= upTo; ++slot) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(ObjectKind[slot], 0);
      EXPECT_TRUE(ObjectName[slot].empty());
      EXPECT_EQ(LightMode[slot], 0);
      EXPECT_TRUE(LightBitmapFile[slot].empty());
      EXPECT_EQ(ObjectMaterialLayers[slot], (std::array<void*, MaterialSlotCount>{}));
      EXPECT_EQ(ObjectShownInGroup[slot], (std::array<std::uint8_t, ObjectGroupCount + 1>{}));
      EXPECT_EQ(ObjectSelectedInGroup[slot], (std::array<std::uint8_t, ObjectGroupCount + 1>{}));
      EXPECT_EQ(ObjectTreeOrder[slot], 0);
      EXPECT_EQ(ObjectTreeDepth[0][slot], 0);
      EXPECT_EQ(ObjectTreeDepth[1][slot], 0);
      EXPECT_EQ(ObjectTreeExpand[slot], (std::array<std::uint8_t, 5>{}));
      for (const auto& counts : KeyCount) EXPECT_EQ(counts[std::size_t(slot)], 0);
    }
  }
};

TEST_F(OwnerResetTest, AProjectResetLeavesEveryOwnerAsAtAFreshStart) {
  FillScene();
  // The count is kept before the reset sets it to 0, as it tells how many slots need checking
  // afterwards.
  const int used = ObjectCount;
  ::hv::ClearScene();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(ObjectSlotHighWater, 0);
  EXPECT_EQ(RenderLightCount, 0);
  EXPECT_EQ(CurrentLightListEntry, 0);
  EXPECT_EQ(RenderLightList, (decltype(RenderLightList){}));
  EXPECT_EQ(ParticleSystemCount, 0);
  EXPECT_EQ(ParticleReferenceObject[1], 0);
  EXPECT_EQ(DepthOfFieldObject, 0);
  // A fresh start has group 1 as the current group, not 0.
  EXPECT_EQ(CurrentObjectGroup, 1);
  EXPECT_EQ(GroupActiveObject, (decltype(GroupActiveObject){}));
  EXPECT_EQ(CurrentFrame, 0);
  EXPECT_EQ(TreeBlockCount, 0);
  ExpectEmptySlots(used);
}

TEST_F(OwnerResetTest, AnUndoSnapshotsResetKeepsWhatLastsTheProject) {
  FillScene();
  const std::int16_t focus = DepthOfFieldObject;
  // With this mode set, ClearScene empties the objects and lights but keeps settings such as the
  // depth of field object and the current group. The mode is global, so it is put back to 0 right
  // after the call.
  UndoMode = 255;
  ::hv::ClearScene();
  UndoMode = 0;
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(RenderLightCount, 0);
  // The saved number survives even though no objects are left at this point.
  EXPECT_EQ(DepthOfFieldObject, focus);
  EXPECT_EQ(CurrentObjectGroup, 2);
}

// A reset walks the slots the scene reached, also past a deletion that
// lowered the count, not only the slots counted now.
TEST_F(OwnerResetTest, AResetReachesSlotsLeftAboveTheCount) {
  AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  // The high-water mark must already cover b before the count is lowered, because it is what tells
  // the reset how far to go.
  EXPECT_GE(ObjectSlotHighWater, b);
  ObjectCount = 1;  // as a creator that failed half-way leaves it
  // With the count at 1, a reset that stopped there would leave this name in slot 2 for the next
  // object.
  ObjectName[b] = "stale";
  ::hv::ClearScene();
  EXPECT_TRUE(ObjectName[b].empty());
  EXPECT_EQ(ObjectSlotHighWater, 0);
}

}  // namespace hv::testing
