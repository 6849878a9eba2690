// The stretch and restore of the time axis for fields and motion blur: the
// render range, the keys of the objects that take part, the particle
// values (restored exactly), and which objects take part.
#include <gtest/gtest.h>

#include "animation/animation_modes.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "persist/scene_reset.h"
#include "render/animation_time.h"
#include "render/particle_emission.h"
#include "render/render_control.h"
#include "render/render_settings.h"

namespace hv::testing {
namespace {

class AnimationTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearScene();
    // Two meshes: object 1 a top-level row, object 2 its child.
    ObjectCount = 2;
    for (int s = 1; s <= 2; ++s) {
      ObjectKind[s] = KindMesh;
      ObjectShownInGroup[s] = {};
      ObjectTreeOrder[std::size_t(s)] = std::int16_t(s);
      ObjectTreeDepth[0][std::size_t(s)] = std::int16_t(s - 1);
      KeyCount[0][std::size_t(s - 1)] = 2;
      KeyFrame(0, s - 1, 1) = 10;
      KeyFrame(0, s - 1, 2) = 20;
    }
    ObjectInAnimationRender.fill(0);
    ParticlesInUse = 0;
    ParticleSystemCount = 0;
    ParticleSystemOn = 0;
    MotionBlurSteps = 0;
    MotionBlurFrames = 5;
    DeformerDisplayOn = 255;
  }
  void TearDown() override {
    for (int s = 1; s <= 2; ++s) KeyCount[0][std::size_t(s - 1)] = 0;
    ParticlesInUse = 0;
    ParticleSystemCount = 0;
    ParticleSystemOn = 0;
    ClearScene();
    RenderStartFrame = RenderEndFrame = 1;
  }
};

