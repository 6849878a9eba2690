// The environment editors: the background editor's value rules (ranges,
// wrapping, the density scale, the height pairs, keys, preview and noise
// requests), its page commands and the dialog driven through its commands;
// the colour maps' stop edits; the ground plane and the fire; the preview
// render putting everything back. The colour-map editor's own dialog is
// tests/editors/colour_map/.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../../app/frame_support.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/requests.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "editors/background/background_values.h"
#include "editors/light/light_editor.h"
#include "editors/background/background_editor.h"
#include "generators/environment_objects.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "editors/background/preset_browser.h"
#include "persist/background_presets.h"
#include "persist/project_library.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "render/preview_render.h"
#include "render/render_settings.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

// Checks how edits to the background, lights and colour maps change the scene's global records, so
// these records are the state the tests share. The fixture rebuilds a default scene before a test
// and clears the change, preview and noise flags, so a flag found set afterwards comes from the
// test's own edits. Value tests send a gadget number and a number through Apply and read the
// result back from the records or from the gadget's shown text. Dialog tests open an editor, send
// it command numbers while it is up, and compare the undo count once it has closed.
class EnvironmentEditorTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The cast comes before the shift because 1 << 31 does not fit a 32-bit int; the override is 2
    // GiB.
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    test::ResetUndoAndScene();
    CreateDefaultSceneObjects();
    SceneModified = 0;
    CurrentFrame = 0;
    PreviewRefreshPending = NoiseRebuildRequest = 0;
    SceneModified = 0;
  }
  // The hook and the quiet flag are globals that outlive a test. They are cleared here so that a
  // test which set QuietObjectCreation to 255 does not pass it on to the next one.
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    QuietObjectCreation = 0;
    FrameTest::TearDown();
  }
  // Object numbers start at 1 while this index starts at 0. With BackgroundObject at 0 the cast
  // would wrap to a huge index, so tests that count keys need a scene with a background object.
  static int BackgroundKeys() { return KeyCount[3][std::size_t(BackgroundObject - 1)]; }
  // Clears the preview flag first, so that its value afterwards tells about this one edit.
  // NoiseRebuildRequest is left alone and gathers over several calls.
  static void Apply(int id, double number) {
    PreviewRefreshPending = 0;
    ApplyBackgroundValue(id, number);
  }
};

