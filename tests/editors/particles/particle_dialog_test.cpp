// The particle systems dialog without its window: the list operations,
// the fixed half's values with their partners, the emitter pages' clamps
// and variance rules, and the session's undo step.
#include "../../scenetree/tree_fixture.h"

#include "core/particle_systems.h"
#include "editors/object/object_picker.h"
#include "editors/particles/particle_dialog.h"
#include "editors/particles/particle_dialog_local.h"
#include "ui/dialog_hosts.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// Drives the particle dialog through its session and command functions with no window open. A test
// opens a session, enters values by command number and reads the global particle arrays; ending
// the session settles the undo step and the changed flag. A command's meaning depends on
// ParticleDialogPage, so tests of page fields set the page before entering a value. DialogObject
// holds the current system, and slot 0 is kept apart from the listed systems, which start at 1.
class ParticleDialogTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // New systems are named from this text and their number, which gives the "System 1" that the
    // tests expect.
    ParticleSystemNameText = "System ";
    ParticleSystemDescriptionText = "about";
    ParticleSystemCount = 0;
    ParticleDialogLastSystem = 0;
    ParticleDialogPage = 0;
    // Gadget ids left from an earlier page would point at gadgets that no longer exist.
    ParticleGadget.fill(0);
    DialogObject = 0;
    InitParticleSystem(0);
  }
  void TearDown() override {
    ParticleSystemCount = 0;
    DialogObject = 0;
    TreeTest::TearDown();
  }
  // Enters a number into the command's field.
  static void Enter(int command, double value) {
    // The handler takes no value itself; it reads the number from this global, so it must be set
    // before the command is handled.
    GadgetResultNumber = value;
    HandleParticleDialogCommand(command);
  }
  static std::size_t S() { return std::size_t(CurrentParticleSystem()); }
  // An open session with n systems named by their number, system 1 current.
  static void OpenWith(int n) {
    // The systems are prepared and counted before the session begins, because a session that finds
    // none adds one of its own. They have no mesh as reference, so opening leaves them switched
    // off.
    for (int k = 1; k <= n; ++k) {
      InitParticleSystem(k);
      ParticleSystemArrays.Name[std::size_t(k)] = "s" + std::to_string(k);
    }
    ParticleSystemCount = std::int16_t(n);
    BeginParticleDialogSession();
    StartParticleDialogContent();
  }
};

TEST_F(ParticleDialogTest, AnEmptySceneOpensWithSystemOneSwitchedOffAndClosingRecordsIt) {
  BeginParticleDialogSession();
  StartParticleDialogContent();
  ASSERT_EQ(ParticleSystemCount, 1);
  EXPECT_EQ(CurrentParticleSystem(), 1);
  EXPECT_EQ(ParticleSystemArrays.Name[1], "System 1");
  EXPECT_EQ(ParticleSystemRecords[1].On, 0);
  EXPECT_EQ(ParticleSystemArrays.EmissionAxis[1], 4) << "-Y";
  EndParticleDialogSession();
  // No field was touched, yet there is a step: the system added at opening is itself a change to
  // the scene.
  ASSERT_EQ(UndoSteps.size(), 1u);
  EXPECT_EQ(UndoSteps[0], "text 50");
  // The current system is remembered at closing for the next opening.
  EXPECT_EQ(ParticleDialogLastSystem, 1);
}

TEST_F(ParticleDialogTest, ClosingUnchangedKeepsTheUndoCountAndTheChangedFlag) {
  for (std::uint8_t before : {std::uint8_t(0), std::uint8_t(0xFF)}) {
    SCOPED_TRACE(int(before));
    SceneModified = before;
    UndoSteps.clear();
    // With a count of 0, opening would add a system and the session would no longer be unchanged.
    ParticleSystemCount = 1;
    BeginParticleDialogSession();
    // Opening clears the flag so that changes made during the session can be told from earlier
    // ones. Closing must then put the earlier value back if nothing was changed.
    EXPECT_EQ(SceneModified, 0);
    EndParticleDialogSession();
    EXPECT_EQ(SceneModified, before);
    EXPECT_TRUE(UndoSteps.empty());
  }
}

