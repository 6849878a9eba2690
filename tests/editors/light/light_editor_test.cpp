// The light editor driven through its commands while it is open: the
// value rules of the mode pages, the effects page and the photon group
// (ranges, rounding, hundredths, angle wrapping), the pages each kind of
// light gets, the fire lamp's fire values, the list's on/off protocol,
// copy and delete, and the single undo step of a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <functional>

#include "../../app/frame_support.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "editors/light/light_editor.h"
#include "generators/environment_objects.h"
#include "generators/primitives.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "core/capacity.h"
#include "render/preview_render.h"
#include "environment/background.h"
#include "render/render_window.h"
#include "render/render_settings.h"
#include "platform/controls.h"
#include "ui/dialog_hosts.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

// Runs the light editor on a small default scene and works it through the command numbers of its
// gadgets. Edit makes a light current and active and opens the dialog; the action then types
// values or clicks boxes, and the results are read from the light records, the object arrays and
// the gadgets. Gadgets can be looked up only while the dialog is open, whereas stored values can
// also be checked afterwards. Other tests fit objects to the preview stage or render previews, and
// compare the scene before and after. Since this state is global, SetUp resets it and tests put
// back the render switches they change.
class LightEditorTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Fixes the reported free memory at 2^31 bytes, so that the outcome does not depend on the
    // machine running the test.
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    test::ResetUndoAndScene();
    CreateDefaultSceneObjects();
    CurrentFrame = 0;
    AutoPreview = 0;
    LightPreviewMode = 0;
    CurrentLightListEntry = 0;
    SceneModified = 0;
  }
  void TearDown() override {
    // Clears the loop hook before the base class tears down, so that no later dialog loop calls
    // into this test.
    DialogLoopPassHook = nullptr;
    FrameTest::TearDown();
  }
  // Returns the object number of the first light of this mode in the render list, or 0 if there is
  // none. The list counts from 1.
  static int FindLight(int mode) {
    for (int n = 1; n <= RenderLightCount; ++n)
      if (LightMode[RenderLightList[std::size_t(n)]] == mode) return RenderLightList[std::size_t(n)];
    return 0;
  }
  // Opens the editor on the light (made the group's active object) and acts.
  static void Edit(int light, const std::function<void()>& act) {
    // Sets both the current light and the group's active object, because the editor also looks at
    // the active object when it opens.
    CurrentLight = std::int16_t(light);
    GroupActiveObject[std::size_t(CurrentObjectGroup)] = light;
    test::WithDialogIn(DialogHostWindow, [] { ShowLightEditor(); }, act);
  }
  // Puts the number where the handler reads it and sends the command, without going through the
  // text field. The handler is thus responsible for the range checks.
  static void Type(int command, double value) {
    GadgetResultNumber = value;
    HandleLightEditorCommand(command);
  }
  static void Click(int command) {
    const int id = LightEditorGadget(command);
    ASSERT_NE(id, 0) << "no gadget for command " << command;
    // A click flips the box before its command is sent, so the handler sees the new state; calling
    // the handler alone would leave the box as it was.
    ToggleGadgetChecked(id, 1);
    HandleLightEditorCommand(command);
  }
  static PreviewRenderSetup SmallPreview(int width, int height, int quality, int objects, bool fixedCamera) {
    PreviewRenderSetup setup;
    setup.Width = width;
    setup.Height = height;
    setup.Quality = quality;
    setup.Objects = objects;
    setup.FixedCamera = fixedCamera;
    return setup;
  }
  static bool Shown(int object) { return ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1; }
};