TEST_F(EnvironmentEditorTest, FieldsAreHeldToTheirRangesAndShownCorrected) {
  ASSERT_GT(BackgroundObject, 0);
  CloudsOn = 1;
  struct Case {
    int id;
    double typed;
    double stored;
    const char* shown;
  };
  // Returns a copy of the layer that is current at the time of the call, so it has to be called
  // after the edits it checks.
  const auto layer = [] { return CloudLayers[std::size_t(CloudLayerCurrent)]; };
  // The numbers are typed far outside or just beside the limits. For 289 the typed 1.9 has the
  // whole part 1, which is lifted to the lower limit 2, and 7 is cut to 5. The text is compared
  // too, because the field must show the corrected number and not the typed one.
  const Case cases[] = {
      {61, 7, 1, "1.00"},        // cloud height
      {78, -3, 0, "0.00"},       // transparency
      {289, 1.9, 2, "2"},        // turbulence iterations: the whole part
      {289, 7, 5, "5"},
      {201, 0, 1, "1"},          // stripe width
      {203, 1e9, WorldHalfLimit, "8388608"},
      {197, 0, 0.1, "0.1"},      // rainbow height, one decimal
      {207, 200000, 100000, "100000"},
      {207, -5, 0, "0"},
      {245, 0, 1, "1"},          // star class count
      {245, 1.4, 1, "1"},
      {245, 123456, 99999, "99999"},
  };
  for (const Case& c : cases) {
    Apply(c.id, c.typed);
    const BackgroundValueRow* row = BackgroundRowOf(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_DOUBLE_EQ(ShownBackgroundValue(*row), c.stored) << c.id;
    EXPECT_EQ(BackgroundValueText(*row), c.shown) << c.id;
  }
  // Reads the records directly, so the correction is known to reach the stored value and not just
  // the text. These are the results of the last stripe width case and the last star count case.
  EXPECT_DOUBLE_EQ(layer().StripeWidth, 1);
  EXPECT_EQ(StarClasses[0].Count, 99999);
}

TEST_F(EnvironmentEditorTest, SlidersAreTakenAsTheyComeRoundedWhereTheRowSays) {
  CloudsOn = 1;
  // Layer values go to the current layer, and the checks below read layer 0.
  CloudLayerCurrent = 0;
  auto& b = BackgroundSettings;
  Apply(60, 0.333);  // the cloud height's slider: as it comes
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 0.333);
  // Here only the text is rounded: 0.333 stays stored in full and is shown as 0.33.
  EXPECT_EQ(BackgroundValueText(*BackgroundRowOf(60)), "0.33");
  Apply(282, 0.456);  // the texture's randomness: to two decimals
  EXPECT_FLOAT_EQ(b.ColourRangeTextureRandom, 0.46f);
  Apply(288, 3.6);  // the iterations' slider rounds, its field takes the whole part
  EXPECT_EQ(b.ColourRangeTextureIterations, 4);
  Apply(289, 3.6);
  EXPECT_EQ(b.ColourRangeTextureIterations, 3);
  EXPECT_EQ(BackgroundValueText(*BackgroundRowOf(289)), "3");
  // 2.5 lies halfway between 2 and 3 and goes to the even 2; rounding halves upwards would give 3.
  Apply(201, 2.5);  // a whole field rounds to the even neighbour
  EXPECT_DOUBLE_EQ(CloudLayers[0].StripeWidth, 2);
  Apply(86, 0.12345);  // three decimals
  EXPECT_EQ(BackgroundValueText(*BackgroundRowOf(86)), "0.123");
}

TEST_F(EnvironmentEditorTest, DensityIsShownOnItsOwnScaleAndAnglesWrap) {
  CloudsOn = 1;
  CloudLayerCurrent = 0;
  // The shown density is not the stored one. A typed 0 ends at the stored 0.5, shown as 0.01, and
  // the slider's 1 ends at 5, shown as 1.00.
  Apply(76, 0);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudDensity, 0.5);
  EXPECT_EQ(BackgroundValueText(*BackgroundRowOf(76)), "0.01");
  Apply(75, 1);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudDensity, 5);
  EXPECT_EQ(BackgroundValueText(*BackgroundRowOf(76)), "1.00");
  // Angles end up above -180 and up to 180 inclusive: 200 - 360 gives -160, 540 - 360 gives 180,
  // and -180 itself becomes 180, so one direction has one stored number.
  const std::pair<double, double> angles[] = {{200, -160}, {180, 180}, {-180, 180}, {540, 180}, {360, 0}};
  for (auto [typed, stored] : angles) {
    Apply(41, typed);
    EXPECT_DOUBLE_EQ(CloudLayers[0].CloudDirection, stored) << typed;
    Apply(11, typed);
    EXPECT_DOUBLE_EQ(BackgroundGradientAngle, stored) << typed;
  }
}

