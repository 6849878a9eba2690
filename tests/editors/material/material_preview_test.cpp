// The material preview: it renders the current material on its own small
// scene, leaves the scene's objects, materials and lights as they were,
// and brings a fitted object back exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../render/render_fixture.h"
#include "animation/evaluation.h"
#include "editors/material/material_editor.h"
#include "editors/material/material_preview.h"
#include "core/camera_angles.h"
#include "core/requests.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "raytrace/render_scene.h"
#include "render/render_settings.h"
#include "persist/scene_reset.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

class MaterialPreviewTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    CurrentFrame = 0;
    if (MaterialCount == 0) AddMaterial(0);
    CurrentMaterial = 1;
    MaterialPreviewMode = 0;
    AlertQueueCount = 0;
  }
  void TearDown() override {
    RenderHeadless = 0;
    ClearScene();
    RenderTest::TearDown();
  }
  // A box of the given size made by the generator, quietly.
  static int MakeBox(double w, double h, double d) {
    QuietObjectCreation = 255;
    CreateBoxObject(w, h, d);
    QuietObjectCreation = 0;
    return ObjectCount;
  }
};

TEST_F(MaterialPreviewTest, TheSphereShowsTheMaterialAndTheSceneStaysAsItWas) {
  MaterialColour1[1] = {1, 0, 0};
  const int objects = ObjectCount, materials = MaterialCount, lights = RenderLightCount;
  const std::int16_t width = RenderWidth;
  SceneModified = 0;
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(RenderMaterialPreview(0, image, 80, 60));
  ASSERT_EQ(image.size(), 80u * 60u * 3u);
  // The sphere stands in the middle of the picture, red.
  const std::size_t centre = (std::size_t(30) * 80 + 40) * 3;
  EXPECT_GT(image[centre], 40);
  EXPECT_LT(image[centre + 1], image[centre] / 2);
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_EQ(MaterialCount, materials);
  EXPECT_EQ(RenderLightCount, lights);
  EXPECT_EQ(RenderWidth, width);
  EXPECT_EQ(SceneModified, 0);
  // No layer block is left at the numbers the preview objects used.
  for (int o = objects + 1; o <= objects + 4; ++o)
    for (int slot = 0; slot < MaterialSlotCount; ++slot) EXPECT_EQ(ObjectMaterialLayers[o][slot], nullptr);
}

// The preview's sphere renders without the scene's stars, rain, sparkles,
// particles, soft shadows and sky-dome light, and every switch and the
// view camera are back as they were afterwards.
TEST_F(MaterialPreviewTest, ThePreviewSwitchesTheSceneEffectsOffAndPutsEveryoneBack) {
  BackgroundSettings.StarsOn = 1;
  BackgroundSettings.PrecipitationOn = 1;
  SparkleOn = ParticleSystemOn = SoftShadowsOn = SkyDomeOn = LensFlaresOn = VolumetricLightOn = 1;
  PhotonMapOn = 1;
  // Whether the background takes part is worked out again by each render;
  // the preview's answer must not outlive it.
  BackgroundShownForRender = 3;
  const double zoom = CameraZoom, angle = CameraAngle1;
  const AxisFrame camera = ObjectAxisFrame[CurrentCamera];
  struct During {
    int stars, rain, sparkles, particles, soft, dome, photons;
  };
  static During during;
  static void (*render)() = nullptr;
  during = {};
  render = RenderImageCall;
  ASSERT_NE(render, nullptr);
  RenderImageCall = [] {
    during = {BackgroundSettings.StarsOn, BackgroundSettings.PrecipitationOn, SparkleOn, ParticleSystemOn,
              SoftShadowsOn, SkyDomeOn, PhotonMapOn};
    render();
  };
  PreviewQuality = 4;
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(RenderMaterialPreview(0, image, 40, 30));
  RenderImageCall = render;
  EXPECT_EQ(during.stars + during.rain + during.sparkles + during.particles + during.soft + during.dome +
                during.photons,
            0);
  EXPECT_EQ(BackgroundSettings.StarsOn, 1);
  EXPECT_EQ(BackgroundSettings.PrecipitationOn, 1);
  EXPECT_EQ(BackgroundShownForRender, 3);
  BackgroundShownForRender = 0;
  EXPECT_EQ(SparkleOn + ParticleSystemOn + SoftShadowsOn + SkyDomeOn + LensFlaresOn + VolumetricLightOn + PhotonMapOn,
            7);
  EXPECT_EQ(CameraZoom, zoom);
  EXPECT_EQ(CameraAngle1, angle);
  EXPECT_EQ(ObjectAxisFrame[CurrentCamera], camera);
  PreviewQuality = 2;
}

