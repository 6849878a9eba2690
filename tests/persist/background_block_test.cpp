// The background and star-field blocks: a round trip of each mode, the
// tags of older files and their conversions, values that would index a
// table, and a merge that leaves the file's background.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "environment/background.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "persist/background_block.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

// Every line, the last included, gets the "\n\r" terminator that these files use, so Lines({"a",
// "b"}) gives "a\n\rb\n\r" and an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n\r";
  return text;
}

// The background's own tags in a file: after its group lines, up to its
// animation block or end tag.
std::string BackgroundTags(const std::string& file) {
  // The colour map tag marks the start of the background's own tags. A file without it yields an
  // empty string, so the searches of the callers then fail instead of running on other blocks.
  const std::size_t at = file.find(">BKG_COLORMAP");
  if (at == std::string::npos) return std::string();
  // A tag that is not found gives npos, the largest size_t, so std::min picks the one that is
  // there. With neither present, substr runs to the end of the file. The loop below then cuts
  // blank lines off the end until a single "\n\r" is left.
  const std::size_t end = std::min(file.find(">A_BEGIN_ANIM", at), file.find(">END_OBJECT_BACKGROUND", at));
  std::string tags = file.substr(at, end - at);
  while (tags.size() >= 4 && tags.compare(tags.size() - 4, 4, "\n\r\n\r") == 0) tags.resize(tags.size() - 2);
  return tags;
}

