// The render dispatch: the pre-render questions and their messages, the
// effect switches, the one-frame conversion, what a render hides, the view
// projection, and how a render ends when the tracer runs out of memory or
// the user stops it.
#include <gtest/gtest.h>

#include "animation/evaluation.h"
#include "core/camera_angles.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/persist_local.h"
#include "persist/project_paths.h"
#include "persist/scene_reset.h"
#include "platform/dialogs.h"
#include "raytrace/face_clip.h"
#include "raytrace/render_lights.h"
#include "raytrace/render_scene.h"
#include "raytrace/texture_maps.h"
#include "render_fixture.h"

namespace hv::testing {
namespace {

// Runs the dispatcher on the default scene with the tracer replaced by a hook. The hook counts its
// calls in g_traced and then runs g_seen, where a test records the globals as the tracer would
// find them, before the dispatcher restores them. Both are static so that the captureless hook can
// reach them.
class RenderDispatchTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    AlertQueueCount = 0;
    RenderWidth = 64;
    RenderHeight = 48;
    TextureMapsMissing = 0;
    MissingMapCount = 0;
    MissingMapNames.clear();
    CurrentFrame = 0;
    g_traced = 0;
    RenderImageCall = [] { ++g_traced; g_seen(); };
    // The hook calls g_seen unconditionally, and an empty std::function would throw, so it starts
    // as a function that does nothing.
    g_seen = [] {};
  }
  // The hook and the dialog responder go first, as they would otherwise stay set for later tests;
  // the base fixture is torn down last.
  void TearDown() override {
    RenderImageCall = nullptr;
    SetDialogResponder(nullptr);
    TakeDialogLog();
    RenderHeadless = 0;
    ClearScene();
    RenderTest::TearDown();
  }
  static inline int g_traced = 0;
  static inline std::function<void()> g_seen;
};

TEST_F(RenderDispatchTest, MissingMapsMessageListsTenNamesOnce) {
  LoadLanguageSection(300, 1, 5);
  // As the loader leaves them: twelve maps missing, ten names kept.
  TextureMapsMissing = 1;
  MissingMapCount = 12;
  for (int k = 1; k <= 10; ++k) MissingMapNames.push_back("map" + std::to_string(k) + ".tga");
  const std::string text = MissingTexturesMessage();
  EXPECT_EQ(text.find(LanguageTexts[2] + "\rmap1.tga\rmap2.tga\r"), 0u);
  // The dots appear because the count of 12 exceeds the ten names kept; with a count of 10 below
  // they are gone.
  EXPECT_NE(text.find("map10.tga\r...\r\r"), std::string::npos);
  EXPECT_EQ(text.find("map11.tga"), std::string::npos);
  EXPECT_EQ(text.find("map2.tga"), text.rfind("map2.tga"));
  MissingMapCount = 10;
  EXPECT_EQ(MissingTexturesMessage().find("..."), std::string::npos);
  // This still checks the first message, the one with twelve maps missing: it ends in a blank line
  // and the closing text.
  EXPECT_EQ(text.substr(text.size() - LanguageTexts[5].size() - 2), "\r\r" + LanguageTexts[5]);
}

// The folders named are those the search tried, as they are spelt on disk:
// the project's, the folder of a stored path, then the image folders, each
// once.
TEST_F(RenderDispatchTest, MissingMapsMessageNamesTheFoldersSearchedAsTheyAreSpelt) {
  LoadLanguageSection(300, 1, 5);
  // The last entry is a project file, of which the message shows only the folder, /Work/. The
  // empty entries must be skipped and the repeated BITMAP folder named once.
  const std::array<std::string, TextureSearchFolderCount> folders{
      "/Pictures/BITMAP/", "/Pictures/SEQUENCE/", "", "/Pictures/BITMAP/", "", "", "/Work/Tree House.qzo"};
  TextureSearchFolders = &folders;
  TextureMapsMissing = 1;
  MissingMapCount = 1;
  MissingMapNames = {"Bark.PNG"};
  MissingMapFolders = {"/Home/Me/Textures/"};
  const std::string text = MissingTexturesMessage();
  // The global points at a local array, so it must be cleared before the test returns.
  TextureSearchFolders = nullptr;
  MissingMapFolders.clear();
  EXPECT_NE(text.find("\rBark.PNG\r"), std::string::npos);
  EXPECT_NE(text.find(LanguageTexts[3] + "\r/Work/\r"), std::string::npos);
  EXPECT_NE(text.find(LanguageTexts[4] + "\r/Home/Me/Textures/\r/Pictures/BITMAP/\r/Pictures/SEQUENCE/\r\r\r"),
            std::string::npos)
      << text;
}