// Every preview object is built and removed again, the landscape patch
// (mode 3) among them; each is drawn within the arrays' room (the light's
// marker once left too little for the object after it).
TEST_F(MaterialPreviewTest, EachPreviewObjectRendersAndLeavesTheSceneAsItWas) {
  MaterialColour1[1] = {0, 0.8, 0};
  const int objects = ObjectCount, points = ObjectLastPoint[ObjectCount];
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    MaterialPreviewMode = std::int16_t(mode);
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(RenderMaterialPreview(0, image, 80, 60));
    // A good part of the picture shows the green material (the floor and
    // the sky plane are grey, white and blue).
    int green = 0;
    for (std::size_t k = 0; k + 2 < image.size(); k += 3)
      if (image[k + 1] > image[k] + 20 && image[k + 1] > image[k + 2] + 20) ++green;
    EXPECT_GT(green, 80 * 60 / 10);
    EXPECT_EQ(ObjectCount, objects);
    EXPECT_EQ(ObjectLastPoint[ObjectCount], points);
  }
}

TEST_F(MaterialPreviewTest, AFittedObjectComesBackExactly) {
  const int box = MakeBox(10, 40, 20);
  ASSERT_GT(box, 0);
  const std::vector<double> before(PointY.begin() + ObjectFirstPoint[box], PointY.begin() + ObjectLastPoint[box] + 1);
  const Coords3 centre = ObjectCentre[box];
  PreviewPlacement* saved = FitObjectForPreview(box);
  // Scaled by 120 / 40 about its centre, standing on the floor.
  EXPECT_NEAR(ObjectBox[box][3] - ObjectBox[box][2], 120, 1e-9);
  EXPECT_NEAR(ObjectCentre[box][1], 60 - 49.9, 1e-9);
  RestoreObjectAfterPreview(box, saved);
  const std::vector<double> after(PointY.begin() + ObjectFirstPoint[box], PointY.begin() + ObjectLastPoint[box] + 1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(ObjectCentre[box], centre);

  // An object without extent keeps its size (and is not collapsed).
  for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p) PointX[p] = PointY[p] = PointZ[p] = 5;
  ObjectBox[box] = {5, 5, 5, 5, 5, 5};
  saved = FitObjectForPreview(box);
  EXPECT_TRUE(std::isfinite(PointX[ObjectFirstPoint[box]]));
  RestoreObjectAfterPreview(box, saved);
  EXPECT_EQ(PointX[ObjectFirstPoint[box]], 5);

  MaterialPreviewMode = 4;
  std::vector<std::uint8_t> image;
  EXPECT_TRUE(RenderMaterialPreview(box, image, 40, 30));
  EXPECT_EQ(PointY[ObjectFirstPoint[box]], 5);
}

TEST_F(MaterialPreviewTest, AUvBitmapPreviewsOnTheSphereWithItsProjectionKept) {
  MaterialBitmapMapping[1].Projection = 4;
  std::vector<std::uint8_t> image;
  EXPECT_TRUE(RenderMaterialPreview(0, image, 40, 30));
  EXPECT_EQ(MaterialBitmapMapping[1].Projection, 4);
}

// The value controls through the gadgets' input words.
TEST_F(MaterialPreviewTest, ValueFieldsClampAndSlidersStoreAsTheyCome) {
  MaterialRecord& r = MaterialRecords[1];
  struct Case {
    int command;
    double entered;
    float MaterialRecord::*value;
    float stored;
  };
  const Case cases[] = {
      {MeReflectionField, 5, &MaterialRecord::Reflection, 1},
      {MeShininessField, -1, &MaterialRecord::Shininess, 0.01f},
      {MeDensityField, 12, &MaterialRecord::Density, 9.99f},
      {MeTransparencySlider, 0.8, &MaterialRecord::Transparency, 0.8f},
      {MeGleamingField, 0.25, &MaterialRecord::Gleaming, 0.25f},
  };
  for (const Case& k : cases) {
    SceneModified = 0;
    GadgetResultNumber = k.entered;
    EXPECT_TRUE(HandleMaterialBasicCommand(k.command)) << k.command;
    EXPECT_FLOAT_EQ(r.*k.value, k.stored) << k.command;
    EXPECT_NE(SceneModified, 0) << k.command;
  }
  EXPECT_EQ(MaterialFieldText(MeReflectionField), "1.00");
  // The transparency changed while transparency is off: the shaded views
  // are stale but the preview waits.
  PreviewRefreshPending = 0;
  GadgetResultNumber = 0.5;
  HandleMaterialBasicCommand(MeTransparencySlider);
  EXPECT_EQ(PreviewRefreshPending, 0);
  EXPECT_NE(ShadedViewsStale, 0);
  // An equal slider value changes nothing.
  SceneModified = 0;
  HandleMaterialBasicCommand(MeTransparencySlider);
  EXPECT_EQ(SceneModified, 0);
  // Halo radius: clamped to 25 and rounded.
  for (auto [entered, stored] : {std::pair{30.0, 25}, {2.6, 3}}) {
    GadgetResultNumber = entered;
    HandleMaterialBasicCommand(MeHaloRadiusField);
    EXPECT_EQ(MaterialHalo[1].Radius, stored);
  }
  EXPECT_FALSE(HandleMaterialBasicCommand(MeClose));
}

}  // namespace
}  // namespace hv::testing