// The readers work on globals, so this fixture puts the ones its tests change back to fixed values
// before and after a test. RichBackground fills the globals for the save and open tests, while
// ReadSnippet feeds hand-written tags straight to one block reader, without a project file around
// them.
class BackgroundBlock : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    FileVersion = 12.01;
    FileObjectCount = 100;
    StarfieldBlockRead = 0;
  }
  // ReadSnippet leaves its own version in FileVersion and the merge test clears ReplaceScene. Left
  // as they are, both would change how a later test reads its file, so they are restored before
  // the base class tears down.
  void TearDown() override {
    FileVersion = 12.01;
    ReplaceScene = 255;
    MergeTakeBackground = 0;
    StarfieldBlockRead = 0;
    ProjectTest::TearDown();
  }

  // Runs one block reader over text in memory, as if it came from a file of the given version.
  // Nothing is set to defaults here: a test that expects default values relies on the reader for
  // that, or calls SetBackgroundDefaults first.
  static void ReadSnippet(double version, const std::vector<std::string>& lines,
                          void (*reader)() = &ReadBackgroundBlock) {
    FileVersion = version;
    // Each snippet is a read of its own (the project reader clears this).
    BackgroundLoaded = 0;
    OpenDataMemoryForReading(Lines(lines));
    // The result is kept until the data file is closed, so a failed read does not leave it open
    // for the next snippet. The check is not fatal, and the caller's own checks still run.
    const bool ok = CatchFileReadFailure(reader);
    CloseDataFile();
    EXPECT_TRUE(ok);
  }

  // Every value of the background away from its default.
  static void RichBackground(int mode) {
    SetBackgroundDefaults();
    BackgroundMode = std::int16_t(mode);
    // Mode 2 is the sky with clouds and the one mode that has this switch on; the cloud layers
    // below are filled whatever the mode.
    CloudsOn = mode == 2 ? 1 : 0;
    // The stops are given as position, red, green, blue and stored four values apart. The checks
    // further down find the second position, 35, at index 4 and the third, 90, at index 8; index 0
    // holds the number of stops.
    BackgroundColourMap = MakeColorMap({{0, 10, 20, 30}, {35, 40, 50, 60}, {90, 70, 80, 90}});
    BackgroundGradientAngle = 33.5;
    BackgroundBitmapFile = "evening sky.jpg";
    // This is the index of the last layer, not a count: 2 means the three layers 0 to 2, which the
    // loop fills.
    CloudLayerLast = 2;
    for (int k = 0; k <= 2; ++k) {
      CloudLayerRecord& c = CloudLayers[std::size_t(k)];
      // The factor is 1, 2, 3 for the three layers, so a layer read into the wrong place shows up.
      // The transparency, for example, becomes 0.0625, 0.125 and 0.1875.
      const double f = k + 1;
      c.CloudSeed = 0.25 * f;
      c.CloudFrequency = 0.5 * f;
      c.CloudHeight = 0.125 * f;
      c.CloudTransparency = 0.0625 * f;
      // Colours are held as 0 to 1 but stand in the file as 0 to 255. Whole multiples of 1/255 are
      // used so that the round trip can be compared exactly.
      c.CloudColour = {f / 255, 2 * f / 255, 3 * f / 255};
      c.CloudAmbient = 0.75;
      c.CloudDensity = 1.5 * f;
      c.CloudCrispness = 0.375;
      c.CloudTurbulence = 0.625;
      c.CloudVelocity = 0.875;
      c.CloudDirection = 10 * f;
      c.CloudStep = 0.03125;
      c.CloudScale = 0.5;
      c.CloudMovementOn = c.CloudMoveTurbulenceOn = c.CloudStripesOn = 1;
      c.StripeWidth = 100 * f;
      c.StripeLength = 200 * f;
      c.StripeX = -5 * f;
      c.StripeZ = 7 * f;
    }
    BackgroundValues& v = BackgroundSettings;
    v.AtmosphereOn = 1;
    v.FogShadeOn = 0;
    v.AerialFogGroundHeight = 12;
    v.AerialFogHeight = 3456;
    v.AerialFogDensity = 0.25;
    v.HazeColour = {1.0, 128 / 255.0, 0};
    v.GroundFogDensity = 0.375;
    v.GroundFogOn = v.GroundFogGroundHeightOn = v.GroundFogVolumeOn = v.GroundFogAnimationOn = 1;
    v.GroundFogHeight = 222;
    v.GroundFogGroundHeight = 11;
    v.GroundFogRandom = 0.5;
    v.GroundFogDiffusion = 0.125;
    v.VolumeQuality = 0.875;
    v.VolumeScale = 0.625;
    v.VolumeIterations = 5;
    v.VolumeThinOut = 0.0625;
    v.VolumeTurbulence = 0.75;
    v.GroundFogAnimationMode = 2;
    v.GroundFogVelocity = 1.25;
    v.AtmosphereBOn = 0;
    v.AtmosphereROn = 1;
    v.AtmosphereB = 0.5;
    v.AtmosphereR = 0.25;
    v.AtmosphereColourB = {0, 0.2, 0.4};
    v.AtmosphereColourR = {0.6, 0.8, 1.0};
    v.ColourRangeMode = 3;
    v.ColourRangeTexture = 2;
    v.ColourRangeTextureIterations = 6;
    v.ColourRangeTextureRandom = 0.5f;
    v.ColourRangeTextureScale = 0.25f;
    v.ColourRangeTextureSt = 0.75f;
    v.SunDistortion = 0;
    v.SunDistortionAngle = 0.5;
    v.SunDistortionFilter = 0.25;
    v.RainbowOn = v.SecondRainbowOn = 1;
    v.RainbowIntensity = 0.75;
    v.RainbowCaustic = 0.125;
    v.RainbowHeight = 44;
    v.SecondRainbowIntensity = 0.625;
    v.PrecipitationOn = 1;
    v.PrecipitationType = 1;
    v.PrecipitationCount = 1234;
    v.PrecipitationVelocity = 0.5;
    v.PrecipitationIntensity = 0.25;
    v.PrecipitationT = 0.75;
    v.WindForce = 0.875;
    v.PrecipitationTurbulence = 0.375;
    v.StarsOn = v.StarFieldMoving = 1;
    v.StarRandom = 0.5;
    v.StarVelocity = 0.125;
    v.StarIntensity = 0.75;
    for (int k = 0; k < StarClassCount; ++k) {
      StarClassRecord& s = StarClasses[std::size_t(k)];
      s.On = k % 2;
      s.Count = 100 + k;
      s.Colour = {k / 255.0, 1.0, 0.2};
      // Class 0 has its own value because 0.05 * k would give it 0, which could not be told from a
      // deviation that was not read.
      s.ColourDeviation = k == 0 ? 0.15 : 0.05 * k;
    }
  }
};