TEST_F(EnvironmentEditorTest, HeightPairsKeepTheLowerHeightBelowTheUpper) {
  auto& b = BackgroundSettings;
  b.AerialFogHeight = 200;
  b.AerialFogGroundHeight = 80;
  // The edited height wins and its partner gives way: with the ground height at 80, an upper
  // height of 50 pushes it down to 49, one unit below.
  Apply(135, 50);
  EXPECT_DOUBLE_EQ(b.AerialFogHeight, 50);
  EXPECT_DOUBLE_EQ(b.AerialFogGroundHeight, 49);
  b.AerialFogHeight = 100;
  // Edited from the other side, the ground height is the one held back: 100 against an upper
  // height of 100 becomes 99.
  Apply(134, 100);
  EXPECT_DOUBLE_EQ(b.AerialFogGroundHeight, 99);
  // The lowest point: nothing but lights and the background gives 0.
  b.AerialFogHeight = 500;
  // The command takes the lowest scene level as the ground height. The upper height was raised to
  // 500 first so that the one-unit gap does not affect the result.
  ApplyBackgroundCommand(92);
  EXPECT_DOUBLE_EQ(b.AerialFogGroundHeight, 0);
  QuietObjectCreation = 255;
  CreateAnalyticSphere(40);
  ASSERT_NEAR(ObjectBox[ObjectCount][2], -40, 1e-9);
  ApplyBackgroundCommand(92);
  EXPECT_DOUBLE_EQ(b.AerialFogGroundHeight, -40);
  // Now the lowest level equals the upper height, so the gap rule applies to the command as well
  // and -40 becomes -41.
  b.AerialFogHeight = -40;
  ApplyBackgroundCommand(92);
  EXPECT_DOUBLE_EQ(b.AerialFogGroundHeight, -41);
  // A hidden object does not count.
  ObjectShownInGroup[ObjectCount][CurrentObjectGroup] = 0;
  EXPECT_DOUBLE_EQ(LowestSceneLevel(), 0);
}

TEST_F(EnvironmentEditorTest, PreviewAndNoiseAreRequestedOnlyUnderTheirConditions) {
  auto& b = BackgroundSettings;
  CloudsOn = 1;
  CloudLayers[0].CloudMovementOn = 0;
  struct Case {
    int id;
    double number;
    bool preview;
  };
  // Fog shading is the one fog switch left off, and precipitation and wind are on. A missing
  // preview for 170 or 218 is then due to the condition named in the table and not to some other
  // switch.
  b.FogShadeOn = 0;
  b.GroundFogOn = 1;
  b.GroundFogVolumeOn = 1;
  b.PrecipitationOn = 1;
  b.WindForce = 0.5;
  const Case cases[] = {
      {86, 0.5, false},   // velocity with movement off
      {61, 0.3, true},    // height with clouds on
      {170, 0.6, false},  // fog diffusion with fog shading off
      {218, 0, false},    // wind factor set to 0
      {267, 0.9, false},  // star velocity never
      {264, 1, false},    // star movement never
  };
  for (const Case& c : cases) {
    Apply(c.id, c.number);
    EXPECT_EQ(PreviewRefreshPending != 0, c.preview) << c.id;
  }
  CloudsOn = 0;
  Apply(61, 0.9);
  EXPECT_EQ(PreviewRefreshPending, 0);
  // Apply does not clear this flag, so the zero covers all the edits made so far in this test.
  EXPECT_EQ(NoiseRebuildRequest, 0);
  // The random value asks for new noise even though the clouds are off at this point.
  Apply(59, 0.5);
  EXPECT_NE(NoiseRebuildRequest, 0);
  EXPECT_NE(SceneModified, 0);
}

TEST_F(EnvironmentEditorTest, KeyedValuesAddKeysAtTheFrameAndUnkeyedOnesDoNot) {
  ASSERT_GT(BackgroundObject, 0);
  // The count is compared with its starting value, so the test does not depend on how many keys
  // the default background begins with.
  const int keys = BackgroundKeys();
  CurrentFrame = 30;
  Apply(59, 0.42);  // random value: not keyed
  EXPECT_EQ(BackgroundKeys(), keys);
  Apply(61, 0.42);  // height: keyed
  EXPECT_EQ(BackgroundKeys(), keys + 1);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 0.42);
}

