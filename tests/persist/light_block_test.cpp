// The light block: a round trip of each mode, the tags each mode writes,
// the conversions of older files, values kept to their ranges, and a
// merge that leaves the file's ambient light.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/camera_angles.h"
#include "environment/light_angles.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "render/render_settings.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

// The terminator is a line feed followed by a carriage return, also after the last line. Expected
// texts in these tests must spell it in that order, or a search in a saved file finds nothing.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n\r";
  return text;
}

// The light's own tags in the block of the light with the name: from the
// name to the animation block or the end tag.
std::string LightBlockOf(const std::string& file, const std::string& name) {
  // The name is matched together with its tag and both terminators, so a light called "Sun" is not
  // found inside a longer name such as "Sunset".
  const std::size_t at = file.find(">NAME\n\r" + name + "\n\r");
  if (at == std::string::npos) return std::string();
  // A tag that is not found gives npos, the largest value, so the minimum picks whichever end
  // exists. With neither present the text runs to the end of the file.
  const std::size_t end = std::min(file.find(">END_OBJECT_LIGHT", at), file.find(">A_BEGIN_ANIM", at));
  // The cut starts at the name tag itself, so the returned text begins with ">NAME" and not with
  // the first of the light's own values.
  std::string tags = file.substr(at, end - at);
  while (tags.size() >= 4 && tags.compare(tags.size() - 4, 4, "\n\r\n\r") == 0) tags.resize(tags.size() - 2);
  // Blank lines at the end are gone by now, one terminator at a time, which leaves a single
  // terminator after the last value. The check of the last ambient tag compares against exactly
  // that ending.
  return tags;
}

