// The render-time mapping matrices: placement inverses of the layers, the
// axis matrices of non-mesh objects and of fire objects, and which objects
// and lights are left alone.
#include <gtest/gtest.h>

#include "environment/lights.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/primitives.h"
#include "scene_fixture.h"

namespace hv {
namespace {

void SetAxes(AxisFrame& frame, double scale) {
  frame = {};
  for (int k = 0; k < 3; ++k) {
    frame[2 * k][k] = -scale;
    frame[2 * k + 1][k] = scale;
  }
}

void ExpectMatrix(const std::array<double, 9>& m, const std::array<double, 9>& expected) {
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(m[k], expected[k], 1e-12) << k;
}

constexpr std::array<double, 9> Identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(MappingFrames, LayerInversesAndTheSingularCase) {
  testing::ResetTraceScene(1);
  const int n = testing::AddObject(KindMesh, testing::SphereMesh({0, 0, 100}, 10, 3, 4));
  SetAxes(ObjectAxisFrameDisplay[n], 1);
  MaterialLayerEntry entry;
  entry.Material = 1;
  entry.Axis1 = {2, 0, 0};
  entry.Axis2 = {0, 3, 0};
  entry.Axis3 = {0, 0, 4};
  ASSERT_TRUE(AppendMaterialLayerEntry(n, 0, entry));
  entry.Axis2 = {4, 0, 0};  // dependent on the first axis
  ASSERT_TRUE(AppendMaterialLayerEntry(n, 0, entry));
  ObjectAxisMatrix[n] = {};
  PrepareMappingFramesForRender(n);
  EXPECT_EQ(ObjectAxisMatrix[n], (std::array<double, 9>{})) << "a traced mesh gets no matrix";
  const void* block = ObjectMaterialLayers[n][0];
  ExpectMatrix(GetMaterialLayerEntry(block, 0).AxesInverse,
               {0.5, 0, 0, 0, 1.0 / 3, 0, 0, 0, 0.25});
  ExpectMatrix(GetMaterialLayerEntry(block, 0).ObjectToLayer, Identity);
  // Dependent axes stay as they are, transposed.
  ExpectMatrix(GetMaterialLayerEntry(block, 1).AxesInverse, {2, 4, 0, 0, 0, 0, 0, 0, 4});
  FreeObjectMaterialLayers(n);
}

TEST(MappingFrames, ObjectAndFireAxisMatrices) {
  testing::ResetTraceScene(1);
  const int sphere = testing::AddAnalytic(KindSphere, testing::CubeAround({0, 0, 100}, 5));
  SetAxes(ObjectAxisFrameDisplay[sphere], 2);
  SetAxes(ObjectAxisFrame0[sphere], 2);
  PrepareMappingFramesForRender(sphere);
  ExpectMatrix(ObjectAxisMatrix[sphere], Identity);
  const int fire = testing::AddAnalytic(KindClosedCylinder, testing::CubeAround({0, 0, 50}, 5));
  ObjectRecords[fire].FireObject = 1;
  SetAxes(ObjectAxisFrameDisplay[fire], 3);
  ObjectAxisFrameDisplay[fire][0] = {0, 0, 0};
  ObjectAxisFrameDisplay[fire][1] = {0, 5, 0};  // x axis along +y
  ObjectAxisFrameDisplay[fire][2] = {0, 0, 0};
  ObjectAxisFrameDisplay[fire][3] = {-7, 0, 0};  // y axis along -x
  PrepareMappingFramesForRender(fire);
  // A camera-space vector along +y has the coefficient 1 along the x axis.
  const auto& m = ObjectAxisMatrix[fire];
  EXPECT_NEAR(m[1], 1, 1e-12);
  EXPECT_NEAR(m[3], -1, 1e-12);
  EXPECT_NEAR(m[8], 1, 1e-12);
}

TEST(MappingFrames, LampLightsAreLeftAlone) {
  testing::ResetTraceScene(1);
  const int lamp = testing::AddAnalytic(KindLight, testing::CubeAround({0, 0, 10}, 1));
  LightMode[lamp] = LightLamp;
  ObjectAxisMatrix[lamp] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  PrepareLightFrameForRender(lamp);
  EXPECT_EQ(ObjectAxisMatrix[lamp][4], 9);
  LightMode[lamp] = LightSpot;
  SetAxes(ObjectAxisFrameDisplay[lamp], 30);
  for (auto& p : ObjectAxisFrameDisplay[lamp]) p[2] += 10;
  ObjectAxisFrameDisplay[lamp][6] = {0, 0, 10};
  PrepareLightFrameForRender(lamp);
  ExpectMatrix(ObjectAxisMatrix[lamp], Identity);
}

}  // namespace
}  // namespace hv