// At the reduced preview resolution the host frames the light editor's
// image in its own box, not where the material editor's box was last.
TEST_F(LightEditorTest, TheReducedPreviewIsFramedAroundItsOwnImage) {
  // Kept so that the global resolution can be put back below. A failed assertion inside the action
  // leaves only the action, so the restoring line still runs.
  const std::int16_t resolution = PreviewResolution;
  PreviewResolution = 1;
  PreviewFrameRect = {700, 20, 939, 199};  // left by another editor
  RectI image{}, frame{};
  bool framedInside = false, shadowBelow = false;
  Edit(FindLight(1), [&] {
    const WindowId preview = FindControl(DialogHostWindow, "LightRenderFrame");
    ASSERT_NE(preview, 0);
    // Both rectangles are read while the dialog is open, because the preview control goes away
    // with it.
    image = ControlRect(preview);
    frame = {PreviewFrameRect[0], PreviewFrameRect[1], PreviewFrameRect[2], PreviewFrameRect[3]};
    const SizeI client = ClientSize(DialogHostWindow);
    // Paints the whole client area directly, so that the pixels read next are up to date.
    Win_4_Paint(RectI{0, 0, client.width, client.height});
    framedInside = WindowPixel(DialogHostWindow, frame.left + 2, frame.top + 2) == Rgb(142, 142, 142);
    // Samples one pixel row below the image's bottom edge, where the shadow should lie.
    shadowBelow = WindowPixel(DialogHostWindow, image.left + 50, image.top + PreviewImageHeight + 1) == Rgb(87, 87, 87);
  });
  PreviewResolution = resolution;
  EXPECT_EQ(image.left, frame.left + PreviewImageOffsetX);
  EXPECT_EQ(image.top, frame.top + PreviewImageOffsetY);
  EXPECT_TRUE(framedInside);
  EXPECT_TRUE(shadowBelow);
}

TEST_F(LightEditorTest, TypedValuesAreHeldToTheirRangesInTheirUnits) {
  const int spot = CreateLightObject(LightSpot);
  ASSERT_GT(spot, 0);
  LightRecord& r = LightRecords[spot];
  auto& spots = LightFlareSpots[std::size_t(spot)];
  // The stored value is read through a function, because the fields differ in type and some live
  // outside the light record.
  struct Case {
    int command;
    double typed;
    std::function<double()> stored;
    double expected;
  };
  // Angles wrap into -180 to 180: 200 becomes 200 - 360 = -160, and -190 becomes 170. A width of
  // 0.255 is kept in hundredths, 25.5 rounded to 26. Several rows lie beyond a limit and must come
  // back as that limit.
  const Case cases[] = {
      {56, 0.004, [&] { return r.LensFlareIntensity; }, 1},  // hundredths, at least 1
      {56, 5, [&] { return r.LensFlareIntensity; }, 100},
      {12, 1, [&] { return r.StarCount; }, 2},
      {12, 100, [&] { return r.StarCount; }, 60},
      {15, 7, [&] { return r.StarIterations; }, 4},
      {27, 200, [&] { return r.StarAngle; }, -160},
      {33, 0.255, [&] { return r.StarWidth; }, 26},
      {24, 0, [&] { return r.HaloRadius; }, 1},
      {73, 500, [&] { return spots[FlareSpotCount]; }, 99},
      {82, 2, [&] { return spots[FlareSpotSeed]; }, 100},
      {87, 500, [&] { return r.GlobalScale; }, 99.99},
      {119, 12, [&] { return r.PhotonNumber; }, 1000},
      {119, 123456789, [&] { return r.PhotonNumber; }, 20000000},
      {120, 0, [&] { return r.PhotonEnergyCorrection; }, 0.1},
      {122, 1, [&] { return r.CausticPhotonFactor; }, 2},
      {123, 0, [&] { return r.ShadowFeelers; }, 1},
      {123, 1000, [&] { return r.ShadowFeelers; }, 300},
      {65, 200, [&] { return LightObjectReals[spot][LightSpotRange]; }, 180},
      {61, 370, [&] { return LightObjectReals[spot][LightAngle1]; }, 10},
      {63, -190, [&] { return LightObjectReals[spot][LightAngle2]; }, 170},
      {52, 0, [&] { return r.LightMaxDistance; }, 1},
      {145, 3, [&] { return r.LightContrast; }, 1},
      {67, -1, [&] { return r.SpotInterpolation; }, 0},
      {34, 20000, [&] { return r.ImageDistance; }, 9999},
  };
  Edit(spot, [&] {
    for (const Case& c : cases) {
      Type(c.command, c.typed);
      EXPECT_NEAR(c.stored(), c.expected, 1e-4) << "command " << c.command << " typed " << c.typed;
    }
    // Not a number: the value stays.
    const int before = r.StarCount;
    // Ordered comparisons with NaN are false, so a range check built from them alone would not
    // stop it; the count must simply stay.
    Type(12, std::nan(""));
    EXPECT_EQ(r.StarCount, before);
  });
}

