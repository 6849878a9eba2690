// The deformation mode's rules: which object it deforms, the axis switch
// of the bend, the value limits, drag steps and the deformer keys.
#include <gtest/gtest.h>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "edit/deform_mode.h"
#include "edit_fixture.h"

namespace hv::testing {
namespace {

// The deformation rules run on three cubes: a parent with one child, and a separate tree. The
// tests change selection, object kind or deformer fields directly, then check which object is
// chosen, how values are limited and whether a key is written. The value functions work on
// CurrentDeformObject, which the fixture sets itself instead of going through FindDeformObject.
class DeformModeTest : public EditTest {
 public:
  void SetUp() override {
    EditTest::SetUp();
    parent_ = AddCube("parent", 0, 10);
    child_ = AddCube("child", 20, 30);
    MakeChildOfRowAbove(child_);
    other_ = AddCube("other", 40, 50);
    // The key test counts keys from zero, so the tracks must start empty.
    for (int o : {parent_, child_, other_}) ResetObjectTracks(o);
    Select(parent_);
    GroupActiveObject[1] = parent_;
    CurrentDeformObject = parent_;
    DeformPage = 0;
  }
  void TearDown() override {
    CurrentDeformObject = 0;
    CurrentFrame = 0;
    EditTest::TearDown();
  }
  int parent_ = 0, child_ = 0, other_ = 0;
};

TEST_F(DeformModeTest, TheActiveObjectIsDeformedOnlyWithItsOwnSubtreeSelected) {
  EXPECT_EQ(FindDeformObject(), parent_);
  Select(child_);
  EXPECT_EQ(FindDeformObject(), parent_) << "a selected child goes along";
  Select(other_);
  EXPECT_EQ(FindDeformObject(), 0) << "another tree is selected too";
  // Each obstacle is undone before the next is tried, so every 0 has a single cause.
  Select(other_, false);
  ObjectRecords[parent_].BoneKind = 1;
  EXPECT_EQ(FindDeformObject(), 0) << "a bone";
  ObjectRecords[parent_].BoneKind = 0;
  ObjectKind[parent_] = KindGridPlane;
  EXPECT_EQ(FindDeformObject(), 0) << "a plane";
  ObjectKind[parent_] = KindMesh;
  Select(parent_, false);
  EXPECT_EQ(FindDeformObject(), 0) << "the active object is not selected";
}

TEST_F(DeformModeTest, ABendNeverTurnsAboutTheDeformAxis) {
  // The low three bits hold the bend axis as 1, 2 or 4 for axis 0, 1 or 2, and the higher bits
  // must survive. A bend on the deform axis moves to the first other axis: 8 | 2 with axis 1
  // becomes 8 | 1.
  const struct {
    int bendBefore, axis, bendAfter;
  } cases[] = {{8 | 2, 1, 8 | 1}, {16 | 1, 0, 16 | 2}, {32 | 4, 2, 32 | 1}, {8 | 4, 1, 8 | 4}};
  for (const auto& c : cases) {
    ObjectDeform[parent_].BendOptions = static_cast<std::uint8_t>(c.bendBefore);
    SetDeformAxis(parent_, c.axis);
    EXPECT_EQ(ObjectDeform[parent_].Axis, c.axis);
    EXPECT_EQ(ObjectDeform[parent_].BendOptions, c.bendAfter) << "bend " << c.bendBefore << " axis " << c.axis;
  }
}

TEST_F(DeformModeTest, ValuesAreClampedOrWrappedAndDragsStepByPixels) {
  const struct {
    int page;
    double in, out;
  } limits[] = {{0, 3, 1}, {0, -0.5, -0.5}, {1, 190, -170}, {1, -180, 180}, {2, 150, 99.99}, {2, 0, 0.01}};
  for (const auto& c : limits) EXPECT_NEAR(LimitDeformValue(c.page, c.in), c.out, 1e-9) << c.page << " " << c.in;
  ObjectDeform[parent_].BendScale = 0;
  EXPECT_NEAR(DeformDragStep(0, 37, 3), 0.37, 1e-6) << "the wider move decides";
  // The drag goes on from the 0.37 just reached: 0.37 + 0.9 = 1.27, which is cut to 1.
  EXPECT_NEAR(DeformDragStep(0, 0, 90), 1.0, 1e-6) << "held at 1";
  ObjectDeform[parent_].TwistAngle = 175;
  // 175 + 10 = 185 wraps to 185 - 360 = -175, and the 2 pixels sideways do not count.
  EXPECT_NEAR(DeformDragStep(1, 2, 10), -175, 1e-4) << "upwards adds a degree a pixel and wraps";
}

TEST_F(DeformModeTest, ChangingAValueKeysTheDeformerTrackAtTheFrame) {
  CurrentFrame = 12;
  // The value is limited before it is compared and stored, so 150 becomes 99.99 and storing 99.99
  // later is no change.
  EXPECT_TRUE(StoreDeformValue(2, 150));
  EXPECT_FLOAT_EQ(ObjectDeform[parent_].CurveScale, 99.99f);
  // Tracks are indexed by object number less one, while keys within a track count from 1.
  ASSERT_EQ(KeyCount[5][parent_ - 1], 1);
  EXPECT_EQ(ReadKeyHeader(5, parent_ - 1, 1).Frame, 12);
  EXPECT_EQ(KeyCount[5][other_ - 1], 0) << "an object of another tree keeps its track";
  EXPECT_FALSE(StoreDeformValue(2, 99.99)) << "the stored value changes nothing";
  CurrentDeformObject = 0;
  EXPECT_FALSE(StoreDeformValue(0, 0.5)) << "no deform object";
}

}  // namespace
}  // namespace hv::testing