// The block reader takes its file version and merge mode from globals, so the fixture sets a
// current version before a test and puts the globals it names back afterwards. ReadSnippet feeds
// hand-written tags to the reader; RichLight builds lights for the writer.
class LightBlock : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    FileVersion = 12.01;
    FileObjectCount = 100;
    // The test of older files overwrites these two settings, so the values found here are kept for
    // TearDown, which also runs when an assertion ends a test early.
    savedVolumetric_ = VolumetricLightOn;
    savedReflection_ = VolumetricReflection;
  }
  void TearDown() override {
    FileVersion = 12.01;
    ReplaceScene = 255;
    MergeTakeAmbientLight = 0;
    VolumetricLightOn = savedVolumetric_;
    VolumetricReflection = savedReflection_;
    ProjectTest::TearDown();
  }

  // Reads a light block after its begin tag; the new light (the last
  // object) or 0 when none was made.
  static int ReadSnippet(double version, const std::vector<std::string>& lines) {
    // The version stays set after the call. A later call brings its own, and TearDown returns it
    // to 12.01.
    FileVersion = version;
    // The count before reading is the only sign of whether the block made an object: a light left
    // out by a merge leaves it unchanged, and the result is then 0.
    const int before = ObjectCount;
    OpenDataMemoryForReading(Lines(lines));
    // The reader starts after the begin tag, so the lines hold none. The outcome is kept in a
    // variable and checked once the data file is closed, so a failed read does not leave it open
    // for the next snippet.
    const bool ok = CatchFileReadFailure([] { ReadLightBlock(); });
    CloseDataFile();
    EXPECT_TRUE(ok);
    return ObjectCount > before ? ObjectCount : 0;
  }

  // A light made as the reader makes them, with values other than the
  // defaults of its mode in every field its block carries.
  static int RichLight(int mode, const std::string& name) {
    const int light = NewLightObject(mode);
    // The defaults depend on the mode and must come first; set later, they would overwrite the
    // values given below.
    SetLightDefaults(light, mode);
    ObjectName[light] = name;
    LightRecord& l = LightRecords[light];
    // Colours scale with the mode so that lights which change places on reading are noticed. The
    // blue part 30 * k is 30, 60, 90 and 120 for modes 0 to 3, and dividing by 255 keeps it a
    // whole colour byte.
    const float k = float(mode + 1);
    l.LightColour = {10 * k / 255, 20 * k / 255, 30 * k / 255};
    l.SecondColour = {5 * k / 255, 6 * k / 255, 7 * k / 255};
    l.HaloColour = {100 / 255.0f, 0, 1};
    ObjectRecords[light].IsFireChild = 1;
    ObjectRecords[light].HiddenInFinalRender = 1;
    ObjectRecords[light].AimOn = 1;
    l.LightNoPhotonMap = 1;
    l.PhotonCaustics = 0;
    l.PhotonNumber = 1234 * (mode + 1);
    l.CausticPhotonFactor = 7;
    // The fractions used for single-precision fields here, such as 0.5, 0.125 and 0.875, are exact
    // in binary, so writing them as text and reading them back need not round.
    l.PhotonEnergyCorrection = 0.5f;
    l.CausticEnergyCorrection = 2.5f;
    l.LightNoShadow = 1;
    l.ShadowFeelers = 9;
    l.LightMaxDistance = 777;
    l.LightContrast = 0.75f;
    l.SpotInterpolation = 0.125f;
    l.VolumetricOn = 1;
    l.VolumetricShadows = 1;
    l.VolumetricIntensity = 0.875f;
    l.MapOn = l.MapBilinear = l.MapProjection = 1;
    // The parallel light has tiling off and the others have it on, so both values of the flag pass
    // through the file; the 0 is checked again after reading.
    l.MapTile = mode == LightParallel ? 0 : 1;
    l.ImageDistance = 250;
    l.LightIsSun = 1;
    l.LightVisible = l.VisibleBehindObjects = 1;
    l.LensFlareIntensity = 42;
    l.LightRadius = 12;
    l.HaloRadius = 44;
    l.HaloColourType = 2;
    l.StarOn = 1;
    l.StarCount = 6;
    l.StarIterations = 3;
    l.StarRandomOn = 1;
    l.StarSeed = 17;
    l.StarSize = 55;
    l.StarAngle = 30;
    l.StarWidth = 9;
    l.RingOn = 1;
    l.RingColourType = 1;
    l.RingRadius = 33;
    l.RingWidth = 4;
    l.FlareSpotType = 2;
    l.FlareSpotSize = 21;
    LightFlareSpots[light] = {1, 12, 150, 80};
    l.GlobalScale = 1.75;
    LightBitmapFile[light] = "projected image.png";
    LightObjectReals[light][LightSpotRange] = 60;
    ObjectJointAngles[light] = {4, 5, 6};
    ObjectKinLock[light] = 2;
    // Placed lights stand somewhere with turned frames; the spot's angles
    // are what its frame says.
    if (mode == LightLamp || mode == LightSpot) {
      // The x position follows the mode: 20 for the lamp, 30 for the spot. The 30 is looked for
      // again after reading.
      const Coords3 at = {10.0 * mode, -20, 30};
      AxisFrame frame{};
      frame[6] = at;
      // These are half axes, measured from the centre. The first points along negative z and the
      // third along x, so the frame is turned and a reader that fell back to an unturned one would
      // be noticed.
      const Coords3 axes[3] = {{0, 0, -30}, {0, 30, 0}, {30, 0, 0}};
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) {
          // An axis takes two neighbouring entries, the centre minus and plus its half axis; entry
          // 6 is the centre. For the spot, entry 5 has x = 30 + 30 = 60, the number checked after
          // reading.
          frame[2 * a][c] = at[c] - axes[a][c];
          frame[2 * a + 1][c] = at[c] + axes[a][c];
        }
      ObjectAxisFrame[light] = frame;
      ObjectOwnAxis[light] = frame;
      ObjectCentre[light] = at;
      if (mode == LightSpot) ReadLightAngles(light, 0);
    }
    if (mode == LightParallel) {
      LightObjectReals[light][LightAngle1] = -20;
      LightObjectReals[light][LightAngle2] = 75;
    }
    if (mode == LightAmbient) {
      // In the packed map, element 0 is the number of stops and the second stop's position is
      // element 4, so the 40 given here is what the read-back looks for at index 4.
      ObjectColourMap[light] = MakeColorMap({{0, 1, 2, 3}, {40, 4, 5, 6}, {100, 7, 8, 9}});
      // The sky dome values are globals of the scene and not fields of the light, though the
      // ambient light's block carries them.
      SkyDomeOn = 1;
      SkyDomeColourMode = 2;
    }
    // Key 0 holds the light as it now is (its radius as the scene's
    // fixture keeps it, at least 1).
    InitObjectKeys(light);
    KeyKindShorts(6, light - 1, 0) = 1;
    return light;
  }

  std::int16_t savedVolumetric_ = 0;
  double savedReflection_ = 0;
};