TEST_F(LightEditorTest, TypedValuesShowInTheirFieldsInTheirUnitsAndDecimals) {
  const int spot = CreateLightObject(LightSpot);
  ASSERT_GT(spot, 0);
  struct Case {
    int command;
    double typed;
    const char* shown;
  };
  // Stored unit and display differ: 0.456 is held as 46 hundredths and shown as 0.46, and 5 is
  // first held to 100 and then shown as 1.00.
  const Case cases[] = {
      {56, 0.456, "0.46"},       // hundredths
      {56, 5, "1.00"},
      {12, 7.5, "8"},            // whole, to the even neighbour
      {87, 500, "99.99"},
      {87, 1.234, "1.23"},
      {119, 123456789, "20000000"},
      {120, 3.14159, "3.14"},
      {122, 1, "2"},
      {65, 45.67, "45.7"},       // the cone, one decimal
      {145, 0.5, "0.50"},
      {67, 0.333, "0.33"},
      {34, 12.4, "12"},          // the image distance shows its whole part
  };
  Edit(spot, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "command " << c.command << " typed " << c.typed);
      Type(c.command, c.typed);
      const int id = LightEditorGadget(c.command);
      ASSERT_NE(id, 0);
      EXPECT_EQ(GadgetValueText[std::size_t(id)], c.shown);
    }
  });
  // The field shows 12 but the record keeps 12.4, so the text must not be read back as the value.
  EXPECT_DOUBLE_EQ(LightRecords[spot].ImageDistance, 12.4) << "kept as typed";
  EXPECT_EQ(LightRecords[spot].StarCount, 8);
}

TEST_F(LightEditorTest, ShadowSamplesDependOnTheKindOfLight) {
  const int ambient = FindLight(LightAmbient);
  ASSERT_GT(ambient, 0);
  // The lower limit depends on the light: 0 becomes 5 here, while the spot in the range table goes
  // down to 1.
  Edit(ambient, [&] { Type(123, 0); });
  EXPECT_EQ(LightRecords[ambient].ShadowFeelers, 5);

  CreateBoxObject(100, 100, 100);
  // New objects are added at the end, so the box is the last object.
  const int box = ObjectCount;
  ObjectRecords[std::size_t(box)].AreaLightOn = 1;
  SetAreaLightDefaults(box);
  // Set again after the defaults, so the box is an area light when the editor opens, whatever that
  // call leaves in the switch.
  ObjectRecords[std::size_t(box)].AreaLightOn = 1;
  const int points = ObjectPointCount[std::size_t(box)];
  ASSERT_GT(points, 0);
  Edit(box, [&] {
    EXPECT_EQ(CurrentLight, box);
    // For an area light the upper limit is the object's own point count, and at most 500.
    Type(123, 1000);
    EXPECT_EQ(LightEditorGadget(23), 0);   // no light radius on an area light's page
    EXPECT_NE(LightEditorGadget(124), 0);  // the two-sided switch
    EXPECT_EQ(LightEditorGadget(38), 0);   // and no effects page
    Click(124);
  });
  EXPECT_EQ(LightRecords[box].ShadowFeelers, std::min(points, 500));
  EXPECT_EQ(ObjectRecords[std::size_t(box)].AreaLightTwoSided, 1);
}

TEST_F(LightEditorTest, ImageDistanceFitsTheCone) {
  const int spot = CreateLightObject(LightSpot);
  // A cone of 90 degrees separates the two projections: 50 for the flat case and 71 for the other,
  // which is 50 times the square root of 2, rounded.
  LightObjectReals[spot][LightSpotRange] = 90;
  LightRecords[spot].MapProjection = 0;
  EXPECT_EQ(FittedImageDistance(spot), 50);
  LightRecords[spot].MapProjection = 1;
  EXPECT_EQ(FittedImageDistance(spot), 71);
  LightObjectReals[spot][LightSpotRange] = 180;  // a flat cone still gives a plane
  EXPECT_GE(FittedImageDistance(spot), 1);
  Edit(spot, [&] {
    // Command 37 works out the distance itself; the typed 0 is not what ends up in the record.
    Type(37, 0);
    EXPECT_EQ(LightRecords[spot].ImageDistance, FittedImageDistance(spot));
  });
}

