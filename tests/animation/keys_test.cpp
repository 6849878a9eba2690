// Key tracks: which tracks apply, setting keys at the current frame,
// copying keys and the room checks.
#include <gtest/gtest.h>

#include "../core/scene_fixture.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/selection.h"
#include "ui/gadget_host.h"

namespace hv::testing {
namespace {

class KeysTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    ForcedTrackMask = 0;
    ForceTrackChildren = ForceTrackTree = 0;
    CurrentDialogId = 0;
  }
  void TearDown() override {
    ForcedTrackMask = 0;
    CurrentDialogId = 0;
    CurrentFrame = 0;
    SceneTest::TearDown();
  }
  // A cube with clean tracks.
  static int Cube(double x = 0) {
    const int cube = AddCube("cube", x, x + 10);
    ResetObjectTracks(cube);
    return cube;
  }
  static void MoveTo(int object, double x) {
    for (Coords3& row : ObjectAxisFrame[object]) row[0] += x - ObjectAxisFrame[object][6][0];
  }
  static void KeyAt(int object, int frame, double x, int mask = 1) {
    CurrentFrame = frame;
    MoveTo(object, x);
    SetKeysAtCurrentFrame(object, mask, true);
  }
};

TEST_F(KeysTest, WhichTracksApply) {
  const int mesh = Cube();
  const int ambient = AddLight("ambient", LightAmbient);
  const int lamp = AddLight("lamp", LightLamp);
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  const int background = AddMesh("background", {}, {}, KindBackground);
  const int grid = AddMesh("grid", {}, {}, KindGridPlane);
  const int patch = AddMesh("patch", {}, {}, KindNurbsPatch);
  const int fireChild = AddLight("fire lamp", LightLamp);
  ObjectRecords[fireChild].IsFireChild = 1;
  const int fire = Cube();
  ObjectRecords[fire].FireObject = 1;
  const int area = Cube();
  ObjectRecords[area].AreaLightOn = 1;
  const int null = Cube();
  ObjectRecords[null].IsNullObject = 1;
  struct Row {
    int object;
    const char* tracks;  // tracks 0..6, '1' applies
  };
  const Row rows[] = {{mesh, "1110111"}, {ambient, "0001100"}, {lamp, "1111100"},
                      {camera, "1101000"}, {background, "0001100"}, {grid, "1000101"},
                      {patch, "1110111"}, {fireChild, "0001000"}, {fire, "1111110"},
                      {area, "1111111"}, {null, "1110010"}};
  for (const Row& row : rows)
    for (int t = 0; t < TrackCount; ++t)
      EXPECT_EQ(TrackAppliesToObject(row.object, t), row.tracks[t] == '1')
          << ObjectName[row.object] << " track " << t;
}

TEST_F(KeysTest, FrameZeroRewritesKeyZeroAndNeverInserts) {
  const int cube = Cube();
  KeyAt(cube, 0, 42, 1 | 4);
  EXPECT_EQ(KeyCount[0][cube - 1], 0);
  EXPECT_EQ(KeyCount[2][cube - 1], 0);
  EXPECT_DOUBLE_EQ(KeyPosition(0, cube - 1, 0), 42);
}

TEST_F(KeysTest, AKeyIsAppendedThenUpdatedAtTheSameFrame) {
  const int cube = Cube();
  KeyAt(cube, 10, 5);
  ASSERT_EQ(KeyCount[0][cube - 1], 1);
  EXPECT_EQ(KeyFrame(0, cube - 1, 1), 10);
  KeyAt(cube, 10, 8);
  EXPECT_EQ(KeyCount[0][cube - 1], 1);
  EXPECT_DOUBLE_EQ(KeyPosition(0, cube - 1, 1), 8);
}

TEST_F(KeysTest, AKeyBetweenTwoShiftsTheLaterKeysWithTheirValues) {
  const int cube = Cube();
  const int i = cube - 1;
  KeyAt(cube, 10, 10);
  KeyAt(cube, 20, 20);
  KeyPathSpline(i, 1) = 40;
  KeyEase(0, 0, i, 2) = 30;
  KeyEase(1, 0, i, 1) = 70;
  KeyAt(cube, 15, 15);
  ASSERT_EQ(KeyCount[0][i], 3);
  EXPECT_EQ(KeyFrame(0, i, 2), 15);
  EXPECT_EQ(KeyFrame(0, i, 3), 20);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 3), 20);
  EXPECT_EQ(KeyEase(0, 0, i, 3), 30);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 2), 15);
  EXPECT_EQ(KeyPathSpline(i, 2), 40);  // the weight of the key before it
  EXPECT_EQ(KeyEase(0, 0, i, 2), 0);
  EXPECT_EQ(KeyEase(1, 0, i, 2), 0);
  EXPECT_EQ(KeyEase(1, 0, i, 1), 70);
}