TEST_F(EnvironmentEditorTest, PageCommandsPresetsStarsAndNightSky) {
  auto& b = BackgroundSettings;
  b.PrecipitationOn = 0;
  PreviewRefreshPending = 0;
  // The preset fills in type, count and T but leaves precipitation switched off. Nothing visible
  // changes, so the page is rebuilt without asking for a preview.
  BackgroundEditResult r = ApplyBackgroundCommand(231);
  EXPECT_TRUE(r.RebuildPage);
  EXPECT_FALSE(r.Preview);
  EXPECT_EQ(b.PrecipitationType, 1);
  EXPECT_EQ(b.PrecipitationCount, 25000);
  EXPECT_DOUBLE_EQ(b.PrecipitationT, 0.2);
  EXPECT_EQ(b.PrecipitationOn, 0);
  StarClasses[2].On = 1;
  ApplyBackgroundCommand(252);
  EXPECT_EQ(StarClasses[2].On, 0);
  ApplyBackgroundCommand(252);
  EXPECT_EQ(StarClasses[2].On, 1);
  // The night sky blackens the colour map of every key.
  CurrentFrame = 20;
  Apply(61, 0.5);
  ASSERT_GE(BackgroundKeys(), 1);
  r = ApplyBackgroundCommand(274);
  EXPECT_TRUE(r.Preview);
  EXPECT_EQ(BackgroundMode, 1);
  EXPECT_EQ(CloudsOn, 0);
  // The upper bound is included because slot 0 is checked along with the keys. Byte 0 is the
  // number of stops and byte 1 the first stop's red, so 1 and 0 mean a single stop without red.
  for (int key = 0; key <= BackgroundKeys(); ++key) {
    EXPECT_EQ(KeyBackgroundBytes(0, key), 1);
    EXPECT_EQ(KeyBackgroundBytes(1, key), 0);
  }
}

TEST_F(EnvironmentEditorTest, ColourStopEdits) {
  // A map holds four bytes per stop: position, red, green, blue. The first stop's position byte
  // holds the number of stops instead. Stop 2 therefore starts at byte 4 and its red is byte 5.
  ColorMap map = MakeColorMap({{0, 0, 0, 0}, {100, 255, 255, 255}});
  ASSERT_TRUE(InsertColorStop(map, 0.5, 10, 20, 30, 30));
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(ColorStopPosition(map, 2), 50);
  EXPECT_EQ(map[5], 10);
  EXPECT_EQ(ColorStopPosition(map, 3), 100);
  // Stops are numbered from 1, which leaves 0 to say that no stop lies at the cursor.
  EXPECT_EQ(ColorStopAtCursor(map, 0.5), 2);
  EXPECT_EQ(ColorStopAtCursor(map, 0.3), 0);
  // The eleventh stop of a light's map is refused.
  ColorMap light{};
  light[0] = 10;
  // Starts at stop 2 because byte 0 already holds the count. The positions run 20, 30 up to 100,
  // so the 5 tried below is free and only the number of stops can cause the refusal.
  for (int k = 2; k <= 10; ++k) light[std::size_t(4 * (k - 1))] = std::uint8_t(k * 10);
  const ColorMap before = light;
  EXPECT_FALSE(InsertColorStop(light, 0.05, 1, 1, 1, ObjectColourMapMaxStops));
  EXPECT_EQ(light, before);
  // Stop 2 of (0, 40, 60) moves only strictly between its neighbours; the
  // last stop can reach 100.
  ColorMap three = MakeColorMap({{0, 0, 0, 0}, {40, 1, 1, 1}, {60, 2, 2, 2}});
  // 0.6 is position 60, exactly that of stop 3, and 0 is that of stop 1; 0.59 gives 59, the last
  // free place below stop 3.
  EXPECT_FALSE(MoveColorStop(three, 2, 0.6));
  EXPECT_FALSE(MoveColorStop(three, 2, 0));
  EXPECT_TRUE(MoveColorStop(three, 2, 0.59));
  EXPECT_TRUE(MoveColorStop(three, 3, 1.0));
  EXPECT_EQ(ColorStopPosition(three, 3), 100);
  // The first stop cannot move, since its position byte is taken by the count.
  EXPECT_FALSE(MoveColorStop(three, 1, 0.2));
  // Removing stop 3 of 4 zeroes bytes 12..15 and puts the cursor on stop 2.
  ColorMap four = MakeColorMap({{0, 9, 9, 9}, {25, 1, 1, 1}, {50, 2, 2, 2}, {75, 3, 3, 3}});
  double cursor = 0.5;
  // The stop at 75 slides from slot 4 into slot 3, and the freed slot is zeroed. The cursor goes
  // to the stop before the removed one, at 25, which is 0.25.
  ASSERT_TRUE(RemoveColorStop(four, 3, cursor));
  EXPECT_EQ(four[0], 3);
  EXPECT_DOUBLE_EQ(cursor, 0.25);
  EXPECT_EQ(ColorStopPosition(four, 3), 75);
  for (std::size_t b = 12; b < 16; ++b) EXPECT_EQ(four[b], 0);
  ColorMap one = MakeColorMap({{0, 5, 5, 5}});
  // A map keeps at least one stop.
  EXPECT_FALSE(RemoveColorStop(one, 1, cursor));
}

