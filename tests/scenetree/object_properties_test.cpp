// The object properties dialog's stored values: each field's clamp and
// partner rule, and the session's undo step and changed flag.
#include "tree_fixture.h"

#include "scenetree/object_properties.h"

namespace hv::testing {
namespace {

using PropertiesTest = TreeTest;

TEST_F(PropertiesTest, FieldsClampIntoTheirRanges) {
  BuildTree({{"mesh", 0}});
  // Minimum limits are held to -180 to 0 and maximum limits to 0 to 180, so 20 entered as a
  // minimum becomes 0. Levels are rounded to whole numbers: 2.6 gives 3.
  struct Case {
    int command;
    double entered;
    const char* shown;
  } cases[] = {
      {PropertiesMinX, -200, "-180.00"}, {PropertiesMinY, 20, "0.00"},     {PropertiesMaxZ, 200, "180.00"},
      {PropertiesMaxX, -5, "0.00"},      {PropertiesSmoothAngle, 0, "1"},  {PropertiesSmoothAngle, 400, "180"},
      {PropertiesPointSphereRadius, 0, "0.1"}, {PropertiesRenderLevel, 2.6, "3"}, {PropertiesEditorLevel, 9, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PropertiesInput input;
    input.Number = c.entered;
    EXPECT_EQ(ApplyPropertiesCommand(1, c.command, input), c.shown);
  }
  // The six limits are stored as minimum and maximum for each axis in turn, so minimum Y is at
  // index 2 and maximum Z at index 5.
  EXPECT_EQ(ObjectJointLimits[1][0], -180.0);
  EXPECT_EQ(ObjectJointLimits[1][2], 0.0);
  EXPECT_EQ(ObjectJointLimits[1][5], 180.0);
  EXPECT_EQ(ObjectRecords[1].SubdivisionRenderLevel, 3);
  EXPECT_EQ(ObjectRecords[1].SubdivisionEditLevel, 5);
}

TEST_F(PropertiesTest, LockingZeroesTheLimitsAndUnlockingOpensThemFully) {
  BuildTree({{"mesh", 0}});
  ObjectJointLimits[1] = {-30, 40, -50, 60, -70, 80};
  PropertiesInput on;
  on.Checked = 1;
  ApplyPropertiesCommand(1, PropertiesJointLock, on);
  EXPECT_EQ(ObjectKinLock[1], 1);
  for (double limit : ObjectJointLimits[1]) EXPECT_EQ(limit, 0.0);
  // Unlocking does not bring back the earlier limits, such as -30 and 40; each axis opens to the
  // full range.
  ApplyPropertiesCommand(1, PropertiesJointLock, PropertiesInput{});
  EXPECT_EQ(ObjectJointLimits[1], (std::array<double, 6>{-180, 180, -180, 180, -180, 180}));
}

TEST_F(PropertiesTest, ClosingUnchangedKeepsTheUndoCountAndTheChangedFlag) {
  BuildTree({{"mesh", 0}});
  // Both starting values are needed: closing must neither set a clear flag nor clear one that
  // earlier edits had set.
  for (std::uint8_t before : {std::uint8_t(0), std::uint8_t(0xFF)}) {
    SceneModified = before;
    UndoSteps.clear();
    BeginPropertiesEdit();
    EndPropertiesEdit();
    EXPECT_EQ(SceneModified, before);
    EXPECT_TRUE(UndoSteps.empty());
  }
}

// The changed flag is checked while the session is still open, since the command itself sets it.
// The undo count is checked after closing, when exactly one step must exist.
TEST_F(PropertiesTest, EveryStoredChangeIsOneUndoStepAtClosingTheAimFlagToo) {
  BuildTree({{"mesh", 0}});
  PropertiesInput on;
  on.Checked = 1;
  for (int command : {int(PropertiesAimVerticalOnly), int(PropertiesHideInRender), int(PropertiesAnchor1)}) {
    SCOPED_TRACE(command);
    SceneModified = 0;
    UndoSteps.clear();
    BeginPropertiesEdit();
    // One input serves all three commands: the two switches go by Checked, and the anchor stores
    // Text.
    on.Text = "http://example.org";
    ApplyPropertiesCommand(1, command, on);
    EXPECT_NE(SceneModified, 0);
    EndPropertiesEdit();
    ASSERT_EQ(UndoSteps.size(), 1u);
    EXPECT_EQ(UndoSteps[0], "text 68");
  }
  EXPECT_EQ(ObjectRecords[1].AimVerticalAxisOnly, 1);
  EXPECT_EQ(ObjectRecords[1].AimOn, 0) << "aiming stays off";
  EXPECT_EQ(ObjectAnchorTexts[1][1], "http://example.org");
}

}  // namespace
}  // namespace hv::testing
