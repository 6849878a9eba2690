// The animation-key block: a round trip of every track and object kind,
// the key layouts of older files, and the limits a file cannot pass.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "environment/lights.h"
#include "persist/key_block.h"
#include "persist/project_blocks.h"
#include "project_fixture.h"
#include "block_io.h"

namespace hv::testing {
namespace {

// Each test drives one object's key block through Write and Read and then looks at the global key
// tables. FileVersion and KeysShiftedOnLoad are globals too, so SetUp must give them known values
// before a test reads or writes.
class KeyBlockTest : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    FileVersion = 12.01;
    KeysShiftedOnLoad = 0;
  }
  void TearDown() override {
    // The old-layout test leaves FileVersion at the version of its last entry, 10.0. Without this
    // line that version would outlive the test.
    FileVersion = 12.01;
    ProjectTest::TearDown();
  }

  static std::string Write(int object) {
    return WrittenBy([object] { WriteAnimationBlock(object); });
  }
  // The returned string shows where the reader stopped: the tests expect it empty when nothing
  // follows the block, and ">EOF" when that tag does.
  static std::string Read(int object, const std::string& bytes) {
    return ReadBy(bytes, [object] { ReadAnimationBlock(object); });
  }
  // The block of a hand-made snippet: its lines between the begin and the
  // end tag.
  static std::string Block(std::vector<std::string> lines) {
    std::string bytes = FileLines({">A_BEGIN_ANIM"});
    for (const std::string& line : lines) bytes += line + "\n\r";
    // The closing ">EOF" stands outside the block, so a test can see that the reader left it
    // alone.
    return bytes + FileLines({">END_ANIMATION_DATA", ">EOF"});
  }
  // Objects are numbered from 1, so 0 is free to mean that the scene has none of this kind.
  // Callers must check for it before they use the number as an index.
  static int Object(int kind) {
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] == kind) return o;
    return 0;
  }
  static int AmbientLight() {
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] == KindLight && LightMode[o] == LightAmbient) return o;
    return 0;
  }
};

// Values that survive the ten decimals of the file: multiples of 1/8, and
// of 1/255 where the file holds colours x 255.
double Value(int object, int track, int key, int component) {
  // For object 2, track 0, key 1, component 2 this is 1 + 0 + 1.125 + 0.75 - 3 = -0.125. Sums of
  // eighths this small are exact in float as well as double, which the deform values need.
  return object * 0.5 + track * 0.25 + key * 1.125 + component * 0.375 - 3;
}