TEST_F(EnvironmentEditorTest, GroundPlaneSitsUnderTheLowestObject) {
  QuietObjectCreation = 255;
  CreateAnalyticSphere(50);
  EXPECT_DOUBLE_EQ(LowestSceneLevel(), -50);
  // MakeGroundPlane takes no arguments, so the level has to be in this global before the call.
  GridPlaneLevel = LowestSceneLevel();
  const int before = ObjectCount;
  ASSERT_TRUE(MakeGroundPlane());
  ASSERT_EQ(ObjectCount, before + 1);
  EXPECT_EQ(ObjectKind[ObjectCount], KindGridPlane);
  // Tests for a prefix, so a number added to make the name unique is accepted.
  EXPECT_EQ(ObjectName[ObjectCount].rfind("PLANE", 0), 0u);
  EXPECT_NEAR(ObjectBox[ObjectCount][2], -50, 1e-9);
  EXPECT_NEAR(ObjectBox[ObjectCount][3], -50, 1e-9);
}

TEST_F(EnvironmentEditorTest, FireIsACylinderWithItsLampAsChild) {
  const int lamp = MakeFireObjects(20, 100);
  ASSERT_GT(lamp, 0);
  // The function returns the lamp's number; the cylinder is created just before it and so has the
  // number below.
  const int cylinder = lamp - 1;
  EXPECT_EQ(ObjectName[cylinder], "FIRE");
  EXPECT_EQ(ObjectName[lamp], "FIRE_LAMP");
  EXPECT_EQ(LightMode[lamp], LightLamp);
  EXPECT_EQ(LightRecords[lamp].LightRadius, 10);
  EXPECT_EQ(LightRecords[lamp].HaloRadius, 80);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(ObjectAxisFrame[lamp][6][std::size_t(k)], ObjectAxisFrame[cylinder][6][std::size_t(k)], 1e-9);
  // The lamp is the last tree entry and lies one level deeper than the cylinder before it, which
  // makes it the cylinder's child.
  EXPECT_EQ(ObjectTreeDepth[0][std::size_t(ObjectCount)], ObjectTreeDepth[0][std::size_t(ObjectCount - 1)] + 1);
  // A second fire gets a number in its name because FIRE is taken. Its glow radius is 1 although
  // the first argument is 999.99, so that argument alone does not set the radius.
  const int second = MakeFireObjects(999.99, 1);
  ASSERT_GT(second, 0);
  EXPECT_EQ(ObjectName[second - 1], "FIRE1");
  EXPECT_EQ(LightRecords[second].LightRadius, 1);
}