TEST_F(LightEditorTest, TogglesAndTheSunSwitch) {
  const int parallel = FindLight(LightParallel);
  ASSERT_GT(parallel, 0);
  // Both switches start off, so that turning the sun on has to make the light visible by itself.
  LightRecords[parallel].LightVisible = 0;
  LightRecords[parallel].LightIsSun = 0;
  Edit(parallel, [&] {
    Click(128);
    EXPECT_EQ(LightRecords[parallel].HaloColourType, 1);
    Click(128);  // a click turns a radio on; the handler turns it off again
    EXPECT_EQ(LightRecords[parallel].HaloColourType, 0);
    EXPECT_EQ(GadgetChecked[std::size_t(LightEditorGadget(128))], 0);
    Click(14);
    EXPECT_EQ(LightRecords[parallel].LightIsSun, 1);
    EXPECT_EQ(LightRecords[parallel].LightVisible, 1);
    // The visibility box must follow too, since the sun switch changed the record behind it.
    EXPECT_EQ(GadgetChecked[std::size_t(LightEditorGadget(38))], 1);
    HandleLightEditorCommand(126);
    EXPECT_EQ(LightRecords[parallel].FlareSpotType, 1);
    EXPECT_EQ(LightEditorGadget(92), 0);  // the cone dial is a spot's
    EXPECT_EQ(GadgetEnabled[std::size_t(LightEditorGadget(32))], 0);  // no tiling from a parallel light
  });
}

TEST_F(LightEditorTest, HaloRadiusResizesTheLampMarker) {
  const int lamp = CreateLightObject(LightLamp);
  ASSERT_GT(lamp, 0);
  // Measures the box anew on each call, so the same function gives the width before and after the
  // edit.
  const auto width = [&] { return ObjectBox[std::size_t(lamp)][1] - ObjectBox[std::size_t(lamp)][0]; };
  const double before = width();
  Edit(lamp, [&] { Type(24, 200); });
  EXPECT_EQ(LightRecords[lamp].HaloRadius, 200);
  EXPECT_GT(width(), before);
  // The marker is as wide as twice the larger of halo and light radius, which is 400 if the light
  // radius is at most 200.
  EXPECT_NEAR(width(), 2 * std::max(200, int(LightRecords[lamp].LightRadius)), 1e-6);
}

TEST_F(LightEditorTest, FireLampShowsAndEditsItsFireObject) {
  const int lamp = MakeFireObjects(20, 100);
  ASSERT_GT(lamp, 0);
  // The call returns the lamp; the flames are its parent object, and the fire settings are kept
  // there.
  const int fire = ParentOfObject(lamp);
  ASSERT_GT(fire, 0);
  EXPECT_EQ(ObjectColourMap[std::size_t(fire)], DefaultFireColourMap);  // the flames' colours
  // Opening with the fire object active edits its lamp.
  CurrentLight = 0;
  // Edit is not used here, as it would make the lamp itself active and hide the step from the fire
  // object to its lamp.
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = fire;
  test::WithDialogIn(DialogHostWindow, [] { ShowLightEditor(); }, [&] {
    EXPECT_EQ(CurrentLight, lamp);
    EXPECT_EQ(ObjectRecords[std::size_t(fire)].FireObject, 1);
    EXPECT_EQ(ObjectRecords[std::size_t(lamp)].IsFireChild, 1);
    EXPECT_NE(LightEditorGadget(75), 0);
    EXPECT_NE(LightEditorGadget(59), 0);
    ASSERT_NE(LightEditorGadget(80), 0);
    // 9 is held to the upper limit 4, which gadget 80 must show as well, although the number was
    // typed for command 81.
    Type(81, 9);
    // 0 is raised to the smallest scale, 0.01.
    Type(59, 0);
    // The shape commands count on from 105, so 105 + 5 chooses shape 5.
    HandleLightEditorCommand(105 + 5);
    EXPECT_EQ(GadgetRecords[std::size_t(LightEditorGadget(80))].value, 4);
  });
  EXPECT_EQ(ObjectRecords[std::size_t(fire)].FireIterations, 4);
  EXPECT_FLOAT_EQ(ObjectRecords[std::size_t(fire)].FireScale, 0.01f);
  EXPECT_EQ(ObjectRecords[std::size_t(fire)].FireShape, 5);
}