TEST_F(BackgroundBlock, ASkyWithCloudsWrittenAndReadIsTheSame) {
  RichBackground(2);
  const std::string first = Save("first.qzo");
  const std::string tags = BackgroundTags(first);
  EXPECT_NE(tags.find(">BKG_SKYCLOUDS"), std::string::npos);
  // The tag is spelled with a small l in "ClOUD", and the search depends on that. 0.1875 is the
  // transparency of the third layer, 3 * 0.0625.
  EXPECT_NE(tags.find(">BKG_ClOUD_TRANS\n\r0.1875"), std::string::npos);
  // A switch that is off has no tag at all, so its absence has to read back as 0; the
  // AtmosphereBOn check below covers that side.
  EXPECT_EQ(tags.find(">BKG_ATMOSFB_ON"), std::string::npos);
  // Clears the values still in memory, so what the checks find after Open must come from the file.
  SetBackgroundDefaults();
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("second.qzo"), first));
  EXPECT_EQ(BackgroundMode, 2);
  EXPECT_EQ(CloudLayerLast, 2);
  EXPECT_DOUBLE_EQ(CloudLayers[2].StripeZ, 21);
  EXPECT_DOUBLE_EQ(CloudLayers[1].CloudColour[2], 6 / 255.0);
  EXPECT_EQ(CloudLayers[0].CloudStripesOn, 1);
  EXPECT_EQ(BackgroundColourMap[8], 90);
  const BackgroundValues& v = BackgroundSettings;
  EXPECT_EQ(v.AtmosphereBOn, 0);
  EXPECT_EQ(v.FogShadeOn, 0);
  EXPECT_EQ(v.ColourRangeMode, 3);
  EXPECT_EQ(v.VolumeIterations, 5);
  EXPECT_DOUBLE_EQ(v.AtmosphereColourR[0], 0.6);
  EXPECT_FLOAT_EQ(v.ColourRangeTextureSt, 0.75f);
  EXPECT_EQ(v.PrecipitationCount, 1234);
  EXPECT_EQ(StarClasses[0].On, 0);
  EXPECT_EQ(StarClasses[3].Count, 103);
  EXPECT_DOUBLE_EQ(StarClasses[0].ColourDeviation, 0.15);
}

TEST_F(BackgroundBlock, TheOtherModesWriteOnlyWhatTheyUseAndTheCloudLayers) {
  struct Case {
    int mode;
    const char* only;
  };
  // The text is the tag and value expected for that mode: the gradient angle for 0, the bitmap
  // name for 5. Mode 1, the sky without clouds, has none and takes the other branch.
  for (const Case c : {Case{0, ">BKG_COLORRANGE\n\r33.5\n\r"}, Case{5, ">BKG_BITMAP\n\revening sky.jpg\n\r"},
                       Case{1, nullptr}}) {
    SCOPED_TRACE(c.mode);
    RichBackground(c.mode);
    // A background key holds values of the last layer, which the key block
    // writes in every mode.
    KeyCloudLayers(CloudKeyDensity, 2, 0) = 0.625;
    const std::string first = Save("first.qzo");
    const std::string tags = BackgroundTags(first);
    if (c.only) {
      // Of the sky only the cloud layers follow.
      const std::string own = tags.substr(tags.find(">BKG_", 2));
      // own starts at the second >BKG_ tag: the search begins at offset 2 to step over
      // >BKG_COLORMAP at the front.
      EXPECT_EQ(own.substr(0, std::string(c.only).size()), c.only);
      // The first cloud layer must begin exactly where the expected text ends, which proves that
      // no other tag was written between them.
      EXPECT_EQ(own.find(">BEGIN_BKGCLOUDLAYER"), std::string(c.only).size());
      EXPECT_EQ(own.find(">BKG_SF_TYPE"), std::string::npos);
    } else {
      EXPECT_NE(tags.find(">BKG_SKY\n\r>BEGIN_BKGCLOUDLAYER"), std::string::npos);
    }
    Open(first);
    ASSERT_TRUE(LastProjectReadOk);
    EXPECT_EQ(BackgroundMode, c.mode);
    EXPECT_EQ(BackgroundColourMap[4], 35);
    EXPECT_EQ(CloudLayerLast, 2);
    EXPECT_EQ(KeyCloudLayers(CloudKeyDensity, 2, 0), 0.625);
    EXPECT_TRUE(SameBytes(Save("second.qzo"), first));
  }
  EXPECT_EQ(CloudsOn, 0);
}