TEST_F(LightBlock, EachModeWrittenAndReadGivesTheSameLight) {
  // The default scene's lights go; four rich ones of each mode take over.
  for (int object = ObjectCount; object >= 1; --object)
    if (ObjectKind[object] == KindLight) {
      // The walk goes from the highest number down, so if a removal closes the gap in the
      // numbering, the objects that move have already been looked at.
      RemoveHierarchyRow(ListPositionOfObject(object));
      RemoveObjectReferences(object);
    }
  RichLight(LightAmbient, "Sky");
  RichLight(LightParallel, "Sun");
  RichLight(LightLamp, "Bulb");
  const int spot = RichLight(LightSpot, "Beam");
  // This is a copy, taken before the project is opened again, because reading replaces the light
  // tables.
  const Coords3 beam = LightDirection[spot];
  const std::string first = Save("first.qzo");

  const std::string ambient = LightBlockOf(first, "Sky");
  ASSERT_FALSE(ambient.empty());
  for (const char* tag : {">LIGHT_POSITION", ">LAX", ">LIGHT_STAR_NO", ">LIGHT_RING_RADIUS", ">LIGHT_SPOTS_NO",
                          ">LGT_GLPHNO", ">LIGHT_DIRECTION"})
    EXPECT_EQ(ambient.find(tag), std::string::npos) << tag;
  EXPECT_NE(ambient.find(">LGT_CM\n\r3\n\r"), std::string::npos);
  // The last ">" starts the last tag, so this fixes the contrast as the end of the ambient light's
  // block.
  EXPECT_EQ(ambient.substr(ambient.rfind('>')), ">LGT_CT\n\r0.75\n\r");
  const std::string sun = LightBlockOf(first, "Sun");
  EXPECT_NE(sun.find(">LIGHT_DIRECTION\n\r-20.0;75.0"), std::string::npos);
  EXPECT_EQ(sun.find(">LAX"), std::string::npos);
  EXPECT_EQ(sun.find(">LIGHT_MAXDIST"), std::string::npos);
  EXPECT_NE(LightBlockOf(first, "Beam").find(">LSAX"), std::string::npos);

  // Cleared so that the colour mode of 2 expected below can come from the file alone and not from
  // what RichLight left behind.
  SkyDomeOn = SkyDomeColourMode = 0;
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  // Writing what was read must give the same bytes, which covers the fields the writer puts out. A
  // value the writer leaves out would not show here, so the loop below looks at the tables
  // directly.
  EXPECT_TRUE(SameBytes(Save("second.qzo"), first));

  int found = 0;
  for (int light = 1; light <= ObjectCount; ++light) {
    if (ObjectKind[light] != KindLight) continue;
    ++found;
    const LightRecord& l = LightRecords[light];
    const int mode = LightMode[light];
    // For the spot, mode 3, this expects 30 * 4 / 255, the colour RichLight gave it.
    EXPECT_FLOAT_EQ(l.LightColour[2], 30.0f * (mode + 1) / 255) << mode;
    EXPECT_FLOAT_EQ(l.LightContrast, 0.75f);
    EXPECT_EQ(l.ShadowFeelers, 9);
    EXPECT_EQ(ObjectRecords[light].IsFireChild, 1);
    if (mode == LightAmbient) {
      EXPECT_EQ(ObjectColourMap[light][4], 40);
      EXPECT_EQ(SkyDomeColourMode, 2);
      EXPECT_EQ(l.LightNoPhotonMap, 0);  // not written for an ambient light
    } else {
      EXPECT_EQ(l.PhotonNumber, 1234 * (mode + 1));
      EXPECT_EQ(l.LensFlareIntensity, 42);
      EXPECT_EQ(LightFlareSpots[light], (std::array<std::uint8_t, 4>{1, 12, 150, 80}));
      EXPECT_EQ(l.StarWidth, 9);
      EXPECT_DOUBLE_EQ(l.GlobalScale, 1.75);
    }
    if (mode == LightParallel) {
      EXPECT_EQ(l.MapTile, 0);
      EXPECT_DOUBLE_EQ(LightObjectReals[light][LightAngle2], 75);
    }
    if (mode == LightSpot) {
      EXPECT_DOUBLE_EQ(ObjectCentre0[light][0], 30);
      EXPECT_DOUBLE_EQ(ObjectAxisFrame0[light][5][0], 60);
      // The direction is worked out from the frame or its angles and is not a plain copy, so it is
      // compared with a tolerance.
      EXPECT_NEAR(LightDirection[light][0], beam[0], 1e-12);
      EXPECT_EQ(LightBitmapFile[light], "projected image.png");
      EXPECT_DOUBLE_EQ(LightObjectReals[light][LightSpotRange], 60);
      EXPECT_FLOAT_EQ(l.VolumetricIntensity, 0.875f);
    }
  }
  // Without the count the loop would pass on a file that gave no lights at all. Four also shows
  // that none of the default scene's lights came back.
  EXPECT_EQ(found, 4);
}

