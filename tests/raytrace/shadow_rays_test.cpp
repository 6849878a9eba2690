// Shadow rays: what blocks, what never does, the limit, and the blocker
// cache that only speeds up the answer.
#include <gtest/gtest.h>

#include <cmath>

#include "raytrace/shadow_rays.h"
#include "render_fixture.h"

namespace hv {
namespace {

using testing::AddAnalytic;
using testing::AddObject;
using testing::CubeAround;
using testing::SphereMesh;

struct ShadowTest : ::testing::Test {
  int light = 0;
  void SetUp() override { testing::ResetRenderScene(2); }
  void Prepare() {
    light = testing::AddLight(LightLamp, {0, 0, 1000}, {}, {1, 1, 1});
    testing::PrepareFrame();
  }
  void TearDown() override {
    TransformSceneToWorld();
    FreeRenderTrees();
  }
  // From the origin towards +z up to `limit`.
  bool Blocked(int thread, double limit, int level = 0) {
    RayContext& c = RayContexts[thread];
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.SkipObject = 0;
    c.RayLevel = level;
    c.CausticShadowMask = 0;
    c.ShadowLight = light;
    CastShadowRay(thread, light, limit, {0, 0, 0}, {0, 0, 1});
    return c.ShadowBlocked != 0;
  }
};

TEST_F(ShadowTest, BlockersInFrontOfTheLimitOnly) {
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 500}, 50));
  const int mesh = AddObject(KindMesh, SphereMesh({0, 0, 300}, 40, 20, 30));  // 1200 facets: tree
  Prepare();
  EXPECT_TRUE(Blocked(1, 1000));
  // The nearest blocker is not required: either wall of the mesh, before
  // the ball. A ray whose blocker distance is weighed takes the first the
  // walk meets, the near wall.
  const double any = RayContexts[1].BlockerDistance;
  EXPECT_TRUE(std::fabs(any - 260) < 0.5 || std::fabs(any - 340) < 0.5) << any;
  RayContexts[1].BlockerDistanceWeighed = 1;
  EXPECT_TRUE(Blocked(1, 1000, -1));
  RayContexts[1].BlockerDistanceWeighed = 0;
  EXPECT_NEAR(RayContexts[1].BlockerDistance, 260, 0.5);
  EXPECT_FALSE(Blocked(1, 259)) << "a surface beyond the limit never blocks";
  ObjectRecords[mesh].ShadowOff = 1;
  EXPECT_TRUE(Blocked(2, 1000));
  EXPECT_NEAR(RayContexts[2].BlockerDistance, 450, 1e-6);
  ObjectRecords[ball].ShadowOff = 1;
  EXPECT_FALSE(Blocked(2, 1000));
}

TEST_F(ShadowTest, FireObjectsHiddenObjectsAndTheAreaLightItselfNeverBlock) {
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 500}, 50));
  Prepare();
  ObjectRecords[ball].FireObject = 1;
  EXPECT_FALSE(Blocked(1, 1000));
  ObjectRecords[ball].FireObject = 0;
  ObjectShownInGroup[ball][1] = 2;  // drawn otherwise, but not shown in the group
  EXPECT_FALSE(Blocked(1, 1000));
  ObjectShownInGroup[ball][1] = 1;
  ObjectRecords[ball].AreaLightOn = 1;
  RayContexts[1].ShadowBlocked = 0;
  CastShadowRay(1, ball, 1000, {0, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(RayContexts[1].ShadowBlocked) << "an area light does not shadow its own light";
  EXPECT_TRUE(Blocked(1, 1000)) << "it does shadow another light";
}

TEST_F(ShadowTest, CachedBlockerGivesTheSameAnswer) {
  AddObject(KindMesh, SphereMesh({0, 0, 500}, 60, 4, 6));
  Prepare();
  ASSERT_TRUE(Blocked(1, 1000));
  EXPECT_NE(ShadowBlockerCache[1][0][light].Object, 0);
  EXPECT_NE(ShadowBlockerCache[1][0][light].Face, 0);
  // A ray beside the mesh: the stale entry is tried, dropped, and the
  // answer is still "open".
  RayContext& c = RayContexts[1];
  c.ShadowBlocked = 0;
  CastShadowRay(1, light, 1000, {500, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(c.ShadowBlocked);
  EXPECT_EQ(ShadowBlockerCache[1][0][light].Object, 0);
  // Level 11 and deeper neither read nor fill the cache.
  EXPECT_TRUE(Blocked(1, 1000, 11));
  EXPECT_EQ(ShadowBlockerCache[1][0][light].Object, 0);
}

}  // namespace
}  // namespace hv