// Gives every track that applies to the object three keys with predictable values, so a test can
// work out what it should read back from the object, track, key and component numbers alone.
void FillKeys(int object) {
  // The key tables count objects from 0, while ObjectKind, ObjectRecords and the other object
  // tables count from 1.
  const int i = object - 1;
  for (int t = 0; t < TrackCount; ++t) {
    if (!TrackAppliesToObject(object, t)) continue;
    // KeyCount is the index of the last key, not the number of keys: 2 means the base key 0 and
    // the keys 1 and 2.
    KeyCount[t][i] = 2;
    for (int k = 0; k <= 2; ++k) {
      // The base key stays at frame 0. The later ones differ by track as well as by key, so track
      // 1 has key 2 at frame 21, and a mix-up of tracks would show.
      KeyFrame(t, i, k) = k == 0 ? 0 : 10 * k + t;
      KeyEase(0, t, i, k) = std::int16_t(10 * k + t);
      KeyEase(1, t, i, k) = std::int16_t(-5 * k);
      auto v = [&](int c) { return Value(object, t, k, c); };
      for (int c = 0; c < 3; ++c) {
        if (t == 0) KeyPosition(c, i, k) = v(c);
        if (t == 1) KeyJointAngles(c, i, k) = v(c + 6);
        if (t == 2) KeyScale(c, i, k) = v(c + 3);
        if (t == 3) KeyKindReals(c, i, k) = v(c + 12);
        if (t == 5) KeyDeformReals(c, i, k) = float(v(c + 9));
      }
      if (t == 0) KeyPathSpline(i, k) = std::uint8_t(30 + k);
      if (t == 1) {
        // Component 4 * c + row gives each of the twelve numbers its own value; c = 1 and row = 3
        // make component 7, which the round trip checks by name.
        for (int c = 0; c < 3; ++c)
          for (int row = 0; row < 4; ++row) KeyRotationFrame(c, row, i, k) = v(4 * c + row);
        KeyRotationAngle(i, k) = v(30);
      }
      if (t == 4) KeyOnOff(i, k) = std::uint8_t(k % 2 == 0);
      // Groups run from 0 up to and including NamedGroupCount, so a count of 2 fills three values;
      // group 2 at key 2 gets 202.
      if (t == 6)
        for (int g = 0; g <= ObjectRecords[object].NamedGroupCount; ++g)
          KeyDeformValues(g, i, k) = std::int16_t(100 * k + g);
      // What follows belongs to track 3, the kind data. It is filled for whatever kind the object
      // is, and the writer takes from it what that kind stores.
      if (t != 3) continue;
      KeyKindReals(3, i, k) = v(20);
      // Three bytes packed with the first colour component lowest. The key number sits in the
      // middle byte, so neighbouring keys differ by exactly 1 << 8.
      for (int c = 0; c < 3; ++c)
        KeyKindColours(c, i, k) = std::uint32_t((10 + c) | (20 + k) << 8 | (30 + object) << 16);
      KeyKindColours(3, i, k) = std::uint32_t(3000 + k);
      for (int c = 0; c < 7; ++c) KeyKindShorts(c, i, k) = std::int16_t(c + 2 * k + 1);
      for (int c = 0; c < 3; ++c) KeyKindBytes(c, i, k) = std::uint8_t(50 + c + k);
      const std::uint8_t map[12] = {3, 200, 100, 50, 40, 1, 2, 3, 90, 7, 8, 9};
      for (int b = 0; b < 12; ++b) KeyKindBlock(b, i, k) = map[b];
      // The zoom, background and cloud tables have no object index. Each object filled overwrites
      // the values of the one before, so a block has to be written before the next object is
      // filled.
      KeyCameraZoom(k) = v(40);
      for (int c = 0; c < 36; ++c) KeyBackgroundReals(c, k) = (c + 2 * k + 1) / 8.0;
      // These entries are colours, so they replace the eighths stored just above with multiples of
      // 1/255. The order matters: the loop over all 36 must come first. Entry 13 at key 2 becomes
      // 15/255.
      for (int c : {3, 4, 5, 12, 13, 14, 23, 24, 25}) KeyBackgroundReals(c, k) = (c + k) / 255.0;
      KeyBackgroundReals(26, k) = 1000 + k;
      for (int c : {0, 1, 2, 9}) KeyBackgroundReals(c, k) = 0;  // kept by older tags only
      for (int b = 0; b < 12; ++b) KeyBackgroundBytes(b, k) = map[b];
      for (int c = 0; c < 12; ++c) KeyCloudLayers(c, 0, k) = (c + k) / 8.0;
      for (int c = 2; c <= 4; ++c) KeyCloudLayers(c, 0, k) = (40 + c + k) / 255.0;
    }
  }
}