TEST_F(BackgroundBlock, OlderFilesAreConverted) {
  struct Case {
    const char* what;
    double version;
    std::vector<std::string> tags;
    std::function<void()> check;
  };
  // A reference to the global settings, so the checks stored in the table see the values as they
  // are after their own snippet was read, not those at the time the table was built.
  const BackgroundValues& v = BackgroundSettings;
  const Case cases[] = {
      {"the atmosphere pair from 9 changes nothing", 11, {">BKG_ATMOSPHERE", "0.5;0.3"},
       [&] {
         // These three are the default values; the pair 0.5;0.3 must leave no trace in them.
         EXPECT_DOUBLE_EQ(v.AtmosphereR, 0.05);
         EXPECT_DOUBLE_EQ(v.AerialFogDensity, 0.15);
         EXPECT_DOUBLE_EQ(v.AerialFogHeight, 6000);
       }},
      {"the atmosphere pair of version 7", 7, {">BKG_ATMOSPHERE", "0.5;0.3"},
       [&] {
         EXPECT_DOUBLE_EQ(v.AtmosphereR, 0.5);
         // The old density is converted by a square root, as >BKG_AFOG_DENS is before 9.02, where
         // 0.25 becomes 0.5. Here the root of 0.015 is about 0.1225, hence the tolerance.
         EXPECT_NEAR(v.AerialFogDensity, std::sqrt(0.015), 1e-12);
         EXPECT_DOUBLE_EQ(v.AerialFogHeight, 2000);
       }},
      {"fog density before 9.02", 9.01, {">BKG_AFOG_DENS", "0.25"}, [&] { EXPECT_DOUBLE_EQ(v.AerialFogDensity, 0.5); }},
      {"fog density from 9.02", 9.02, {">BKG_AFOG_DENS", "0.25"}, [&] { EXPECT_DOUBLE_EQ(v.AerialFogDensity, 0.25); }},
      {"the old atmosphere switch up to 8", 8, {">BKG_ATMOSPHERE_ON"},
       [&] {
         EXPECT_EQ(v.AtmosphereOn, 1);
         EXPECT_EQ(v.AtmosphereROn, 1);
       }},
      {"the old atmosphere switch later", 9, {">BKG_ATMOSPHERE_ON"}, [&] { EXPECT_EQ(v.AtmosphereOn, 0); }},
      {"haze colours the red atmosphere too", 12, {">BKG_HAZECOLOR", "51.0;102.0;255.0"},
       [&] { EXPECT_DOUBLE_EQ(v.AtmosphereColourR[1], 0.4); }},
      {"fog with clouds becomes a foggy sky", 9, {">BKG_FOGCLOUDS", "0.4", ">BKG_FOGCOLOR", "255.0;0.0;0.0"},
       [&] {
         EXPECT_EQ(BackgroundMode, 1);
         EXPECT_EQ(CloudsOn, 0);
         EXPECT_EQ(v.AtmosphereOn, 1);
         // Index 0 is the number of stops, so the map has shrunk to a single colour, and the fog's
         // red has gone to the haze instead.
         EXPECT_EQ(BackgroundColourMap[0], 1);
         EXPECT_EQ(BackgroundColourMap[1], 0);
         EXPECT_DOUBLE_EQ(v.HazeColour[0], 1.0);
         // Taken over as it stands: the square root for densities before 9.02 does not apply to
         // this tag, though the version is 9.
         EXPECT_DOUBLE_EQ(v.AerialFogDensity, 0.4);
         EXPECT_DOUBLE_EQ(v.AerialFogHeight, WorldHalfLimit);
         EXPECT_DOUBLE_EQ(v.AerialFogGroundHeight, WorldHalfLimit - 1);
         // The height has to reach the key table at frame index 0 as well as the settings.
         EXPECT_DOUBLE_EQ(KeyBackgroundReals(15, 0), WorldHalfLimit);
       }},
      {"fog with clouds before 8 had two values", 7, {">BKG_FOGCLOUDS", "0.1;0.6"},
       [&] { EXPECT_DOUBLE_EQ(v.AerialFogDensity, 0.6); }},
      {"linear fog is limited", 9, {">BKG_FOGLINEAR", "4"}, [&] { EXPECT_DOUBLE_EQ(v.AerialFogDensity, 1.0); }},
      {"clouds before 8 carry their first layer", 7, {">BKG_SKYCLOUDS", "0.3;0.6;0.2"},
       [&] {
         EXPECT_DOUBLE_EQ(CloudLayers[0].CloudSeed, 0.3);
         EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 0.6);
         // The third value is turned round: 0.2 in the file becomes 1 - 0.2 = 0.8.
         EXPECT_DOUBLE_EQ(CloudLayers[0].CloudTransparency, 0.8);
       }},
      {"two colours before 4: the middle is their mean", 3.5,
       {">BKG_COLOR1", "10;20;30", ">BKG_COLORRATIO", "2", ">BKG_COLOR2", "50;60;71"},
       [&] {
         // The middle stop is the mean of both colours: (10 + 50) / 2 = 30, (20 + 60) / 2 = 40,
         // and (30 + 71) / 2 = 50.5, which ends as 50. The ratio 2 puts it at 75.
         EXPECT_EQ(BackgroundColourMap, MakeColorMap({{0, 10, 20, 30}, {75, 30, 40, 50}, {100, 50, 60, 71}}));
         EXPECT_DOUBLE_EQ(LegacyFogColour[1], 20 / 255.0);
         EXPECT_DOUBLE_EQ(v.HazeColour[2], 71 / 255.0);
       }},
      {"a star class outside 0..3 is dropped", 12,
       {">BKG_SF_TYPE", "5", ">BKG_SF_TON", ">BKG_SF_TNO", "7", ">BKG_SF_TYPE", "1", ">BKG_SF_TNO", "8"},
       [&] {
         // After type 5 the on tag and the count 7 belong to no class and must not land in any of
         // the four; the valid type 1 that follows takes its count again.
         for (int k = 0; k < StarClassCount; ++k) EXPECT_NE(StarClasses[k].Count, 7);
         EXPECT_EQ(StarClasses[1].Count, 8);
         // Class 1 was named without an on tag and must be off, while class 2, which the snippet
         // does not name, stays on.
         EXPECT_EQ(StarClasses[1].On, 0);
         EXPECT_EQ(StarClasses[2].On, 1);
       }},
  };
  // The snippets run one after another with no reset between them. The atmosphere switch of
  // version 8 leaves AtmosphereOn at 1 and the next case expects 0, so the reader has to start
  // from defaults.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.tags;
    lines.push_back(">END_OBJECT_BACKGROUND");
    ReadSnippet(c.version, lines);
    EXPECT_EQ(ObjectKind[BackgroundObject], KindBackground);
    c.check();
  }
}