// What a preview may not change: every model point, box, centre, frame, shown flag
// and light scale, and the arrays' room.
struct SceneCopy {
  int objects = 0, points = 0, facets = 0;
  std::vector<double> values;
  // Gathers the values in a fixed order, so that two copies can be compared element by element.
  static SceneCopy Take() {
    SceneCopy c;
    c.objects = ObjectCount;
    // The capacities are kept as well as the contents, so a preview that enlarged the arrays and
    // left them so is noticed.
    c.points = PointCapacity();
    c.facets = FacetCapacity();
    // Points count from 1, and the last object's last point ends the range in use.
    for (int p = 1; p <= ObjectLastPoint[std::size_t(ObjectCount)]; ++p)
      for (double v : {PointX[p], PointY[p], PointZ[p]})
        c.values.push_back(v);
    for (int o = 1; o <= ObjectCount; ++o) {
      for (double v : ObjectBox[o]) c.values.push_back(v);
      for (double v : ObjectCentre[o]) c.values.push_back(v);
      for (const auto* frame : {&ObjectAxisFrame[o], &ObjectOwnAxis[o]})
        for (const Coords3& point : *frame)
          for (double v : point) c.values.push_back(v);
      c.values.push_back(ObjectShownInGroup[o][CurrentObjectGroup]);
      c.values.push_back(LightRecords[std::size_t(o)].GlobalScale);
    }
    return c;
  }
  // Compares the members exactly, without a tolerance, so restored coordinates must be the saved
  // ones; scaling back by the inverse factor could miss by a rounding error.
  bool operator==(const SceneCopy&) const = default;
};

TEST_F(LightEditorTest, AFireLampAloneIsFittedToTheCloseStageAndPutBackExactly) {
  // The switch is global and is put back to 0 at the end of the test.
  RenderHeadless = 1;
  const int lamp = MakeFireObjects(20, 100);
  ASSERT_GT(lamp, 0);
  const SceneCopy before = SceneCopy::Take();
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(RenderFireLampPreviewImage(lamp, 64, 48, 1, image));
  ASSERT_EQ(image.size(), 64u * 48u * 3u);
  // The stage: the fire's largest extent 140 about the stage centre, its
  // lamp at the same scale a sixth of the fire's height below, its effects
  // grown with it.
  const int fire = ParentOfObject(lamp);
  // Read before the fitting, which changes the lamp's scale.
  const double scale = LightRecords[std::size_t(lamp)].GlobalScale;
  // The fire is fitted before its lamp and put back after it. Each call returns the saved
  // placement that the matching restore needs, so the two must not be swapped.
  PreviewPlacement* fireSaved = FitObjectForPreview(fire);
  PreviewPlacement* lampSaved = FitObjectForPreview(lamp);
  const Bounds6& box = ObjectBox[std::size_t(fire)];
  EXPECT_NEAR(std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]}), 140, 1e-9);
  EXPECT_NEAR(ObjectCentre[std::size_t(fire)][1], 0, 1e-9);
  // With the height as the largest extent, 100 grows to 140, and the lamp sits 140 / 6, about
  // 23.3, below the centre.
  EXPECT_NEAR(ObjectCentre[std::size_t(lamp)][1], -(box[3] - box[2]) / 6, 1e-9);
  EXPECT_NEAR(ObjectCentre[std::size_t(lamp)][0], 0, 1e-9);
  // The effects grow by the same factor as the fire, 140 / 100 = 1.4.
  EXPECT_NEAR(LightRecords[std::size_t(lamp)].GlobalScale, scale * 140 / 100, 1e-9) << "the fire was 100 high";
  RestoreObjectAfterPreview(lamp, lampSaved);
  RestoreObjectAfterPreview(fire, fireSaved);
  EXPECT_TRUE(SceneCopy::Take() == before);
  // A light that is no fire lamp renders nothing.
  EXPECT_FALSE(RenderFireLampPreviewImage(FindLight(LightParallel), 64, 48, 1, image));
  RenderHeadless = 0;
}