TEST_F(KeysTest, ForcedTracksAndTheEditorsThatKeyOnlyTheirOwn) {
  const int cube = Cube();
  Select(cube);
  CurrentFrame = 10;
  SetKeysForSelection();
  EXPECT_EQ(KeyCount[0][cube - 1], 0);  // nothing forced, nothing keyed
  ForcedTrackMask = 1;
  SetKeysForSelection();
  EXPECT_EQ(KeyCount[0][cube - 1], 1);

  const int lamp = AddLight("lamp", LightLamp);
  ResetObjectTracks(lamp);
  CurrentDialogId = LightEditorDialogId;
  SetKeysAtCurrentFrame(lamp, 8, true);
  EXPECT_EQ(KeyCount[3][lamp - 1], 1);
  EXPECT_EQ(KeyCount[0][lamp - 1], 0);
  CurrentFrame = 12;
  SetKeysAtCurrentFrame(lamp, 8 | 4, true);
  EXPECT_EQ(KeyCount[0][lamp - 1], 1);
}

TEST_F(KeysTest, AGridPlaneKeepsItsBaseKeysButTakesNoRotationOrScaleKey) {
  const int grid = AddCube("grid", 0, 10);
  ObjectKind[grid] = KindGridPlane;
  ResetObjectTracks(grid);
  EXPECT_DOUBLE_EQ(KeyScale(0, grid - 1, 0), 10);
  EXPECT_DOUBLE_EQ(KeyRotationFrame(0, 0, grid - 1, 0), 10);
  KeyAt(grid, 10, 3, 2 | 4);
  EXPECT_EQ(KeyCount[1][grid - 1], 0);
  EXPECT_EQ(KeyCount[2][grid - 1], 0);
}

TEST_F(KeysTest, CopyingACameraKeyMovesOnlyItsZoom) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  ResetObjectTracks(camera);
  KeyCameraZoom(0) = 150;
  KeyEase(0, 3, camera - 1, 0) = 25;
  KeyKindColours(0, camera - 1, 0) = 7;
  CopyKeyData(camera, 0, 1, 3);
  EXPECT_DOUBLE_EQ(KeyCameraZoom(1), 150);
  EXPECT_EQ(KeyEase(0, 3, camera - 1, 1), 25);
  EXPECT_EQ(KeyKindColours(0, camera - 1, 1), 0u);
}

TEST_F(KeysTest, RoomIsMadeOnlyWhenANewKeyWouldPassTheCapacity) {
  const int cube = Cube();
  const int i = cube - 1;
  const int capacity = KeyCapacity;
  auto fill = [&](int count) {
    KeyCount[0][i] = std::int16_t(count);
    for (int k = 0; k <= count; ++k) KeyFrame(0, i, k) = k;
  };
  fill(capacity - 1);
  CurrentFrame = 500;
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity);
  fill(capacity);
  CurrentFrame = capacity;  // an existing key needs no room
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity);
  CurrentFrame = 500;
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity + 20);

  AnySubSelection = 1;
  fill(KeyCapacity);
  EnsureKeyRoomForSelection(1, false);
  EXPECT_TRUE(KeyRoomAvailable);
  EXPECT_EQ(KeyCapacity, capacity + 20);
}

TEST_F(KeysTest, AKeySetWithoutARoomCheckNeverPassesTheArrays) {
  const int cube = Cube();
  const int i = cube - 1;
  const int capacity = KeyCapacity;
  KeyCount[0][i] = std::int16_t(capacity);
  for (int k = 0; k <= capacity; ++k) KeyFrame(0, i, k) = k;
  KeyAt(cube, 500, 1);
  EXPECT_EQ(KeyCount[0][i], capacity + 1);
  EXPECT_GE(KeyCapacity, KeyCount[0][i]);
}

}  // namespace
}  // namespace hv::testing