TEST_F(EnvironmentEditorTest, PreviewRenderShowsTheSkyAndPutsEverythingBack) {
  ASSERT_GT(BackgroundObject, 0);
  ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] = 1;
  QuietObjectCreation = 255;
  CreateAnalyticSphere(50);
  // Copies taken before the render, to be compared exactly afterwards: the settings must come back
  // as the same numbers, not merely close ones.
  const auto width = RenderWidth, height = RenderHeight;
  const auto shadows = ShadowsOn, aa = AntiAliasOn;
  const double zoom = CameraZoom, angle = CameraAngle1;
  const Coords3 camera = ObjectCentreDisplay[CurrentCamera];
  std::vector<std::uint8_t> image;
  SkyPreviewMode = 0;
  BackgroundMode = 0;  // the colour range, which the tracer draws itself
  ASSERT_TRUE(RenderBackgroundPreviewImage(120, 90, image));
  ASSERT_EQ(image.size(), std::size_t(120 * 90 * 3));
  long sum = 0;
  for (std::uint8_t v : image) sum += v;
  // Only tells that the picture is not wholly black; the colours themselves are not checked.
  EXPECT_GT(sum, 0);
  EXPECT_EQ(RenderWidth, width);
  EXPECT_EQ(RenderHeight, height);
  EXPECT_EQ(ShadowsOn, shadows);
  EXPECT_EQ(AntiAliasOn, aa);
  EXPECT_EQ(CameraZoom, zoom);
  EXPECT_EQ(CameraAngle1, angle);
  EXPECT_EQ(ObjectCentreDisplay[CurrentCamera], camera);
  EXPECT_EQ(ObjectShownInGroup[ObjectCount][CurrentObjectGroup], 1);
}

TEST_F(EnvironmentEditorTest, BackgroundEditorPagesAndOneUndoStep) {
  ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] = 1;
  AutoPreview = 0;
  BackgroundMode = 2;
  CloudsOn = 1;
  const int steps = UndoCount;
  // Every page builds; nothing changed: no step.
  test::WithDialogIn(DialogHostWindow, [] { ShowBackgroundEditor(); }, [] {
    // Tab 124 comes last because it leads to page 0, which the next line checks.
    for (int tab : {125, 126, 127, 131, 205, 208, 124}) EXPECT_TRUE(HandleBackgroundEditorCommand(tab));
    EXPECT_EQ(BackgroundPage, 0);
  });
  EXPECT_EQ(UndoCount, steps);
  EXPECT_EQ(CurrentDialogId, 0);
  // A typed value and a new layer: one step.
  test::WithDialogIn(DialogHostWindow, [] { ShowBackgroundEditor(); }, [] {
    HandleBackgroundEditorCommand(125);
    // The command reads the typed number from this global, so it must be set before the call.
    GadgetResultNumber = 0.66;
    HandleBackgroundEditorCommand(61);
    // The new layer becomes the current one. The height is typed before it is added and so lands
    // on layer 0; in the other order it would go to layer 1.
    HandleBackgroundEditorCommand(55);
  });
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 0.66);
  EXPECT_EQ(CloudLayerLast, 1);
  EXPECT_EQ(CloudLayerCurrent, 1);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[52]);
}

