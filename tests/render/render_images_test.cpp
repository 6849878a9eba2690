// Small scenes rendered through the whole render dispatch at low
// resolution and compared with reference images that were made once and
// looked at by eye (tests/data/render/*.png; HV_UPDATE_RENDER_REFERENCES=1
// writes them anew): a sphere on a plane with its shadow, a mirror, glass,
// a table of material values, a gradient and an image background. The same
// image comes out at 1 and at 8 threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../raytrace/render_fixture.h"
#include "core/camera_angles.h"
#include "viewport/camera_projection.h"
#include "persist/project_paths.h"
#include "platform/imaging.h"
#include "raytrace/texture_maps.h"
#include "render/image_output.h"
#include "render_fixture.h"

namespace hv::testing {
namespace {

constexpr int W = 128, H = 96;

class RenderImagesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    RenderWidth = W;
    RenderHeight = H;
  }
  void TearDown() override {
    RenderHeadless = 0;
    FreeAllMaterialLayers();
    ObjectCount = 0;
    RenderLightCount = 0;
    RenderTest::TearDown();
  }
  // An empty scene seen by a camera at the origin looking along +z.
  static void NewScene(int threads) {
    ResetRenderScene(threads);
    ShowRenderBufferCall = [](int y, bool show, int block) { ShowRenderBuffer(y, show, block); };
    CheckRenderAbortCall = CheckRenderAbort;
    CurrentCamera = 0;
    ViewPosition = {0, 0, 0};
    for (MatrixTable& m : CameraRotationDisplay) {
      m = MatrixTable{};
      for (int k = 0; k < 4; ++k) m[k][k] = 1;
    }
    CameraImageDistance = 700;
    CameraZoom = 100;
    BackgroundObject = 0;
  }
  static std::vector<std::uint8_t> Render() {
    RenderRequest = RenderRayTraceImage;
    DispatchRenderRequest();
    EXPECT_EQ(AlertQueueCount, 0);
    EXPECT_EQ(RenderBufferWidth, W);
    return RenderBuffer;
  }
  // Compares with the reference, each channel within a small tolerance
  // (the last bits of the shading's rounding).
  static void ExpectLikeReference(const std::string& name, const std::vector<std::uint8_t>& image) {
    const std::string path = std::string(HV_TEST_DATA) + "/render/" + name + ".png";
    if (std::getenv("HV_UPDATE_RENDER_REFERENCES") != nullptr) {
      ImageSavePath = path;
      ASSERT_TRUE(WriteImageFile(W, H, 24, false, false));
      return;
    }
    ImageBuffer reference;
    ASSERT_TRUE(LoadImagePixels(path, 24, &reference)) << path;
    ASSERT_EQ(reference.width, W);
    ASSERT_EQ(reference.height, H);
    int worst = 0, off = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
      const int d = std::abs(int(image[i]) - int(reference.pixels[i]));
      worst = std::max(worst, d);
      off += d > 3;
    }
    EXPECT_LE(worst, 6) << name;
    EXPECT_LE(off, int(image.size() / 200)) << name;
  }
};

// The background as the scene holds it: an object of its own, shown.
void AddBackground() {
  MeshData marker;
  marker.points = {{0, 0, 0}};
  BackgroundObject = std::int16_t(AddObject(KindBackground, marker));
  ObjectFacetCount[BackgroundObject] = 0;
  ObjectLastFacet[BackgroundObject] = ObjectFirstFacet[BackgroundObject] - 1;
}

// A white sphere over a grey floor, a light from the upper right, a dim
// ambient light.
void SphereOnPlane() {
  const int floor = AddObject(KindMesh, FloorQuad(-100, -3000, 3000, 100, 6000));
  GiveMaterial(floor, {0.8, 0.8, 0.8});
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 700}, 100));
  GiveMaterial(ball, {1, 0.9, 0.8});
  AddLight(LightParallel, {}, {-5, -4, 2}, {1, 1, 1});
  AddLight(LightAmbient, {}, {}, {0.15, 0.15, 0.15});
}

// The camera view's culling marks and the tracer's are one array: a
// background object listed before the floor (as every project has it)
// leaves the floor in the image, pixel for pixel.
TEST_F(RenderImagesTest, ObjectsListedBeforeTheFloorLeaveItInTheImage) {
  NewScene(1);
  SphereOnPlane();
  const auto plain = Render();
  NewScene(1);
  AddBackground();
  SphereOnPlane();
  EXPECT_EQ(Render(), plain);
}

TEST_F(RenderImagesTest, SphereOnAPlaneWithItsShadow) {
  NewScene(2);
  SphereOnPlane();
  const auto image = Render();
  ExpectLikeReference("sphere_shadow", image);
  // The shadow falls to the lower left of the ball: darker than the floor
  // on the other side.
  auto grey = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * W + x) * 3;
    return image[i] + image[i + 1] + image[i + 2];
  };
  EXPECT_LT(grey(44, 63) * 2, grey(110, 63));
  EXPECT_GT(grey(44, 63), 0) << "the ambient light reaches into the shadow";
}