TEST_F(ParticleDialogTest, DeletingMovesLaterSystemsDownAndNeverLeavesTheListEmpty) {
  OpenWith(3);
  // Trace of the list: s1, s2, s3 without the second leaves s1, s3 with s3 current in slot 2.
  // Deleting that leaves s1, and deleting s1 brings a fresh system in its place.
  DialogObject = 2;
  HandleParticleDialogCommand(ParticleDelete);
  EXPECT_EQ(ParticleSystemCount, 2);
  EXPECT_EQ(ParticleSystemArrays.Name[2], "s3");
  EXPECT_EQ(CurrentParticleSystem(), 2) << "the row that followed the deleted one";
  HandleParticleDialogCommand(ParticleDelete);
  EXPECT_EQ(CurrentParticleSystem(), 1) << "the new last row";
  // A value that differs from its default, planted so that a replacement which renewed only the
  // name would be noticed.
  ParticleSystemArrays.EmissionCountVariance[1] = 7;
  HandleParticleDialogCommand(ParticleDelete);
  ASSERT_EQ(ParticleSystemCount, 1);
  EXPECT_EQ(ParticleSystemArrays.Name[1], "System 1");
  EXPECT_EQ(ParticleSystemArrays.EmissionCountVariance[1], 0) << "the defaults in full";
  EXPECT_EQ(ParticleSystemRecords[1].On, 0);
  // A system added into a slot that held a deleted one gets every default.
  ParticleSystemArrays.EmissionCountVariance[2] = 9;
  ParticleSystemArrays.Reflexion[2] = 3;
  HandleParticleDialogCommand(ParticleAdd);
  EXPECT_EQ(CurrentParticleSystem(), 2);
  EXPECT_EQ(ParticleSystemArrays.EmissionCountVariance[2], 0);
  EXPECT_EQ(ParticleSystemArrays.Reflexion[2], 1.0);
}

TEST_F(ParticleDialogTest, ACopyIsExactAndTheLimitStopsAddingAndCopying) {
  OpenWith(1);
  // One value from the arrays and one from the records are changed, because a system is spread
  // over both and a copy must take both.
  ParticleSystemArrays.Velocity[1] = 12.5;
  ParticleSystemRecords[1].Red = 0.5f;
  HandleParticleDialogCommand(ParticleCopy);
  ASSERT_EQ(ParticleSystemCount, 2);
  EXPECT_EQ(CurrentParticleSystem(), 2);
  EXPECT_EQ(ParticleSystemArrays.Name[2], "s1");
  EXPECT_EQ(ParticleSystemArrays.Velocity[2], 12.5);
  EXPECT_EQ(ParticleSystemRecords[2].Red, 0.5f);
  // Raising the count alone is enough to reach the limit; the slots in between need not be filled.
  ParticleSystemCount = ParticleSystemCapacity;
  // Alerts may already be waiting, so the messages are counted from here.
  const int alerts = AlertQueueCount;
  HandleParticleDialogCommand(ParticleAdd);
  HandleParticleDialogCommand(ParticleCopy);
  EXPECT_EQ(ParticleSystemCount, ParticleSystemCapacity);
  EXPECT_EQ(AlertQueueCount, alerts + 2) << "the limit message, once per refusal";
}

