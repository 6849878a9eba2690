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

// Keying depends on globals, so the fixture clears the forced tracks and the open dialog before
// each test. Otherwise a leftover ForcedTrackMask bit would key tracks that the test never asked
// for.
class KeysTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    ForcedTrackMask = 0;
    ForceTrackChildren = ForceTrackTree = 0;
    CurrentDialogId = 0;
  }
  // KeyAt and several tests leave CurrentFrame at the frame they keyed, so it goes back to 0
  // before the base fixture tears down.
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
  // Shifts the axis frame only; the object's points stay where they are. The offset is read again
  // from row 6 for each row, so it holds until row 6 itself has moved, after which it is 0.
  static void MoveTo(int object, double x) {
    for (Coords3& row : ObjectAxisFrame[object]) row[0] += x - ObjectAxisFrame[object][6][0];
  }
  // Bit t of the mask stands for track t: 1 keys position, 2 rotation, 4 scale. CurrentFrame stays
  // at the given frame afterwards.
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
  // Position t in the string is track t, so "1110111" means all but track 3. The flagged cubes
  // differ from the plain one: fire gains track 3 and loses 6, area gains 3, null loses 4 and 6.
  const Row rows[] = {{mesh, "1110111"}, {ambient, "0001100"}, {lamp, "1111100"},
                      {camera, "1101000"}, {background, "0001100"}, {grid, "1000101"},
                      {patch, "1110111"}, {fireChild, "0001000"}, {fire, "1111110"},
                      {area, "1111111"}, {null, "1110010"}};
  for (const Row& row : rows)
    for (int t = 0; t < TrackCount; ++t)
      EXPECT_EQ(TrackAppliesToObject(row.object, t), row.tracks[t] == '1')
          << ObjectName[row.object] << " track " << t;
}

// The read-only accessors give what was written, and zero keys for every
// key, object index and track the store does not hold, without allocating.
TEST_F(KeysTest, ReadersSeeTheStoredKeysAndZeroKeysBeyondWithoutGrowing) {
  // The object index comes just before the key, and what precedes it is the track, the axis, or
  // for eases the side and then the track. KeyEase(1, 5, 3, 1) is thus Ease[1] of track 5, object
  // index 3, key 1.
  KeyFrame(0, 3, 2) = 40;
  KeyPosition(1, 3, 2) = 7.5;
  KeyEase(1, 5, 3, 1) = 30;
  KeyCameraZoom(1) = 2;
  // Sizes are taken after the writes, which may grow the store themselves, so a later difference
  // can only come from the reads.
  const std::size_t objects = KeyStore.size(), positions = KeyStore[3].Position.size();
  const std::size_t deforms = KeyStore[3].Deform.size(), scenes = SceneKeys.size();

  EXPECT_EQ(ReadPositionKey(3, 2).Frame, 40);
  EXPECT_EQ(ReadPositionKey(3, 2).Position[1], 7.5);
  EXPECT_EQ(ReadKeyHeader(0, 3, 2).Frame, 40);
  EXPECT_EQ(ReadKeyHeader(5, 3, 1).Ease[1], 30);
  EXPECT_EQ(ReadSceneKey(1).CameraZoom, 2);
  EXPECT_EQ(&ReadPositionKey(3, -1), &ReadPositionKey(3, 0));  // as the writers clamp
  struct Beyond {
    int track, objectIndex, key;
  };
  // Covers the key just past the last one written, one far past it, a track without written keys,
  // and object indices outside the store.
  for (const Beyond& b : {Beyond{0, 3, 3}, Beyond{0, 3, 1000}, Beyond{5, 3, 2}, Beyond{2, 3, 0},
                          Beyond{0, int(objects) + 5, 0}, Beyond{6, KeyObjectIndexMax, 9}}) {
    const KeyHeader& h = ReadKeyHeader(b.track, b.objectIndex, b.key);
    EXPECT_EQ(h.Frame, 0) << b.track << " " << b.objectIndex << " " << b.key;
    EXPECT_EQ(h.Ease[0] | h.Ease[1], 0);
  }
  EXPECT_EQ(ReadRotationKey(int(objects) + 1, 0).RotationAngle, 0);
  EXPECT_EQ(ReadKindKey(3, 9).Block[39], 0);
  EXPECT_EQ(ReadLayerMaskKey(3, 9).Values[31], 0);
  EXPECT_EQ(ReadSceneKey(int(scenes) + 3).CloudLayers[11][9], 0);
  EXPECT_TRUE(ReadKeyTracks(int(objects)).Position.empty());

  EXPECT_EQ(KeyStore.size(), objects);
  EXPECT_EQ(KeyStore[3].Position.size(), positions);
  EXPECT_EQ(KeyStore[3].Deform.size(), deforms);
  EXPECT_EQ(SceneKeys.size(), scenes);
}