TEST_F(RenderImagesTest, MirrorFloor) {
  NewScene(2);
  const int floor = AddObject(KindMesh, FloorQuad(-100, -3000, 3000, 100, 6000));
  GiveMaterial(floor, {0.2, 0.2, 0.25}, [](MaterialRecord& r) {
    r.ReflectionOn = 1;
    r.Reflection = 0.9f;
  });
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 60, 700}, 100));
  GiveMaterial(ball, {1, 0.1, 0.1});
  AddLight(LightParallel, {}, {-3, -4, 2}, {1, 1, 1});
  AddLight(LightAmbient, {}, {}, {0.2, 0.2, 0.2});
  ExpectLikeReference("mirror", Render());
}

TEST_F(RenderImagesTest, GlassBallBeforeAStripedWall) {
  NewScene(2);
  // A wall of coloured stripes behind the ball, so the refraction shows.
  for (int k = 0; k < 6; ++k) {
    MeshData wall;
    const double x0 = -600 + 200 * k;
    wall.points = {{x0, -400, 1500}, {x0 + 200, -400, 1500}, {x0 + 200, 400, 1500}, {x0, 400, 1500}};
    wall.facets = {{0, 2, 1}, {0, 3, 2}};
    GiveMaterial(AddObject(KindMesh, wall), k % 2 ? Coords3{0.1, 0.3, 0.9} : Coords3{0.9, 0.8, 0.2});
  }
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 700}, 120));
  GiveMaterial(ball, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.9f;
    r.Density = 1.5f;
  });
  AddLight(LightParallel, {}, {-2, -3, 4}, {1, 1, 1});
  AddLight(LightAmbient, {}, {}, {0.3, 0.3, 0.3});
  ExpectLikeReference("glass", Render());
}

// One ball per material value, each switched on alone: plain colour, a
// tight highlight, reflection, transparency, roughness, gleam.
TEST_F(RenderImagesTest, MaterialTable) {
  NewScene(2);
  const std::function<void(MaterialRecord&)> edits[] = {
      [](MaterialRecord&) {},
      [](MaterialRecord& r) { r.Shininess = 0.9f; },
      [](MaterialRecord& r) { r.ReflectionOn = 1; r.Reflection = 0.6f; },
      [](MaterialRecord& r) { r.TransparentOn = 1; r.Transparency = 0.6f; r.Density = 1.2f; },
      [](MaterialRecord& r) { r.Roughness = 0.6f; },
      [](MaterialRecord& r) { r.GleamOn = 1; r.Gleaming = 0.9f; },
  };
  const int floor = AddObject(KindMesh, FloorQuad(-100, -3000, 3000, 100, 6000));
  GiveMaterial(floor, {0.5, 0.6, 0.5});
  for (int k = 0; k < 6; ++k) {
    const double x = -375 + 150 * k;
    GiveMaterial(AddAnalytic(KindSphere, CubeAround({x, -30, 900}, 60)), {0.8, 0.3, 0.2}, edits[k]);
  }
  AddLight(LightParallel, {}, {-2, -4, 3}, {1, 1, 1});
  AddLight(LightAmbient, {}, {}, {0.2, 0.2, 0.2});
  ExpectLikeReference("materials", Render());
}

TEST_F(RenderImagesTest, GradientBackground) {
  NewScene(1);
  BackgroundMode = 0;
  BackgroundGradientAngle = 0;
  BackgroundColourMap = MakeColorMap({{0, 20, 40, 160}, {100, 250, 200, 120}});
  SphereOnPlane();
  AddBackground();
  ExpectLikeReference("gradient", Render());
}

TEST_F(RenderImagesTest, ImageBackground) {
  NewScene(1);
  // The picture is a file in the project's folder, loaded by the render.
  char pattern[] = "/tmp/hv-render-bg-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  const std::vector<std::uint8_t> quad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const ImageDestination dest = OpenImageDestination(folder + "quad.png");
  ASSERT_TRUE(WritePng(dest, quad.data(), 2, 2, 2));
  CloseImageDestination(dest);
  const std::string kept = BitmapPaths[6];
  BitmapPaths[6] = folder;
  BackgroundMode = 5;
  BackgroundBitmapFile = "quad.png";
  AddBackground();
  TextureMapsStale = 255;
  SphereOnPlane();
  const auto image = Render();
  BitmapPaths[6] = kept;
  BackgroundBitmapFile = "SUNSET.JPG";
  std::filesystem::remove_all(folder);
  EXPECT_EQ(image[0], 255);  // the red corner of the picture
  EXPECT_EQ(image[1], 0);
  ExpectLikeReference("image_background", image);
}

TEST_F(RenderImagesTest, OneAndEightThreadsGiveTheSameImage) {
  std::vector<std::uint8_t> images[2];
  for (int pass = 0; pass < 2; ++pass) {
    NewScene(pass == 0 ? 1 : 8);
    AntiAliasOn = 1;
    AntiAliasDepth = 2;
    SphereOnPlane();
    images[pass] = Render();
  }
  EXPECT_EQ(images[0], images[1]);
}

}  // namespace
}  // namespace hv::testing