TEST_F(KeyBlockTest, EveryTrackOfEveryKindReadsBackAndWritesTheSameBytes) {
  const int mesh = AddTetra("mesh", 0);
  ObjectRecords[mesh].NamedGroupCount = 2;
  const int fire = AddTetra("fire", 20);
  ObjectRecords[fire].FireObject = 1;
  const int area = AddTetra("area", 40);
  ObjectRecords[area].AreaLightOn = 1;
  const int lamp = NewLightObject(LightLamp);
  // The mesh is given groups, and the fire and area light objects are meshes with a switch set, so
  // that kind data is covered for more than lights, camera and background.
  const std::vector<int> objects = {mesh, fire, area, lamp, Object(KindCamera), Object(KindBackground)};
  for (int object : objects) {
    SCOPED_TRACE(ObjectName[object]);
    ASSERT_NE(object, 0);
    FillKeys(object);
    const std::string written = Write(object);
    // The keys are wiped between writing and reading. Otherwise the second Write could match
    // merely because the values from FillKeys were still there.
    ResetObjectTracks(object);
    SceneKeys.assign(SceneKeys.size(), SceneKey{});
    EXPECT_EQ(Read(object, written), "");
    EXPECT_EQ(Write(object), written);
  }
  const int i = mesh - 1;
  EXPECT_EQ(KeyCount[0][i], 2);
  EXPECT_EQ(KeyFrame(1, i, 2), 21);
  EXPECT_EQ(KeyEase(0, 5, i, 1), 15);
  EXPECT_EQ(KeyEase(1, 5, i, 2), -10);
  EXPECT_DOUBLE_EQ(KeyPosition(2, i, 1), Value(mesh, 0, 1, 2));
  EXPECT_DOUBLE_EQ(KeyRotationFrame(1, 3, i, 2), Value(mesh, 1, 2, 7));
  EXPECT_EQ(KeyOnOff(i, 1), 0);
  EXPECT_EQ(KeyDeformValues(2, i, 2), 202);
  // The middle byte is 21 at key 1 and 22 at key 2, hence the difference of one in the second
  // byte.
  EXPECT_EQ(KeyKindColours(0, lamp - 1, 1), KeyKindColours(0, lamp - 1, 2) - (1u << 8));
  EXPECT_EQ(KeyKindBlock(8, fire - 1, 2), 90);
  EXPECT_DOUBLE_EQ(KeyBackgroundReals(13, 2), 15 / 255.0);
  EXPECT_DOUBLE_EQ(KeyCloudLayers(3, 0, 1), 44 / 255.0);
}

TEST_F(KeyBlockTest, TracksOnlyOfTheBaseKeyStillWriteOneKeyEach) {
  const int mesh = AddTetra("mesh", 0);
  const std::string written = Write(mesh);
  int tracks = 0;
  // The search resumes one character past the last hit, so every track tag is counted once.
  for (std::size_t at = written.find(">K_T"); at != std::string::npos; at = written.find(">K_T", at + 1)) ++tracks;
  EXPECT_EQ(tracks, 6);  // not the kind-data track of a plain mesh
  // A last key index of 0 still means one key. The exact text also pins the empty line between the
  // count and the first ">KBG".
  EXPECT_NE(written.find(">K_T\n\r4\n\r>KEY_NO\n\r0\n\r\n\r>KBG\n\r>KFP\n\r0\n\r>K_A\n\r0.0;0.0\n\r>END_KEY"),
            std::string::npos);
}

// One hand-made block in an old layout: version goes into FileVersion before the read, kind picks
// the object that receives it, and check gets that object's number, counted from 1.
struct OldLayoutCase {
  const char* name;
  double version;
  int kind;  // KindMesh, KindLight (ambient), KindCamera, KindBackground
  std::vector<std::string> lines;
  std::function<void(int object)> check;
};

