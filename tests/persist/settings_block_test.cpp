// The render-settings block: a round trip of every value, what undo
// snapshots and merges leave alone, the zoom list, old tags and the
// ranges values from files are held to.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/evaluation.h"
#include "core/selection.h"
#include "environment/background.h"
#include "persist/project_blocks.h"
#include "persist/settings_block.h"
#include "persist/view_combos.h"
#include "project_fixture.h"
#include "block_io.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "ui/hooks.h"
#include "viewport/viewport_records.h"

namespace hv::testing {
namespace {

// The editor mode the settings block is told of.
int EditorMode = 1;

// Runs the block's writer and reader against the global settings: Write turns the globals into
// bytes, Read feeds bytes back into them, and Block frames hand-written lines so that a test
// controls exactly which tags are present. What governs a read (FileVersion, UndoMode,
// ReplaceScene, the editor mode) is global too, so tests change it freely and rely on TearDown to
// put it back.
class SettingsBlockTest : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    FileVersion = 12.01;
    // The lambda reads EditorMode when it is called, so a test changes the mode by assigning the
    // variable and need not install the hook again.
    UiHookTable.editorMode = [] { return EditorMode; };
  }
  void TearDown() override {
    FileVersion = 12.01;
    // The snapshot test leaves UndoMode at 255 and the merge test leaves ReplaceScene at 0;
    // without these two lines the next test would read under the wrong rules.
    UndoMode = 0;
    ReplaceScene = 255;
    CurrentFrame = 0;
    EditorMode = 1;
    UiHookTable.editorMode = nullptr;
    ProjectTest::TearDown();
  }
  static std::string Write(int mode = 1) {
    return WrittenBy([mode] { WriteSettingsBlock(mode); });
  }
  // The result shows where the reader stopped: the tests expect an empty string after a block made
  // by Write, ">EOF" after one made by Block, and ">BEGIN_OBJECT" where the end tag is absent.
  static std::string Read(const std::string& bytes) { return ReadBy(bytes, [] { ReadSettingsBlock(); }); }
  // A tag and its value are separate elements, as in {">ANM_START_FRAME", "9"}; a switch such as
  // ">SHADOW_ON" stands alone. Each line gets LF CR, in that order.
  static std::string Block(std::initializer_list<std::string> lines) {
    std::string bytes = FileLines({">SETTING"});
    for (const std::string& line : lines) bytes += line + "\n\r";
    return bytes + FileLines({">END_SETTING", ">EOF"});
  }
};

// Every value of the block away from its default and within its range.
void SetEveryValue(int focus) {
  CurrentObjectGroup = 3;
  // Must be an entry of the zoom list: a read snaps other scales up to the next entry, and the
  // second write would then differ from the first.
  ViewScale = 2;
  ViewCentre = {1.5, -2.5, 3.25};
  RenderWidth = 800;
  RenderHeight = 600;
  CoordMapping = 0.5;
  // Above the floor of 10000 that the range case below expects; a smaller number would come back
  // raised and break the byte comparison.
  MaxParticles3D = 20000;
  MaxParticles2D = 30000;
  RenderScanMode = 1;
  ShadowsOn = SoftShadowsOn = ReflectionOn = TransparencyOn = AntiAliasOn = 1;
  ReflectionDepth = 3;
  TransparencyDepth = 7;
  AntiAliasDepth = 4;
  AntiAliasThreshold = 0.125;
  FieldsInRenderWindowOn = FieldsInViewportOn = FieldDominance = 1;
  AlphaChannelOn = DepthChannelOn = AnimationChannelsOn = 1;
  PhotonMapOn = PhotonMapStatic = PhotonIlluminationOn = 1;
  CausticMapOn = 0;
  PhotonGatherCount = 500;
  CausticGatherCount = 60;
  VolumetricLightOn = 1;
  VolumetricShadowsOn = 1;
  VolumetricQuality = 60;
  DepthOfFieldOn = 1;
  DepthOfField = 1234;
  DepthOfFieldRange = 1.5;
  DepthOfFieldAnim = 1;
  DepthOfFieldObject = std::int16_t(focus);
  SparkleOn = 1;
  SparkleSize = 12;
  SparkleThreshold = 0.5;
  LensFlaresOn = ParticleSystemOn = SmoothShadingOn = HighlightsOn = TexturesOn = 1;
  ObjectHaloOn = RenderBonesOn = 1;
  ExtrudeBitmap = "profile.png";
  LastFrame = 90;
  CurrentFrame = 0;
  ReturnFrame = 17;
  RenderStartFrame = 5;
  RenderEndFrame = 60;
  FramesPerSecond = 30;
  MotionBlurOn = 1;
  MotionBlurFrames = 4;
  MotionBlurSteps = 3;
}