TEST_F(LightBlock, OlderFilesAndValuesOutOfRange) {
  // The tags are the lines between the name and the end tag. The check receives the light's number
  // besides its record, because the flare spots, the mode, the direction and the colour map live
  // in tables of their own.
  struct Case {
    const char* what;
    double version;
    std::vector<std::string> tags;
    std::function<void(const LightRecord&, int)> check;
  };
  // The settings are chosen to differ from the 0.9 in the snippets, so the result tells whether a
  // value came from the settings or from the block.
  VolumetricLightOn = 1;
  VolumetricReflection = 0.3;
  const Case cases[] = {
      {"a spot before 8 takes volumetric light from the settings", 7.9, {">LIGHT_MODE", "3"},
       [](const LightRecord& l, int) { EXPECT_EQ(l.VolumetricOn, 1); }},
      {"before 11.08 the cone's strength is the settings'", 11.07, {">LIGHT_MODE", "3", ">SPOT_VIC", "0.9"},
       [](const LightRecord& l, int) {
         // The block says 0.9, yet 0.3 is expected: in a file of 11.07 the tag is read past and
         // the setting wins, shadows included.
         EXPECT_FLOAT_EQ(l.VolumetricIntensity, 0.3f);
         EXPECT_EQ(l.VolumetricShadows, 1);
       }},
      {"from 11.08 the block's own", 11.08, {">LIGHT_MODE", "3", ">SPOT_VIC", "0.9"},
       [](const LightRecord& l, int) {
         EXPECT_FLOAT_EQ(l.VolumetricIntensity, 0.9f);
         EXPECT_EQ(l.VolumetricShadows, 0);
       }},
      {"a falloff of 2 in version 5", 5, {">LIGHT_DECREASE", "2"},
       [](const LightRecord& l, int) { EXPECT_EQ(l.LightMaxDistance, 50); }},
      {"no falloff", 5, {">LIGHT_DECREASE", "0"}, [](const LightRecord& l, int) { EXPECT_EQ(l.LightMaxDistance, 8000); }},
      {"a falloff before 3", 2.5, {">LIGHT_DECREASE", "3"},
       [](const LightRecord& l, int) { EXPECT_EQ(l.LightMaxDistance, 1442); }},
      {"radii at least 1", 12, {">LIGHT_RADIUS", "0", ">HALO_RADIUS", "-4"},
       [](const LightRecord& l, int) {
         EXPECT_EQ(l.LightRadius, 1);
         EXPECT_EQ(l.HaloRadius, 1);
       }},
      {"star sizes halved before 8", 7, {">LIGHT_STAR_SIZE", "3"},
       [](const LightRecord& l, int) { EXPECT_EQ(l.StarSize, 1); }},
      {"star sizes kept from 8", 8, {">LIGHT_STAR_SIZE", "3"}, [](const LightRecord& l, int) { EXPECT_EQ(l.StarSize, 3); }},
      {"hundredths", 12, {">LIGHT_LENSFLARE_INTENSITY", "0.5", ">LIGHT_STAR_WIDTH", "9.99", ">LIGHT_STAR_RANDOMSEED", "-1"},
       [](const LightRecord& l, int) {
         // Fractions are stored as whole hundredths in a byte: 0.5 becomes 50, 9.99 would be 999
         // and stops at 255, and the seed of -1 stops at 0.
         EXPECT_EQ(l.LensFlareIntensity, 50);
         EXPECT_EQ(l.StarWidth, 255);
         EXPECT_EQ(l.StarSeed, 0);
       }},
      {"flare-spot hundredths", 12, {">LIGHT_SPOTS_RANDOMSEED", "3", ">LIGHT_SPOTS_INTENSITY", "0.25"},
       [](const LightRecord&, int light) {
         // A seed of 3 would be 300 hundredths and is held at 255, while 0.25 fits and becomes 25.
         EXPECT_EQ(LightFlareSpots[light][FlareSpotSeed], 255);
         EXPECT_EQ(LightFlareSpots[light][FlareSpotIntensity], 25);
       }},
      {"a mode outside 0..3 makes a lamp", 12, {">LIGHT_MODE", "7"},
       [](const LightRecord& l, int light) {
         EXPECT_EQ(LightMode[light], LightLamp);
         // No tag in this case gives a distance, so 3200 is what the light has as a lamp once the
         // mode 7 is turned down.
         EXPECT_EQ(l.LightMaxDistance, 3200);
       }},
      {"a negative mode too", 12, {">LIGHT_MODE", "-1"},
       [](const LightRecord&, int light) { EXPECT_EQ(LightMode[light], LightLamp); }},
      {"an old no-shadow flag", 6, {">LIGHT_NOSHADOW_ON"}, [](const LightRecord& l, int) { EXPECT_EQ(l.LightNoShadow, 1); }},
      {"an old spot axis turns the light", 9,
       {">LIGHT_MODE", "3", ">SPOT_AXIS", "0;0;0", "0;0;0", "0;-1;0", "0;1;0", "-1;0;0", "1;0;0", "0;0;0"},
       [](const LightRecord&, int light) { EXPECT_NEAR(LightDirection[light][0], 1, 1e-12); }},
      {"a light's colour map keeps ten stops", 12,
       {">LIGHT_MODE", "0", ">LGT_CM", "12", "0;0;0", "0.1", "1;1;1", "0.2", "2;2;2", "0.3", "3;3;3", "0.4",
        "4;4;4", "0.5", "5;5;5", "0.6", "6;6;6", "0.7", "7;7;7", "0.8", "8;8;8", "0.9", "9;9;9", "0.95",
        "10;10;10", "1.0", "11;11;11", ">LGT_CT", "0.25"},
       [](const LightRecord& l, int light) {
         // The block lists twelve stops and ten stay. Index 37 is 4 * 9 + 1, the first colour part
         // of the tenth stop, which the file gives as 9;9;9.
         EXPECT_EQ(ObjectColourMap[light][0], 10);
         EXPECT_EQ(ObjectColourMap[light][37], 9);
         // The contrast tag follows the two stops that were not kept, so a correct value shows
         // that their lines were passed over without losing the next tag.
         EXPECT_FLOAT_EQ(l.LightContrast, 0.25f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {">NAME", "Old"};
    lines.insert(lines.end(), c.tags.begin(), c.tags.end());
    lines.push_back(">END_OBJECT_LIGHT");
    // Lights from earlier cases stay in the scene; ReadSnippet returns the newest object, so the
    // cases do not disturb one another.
    const int light = ReadSnippet(c.version, lines);
    // Number 0 means that no light was made, and the checks below would then look into table entry
    // 0.
    ASSERT_NE(light, 0);
    EXPECT_EQ(ObjectName[light], "Old");
    c.check(LightRecords[light], light);
  }
}

TEST_F(LightBlock, AMergeLeavesTheFilesAmbientLightButTakesItsLamps) {
  const int objects = ObjectCount;
  // These two values together make the reader treat the block as part of a merge that leaves the
  // file's ambient light behind.
  ReplaceScene = 0;
  MergeTakeAmbientLight = 0;
  EXPECT_EQ(ReadSnippet(12, {">OTP", "0;3", ">LIGHT_MODE", "0", ">LGT_SKYD", "1", ">END_OBJECT_LIGHT"}), 0);
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_EQ(SkippedAmbientTree, (std::array<std::int16_t, 2>{0, 3}));
  // The snippet switches the sky dome on after giving the mode, so a skipped ambient light must
  // not pass its scene-wide values on either.
  EXPECT_EQ(SkyDomeOn, 0);
  // The file's ambient light was its third object: a lamp aiming at it
  // aims at nothing, one aiming at the fourth aims at that object, which
  // follows the scene's objects one place lower.
  FileHasCamera = FileHasBackground = 0;
  FileHasAmbientLight = 1;
  FileAmbientPosition = 3;
  // The count stays as it was before the lamp below is added. The spot's target is therefore
  // reckoned from the scene's first objects: 4, less 1 for the ambient light, plus this count.
  MergeOldObjectCount = objects;
  const int lamp = ReadSnippet(12, {">LIGHT_MODE", "2", ">FO", "3", ">LIGHT_POSITION", "1;2;3", ">END_OBJECT_LIGHT"});
  ASSERT_NE(lamp, 0);
  EXPECT_EQ(LightMode[lamp], LightLamp);
  EXPECT_DOUBLE_EQ(ObjectCentre[lamp][2], 3);
  EXPECT_EQ(ObjectRecords[lamp].AimTarget, 0);
  const int spot = ReadSnippet(12, {">LIGHT_MODE", "3", ">FO", "4", ">END_OBJECT_LIGHT"});
  EXPECT_EQ(ObjectRecords[spot].AimTarget, objects + 3);
  // TearDown does not touch these merge values, so the test clears them itself for the tests that
  // follow.
  FileHasAmbientLight = 0;
  FileAmbientPosition = 0;
  MergeOldObjectCount = 0;
}

}  // namespace
}  // namespace hv::testing