// A fire made inside the editor has had no redraw yet: its preview must
// still show the flames, bright and in the fire's warm colours, alone on
// the close stage and among the lights and fires of the scene.
TEST_F(LightEditorTest, AFreshFireShowsItsFlamesInThePreviews) {
  RenderHeadless = 1;
  const int lamp = MakeFireObjects(20, 100);
  ASSERT_GT(lamp, 0);
  // Counts bright pixels whose red is at least their green and whose green is at least their blue.
  // The test i + 2 < size keeps the three reads inside the image.
  auto flamePixels = [](const std::vector<std::uint8_t>& rgb) {
    int warm = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (rgb[i] > 200 && rgb[i] >= rgb[i + 1] && rgb[i + 1] >= rgb[i + 2]) ++warm;
    return warm;
  };
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(RenderFireLampPreviewImage(lamp, 64, 48, 2, image));
  // 40 of the 3072 pixels are enough here.
  EXPECT_GE(flamePixels(image), 40) << "the fire lamp alone";
  ASSERT_TRUE(RenderPreviewImage(SmallPreview(64, 48, 2, PreviewLightsAndFires, false), image));
  // The limit is lower because the flames share this picture with the other lights and fires.
  EXPECT_GE(flamePixels(image), 4) << "the lights and fires";
  RenderHeadless = 0;
}

TEST_F(LightEditorTest, EveryPreviewLeavesTheSceneAndItsRoomAsTheyWere) {
  RenderHeadless = 1;
  ASSERT_GT(MakeFireObjects(20, 100), 0);
  ASSERT_GT(CreateLightObject(LightSpot), 0);
  // Taken once for the whole test, so small changes that add up from one preview to the next are
  // also caught.
  const SceneCopy before = SceneCopy::Take();
  std::vector<std::uint8_t> image;
  // Walks the object choices by their numeric values, from the sky alone to the fullest scene,
  // each with a fixed and a free camera.
  for (int objects = PreviewSkyOnly; objects <= PreviewLightsGridsAndBackground; ++objects)
    for (bool fixed : {true, false}) {
      EXPECT_TRUE(RenderPreviewImage(SmallPreview(32, 24, 1, objects, fixed), image)) << objects;
      EXPECT_TRUE(SceneCopy::Take() == before) << "objects " << objects << " fixed " << fixed;
    }
  for (int mode = 0; mode <= 5; ++mode) {
    SkyPreviewMode = std::int16_t(mode);
    EXPECT_TRUE(RenderBackgroundPreviewImage(32, 24, image)) << mode;
    EXPECT_TRUE(SceneCopy::Take() == before) << "background mode " << mode;
  }
  SkyPreviewMode = 0;
  RenderHeadless = 0;
}

TEST_F(LightEditorTest, SwitchingLightsReplacesThePage) {
  const int spot = CreateLightObject(LightSpot);
  const int parallel = FindLight(LightParallel);
  ASSERT_GT(parallel, 0);
  Edit(spot, [&] {
    EXPECT_NE(LightEditorGadget(92), 0);
    EXPECT_NE(LightEditorGadget(135), 0);
    // The editor's list is addressed by row, not by object number. The loop counts the lights and
    // area lights in tree order until it meets the parallel light; counting them differently would
    // select another row.
    int row = 0, n = 0;
    for (int p = 1; p <= ObjectCount; ++p) {
      const int o = ObjectTreeOrder[std::size_t(p)];
      if (o >= 1 && (ObjectKind[o] == KindLight || ObjectRecords[std::size_t(o)].AreaLightOn)) {
        ++n;
        if (o == parallel) row = n;
      }
    }
    ASSERT_GT(row, 0);
    SelectLightEditorRow(row);
    EXPECT_EQ(CurrentLight, parallel);
    // These commands belong to the spot's page, so their gadgets must be gone and not merely
    // greyed.
    for (int gone : {92, 65, 135, 52, 34, 37}) EXPECT_EQ(LightEditorGadget(gone), 0) << gone;
    EXPECT_NE(LightEditorGadget(90), 0);
    // The selected row again switches the light off.
    ASSERT_TRUE(Shown(parallel));
    SelectLightEditorRow(row);
    EXPECT_FALSE(Shown(parallel));
    // The box of command 0 must follow the light that was just switched off.
    EXPECT_EQ(GadgetChecked[std::size_t(LightEditorGadget(0))], 0);
  });
}