// Comparing the bytes of a second write covers each value the block carries, but a value the
// writer left out would slip through, so the important globals are checked one by one as well.
TEST_F(SettingsBlockTest, EveryValueReadsBackAndWritesTheSameBytes) {
  const int focus = AddTetra("focus", 0);
  SetEveryValue(focus);
  const std::string written = Write();
  // These differ from what SetEveryValue stored, so the matches below can only come from the bytes
  // read.
  ShadowsOn = 0;
  ReflectionDepth = 1;
  RenderWidth = 640;
  ViewScale = 1;
  ExtrudeBitmap = "test.tga";
  DepthOfFieldAnim = 0;
  LastFrame = 1;
  FramesPerSecond = 25;
  EXPECT_EQ(Read(written), "");
  EXPECT_EQ(Write(), written);
  EXPECT_EQ(ShadowsOn, 1);
  EXPECT_EQ(ReflectionDepth, 3);
  EXPECT_EQ(RenderWidth, 800);
  EXPECT_DOUBLE_EQ(ViewScale, 2);
  EXPECT_EQ(ZoomComboSelection, 10);
  // The selection counts from 0 and the group from 1: group 3 gives 2, and the capped group 8
  // further down gives 7.
  EXPECT_EQ(SetComboSelection, 2);
  EXPECT_EQ(ExtrudeBitmap, "profile.png");
  // The file holds the object's saved number, not its scene index, so the value read is compared
  // with the mapped number.
  EXPECT_EQ(DepthOfFieldObject, MapObjectToSavedNumber(1, focus));
  EXPECT_EQ(LastFrame, 90);
  EXPECT_EQ(ReturnFrame, 17);
  EXPECT_EQ(FramesPerSecond, 30);
  EXPECT_EQ(VolumetricQuality, 60);
}

// UndoMode is 255 during both the write and the read. The reader has to know of it too: in an
// ordinary replacing read a missing switch means off, which would clear ShadowsOn here.
TEST_F(SettingsBlockTest, SnapshotsCarryNoRenderSettingAndTheirReadResetsNone) {
  SetEveryValue(0);
  SelectionMode = 2;
  UndoMode = 255;
  const std::string snapshot = Write();
  for (const char* tag : {">WINDOW_SCALE", ">RESOLUTION", ">PROSCAN", ">SHADOW_ON", ">EXTRUDE_BITMAP"})
    EXPECT_EQ(snapshot.find(tag), std::string::npos) << tag;
  EXPECT_NE(snapshot.find(">UOSELM\r2\r"), std::string::npos);
  RenderWidth = 1024;
  ShadowsOn = 1;
  ReflectionDepth = 9;
  LastFrame = 3;
  FramesPerSecond = 12;
  Read(snapshot);
  EXPECT_EQ(RenderWidth, 1024);
  EXPECT_EQ(ShadowsOn, 1);
  EXPECT_EQ(ReflectionDepth, 9);
  EXPECT_EQ(LastFrame, 90);       // the animation range is read from the snapshot
  EXPECT_EQ(FramesPerSecond, 30);
  // The selection mode of the snapshot arrives in FileSelectionMode, apart from the SelectionMode
  // it was written from.
  EXPECT_EQ(FileSelectionMode, 2);
}

// The merge still has to consume the whole block, which the returned ">EOF" proves; otherwise
// whatever follows would be read out of step.
TEST_F(SettingsBlockTest, AMergeChangesNoSetting) {
  ShadowsOn = 0;
  RenderStartFrame = 4;
  RenderWidth = 640;
  ReplaceScene = 0;
  EXPECT_EQ(Read(Block({">SHADOW_ON", ">ANM_START_FRAME", "9", ">RESOLUTION", "100;100"})), ">EOF");
  EXPECT_EQ(ShadowsOn, 0);
  EXPECT_EQ(RenderStartFrame, 4);
  EXPECT_EQ(RenderWidth, 640);
}