TEST_F(BackgroundBlock, TheColourRatioPlacesTheMiddleStop) {
  struct Case {
    int ratio;
    int position;
  };
  // A ratio of 0 must not break the placing and gives 50, the same as 1; a large one such as 60
  // stops at 100, the end of the map.
  for (const Case c : {Case{2, 75}, Case{1, 50}, Case{60, 100}, Case{0, 50}}) {
    ReadSnippet(9, {">BKG_COLOR1", "1;2;3", ">BKG_COLOR2", "4;5;6", ">BKG_COLORRATIO", std::to_string(c.ratio),
                    ">BKG_COLOR3", "7;8;300", ">END_OBJECT_BACKGROUND"});
    EXPECT_EQ(BackgroundColourMap[0], 3) << c.ratio;
    EXPECT_EQ(BackgroundColourMap[4], c.position) << c.ratio;
    // Index 11 is the blue of the third stop, where the 300 in the file is limited to 255 so that
    // it cannot wrap round.
    EXPECT_EQ(BackgroundColourMap[11], 255) << c.ratio;
  }
}

TEST_F(BackgroundBlock, AnEleventhCloudLayerFallsOnTheTenth) {
  std::vector<std::string> lines;
  for (int k = 0; k < 11; ++k) {
    lines.insert(lines.end(), {">BEGIN_BKGCLOUDLAYER", ">BKG_CLOUD_HEIGHT", std::to_string(k), ">END_BKGCLOUDLAYER"});
  }
  lines.push_back(">END_OBJECT_BACKGROUND");
  ReadSnippet(12, lines);
  // Layers 0 to 10 are read into ten places. The eleventh overwrites index 9, whose height is
  // therefore 10 and not 9, and index 8 keeps its own.
  EXPECT_EQ(CloudLayerLast, 9);
  EXPECT_DOUBLE_EQ(CloudLayers[8].CloudHeight, 8);
  EXPECT_DOUBLE_EQ(CloudLayers[9].CloudHeight, 10);
}