TEST_F(RenderDispatchTest, MissingMapsAskOnlyBeforeRayTracedRenders) {
  TextureMapsMissing = 1;
  MissingMapCount = 1;
  MissingMapNames = {"wood.png"};
  int asked = 0;
  SetDialogResponder([&](const DialogRequest& r) {
    ++asked;
    EXPECT_EQ(r.kind, DialogKind::Question);
    EXPECT_EQ(r.defaultButton, 2);
    DialogResult result;
    result.button = AnswerNo;
    return result;
  });
  RenderRequest = RenderDrawCameraView;
  // The result is false for the requests that ask nothing and true after the answer No, so true
  // must not be read as consent.
  EXPECT_FALSE(ConfirmMissingTextures());
  RenderRequest = RenderDrawAnimation;
  EXPECT_FALSE(ConfirmMissingTextures());
  EXPECT_EQ(asked, 0);
  RenderRequest = RenderRayTraceImage;
  EXPECT_TRUE(ConfirmMissingTextures());
  EXPECT_EQ(asked, 1);
}

TEST_F(RenderDispatchTest, EffectsWithoutUsersAreOffForTheRenderOnly) {
  // The default lights draw nothing the flares would show.
  for (int n = 1; n <= RenderLightCount; ++n) {
    // The render light list is read from index 1 up to and including RenderLightCount.
    const int l = RenderLightList[std::size_t(n)];
    LightRecords[l].LightVisible = LightRecords[l].StarOn = LightRecords[l].RingOn = 0;
    LightFlareSpots[l][FlareSpotsOn] = 0;
  }
  LensFlaresOn = ObjectHaloOn = 1;
  // Starting at -1 tells a switch seen as 0 from a hook that never ran.
  static std::int16_t flaresSeen = -1, haloSeen = -1;
  g_seen = [] {
    flaresSeen = LensFlaresOn;
    haloSeen = ObjectHaloOn;
  };
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(g_traced, 1);
  EXPECT_EQ(flaresSeen, 0);
  EXPECT_EQ(haloSeen, 0);
  // The dispatcher switches the effects off only around the trace, so the user's settings are back
  // afterwards.
  EXPECT_EQ(LensFlaresOn, 1);
  EXPECT_EQ(ObjectHaloOn, 1);
  // A light with a glow keeps the flares on.
  const int light = CreateLightObject(LightLamp);
  ASSERT_GT(light, 0);
  EXPECT_FALSE(HasLensFlareLights());
  LightRecords[light].LightVisible = 1;
  EXPECT_TRUE(HasLensFlareLights());
  LightRecords[light].LightVisible = 0;
  LightFlareSpots[light][FlareSpotsOn] = 1;
  EXPECT_TRUE(HasLensFlareLights());
  // A light hidden in the current group does not count, even with its flare spots on.
  ObjectShownInGroup[light][CurrentObjectGroup] = 0;
  EXPECT_FALSE(HasLensFlareLights());
}

TEST_F(RenderDispatchTest, HaloNeedsAHaloLayerInTheWholeObjectSlot) {
  const int mesh = AppendSceneObject(KindMesh, "m");
  ObjectShownInGroup[mesh][CurrentObjectGroup] = 1;
  EXPECT_FALSE(HasHaloObjects());
  // Material 2 needs an element at index 2; taking the larger size keeps a longer table from being
  // cut.
  MaterialHalo.resize(std::max<std::size_t>(MaterialHalo.size(), 3));
  MaterialHalo[2].On = 1;
  MaterialLayerEntry entry;
  entry.Material = 2;
  // The same halo material in slot 1 does not count; only the entry in slot 0, the whole object's,
  // makes the object a halo object.
  ASSERT_TRUE(AppendMaterialLayerEntry(mesh, 1, entry));
  EXPECT_FALSE(HasHaloObjects());
  ASSERT_TRUE(AppendMaterialLayerEntry(mesh, 0, entry));
  EXPECT_TRUE(HasHaloObjects());
  MaterialHalo[2].On = 0;
}

TEST_F(RenderDispatchTest, ImageAtAnAnimationFrameBecomesAOneFrameAnimation) {
  RenderStartFrame = 3;
  RenderEndFrame = 40;
  // Any conversion must borrow the frame range, so 3 and 40 are checked after the dispatch. The
  // request itself stays converted, which is why it is set again before the second dispatch.
  CurrentFrame = 12;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(RenderRequest, RenderRayTraceAnimation);
  EXPECT_EQ(RenderStartFrame, 3);
  EXPECT_EQ(RenderEndFrame, 40);
  CurrentFrame = 0;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(RenderRequest, RenderRayTraceImage);
  // Both are traced: the frame as a one-frame animation, then the image.
  EXPECT_EQ(g_traced, 2);
}

