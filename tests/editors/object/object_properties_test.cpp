// The object properties dialog's stored values: each field's clamp and
// partner rule, and the session's undo step and changed flag.
#include "../../scenetree/tree_fixture.h"

#include "animation/keys.h"
#include "editors/object/object_properties.h"
#include "environment/lights.h"
#include "ui/language.h"

namespace hv::testing {
namespace {

using PropertiesTest = TreeTest;

// ApplyPropertiesCommand returns the text the field will show, so the clamp is checked without a
// window; the stored numbers are compared after the loop.
TEST_F(PropertiesTest, FieldsClampIntoTheirRanges) {
  BuildTree({{"mesh", 0}});
  // A lower joint limit stays within -180 to 0 and an upper one within 0 to 180, so 20 entered as
  // a minimum becomes 0, and so does -5 entered as a maximum. Subdivision levels are whole
  // numbers: 2.6 is rounded to 3, and 9 is held to 5.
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
  // The six limits are stored in pairs, minimum before maximum, for X, Y and Z in turn: index 0 is
  // the X minimum, 2 the Y minimum and 5 the Z maximum.
  EXPECT_EQ(ObjectJointLimits[1][0], -180.0);
  EXPECT_EQ(ObjectJointLimits[1][2], 0.0);
  EXPECT_EQ(ObjectJointLimits[1][5], 180.0);
  EXPECT_EQ(ObjectRecords[1].SubdivisionRenderLevel, 3);
  EXPECT_EQ(ObjectRecords[1].SubdivisionEditLevel, 5);
}

TEST_F(PropertiesTest, LockingZeroesTheLimitsAndUnlockingOpensThemFully) {
  BuildTree({{"mesh", 0}});
  // All six differ from zero and from 180, so both the zeroing and the full opening can be seen.
  // The old limits are not brought back by unlocking: -30 returns as -180.
  ObjectJointLimits[1] = {-30, 40, -50, 60, -70, 80};
  PropertiesInput on;
  on.Checked = 1;
  ApplyPropertiesCommand(1, PropertiesJointLock, on);
  EXPECT_EQ(ObjectKinLock[1], 1);
  for (double limit : ObjectJointLimits[1]) EXPECT_EQ(limit, 0.0);
  ApplyPropertiesCommand(1, PropertiesJointLock, PropertiesInput{});
  EXPECT_EQ(ObjectJointLimits[1], (std::array<double, 6>{-180, 180, -180, 180, -180, 180}));
}

TEST_F(PropertiesTest, ClosingUnchangedKeepsTheUndoCountAndTheChangedFlag) {
  BuildTree({{"mesh", 0}});
  // The flag has to survive in both states, so a session that simply cleared it or simply set it
  // would fail one of the rounds.
  for (std::uint8_t before : {std::uint8_t(0), std::uint8_t(0xFF)}) {
    SceneModified = before;
    UndoSteps.clear();
    BeginPropertiesEdit();
    EndPropertiesEdit();
    EXPECT_EQ(SceneModified, before);
    EXPECT_TRUE(UndoSteps.empty());
  }
}

TEST_F(PropertiesTest, EveryStoredChangeIsOneUndoStepAtClosingTheAimFlagToo) {
  BuildTree({{"mesh", 0}});
  PropertiesInput on;
  on.Checked = 1;
  // Two switches and an anchor text stand for the different sorts of stored value. One input
  // carries both the check and the text, so the same call serves all three.
  for (int command : {int(PropertiesAimVerticalOnly), int(PropertiesHideInRender), int(PropertiesAnchor1)}) {
    SCOPED_TRACE(command);
    SceneModified = 0;
    UndoSteps.clear();
    BeginPropertiesEdit();
    on.Text = "http://example.org";
    ApplyPropertiesCommand(1, command, on);
    // The flag is already set when the value is stored, before the session ends.
    EXPECT_NE(SceneModified, 0);
    EndPropertiesEdit();
    // Stops here on a wrong count, since the next line reads the first step.
    ASSERT_EQ(UndoSteps.size(), 1u);
    EXPECT_EQ(UndoSteps[0], "text 68");
  }
  EXPECT_EQ(ObjectRecords[1].AimVerticalAxisOnly, 1);
  EXPECT_EQ(ObjectRecords[1].AimOn, 0) << "aiming stays off";
  EXPECT_EQ(ObjectAnchorTexts[1][1], "http://example.org");
}

TEST_F(PropertiesTest, AnAreaLightTakesItsFeelersFromItsPointsAndAsksBeforeItsKeysGo) {
  BuildTree({{"panel", 0}});
  // A single feeler is replaced by the point count, held to 500, so 800 points give 500. With 10
  // points, 20 feelers come down to 10; 300 feelers on 900 points stay as they are.
  struct Case {
    int points, feelers, expected;
  } cases[] = {{800, 1, 500}, {10, 20, 10}, {900, 300, 300}};
  PropertiesInput on;
  on.Checked = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ObjectPointCount[1] = c.points;
    LightRecords[1].ShadowFeelers = std::int16_t(c.feelers);
    // The reach is given a different number in each round, so key 0 matching it shows that it was
    // written in this round and not left from the last.
    LightRecords[1].LightMaxDistance = c.points;
    ApplyPropertiesCommand(1, PropertiesAreaLight, on);
    EXPECT_EQ(LightRecords[1].ShadowFeelers, c.expected);
    EXPECT_EQ(KeyKindColours(3, 0, 0), std::uint32_t(c.points)) << "key 0 of the kind-data track keeps the reach";
  }
  // More than one key on the track makes switching off a question. ResolveAreaLightKeys carries
  // the answer: false keeps the light and both keys, true switches it off and removes them.
  KeyCount[3][0] = 2;
  ApplyPropertiesCommand(1, PropertiesAreaLight, PropertiesInput{});
  EXPECT_FALSE(ResolveAreaLightKeys(1, false));
  EXPECT_EQ(ObjectRecords[1].AreaLightOn, 1) << "kept on with its keys";
  EXPECT_EQ(KeyCount[3][0], 2);
  // The refusal put the switch back on, so it has to be cleared again before the second answer.
  ApplyPropertiesCommand(1, PropertiesAreaLight, PropertiesInput{});
  EXPECT_TRUE(ResolveAreaLightKeys(1, true));
  EXPECT_EQ(ObjectRecords[1].AreaLightOn, 0);
  EXPECT_EQ(KeyCount[3][0], 0);
  ObjectPointCount[1] = 0;
}

TEST_F(PropertiesTest, AFireObjectAndItsLightAreHiddenTogether) {
  BuildTree({{"fire", 0}, {"flame light", 1}, {"other", 0}});
  // The two marks tie the objects together, and the rule works in both directions: hiding the fire
  // in the render hides the light, and hiding the light in the viewports hides the fire. Object 3
  // has neither mark and stays visible.
  ObjectRecords[1].FireObject = 1;
  ObjectRecords[2].IsFireChild = 1;
  PropertiesInput on;
  on.Checked = 1;
  ApplyPropertiesCommand(1, PropertiesHideInRender, on);
  EXPECT_EQ(ObjectRecords[2].HiddenInFinalRender, 1);
  ApplyPropertiesCommand(2, PropertiesHideInViewports, on);
  EXPECT_EQ(ObjectRecords[1].HiddenInViewportRender, 1);
  EXPECT_EQ(ObjectRecords[3].HiddenInViewportRender, 0);
}

TEST_F(PropertiesTest, AnAimTargetMustBeAnotherPlaceableObject) {
  BuildTree({{"spot", 0}, {"box", 0}, {"ambient", 0}});
  ObjectKind[3] = KindLight;
  LightMode[3] = LightAmbient;
  // Three targets are refused: the object itself, an ambient light, and 0, which is no object. The
  // accepted one is stored and sets the changed flag.
  EXPECT_FALSE(SetPropertiesAimTarget(1, 1));
  EXPECT_FALSE(SetPropertiesAimTarget(1, 3));
  EXPECT_FALSE(SetPropertiesAimTarget(1, 0));
  EXPECT_TRUE(SetPropertiesAimTarget(1, 2));
  EXPECT_EQ(ObjectRecords[1].AimTarget, 2);
  EXPECT_NE(SceneModified, 0);
}

TEST_F(PropertiesTest, TheHeaderNamesTheKindWithTheSunAndSkinAndAreaNotes) {
  // The expected names are English and come from the language file, which is loaded here if no
  // earlier test has done so.
  if (LanguageFilePath.empty()) {
    LanguageFilePath = LanguageFileOf("GB");
    ReadLanguageIndex();
  }
  BuildTree({{"light", 0}});
  ObjectKind[1] = KindLight;
  // The notes follow the kind in a fixed order, skin before area light, and can appear together as
  // in the last case.
  const struct {
    int mode;
    std::uint8_t sun, skin, area;
    const char* text;
  } cases[] = {
      {LightParallel, 0, 0, 0, "parallel light"},
      {LightParallel, 1, 0, 0, "parallel light (sun)"},
      {LightAmbient, 1, 0, 0, "ambient light"},  // only a parallel light is the sun
      {3, 0, 0, 1, "spot light (area light)"},
      {2, 0, 1, 1, "lamp (skin) (area light)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LightMode[1] = std::int16_t(c.mode);
    LightRecords[1].LightIsSun = c.sun;
    ObjectRecords[1].IsSkin = c.skin;
    ObjectRecords[1].AreaLightOn = c.area;
    EXPECT_EQ(ObjectKindText(1), c.text);
  }
  // The records are global, so the sun, skin and area marks of the last case are cleared by hand.
  LightRecords[1] = {};
  ObjectRecords[1] = {};
}

}  // namespace
}  // namespace hv::testing