TEST_F(ParticleDialogTest, SystemsWithoutAMeshAsReferenceAreShownOffAndCannotBeSwitchedOn) {
  BuildTree({{"mesh", 0}, {"lamp", 0}});
  ObjectKind[2] = KindLight;
  InitParticleSystem(1);
  InitParticleSystem(2);
  ParticleSystemArrays.ReferenceObject[1] = 1;
  // Object 2 is a light, and a reference must be a mesh. Opening the session checks this and
  // switches system 2 off.
  ParticleSystemArrays.ReferenceObject[2] = 2;
  ParticleSystemCount = 2;
  BeginParticleDialogSession();
  EXPECT_EQ(ParticleSystemRecords[1].On, 1);
  EXPECT_EQ(ParticleSystemRecords[2].On, 0);
  // Switching it on opens the picker for a mesh; closed without a choice,
  // the system stays off.
  DialogObject = 2;
  GadgetResultNumber = 1;
  bool pickerOpened = false;
  DialogLoopPassHook = [&](int host) {
    if (host != NestedDialogHostWindow) return;
    // Notes that the nested dialog really is the picker, then closes it at once without a choice.
    // If it never opened, the system would stay off as well and the check on the switch would
    // prove nothing.
    pickerOpened = NestedDialogId == ObjectPickerDialogId;
    CloseForm(host);
  };
  HandleParticleDialogCommand(ParticleSystemSwitch);
  DialogLoopPassHook = nullptr;
  EXPECT_TRUE(pickerOpened);
  EXPECT_EQ(ParticleSystemRecords[2].On, 0);
  // A click on the current row toggles it; a click on another only selects.
  DialogObject = 1;
  // Rows count from 0 and systems from 1, so row 0 is system 1. It is current already, so the two
  // clicks switch it off and on again.
  ClickParticleSystemRow(0);
  EXPECT_EQ(ParticleSystemRecords[1].On, 0);
  ClickParticleSystemRow(0);
  EXPECT_EQ(ParticleSystemRecords[1].On, 1);
  // Row 1 is not the current one, so this click selects system 2 and does not try to switch it on.
  ClickParticleSystemRow(1);
  EXPECT_EQ(CurrentParticleSystem(), 2);
  EXPECT_EQ(ParticleSystemRecords[2].On, 0);
}

TEST_F(ParticleDialogTest, FixedValuesClampAndKeepTheirPartnersInOrder) {
  OpenWith(1);
  auto& a = ParticleSystemArrays;
  Enter(ParticleEmitCount, 0);
  EXPECT_EQ(a.EmissionCount[1], 1);
  Enter(ParticleEmitCount, 20);
  // Set directly as a valid partner of 20. Lowering the count to 5 must bring it to 4, the largest
  // whole number below the count, and an entry of 9 is held to the same bound.
  a.EmissionCountVariance[1] = 7;
  Enter(ParticleEmitCount, 5);
  EXPECT_EQ(a.EmissionCountVariance[1], 4);
  Enter(ParticleEmitCountVariance, 9);
  EXPECT_EQ(a.EmissionCountVariance[1], 4);
  // The start pushes the end ahead of it: with an end of 50, a start of 80 moves the end to 80.
  // The end does not push back, so an entry of 10 is held at 80.
  Enter(ParticleEndFrame, 50);
  Enter(ParticleStartFrame, 80);
  EXPECT_EQ(a.EndFrame[1], 80);
  Enter(ParticleEndFrame, 10);
  EXPECT_EQ(a.EndFrame[1], 80) << "not before the start";
  // The interval bounds the burst length, which in turn bounds its variance. With an interval of
  // 3, the length of 5 drops to 3 and the variance of 3 drops to 2, one below the length; an
  // interval of 0 takes both to 0.
  Enter(ParticleInterval, 5);
  Enter(ParticleSpread, 5);
  a.EmissionSpreadVariance[1] = 3;
  Enter(ParticleInterval, 3);
  EXPECT_EQ(a.EmissionSpread[1], 3);
  EXPECT_EQ(a.EmissionSpreadVariance[1], 2);
  Enter(ParticleInterval, 0);
  EXPECT_EQ(a.EmissionSpread[1], 0);
  EXPECT_EQ(a.EmissionSpreadVariance[1], 0);
  Enter(ParticleInterval, 4);
  EXPECT_EQ(a.EmissionSpread[1], 1) << "a burst length of 0 becomes 1 with an interval";
  // The seed has an upper bound of 1, so 3 is stored as 1.
  Enter(ParticleSeed, 3);
  EXPECT_EQ(a.RandomSeed[1], 1.0);
  Enter(ParticleLimit3D, 5);
  EXPECT_EQ(MaxParticles3D, MinParticleLimit);
  // These limits are global and this fixture's own set-up does not touch them, so the low value
  // just stored is replaced by hand before the next test.
  MaxParticles3D = MaxParticles2D = 1000000;
}

