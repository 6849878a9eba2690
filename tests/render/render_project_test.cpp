// A project file rendered as the headless renderer does: read, evaluated at
// its frame, rendered through the dispatch with the file's render settings
// and compared with the image the render_project tool made of the same file
// (tests/data/render/scene.qzo and scene.png; with
// HV_UPDATE_RENDER_REFERENCES=1 the project is written anew from the
// scene below and the reference image from the render).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "animation/evaluation.h"
#include "core/hooks.h"
#include "environment/background.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/persist_local.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "platform/imaging.h"
#include "render/image_output.h"
#include "render_fixture.h"
#include "scenetree/hierarchy.h"
#include "core/camera_angles.h"
#include "environment/lights.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"

namespace hv::testing {
namespace {

const std::string ProjectPath = std::string(HV_TEST_DATA) + "/render/scene.qzo";
const std::string ReferencePath = std::string(HV_TEST_DATA) + "/render/scene.png";
// Written by the caustic_scene tool (100000 photons).
const std::string CausticPath = std::string(HV_TEST_DATA) + "/render/caustic.qzo";

int AddMesh(const std::string& name, const std::vector<Coords3>& points,
            const std::vector<std::array<int, 3>>& facets, const Coords3& colour) {
  EXPECT_TRUE(EnsureGeometryCapacity(std::int32_t(points.size()), std::int32_t(facets.size())));
  const int object = AppendSceneObject(KindMesh, name);
  const int firstPoint = ObjectFirstPoint[object];
  ObjectPointCount[object] = int(points.size());
  ObjectLastPoint[object] = firstPoint + int(points.size()) - 1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t p = std::size_t(firstPoint) + i;
    PointX[p] = points[i][0];
    PointY[p] = points[i][1];
    PointZ[p] = points[i][2];
  }
  const int firstFacet = ObjectFirstFacet[object];
  ObjectFacetCount[object] = int(facets.size());
  ObjectLastFacet[object] = firstFacet + int(facets.size()) - 1;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::size_t f = std::size_t(firstFacet) + i;
    FacetV1[f] = firstPoint + facets[i][0];
    FacetV2[f] = firstPoint + facets[i][1];
    FacetV3[f] = firstPoint + facets[i][2];
    FacetEdgeLines[f] = FacetSmoothOff[f] = FacetFlags[f] = 0;
  }
  // Its bounds, centre and box, as the generators leave them.
  Bounds6 box{1e30, -1e30, 1e30, -1e30, 1e30, -1e30};
  for (const Coords3& p : points)
    for (int k = 0; k < 3; ++k) {
      box[std::size_t(2 * k)] = std::min(box[std::size_t(2 * k)], p[std::size_t(k)]);
      box[std::size_t(2 * k + 1)] = std::max(box[std::size_t(2 * k + 1)], p[std::size_t(k)]);
    }
  ObjectBox[object] = box;
  ObjectCentre[object] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
  ObjectBoxFrame[object] = {Coords3{box[0], box[3], box[4]}, Coords3{0, box[2] - box[3], 0},
                            Coords3{box[1] - box[0], 0, 0}, Coords3{0, 0, box[5] - box[4]}};
  ObjectAxisFrame[object] = {};
  for (auto& p : ObjectAxisFrame[object]) p = ObjectCentre[object];
  ObjectShownInGroup[object][1] = 1;
  AppendHierarchyRow();
  InitObjectKeys(object);
  EXPECT_TRUE(AddMaterial(0));
  MaterialColour1[std::size_t(MaterialCount)] = colour;
  EXPECT_TRUE(AddMaterialLayer(object, MaterialCount, 0, false, false));
  return object;
}

// A floor, a ball and a box under the default camera and lights, on a
// gradient background.
void BuildScene() {
  AddMesh("floor", {{-3000, -100, -600}, {3000, -100, -600}, {3000, -100, 5000}, {-3000, -100, 5000}},
          {{0, 2, 1}, {0, 3, 2}}, {0.7, 0.7, 0.7});
  std::vector<Coords3> points;
  std::vector<std::array<int, 3>> facets;
  const int rings = 18, segments = 32;
  const Coords3 c{-120, 60, 400};
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double t = M_PI * i / rings, p = 2 * M_PI * j / segments;
      points.push_back({c[0] + 160 * std::sin(t) * std::cos(p), c[1] + 160 * std::cos(t),
                        c[2] + 160 * std::sin(t) * std::sin(p)});
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = i * segments + (j + 1) % segments;
      facets.push_back({a, b, a + segments});
      facets.push_back({b, b + segments, a + segments});
    }
  AddMesh("ball", points, facets, {0.9, 0.3, 0.2});
  AddMesh("box", {{150, -100, 300}, {350, -100, 300}, {350, 100, 300}, {150, 100, 300}},
          {{0, 2, 1}, {0, 3, 2}}, {0.2, 0.5, 0.9});
  // The background shown, as a user switches it on in the scene tree.
  ObjectShownInGroup[BackgroundObject][1] = 1;
  BackgroundMode = 0;
  BackgroundColourMap = MakeColorMap({{0, 30, 60, 170}, {100, 230, 210, 170}});
  RenderWidth = 160;
  RenderHeight = 120;
}

class RenderProjectTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RenderHeadless = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    AlertQueueCount = 0;
  }
  void TearDown() override {
    RenderHeadless = 0;
    ClearScene();
    RenderTest::TearDown();
  }
};

TEST_F(RenderProjectTest, ProjectRendersLikeTheToolsImage) {
  if (std::getenv("HV_UPDATE_RENDER_REFERENCES") != nullptr) {
    BuildScene();
    CurrentFilePath = ProjectPath;
    WriteProjectFile(1);
    ASSERT_GT(LastUndoFileSize, 0);
    ClearScene();
    CreateDefaultSceneObjects();
  }
  CurrentFilePath = ProjectPath;
  ReplaceScene = 255;
  ReadProjectFile();
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_EQ(RenderWidth, 160);
  CallEvaluateCurrentFrame();
  AlertQueueCount = 0;
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  ASSERT_EQ(AlertQueueCount, 0);
  ASSERT_EQ(RenderBufferWidth, 160);
  if (std::getenv("HV_UPDATE_RENDER_REFERENCES") != nullptr) {
    ImageSavePath = ReferencePath;
    ASSERT_TRUE(WriteImageFile(160, 120, 24, false, false));
    return;
  }
  ImageBuffer reference;
  ASSERT_TRUE(LoadImagePixels(ReferencePath, 24, &reference));
  ASSERT_EQ(reference.pixels.size(), RenderBuffer.size());
  int worst = 0;
  for (std::size_t i = 0; i < RenderBuffer.size(); ++i)
    worst = std::max(worst, std::abs(int(RenderBuffer[i]) - int(reference.pixels[i])));
  EXPECT_LE(worst, 6);
  // Not an empty picture: the ball, the floor and the sky differ.
  std::set<int> colours;
  for (std::size_t i = 0; i < RenderBuffer.size(); i += 3)
    colours.insert(RenderBuffer[i] << 16 | RenderBuffer[i + 1] << 8 | RenderBuffer[i + 2]);
  EXPECT_GT(colours.size(), 50u);
}

// The caustic scene's file switches both photon maps on: the glass ball
// focuses the lamp's photons into a bright spot on the floor inside the
// ball's own shadow, which stays dark without the caustic map.
TEST_F(RenderProjectTest, CausticProjectLightsTheFloorThroughTheGlass) {
  constexpr int W = 160, H = 90;
  auto brightestUnderTheBall = [&](bool caustics) {
    ClearScene();
    CreateDefaultSceneObjects();
    CurrentFilePath = CausticPath;
    ReplaceScene = 255;
    ReadProjectFile();
    EXPECT_TRUE(LastProjectReadOk);
    EXPECT_EQ(PhotonMapOn, 1);
    EXPECT_EQ(CausticMapOn, 1);
    CausticMapOn = caustics ? 1 : 0;
    RenderWidth = W;
    RenderHeight = H;
    CallEvaluateCurrentFrame();
    AlertQueueCount = 0;
    RenderRequest = RenderRayTraceImage;
    DispatchRenderRequest();
    EXPECT_EQ(AlertQueueCount, 0);
    EXPECT_EQ(int(RenderBufferWidth), W);
    int best = 0;
    for (int y = H * 54 / 100; y <= H * 64 / 100; ++y)
      for (int x = W * 43 / 100; x <= W * 56 / 100; ++x) {
        const std::size_t i = (std::size_t(y) * W + std::size_t(x)) * 3;
        best = std::max(best, RenderBuffer[i] + RenderBuffer[i + 1] + RenderBuffer[i + 2]);
      }
    return best;
  };
  const int lit = brightestUnderTheBall(true);
  const int dark = brightestUnderTheBall(false);
  EXPECT_GT(lit, 600);
  EXPECT_GT(lit, dark + 150);
}

}  // namespace
}  // namespace hv::testing