// Settings carry over from one case to the next except for the few the loop resets, so a case
// whose check depends on an earlier value must set it in its before function.
TEST_F(SettingsBlockTest, ValuesOfReplacingReads) {
  struct Case {
    const char* name;
    double version;
    // The list does not own its strings. Their arrays live as long as the local cases array, so a
    // Case must not be copied to anything that outlives this test.
    std::initializer_list<std::string> lines;
    std::function<void()> before;
    // Called without a test for null, unlike before, so each case has to supply it.
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a missing switch is off", 12.01, {}, [] { ShadowsOn = 1; }, [] { EXPECT_EQ(ShadowsOn, 0); }},
      {"zoom snaps up to the list", 12.01, {">WINDOW_SCALE", "0.33"}, nullptr,
       [] {
         EXPECT_DOUBLE_EQ(ViewScale, 0.5);  // past 25 %, onto 50 %
         EXPECT_EQ(ZoomComboSelection, 7);
       }},
      {"zoom above every entry", 12.01, {">WINDOW_SCALE", "99"}, nullptr,
       [] {
         EXPECT_DOUBLE_EQ(ViewScale, 40);
         EXPECT_EQ(ZoomComboSelection, 18);
       }},
      {"frames of at least 1", 12.01, {">ANM_START_FRAME", "0", ">ANM_END_FRAME", "-4", ">ANM_FRAME_NO", "0"},
       nullptr,
       [] {
         EXPECT_EQ(RenderStartFrame, 1);
         EXPECT_EQ(RenderEndFrame, 1);
         EXPECT_EQ(LastFrame, 1);
       }},
      {"volumetric shadows before 11.08", 11.07, {}, [] { VolumetricShadowsOn = 0; },
       [] { EXPECT_EQ(VolumetricShadowsOn, 1); }},
      {"volumetric shadows kept from 11.08", 11.08, {}, [] { VolumetricShadowsOn = 0; },
       [] { EXPECT_EQ(VolumetricShadowsOn, 0); }},
      {"old iteration count of 50", 11.0, {">VOLUMETRICSPOTLIGHT_ITERATION", "50"}, nullptr,
       [] { EXPECT_EQ(VolumetricQuality, 80); }},
      {"old iteration count of 120", 11.0, {">VOLUMETRICSPOTLIGHT_ITERATION", "120",
                                            ">VOLUMETRICSPOTLIGHT_REFLECTION", "0.75"},
       nullptr,
       [] {
         // Together with the case above this fits a floor of 80 for old files: 50 is raised to 80,
         // while 120 passes unchanged.
         EXPECT_EQ(VolumetricQuality, 120);
         EXPECT_DOUBLE_EQ(VolumetricReflection, 0.75);
       }},
      {"star field of old files", 10.0, {">STARFIELD_ON"},
       [] { BackgroundSettings.StarsOn = 0; }, [] { EXPECT_EQ(BackgroundSettings.StarsOn, 1); }},
      {"star field cleared before 10.03", 10.0, {}, [] { BackgroundSettings.StarsOn = 1; },
       [] { EXPECT_EQ(BackgroundSettings.StarsOn, 0); }},
      {"view centre clears the pending move", 12.01, {">WINDOW_POSITION", "1;2;3"},
       [] {
         PendingOffset = {4, 5, 6};
         EditorMode = 2;
       },
       [] {
         EXPECT_EQ(PendingOffset, (std::array<double, 3>{0, 0, 0}));
         EXPECT_DOUBLE_EQ(ViewCentre[2], 3);
         EXPECT_EQ(ViewCentreFieldsRequest, 3);
       }},
      {"the view centre fields are the modelling mode's only", 12.01, {">WINDOW_POSITION", "1;2;3"},
       [] { EditorMode = 1; }, [] { EXPECT_EQ(ViewCentreFieldsRequest, 0); }},
      {"no mode told of asks for no fields", 12.01, {">WINDOW_POSITION", "1;2;3"},
       [] { UiHookTable.editorMode = nullptr; },
       [] {
         EXPECT_EQ(ViewCentreFieldsRequest, 0);
         // SetUp ran once for the whole table and the loop restores only EditorMode, so the hook
         // must be put back here for the cases that follow.
         UiHookTable.editorMode = [] { return EditorMode; };
       }},
      {"ranges that size, index or divide", 12.01,
       {">RESOLUTION", "0;50000", ">REFLECTION_DEPTH", "100", ">TRANSPARENT_DEPTH", "0", ">ANTIALIAS_DEPTH",
        "0", ">OBJECT_GROUP", "9", ">ANM_FRAMESPERSECOND", "0", ">ANM_MOTIONBLUR_FRAMES", "50",
        ">ANM_MOTIONBLUR_INBETWEENS", "-1", ">COORDMAPPING", "0", ">PTLFMAX", "5", ">PTL2DMAX", "999999999",
        ">PHMAPPOOLNO", "0", ">CPHMAPPOOLNO", "90000", ">VSQ", "0", ">FIELDDOM", "7"},
       nullptr,
       [] {
         EXPECT_EQ(RenderWidth, 32);
         EXPECT_EQ(RenderHeight, 12000);
         EXPECT_EQ(ReflectionDepth, 25);
         EXPECT_EQ(TransparencyDepth, 1);
         // Not a plain lower limit of 1: 0 becomes 1, yet the last case expects -1 to be kept.
         EXPECT_EQ(AntiAliasDepth, 1);
         EXPECT_EQ(CurrentObjectGroup, 8);
         EXPECT_EQ(SetComboSelection, 7);
         EXPECT_EQ(FramesPerSecond, 1);
         EXPECT_EQ(MotionBlurFrames, 10);
         EXPECT_EQ(MotionBlurSteps, 0);
         EXPECT_DOUBLE_EQ(CoordMapping, 0.001);
         EXPECT_EQ(MaxParticles3D, 10000);
         EXPECT_EQ(MaxParticles2D, 10000000);
         EXPECT_EQ(PhotonGatherCount, 5);
         EXPECT_EQ(CausticGatherCount, 5000);
         EXPECT_EQ(VolumetricQuality, 1);
         EXPECT_EQ(FieldDominance, 1);
       }},
      {"the coarse preview depth", 12.01, {">ANTIALIAS_DEPTH", "-1"}, nullptr,
       [] { EXPECT_EQ(AntiAliasDepth, -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileVersion = c.version;
    // An earlier case leaves 3 here, which would fail the cases that expect no request.
    ViewCentreFieldsRequest = 0;
    if (c.before) c.before();
    EXPECT_EQ(Read(Block(c.lines)), ">EOF");
    c.check();
    EditorMode = 1;
  }
}

TEST_F(SettingsBlockTest, AnUnsavedFocusObjectWritesNeitherFocusTag) {
  const int focus = AddTetra("focus", 0);
  DepthOfFieldAnim = 1;
  DepthOfFieldObject = std::int16_t(focus);
  // With nothing in the saved list the focus object has no number to be written under, so both
  // tags must be dropped, even though the animation switch is on.
  SavedObjects = {0};
  SavedObjectCount = 0;
  const std::string written = Write(2);
  EXPECT_EQ(written.find(">DEPTH_OF_FOCUS_ANIM_ON"), std::string::npos);
  EXPECT_EQ(written.find(">DEPTH_OF_FOCUS_OBJECT"), std::string::npos);
  // Ties the tag to the mapping itself: in mode 1 it is present exactly when the object has a
  // nonzero saved number.
  EXPECT_EQ(Write(1).find(">DEPTH_OF_FOCUS_ANIM_ON") != std::string::npos, MapObjectToSavedNumber(1, focus) != 0);
}

// The object tag is handed back rather than swallowed, so the caller can go on with that object,
// and the switch read before it still counts.
TEST_F(SettingsBlockTest, ABlockWithoutItsEndTagEndsAtTheFirstObject) {
  const std::string bytes = FileLines({">SETTING", ">SHADOW_ON", ">BEGIN_OBJECT", ">NAME", "cube", ">EOF"});
  EXPECT_EQ(Read(bytes), ">BEGIN_OBJECT");
  EXPECT_EQ(ShadowsOn, 1);
}

// Both slash and backslash end a folder part. Where no usable name remains, as with ".." or
// "dir/", the result is test.tga.
TEST_F(SettingsBlockTest, BackgroundPictureNameLosesItsFolder) {
  const struct {
    const char* stored;
    const char* taken;
  } cases[] = {{"wood.tga", "wood.tga"}, {"../../etc/passwd", "passwd"}, {"/tmp/x.bmp", "x.bmp"},
               {"C:\\pics\\a.png", "a.png"}, {"..", "test.tga"}, {"dir/", "test.tga"}};
  for (const auto& c : cases) {
    ExtrudeBitmap = "test.tga";
    Read(Block({">EXTRUDE_BITMAP", c.stored}));
    EXPECT_EQ(ExtrudeBitmap, c.taken) << c.stored;
  }
}

}  // namespace
}  // namespace hv::testing
