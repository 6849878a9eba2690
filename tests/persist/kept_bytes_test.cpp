// Files keep their bytes: the project files and undo steps that the
// writer wrote before the blocks were turned into tables of their tags,
// kept in tests/data/persist, are written again byte for byte, read back to
// the same scene, and read the same with tags the reader does not know or
// with tags left out.
// With HV_WRITE_REFERENCES set in the environment the tests write the
// files anew instead (only after a change of the format that is meant).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "rich_scene.h"

namespace hv::testing {
namespace {

std::string KeptPath(const std::string& name) {
  const char* data = std::getenv("HV_TEST_DATA");
  return std::string(data != nullptr ? data : HV_TEST_DATA) + "/persist/" + name;
}

bool WritingReferences() { return std::getenv("HV_WRITE_REFERENCES") != nullptr; }

// The rich scene with every render switch on and the other settings off
// their defaults, all four kinds of light with their effects, and the
// ambient light's sky dome: so that each block writes every tag it has.
class KeptBytes : public RichScene {
 protected:
  void SetUp() override {
    RichScene::SetUp();
    ShadowsOn = SoftShadowsOn = ReflectionOn = TransparencyOn = AntiAliasOn = 1;
    VolumetricLightOn = DepthOfFieldOn = SparkleOn = LensFlaresOn = ParticleSystemOn = 1;
    SmoothShadingOn = HighlightsOn = TexturesOn = ObjectHaloOn = RenderBonesOn = 1;
    ReflectionDepth = 4;
    TransparencyDepth = 6;
    AntiAliasDepth = 3;
    AntiAliasThreshold = 0.125;
    FieldsInRenderWindowOn = FieldsInViewportOn = FieldDominance = 1;
    AlphaChannelOn = DepthChannelOn = AnimationChannelsOn = 1;
    PhotonMapOn = PhotonMapStatic = PhotonIlluminationOn = CausticMapOn = 1;
    PhotonGatherCount = 640;
    CausticGatherCount = 90;
    VolumetricShadowsOn = 1;
    VolumetricQuality = 33;
    DepthOfFieldRange = 3.75;
    DepthOfFieldAnim = 1;
    DepthOfFieldObject = std::int16_t(a_);
    // A focus that follows its object is the object's distance from the
    // camera, rounded, as each frame sets it.
    const Coords3& camera = ObjectCentre[CurrentCamera];
    const Coords3& focus = ObjectCentre[a_];
    DepthOfField = std::max(1.0, std::nearbyint(std::hypot(camera[0] - focus[0], camera[1] - focus[1],
                                                           camera[2] - focus[2])));
    SparkleSize = 25;
    SparkleThreshold = 0.65;
    ExtrudeBitmap = "relief.tga";
    RenderScanMode = 1;
    RenderHeight = 600;
    MaxParticles3D = 20000;
    MaxParticles2D = 30000;
    CoordMapping = 1.25;
    RenderStartFrame = 2;
    RenderEndFrame = 9;
    FramesPerSecond = 30;
    MotionBlurOn = 1;
    MotionBlurFrames = 3;
    MotionBlurSteps = 2;
    BackgroundSettings.StarsOn = 1;

    for (int o = 1; o <= ObjectCount; ++o) {
      if (ObjectKind[o] != KindLight) continue;
      LightRecord& l = LightRecords[o];
      l.SecondColour = {0.1f, 0.2f, 0.3f};
      l.HaloColour = {0.9f, 0.8f, 0.7f};
      l.LightContrast = 0.625f;
      l.ShadowFeelers = 3;
      l.LightVisible = l.VisibleBehindObjects = 1;
      l.LensFlareIntensity = 45;
      l.LightRadius = 12;
      l.HaloColourType = 2;
      l.StarOn = 1;
      l.StarCount = 6;
      l.StarIterations = 2;
      l.StarRandomOn = 1;
      l.StarSeed = 33;
      l.StarSize = 14;
      l.StarAngle = 15;
      l.StarWidth = 20;
      l.RingOn = 1;
      l.RingColourType = 1;
      l.RingRadius = 40;
      l.RingWidth = 5;
      l.FlareSpotType = 1;
      l.FlareSpotSize = 9;
      l.GlobalScale = 1.5;
      LightFlareSpots[o][FlareSpotsOn] = 1;
      LightFlareSpots[o][FlareSpotCount] = 7;
      LightFlareSpots[o][FlareSpotSeed] = 12;
      LightFlareSpots[o][FlareSpotIntensity] = 80;
      if (LightMode[o] == LightParallel || LightMode[o] == LightSpot) {
        l.LightIsSun = LightMode[o] == LightParallel;
        l.MapOn = l.MapBilinear = l.MapTile = 1;
        l.MapProjection = 1;
        LightBitmapFile[o] = "slide.tga";
      }
      if (LightMode[o] == LightSpot) {
        l.SpotInterpolation = 0.25f;
        l.VolumetricOn = l.VolumetricShadows = 1;
        l.VolumetricIntensity = 0.75f;
        l.ImageDistance = 120;
      }
    }
    SkyDomeOn = 1;
    SkyDomeColourMode = 2;
    StoreAllObjectsBaseState();
  }
};

struct KeptFile {
  const char* name;
  bool undo;
};

constexpr KeptFile KeptFiles[] = {{"rich_scene.qzo", false}, {"rich_scene_step.tmp", true}};

// The header's date is the day of the writing: it is left out of every
// comparison.
std::string Undated(std::string bytes) {
  for (const std::string end : {"\n\r", "\r"}) {
    const std::size_t tag = bytes.find("DATE" + end);
    if (tag == std::string::npos || tag > 200) continue;
    const std::size_t from = tag + 4 + end.size();
    const std::size_t to = bytes.find(end, from);
    if (to != std::string::npos) bytes.replace(from, to - from, "(date)");
    break;
  }
  return bytes;
}

// A kept file, undated.
std::string Kept(const std::string& name) { return Undated(ProjectTest::FileBytes(KeptPath(name))); }

// One tag of a file with the lines that carry its values (a typed block
// with its count line and payload among them).
struct TagUnit {
  std::string tag;
  std::string bytes;
  bool typedBlock = false;
};

// The file cut into its tags; the lines before the first tag make a unit
// of their own. Lines end with LF CR (no undo steps).
std::vector<TagUnit> TagUnits(const std::string& file) {
  std::vector<TagUnit> units(1);
  for (std::size_t at = 0; at < file.size();) {
    std::size_t end = file.find("\n\r", at);
    if (end == std::string::npos) end = file.size() - 2;
    const std::string line = file.substr(at, end - at);
    std::string bytes = file.substr(at, end + 2 - at);
    at = end + 2;
    const BlockType type = BlockTypeOfLine(line);
    if (type != BlockType::None) {
      const std::size_t countEnd = file.find("\n\r", at);
      const std::int64_t count = std::stoll(file.substr(at, countEnd - at));
      const std::size_t payloadEnd = countEnd + 2 + std::size_t(count * BlockElementSize(type));
      bytes += file.substr(at, payloadEnd - at);
      at = payloadEnd;
      units.back().bytes += bytes;
      units.back().typedBlock = true;
      continue;
    }
    if (IsTagLine(line)) units.push_back({line, "", false});
    units.back().bytes += bytes;
  }
  return units;
}

// The tags that give a file its shape: blocks, lists and counts.
bool Structural(const std::string& tag) {
  static const std::vector<std::string> tags = {
      ">SETTING", ">END_SETTING", ">MATLST", ">ENDMATLST", ">MATVOL", ">MATBMP", ">END_BMP", ">BEGIN_BMP",
      ">A_BEGIN_ANIM", ">END_ANIMATION_DATA", ">K_T", ">KEY_NO", ">KBG", ">END_KEY", ">EOF", ">LIGHT_MODE",
      ">OTP", ">NAME", ">OS", ">OMDEF", ">OMREF", ">OMALPHA", ">OMSC", ">OMBSC", ">OMAXIS", ">KEY_BKGCLOUDLAYER",
      ">TEXTURE_LSLAYER", ">KEY_BACKGROUND_DATA", ">KEY_LIGHT_DATA", ">OSELS", ">POINTS", ">FACETS",
      ">BONE_SKIN", ">THUMBNAIL_RGB"};
  return tag.empty() || tag.rfind(">BEGIN_OBJECT", 0) == 0 || tag.rfind(">END_OBJECT", 0) == 0 ||
         std::find(tags.begin(), tags.end(), tag) != tags.end();
}

TEST_F(KeptBytes, TheWriterWritesTheBytesItWroteBefore) {
  for (const KeptFile& file : KeptFiles) {
    SCOPED_TRACE(file.name);
    UndoMode = file.undo ? 255 : 0;
    const std::string written = Save(file.name);
    UndoMode = 0;
    ASSERT_FALSE(written.empty());
    if (WritingReferences()) {
      PutFile(KeptPath(file.name), written);
      continue;
    }
    EXPECT_TRUE(SameBytes(Undated(written), Kept(file.name)));
  }
}

TEST_F(KeptBytes, TheKeptFilesReadBackToTheScenesTheyCameFrom) {
  if (WritingReferences()) GTEST_SKIP();
  for (const KeptFile& file : KeptFiles) {
    SCOPED_TRACE(file.name);
    const std::string kept = Kept(file.name);
    ASSERT_FALSE(kept.empty());
    UndoMode = file.undo ? 255 : 0;
    Open(kept);
    ASSERT_TRUE(LastProjectReadOk);
    EXPECT_TRUE(SameBytes(Undated(Save(std::string("again-") + file.name)), kept));
    UndoMode = 0;
  }
}

// A tag of a later version, with a value line and with a typed block, at
// the start of every block, is passed over: the scene reads as without it.
TEST_F(KeptBytes, TagsOfLaterVersionsInEveryBlockChangeNothing) {
  if (WritingReferences()) GTEST_SKIP();
  const std::string kept = Kept("rich_scene.qzo");
  ASSERT_FALSE(kept.empty());
  const std::string stranger = ">LATER_TAG\n\r7\n\r>LATER_BLOCK\n\r>BYTE\n\r3\n\rabc";
  std::string bytes;
  int inserted = 0;
  for (std::size_t at = 0; at < kept.size();) {
    std::size_t end = kept.find("\n\r", at);
    if (end == std::string::npos) end = kept.size() - 2;
    const std::string line = kept.substr(at, end - at);
    bytes += kept.substr(at, end + 2 - at);
    at = end + 2;
    const bool begin = line == ">SETTING" || line == ">A_BEGIN_ANIM" || line == ">MATLST" ||
                       line == ">LIGHT_MODE" || line.rfind(">BEGIN_OBJECT", 0) == 0 ||
                       line.rfind(">BEGIN_MAT", 0) == 0;
    // A light's mode line carries its value: the stranger goes after it.
    if (line == ">LIGHT_MODE") {
      end = kept.find("\n\r", at);
      bytes += kept.substr(at, end + 2 - at);
      at = end + 2;
    }
    if (begin) {
      bytes += stranger + "\n\r";
      ++inserted;
    }
  }
  EXPECT_GT(inserted, 10);
  Open(bytes);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Undated(Save("again.qzo")), kept));
}