TEST_F(KeysTest, FirstKeyAtOrAfterAFrame) {
  const int i = 2;
  // KeyCount leaves out base key 0, so a count of 3 means keys 0 to 3, and the loop fills four
  // frames.
  KeyCount[0][i] = 3;
  const int frames[] = {0, 10, 20, 35};
  for (int k = 0; k <= 3; ++k) KeyFrame(0, i, k) = frames[k];
  struct Case {
    int frame, key;
  };
  // Frame 11 falls between keys 1 and 2 and gives 2. Frames outside the keys clamp: -5 gives key 0
  // and 99 gives the last key, 3.
  for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{35, 3},
                        Case{99, 3}})
    EXPECT_EQ(FirstKeyAtOrAfter(0, i, c.frame), c.key) << c.frame;
  // Nothing to search: no keys, a track or object index out of range.
  EXPECT_EQ(FirstKeyAtOrAfter(1, i, 50), 0);
  EXPECT_EQ(FirstKeyAtOrAfter(TrackCount, i, 50), 0);
  EXPECT_EQ(FirstKeyAtOrAfter(0, -1, 50), 0);
  EXPECT_EQ(FirstKeyAtOrAfter(0, KeyObjectIndexMax + 1, 50), 0);
}

TEST_F(KeysTest, FrameZeroRewritesKeyZeroAndNeverInserts) {
  const int cube = Cube();
  // Mask 1 | 4 asks for position and scale. At frame 0 the value lands in base key 0, so both
  // counts stay 0.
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
  // Key 1 is at frame 10 and key 2 at frame 20. The distinct values 40, 30 and 70 show which key
  // each one belongs to after the insertion.
  KeyPathSpline(i, 1) = 40;
  KeyEase(0, 0, i, 2) = 30;
  KeyEase(1, 0, i, 1) = 70;
  // Frame 15 becomes key 2 and pushes frame 20 to key 3 along with its ease of 30. The new key
  // starts with zero eases.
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
  // SetKeysForSelection takes no mask, so what it keys here comes from the forced tracks.
  ForcedTrackMask = 1;
  SetKeysForSelection();
  EXPECT_EQ(KeyCount[0][cube - 1], 1);

  const int lamp = AddLight("lamp", LightLamp);
  ResetObjectTracks(lamp);
  CurrentDialogId = LightEditorDialogId;
  // Position is still forced, but with the light editor open a mask of just track 3 leaves it out.
  SetKeysAtCurrentFrame(lamp, 8, true);
  EXPECT_EQ(KeyCount[3][lamp - 1], 1);
  EXPECT_EQ(KeyCount[0][lamp - 1], 0);
  CurrentFrame = 12;
  // Track 2 in the mask goes beyond the editor's own track, so the forced position track is keyed
  // again although its bit is not passed.
  SetKeysAtCurrentFrame(lamp, 8 | 4, true);
  EXPECT_EQ(KeyCount[0][lamp - 1], 1);
}

TEST_F(KeysTest, AGridPlaneKeepsItsBaseKeysButTakesNoRotationOrScaleKey) {
  const int grid = AddCube("grid", 0, 10);
  // The kind is set before the reset, so the base keys are written for a grid plane and not for a
  // mesh.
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
  // A marker in the kind data: it must not turn up in key 1, whereas the zoom and the ease must.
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
  // Gives key k the frame k, so any frame up to count hits an existing key and a later one asks
  // for a new key.
  auto fill = [&](int count) {
    KeyCount[0][i] = std::int16_t(count);
    for (int k = 0; k <= count; ++k) KeyFrame(0, i, k) = k;
  };
  // One place is free, so the new key at frame 500 fits without growth.
  fill(capacity - 1);
  CurrentFrame = 500;
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity);
  fill(capacity);
  CurrentFrame = capacity;  // an existing key needs no room
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity);
  // The track is full and frame 500 has no key yet, so the capacity grows, by a step of 20.
  CurrentFrame = 500;
  EXPECT_TRUE(EnsureKeyRoomForObject(cube, 1));
  EXPECT_EQ(KeyCapacity, capacity + 20);

  AnySubSelection = 1;
  // The track is full again and the frame is still 500, yet with AnySubSelection set the capacity
  // stays put and room is still reported.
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
  // Goes straight to setting the key without EnsureKeyRoomForObject, so the insertion itself has
  // to raise the capacity to hold key capacity + 1.
  KeyAt(cube, 500, 1);
  EXPECT_EQ(KeyCount[0][i], capacity + 1);
  EXPECT_GE(KeyCapacity, KeyCount[0][i]);
}

}  // namespace
}  // namespace hv::testing