TEST_F(BackgroundBlock, AnOldStarFieldKeepsItsStarsInTheBackground) {
  SetBackgroundDefaults();
  ReadSnippet(7, {">STARFIELD_MOVE_ON", ">STARFIELD_VELOCITY", "0.7", ">STARFIELD_TYPE", "1", ">STARFIELD_TYPE_ON",
                  ">STARFIELD_NO", "123", ">STARFIELD_COLOR", "255;0;0", ">STARFIELD_COLDISTRACT", "0.4",
                  ">STARFIELD_TYPE", "2", ">STARFIELD_COLDISTRACT_ON", ">STARFIELD_COLDISTRACT", "0.3",
                  ">STARFIELD_TYPE", "9", ">STARFIELD_NO", "5", ">END_OBJECT_STARFIELD"},
              &ReadStarfieldBlock);
  EXPECT_EQ(StarfieldBlockRead, 1);
  // The star block was read first and set StarfieldBlockRead. This read must then leave the stars
  // alone, although a background read otherwise brings the defaults back.
  ReadSnippet(7, {">BKG_SKY", ">END_OBJECT_BACKGROUND"});
  EXPECT_EQ(BackgroundSettings.StarFieldMoving, 1);
  EXPECT_DOUBLE_EQ(BackgroundSettings.StarVelocity, 0.7);
  EXPECT_EQ(StarClasses[1].On, 1);
  EXPECT_EQ(StarClasses[1].Count, 123);
  // The deviation 0.4 came without its on tag and counts as 0; class 2 has the tag and keeps 0.3.
  EXPECT_DOUBLE_EQ(StarClasses[1].ColourDeviation, 0);
  EXPECT_DOUBLE_EQ(StarClasses[1].Colour[0], 1.0);
  EXPECT_EQ(StarClasses[2].On, 0);
  EXPECT_DOUBLE_EQ(StarClasses[2].ColourDeviation, 0.3);
  // Type 9 is out of range, so its count of 5 is dropped and class 3 keeps its default of 1000.
  EXPECT_EQ(StarClasses[3].Count, 1000);
}

TEST_F(BackgroundBlock, AMergeThatLeavesTheBackgroundKeepsOnlyItsTreeValues) {
  const int before = BackgroundObject;
  const int objects = ObjectCount;
  // A mode other than the one in the snippet: if >BKG_COLORRANGE were taken over, the mode would
  // turn to 0 and the check below would fail.
  BackgroundMode = 1;
  ReplaceScene = 0;
  MergeTakeBackground = 0;
  ReadSnippet(12, {">OTP", "1;2", ">BKG_COLORRANGE", "5", ">END_OBJECT_BACKGROUND"});
  EXPECT_EQ(BackgroundObject, before);
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_EQ(BackgroundMode, 1);
  // The skipped block is still read to its end tag, and its >OTP pair is kept aside here instead
  // of going to the scene's own background.
  EXPECT_EQ(SkippedBackgroundTree, (std::array<std::int16_t, 2>{1, 2}));
}

}  // namespace
}  // namespace hv::testing