TEST_F(RenderDispatchTest, RenderHidesWhatItDoesNotDrawAndPutsItBack) {
  const int hidden = AppendSceneObject(KindMesh, "hidden");
  const int bone = AppendSceneObject(KindMesh, "bone");
  const int null = AppendSceneObject(KindMesh, "null");
  const int plain = AppendSceneObject(KindMesh, "plain");
  for (int o : {hidden, bone, null, plain}) ObjectShownInGroup[o][CurrentObjectGroup] = 1;
  ObjectRecords[hidden].HiddenInFinalRender = 1;
  ObjectRecords[bone].BoneKind = 1;
  ObjectRecords[null].IsNullObject = 1;
  // The arrays are static because the lambda captures nothing; shown keeps what the last run of
  // g_seen saw.
  static std::array<int, 4> objects;
  static std::array<int, 4> shown;
  objects = {hidden, bone, null, plain};
  g_seen = [] {
    for (int k = 0; k < 4; ++k) shown[std::size_t(k)] = ObjectShownInGroup[objects[std::size_t(k)]][CurrentObjectGroup];
  };
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(shown, (std::array<int, 4>{0, 0, 0, 1}));
  for (int o : objects) EXPECT_EQ(ObjectShownInGroup[o][CurrentObjectGroup], 1);
  // With bones rendered only the bone changes: the null object and the hidden mesh stay out.
  RenderBonesOn = 1;
  DispatchRenderRequest();
  EXPECT_EQ(shown, (std::array<int, 4>{0, 1, 0, 1}));
  RenderBonesOn = 0;
  // The camera view drawn in a display mode shows them all unless hidden
  // in viewport renders.
  Trace.RenderIntoViewportFlag = 255;
  // The calls with 1 and 0 bracket a render, hiding and then restoring, so g_seen is run by hand
  // between them to see the state in force.
  SaveVisibilityForRender(1);
  g_seen();
  SaveVisibilityForRender(0);
  Trace.RenderIntoViewportFlag = 0;
  EXPECT_EQ(shown, (std::array<int, 4>{1, 1, 1, 1}));
}

// The lights are hidden as objects for the render (the tracer and the
// viewport shading take them from the light list); each is active as it was
// shown, so that the frames of a render drawn in a display mode are lit.
TEST_F(RenderDispatchTest, RenderHidesTheLightsAndKeepsTheShownOnesActive) {
  const int on = CreateLightObject(LightLamp), off = CreateLightObject(LightLamp);
  ASSERT_GT(off, 0);
  // Both start inactive, so a 1 afterwards can only come from the save call, which must read the
  // shown flags before it hides the lights.
  LightActive[on] = LightActive[off] = 0;
  ObjectShownInGroup[on][CurrentObjectGroup] = 1;
  ObjectShownInGroup[off][CurrentObjectGroup] = 0;
  Trace.RenderIntoViewportFlag = 255;
  SaveVisibilityForRender(1);
  EXPECT_EQ(ObjectShownInGroup[on][CurrentObjectGroup], 0);
  EXPECT_EQ(LightActive[on], 1);
  EXPECT_EQ(LightActive[off], 0);
  SaveVisibilityForRender(0);
  Trace.RenderIntoViewportFlag = 0;
  EXPECT_EQ(ObjectShownInGroup[on][CurrentObjectGroup], 1);
  EXPECT_EQ(ObjectShownInGroup[off][CurrentObjectGroup], 0);
}

TEST_F(RenderDispatchTest, VisibilityKeyOffHidesForTheFrame) {
  const int mesh = AppendSceneObject(KindMesh, "keyed");
  ObjectShownInGroup[mesh][CurrentObjectGroup] = 1;
  // The key tables count objects from 0 and the object tables from 1, hence mesh - 1. Key 0 is on
  // and key 1, at frame 5, is off, so frame 4 still shows the mesh and frame 5 hides it.
  KeyCount[4][std::size_t(mesh - 1)] = 1;
  KeyOnOff(mesh - 1, 0) = 1;
  KeyFrame(4, mesh - 1, 1) = 5;
  KeyOnOff(mesh - 1, 1) = 0;
  SaveVisibilityForRender(1);
  CurrentFrame = 4;
  ApplyVisibilityKeysForRender(0);
  EXPECT_EQ(ObjectShownInGroup[mesh][CurrentObjectGroup], 1);
  // The argument 1 undoes what 0 applied for the frame, and must come before the next frame is
  // applied.
  ApplyVisibilityKeysForRender(1);
  CurrentFrame = 5;
  ApplyVisibilityKeysForRender(0);
  EXPECT_EQ(ObjectShownInGroup[mesh][CurrentObjectGroup], 0);
  ApplyVisibilityKeysForRender(1);
  EXPECT_EQ(ObjectShownInGroup[mesh][CurrentObjectGroup], 1);
  SaveVisibilityForRender(0);
  CurrentFrame = 0;
  KeyCount[4][std::size_t(mesh - 1)] = 0;
}