TEST_F(LightEditorTest, CopyOfAHiddenLightStaysHiddenAndDeleteKeepsThePosition) {
  const int lamp = CreateLightObject(LightLamp);
  ASSERT_GT(lamp, 0);
  // Hidden before the editor opens, so the copy has a hidden state to take over.
  ObjectShownInGroup[std::size_t(lamp)][std::size_t(CurrentObjectGroup)] = 0;
  const int lightsBefore = RenderLightCount;
  Edit(lamp, [&] {
    const int objects = ObjectCount;
    HandleLightEditorCommand(130);
    ASSERT_EQ(ObjectCount, objects + 1);
    // The copy is appended as the last object and becomes the current light, so the delete below
    // removes the copy and not the original.
    EXPECT_EQ(CurrentLight, ObjectCount);
    EXPECT_FALSE(Shown(lamp));
    EXPECT_FALSE(Shown(ObjectCount));
    const int position = CurrentLightListEntry;
    HandleLightEditorCommand(131);
    EXPECT_EQ(ObjectCount, objects);
    // The position may drop if the removed light was the last in the list, but it must not move
    // further down.
    EXPECT_LE(CurrentLightListEntry, position);
    EXPECT_TRUE(ObjectKind[CurrentLight] == KindLight);
  });
  // One copy and one delete cancel out in the render list.
  EXPECT_EQ(RenderLightCount, lightsBefore);
  const int ambient = FindLight(LightAmbient);
  const int objects = ObjectCount;
  Edit(ambient, [&] { HandleLightEditorCommand(131); });  // the ambient light is never deleted
  EXPECT_EQ(ObjectCount, objects);
}

TEST_F(LightEditorTest, OneUndoStepPerSessionAndNoneWithoutChange) {
  const int parallel = FindLight(LightParallel);
  const int steps = UndoCount;
  // 255 is a marker: a session without edits must leave it as it is, neither clearing it nor
  // setting it anew.
  SceneModified = 255;
  Edit(parallel, [] {});
  EXPECT_EQ(UndoCount, steps);
  EXPECT_EQ(SceneModified, 255);
  SceneModified = 0;
  Edit(parallel, [] {
    Type(23, 7);
    // Sends the command without flipping the box; the click after it flips the box and turns the
    // star on. Together with the radius this makes several changes in one session.
    Type(40, 0);
    Click(40);
  });
  EXPECT_EQ(LightRecords[parallel].LightRadius, 7);
  EXPECT_EQ(LightRecords[parallel].StarOn, 1);
  // The changes are gathered into a single step, titled with general text 55.
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[55]);
}

TEST_F(LightEditorTest, NewLampIsTheOnlySelectionAndNewParallelIsNot) {
  const int parallel = FindLight(LightParallel);
  const std::size_t group = std::size_t(CurrentObjectGroup);
  // Selects the old light first, so that the new lamp has a selection to clear.
  ObjectSelectedInGroup[std::size_t(parallel)][group] = 1;
  Edit(parallel, [&] {
    HandleLightEditorCommand(9);
    const int lamp = ObjectCount;
    EXPECT_EQ(CurrentLight, lamp);
    EXPECT_EQ(LightMode[lamp], LightLamp);
    EXPECT_EQ(ObjectSelectedInGroup[std::size_t(lamp)][group], 1);
    EXPECT_EQ(ObjectSelectedInGroup[std::size_t(parallel)][group], 0);
    // A new parallel light becomes the last object but takes no selection, so the lamp made before
    // it stays selected.
    HandleLightEditorCommand(8);
    EXPECT_EQ(LightMode[ObjectCount], LightParallel);
    EXPECT_EQ(ObjectSelectedInGroup[std::size_t(lamp)][group], 1);
  });
}

}  // namespace
}  // namespace hv