// One entry and the value to look at afterwards. The reader is a function and not a number because
// it must run after the entry, and it may read a partner of the entered field.
struct PageCase {
  int page;
  int command;
  double entered;
  double (*stored)();
  double expected;
};

TEST_F(ParticleDialogTest, PageFieldsClampAndKeepEachVarianceBelowItsValue) {
  OpenWith(1);
  auto& a = ParticleSystemArrays;
  // The order of the rows matters, since each starts from what the earlier ones stored. Lowering
  // the velocity to 5 cuts its variance from 9.9 to 4.9, and raising it to 20 does not bring the
  // old variance back. The gap is the field's smallest step: 0.1 for velocity, 0.01 for scale, so
  // a scale of 0.01 leaves a variance of 0. For acceleration the size counts and not the sign: -1
  // allows 0.9.
  const PageCase cases[] = {
      {0, 113, 200, [] { return ParticleSystemArrays.StartRotation[1][0]; }, 180},
      {0, 135, 100, [] { return ParticleSystemArrays.RotationSpeed[1][0]; }, 90},
      {0, 152, 10, [] { return ParticleSystemArrays.Velocity[1]; }, 10},
      {0, 155, 9.9, [] { return ParticleSystemArrays.VelocityVariance[1]; }, 9.9},
      {0, 152, 5, [] { return ParticleSystemArrays.VelocityVariance[1]; }, 4.9},
      {0, 155, 7, [] { return ParticleSystemArrays.VelocityVariance[1]; }, 4.9},
      {0, 152, 20, [] { return ParticleSystemArrays.VelocityVariance[1]; }, 4.9},
      {0, 125, 0.6, [] { return ParticleSystemArrays.StartScaleVariance[1]; }, 0.6},
      {0, 122, 0.5, [] { return ParticleSystemArrays.StartScaleVariance[1]; }, 0.49},
      {0, 122, 0.01, [] { return ParticleSystemArrays.StartScaleVariance[1]; }, 0},
      {0, 125, 0.3, [] { return ParticleSystemArrays.StartScaleVariance[1]; }, 0},
      {0, 171, 100, [] { return ParticleSystemArrays.DropHeightRange[1][1]; }, 100},
      {0, 170, 300, [] { return ParticleSystemArrays.DropHeightRange[1][1]; }, 300},
      {0, 173, 95, [] { return ParticleSystemArrays.DropAngleRange[1][1]; }, 89},
      {0, 146, 50, [] { return double(ParticleSystemRecords[1].GrowthTimeVariance); }, 50},
      {0, 145, 0, [] { return double(ParticleSystemRecords[1].GrowthTime); }, 1},
      {0, 145, 0, [] { return double(ParticleSystemRecords[1].GrowthTimeVariance); }, 0},
      {1, 103, -5, [] { return ParticleSystemArrays.Acceleration[1]; }, -5},
      {1, 106, 2, [] { return ParticleSystemArrays.AccelerationVariance[1]; }, 2},
      {1, 103, -1, [] { return ParticleSystemArrays.AccelerationVariance[1]; }, 0.9},
      {1, 103, -5, [] { return ParticleSystemArrays.AccelerationVariance[1]; }, 0.9},
      {1, 106, 4, [] { return ParticleSystemArrays.AccelerationVariance[1]; }, 4},
      {1, 111, 3, [] { return ParticleSystemArrays.Friction[1]; }, 1},
      {2, 108, 5, [] { return ParticleSystemArrays.ReflexionVariance[1]; }, 0.99},
      {3, 126, 2.6, [] { return double(ParticleSystemRecords[1].SpriteSize); }, 3},
      {3, 126, 9, [] { return double(ParticleSystemRecords[1].SpriteSize); }, 5},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " command " << c.command << " entered " << c.entered);
    // The page is set directly and no gadgets are built, since the stored values do not depend on
    // them.
    ParticleDialogPage = std::int16_t(c.page);
    Enter(c.command, c.entered);
    // Steps such as 0.1 have no exact binary form, so the comparison allows a small difference.
    EXPECT_NEAR(c.stored(), c.expected, 1e-6);
  }
  EXPECT_EQ(a.DropHeightRange[1][0], 300) << "the lowest height raised the highest";
}