TEST_F(KeyBlockTest, OlderLayoutsAndTagNames) {
  const std::vector<OldLayoutCase> cases = {
      {"long names and small rules", 12.01, KindMesh,
       {">KEY_TRACK", "0", ">KEY_NO", "0", ">BEGIN_KEY", ">KEY_FRAMEPOINTER", "0", ">KEY_POS", "1;2;3",
        ">KEY_BSPLINE_ON", ">END_KEY", ">KEY_TRACK", "5", ">KEY_NO", "0", ">BEGIN_KEY", ">KFP", "0",
        ">KEY_DEFORM_DATA", "0.5", "2", "0", ">END_KEY", ">K_T", "6", ">KEY_NO", "0", ">KBG", ">KFP", "0",
        ">KEY_M", "2", "7", "8", "9", ">END_KEY"},
       [](int o) {
         EXPECT_DOUBLE_EQ(KeyPosition(2, o - 1, 0), 3);
         EXPECT_EQ(KeyPathSpline(o - 1, 0), 100);
         EXPECT_FLOAT_EQ(KeyDeformReals(0, o - 1, 0), 0.5f);
         EXPECT_FLOAT_EQ(KeyDeformReals(2, o - 1, 0), 1.0f);  // a third value of 0 is 1
         // The 2 after ">KEY_M" is the last group index, so three values follow and group 2 gets
         // the 9.
         EXPECT_EQ(KeyDeformValues(2, o - 1, 0), 9);
       }},
      {"light radius, colour map cap, ambient range before 12", 11.5, KindLight,
       {">K_T", "3", ">KEY_NO", "0", ">KBG", ">KFP", "0", ">KEY_LIGHT_DATA", ">KEY_LGTHALOCOL", "1;2;3",
        ">KEY_LGT_R", "0", ">KEY_LGT_INTRANGE", "77", ">KEY_LGT_FCMAP", "12", "1;1;1", "0.1", "2;2;2", "0.2",
        "3;3;3", "0.3", "4;4;4", "0.4", "5;5;5", "0.5", "6;6;6", "0.6", "7;7;7", "0.7", "8;8;8", "0.8",
        "9;9;9", "0.9", "10;10;10", "0.95", "11;11;11", "1", "12;12;12", ">END_KEY"},
       [](int o) {
         // A radius of 0 in the file is read as 1.
         EXPECT_EQ(KeyKindShorts(6, o - 1, 0), 1);
         // The 77 in the file is ignored here; 4321 is what the loop below puts into the light
         // record before reading.
         EXPECT_EQ(KeyKindColours(3, o - 1, 0), 4321u);  // the light's maximum distance
         EXPECT_EQ(KeyKindColours(1, o - 1, 0), 0x030201u);
         // The file lists twelve colours, but the stored count stops at 10. Entries take four
         // bytes: byte 36 is the tenth one's position, 0.9 held as 90, and byte 39 is its last
         // colour component, 10 and not the 12 of the dropped colour.
         EXPECT_EQ(KeyKindBlock(0, o - 1, 0), 10);
         EXPECT_EQ(KeyKindBlock(36, o - 1, 0), 90);
         EXPECT_EQ(KeyKindBlock(39, o - 1, 0), 10);
       }},
      {"light layout before 8", 7, KindLight,
       {">K_T", "3", ">KEY_NO", "0", ">KBG", ">KFP", "0", ">KEY_LIGHT_DATA", "255;0;0", "0;255;0", "10;20;30",
        "1", "9", "3", "4", "5", "6", "7", "8", "300", ">END_KEY"},
       [](int o) {
         const int i = o - 1;
         EXPECT_EQ(KeyKindColours(0, i, 0), 255u);
         EXPECT_EQ(KeyKindColours(1, i, 0), 0u);  // cleared before 11.07
         EXPECT_DOUBLE_EQ(KeyKindReals(2, i, 0), 30);
         EXPECT_EQ(KeyKindShorts(1, i, 0), 4);  // halved
         EXPECT_EQ(KeyKindShorts(5, i, 0), 6);
         EXPECT_EQ(KeyKindShorts(6, i, 0), 1);
         EXPECT_DOUBLE_EQ(KeyKindReals(3, i, 0), 1);
         EXPECT_EQ(KeyKindBytes(2, i, 0), 255);
       }},
      {"camera before 8", 7, KindCamera,
       {">K_T", "3", ">KEY_NO", "0", ">KBG", ">KFP", "0", ">KEY_CAMERA_DATA", "1;2;3", "4", "1000",
        ">KEY_CAMROTATE", "1;2;3", ">END_KEY"},
       [](int) { EXPECT_DOUBLE_EQ(KeyCameraZoom(0), 2); }},
      {"background of version 8.5", 8.5, KindBackground,
       {">K_T", "3", ">KEY_NO", "0", ">KBG", ">KFP", "0", ">KEY_BACKGROUND_DATA", ">KEY_BKGHAZEDENS", "0.5",
        ">KEY_BKGATMOS", "0", ">KEY_BKGHAZECOL", "51;102;255", ">KEY_BKGFOGCOL", "255;0;0",
        ">KEY_BKGFOGDENS", "0.7", ">KEY_BKG_RSNO", "12", ">END_KEY"},
       [](int) {
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(8, 0), std::sqrt(0.25));
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(7, 0), 0.01);
         // The haze colour's 102 is held as a fraction: 102 / 255 = 0.4.
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(4, 0), 0.4);
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(14, 0), 1.0);  // haze colour also fills these
         // Entries 0 and 9 come from the fog tags, which only older files carry; FillKeys zeroes
         // them for that reason.
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(0, 0), 1.0);
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(9, 0), 0.7);
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(26, 0), 12);
       }},
      {"background maps and layers", 12.01, KindBackground,
       [] {
         std::vector<std::string> lines = {">K_T", "3", ">KEY_NO", "0", ">KBG", ">KFP", "0",
                                           ">KEY_BACKGROUND_DATA", ">KEY_BKGCOLMAP", "40", "1;1;1"};
         // The first colour has no position. Each later one is a position line followed by its
         // colour, whose first component is the entry's own number, so the check can tell which
         // entry was stored.
         for (int e = 2; e <= 40; ++e) {
           lines.push_back("0.5");
           lines.push_back(std::to_string(e) + ";0;0");
         }
         for (int layer = 0; layer < 12; ++layer) {
           lines.push_back(">KEY_BKGCLOUDLAYER");
           lines.push_back(">KEY_BKGCLOUDHEIGHT");
           lines.push_back(std::to_string(100 + layer));
         }
         lines.push_back(">END_KEY");
         return lines;
       }(),
       [](int) {
         // Forty colours are declared and thirty kept. Byte 4 * 29 + 1 is the first component of
         // the thirtieth colour, which is 30.
         EXPECT_EQ(KeyBackgroundBytes(0, 0), 30);
         EXPECT_EQ(KeyBackgroundBytes(4 * 29 + 1, 0), 30);
         EXPECT_DOUBLE_EQ(KeyCloudLayers(0, 8, 0), 108);
         EXPECT_DOUBLE_EQ(KeyCloudLayers(0, 9, 0), 111);  // the eleventh and twelfth stay on layer 9
       }},
      {"one key list before 10.05", 10.0, KindMesh,
       {">KEY_NO", "1", ">BEGIN_KEY", ">KEY_FRAMEPOINTER", "0", ">KEY_OBJECT_DATA", "0;0;0", "2;0;0", "0;2;0",
        "0;0;2", ">END_KEY", ">BEGIN_KEY", ">KEY_FRAMEPOINTER", "10", ">KEY_OBJECT_DATA", "5;0;0", "2;0;0",
        "0;2;0", "0;0;2", ">KEY_ACCELERATION", "0.5", ">END_KEY"},
       [](int o) {
         const int i = o - 1;
         // The file's frames 0 and 10 move up by one to 1 and 11, and a copy of the first key
         // becomes the base key at 0. That makes the last index 2 although the file declares 1.
         ASSERT_EQ(KeyCount[0][i], 2);  // keys at 0, 1 (key 0 again) and 11
         EXPECT_EQ(KeyFrame(0, i, 2), 11);
         EXPECT_DOUBLE_EQ(KeyPosition(0, i, 2), 5);
         EXPECT_EQ(KeyEase(1, 0, i, 2), 50);
         EXPECT_EQ(KeyCount[6][i], 0);
         EXPECT_EQ(KeysShiftedOnLoad, 255);
       }},
  };
  for (const OldLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    int object = 0;
    if (c.kind == KindMesh) {
      object = AddTetra("old", 0);
      AxisFrame unit{};
      // Each axis runs from -1 to 1, a span of 2, which matches the length of the axis vectors in
      // the entry with a single key list.
      for (int a = 0; a < 3; ++a) {
        unit[2 * a][a] = -1;
        unit[2 * a + 1][a] = 1;
      }
      ObjectAxisFrame[object] = unit;
    } else if (c.kind == KindLight) {
      object = AmbientLight();
      LightRecords[object].LightMaxDistance = 4321;
    } else {
      object = Object(c.kind);
    }
    ASSERT_NE(object, 0);
    // Several entries share the scene's one ambient light or background, so keys left by an
    // earlier entry must go before the next is read.
    ResetObjectTracks(object);
    FileVersion = c.version;
    EXPECT_EQ(Read(object, Block(c.lines)), ">EOF");
    c.check(object);
  }
}