// Every other value tag of every block left out (as a file of an older
// version, or one a user cut down, has it): what is read, written anew, is
// what the reader and writer made of the same file before their tags were
// tables.
TEST_F(KeptBytes, FilesWithTagsLeftOutReadAsBefore) {
  const std::string kept = Kept("rich_scene.qzo");
  ASSERT_FALSE(kept.empty());
  std::string thinned;
  int left = 0, out = 0;
  for (const TagUnit& unit : TagUnits(kept)) {
    const bool droppable = !unit.typedBlock && !Structural(unit.tag);
    if (droppable && (left + out) % 2 == 1) {
      ++out;
      continue;
    }
    if (droppable) ++left;
    thinned += unit.bytes;
  }
  EXPECT_GT(out, 200);
  Open(thinned);
  ASSERT_TRUE(LastProjectReadOk);
  const std::string written = Save("thinned-again.qzo");
  if (WritingReferences()) {
    PutFile(KeptPath("rich_scene_thinned.qzo"), written);
    return;
  }
  EXPECT_TRUE(SameBytes(Undated(written), Kept("rich_scene_thinned.qzo")));
}

// The project files of the render tests, written by earlier versions of
// the program, read and write as they did.
TEST_F(ProjectTest, OlderProjectFilesReadAndWriteAsBefore) {
  for (const char* name : {"scene.qzo", "caustic.qzo"}) {
    SCOPED_TRACE(name);
    const char* data = std::getenv("HV_TEST_DATA");
    const std::string old = FileBytes(std::string(data != nullptr ? data : HV_TEST_DATA) + "/render/" + name);
    ASSERT_FALSE(old.empty());
    Open(old);
    ASSERT_TRUE(LastProjectReadOk);
    const std::string written = Save(std::string("written-") + name);
    const std::string kept = std::string("render_") + name;
    if (WritingReferences()) {
      PutFile(KeptPath(kept), written);
      continue;
    }
    EXPECT_TRUE(SameBytes(Undated(written), Kept(kept)));
  }
}

}  // namespace
}  // namespace hv::testing