// The expected focal factor is the lens distance times zoom / 100 times the smaller of w / 800 and
// h / 600. For 1000 by 300 that is 2000 * 1 * min(1.25, 0.5) = 1000. The slopes are half the side
// over it: 500 / 1000 = 0.5 and 150 / 1000 = 0.15.
TEST_F(RenderDispatchTest, ProjectionFitsTheTighterSide) {
  struct Case {
    int w, h;
    double zoom, focal, tanX, tanY;
  };
  const Case cases[] = {{640, 480, 100, 1600, 0.2, 0.15},
                        {1000, 300, 100, 1000, 0.5, 0.15},
                        {640, 480, 200, 3200, 0.1, 0.075},
                        {800, 600, 100, 2000, 0.2, 0.15},
                        {1600, 600, 100, 2000, 0.4, 0.15}};
  // The zoom and the lens distance are globals of the camera, so they are kept here and put back
  // at the end.
  const double zoom = CameraZoom, lens = CameraImageDistance;
  CameraImageDistance = 2000;
  for (const Case& c : cases) {
    CameraZoom = c.zoom;
    RenderWidth = std::int16_t(c.w);
    RenderHeight = std::int16_t(c.h);
    EXPECT_DOUBLE_EQ(ViewScaleFactor(c.w, c.h), c.focal);
    SetupRenderProjection();
    EXPECT_DOUBLE_EQ(View.FocalFactor, c.focal);
    EXPECT_DOUBLE_EQ(View.ViewConeSlopeX, c.tanX);
    EXPECT_DOUBLE_EQ(View.ViewConeSlopeY, c.tanY);
    EXPECT_EQ(View.ProjectionCentreX, c.w / 2);
    EXPECT_EQ(View.ProjectionCentreY, c.h / 2);
    // The draw region holds the last column itself, not one past it.
    EXPECT_EQ(View.DrawRegion[1], c.w - 1);
  }
  CameraZoom = zoom;
  CameraImageDistance = lens;
}

TEST_F(RenderDispatchTest, TracerOutOfMemoryStopsWithTheMessageAndTheProgramGoesOn) {
  // Only the trace flag is raised, without RequestRenderStop; that is how the dispatcher tells a
  // failure of the tracer from a stop by the user.
  g_seen = [] { TraceStopRequested.store(true); };
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  ASSERT_EQ(AlertQueueCount, 1);
  // The section is loaded after the dispatch so that LanguageTexts[1] holds the text to compare
  // with.
  LoadLanguageSection(137, 1, 1);
  EXPECT_NE(AlertQueue[1].find(LanguageTexts[1]), std::string::npos);
  EXPECT_EQ(RenderBusy, 0);
  EXPECT_EQ(RenderBufferWidth, 64);
  // The next render starts clean and finishes.
  AlertQueueCount = 0;
  g_seen = [] {};
  // The test does not clear the stop flag itself, so this dispatch has to do it for the render to
  // finish without an alert.
  DispatchRenderRequest();
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_FALSE(TraceStopRequested.load());
  EXPECT_EQ(g_traced, 2);
}

TEST_F(RenderDispatchTest, UserStopEndsTheRenderWithoutAMessage) {
  g_seen = [] {
    // Besides the trace flag this sets the stop text, and the dispatcher then ends without an
    // alert.
    RequestRenderStop();
    EXPECT_TRUE(TraceStopRequested.load());
    EXPECT_EQ(RenderStopText, "Q");
  };
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(RenderBusy, 0);
  // One call must clear all three marks of a stop: both flags and the text.
  ClearRenderStop();
  EXPECT_FALSE(TraceStopRequested.load() || RenderStopRequested.load() || !RenderStopText.empty());
}

TEST_F(RenderDispatchTest, RefusedBuffersRenderNothingAndRestoreTheSettings) {
  // The image alone needs 64 * 48 * 3 = 9216 bytes, so 1000 are refused before the hook is
  // reached. The lens flare switch must survive this early way out too.
  SetAvailableMemoryOverride(1000);
  LensFlaresOn = 1;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  EXPECT_EQ(g_traced, 0);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(LensFlaresOn, 1);
}

}  // namespace
}  // namespace hv::testing