TEST_F(AnimationTimeTest, RangesAndKeysStretchAndComeBack) {
  struct Case {
    const char* name;
    bool fields, blur;
    int steps, frames, start, end;
    int stretchedStart, stretchedEnd, firstSubframe, window, key10;
  };
  const Case cases[] = {
      {"fields 1..3", true, false, 0, 5, 1, 3, 1, 5, 1, 1, 19},
      {"blur 5x2, 1..10", false, true, 2, 5, 1, 10, 1, 28, 1, 13, 28},
      {"blur 5x2, 20..30", false, true, 2, 5, 20, 30, 46, 88, 58, 13, 28},
      {"fields and blur x1", true, true, 1, 1, 2, 3, 5, 9, 5, 1, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectInAnimationRender[1] = 1;
    MotionBlurSteps = std::int16_t(c.steps);
    MotionBlurFrames = std::int16_t(c.frames);
    RenderStartFrame = c.start;
    RenderEndFrame = c.end;
    if (c.fields) StretchAnimationTime(AnimationTimeKind::Fields);
    if (c.blur) StretchAnimationTime(AnimationTimeKind::MotionBlur);
    EXPECT_EQ(RenderStartFrame, c.stretchedStart);
    EXPECT_EQ(RenderEndFrame, c.stretchedEnd);
    if (c.blur) {
      EXPECT_EQ(MotionBlurFirstSubframe, c.firstSubframe);
      EXPECT_EQ(MotionBlurWindow, c.window);
      EXPECT_EQ(MotionBlurSubframeCounter, -1);
    }
    EXPECT_EQ(KeyFrame(0, 0, 1), c.key10);
    EXPECT_EQ(KeyFrame(0, 1, 1), 10);  // not taking part: unchanged
    if (c.blur) RestoreAnimationTime(AnimationTimeKind::MotionBlur, c.start, c.end);
    if (c.fields) RestoreAnimationTime(AnimationTimeKind::Fields, c.start, c.end);
    EXPECT_EQ(RenderStartFrame, c.start);
    EXPECT_EQ(RenderEndFrame, c.end);
    EXPECT_EQ(KeyFrame(0, 0, 1), 10);
    EXPECT_EQ(KeyFrame(0, 0, 2), 20);
  }
  // Fields and blur with one step put frame f at 4 (f - 1) + 1.
  EXPECT_EQ(StretchFrame(StretchFrame(7, 2), 2), 25);
  EXPECT_EQ(ShrinkFrame(ShrinkFrame(25, 2), 2), 7);
}

TEST_F(AnimationTimeTest, ParticleValuesStretchAndComeBackExactly) {
  ParticleSystemCount = 1;
  ParticleSystemOn = 1;
  ParticleSystemRecords[1].On = 1;
  ParticleSystemRecords[1].GrowthTime = 4;
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  a.ReferenceObject[1] = 1;
  a.StartFrame[1] = 3;
  a.EndFrame[1] = 50;
  a.Lifetime[1] = 7;
  a.Acceleration[1] = 0.9;
  a.AccelerationVariance[1] = 0.04;
  a.Velocity[1] = 2.37;
  a.TurbulenceStrength[1] = 0.127;
  a.RotationSpeed[1] = {3.3, 0, -1.21};
  ParticlesInUse = 1;
  MotionBlurSteps = 2;
  RenderStartFrame = 1;
  RenderEndFrame = 10;
  StretchAnimationTime(AnimationTimeKind::MotionBlur);
  EXPECT_EQ(a.Lifetime[1], 21);
  EXPECT_EQ(a.StartFrame[1], 7);
  EXPECT_EQ(a.EndFrame[1], 148);
  EXPECT_EQ(ParticleSystemRecords[1].GrowthTime, 12);
  EXPECT_NEAR(a.Acceleration[1], 0.1, 1e-12);
  EXPECT_NEAR(a.Velocity[1], 0.79, 1e-12);
  EXPECT_NEAR(a.RotationSpeed[1][2], -1.21 / 3, 1e-12);
  RestoreAnimationTime(AnimationTimeKind::MotionBlur, 1, 10);
  // Not rounded to 2.4, 0.13, 0.0: a render leaves the project as it was.
  EXPECT_EQ(a.Lifetime[1], 7);
  EXPECT_EQ(a.StartFrame[1], 3);
  EXPECT_EQ(a.Velocity[1], 2.37);
  EXPECT_EQ(a.TurbulenceStrength[1], 0.127);
  EXPECT_EQ(a.Acceleration[1], 0.9);
  EXPECT_EQ(a.AccelerationVariance[1], 0.04);
  EXPECT_EQ(a.RotationSpeed[1][0], 3.3);
  EXPECT_EQ(ParticleSystemRecords[1].GrowthTime, 4);

  // A system that is off takes no part.
  ParticleSystemRecords[1].On = 0;
  StretchAnimationTime(AnimationTimeKind::Fields);
  EXPECT_EQ(a.Lifetime[1], 7);
  RestoreAnimationTime(AnimationTimeKind::Fields, 1, 10);
}

TEST_F(AnimationTimeTest, MarkingFollowsWhatTheRenderShows) {
  // Nothing shown: neither takes part.
  MarkObjectsForAnimationRender();
  EXPECT_EQ(ObjectInAnimationRender[1], 0);
  EXPECT_EQ(ObjectInAnimationRender[2], 0);
  // A hidden parent of a shown child carries the child's motion.
  ObjectShownInGroup[2][CurrentObjectGroup] = 1;
  MarkObjectsForAnimationRender();
  EXPECT_EQ(ObjectInAnimationRender[1], 1);
  EXPECT_EQ(ObjectInAnimationRender[2], 1);
  ObjectShownInGroup[2][CurrentObjectGroup] = 0;

  // A hidden mesh below a top-level object with a tapering key.
  KeyCount[5][0] = 1;
  KeyDeformReals(2, 0, 0) = 1.0f;
  KeyDeformReals(2, 0, 1) = 1.000001f;
  EXPECT_TRUE(HasNonNeutralDeformKey(1));
  EXPECT_TRUE(HasDeformingAncestorKeys(2));
  EXPECT_FALSE(HasDeformingAncestorKeys(1));  // top level itself
  MarkObjectsForAnimationRender();
  EXPECT_EQ(ObjectInAnimationRender[2], 1);
  KeyDeformReals(2, 0, 1) = 1.0f;
  EXPECT_FALSE(HasDeformingAncestorKeys(2));
  DeformerDisplayOn = 0;
  KeyDeformReals(0, 0, 1) = 0.5f;
  EXPECT_FALSE(HasDeformingAncestorKeys(2));
  KeyCount[5][0] = 0;
}

}  // namespace
}  // namespace hv::testing