TEST_F(KeyBlockTest, CountsNeverPassTheKeysStoredAndIndicesStayInTheirArrays) {
  const int mesh = AddTetra("mesh", 0);
  ObjectRecords[mesh].NamedGroupCount = 30;
  std::vector<std::string> lines = {">K_T", "0", ">KEY_NO", "25"};
  // Writes 26 keys, key k at frame 2 * k and position k, so a stored key shows which one it was.
  // The count check needs KeyCapacity to be no more than 25.
  for (int k = 0; k <= 25; ++k)
    for (const std::string& line : {std::string(">KBG"), std::string(">KFP"), std::to_string(2 * k),
                                    std::string(">K_P"), std::to_string(k) + ";0;0", std::string(">END_KEY")})
      lines.push_back(line);
  // Track 9 does not exist, and its 99s would show up if they landed in a real track. Track 2
  // declares keys but has none, and track 6 declares more groups than the object's 30.
  for (const char* line : {">K_T", "9", ">KEY_NO", "3", ">KBG", ">KFP", "0", ">K_P", "99;99;99", ">END_KEY",
                           ">K_T", "2", ">KEY_NO", "30", ">K_T", "6", ">KEY_NO", "0", ">KBG", ">KFP", "0",
                           ">KEY_M", "40"})
    lines.push_back(line);
  // Index 40 is the last one declared, so 41 values are needed. The reader has to consume the
  // surplus to find the key's end tag.
  for (int g = 0; g <= 40; ++g) lines.push_back(std::to_string(g + 1));
  lines.push_back(">END_KEY");
  const int capacity = KeyCapacity;
  EXPECT_EQ(Read(mesh, Block(lines)), ">EOF");
  const int i = mesh - 1;
  EXPECT_EQ(KeyCount[0][i], capacity);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, capacity), capacity);
  EXPECT_EQ(KeyFrame(0, i, capacity), 2 * capacity);
  EXPECT_DOUBLE_EQ(KeyPosition(0, i, 0), 0);  // the track above 6 wrote nothing
  EXPECT_EQ(KeyCount[2][i], 0);              // declared 30, none stored
  // Group 30 is the last the object has and keeps its 31; the value 32 meant for group 31 is
  // dropped.
  EXPECT_EQ(KeyDeformValues(30, i, 0), 31);
  EXPECT_EQ(KeyDeformValues(31, i, 0), 0);
}

TEST_F(KeyBlockTest, TheEndOfTheFileEndsTheBlockAndIsLeftForTheProjectLoop) {
  const int mesh = AddTetra("mesh", 0);
  // The second key has no end tag, and neither has the block, so ">EOF" has to close both.
  const std::string bytes = FileLines({">A_BEGIN_ANIM", ">K_T", "0", ">KEY_NO", "1", ">KBG", ">KFP", "0",
                                       ">END_KEY", ">KBG", ">KFP", "7", ">EOF"});
  EXPECT_EQ(Read(mesh, bytes), ">EOF");
  // The unfinished key still counts, and its frame 7 also sets LastFrame.
  EXPECT_EQ(KeyCount[0][mesh - 1], 1);
  EXPECT_EQ(KeyFrame(0, mesh - 1, 1), 7);
  EXPECT_EQ(LastFrame, 7);
}

}  // namespace
}  // namespace hv::testing