TEST_F(ParticleDialogTest, PageFieldsShowTheirDecimalsAndWholeNumbersRoundTheirHalvesUp) {
  OpenWith(1);
  struct Case {
    int page, command;
    double entered;
    const char* shown;
  };
  const Case cases[] = {
      {0, 152, 12.34, "12.3"},   // one decimal
      {0, 122, 0.456, "0.46"},   // two
      {1, 111, 0.12345, "0.1235"},
      {0, 103, 40.4, "40"},      // a whole extent
      {0, 145, 12.5, "13"},      // a half rounds up
      {3, 126, 2.5, "3"},        // the sprite size's field, a slider's partner
      {3, 126, 7, "5"},          // held to its range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " command " << c.command << " entered " << c.entered);
    ParticleDialogPage = std::int16_t(c.page);
    // The text being checked lives in the page's gadgets, so they must exist before the entry.
    // They are deleted at the end of the round because the next case may build another page.
    BuildParticlePage();
    Enter(c.command, c.entered);
    // Looked up anew in each round, as the gadgets were rebuilt; 0 would mean that the page has no
    // field for the command.
    const int id = ParticleGadgetOf(c.command);
    ASSERT_NE(id, 0);
    EXPECT_EQ(GadgetValueText[std::size_t(id)], c.shown);
    DeleteParticlePageGadgets();
  }
  EXPECT_EQ(ParticleSystemRecords[1].SpriteSize, 5);
  // The sprite size's slider, moved half way between two sizes.
  ParticleDialogPage = 3;
  BuildParticlePage();
  // Here 125 is the slider and 126 its number field. The stored size is 5, so 1.5 is a change; it
  // rounds up to 2, and the field must follow the slider.
  Enter(125, 1.5);
  EXPECT_EQ(ParticleSystemRecords[1].SpriteSize, 2);
  EXPECT_EQ(GadgetValueText[std::size_t(ParticleGadgetOf(126))], "2");
  DeleteParticlePageGadgets();
}

TEST_F(ParticleDialogTest, PagesActOnlyOnTheirOwnCommandsAndSlidersOnlyOnAChange) {
  OpenWith(1);
  auto& a = ParticleSystemArrays;
  // Command 103 is a region size on page 0 and the acceleration on page 1.
  ParticleDialogPage = 0;
  Enter(103, 40);
  EXPECT_EQ(a.EmissionExtent[1][0], 40);
  EXPECT_EQ(a.Acceleration[1], 0);
  // On page 2 the number 103 belongs to a list, whose choices arrive through
  // ChooseParticleComboEntry. Handled as a command it must change neither page 0's extent nor the
  // collision switch.
  ParticleDialogPage = 2;
  GadgetResultNumber = 1;
  HandleParticleDialogCommand(103);
  EXPECT_EQ(a.EmissionExtent[1][0], 40);
  EXPECT_EQ(a.CollisionTestOn[1], 0) << "103 is the collision mode list on page 2, not a command";
  HandleParticleDialogCommand(101);
  EXPECT_EQ(a.CollisionTestOn[1], 1);
  // A slider moved to the stored value changes nothing.
  ParticleDialogPage = 3;
  // Cleared so that the next two entries can be told apart: 0.25 equals the stored transparency
  // and must leave the flag at 0, while 0.5 is stored and sets it.
  SceneModified = 0;
  Enter(118, 0.25);
  EXPECT_EQ(SceneModified, 0);
  Enter(118, 0.5);
  EXPECT_EQ(ParticleSystemRecords[1].Transparency, 0.5f);
  EXPECT_NE(SceneModified, 0);
  // List choices depend on the page as commands do. On page 3 the choice is ignored and the axis
  // stays 4; the same call on page 0 stores entry 1.
  ChooseParticleComboEntry(128, 1);
  EXPECT_EQ(a.EmissionAxis[1], 4) << "the emission axis list is page 0's";
  ParticleDialogPage = 0;
  ChooseParticleComboEntry(128, 1);
  EXPECT_EQ(a.EmissionAxis[1], 1);
}

}  // namespace
}  // namespace hv::testing