TEST_F(EnvironmentEditorTest, PresetPanelSavesLoadsAndDeletesPresets) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hv-preset-panel";
  // Removes what an interrupted run may have left, since the counts below expect an empty folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  LibraryBrowsers[LibraryBackgrounds].Folder = folder.string() + "/";
  BackgroundSubFolder.clear();
  BackgroundBrowser = ThumbnailBrowserRecord{};
  ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] = 1;
  AutoPreview = 0;
  BackgroundMode = 2;
  CloudsOn = 1;
  script.dialogPath = (folder / "Dusk.qzs").string();
  script.questionAnswer = AnswerYes;
  test::WithDialogIn(DialogHostWindow, [] { ShowBackgroundEditor(); }, [&] {
    // The grid takes the rows that fit in the panel's height.
    EXPECT_GE(BackgroundBrowser.Rows, 4);
    HandleBackgroundEditorCommand(65);  // save as
    // Inside the lambda a failed ASSERT leaves only the lambda, so the folder is still removed at
    // the end of the test.
    ASSERT_TRUE(std::filesystem::exists(folder / "Dusk.qzs"));
    EXPECT_EQ(BackgroundBrowser.Count, 1);
    EXPECT_EQ(BackgroundPresetName, "Dusk");
    // Changed after saving, so that the 1 found after loading can only come from the file.
    CloudsOn = 0;
    HandleBackgroundEditorCommand(66);  // load
    EXPECT_EQ(CloudsOn, 1);
    HandleBackgroundEditorCommand(67);  // delete, answered yes
    EXPECT_FALSE(std::filesystem::exists(folder / "Dusk.qzs"));
    EXPECT_EQ(BackgroundBrowser.Count, 0);
    // The selection stays at 1 even when the list is empty, so Selected alone does not prove that
    // there is a preset.
    EXPECT_EQ(BackgroundBrowser.Selected, 1);
  });
  std::filesystem::remove_all(folder);
}

TEST_F(EnvironmentEditorTest, LightEditorEditsTheCurrentLightAsOneStep) {
  int parallel = 0;
  // The light list is counted from 1. With several parallel lights the last one is taken.
  for (int n = 1; n <= RenderLightCount; ++n)
    if (LightMode[RenderLightList[std::size_t(n)]] == LightParallel) parallel = RenderLightList[std::size_t(n)];
  ASSERT_GT(parallel, 0);
  CurrentLight = std::int16_t(parallel);
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = parallel;  // the editor opens on the active light
  AutoPreview = 0;
  const int steps = UndoCount;
  test::WithDialogIn(DialogHostWindow, [] { ShowLightEditor(); }, [] {
    GadgetResultNumber = 450;  // wrapped into -180..180
    HandleLightEditorCommand(61);
    GadgetResultNumber = 0;    // the glow radius never goes below 1
    HandleLightEditorCommand(23);
  });
  // 450 - 360 gives 90.
  EXPECT_DOUBLE_EQ(LightObjectReals[parallel][LightAngle1], 90);
  EXPECT_NEAR(LightDirection[parallel][1], 1, 1e-9);  // straight up
  EXPECT_EQ(LightRecords[parallel].LightRadius, 1);
  // Two edits in one session of the dialog make a single undo step.
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[55]);
}

TEST_F(EnvironmentEditorTest, TheVisibilityBoxHidesAndShowsTheLightInTheGroup) {
  int lamp = 0;
  for (int n = 1; n <= RenderLightCount; ++n)
    if (LightMode[RenderLightList[std::size_t(n)]] != LightAmbient) lamp = RenderLightList[std::size_t(n)];
  ASSERT_GT(lamp, 0);
  CurrentLight = std::int16_t(lamp);
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = lamp;
  AutoPreview = 0;
  // References, not copies, so the checks inside the dialog see the group's flags as they stand
  // after each command.
  auto& shown = ObjectShownInGroup[std::size_t(lamp)][std::size_t(CurrentObjectGroup)];
  auto& selected = ObjectSelectedInGroup[std::size_t(lamp)][std::size_t(CurrentObjectGroup)];
  shown = 1;
  selected = 1;
  const int steps = UndoCount;
  test::WithDialogIn(DialogHostWindow, [] { ShowLightEditor(); }, [&] {
    HandleLightEditorCommand(0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(selected, 0);  // hiding deselects
    HandleLightEditorCommand(0);
    EXPECT_EQ(shown, 1);
  });
  // Visibility is back at 1 by now, but the session still counts as one undo step.
  EXPECT_EQ(UndoCount, steps + 1);
}

}  // namespace
}  // namespace hv
